// Small text helpers for ASCII-level work on UTF-8 strings: bytes above 0x7F
// are never changed, so a UTF-8 sequence stays intact.
#pragma once

#include <string>
#include <string_view>

namespace vt {

// Without leading and trailing blanks (space, tab, CR, LF, FF, VT).
std::string trim(std::string_view s);
// Without trailing blanks.
std::string trim_right(std::string_view s);
// ASCII letters in lower case.
std::string lower(std::string_view s);

}  // namespace vt
