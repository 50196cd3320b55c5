// Start-up before the window, without the toolkit: the fixed paths, the
// engine, the default download folder.
#pragma once

#include <filesystem>
#include <string>

#include "base/user_text.h"
#include "ui/frame_context.h"

namespace vt {

struct Startup {
    UserText error;         // empty on success, else the reason the program cannot start
    FrameContext context;   // the paths and the engine found
};

// For an executable at `exe`: finds the engine (beside it, else on
// `path_var`), fixes the paths and creates the default download folder.
Startup prepare_startup(const std::filesystem::path& exe, const std::string& path_var);

}  // namespace vt
