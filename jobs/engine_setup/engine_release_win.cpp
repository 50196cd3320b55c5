#include "jobs/engine_setup/engine_fetch.h"

namespace vt {

EngineRelease official_release() {
    // The 64-bit build, which carries the engine's browser impersonation.
    EngineRelease r;
    r.file_url = "https://github.com/yt-dlp/yt-dlp/releases/latest/download/yt-dlp.exe";
    r.sums_url = "https://github.com/yt-dlp/yt-dlp/releases/latest/download/SHA2-256SUMS";
    r.file_name = "yt-dlp.exe";
    return r;
}

// yt-dlp.exe carries its own Python.
RuntimeCheck check_release_runtime(const Engine&, const std::string&) { return {}; }

}  // namespace vt
