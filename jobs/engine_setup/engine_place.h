// The platform's file calls for placing a fetched program
// (jobs/engine_setup/engine_place_posix.cpp, engine_place_win.cpp).
#pragma once

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace vt {

// Creates `path` for writing; fails when it exists already.
std::FILE* create_new_file(const std::filesystem::path& path, std::error_code& ec);
// Writes the file's data through to the disk and closes it.
bool flush_and_close(std::FILE* file, std::error_code& ec);
// POSIX: rwxr-xr-x. Windows: nothing to do.
bool make_runnable(const std::filesystem::path& path, std::error_code& ec);
// Renames `from` over `to` in one step (an existing `to` is replaced).
bool replace_file(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& ec);

}  // namespace vt
