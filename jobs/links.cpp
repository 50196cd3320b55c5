/*
 * Completes and checks typed links, classifies them by host and path, and takes user info out of
 * links and texts. complete_links() splits the field and passes each piece to complete_link(),
 * which returns a link with a web scheme or a refusal. The site and profile checks rest on
 * host_of(), which finds no host without "://", so they expect links that are already completed.
 * Everything works on plain string positions, without a shared state.
 */
#include "jobs/links.h"

#include <cctype>
#include <algorithm>
#include <initializer_list>
#include <set>
#include <utility>
#include <vector>

#include "base/text.h"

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
    if (rest) *rest = end == std::string::npos ? std::string() : link.substr(end);
    return lower(host);
}

bool is_or_under(const std::string& host, std::initializer_list<const char*> domains) {
    for (const char* d : domains) {
        const std::string domain = d;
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
        // Empty pieces are skipped, so "/nasa/" and "//nasa" both give the one part "nasa".
        if (next > at) parts.push_back(path.substr(at, next - at));
        at = next + 1;
    }
    return parts;
}

// Code points of UTF-8 text (each byte that starts none counts as one).
std::size_t character_count(const std::string& text) {
    std::size_t n = 0;
    for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

bool is_host_char(char c) {
    // Bytes from 0x80 up let host names with letters such as "ü" through. The cast matters, since
    // isalnum() is undefined for negative values. A colon passes here, and complete_link() checks
    // what follows it.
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
        // A lone part is taken as an account name, which is why the site's own pages have to be
        // sorted out before this.
        return parts.size() == 1 ||
               (parts.size() == 2 && (parts[1] == "media" || parts[1] == "with_replies" || parts[1] == "likes"));
    }
    if (is_or_under(host, {"facebook.com"})) {
        // "/nasa", "/profile.php?id=4", "/nasa/videos" (a page's list); not
        // "/nasa/videos/123", "/watch/?v=1", "/reel/1", "/share/v/...".
        if (parts.empty()) return false;
        if (parts[0] == "profile.php") return true;
        // These first parts are the site's own paths and no page names. Without the loop,
        // "/watch/?v=1" would count as a profile, because its query is cut off and one part
        // remains.
        for (const char* video : {"watch", "reel", "share", "story.php", "video.php", "groups", "events", "plugins"})
            if (parts[0] == video) return false;
        return parts.size() == 1 || (parts.size() == 2 && parts[1] == "videos");
    }
    return false;
}

std::variant<std::string, LinkRefused> complete_link(const std::string& typed) {
    const std::string link = trim(typed);
    if (link.empty()) return link;
    // Counted before anything else: the engine must never get a cut link.
    if (character_count(link) > LINK_MAX_CHARS) return LinkRefused{LinkProblem::too_long, 1, 1, link};
    const auto refused = [&link] { return LinkRefused{LinkProblem::not_a_link, 1, 1, link}; };
    for (char c : link)
        if (std::isspace(static_cast<unsigned char>(c))) return refused();
    if (link[0] == '-') return refused();
    // A scheme is letters, digits, "+", "-" and "." before "://" at the very
    // start; only the web's two are links here ("file://localhost/etc/passwd"
    // would reach the engine's file reader otherwise).
    if (const size_t scheme_end = link.find("://");
        scheme_end != std::string::npos && is_uri_scheme(std::string_view(link).substr(0, scheme_end))) {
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
    // An "@" fails this check, so a link with user info has to be typed with its scheme.
    for (char c : host)
        if (!is_host_char(c)) return refused();
    // After the first colon there must be digits up to the end: "x.com:8080" passes, "x.com:" and
    // "x.com:80:1" are refused.
    if (const size_t colon = host.find(':'); colon != std::string::npos &&
        (colon + 1 == host.size() || host.find_first_not_of("0123456789", colon + 1) != std::string::npos))
        return refused();
    return "https://" + link;
}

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
    // Includes the "@", so info is never empty and each erase below shortens the text.
    const std::string info = link.substr(begin, at + 1 - begin);
    // The whole "name:pw@" goes before the password alone. The other way round, the password
    // inside it would be replaced first, and the name would stay because info no longer matched.
    for (size_t p; (p = text.find(info)) != std::string::npos;) text.erase(p, info.size());
    const size_t colon = info.find(':');
    if (colon == std::string::npos) return text;
    // Leaves out the colon and the final "@": for "name:pw@" the size is 8 and the colon is at 4,
    // so 2 characters from position 5 give "pw". The first colon divides, so later ones belong to
    // the password.
    const std::string password = info.substr(colon + 1, info.size() - colon - 2);
    if (password.empty()) return text;
    for (size_t p; (p = text.find(password)) != std::string::npos;) text.replace(p, password.size(), "***");
    return text;
}

std::variant<std::vector<std::string>, LinkRefused> complete_links(const std::string& typed) {
    std::vector<std::string> pieces;
    std::string piece;
    // The added blank ends the last piece, which would otherwise never be pushed.
    for (char c : typed + " ") {
        if (std::isspace(static_cast<unsigned char>(c)) || c == ',') {
            if (!piece.empty()) pieces.push_back(std::move(piece));
            // A moved-from string has no specified content, so it is cleared before the next piece
            // is collected. With separators in a row the piece is still empty and nothing is
            // pushed.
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
            // complete_link() knows nothing of the other pieces and reports 1 of 1, so the place
            // is filled in here. The links completed so far are discarded with the return.
            refused->piece = i + 1;
            refused->pieces = pieces.size();
            return *refused;
        }
        std::string& link = std::get<std::string>(completed);
        if (seen.insert(link).second) links.push_back(std::move(link));
    }
    return links;
}

}  // namespace vt
