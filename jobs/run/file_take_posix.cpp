// POSIX: every folder on the way opened with O_NOFOLLOW | O_DIRECTORY from
// the one above it (openat), the file with O_NOFOLLOW; copy_file_range()
// (which shares the blocks where the file system can) or read/write; the
// file compared before and after by device, inode, links, size and both
// change times (a change time cannot be set back by a program).
#include "jobs/run/file_take.h"

#include "base/posix_fd.h"

#include <algorithm>
#include <cerrno>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vt {

namespace {

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool unchanged(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_nlink == b.st_nlink && a.st_size == b.st_size &&
           same_time(a.st_mtim, b.st_mtim) && same_time(a.st_ctim, b.st_ctim);
}

Taken failed(TakeFailure f, int e = 0) {
    Taken t;
    t.failure = f;
    if (e) t.error = std::error_code(e, std::generic_category());
    return t;
}

// What an open() that refused tells about the name.
TakeFailure open_failure(int e) {
    if (e == ENOENT) return TakeFailure::not_found;
    // ELOOP: a symbolic link where O_NOFOLLOW allows none; ENOTDIR: a file
    // where a folder should be.
    if (e == ELOOP || e == ENOTDIR || e == EMLINK) return TakeFailure::outside;
    return TakeFailure::system;
}

// Copies `size` bytes from `in` to `out`; 0 or an errno value (-1: stopped).
int copy_bytes(int in, int out, off_t size, const std::atomic<bool>* stop) {
    static constexpr std::size_t kChunk = std::size_t(8) << 20;
    off_t done = 0;
    bool in_kernel = true;
    std::vector<char> buffer;
    while (done < size) {
        if (stop && stop->load()) return -1;
        const std::size_t want = static_cast<std::size_t>(std::min<off_t>(size - done, static_cast<off_t>(kChunk)));
        ssize_t got = -1;
        if (in_kernel) {
            off_t at = done;
            got = ::copy_file_range(in, &at, out, nullptr, want, 0);
            if (got < 0 && (errno == ENOSYS || errno == EXDEV || errno == EINVAL || errno == EOPNOTSUPP)) {
                in_kernel = false;
                continue;
            }
        } else {
            if (buffer.empty()) buffer.resize(std::size_t(1) << 20);
            got = ::pread(in, buffer.data(), std::min(want, buffer.size()), done);
            for (ssize_t written = 0; got > 0 && written < got;) {
                const ssize_t w = ::write(out, buffer.data() + written, static_cast<std::size_t>(got - written));
                if (w < 0 && errno == EINTR) continue;
                if (w < 0) return errno;
                written += w;
            }
        }
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return errno;
        if (got == 0) return ENODATA;  // shorter than it was: it changed
        done += got;
    }
    return 0;
}

}  // namespace

Taken take_file(const std::filesystem::path& root, const std::vector<std::filesystem::path>& below,
                const std::filesystem::path& copy, const std::atomic<bool>* stop) {
    if (below.empty()) return failed(TakeFailure::outside);
    PosixFd dir(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.get() < 0) return failed(open_failure(errno), errno);
    for (std::size_t i = 0; i + 1 < below.size(); ++i) {
        const int next = ::openat(dir.get(), below[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) return failed(open_failure(errno), errno);
        dir.reset(next);
    }
    const char* name = below.back().c_str();
    // O_NONBLOCK: a FIFO in the file's place must not hold the check.
    PosixFd in(::openat(dir.get(), name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (in.get() < 0) return failed(open_failure(errno), errno);
    struct stat before {};
    if (::fstat(in.get(), &before) != 0) return failed(TakeFailure::system, errno);
    if (!S_ISREG(before.st_mode)) return failed(TakeFailure::outside);
    // Another name of the same file may be one of the user's: what the
    // program delivers must be the engine's alone.
    if (before.st_nlink != 1) return failed(TakeFailure::linked);
    if (before.st_size == 0) return failed(TakeFailure::empty);

    PosixFd out(::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (out.get() < 0) return failed(TakeFailure::system, errno);
    auto discard = [&](Taken t) {
        out.reset();
        ::unlink(copy.c_str());
        return t;
    };
    if (const int e = copy_bytes(in.get(), out.get(), before.st_size, stop))
        return discard(e < 0 ? failed(TakeFailure::stopped) : e == ENODATA ? failed(TakeFailure::changed)
                                                                            : failed(TakeFailure::system, e));
    struct stat after {};
    if (::fstat(in.get(), &after) != 0) return discard(failed(TakeFailure::system, errno));
    if (!unchanged(before, after)) return discard(failed(TakeFailure::changed));
    // The copy keeps the time the engine gave the file: when it was
    // downloaded (the engine runs with --no-mtime).
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ::futimens(out.get(), times);
    // A write that fails late (a full network share) fails here.
    if (::close(out.release()) != 0) {
        const int e = errno;
        ::unlink(copy.c_str());
        return failed(TakeFailure::system, e);
    }
    // The engine's name goes from the folder that was checked (not the one
    // its path would lead to now): no copy of a large video stays behind.
    ::unlinkat(dir.get(), name, 0);
    return {};
}

}  // namespace vt
