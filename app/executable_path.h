// Where the running program lies; the fixed paths follow from it
// (jobs/program_paths.h).
#pragma once

#include <filesystem>

namespace vt {

// The running executable's absolute path (platform call), empty on failure.
std::filesystem::path own_executable_path();

}  // namespace vt
