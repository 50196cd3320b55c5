#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "jobs/engine_setup/engine_place.h"

namespace vt {

static std::error_code last_error() { return {int(GetLastError()), std::system_category()}; }

std::FILE* create_new_file(const std::filesystem::path& path, std::error_code& ec) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        ec = last_error();
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        ec = std::make_error_code(std::errc::too_many_files_open);
        CloseHandle(h);
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, "wb");
    if (!file) {
        ec = std::make_error_code(std::errc::too_many_files_open);
        _close(fd);
    }
    return file;
}

bool flush_and_close(std::FILE* file, std::error_code& ec) {
    bool ok = std::fflush(file) == 0 && FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))));
    if (!ok) ec = last_error();
    if (std::fclose(file) != 0 && ok) {
        ec = std::make_error_code(std::errc::io_error);
        ok = false;
    }
    return ok;
}

bool make_runnable(const std::filesystem::path&, std::error_code&) { return true; }

bool replace_file(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& ec) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    ec = last_error();
    return false;
}

}  // namespace vt
