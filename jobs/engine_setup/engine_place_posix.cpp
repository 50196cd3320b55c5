#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "jobs/engine_setup/engine_place.h"

namespace vt {

std::FILE* create_new_file(const std::filesystem::path& path, std::error_code& ec) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        ec.assign(errno, std::generic_category());
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        ec.assign(errno, std::generic_category());
        ::close(fd);
    }
    return file;
}

bool flush_and_close(std::FILE* file, std::error_code& ec) {
    bool ok = std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
    if (!ok) ec.assign(errno, std::generic_category());
    if (std::fclose(file) != 0 && ok) {
        ec.assign(errno, std::generic_category());
        ok = false;
    }
    return ok;
}

bool make_runnable(const std::filesystem::path& path, std::error_code& ec) {
    if (::chmod(path.c_str(), 0755) == 0) return true;
    ec.assign(errno, std::generic_category());
    return false;
}

bool replace_file(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& ec) {
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    ec.assign(errno, std::generic_category());
    return false;
}

}  // namespace vt
