// Windows: a link is any reparse point, which the C++ library does not tell
// from a folder.
#include "base/files.h"

#include "base/windows_api.h"

namespace vt {

bool is_link(const std::filesystem::path& p) {
    const DWORD attributes = ::GetFileAttributesW(p.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace vt
