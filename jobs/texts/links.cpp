#include "jobs/texts/links.h"

#include "base/utf8.h"
#include "jobs/texts/german.h"

namespace vt {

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

UserText not_a_link_text() {
    return german("Das ist kein Link. Bitte die Adresse des Videos einfügen, sie beginnt mit https://.");
}

UserText link_too_long_text() {
    return german("Der eingefügte Text ist zu lang für einen Link (mehr als " + std::to_string(LINK_MAX_CHARS) +
                  " Zeichen). Bitte nur die Adresse des Videos einfügen.");
}

UserText link_refused_text(const LinkRefused& refused) {
    const UserText why = refused.problem == LinkProblem::too_long ? link_too_long_text() : not_a_link_text();
    if (refused.pieces <= 1) return why;
    return german("Eintrag " + std::to_string(refused.piece) + " von " + std::to_string(refused.pieces) +
                  " (\u201e" + shown_piece(refused.given) + "\u201c): " + why.str());
}

}  // namespace vt
