#include "base/text.h"

namespace vt {

namespace {
constexpr std::string_view blanks = " \t\r\n\f\v";
}

std::string trim(std::string_view s) {
    const auto b = s.find_first_not_of(blanks);
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(blanks);
    return std::string(s.substr(b, e - b + 1));
}

std::string trim_right(std::string_view s) {
    const auto e = s.find_last_not_of(blanks);
    return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace vt
