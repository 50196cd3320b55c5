// What the system reports, as the texts say it: its common reasons in
// German (or its number), a path shortened to what can be heard, and an
// operation that threw. Pure functions.
#pragma once

#include <exception>
#include <string>
#include <system_error>

#include "base/thrown.h"

namespace vt {

// A path as a text names it: a long one (a path beyond what the system
// allows is thousands of characters) is shortened in the middle to its
// start and its end around "…", cut between whole letters, so that the
// reason after it is heard at once. A short path stays whole.
std::string shown_path(const std::string& path);

// A German sentence for the common system reasons (no rights, not found,
// disk full, name too long, file in use, read-only medium, a file where a
// folder should be, not a program), else empty.
std::string system_reason(const std::error_code& ec);

// `sentence` (complete, with its period) followed by the German reason, or
// by the system's number in parentheses when there is no German one.
std::string with_system_reason(const std::string& sentence, const std::error_code& ec);

// What the user is told when an operation threw: a system error's German
// reason (or its number), never the exception's own English text.
std::string exception_text(const std::exception& e);
// ... for what the operation left to tell (base/thrown.h).
std::string thrown_text(const Thrown& thrown);

}  // namespace vt
