// Small text helpers for ASCII-level work on UTF-8 strings: bytes above 0x7F
// are never changed, so a UTF-8 sequence stays intact.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace vt {

// Without leading and trailing blanks (space, tab, CR, LF, FF, VT).
std::string trim(std::string_view s);
// Without trailing blanks.
std::string trim_right(std::string_view s);
// ASCII letters in lower case, whatever the locale.
std::string lower(std::string_view s);
// Whether `text` holds one of `needles`, ASCII letters compared without case.
bool contains_any(std::string_view text, std::initializer_list<const char*> needles);

// Whether `s` is a link's scheme (RFC 3986, 3.1): an ASCII letter, then
// ASCII letters, digits, "+", "-" and ".", whatever the locale.
bool is_uri_scheme(std::string_view s);

// Without the terminal's colour and cursor sequences (CSI: ESC "[",
// parameters, a final byte in 0x40..0x7E), which the engine prints around
// "ERROR:" when it thinks it writes to a terminal.
std::string strip_ansi(std::string_view s);

}  // namespace vt
