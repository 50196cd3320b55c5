// Windows: LockFileEx() on a handle that is not inheritable.
#include "jobs/run/file_lock.h"

#include "base/windows_api.h"

namespace vt {

FileLock FileLock::try_take(const std::filesystem::path& file) {
    FileLock lock;
    // FILE_FLAG_OPEN_REPARSE_POINT: a symbolic link is opened itself, not
    // followed. Others may open and delete the file; the lock, not the
    // sharing mode, is what tells a live run.
    HANDLE h = ::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return lock;
    OVERLAPPED at{};
    if (!::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        // A share or file system that keeps no locks (ERROR_LOCK_VIOLATION
        // is another holder).
        const DWORD e = ::GetLastError();
        lock.unsupported_ = e == ERROR_NOT_SUPPORTED || e == ERROR_INVALID_FUNCTION;
        ::CloseHandle(h);
        return lock;
    }
    lock.handle_ = reinterpret_cast<std::intptr_t>(h);
    return lock;
}

void FileLock::release() {
    if (handle_ == kNone) return;
    ::CloseHandle(reinterpret_cast<HANDLE>(handle_));  // drops the lock
    handle_ = kNone;
}

}  // namespace vt
