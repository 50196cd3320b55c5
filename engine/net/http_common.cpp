/*
 * Holds the parts of a transfer that need no platform library: the stop shared between threads,
 * the https test, and the resolving of a redirect's address. A transfer hands in its wake function
 * with begin_transfer and takes it back with end_transfer; a stop in between calls it, all under
 * one mutex. For a redirect, both addresses are split into parts, each part is taken from the
 * reference or the base, and the result is joined again.
 */
#include "engine/net/http.h"

#include "base/text.h"

#include <cctype>
#include <algorithm>

namespace vt {

void HttpStop::stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    // Called with the lock held, so end_transfer cannot return while it runs and what it uses
    // stays alive. The function must not call back into this object, as the mutex is not
    // recursive.
    if (wake_) wake_();
}

bool HttpStop::stopped() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return stopped_;
}

bool HttpStop::begin_transfer(std::function<void()> wake) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Test and registration share one lock, so a stop is either seen here or finds wake_ set.
    if (stopped_) return false;
    wake_ = std::move(wake);
    return true;
}

void HttpStop::end_transfer() {
    std::lock_guard<std::mutex> lock(mutex_);
    wake_ = nullptr;
}

bool is_https_url(const std::string& url) {
    static const char scheme[] = "https://";
    if (url.size() <= sizeof scheme - 1) return false;
    for (std::size_t i = 0; i < sizeof scheme - 1; ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    return true;
}

namespace {

// A reference's parts (RFC 3986, 3 and appendix B), without the fragment.
struct Reference {
    std::string scheme;  // empty: none
    // Kept apart from the text, since a part can be present and empty: "x?" has a query, "x" has
    // none.
    bool has_authority = false;
    std::string authority;
    std::string path;
    bool has_query = false;
    std::string query;
};

Reference split_reference(const std::string& s) {
    Reference r;
    std::size_t i = 0;
    // A colon ends a scheme only if it comes before any slash, question mark or hash: "a/b:c" is
    // all path.
    const std::size_t colon = s.find_first_of(":/?#");
    if (colon != std::string::npos && s[colon] == ':' && is_uri_scheme(std::string_view(s).substr(0, colon))) {
        r.scheme = s.substr(0, colon);
        i = colon + 1;
    }
    if (s.compare(i, 2, "//") == 0) {
        const std::size_t end = std::min(s.find_first_of("/?#", i + 2), s.size());
        r.has_authority = true;
        r.authority = s.substr(i + 2, end - i - 2);
        i = end;
    }
    std::size_t end = std::min(s.find_first_of("?#", i), s.size());
    r.path = s.substr(i, end - i);
    i = end;
    if (i < s.size() && s[i] == '?') {
        end = std::min(s.find('#', i), s.size());
        r.has_query = true;
        r.query = s.substr(i + 1, end - i - 1);
    }
    return r;
}

// RFC 3986, 5.2.4.
std::string remove_dot_segments(std::string in) {
    // Each round shortens `in`. For "/a/b/../c", out grows to "/a/b", the "/.." takes "/b" off
    // again, and "/c" makes "/a/c".
    std::string out;
    while (!in.empty()) {
        if (in.rfind("../", 0) == 0) {
            in.erase(0, 3);
        } else if (in.rfind("./", 0) == 0) {
            in.erase(0, 2);
        } else if (in.rfind("/./", 0) == 0) {
            in.erase(0, 2);
        } else if (in == "/.") {
            in.erase(1);
        } else if (in.rfind("/../", 0) == 0 || in == "/..") {
            // Both forms leave a slash in front: "/.." becomes "/", "/../c" becomes "/c". With out
            // already empty nothing is removed, so surplus dots stop at the root.
            in.erase(in.size() == 3 ? 1 : 0, in.size() == 3 ? std::string::npos : 3);
            const std::size_t last = out.rfind('/');
            out.erase(last == std::string::npos ? 0 : last);
        } else if (in == "." || in == "..") {
            in.clear();
        } else {
            // Searching from 1 keeps a leading slash with its segment: "/b/c" moves "/b".
            const std::size_t next = in.find('/', 1);
            const std::size_t n = next == std::string::npos ? in.size() : next;
            out += in.substr(0, n);
            in.erase(0, n);
        }
    }
    return out;
}

}  // namespace

std::string resolve_location(const std::string& base_text, const std::string& location) {
    // Surrounding blanks are no part of a header's value.
    const std::size_t first = location.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const std::size_t last = location.find_last_not_of(" \t");
    const Reference ref = split_reference(location.substr(first, last - first + 1));
    const Reference base = split_reference(base_text);
    // RFC 3986, 5.2.2, strictly.
    Reference t;
    if (!ref.scheme.empty()) {
        t = ref;
        t.path = remove_dot_segments(ref.path);
    } else {
        t.scheme = base.scheme;
        if (ref.has_authority) {
            t.has_authority = true;
            t.authority = ref.authority;
            t.path = remove_dot_segments(ref.path);
            t.has_query = ref.has_query;
            t.query = ref.query;
        } else {
            t.has_authority = base.has_authority;
            t.authority = base.authority;
            if (ref.path.empty()) {
                // A bare "?q" keeps the base's path and replaces its query; a bare fragment keeps
                // both.
                t.path = base.path;
                t.has_query = ref.has_query || base.has_query;
                t.query = ref.has_query ? ref.query : base.query;
            } else {
                if (ref.path[0] == '/') {
                    t.path = remove_dot_segments(ref.path);
                } else {
                    // 5.2.3: merged with the base's path up to its last "/".
                    std::string merged;
                    if (base.has_authority && base.path.empty()) {
                        merged = "/" + ref.path;
                    } else {
                        const std::size_t slash = base.path.rfind('/');
                        // "../c" against "/a/b" merges to "/a/../c", which becomes "/c".
                        merged = (slash == std::string::npos ? std::string() : base.path.substr(0, slash + 1)) +
                                 ref.path;
                    }
                    t.path = remove_dot_segments(merged);
                }
                t.has_query = ref.has_query;
                t.query = ref.query;
            }
        }
    }
    std::string out = t.scheme + ":";
    if (t.has_authority) out += "//" + t.authority;
    out += t.path;
    if (t.has_query) out += "?" + t.query;
    return out;
}

}  // namespace vt
