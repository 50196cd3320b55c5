#include "jobs/engine_update.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <regex>

#include "base/text.h"
#include "base/utf8.h"
#include "engine/ytdlp_output.h"
#include "jobs/keys.h"
#include "jobs/texts/engine_texts.h"

namespace vt {

namespace {

// The version in a label after `phrase`. The engine names versions as
// labels: "stable@2023.07.06" (2023.03.04), "stable@2025.09.05 from
// yt-dlp/yt-dlp", "nightly@2025.09.05.232909 from
// yt-dlp/yt-dlp-nightly-builds" (today).
std::string version_after(const std::string& text, const char* phrase) {
    const std::regex label(std::string(phrase) + R"(\s*\(?(?:\S*@)?(\d{4}\.\d{2}\.\d{2}(?:\.\d{6})?))");
    std::smatch m;
    return std::regex_search(text, m, label) ? m[1].str() : std::string();
}

// The step after a failure that may pass: the update's own key.
std::string later_again() { return "Bitte es später mit " + alt_key(Key::Update) + " erneut versuchen."; }

}  // namespace

UpdateOutcome update_outcome(const UpdateAnswer& answer, const std::string& known_version,
                             const std::string& engine_path) {
    if (!answer.started && answer.start_error) return {engine_start_failure_text(engine_path, answer.start_error), {}};
    if (!answer.started) return {missing_engine_text(), {}};
    if (answer.too_large) return {"Die Antwort von yt-dlp auf die Aktualisierung ist zu groß. " + later_again(), {}};
    const std::string text = lower(strip_ansi(answer.output));

    // Today:      "Current version: stable@2025.04.30 from yt-dlp/yt-dlp" ...
    //             "Updated yt-dlp to stable@2025.09.05 from yt-dlp/yt-dlp"
    // 2023.03.04: "Available version: stable@2023.07.06, Current version:
    //             stable@2023.03.04" ... "Updated yt-dlp to stable@2023.07.06"
    if (text.find("updated yt-dlp to") != std::string::npos) {
        const std::string now = version_after(text, "updated yt-dlp to");
        std::string before = version_after(text, "current version:");
        if (before.empty()) before = known_version;
        std::string status = "Modul aktualisiert: yt-dlp ";
        if (!before.empty()) status += before + " \u2192 ";
        return {status + (now.empty() ? std::string("(neue Version)") : now) + ".", now, true};
    }
    // Today: "yt-dlp is up to date (stable@2025.09.05 from yt-dlp/yt-dlp)";
    // 2023.03.04: "yt-dlp is up to date (stable@2023.03.04)".
    if (text.find("is up to date") != std::string::npos) {
        std::string now = version_after(text, "is up to date");
        if (now.empty()) now = known_version;
        return {"Das Modul ist aktuell: yt-dlp " + now + ".", now};
    }
    // "Unable to write to <file>; Try running as administrator" (2023.03.04:
    // capital T).
    if (contains_any(text, {"Unable to write", "Insufficient permissions", "Permission denied"}))
        return {"Keine Schreibrechte für das Modul (" + engine_path +
                    "). Bitte das Programm in einen Ordner legen, in dem es schreiben darf.",
                {}};
    // The engine's reasons not to replace itself: "You installed yt-dlp with a
    // package manager or setup.py" (2023.03.04), "... from a manual build or
    // with a package manager" (today), "... with pip ...", "unpackaged
    // Windows executable", "running from source code", "unofficial build",
    // "py2exe is no longer supported"; Debian's own: "As yt-dlp has been
    // installed via apt, you should use that to update."
    if (contains_any(text, {"package manager", "with pip", "setup.py", "manual build", "from source", "unpackaged",
                       "unofficial", "py2exe", "installed via"}))
        return {"Dieses Modul kann sich nicht selbst aktualisieren, weil es über die Paketverwaltung oder als "
                "eigener Build installiert wurde. Ein aktuelles Modul kann als Datei yt-dlp (Windows: "
                "yt-dlp.exe) in den Ordner des Programms gelegt werden.",
                {}};
    // "Unable to obtain version info ([Errno -2] Name or service not known);
    // Please try again later or visit ...", "Unable to fetch updates:
    // <urlopen error ...>; visit ...".
    if (contains_any(text, {"Unable to obtain version info", "Unable to download", "Unable to check", "Unable to fetch",
                       "Name or service not known", "Temporary failure in name resolution", "getaddrinfo",
                       "timed out", "Connection refused", "Connection reset", "Network is unreachable",
                       "No route to host", "urlopen error"}))
        return {"Keine Verbindung zum Update-Server. Bitte die Internetverbindung prüfen und es später mit " +
                    alt_key(Key::Update) + " erneut versuchen.",
                {}};
    // update.py 2023.03.04: "ERROR: yt-dlp cannot be updated above 2023.11.16
    // since you are on an older Python version"; 2025.04.30, 2026.08.19:
    // "ERROR: yt-dlp cannot be updated to stable@2026.01.01 since you are on
    // an older Python version or your operating system is not compatible
    // with the requested build".
    if (contains_any(text, {"cannot be updated"}))
        return {"Dieses Modul kann sich nicht weiter aktualisieren: Python oder das Betriebssystem ist dafür zu alt. Ein "
                "aktuelles Modul kann als Datei yt-dlp (Windows: yt-dlp.exe) in den Ordner des Programms gelegt "
                "werden.",
                {}};
    // update.py, all versions, Windows: "ERROR: Unable to move current
    // version", "Unable to overwrite current version", "Unable to remove
    // the old version" -- the file is in use (another yt-dlp still runs, or
    // a virus scanner holds it).
    if (contains_any(text, {"Unable to move current version", "Unable to overwrite current version",
                       "Unable to remove the old version"}))
        return {"Das Modul konnte seine alte Datei (" + engine_path +
                    ") nicht ersetzen, weil sie gerade benutzt wird. Bitte laufende Downloads beenden und es mit " +
                    alt_key(Key::Update) + " erneut versuchen.",
                {}};
    const std::string said = clean_engine_text(failure_message(answer.output), "");
    const std::string english = said.empty() ? std::string() : std::string(" ") + ENGINE_TEXT_LEAD + said + ".";
    // It ended well, but said nothing the program knows.
    if (answer.exit_code == 0)
        return {"Das Modul hat die Aktualisierung ohne bekannte Meldung beendet; ob es neuer ist, zeigt die Version "
                "beim nächsten Start." + english,
                {}};
    if (said.empty())
        return {"Die Aktualisierung des Moduls ist fehlgeschlagen (Fehlercode " + std::to_string(answer.exit_code) +
                    "). " + later_again(),
                {}};
    return {"Die Aktualisierung des Moduls ist fehlgeschlagen." + english + " " + later_again(), {}};
}

UpdateAnswer run_engine_update(const Engine& engine) {
    const Engine::PlainResult pr = engine.run_plain({"--update"});
    return {pr.started, pr.std_out, pr.exit_code, pr.start_error, pr.too_large};
}

std::string ask_engine_version(const Engine& engine) {
    const Engine::PlainResult pr = engine.run_plain({"--version"});
    return pr.started && !pr.too_large && pr.exit_code == 0 ? pr.std_out : std::string();
}

}  // namespace vt
