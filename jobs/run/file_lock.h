// The platform's part of the work folder (file_lock_posix.cpp or
// file_lock_win.cpp, chosen by the build): an exclusive lock on a file that
// the system drops when its holder dies (flock on POSIX, LockFileEx on
// Windows), which tells the work folder of a live run from one whose program
// was killed. What counts as a link is base/files.h's is_link().
#pragma once

#include <cstdint>
#include <filesystem>

namespace vt {

class FileLock {
public:
    FileLock() = default;
    FileLock(FileLock&& other) noexcept : handle_(other.handle_), unsupported_(other.unsupported_) {
        other.handle_ = kNone;
    }
    FileLock& operator=(FileLock&& other) noexcept {
        if (this != &other) {
            release();
            handle_ = other.handle_;
            unsupported_ = other.unsupported_;
            other.handle_ = kNone;
        }
        return *this;
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock() { release(); }

    // Opens `file` (creating it, never through a symbolic link) and locks it
    // without waiting. Not held when another process holds it, when it
    // cannot be opened, or when its file system keeps no locks (NFS without
    // its lock service: ENOLCK; then unsupported()). The lock is never
    // inherited by a child process.
    static FileLock try_take(const std::filesystem::path& file);
    bool held() const { return handle_ != kNone; }
    // Not held because the file system refused to lock at all.
    bool unsupported() const { return unsupported_; }
    void release();

private:
    static constexpr std::intptr_t kNone = -1;
    std::intptr_t handle_ = kNone;
    bool unsupported_ = false;
};

}  // namespace vt
