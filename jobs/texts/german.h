// The one maker of user texts (base/user_text.h): the renderers of
// jobs/texts/ and the window's own labels turn their German into one here.
// Nothing that decides (the jobs, the engine layer) includes this header.
#pragma once

#include <string>

#include "base/user_text.h"
#include "base/utf8.h"

namespace vt {

// A user text is valid UTF-8 whatever went into it (a title, a path): a
// byte that is no letter's becomes U+FFFD, as sanitize_utf8() does.
struct UserTextMaker {
    static UserText make(std::string text) { return UserText(sanitize_utf8(text)); }
};

// `text`: German written by a renderer.
inline UserText german(std::string text) { return UserTextMaker::make(std::move(text)); }

// Two sentences of user text as one, with a blank between them; an empty
// part adds nothing.
inline UserText joined(const UserText& a, const UserText& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return german(a.str() + " " + b.str());
}

}  // namespace vt
