// Windows: for removal a link is any reparse point, which the C++ library
// does not tell from a folder; a regular file is used only when its handle is
// a file on a disk (never a pipe or a device such as a serial port, whose
// reads may wait for ever), opened on the name itself: a symbolic link or a
// junction in its place is not followed and not used, while a file that is
// only kept elsewhere (a cloud placeholder) is read as any file. A
// replacement is MoveFileExW, written through.
#include "base/files.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/windows_api.h"
#include "base/windows_handle.h"

#include <sddl.h>

namespace vt {

namespace {

constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A handle opened on a name itself (FILE_FLAG_OPEN_REPARSE_POINT): whether
// it is a reparse point that names another file, a symbolic link or a
// junction (a name surrogate), and whether it is a reparse point at all (a
// file kept in the cloud or deduplicated is one that is no link).
struct ReparseKind {
    bool reparse = false;
    bool names_another = false;
};
ReparseKind reparse_kind(HANDLE h) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag)) return {true, true};  // as a link
    const bool reparse = (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    return {reparse, reparse && IsReparseTagNameSurrogate(tag.ReparseTag)};
}

// Opens `file` as CreateFileW does; unless `links` says so, never through a
// symbolic link or junction in its place (none is opened). A reparse point
// that is no link is opened anew as a plain file, so that its data is read.
HANDLE open_file(const std::filesystem::path& file, DWORD access, DWORD disposition, Links links) {
    if (links == Links::followed)
        return CreateFileW(file.c_str(), access, kShare, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    WindowsHandle named(CreateFileW(file.c_str(), access, kShare, nullptr, disposition,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!named) return INVALID_HANDLE_VALUE;
    const ReparseKind kind = reparse_kind(named.get());
    if (kind.names_another) return INVALID_HANDLE_VALUE;
    if (!kind.reparse) return named.release();
    named.reset();
    return CreateFileW(file.c_str(), access, kShare, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool disk_file(HANDLE h, std::uint64_t& size) {
    if (GetFileType(h) != FILE_TYPE_DISK) return false;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return true;
}

std::error_code last_error() { return {static_cast<int>(::GetLastError()), std::system_category()}; }

}  // namespace

std::optional<std::string> read_regular_file(const std::filesystem::path& file, std::uint64_t max_bytes,
                                             Links links) {
    const WindowsHandle f(open_file(file, GENERIC_READ, OPEN_EXISTING, links));
    std::uint64_t size = 0;
    if (!f || !disk_file(f.get(), size) || size > max_bytes) return std::nullopt;
    std::string text;
    text.reserve(static_cast<std::size_t>(size));
    char buf[1 << 16];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(f.get(), buf, sizeof buf, &n, nullptr)) return std::nullopt;
        if (n == 0) break;
        if (text.size() + n > max_bytes) return std::nullopt;  // grew meanwhile
        text.append(buf, n);
    }
    return text;
}

bool append_regular_file(const std::filesystem::path& file, std::string_view text) {
    const WindowsHandle f(open_file(file, FILE_APPEND_DATA, OPEN_ALWAYS, Links::refused));
    std::uint64_t size = 0;
    if (!f || !disk_file(f.get(), size)) return false;
    while (!text.empty()) {
        DWORD n = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 30));
        if (!WriteFile(f.get(), text.data(), chunk, &n, nullptr) || n == 0) return false;
        text.remove_prefix(n);
    }
    return true;
}

bool is_symbolic_link(const std::filesystem::path& p) {
    const DWORD attributes = ::GetFileAttributesW(p.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
    const WindowsHandle named(CreateFileW(p.c_str(), FILE_READ_ATTRIBUTES, kShare, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return !named || reparse_kind(named.get()).names_another;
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

std::FILE* create_new_file(const std::filesystem::path& path, std::error_code& ec) {
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // Windows' own codes: the callers ask for the portable condition.
        ec = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS
                 ? std::make_error_code(std::errc::file_exists)
                 : std::error_code(static_cast<int>(error), std::system_category());
        return nullptr;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        ec = std::make_error_code(std::errc::too_many_files_open);
        ::CloseHandle(h);
        return nullptr;
    }
    std::FILE* file = ::_fdopen(fd, "wb");
    if (!file) {
        ec = std::make_error_code(std::errc::too_many_files_open);
        ::_close(fd);
    }
    return file;
}

bool flush_and_close(std::FILE* file, std::error_code& ec) {
    bool ok = std::fflush(file) == 0 && ::FlushFileBuffers(reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file))));
    if (!ok) ec = last_error();
    if (std::fclose(file) != 0 && ok) {
        ec = std::make_error_code(std::errc::io_error);
        ok = false;
    }
    return ok;
}

bool replace_file(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& ec) {
    if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    ec = last_error();
    return false;
}

}  // namespace vt
