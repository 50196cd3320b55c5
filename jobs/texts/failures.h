// What the user hears when something fails: a German sentence with the next
// step for the kinds of failure a user can act on, else the engine's own
// text, cleaned and marked as English, with a step only where one can help.
// Nothing English follows a German sentence: the engine's text is dropped
// where a sentence fits, and a system's reason becomes German (or its
// number). Pure functions.
#pragma once

#include <string>

#include "jobs/engine_lines.h"
#include "jobs/texts/links.h"
#include "jobs/texts/steps.h"
#include "jobs/texts/system_texts.h"

namespace vt {

// What leads the engine's own text where no German sentence fits.
inline constexpr const char* ENGINE_TEXT_LEAD = "yt-dlp meldet (englisch): ";

// What the user is told about a failure, in the status line and in the list
// alike.
struct FailureText {
    std::string text;
    bool retry = true;  // false: nothing helps, the video is unchecked after the run (a video under DRM)
};

// The German sentence, with its next step, for the engine's raw text (first
// match wins, letter case ignored; the link is taken out first so that a word
// in it cannot decide), or empty when no class fits. `windows` chooses the
// wording of the cookie steps (on Windows only Firefox gives its cookies).
std::string failure_sentence(const std::string& raw, const std::string& link, bool windows = kOnWindows);
// ... for a line already read; empty where the engine's own text is shown.
std::string line_sentence(const EngineLine& line, const std::string& link, bool windows = kOnWindows);

// The engine's text without "ERROR: ", advice boilerplate ("please report
// this issue", "Confirm you are on the latest version", "Use --cookies ..."),
// Python's reprs ("(caused by URLError(...))", "<HTTPError 404: 'Not
// Found'>"), control and direction characters (clean_title) and the bare
// link; a quoted link ("'https://...' is not a valid URL") stays.
std::string clean_engine_text(const std::string& raw, const std::string& link);

// The German sentence alone, or ENGINE_TEXT_LEAD, the cleaned text cut at
// about 160 characters and a step only where one can help: the link, when
// the site said it is gone or wrong. The engine's age is with_engine_age_hint's.
std::string explain_failure(const std::string& raw, const std::string& link, bool windows = kOnWindows);
// ... for a line already read (`raw` is its text), with the step of its kind.
std::string line_text(const EngineLine& line, const std::string& raw, const std::string& link,
                      bool windows = kOnWindows);

// `shown` (from explain_failure) ended with ENGINE_AGE_HINT when the engine
// is outdated and the failure is one that a newer engine often cures (an
// unsupported link, a site the engine no longer understands); else `shown`
// unchanged.
std::string with_engine_age_hint(const std::string& shown, const std::string& raw, bool engine_outdated);

// Everything the user is told about the engine's line `raw` for `link`.
// `cookies_given`: the engine got cookies (a step does not ask for them).
// The text says that a newer engine may help where the line's kind says so.
FailureText engine_line_failure(const std::string& raw, const std::string& link, bool engine_outdated,
                                bool windows = kOnWindows, bool cookies_given = false);
// ... for a line already read (`raw` is its text).
FailureText line_failure(const EngineLine& line, const std::string& raw, const std::string& link,
                         bool windows = kOnWindows);

// What the engine could not read while its answer still came (the line it
// logged and went on from): the German sentence of the line's kind (a keyring
// it could not read: what to install or choose instead), else its own text
// marked as English.
std::string logged_error_text(const std::string& raw, const std::string& link, bool windows = kOnWindows);

// On Windows, Chrome, Edge, Brave, Opera and Vivaldi mostly keep their
// cookies from other programs: the sentence that says so and what works
// (Firefox, a cookie file), said at once when one of them is chosen. Empty
// for Firefox, for "Keine" and everywhere but on Windows.
UserText browser_choice_text(const std::string& browser_label, bool windows = kOnWindows);

}  // namespace vt
