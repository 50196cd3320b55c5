// What the user reads when the engine fails: a German sentence for the kinds
// of failure a user can act on, followed by the engine's own text in
// parentheses, cleaned of its advice to developers, of control characters and
// of the link the user already knows. Pure functions.
#pragma once

#include <string>

namespace vt {

// The German sentence for the engine's raw text (first match wins, letter
// case ignored; the link is taken out first so that a word in it cannot
// decide), or empty when no class fits.
std::string failure_sentence(const std::string& raw, const std::string& link);

// The engine's text without "ERROR: ", advice boilerplate ("please report
// this issue", "Confirm you are on the latest version", "Use --cookies ..."),
// control characters and the link.
std::string clean_engine_text(const std::string& raw, const std::string& link);

// For a status text: "Satz. (engine text)", the cleaned text alone when no
// sentence fits, or `message` unchanged when it is not the engine's own
// (our German texts).
std::string explain_failure(const std::string& message, bool engine_message, const std::string& link);

// For a list item: the sentence, else the cleaned text, cut to about 100
// characters.
std::string short_failure(const std::string& message, bool engine_message, const std::string& link);

// A failure text (from explain_failure) for the engine's raw text, ended
// with ENGINE_AGE_HINT when the engine is outdated and the failure is one
// that a newer engine often cures (an unsupported link, a site the engine
// no longer understands); else `shown` unchanged.
std::string with_engine_age_hint(const std::string& shown, const std::string& message, bool engine_message,
                                 bool engine_outdated);

}  // namespace vt
