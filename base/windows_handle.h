// A Windows handle that is closed once, on every path: for the *_win.cpp
// files only (it includes <windows.h>). Both of the API's "no handle"
// values, nullptr and INVALID_HANDLE_VALUE, count as none.
#pragma once

#include <utility>

#include "base/windows_api.h"

namespace vt {

class WindowsHandle {
public:
    WindowsHandle() = default;
    explicit WindowsHandle(HANDLE h) : h_(h) {}
    WindowsHandle(WindowsHandle&& other) noexcept : h_(other.release()) {}
    WindowsHandle& operator=(WindowsHandle&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    WindowsHandle(const WindowsHandle&) = delete;
    WindowsHandle& operator=(const WindowsHandle&) = delete;
    ~WindowsHandle() { reset(); }

    HANDLE get() const { return h_; }
    bool valid() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
    explicit operator bool() const { return valid(); }
    // Gives the handle away: the caller closes it.
    HANDLE release() { return std::exchange(h_, INVALID_HANDLE_VALUE); }
    void reset(HANDLE h = INVALID_HANDLE_VALUE) {
        if (valid()) ::CloseHandle(h_);
        h_ = h;
    }

private:
    HANDLE h_ = INVALID_HANDLE_VALUE;
};

}  // namespace vt
