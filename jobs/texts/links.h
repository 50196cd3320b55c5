// What the link field's refusals say. Pure functions.
#pragma once

#include "base/user_text.h"
#include "jobs/links.h"

namespace vt {

// "Das ist kein Link. ..." with where a link begins.
UserText not_a_link_text();

// "Der eingefügte Text ist zu lang für einen Link (mehr als 8000 Zeichen)."
// and what to paste instead. No count: the field may have cut the paste
// already.
UserText link_too_long_text();

// A refusal of complete_link() or complete_links(): the sentence of its
// problem, led by "Eintrag {i} von {n} („{piece}“): " when the field held
// several pieces; the piece without user info and cut when long.
UserText link_refused_text(const LinkRefused& refused);

}  // namespace vt
