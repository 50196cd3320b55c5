// UTF-8 text <-> filesystem paths. std::string holds UTF-8 everywhere in this
// program; on Windows a path is UTF-16 inside, so conversions go through
// std::u8string rather than the narrow code page.
#pragma once

#include <filesystem>
#include <string>

namespace vt {

inline std::filesystem::path u8path_of(const std::string& s) {
    return std::filesystem::path(std::u8string(s.begin(), s.end()));
}

inline std::string u8string_of(const std::filesystem::path& p) {
    std::u8string u = p.u8string();
    return std::string(u.begin(), u.end());
}

}  // namespace vt

namespace vt {

// Replaces every invalid UTF-8 sequence with U+FFFD, so that text from
// outside (engine messages, titles) can always be shown.
std::string sanitize_utf8(const std::string& s);

}  // namespace vt
