// A POSIX file descriptor that is closed once, on every path: for the
// *_posix.cpp files only (it includes <unistd.h>).
#pragma once

#include <unistd.h>

namespace vt {

class PosixFd {
public:
    PosixFd() = default;
    explicit PosixFd(int fd) : fd_(fd) {}
    PosixFd(PosixFd&& other) noexcept : fd_(other.release()) {}
    PosixFd& operator=(PosixFd&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    PosixFd(const PosixFd&) = delete;
    PosixFd& operator=(const PosixFd&) = delete;
    ~PosixFd() { reset(); }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Gives the descriptor away: the caller closes it (and sees close()'s
    // answer, which tells a write that failed late).
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

}  // namespace vt
