// POSIX: a link is a symbolic link; a regular file is opened without
// blocking (a FIFO opens at once instead of waiting for a writer) and without
// following a symbolic link in its place, and used only when the handle is a
// regular file; a replacement is rename(2) with the data and the folder
// synced.
#include "base/files.h"

#include "base/posix_fd.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vt {

namespace {

bool regular(int fd, struct stat& st) { return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode); }

}  // namespace

std::optional<std::string> read_regular_file(const std::filesystem::path& file, std::uint64_t max_bytes,
                                             Links links) {
    const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (links == Links::refused ? O_NOFOLLOW : 0);
#ifdef O_NOATIME
    // Only for the file's owner: EPERM for anyone else.
    PosixFd f(::open(file.c_str(), flags | O_NOATIME));
    if (!f.valid() && errno == EPERM) f.reset(::open(file.c_str(), flags));
#else
    const PosixFd f(::open(file.c_str(), flags));
#endif
    struct stat st {};
    if (!f.valid() || !regular(f.get(), st) || static_cast<std::uint64_t>(st.st_size) > max_bytes) return std::nullopt;
    std::string text;
    text.reserve(static_cast<std::size_t>(st.st_size));
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(f.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        if (text.size() + static_cast<std::size_t>(n) > max_bytes) return std::nullopt;  // grew meanwhile
        text.append(buf, static_cast<std::size_t>(n));
    }
    return text;
}

bool append_regular_file(const std::filesystem::path& file, std::string_view text) {
    const PosixFd f(
        ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW, 0644));
    struct stat st {};
    if (!f.valid() || !regular(f.get(), st)) return false;
    while (!text.empty()) {
        const ssize_t n = ::write(f.get(), text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool is_link(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::symlink_status(p, ec).type() == std::filesystem::file_type::symlink;
}

bool is_symbolic_link(const std::filesystem::path& p) { return is_link(p); }

bool make_private_folder(const std::filesystem::path& folder, bool& taken) {
    taken = false;
    if (::mkdir(folder.c_str(), 0700) == 0) return true;
    taken = errno == EEXIST;
    return false;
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
    const PosixFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid()) ::fsync(dir.get());
    return true;
}

}  // namespace vt
