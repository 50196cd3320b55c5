// POSIX: a link is a symbolic link.
#include "base/files.h"

#include <system_error>

namespace vt {

bool is_link(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::symlink_status(p, ec).type() == std::filesystem::file_type::symlink;
}

}  // namespace vt
