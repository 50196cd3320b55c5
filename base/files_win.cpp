// Windows: a link is any reparse point, which the C++ library does not tell
// from a folder; a regular file is used only when its handle is a file on a
// disk (never a pipe or a device such as a serial port, whose reads may wait
// for ever), opened on the name itself: a symbolic link or another reparse
// point in its place is not followed and not used.
#include "base/files.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/windows_api.h"

#include <sddl.h>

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

std::optional<std::string> read_regular_file(const std::filesystem::path& file, std::uint64_t max_bytes,
                                             Links links) {
    // Through a link, the handle is its target's, which is no reparse point.
    const DWORD flags = FILE_ATTRIBUTE_NORMAL | (links == Links::refused ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    const Handle f{CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, flags, nullptr)};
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

bool make_private_folder(const std::filesystem::path& folder, bool& taken) {
    taken = false;
    // The user this process runs as, as a SID string for the access list.
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> user(size ? size : 1);
    const BOOL got = GetTokenInformation(token, TokenUser, user.data(), size, &size);
    CloseHandle(token);
    if (!got) return false;
    LPWSTR sid = nullptr;
    if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid)) return false;
    // "P": protected, nothing inherited from the parent; one entry, full
    // control for that user, inherited by what is made inside.
    const std::wstring sddl = L"D:P(A;OICI;FA;;;" + std::wstring(sid) + L")";
    LocalFree(sid);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        return false;
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    const BOOL made = CreateDirectoryW(folder.c_str(), &attributes);
    const DWORD error = GetLastError();
    LocalFree(descriptor);
    taken = !made && error == ERROR_ALREADY_EXISTS;
    return made != FALSE;
}

}  // namespace vt
