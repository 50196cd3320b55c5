#include "jobs/texts/links.h"

#include <cctype>
#include <algorithm>
#include <initializer_list>
#include <set>
#include <utility>
#include <vector>

#include "base/text.h"
#include "base/utf8.h"

namespace vt {

namespace {

// The host of a link with a scheme ("https://www.x.com:443/a" ->
// "www.x.com"), lower case; empty without a scheme.
std::string host_of(const std::string& link, std::string* rest = nullptr) {
    const size_t scheme = link.find("://");
    if (scheme == std::string::npos) return {};
    const size_t begin = scheme + 3;
    const size_t end = link.find_first_of("/?#", begin);
    std::string host = link.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    if (const size_t at = host.rfind('@'); at != std::string::npos) host.erase(0, at + 1);
    if (const size_t colon = host.find(':'); colon != std::string::npos) host.erase(colon);
    // Without a scheme the early return leaves `rest` as the caller set it.
    if (rest) *rest = end == std::string::npos ? std::string() : link.substr(end);
    return lower(host);
}

bool is_or_under(const std::string& host, std::initializer_list<const char*> domains) {
    for (const char* d : domains) {
        const std::string domain = d;
        // The dot in front keeps "notx.com" from counting as a subdomain of "x.com".
        if (host == domain || (host.size() > domain.size() && host.ends_with("." + domain))) return true;
    }
    return false;
}

// "/nasa/media?x" -> {"nasa", "media"}
std::vector<std::string> path_parts(const std::string& rest) {
    std::vector<std::string> parts;
    const std::string path = rest.substr(0, rest.find_first_of("?#"));
    size_t at = 0;
    while (at < path.size()) {
        size_t next = path.find('/', at);
        if (next == std::string::npos) next = path.size();
        // Empty pieces are skipped, so "/nasa/" and "//nasa" both give the single part "nasa".
        if (next > at) parts.push_back(path.substr(at, next - at));
        at = next + 1;
    }
    return parts;
}

bool is_scheme(const std::string& text) {
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    return true;
}

// Code points of UTF-8 text (each byte that starts none counts as one).
std::size_t character_count(const std::string& text) {
    std::size_t n = 0;
    for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// A colon is allowed for a port, and bytes from 0x80 up for host names with umlauts in UTF-8. The
// cast matters because isalnum is undefined for negative char values.
bool is_host_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == ':' ||
           static_cast<unsigned char>(c) >= 0x80;
}

}  // namespace

Site site_of_link(const std::string& link) {
    const std::string host = host_of(link);
    if (is_or_under(host, {"x.com", "twitter.com"})) return Site::x;
    if (is_or_under(host, {"facebook.com", "fb.watch", "fb.com"})) return Site::facebook;
    if (is_or_under(host, {"vimeo.com"})) return Site::vimeo;
    return Site::unknown;
}

bool is_profile_link(const std::string& link) {
    std::string rest;
    const std::string host = host_of(link, &rest);
    const std::vector<std::string> parts = path_parts(rest);
    if (is_or_under(host, {"x.com", "twitter.com"})) {
        // "/nasa", "/nasa/media", "/nasa/with_replies"; not "/nasa/status/1",
        // "/i/...", "/search".
        if (parts.empty() || parts[0] == "i" || parts[0] == "search" || parts[0] == "home") return false;
        return parts.size() == 1 ||
               (parts.size() == 2 && (parts[1] == "media" || parts[1] == "with_replies" || parts[1] == "likes"));
    }
    if (is_or_under(host, {"facebook.com"})) {
        // "/nasa", "/profile.php?id=4", "/nasa/videos" (a page's list); not
        // "/nasa/videos/123", "/watch/?v=1", "/reel/1", "/share/v/...".
        if (parts.empty()) return false;
        if (parts[0] == "profile.php") return true;
        // These first parts have to be ruled out by name: "/watch/?v=1" has the single part
        // "watch" and would otherwise pass as a page name below.
        for (const char* video : {"watch", "reel", "share", "story.php", "video.php", "groups", "events", "plugins"})
            if (parts[0] == video) return false;
        return parts.size() == 1 || (parts.size() == 2 && parts[1] == "videos");
    }
    return false;
}

std::string not_a_link_text() {
    return "Das ist kein Link. Bitte die Adresse des Videos einfügen, sie beginnt mit https://.";
}

std::string link_too_long_text() {
    return "Der eingefügte Text ist zu lang für einen Link (mehr als " + std::to_string(LINK_MAX_CHARS) +
           " Zeichen). Bitte nur die Adresse des Videos einfügen.";
}

std::variant<std::string, LinkRefused> complete_link(const std::string& typed) {
    const std::string link = trim(typed);
    if (link.empty()) return link;
    // Counted before anything else: the engine must never get a cut link.
    if (character_count(link) > LINK_MAX_CHARS) return LinkRefused{link_too_long_text()};
    const auto refused = [] { return LinkRefused{not_a_link_text()}; };
    for (char c : link)
        if (std::isspace(static_cast<unsigned char>(c))) return refused();
    if (link[0] == '-') return refused();
    // A scheme is letters, digits, "+", "-" and "." before "://" at the very
    // start; only the web's two are links here ("file://localhost/etc/passwd"
    // would reach the engine's file reader otherwise).
    if (const size_t scheme_end = link.find("://"); scheme_end != std::string::npos && is_scheme(link.substr(0, scheme_end))) {
        const std::string scheme = lower(link.substr(0, scheme_end));
        if ((scheme != "http" && scheme != "https") || host_of(link).empty()) return refused();
        return link;
    }
    // No scheme: a host name with a dot, then its path. A colon in it only
    // before a port ("data:text/html,...", "file:x.txt" are no host names).
    const size_t end = link.find_first_of("/?#");
    const std::string host = link.substr(0, end);
    if (host.empty() || host.find('.') == std::string::npos || host.front() == '.' || host.back() == '.')
        return refused();
    for (char c : host)
        if (!is_host_char(c)) return refused();
    if (const size_t colon = host.find(':'); colon != std::string::npos &&
        (colon + 1 == host.size() || host.find_first_not_of("0123456789", colon + 1) != std::string::npos))
        return refused();
    return "https://" + link;
}

namespace {


// A piece as a refusal names it: without user info, and cut when long.
std::string shown_piece(const std::string& piece) {
    constexpr size_t kMaxBytes = 80;
    std::string shown = without_user_info(piece);
    // Also what looks like user info in text without a scheme.
    if (const size_t at = shown.rfind('@', shown.find_first_of("/?#")); at != std::string::npos &&
        shown.find("://") == std::string::npos)
        shown.erase(0, at + 1);
    if (shown.size() <= kMaxBytes) return shown;
    return shown.substr(0, grapheme_cut(shown, kMaxBytes)) + "\u2026";
}

}  // namespace

std::variant<std::vector<std::string>, LinkRefused> complete_links(const std::string& typed) {
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : typed + " ") {
        if (std::isspace(static_cast<unsigned char>(c)) || c == ',') {
            if (!piece.empty()) pieces.push_back(std::move(piece));
            piece.clear();
        } else {
            piece.push_back(c);
        }
    }
    std::vector<std::string> links;
    std::set<std::string> seen;
    for (size_t i = 0; i < pieces.size(); ++i) {
        auto completed = complete_link(pieces[i]);
        if (auto* refused = std::get_if<LinkRefused>(&completed)) {
            if (pieces.size() == 1) return *refused;
            return LinkRefused{"Eintrag " + std::to_string(i + 1) + " von " + std::to_string(pieces.size()) +
                               " (\u201e" + shown_piece(pieces[i]) + "\u201c): " + refused->text};
        }
        std::string& link = std::get<std::string>(completed);
        if (seen.insert(link).second) links.push_back(std::move(link));
    }
    return links;
}

}  // namespace vt
