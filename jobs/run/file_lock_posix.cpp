// POSIX: flock() on a descriptor opened close-on-exec.
#include "jobs/run/file_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vt {

FileLock FileLock::try_take(const std::filesystem::path& file) {
    FileLock lock;
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return lock;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // errno is read before close() can overwrite it. EWOULDBLOCK, meaning another holder, is
        // not listed, so unsupported() stays false then.
        lock.unsupported_ = errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL;
        ::close(fd);
        return lock;
    }
    lock.handle_ = fd;
    return lock;
}

void FileLock::release() {
    if (handle_ == kNone) return;
    ::close(static_cast<int>(handle_));  // drops the lock
    // Makes a second call, such as the destructor's, return early instead of closing a number the
    // system may have reused.
    handle_ = kNone;
}

}  // namespace vt
