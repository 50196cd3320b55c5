// The engine's age and its own update: the age rule, the update's outcome
// from the engine's real words (2023.03.04 and today's wording), and the
// age hint at the end of failure texts.
#include <gtest/gtest.h>

#include "engine/locate.h"
#include "engine/ytdlp_output.h"
#include "jobs/engine_setup/engine_age.h"
#include "jobs/engine_setup/engine_update.h"
#include "jobs/texts/engine_texts.h"
#include "jobs/texts/engine_update_texts.h"
#include "ui/announce.h"

namespace vt {
namespace {

TEST(EngineAge, VersionsAndTheNinetyDayRule) {
    const CivilDate today{2026, 12, 14};
    struct Case {
        const char* why;
        const char* version_output;
        bool readable;
        bool outdated;
        const char* note_date;  // DD.MM.YYYY
    };
    const Case cases[] = {
        {"Debian 12's release engine", "2023.03.04\n", true, true, "04.03.2023"},
        {"a nightly build, with its time", "2025.09.05.232909\r\n", true, true, "05.09.2025"},
        {"exactly 90 days old is not older than 90 days", "2026.09.15\n", true, false, nullptr},
        {"91 days old is", "2026.09.14\n", true, true, "14.09.2026"},
        {"across a leap day", "2024.02.29", true, true, "29.02.2024"},
        {"released today", "2026.12.14\n", true, false, nullptr},
        {"a date in the future (a wrong clock) is not old", "2027.01.01", true, false, nullptr},
        {"no output", "", false, false, nullptr},
        {"a text that is no version", "yt-dlp: command not found\n", false, false, nullptr},
        {"no such day", "2023.02.30", false, false, nullptr},
        {"a version with more parts", "2023.03.04.1", false, false, nullptr},
        {"a version of another scheme", "1.2.3\n", false, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const std::optional<CivilDate> release = engine_release_date(c.version_output);
        ASSERT_EQ(release.has_value(), c.readable);
        if (!release) continue;
        EXPECT_EQ(engine_outdated(*release, today), c.outdated);
        if (c.note_date) {
            EXPECT_EQ(engine_age_note(*release),
                      std::string("Bereit. Hinweis: Das Modul yt-dlp ist vom ") + c.note_date +
                          " und damit älter als 90 Tage. Videoseiten ändern sich oft; mit Alt+M wird es "
                          "aktualisiert.");
        }
    }
}

TEST(EngineUpdate, OutcomeFromTheEnginesWords) {
    const std::string path = "/home/nutzer/Vintaro/programm/yt-dlp";
    const std::string no_write = "Keine Schreibrechte für das Modul (" + path +
                                 "). Bitte das Programm in einen Ordner legen, in dem es schreiben darf.";
    const std::string packaged =
        "Dieses Modul kann sich nicht selbst aktualisieren, weil es über die Paketverwaltung oder als eigener Build "
        "installiert wurde. Ein aktuelles Modul kann als Datei yt-dlp (Windows: yt-dlp.exe) in den Ordner des "
        "Programms gelegt werden.";
    const std::string too_old =
        "Dieses Modul kann sich nicht weiter aktualisieren: Python oder das Betriebssystem ist dafür zu alt. Ein "
        "aktuelles Modul kann als Datei yt-dlp (Windows: yt-dlp.exe) in den Ordner des Programms gelegt werden.";
    const std::string in_use =
        "Das Modul konnte seine alte Datei (/home/nutzer/Vintaro/programm/yt-dlp) nicht ersetzen, weil sie gerade "
        "benutzt wird. Bitte laufende Downloads beenden und es mit Alt+M erneut versuchen.";
    const std::string offline =
        "Keine Verbindung zum Update-Server. Bitte die Internetverbindung prüfen und es später mit Alt+M erneut "
        "versuchen.";
    const std::string by_hand =
        " Ein aktuelles Modul kann als Datei yt-dlp (Windows: yt-dlp.exe) in den Ordner des Programms gelegt werden.";
    ChildEnd ended;
    ended.kind = ChildEnd::Kind::ended;
    ChildEnd crashed;
    crashed.kind = ChildEnd::Kind::crashed;
#ifdef _WIN32
    crashed.crash_code = 0xC0000005u;
#else
    crashed.crash_code = 11;
#endif
    struct Case {
        const char* why;
        UpdateAnswer answer;
        std::string status;
        std::string version;  // afterwards
    };
    const Case cases[] = {
        // Today's wording (2025).
        {"updated, today's wording",
         {true,
          "Current version: stable@2025.04.30 from yt-dlp/yt-dlp\n"
          "Latest version: stable@2025.09.05 from yt-dlp/yt-dlp\n"
          "Current Build Hash: 6a4bc2a4...\n"
          "Updating to stable@2025.09.05 from yt-dlp/yt-dlp ...\n"
          "Updated yt-dlp to stable@2025.09.05 from yt-dlp/yt-dlp\n",
          0},
         "Modul aktualisiert: yt-dlp 2025.04.30 \u2192 2025.09.05.",
         "2025.09.05"},
        {"updated to a nightly build",
         {true,
          "Current version: nightly@2025.04.30.232839 from yt-dlp/yt-dlp-nightly-builds\n"
          "Updated yt-dlp to nightly@2025.09.05.232909 from yt-dlp/yt-dlp-nightly-builds\n",
          0},
         "Modul aktualisiert: yt-dlp 2025.04.30.232839 \u2192 2025.09.05.232909.",
         "2025.09.05.232909"},
        {"up to date, today's wording",
         {true,
          "Latest version: stable@2025.09.05 from yt-dlp/yt-dlp\n"
          "yt-dlp is up to date (stable@2025.09.05 from yt-dlp/yt-dlp)\n",
          0},
         "Das Modul ist aktuell: yt-dlp 2025.09.05.",
         "2025.09.05"},
        {"no write permission, today's wording",
         {true, "ERROR: Unable to write to /home/nutzer/Vintaro/programm/yt-dlp; try running as administrator\n",
          100},
         no_write,
         ""},
        {"installed by a package manager, today's wording",
         {true, "ERROR: You installed yt-dlp from a manual build or with a package manager; Use that to update\n", 100},
         packaged,
         ""},
        {"Debian's own reason",
         {true,
          "Current version: stable@2025.04.30 from yt-dlp/yt-dlp\n"
          "ERROR: As yt-dlp has been installed via apt, you should use that to update.  If you're on a stable "
          "release, also check backports.\n",
          100},
         packaged,
         ""},
        {"installed with pip", {true, "ERROR: You installed yt-dlp with pip or using the wheel from PyPi; Use that to update\n", 100}, packaged, ""},
        {"an unpackaged Windows executable",
         {true, "ERROR: Auto-update is not supported for unpackaged Windows executable; Re-download the latest release\n",
          100},
         packaged,
         ""},
        {"py2exe", {true, "ERROR: py2exe is no longer supported by yt-dlp; This executable cannot be updated\n", 100}, packaged, ""},
        {"no network, today's wording",
         {true,
          "ERROR: Unable to obtain version info ([Errno -2] Name or service not known); Please try again later or "
          "visit  https://github.com/yt-dlp/yt-dlp/releases/latest\n",
          100},
         offline,
         ""},
        {"the download breaks off",
         {true,
          "ERROR: Unable to fetch updates: <urlopen error [Errno 104] Connection reset by peer>; visit  "
          "https://github.com/yt-dlp/yt-dlp/releases/latest\n",
          100},
         offline,
         ""},
        // The wording of 2023.03.04.
        {"updated, 2023.03.04's wording",
         {true,
          "Available version: stable@2023.07.06, Current version: stable@2023.03.04\n"
          "Current Build Hash: 91cad9f121c1f6f0a81b747415c46ecba0ff331ed38cc6433040b4ac7b6e15ca\n"
          "Updating to stable@2023.07.06 ...\n"
          "Updated yt-dlp to stable@2023.07.06\n",
          0},
         "Modul aktualisiert: yt-dlp 2023.03.04 \u2192 2023.07.06.",
         "2023.07.06"},
        {"up to date, 2023.03.04's wording",
         {true,
          "Available version: stable@2023.03.04, Current version: stable@2023.03.04\n"
          "yt-dlp is up to date (stable@2023.03.04)\n",
          0},
         "Das Modul ist aktuell: yt-dlp 2023.03.04.",
         "2023.03.04"},
        {"no write permission, 2023.03.04's wording",
         {true, "ERROR: Unable to write to C:\\Programme\\Vintaro\\yt-dlp.exe; Try running as administrator\n", 100},
         no_write,
         ""},
        {"installed by a package manager, 2023.03.04's wording",
         {true, "ERROR: You installed yt-dlp with a package manager or setup.py; Use that to update\n", 100},
         packaged,
         ""},
        {"no network, 2023.03.04's wording",
         {true,
          "ERROR: Unable to obtain version info; Please try again later or visit  "
          "https://github.com/yt-dlp/yt-dlp/releases/latest\n",
          100},
         offline,
         ""},
        {"letter case does not matter", {true, "YT-DLP IS UP TO DATE (STABLE@2025.09.05)\n", 0},
         "Das Modul ist aktuell: yt-dlp 2025.09.05.", "2025.09.05"},
        {"colour codes do not matter",
         {true, "\x1b[0;31mERROR:\x1b[0m Unable to write to /x/yt-dlp; try running as administrator\n", 100},
         no_write,
         ""},
        {"the first rule that fits wins: an update reached after a warning about permissions",
         {true, "WARNING: Permission denied for the cache\nUpdated yt-dlp to stable@2025.09.05\n", 0},
         "Modul aktualisiert: yt-dlp 2025.04.30 \u2192 2025.09.05.",
         "2025.09.05"},
        {"no engine at all", {false, "", -1}, missing_engine_text(), ""},
        {"too old a Python, 2023.03.04's wording",
         {true, "ERROR: yt-dlp cannot be updated above 2023.11.16 since you are on an older Python version\n", 100},
         too_old,
         ""},
        {"too old a Python, today's wording",
         {true,
          "ERROR: yt-dlp cannot be updated to stable@2026.08.19 since you are on an older Python version or your "
          "operating system is not compatible with the requested build\n",
          100},
         too_old,
         ""},
        {"its file is in use (Windows, all versions)",
         {true, "Updating to stable@2026.08.19 from yt-dlp/yt-dlp ...\nERROR: Unable to move current version\n", 100},
         in_use,
         ""},
        {"an engine that cannot start names its place and the way out",
         {false, "", -1, std::make_error_code(std::errc::permission_denied)},
         "Das Modul yt-dlp ('/home/nutzer/Vintaro/programm/yt-dlp') konnte nicht gestartet werden. Das System "
         "verweigert den Zugriff. Bitte mit Alt+M ein frisches yt-dlp in den Ordner des Programms laden; das "
         "Programm nimmt dann dieses.",
         ""},
        {"anything else: the engine's own text, cleaned and marked",
         {true,
          "Current version: stable@2025.04.30\nERROR: Unable to set permissions. Run: sudo chmod a+rx "
          "/x/yt-dlp\n",
          100},
         "Die Aktualisierung des Moduls ist fehlgeschlagen. yt-dlp meldet (englisch): Unable to set permissions. "
         "Run: sudo chmod a+rx /x/yt-dlp. Bitte es später mit Alt+M erneut versuchen.",
         ""},
        {"anything else without a word", {true, "", 2},
         "Die Aktualisierung des Moduls ist fehlgeschlagen (Fehlercode 2). Bitte es später mit Alt+M erneut "
         "versuchen.", ""},
        // A step that cannot help is no step: the same engine answers alike again.
        {"an endless answer", {ended, std::string(64, 'x'), true},
         "Die Antwort von yt-dlp auf die Aktualisierung ist zu groß." + by_hand, ""},
        {"the engine crashed while it updated", {crashed, "Current version: stable@2025.04.30\n"},
#ifdef _WIN32
         "Die Aktualisierung des Moduls ist fehlgeschlagen: yt-dlp ist abgestürzt (Ausnahme 0xC0000005)." + by_hand,
#else
         "Die Aktualisierung des Moduls ist fehlgeschlagen: yt-dlp ist abgestürzt (Signal 11)." + by_hand,
#endif
         ""},
        {"ended well, but with words the program does not know", {true, "Restart yt-dlp to use the new version\n", 0},
         "Das Modul hat die Aktualisierung ohne bekannte Meldung beendet; ob es neuer ist, zeigt die Version beim "
         "nächsten Start. yt-dlp meldet (englisch): Restart yt-dlp to use the new version.",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const std::string engine_path = c.status == no_write ? path : "/home/nutzer/Vintaro/programm/yt-dlp";
        const UpdateOutcome o = update_outcome(c.answer, "2025.04.30", engine_path);
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.version, c.version);
    }
}

TEST(EngineAge, FailuresOfAnOutdatedEngineSaySo) {
    const std::string hint = engine_age_hint();
    const std::string link = "https://x.com/i/status/123";
    struct Case {
        const char* why;
        std::string raw;
        bool engine_message;
        bool outdated;
        bool hinted;
    };
    const Case cases[] = {
        {"an unsupported link", "ERROR: Unsupported URL: " + link, true, true, true},
        {"a site the engine no longer reads",
         "ERROR: [vimeo] 76979871: Unable to extract info section; please report this issue on  "
         "https://github.com/yt-dlp/yt-dlp/issues?q= , filling out the appropriate issue template. Confirm you are "
         "on the latest version using  yt-dlp -U",
         true, true, true},
        {"Facebook's data", "ERROR: [facebook] 1: Cannot parse data; please report this issue", true, true, true},
        {"no formats", "ERROR: [twitter] 1: No video formats found!", true, true, true},
        {"a refused request", "ERROR: [twitter] 1: HTTP Error 400: Bad Request", true, true, true},
        {"only the engine's advice", "ERROR: [x] 1: KeyError('data'); Confirm you are on the latest version", true,
         true, true},
        {"a fresh engine says nothing of its age", "ERROR: Unsupported URL: " + link, true, false, false},
        {"a failure no update cures", "ERROR: [generic] 1: HTTP Error 404: Not Found", true, true, false},
        {"... also with the engine's plea to report it (2023.03.04)",
         "ERROR: [generic] Unable to download webpage: HTTP Error 404: Not Found (caused by <HTTPError 404: 'Not "
         "Found'>); please report this issue on  https://github.com/yt-dlp/yt-dlp/issues?q= , filling out the "
         "appropriate issue template. Confirm you are on the latest version using  yt-dlp -U",
         true, true, false},
        {"stale cookies are no matter of age",
         "ERROR: [twitter] 1: Error(s) while querying API: Could not authenticate you; please report this issue on  "
         "https://github.com/yt-dlp/yt-dlp/issues?q= , filling out the appropriate issue template. Confirm you are on "
         "the latest version using  yt-dlp -U",
         true, true, false},
        {"nor is DRM", "ERROR: [vimeo] 1: This video is DRM protected", true, true, false},
    };
    EXPECT_EQ(with_engine_age_hint(explain_failure("ERROR: Unsupported URL: " + link, link),
                                   "ERROR: Unsupported URL: " + link, true),
              "Dieser Link wird nicht unterstützt. Bitte den Link eines einzelnen Videos von Facebook, Twitter/X oder "
              "Vimeo einfügen; Listen lädt das Modul nur von Vimeo (Kanäle, Alben, Gruppen). " + hint);
    EXPECT_EQ(with_engine_age_hint("Bad Request", "ERROR: HTTP Error 400: Bad Request", true),
              "Bad Request. " + hint)
        << "the hint is a sentence of its own";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const std::string shown = explain_failure(c.raw, link);
        const std::string text = with_engine_age_hint(shown, c.raw, c.outdated);
        if (c.hinted) {
            // The engine's own text stays whole; the hint follows it.
            std::string kept = shown;
            while (!kept.empty() && (kept.back() == ' ' || kept.back() == '.')) kept.pop_back();
            EXPECT_EQ(text.rfind(kept, 0), 0u) << text;
            EXPECT_TRUE(text.ends_with(" " + hint)) << text;
            EXPECT_EQ(text.find("Alt+M"), text.rfind("Alt+M")) << "the key named once: " << text;
        } else {
            EXPECT_EQ(text, shown);
        }
    }
    EngineResult own;
    own.failure = EngineFailure::invalid_answer;
    EXPECT_EQ(engine_failure(own, "/x/yt-dlp", link, true).text.find(hint), std::string::npos)
        << "our own texts are not the engine's";
}

TEST(StatusAnnouncer, ATextMarkedImportantIsImportant) {
    const StatusAnnouncer announcer(AnnounceCalls{});
    EXPECT_EQ(announcer.notification_for(Speech::important).processing, NotificationProcessing::ImportantAll);
    EXPECT_EQ(announcer.notification_for(Speech::message).processing, NotificationProcessing::All);
}

}  // namespace
}  // namespace vt
