// What the user typed into the link field, made into the link the engine
// sees, and what a link's shape tells. Pure functions.
#pragma once

#include <string>
#include <variant>

#include "jobs/site.h"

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

// The text of the link field as the link the engine gets: blanks at both
// ends go; "x.com/...", "www....", "vimeo.com/...", "fb.watch/..." (a host
// name with a dot, then "/", "?", "#" or the end) get "https://" in front;
// a link with a scheme stays. Text that is no link (blanks inside, a leading
// "-" that the engine would read as an option, a host without a dot, no
// host at all) is refused with not_a_link_text(). Empty text gives an empty
// link.
struct LinkRefused {
    std::string text;
};
std::variant<std::string, LinkRefused> complete_link(const std::string& typed);

}  // namespace vt
