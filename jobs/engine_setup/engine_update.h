// Asking the engine for its version ("--version"). The program never asks
// the engine to replace itself: renewing is the verified fetch of
// jobs/engine_setup/engine_fetch.h.
#pragma once

#include <string>

#include "engine/ytdlp/engine.h"

namespace vt {

// What `engine --version` printed; empty when it failed.
std::string ask_engine_version(const Engine& engine);

}  // namespace vt
