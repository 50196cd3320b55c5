// The rules of fetching the engine that need no server: the release file of
// each machine, the tag of the latest release, the release's lock lines and
// checksum lines, and the texts each outcome gives.
#include <gtest/gtest.h>

#include <fstream>
#include <system_error>

#include "jobs/engine_setup/engine_fetch.h"
#include "jobs/engine_setup/release_key.h"
#include "jobs/keys.h"
#include "jobs/texts/engine_fetch_texts.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

// The table pins the file for each system and machine, then `official_release` is checked for the
// machine the test runs on.
TEST(EngineFetchRules, EachMachineGetsItsStandaloneBuild) {
    struct Case {
        const char* os;
        const char* machine;
        // Empty where the release has no file for the machine. The variant is filled in even then.
        const char* name;
        // The first word of the system identifier, which the patterns of the lock lines are
        // matched against.
        const char* variant;
        // False only for the 32-bit Windows build; the outcome's text then adds a warning about
        // Vimeo.
        bool walls;
    } cases[] = {
        {"windows", "AMD64", "yt-dlp.exe", "win_exe", true},
        {"windows", "ARM64", "yt-dlp_arm64.exe", "win_arm64_exe", true},
        {"windows", "x86", "yt-dlp_x86.exe", "win_x86_exe", false},
        {"linux", "x86_64", "yt-dlp_linux", "linux_exe", true},
        {"linux", "aarch64", "yt-dlp_linux_aarch64", "linux_aarch64_exe", true},
        {"linux", "armv7l", "", "linux_armv7l_exe", true},  // none: the user places one by hand
        {"linux", "riscv64", "", "linux_riscv64_exe", true},
    };
    for (const Case& c : cases) {
        const ReleaseFile f = release_file_for(c.os, c.machine);
        EXPECT_EQ(f.name, c.name) << c.machine;
        EXPECT_EQ(f.variant, c.variant) << c.machine;
        EXPECT_EQ(f.passes_walls, c.walls) << c.machine;
    }
    const EngineRelease here = official_release();
#ifdef _WIN32
    // The name in the program's folder is the same whichever release file was fetched:
    // "yt-dlp_linux" is placed as "yt-dlp", and on Windows each build as "yt-dlp.exe".
    EXPECT_EQ(here.placed_name, "yt-dlp.exe");
    EXPECT_EQ(here.file.name, "yt-dlp.exe") << here.machine;
    EXPECT_TRUE(here.system_identifier.starts_with("win_exe Python 3.x (CPython AMD64 64bit) - Windows-"))
        << here.system_identifier;
#else
    EXPECT_EQ(here.placed_name, "yt-dlp");
    // On an x86_64 machine this reads "linux_exe Python 3.x (CPython x86_64 64bit) - Linux-...".
    // Lock lines match it from its first letter, so order and spacing count.
    EXPECT_TRUE(here.system_identifier.starts_with(here.file.variant + " Python 3.x (CPython " + here.machine +
                                                   " 64bit) - Linux-"))
        << here.system_identifier;
    // Lock lines can hold a system by its glibc. Without this ending such a pattern would never
    // fit, and a build that cannot run here would be fetched.
    EXPECT_NE(here.system_identifier.find("-with-glibc2."), std::string::npos) << here.system_identifier;
#endif
    // The engine's own host, through the system's certificate store, with
    // the pinned key.
    EXPECT_EQ(here.host->releases_url(), "https://github.com/yt-dlp/yt-dlp/releases/");
    // No certificate of its own means that the system's store decides; the loopback tests hand in
    // theirs instead.
    EXPECT_EQ(here.host->trust(), nullptr);
    EXPECT_EQ(here.host->signing_key(), std::string(engine_signing_key()));
}

