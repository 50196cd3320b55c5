// What the user typed into the link field, made into the link the engine
// sees, and what a link's shape tells. Pure functions.
#pragma once

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

#include "jobs/site.h"
#include "jobs/user_info.h"

namespace vt {

// The site of `link` by its host (x.com, twitter.com, facebook.com,
// fb.watch, vimeo.com and their subdomains).
Site site_of_link(const std::string& link);

// An X account or media page ("https://x.com/nasa", ".../nasa/media") or a
// Facebook profile or page ("https://www.facebook.com/nasa",
// ".../profile.php?id=4"): pages the engine does not list.
bool is_profile_link(const std::string& link);

// "Das ist kein Link. ..." with where a link begins.
std::string not_a_link_text();

// The longest link taken, in characters: far above any real video's link,
// far below what a paste of a whole page holds.
inline constexpr std::size_t LINK_MAX_CHARS = 8000;

// "Der eingefügte Text ist zu lang für einen Link (mehr als 8000 Zeichen)."
// and what to paste instead. No count: the field may have cut the paste
// already.
std::string link_too_long_text();

// The text of the link field as the link the engine gets: blanks at both
// ends go; "x.com/...", "www....", "vimeo.com/...", "fb.watch/..." (a host
// name with a dot, then "/", "?", "#" or the end) get "https://" in front;
// a link with "http://" or "https://" stays. Text longer than
// LINK_MAX_CHARS is refused with link_too_long_text(), never cut. Text that
// is no link (blanks inside, a leading "-" that the engine would read as an
// option, any other scheme such as "file://" or "data:" whatever its host, a
// host without a dot, no host at all) is refused with not_a_link_text().
// Empty text gives an empty link.
struct LinkRefused {
    std::string text;
};
std::variant<std::string, LinkRefused> complete_link(const std::string& typed);

// The link field's text as its links, in the order given: pieces separated
// by blanks, commas or line ends, each made a link by complete_link(); the
// same link given twice is kept once, at its first place. A piece that is no
// link refuses the whole text, naming the piece when there are several.
// Empty text gives no link.
std::variant<std::vector<std::string>, LinkRefused> complete_links(const std::string& typed);

}  // namespace vt
