// Windows: the file opened with FILE_FLAG_OPEN_REPARSE_POINT (a link or a
// junction is opened itself, never followed) and shared for reading only,
// so that no one can write it while it is held, and opening fails while
// someone still holds it open for writing; its final path checked to lie
// where it was asked for under the work folder (a junction put in place of
// a folder leads elsewhere); the copy made with ReadFile/WriteFile; the
// engine's name removed through the same handle.
#include "jobs/run/file_take.h"

#include <cwchar>

#include "base/windows_api.h"
#include "base/windows_handle.h"

namespace vt {

namespace {

Taken failed(TakeFailure f, DWORD e = 0) {
    Taken t;
    t.failure = f;
    if (e) t.error = std::error_code(static_cast<int>(e), std::system_category());
    return t;
}

TakeFailure open_failure(DWORD e) {
    if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) return TakeFailure::not_found;
    if (e == ERROR_SHARING_VIOLATION || e == ERROR_LOCK_VIOLATION) return TakeFailure::in_use;
    if (e == ERROR_CANT_ACCESS_FILE || e == ERROR_DIRECTORY) return TakeFailure::outside;
    return TakeFailure::system;
}

std::wstring final_path(HANDLE h) {
    std::wstring path(512, L'\0');
    for (;;) {
        const DWORD n = ::GetFinalPathNameByHandleW(h, path.data(), static_cast<DWORD>(path.size()), 0);
        if (n == 0) return {};
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(n + 1);
    }
}

bool same_path(const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                  TRUE) == CSTR_EQUAL;
}

bool unchanged(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow && a.nNumberOfLinks == b.nNumberOfLinks &&
           a.nFileSizeHigh == b.nFileSizeHigh && a.nFileSizeLow == b.nFileSizeLow &&
           ::CompareFileTime(&a.ftLastWriteTime, &b.ftLastWriteTime) == 0;
}

}  // namespace

Taken take_file(const std::filesystem::path& root, const std::vector<std::filesystem::path>& below,
                const std::filesystem::path& copy, const std::atomic<bool>* stop) {
    if (below.empty()) return failed(TakeFailure::outside);
    std::filesystem::path full = root;
    for (const auto& part : below) full /= part;
    WindowsHandle in(::CreateFileW(full.c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!in.valid()) {
        const DWORD e = ::GetLastError();
        return failed(open_failure(e), e);
    }
    BY_HANDLE_FILE_INFORMATION before{};
    if (!::GetFileInformationByHandle(in.get(), &before)) return failed(TakeFailure::system, ::GetLastError());
    if (before.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))
        return failed(TakeFailure::outside);
    if (before.nNumberOfLinks != 1) return failed(TakeFailure::linked);
    const ULONGLONG size = (ULONGLONG(before.nFileSizeHigh) << 32) | before.nFileSizeLow;
    if (size == 0) return failed(TakeFailure::empty);
    // Where the handle really is: the work folder's own final path and the
    // names below it, with no junction on the way.
    {
        WindowsHandle top(::CreateFileW(root.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (!top.valid()) return failed(TakeFailure::outside);
        std::wstring expected = final_path(top.get());
        for (const auto& part : below) expected += L"\\" + part.wstring();
        const std::wstring actual = final_path(in.get());
        if (expected.empty() || actual.empty() || !same_path(expected, actual)) return failed(TakeFailure::outside);
    }

    WindowsHandle out(
        ::CreateFileW(copy.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out.valid()) return failed(TakeFailure::system, ::GetLastError());
    auto discard = [&](Taken t) {
        out.reset();
        ::DeleteFileW(copy.c_str());
        return t;
    };
    std::vector<char> buffer(std::size_t(1) << 20);
    for (ULONGLONG done = 0; done < size;) {
        if (stop && stop->load()) return discard(failed(TakeFailure::stopped));
        DWORD got = 0;
        if (!::ReadFile(in.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr))
            return discard(failed(TakeFailure::system, ::GetLastError()));
        if (got == 0) return discard(failed(TakeFailure::changed));
        for (DWORD written = 0; written < got;) {
            DWORD w = 0;
            if (!::WriteFile(out.get(), buffer.data() + written, got - written, &w, nullptr))
                return discard(failed(TakeFailure::system, ::GetLastError()));
            written += w;
        }
        done += got;
    }
    BY_HANDLE_FILE_INFORMATION after{};
    if (!::GetFileInformationByHandle(in.get(), &after) || !unchanged(before, after))
        return discard(failed(TakeFailure::changed));
    ::SetFileTime(out.get(), nullptr, nullptr, &before.ftLastWriteTime);
    out.reset();
    // The engine's name goes through the handle that was checked.
    FILE_DISPOSITION_INFO gone{};
    gone.DeleteFile = TRUE;
    ::SetFileInformationByHandle(in.get(), FileDispositionInfo, &gone, sizeof gone);
    return {};
}

}  // namespace vt
