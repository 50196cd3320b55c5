// Remembered paths and the archive file on Windows: names are compared as the
// file system does, ordinally and without regard to case, with the system's
// own table of upper case letters (so "Ä" and "ä" are one letter, as in
// NTFS); the file is used only when its handle is a file on a disk (never a
// pipe or a device such as a serial port, whose reads may wait for ever).
#include "jobs/archive.h"

#include <algorithm>

#include "base/utf8.h"
#include "base/windows_api.h"

namespace vt {

bool same_archive_path(std::string_view a, std::string_view b) {
    if (a == b) return true;
    const std::wstring wa = utf8_to_wide(a), wb = utf8_to_wide(b);
    return CompareStringOrdinal(wa.c_str(), static_cast<int>(wa.size()), wb.c_str(), static_cast<int>(wb.size()),
                                TRUE) == CSTR_EQUAL;
}

std::string archive_path_key(std::string_view path) {
    std::wstring w = utf8_to_wide(path);
    if (w.empty()) return std::string(path);
    // The file system's casing (not a language's): what CompareStringOrdinal
    // ignores.
    std::wstring upper(w.size(), L'\0');
    const int n = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, w.c_str(), static_cast<int>(w.size()),
                                upper.data(), static_cast<int>(upper.size()), nullptr, nullptr, 0);
    if (n <= 0) return std::string(path);
    upper.resize(static_cast<std::size_t>(n));
    return std::string(reinterpret_cast<const char*>(upper.data()), upper.size() * sizeof(wchar_t));
}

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
    if (!GetFileInformationByHandle(h, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return true;
}

}  // namespace

std::optional<std::string> read_regular_file(const std::filesystem::path& file, std::uint64_t max_bytes) {
    const Handle f{CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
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
                               nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)};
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

}  // namespace vt
