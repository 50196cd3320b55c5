// The platform's file call for placing a fetched program
// (jobs/engine_setup/engine_place_posix.cpp, engine_place_win.cpp); the file
// is written and put in place as every replaced file is (base/files.h).
#pragma once

#include <filesystem>
#include <system_error>

namespace vt {

// POSIX: rwxr-xr-x. Windows: nothing to do.
bool make_runnable(const std::filesystem::path& path, std::error_code& ec);

}  // namespace vt
