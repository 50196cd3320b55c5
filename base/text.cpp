/*
 * Trims, lower-cases, searches and filters strings byte by byte, with ASCII ranges written out
 * instead of the locale-dependent character functions of the C library.
 */
#include "base/text.h"

namespace vt {

namespace {
constexpr std::string_view blanks = " \t\r\n\f\v";
}

std::string trim(std::string_view s) {
    const auto b = s.find_first_not_of(blanks);
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(blanks);
    // A non-blank byte exists here, so e is at least b: for " ab ", b is 1, e is 2 and the length
    // is 2.
    return std::string(s.substr(b, e - b + 1));
}

std::string trim_right(std::string_view s) {
    const auto e = s.find_last_not_of(blanks);
    return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

bool is_uri_scheme(std::string_view s) {
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (s.empty() || !letter(s[0])) return false;
    for (const char c : s)
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
    return true;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool contains_any(std::string_view text, std::initializer_list<const char*> needles) {
    // The text is lowered once for all needles, each needle as it is tried; an empty needle
    // matches any text.
    const std::string low = lower(text);
    for (const char* needle : needles)
        if (low.find(lower(needle)) != std::string::npos) return true;
    return false;
}

std::string strip_ansi(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // In ESC "[31mERROR", j runs from index 2 to the "m" at 4, and the loop's ++i resumes at
        // "E". An ESC without "[" after it is copied like other bytes.
        if (s[i] == '\x1b' && i + 1 < s.size() && s[i + 1] == '[') {
            std::size_t j = i + 2;
            while (j < s.size() && !(static_cast<unsigned char>(s[j]) >= 0x40 && static_cast<unsigned char>(s[j]) <= 0x7E))
                ++j;
            i = j;  // the final byte, or the end
            continue;
        }
        out.push_back(s[i]);
    }
    return out;
}

}  // namespace vt