// The latest release is found by following the host's redirect and reading the last part of the
// address after "/releases/tag/". A query is cut off. The tag becomes part of further addresses,
// so one with a slash or a percent sign gives "", the same answer as no tag.
TEST(EngineFetchRules, TheLatestTagIsWhereTheHostSendsUs) {
    struct Case {
        const char* address;
        const char* tag;
    } cases[] = {
        {"https://github.com/yt-dlp/yt-dlp/releases/tag/2026.08.19", "2026.08.19"},
        {"https://github.com/yt-dlp/yt-dlp-nightly-builds/releases/tag/2026.08.19.232845", "2026.08.19.232845"},
        {"https://github.com/yt-dlp/yt-dlp/releases/tag/2026.08.19?x=1", "2026.08.19"},
        {"https://github.com/yt-dlp/yt-dlp/releases", ""},         // no redirect to a tag
        {"https://github.com/yt-dlp/yt-dlp/releases/tag/", ""},
        {"https://github.com/yt-dlp/yt-dlp/releases/tag/../x", ""},  // no path steps into the next address
        {"https://github.com/yt-dlp/yt-dlp/releases/tag/a%2Fb", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(tag_of_release_address(c.address), c.tag) << c.address;
}

// A lock line is "lock <tag> <pattern>", or "lockV2 <repository> <tag> <pattern>". The pattern
// must fit the identifier from its start but need not reach its end. If a line fits, its tag is
// taken, otherwise the latest one.
TEST(EngineFetchRules, LockLinesAreReadAsTheEnginesUpdaterReadsThem) {
    const std::string linux_id =
        "linux_exe Python 3.x (CPython x86_64 64bit) - Linux-6.1.0-18-amd64-x86_64-with-glibc2.36";
    // This one and Vista's below have the same variant and differ in the system's name, so only
    // the end of a pattern can tell them apart.
    const std::string win7 = "win_x86_exe Python 3.x (CPython x86 32bit) - Windows-7-6.1.7601-SP1";
    const std::string vista = "win_x86_exe Python 3.x (CPython x86 32bit) - Windows-Vista-6.0.6002-SP2";
    // The release's own lines (its build.yml, 2026.08.19).
    const std::string v1 = "# This file is used for regulating self-update\n"
                           "lock 2022.08.18.36 .+ Python 3\\.6\n"
                           "lock 2023.11.16 win_x86_exe .+ Windows-(?:Vista|2008Server)\n"
                           "lock 2025.08.27 linux_armv7l_exe .+\n";
    // Adds version 2 lines: one with a Windows line end, one for another repository whose ".+"
    // would fit every system, and one for old glibc. The last takes 2.00 to 2.36: "36" fits
    // "3[0-6]", so `linux_id` is held at 2025.01.01, while "41" fits neither branch and gets the
    // latest.
    const std::string v2 = v1 +
                           "lockV2 yt-dlp/yt-dlp 2023.11.16 win_x86_exe .+ Windows-(?:Vista|2008Server)\r\n"
                           "lockV2 yt-dlp/yt-dlp-nightly-builds 2023.11.15.232826 .+\n"
                           "lockV2 yt-dlp/yt-dlp 2025.01.01 linux_exe .+-with-glibc2\\.(?:[0-2]\\d|3[0-6])$\n";
    // The expected tag is the latest, 2026.08.19, wherever no line applies. One version 2 line
    // anywhere switches all version 1 lines off: Vista is held at 2023.11.16 by `v1` alone, but no
    // longer once a "lockV2" line for "zip" follows, although that line does not fit Vista itself.
    struct Case {
        const char* why;
        std::string spec;
        std::string identifier;
        const char* tag;
    } cases[] = {
        {"no lock lines", "", linux_id, "2026.08.19"},
        {"version 1 lines that hold nothing here", v1, linux_id, "2026.08.19"},
        {"a version 1 line that holds Vista", v1, vista, "2023.11.16"},
        {"the match is from the start, not anywhere", "lock 2020.01.01 Python .+\n", linux_id, "2026.08.19"},
        {"the match need not reach the end", "lock 2020.01.01 linux_exe\n", linux_id, "2020.01.01"},
        {"with version 2 lines, version 1 lines count no more", v1 + "lockV2 yt-dlp/yt-dlp 2024.01.01 zip .+\n",
         vista, "2026.08.19"},
        {"a version 2 line of this repository", v2, vista, "2023.11.16"},
        {"another repository's line", v2, "zip Python 3.11", "2026.08.19"},
        {"a glibc the build no longer runs on", v2, linux_id, "2025.01.01"},
        {"a glibc it runs on", v2, "linux_exe Python 3.x (CPython x86_64 64bit) - Linux-6.1-x86_64-with-glibc2.41",
         "2026.08.19"},
        {"Windows 7 is not Vista", v2, win7, "2026.08.19"},
        {"the first line that fits wins", "lock 2021.01.01 linux_exe .+\nlock 2022.01.01 linux_exe .+\n", linux_id,
         "2021.01.01"},
        {"a tag that is no version and not the latest is passed over", "lock 2026.08.19-x linux_exe\n"
         "lock 2025.12.01 linux_exe\n", linux_id, "2025.12.01"},
        {"a pattern that cannot be read locks nothing", "lock 2020.01.01 (?P<x>linux)\n", linux_id, "2026.08.19"},
    };
    for (const Case& c : cases) EXPECT_EQ(locked_tag(c.spec, "yt-dlp/yt-dlp", c.identifier, "2026.08.19"), c.tag) << c.why;
    // The lock's tag is no version, but it is the latest tag itself, so the line is not passed
    // over as "2026.08.19-x" is above. The empty answer differs from "no lock", which would give
    // back the latest tag.
    EXPECT_EQ(locked_tag("lock special .+\n", "yt-dlp/yt-dlp", linux_id, "special"), "")
        << "no release at all for this system";
}

TEST(EngineFetchRules, TheChecksumIsTheLineOfTheFilesOwnName) {
    // SHA2-256SUMS of a release (2025.09.05), shortened: "<sha256>  <name>".
    const std::string sums =
        "2f3ef0a2b3c4d5e6f708192a3b4c5d6e7f8091a2b3c4d5e6f708192a3b4c5d6e  yt-dlp\n"
        "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA  yt-dlp.exe\r\n"
        "1111111111111111111111111111111111111111111111111111111111111111  yt-dlp.exe.zip\n"
        "2222222222222222222222222222222222222222222222222222222222222222 *yt-dlp_x86.exe\n"
        "nothex00000000000000000000000000000000000000000000000000000000000  yt-dlp_linux\n"
        "333  yt-dlp_macos\n";
    struct Case {
        const char* name;
        // nullopt where no usable line exists, whether the name is missing or its digest is
        // malformed; the caller cannot tell which.
        std::optional<std::string> digest;
    } cases[] = {
        {"yt-dlp", "2f3ef0a2b3c4d5e6f708192a3b4c5d6e7f8091a2b3c4d5e6f708192a3b4c5d6e"},
        {"yt-dlp.exe", std::string(64, 'a')},  // upper case and CR LF taken
        {"yt-dlp_x86.exe", std::string(64, '2')},  // sha256sum's binary mark
        {"yt-dlp.ex", std::nullopt},               // no prefix match
        {"yt-dlp_linux", std::nullopt},            // not hex
        {"yt-dlp_macos", std::nullopt},            // too short
    };
    // "yt-dlp" begins every other name in the list, so names must be equal as a whole. Digests
    // come back in lower case: 64 times "A" is expected as 64 times "a".
    for (const Case& c : cases) EXPECT_EQ(checksum_for(sums, c.name), c.digest) << c.name;
}

TEST(EngineFetchRules, EveryFailureSaysWhatToDoNext) {
    // Taken from the key table instead of written out, so the expected texts follow when the key
    // changes.
    const std::string key = alt_key(Key::Update);
    // Each case below starts from a copy of this result, so nothing set for one failure reaches
    // the next text.
    EngineFetchResult base;
    base.folder = "/opt/Vintaro Downloader/programm";
    base.engine = base.folder / "yt-dlp";
    base.max_bytes = 200ull * 1024 * 1024;
    base.http.status = 404;
    // `no_release_file` is not in the list: its text, checked further down, sends the user to a
    // download by hand and names no key. `download` has its own loop, because its words depend on
    // the HTTP failure.
    for (FetchFailure f : {FetchFailure::no_tag, FetchFailure::folder_not_writable, FetchFailure::signature_missing,
                           FetchFailure::signature_damaged, FetchFailure::signature_other_key,
                           FetchFailure::signature_bad, FetchFailure::not_in_sums, FetchFailure::checksum_mismatch,
                           FetchFailure::place_failed, FetchFailure::no_version}) {
        EngineFetchResult r = base;
        r.failure = f;
        EXPECT_NE(engine_fetch_outcome_text(r).str().find(key), std::string::npos) << engine_fetch_outcome_text(r).str();
    }
    // Here the failure is always `download`, and the HTTP failure alone chooses the words.
    for (HttpFailure h : {HttpFailure::not_https, HttpFailure::redirect_not_https, HttpFailure::no_connection,
                          HttpFailure::tls, HttpFailure::timeout, HttpFailure::http_status, HttpFailure::too_large,
                          HttpFailure::cut_short, HttpFailure::write_failed}) {
        EngineFetchResult r = base;
        r.failure = FetchFailure::download;
        r.http.failure = h;
        EXPECT_NE(engine_fetch_outcome_text(r).str().find(key), std::string::npos) << engine_fetch_outcome_text(r).str();
    }

    EngineFetchResult r = base;
    // No system error is set, and the text then speaks of missing rights. With a reported cause it
    // names that cause instead, as the next test shows.
    r.failure = FetchFailure::folder_not_writable;
    EXPECT_EQ(engine_fetch_outcome_text(r).str(),
              "Das Modul kann nicht in den Ordner '/opt/Vintaro Downloader/programm' gelegt werden: Das Programm "
              "darf dort nicht schreiben. Bitte den Ordner des Programms an einen Ort verschieben, an dem es "
              "schreiben darf (zum Beispiel unter Dokumente). Danach " + key + " erneut drücken.");
    // Nothing sets `item` here, and the text speaks of "die Datei": the engine's file is the
    // default.
    r = base;
    r.failure = FetchFailure::download;
    r.http.failure = HttpFailure::http_status;
    EXPECT_EQ(engine_fetch_outcome_text(r).str(),
              "Das Modul yt-dlp konnte nicht geladen werden: der Server meldet für die Datei den Fehler 404. Es "
              "wurde nichts verändert. Bitte später mit " + key + " erneut versuchen.");
    // The same 404 told for another transfer: only the words for what was being fetched change.
    r.item = ReleaseItem::signature;
    EXPECT_NE(engine_fetch_outcome_text(r).str().find("für die Signatur der Prüfsummenliste den Fehler 404"),
              std::string::npos);
    r.item = ReleaseItem::latest;
    EXPECT_NE(engine_fetch_outcome_text(r).str().find("für die Frage nach der neuesten Version den Fehler 404"),
              std::string::npos);
    r.item = ReleaseItem::file;
    // The limit is told in units of 1024 * 1024 bytes: 200 * 1024 * 1024 becomes "200 MB". The
    // status of 404 is still set but belongs to another failure.
    r.http.failure = HttpFailure::too_large;
    EXPECT_NE(engine_fetch_outcome_text(r).str().find("größer als 200 MB"), std::string::npos);
    // Each transfer is told with its own limit, not the file's.
    r.item = ReleaseItem::sums;
    r.max_bytes = 1024 * 1024;
    EXPECT_NE(engine_fetch_outcome_text(r).str().find("die Prüfsummenliste ist größer als 1 MB"), std::string::npos);

    // Each failed check says which, that nothing changed, and the next step.
    r = base;
    // This text goes further than those for a failed transfer: it also asks the user not to
    // replace the file by hand if the error stays.
    r.failure = FetchFailure::signature_other_key;
    EXPECT_EQ(engine_fetch_outcome_text(r).str(),
              "Das Modul yt-dlp konnte nicht geladen werden: die Prüfsummenliste ist nicht mit dem Schlüssel des "
              "Herstellers signiert. Es wurde nichts verändert. Bitte später mit " + key +
                  " erneut versuchen. Bleibt der Fehler, die Datei bitte nicht von Hand ersetzen.");

    // The outcomes that went well: first engine, renewed, current, held back.
    r = base;
    // No failure is set from here on, so the result counts as a success. `before` is still empty,
    // which makes it a first engine: "geladen".
    r.version = "2026.08.19";
    r.tag = r.latest = "2026.08.19";
    const std::string checked = " Signatur und Prüfsumme des Herstellers stimmen.";
    EXPECT_EQ(engine_fetch_outcome_text(r).str(), "Modul geladen: yt-dlp 2026.08.19." + checked);
    // With a version from before, the same result reads as a renewal and names both versions.
    r.before = "2025.04.30";
    EXPECT_EQ(engine_fetch_outcome_text(r).str(), "Modul aktualisiert: yt-dlp 2025.04.30 \u2192 2026.08.19." + checked);
    // Nothing was fetched, so nothing was checked: the sentence about signature and checksum has
    // to be missing.
    r.current = true;
    EXPECT_EQ(engine_fetch_outcome_text(r).str(), "Das Modul ist aktuell: yt-dlp 2026.08.19.");
    // Version and tag fall back to the held release while `latest` stays 2026.08.19. The text
    // needs both, to say what the user has and what the system does not get.
    r.held = true;
    r.version = r.tag = "2025.10.22";
    EXPECT_EQ(engine_fetch_outcome_text(r).str(),
              "Das Modul ist aktuell: yt-dlp 2025.10.22. Neuere Versionen (die neueste ist 2026.08.19) gibt der "
              "Hersteller für dieses System nicht frei, weil sie auf diesem Betriebssystem nicht laufen; erst ein "
              "neueres Betriebssystem bekommt sie. Bis dahin bleibt 2025.10.22 die passende Version.");
    r = base;
    r.version = "2026.08.19";
    r.file_name = "yt-dlp_x86.exe";
    // The engine was placed and works, so this is a success with a warning added and not a
    // failure.
    r.passes_walls = false;
    EXPECT_NE(engine_fetch_outcome_text(r).str().find("kann die Sperre von Vimeo nicht passieren"), std::string::npos);
    r = base;
    // The machine goes into the text as reported. Fetching again would not help here, so the text
    // explains the placing by hand, down to the name and the mode of the file.
    r.failure = FetchFailure::no_release_file;
    r.machine = "armv7l";
    EXPECT_EQ(engine_fetch_outcome_text(r).str(),
              "Für diesen Rechner (armv7l) gibt der Hersteller keine fertige Datei des Moduls yt-dlp heraus. Bitte "
              "die Datei 'yt-dlp' (braucht Python 3.10 oder neuer) von https://github.com/yt-dlp/yt-dlp/releases "
              "laden, als 'yt-dlp' in den Ordner '/opt/Vintaro Downloader/programm' legen und mit 'chmod 755' "
              "ausführbar machen.");
    EXPECT_NE(engine_missing_text().str().find(key), std::string::npos);
}

// What the system reported is told as its German reason, or as its number
// where there is none, never in the system's own (English) words; and the
// cause told is the one reported.
TEST(EngineFetchRules, TheSystemsReasonIsToldInGermanNeverInItsOwnWords) {
    using std::errc;
    // The number in the text is taken from the error code itself, because such values differ
    // between systems.
    const std::error_code other = std::make_error_code(errc::io_error);  // no German reason
    const std::string number = "(Systemfehler " + std::to_string(other.value()) + ")";
    struct Case {
        FetchFailure failure;
        HttpFailure http;
        std::error_code reported;
        // A piece of the text that reaches over the place where the reason is put in, so the
        // joining marks are checked too: a colon before the sentence about rights, a full stop
        // before the other reasons.
        std::string told;
    };
    // The same cause is tried in different outcomes: a full disk is told alike for the folder and
    // for a failed write. In the last row no cause was reported, and the text asks whether the
    // disk is full instead of claiming it.
    const Case cases[] = {
        {FetchFailure::folder_not_writable, HttpFailure::none, std::make_error_code(errc::permission_denied),
         "gelegt werden: Das Programm darf dort nicht schreiben. Bitte den Ordner des Programms"},
        {FetchFailure::folder_not_writable, HttpFailure::none, std::make_error_code(errc::no_space_on_device),
         "gelegt werden. Auf dem Datenträger ist kein Platz mehr. Bitte den Ordner des Programms"},
        {FetchFailure::folder_not_writable, HttpFailure::none, other, "gelegt werden. " + number},
        {FetchFailure::place_failed, HttpFailure::none, std::make_error_code(errc::text_file_busy),
         "abgelegt werden. Die Datei wird gerade von einem anderen Programm benutzt."},
        {FetchFailure::place_failed, HttpFailure::none, other, "abgelegt werden. " + number},
        {FetchFailure::download, HttpFailure::write_failed, std::make_error_code(errc::no_space_on_device),
         "geschrieben werden. Auf dem Datenträger ist kein Platz mehr."},
        {FetchFailure::download, HttpFailure::write_failed, {}, "geschrieben werden (ist der Datenträger voll?)."},
    };
    for (const Case& c : cases) {
        EngineFetchResult r;
        r.folder = "/opt/Vintaro Downloader/programm";
        r.engine = r.folder / "yt-dlp";
        r.failure = c.failure;
        r.http.failure = c.http;
        r.system_error = c.reported;
        const std::string text = engine_fetch_outcome_text(r).str();
        SCOPED_TRACE(text);
        EXPECT_NE(text.find(c.told), std::string::npos);
        // An empty error code has a message as well, though it names no cause, so the system's
        // words are looked for only when something was reported.
        if (c.reported) {
            EXPECT_EQ(text.find(c.reported.message()), std::string::npos);
        }
        // Whatever the cause, the text must still name the key that tries again.
        EXPECT_NE(text.find(alt_key(Key::Update)), std::string::npos);
    }
}

}  // namespace
}  // namespace vt
