// Windows: a link is any reparse point, which the C++ library does not tell
// from a folder; a regular file is used only when its handle is a file on a
// disk (never a pipe or a device such as a serial port, whose reads may wait
// for ever), opened on the name itself: a symbolic link or another reparse
// point in its place is not followed and not used.
#include "base/files.h"

#include <algorithm>

#include "base/windows_api.h"

namespace vt {

namespace {

// Closes the handle on every path.
struct Handle {
    HANDLE h;
    ~Handle() {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};

bool disk_file(HANDLE h, std::uint64_t& size) {
    if (GetFileType(h) != FILE_TYPE_DISK) return false;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        return false;
    size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return true;
}

}  // namespace

std::optional<std::string> read_regular_file(const std::filesystem::path& file, std::uint64_t max_bytes) {
    const Handle f{CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr)};
    std::uint64_t size = 0;
    if (f.h == INVALID_HANDLE_VALUE || !disk_file(f.h, size) || size > max_bytes) return std::nullopt;
    std::string text;
    text.reserve(static_cast<std::size_t>(size));
    char buf[1 << 16];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(f.h, buf, sizeof buf, &n, nullptr)) return std::nullopt;
        if (n == 0) break;
        if (text.size() + n > max_bytes) return std::nullopt;  // grew meanwhile
        text.append(buf, n);
    }
    return text;
}

bool append_regular_file(const std::filesystem::path& file, std::string_view text) {
    const Handle f{CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr)};
    std::uint64_t size = 0;
    if (f.h == INVALID_HANDLE_VALUE || !disk_file(f.h, size)) return false;
    while (!text.empty()) {
        DWORD n = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 30));
        if (!WriteFile(f.h, text.data(), chunk, &n, nullptr) || n == 0) return false;
        text.remove_prefix(n);
    }
    return true;
}

bool is_link(const std::filesystem::path& p) {
    const DWORD attributes = ::GetFileAttributesW(p.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace vt
