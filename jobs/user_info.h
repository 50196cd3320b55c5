// The user name and password a link may carry ("https://name:pw@host/a"):
// taken out of every link and engine line before a text, a row or a file
// names it. Pure functions.
#pragma once

#include <string>

namespace vt {

// The link without the user name and password it may carry
// ("https://name:pw@host/a" -> "https://host/a"), for every text, row and
// file; a link without them stays as it is.
std::string without_user_info(const std::string& link);
bool has_user_info(const std::string& link);
// `text` (an engine line, a failure text) without the user info of `link`:
// "name:pw@" goes, and the password alone, wherever the text quotes it.
std::string without_user_info_of(std::string text, const std::string& link);


}  // namespace vt
