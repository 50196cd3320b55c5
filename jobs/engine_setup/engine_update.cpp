#include "jobs/engine_setup/engine_update.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <string_view>

#include "base/text.h"
#include "engine/ytdlp_version.h"
#include "jobs/texts/engine_update_texts.h"

namespace vt {

namespace {

// The version in a label after `phrase`. The engine names versions as
// labels: "stable@2023.07.06" (2023.03.04), "stable@2025.09.05 from
// yt-dlp/yt-dlp", "nightly@2025.09.05.232909 from
// yt-dlp/yt-dlp-nightly-builds" (today); the label's word ends at a blank,
// "," or ")".
std::string version_after(const std::string& text, const char* phrase) {
    const size_t at = text.find(phrase);
    if (at == std::string::npos) return {};
    const size_t start = text.find_first_not_of(" \t(", at + std::char_traits<char>::length(phrase));
    if (start == std::string::npos) return {};
    std::string_view word = std::string_view(text).substr(start);
    word = word.substr(0, word.find_first_of(" \t\r\n,)"));
    if (const size_t label = word.rfind('@'); label != std::string_view::npos) word.remove_prefix(label + 1);
    const std::optional<EngineVersion> version = read_engine_version(word);
    return version ? version->text : std::string();
}

}  // namespace

UpdateVerdict read_update_answer(const UpdateAnswer& answer, const std::string& known_version) {
    UpdateVerdict v;
    if (!answer.started) {
        v.kind = answer.start_error ? UpdateKind::not_started : UpdateKind::no_engine;
        v.start_error = answer.start_error;
        return v;
    }
    const auto verdict = [](UpdateKind kind) {
        UpdateVerdict only;
        only.kind = kind;
        return only;
    };
    if (answer.too_large) return verdict(UpdateKind::too_large);
    const std::string text = lower(strip_ansi(answer.output));

    // Today:      "Current version: stable@2025.04.30 from yt-dlp/yt-dlp" ...
    //             "Updated yt-dlp to stable@2025.09.05 from yt-dlp/yt-dlp"
    // 2023.03.04: "Available version: stable@2023.07.06, Current version:
    //             stable@2023.03.04" ... "Updated yt-dlp to stable@2023.07.06"
    if (text.find("updated yt-dlp to") != std::string::npos) {
        v.kind = UpdateKind::updated;
        v.now = version_after(text, "updated yt-dlp to");
        v.before = version_after(text, "current version:");
        if (v.before.empty()) v.before = known_version;
        return v;
    }
    // Today: "yt-dlp is up to date (stable@2025.09.05 from yt-dlp/yt-dlp)";
    // 2023.03.04: "yt-dlp is up to date (stable@2023.03.04)".
    if (text.find("is up to date") != std::string::npos) {
        v.kind = UpdateKind::up_to_date;
        v.now = version_after(text, "is up to date");
        if (v.now.empty()) v.now = known_version;
        return v;
    }
    // "Unable to write to <file>; Try running as administrator" (2023.03.04:
    // capital T).
    if (contains_any(text, {"Unable to write", "Insufficient permissions", "Permission denied"}))
        return verdict(UpdateKind::no_write_rights);
    // The engine's reasons not to replace itself: "You installed yt-dlp with a
    // package manager or setup.py" (2023.03.04), "... from a manual build or
    // with a package manager" (today), "... with pip ...", "unpackaged
    // Windows executable", "running from source code", "unofficial build",
    // "py2exe is no longer supported"; Debian's own: "As yt-dlp has been
    // installed via apt, you should use that to update."
    if (contains_any(text, {"package manager", "with pip", "setup.py", "manual build", "from source", "unpackaged",
                       "unofficial", "py2exe", "installed via"}))
        return verdict(UpdateKind::installed_otherwise);
    // "Unable to obtain version info ([Errno -2] Name or service not known);
    // Please try again later or visit ...", "Unable to fetch updates:
    // <urlopen error ...>; visit ...".
    if (contains_any(text, {"Unable to obtain version info", "Unable to download", "Unable to check", "Unable to fetch",
                       "Name or service not known", "Temporary failure in name resolution", "getaddrinfo",
                       "timed out", "Connection refused", "Connection reset", "Network is unreachable",
                       "No route to host", "urlopen error"}))
        return verdict(UpdateKind::no_connection);
    // update.py 2023.03.04: "ERROR: yt-dlp cannot be updated above 2023.11.16
    // since you are on an older Python version"; 2025.04.30, 2026.08.19:
    // "ERROR: yt-dlp cannot be updated to stable@2026.01.01 since you are on
    // an older Python version or your operating system is not compatible
    // with the requested build".
    if (contains_any(text, {"cannot be updated"})) return verdict(UpdateKind::system_too_old);
    // update.py, all versions, Windows: "ERROR: Unable to move current
    // version", "Unable to overwrite current version", "Unable to remove
    // the old version" -- the file is in use (another yt-dlp still runs, or
    // a virus scanner holds it).
    if (contains_any(text, {"Unable to move current version", "Unable to overwrite current version",
                       "Unable to remove the old version"}))
        return verdict(UpdateKind::file_in_use);
    v.kind = answer.exit_code == 0 ? UpdateKind::unknown_end : UpdateKind::failed;
    v.output = answer.output;
    v.exit_code = answer.exit_code;
    return v;
}

UpdateOutcome update_outcome(const UpdateAnswer& answer, const std::string& known_version,
                             const std::string& engine_path) {
    const UpdateVerdict v = read_update_answer(answer, known_version);
    UpdateOutcome outcome{update_text(v, engine_path), {}, v.kind == UpdateKind::updated};
    if (v.kind == UpdateKind::updated || v.kind == UpdateKind::up_to_date) outcome.version = v.now;
    return outcome;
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
