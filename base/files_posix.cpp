// POSIX: a link is a symbolic link; a replacement is rename(2) with the
// data and the folder synced.
#include "base/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace vt {

bool is_link(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::symlink_status(p, ec).type() == std::filesystem::file_type::symlink;
}

std::FILE* create_new_file(const std::filesystem::path& path, std::error_code& ec) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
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

bool replace_file(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& ec) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        ec.assign(errno, std::generic_category());
        return false;
    }
    // The new name on the disk too. The file is in place already: a folder
    // that cannot be synced (some file systems refuse) changes nothing.
    const std::filesystem::path folder = to.has_parent_path() ? to.parent_path() : std::filesystem::path(".");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return true;
}

}  // namespace vt
