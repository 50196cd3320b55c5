// Text conversions, the one place for them: std::string holds UTF-8
// everywhere in this program. A path is UTF-16 inside on Windows, so paths go
// through std::u8string, never through the narrow code page.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

inline std::filesystem::path u8path_of(const std::string& s) {
    return std::filesystem::path(std::u8string(s.begin(), s.end()));
}

inline std::string u8string_of(const std::filesystem::path& p) {
    std::u8string u = p.u8string();
    return std::string(u.begin(), u.end());
}

// Replaces every invalid UTF-8 sequence with U+FFFD, so that text from
// outside (engine messages, titles) can always be shown.
std::string sanitize_utf8(std::string_view s);

// Whether every byte of s belongs to a well-formed UTF-8 sequence.
bool is_valid_utf8(std::string_view s);

// Windows-1252 bytes (what editors on Windows write) to UTF-8. The five bytes
// that code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the C1
// control characters of the same value, as Windows' own conversion makes
// them: nothing is lost, and a name made of them stays the same name.
std::string windows1252_to_utf8(std::string_view s);

// One code point of UTF-8 text: its value and its length in bytes. An
// invalid sequence (overlong forms, surrogates, values beyond U+10FFFF,
// truncated or broken continuations) is U+FFFD with length 0: the caller
// steps over one byte.
struct CodePoint {
    char32_t cp;
    std::size_t len;
};
// The one UTF-8 decoder of the program; `at` < s.size().
CodePoint decode_utf8_at(std::string_view s, std::size_t at);
void append_utf8(std::string& out, char32_t cp);

// Characters a title, a spoken text and a file name never carry: C0 and C1
// controls, DEL, and the direction controls (marks U+200E, U+200F, U+061C;
// embeddings and overrides U+202A..U+202E; isolates U+2066..U+2069). U+202E
// would make "3pm.exe" look like "exe.mp3".
bool is_control_or_direction(char32_t cp);

// The length Windows counts for a name or path: UTF-16 units of UTF-8 text.
std::size_t utf16_length(std::string_view utf8);

// The longest start of `text` of at most `max_bytes` bytes that ends on a
// whole grapheme, as a reader hears one letter: never between a letter and
// its combining marks, inside a flag (a pair of regional indicators) or
// inside an emoji sequence (joined by U+200D, with variation selectors and
// skin tones). Returns its length in bytes.
std::size_t grapheme_cut(std::string_view text, std::size_t max_bytes);
// Where each grapheme of `text` begins (byte offsets, ascending): the places
// grapheme_cut() may cut at.
std::vector<std::size_t> grapheme_starts(std::string_view text);

// UTF-8 to wide characters (UTF-16 on Windows, UTF-32 elsewhere); invalid
// bytes become U+FFFD, one for each byte, as in sanitize_utf8.
std::wstring utf8_to_wide(std::string_view text);
// Wide characters (UTF-16 surrogate pairs included) to UTF-8; a lone
// surrogate becomes U+FFFD.
std::string wide_to_utf8(std::wstring_view text);

// A title from outside (the engine's record) as the list, the status texts
// and a file name may carry it: invalid UTF-8 replaced; tab and line breaks
// one blank; colour sequences ("ESC[31m", strip_ansi) and every other
// character of is_control_or_direction() dropped; blanks at the ends trimmed.
std::string clean_title(std::string_view text);

// UTF-16 bytes (no byte-order mark) to UTF-8; nullopt for an odd number of
// bytes or a lone surrogate.
std::optional<std::string> utf16_to_utf8(std::string_view bytes, bool big_endian);

}  // namespace vt
