// Windows: a link is any reparse point, which the C++ library does not tell
// from a folder; a replacement is MoveFileExW, written through.
#include "base/files.h"

#include <fcntl.h>
#include <io.h>

#include <cstdint>

#include "base/windows_api.h"

namespace vt {

namespace {

std::error_code last_error() { return {static_cast<int>(::GetLastError()), std::system_category()}; }

}  // namespace

bool is_link(const std::filesystem::path& p) {
    const DWORD attributes = ::GetFileAttributesW(p.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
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
