/*
 * Sets a file's permission bits with chmod, which ignores the umask; ec is written only on
 * failure.
 */
#include <sys/stat.h>

#include <cerrno>

#include "jobs/engine_setup/engine_place.h"

namespace vt {

bool make_runnable(const std::filesystem::path& path, std::error_code& ec) {
    if (::chmod(path.c_str(), 0755) == 0) return true;
    ec.assign(errno, std::generic_category());
    return false;
}

}  // namespace vt
