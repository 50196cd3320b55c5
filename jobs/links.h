// What the user typed into the link field, made into the link the engine
// sees, and what a link's shape tells. Pure functions.
#pragma once

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

#include "jobs/site.h"

namespace vt {

// The site of `link` by its host (x.com, twitter.com, facebook.com,
// fb.watch, vimeo.com and their subdomains).
Site site_of_link(const std::string& link);

// An X account or media page ("https://x.com/nasa", ".../nasa/media") or a
// Facebook profile or page ("https://www.facebook.com/nasa",
// ".../profile.php?id=4"): pages the engine does not list.
bool is_profile_link(const std::string& link);

// The longest link taken, in characters: far above any real video's link,
// far below what a paste of a whole page holds.
inline constexpr std::size_t LINK_MAX_CHARS = 8000;

// The text of the link field as the link the engine gets: blanks at both
// ends go; "x.com/...", "www....", "vimeo.com/...", "fb.watch/..." (a host
// name with a dot, then "/", "?", "#" or the end) get "https://" in front;
// a link with "http://" or "https://" stays. Text longer than
// LINK_MAX_CHARS is refused as too_long, never cut. Text that is no link
// (blanks inside, a leading "-" that the engine would read as an option, any
// other scheme such as "file://" or "data:" whatever its host, a host
// without a dot, no host at all) is refused as not_a_link. Empty text gives
// an empty link. jobs/texts/links.h words a refusal.
enum class LinkProblem { not_a_link, too_long };
struct LinkRefused {
    LinkProblem problem = LinkProblem::not_a_link;
    // complete_links(): the refused piece (1-based) of `pieces`, as typed;
    // a field of one piece names none (pieces == 1).
    std::size_t piece = 1;
    std::size_t pieces = 1;
    std::string given;
    bool operator==(const LinkRefused&) const = default;
};
std::variant<std::string, LinkRefused> complete_link(const std::string& typed);

// The link field's text as its links, in the order given: pieces separated
// by blanks, commas or line ends, each made a link by complete_link(); the
// same link given twice is kept once, at its first place. A piece that is no
// link refuses the whole text, with the piece and its place.
// Empty text gives no link.
std::variant<std::vector<std::string>, LinkRefused> complete_links(const std::string& typed);

// The link without the user name and password it may carry
// ("https://name:pw@host/a" -> "https://host/a"), for every text, row and
// file; a link without them stays as it is.
std::string without_user_info(const std::string& link);
bool has_user_info(const std::string& link);
// `text` (an engine line, a failure text) without the user info of `link`:
// "name:pw@" goes, and the password alone, wherever the text quotes it.
std::string without_user_info_of(std::string text, const std::string& link);

}  // namespace vt
