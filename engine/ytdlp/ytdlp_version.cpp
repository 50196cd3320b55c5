/*
 * Finds the first non-blank line of the text and accepts it as a version only if its length, dots,
 * digits and calendar date all hold, each check relying on the ones before it.
 */
#include "engine/ytdlp/ytdlp_version.h"

#include <chrono>

namespace vt {

namespace {

constexpr std::string_view BLANKS = " \t\r\n\v\f";

bool digits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return !s.empty();
}

// Checks nothing itself: it is given at most four characters that digits() has accepted, so it
// cannot overflow.
int number(std::string_view s) {
    int n = 0;
    for (char c : s) n = n * 10 + (c - '0');
    return n;
}

}  // namespace

std::optional<EngineVersion> read_engine_version(std::string_view text) {
    const size_t start = text.find_first_not_of(BLANKS);
    if (start == std::string_view::npos) return std::nullopt;
    std::string_view line = text.substr(start);
    line = line.substr(0, line.find('\n'));
    // Takes off a CR too: "2026.08.19\r\n" comes down to 10 characters.
    line = line.substr(0, line.find_last_not_of(BLANKS) + 1);
    // "2026.08.19" or "2026.08.19.123456"
    if (line.size() != 10 && line.size() != 17) return std::nullopt;
    // The length test above is what makes these indexes valid.
    if (line[4] != '.' || line[7] != '.' || (line.size() == 17 && line[10] != '.')) return std::nullopt;
    if (!digits(line.substr(0, 4)) || !digits(line.substr(5, 2)) || !digits(line.substr(8, 2))) return std::nullopt;
    if (line.size() == 17 && !digits(line.substr(11))) return std::nullopt;
    EngineVersion v{std::string(line), number(line.substr(0, 4)), static_cast<unsigned>(number(line.substr(5, 2))),
                    static_cast<unsigned>(number(line.substr(8, 2)))};
    // Refuses a well-formed date that does not exist, such as "2026.02.30".
    if (!(std::chrono::year{v.year} / std::chrono::month{v.month} / std::chrono::day{v.day}).ok()) return std::nullopt;
    return v;
}

}  // namespace vt
