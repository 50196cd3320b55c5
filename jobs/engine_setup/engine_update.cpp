#include "jobs/engine_setup/engine_update.h"

namespace vt {

std::string ask_engine_version(const Engine& engine) {
    const Engine::PlainResult pr = engine.run_plain({"--version"});
    return !pr.too_large && pr.end.exited_with(0) ? pr.std_out : std::string();
}

}  // namespace vt
