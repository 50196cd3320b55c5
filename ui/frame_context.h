// What the window gets from start-up: the fixed paths, the engine found (its
// program an empty path when it is missing; the extra environment of its
// children), and who watches the status line, if anyone (tests). Toolkit-
// free, so that start-up can be tested without a window.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/ytdlp/engine.h"
#include "jobs/program_paths.h"
#include "jobs/session/surroundings.h"
#include "ui/status_line.h"

namespace vt {

struct FrameContext {
    AppPaths paths;
    Engine engine;
    // Who watches the status line: none in the program.
    std::shared_ptr<StatusWatcher> status_watcher;
    // Where the jobs make the folders only the user may enter (the copy of
    // the cookie file): the system's temporary folder (Job::private_parent).
    std::filesystem::path private_parent;
    std::shared_ptr<const Surroundings> surroundings = std::make_shared<Surroundings>();
};

}  // namespace vt
