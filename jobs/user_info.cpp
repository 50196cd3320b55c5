/*
 * Finds the part of a link between "://" and the last "@" before the path, and cuts it out of the
 * link or out of text quoting it. Both removers work from the one span, so they agree on what
 * counts as user info.
 */
#include "jobs/user_info.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace vt {

namespace {

// Where the user info of a link with a scheme lies: [begin, at) with the
// "@" at `at`; npos without one.
std::pair<size_t, size_t> user_info_span(const std::string& link) {
    const size_t scheme = link.find("://");
    if (scheme == std::string::npos) return {std::string::npos, std::string::npos};
    const size_t begin = scheme + 3;
    const size_t end = std::min(link.find_first_of("/?#", begin), link.size());
    const size_t at = link.rfind('@', end == 0 ? 0 : end - 1);
    if (at == std::string::npos || at < begin) return {std::string::npos, std::string::npos};
    return {begin, at};
}

}  // namespace

bool has_user_info(const std::string& link) { return user_info_span(link).first != std::string::npos; }

std::string without_user_info(const std::string& link) {
    const auto [begin, at] = user_info_span(link);
    if (begin == std::string::npos) return link;
    return link.substr(0, begin) + link.substr(at + 1);
}

std::string without_user_info_of(std::string text, const std::string& link) {
    const auto [begin, at] = user_info_span(link);
    if (begin == std::string::npos) return text;
    const std::string info = link.substr(begin, at + 1 - begin);
    for (size_t p; (p = text.find(info)) != std::string::npos;) text.erase(p, info.size());
    const size_t colon = info.find(':');
    if (colon == std::string::npos) return text;
    // For "name:pw@" the colon is at 4, so this takes 8 - 4 - 2 = 2 characters, "pw", without the
    // "@".
    const std::string password = info.substr(colon + 1, info.size() - colon - 2);
    // An empty password would match at every position of the text.
    if (password.empty()) return text;
    for (size_t p; (p = text.find(password)) != std::string::npos;) text.replace(p, password.size(), "***");
    return text;
}

}  // namespace vt
