// What the user hears when something fails: a German sentence with the next
// step for the kinds of failure a user can act on, else the engine's own
// text, cleaned and marked as English. Nothing English follows a German
// sentence: the engine's text is dropped where a sentence fits, and a
// system's reason (English on Windows) becomes German where it is a common
// one. Pure functions.
#pragma once

#include <string>
#include <system_error>

namespace vt {

// Where FFmpeg goes, as the next step of every FFmpeg text.
#ifdef _WIN32
inline constexpr const char* FFMPEG_PLACE_STEP =
    "Bitte ffmpeg.exe und ffprobe.exe aus dem Ordner 'bin' von FFmpeg in den Ordner 'ffmpeg_bin' neben dem Ordner "
    "'programm' legen und dort die leere Datei '.ffmpeg_ready' anlegen.";
#else
inline constexpr const char* FFMPEG_PLACE_STEP =
    "Bitte das Paket ffmpeg installieren oder ffmpeg und ffprobe in den Ordner 'ffmpeg_bin' legen und dort die "
    "leere Datei '.ffmpeg_ready' anlegen.";
#endif

// The next step for every problem with the target folder.
inline constexpr const char* TARGET_FOLDER_STEP = "Bitte mit Alt+Z einen anderen Zielordner wählen.";

// What leads the engine's own text where no German sentence fits.
inline constexpr const char* ENGINE_TEXT_LEAD = "yt-dlp meldet (englisch): ";

// The German sentence, with its next step, for the engine's raw text (first
// match wins, letter case ignored; the link is taken out first so that a word
// in it cannot decide), or empty when no class fits.
std::string failure_sentence(const std::string& raw, const std::string& link);

// The engine's text without "ERROR: ", advice boilerplate ("please report
// this issue", "Confirm you are on the latest version", "Use --cookies ..."),
// Python's reprs ("(caused by URLError(...))", "<HTTPError 404: 'Not
// Found'>"), control and direction characters (clean_title) and the link.
std::string clean_engine_text(const std::string& raw, const std::string& link);

// For a status text and a list label alike: the German sentence alone, or
// ENGINE_TEXT_LEAD, the cleaned text cut at about 160 characters and the
// update step when no sentence fits. `message` passes unchanged when it is
// not the engine's own (our German texts, which carry their next step).
std::string explain_failure(const std::string& message, bool engine_message, const std::string& link);
std::string short_failure(const std::string& message, bool engine_message, const std::string& link);

// A failure text (from explain_failure) for the engine's raw text, ended
// with ENGINE_AGE_HINT when the engine is outdated and the failure is one
// that a newer engine often cures (an unsupported link, a site the engine
// no longer understands); else `shown` unchanged.
std::string with_engine_age_hint(const std::string& shown, const std::string& message, bool engine_message,
                                 bool engine_outdated);

// A German sentence for the common system reasons (no rights, not found,
// disk full, name too long, file in use, read-only medium, a file where a
// folder should be), else empty.
std::string system_reason(const std::error_code& ec);

// `sentence` (complete, with its period) followed by the German reason, or
// by the system's own text in parentheses when there is no German one.
std::string with_system_reason(const std::string& sentence, const std::error_code& ec);

}  // namespace vt
