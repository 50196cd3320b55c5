// Whether the cookie file the user chose is one the engine can read, checked
// before the engine starts: a file of another kind makes the engine fail
// with Python's own words ("UnicodeDecodeError: 'utf-8' codec can't decode
// byte 0xcb ..."), which tell the user nothing.
#pragma once

#include <string>
#include <string_view>

#include "jobs/engine_options.h"

namespace vt {

// Pure: whether the first bytes of a file are a Netscape cookie file's: text
// (UTF-8, no NUL), and among the first 50 lines the header "# Netscape HTTP
// Cookie File" or "# HTTP Cookie File", or a line of seven tab-separated
// fields. `truncated`: `head` is only the file's beginning, so its last line
// may be cut.
bool looks_like_netscape_cookies(std::string_view head, bool truncated);

// cookie_file_not_netscape_text() (jobs/texts/run_texts.h) when the engine
// would read `cookie_file` and it is no Netscape cookie file, else empty.
// The engine reads no cookie file when a browser is chosen, and a missing
// file is passed over without a word (apply_cookie_rule), so neither is
// checked.
std::string cookie_file_problem(const BrowserCookies& browser_cookies, const std::string& cookie_file);

}  // namespace vt
