#include "engine/locate.h"
#include "jobs/engine_setup/engine_fetch.h"

namespace vt {

EngineRelease official_release() {
    // The platform-independent build: a zip application run by python3.
    EngineRelease r;
    r.file_url = "https://github.com/yt-dlp/yt-dlp/releases/latest/download/yt-dlp";
    r.sums_url = "https://github.com/yt-dlp/yt-dlp/releases/latest/download/SHA2-256SUMS";
    r.file_name = "yt-dlp";
    return r;
}

RuntimeCheck check_release_runtime(const Engine& runner, const std::string& search_path) {
    Engine python = runner;
    python.exe = locate_program("python3", {}, search_path);
    if (python.exe.empty()) return {RuntimeCheck::missing, {}};
    const ProcessResult answer = python.run_plain({"--version"});
    if (!answer.end.exited_with(0)) return {RuntimeCheck::missing, {}};
    return python_version_check(answer.std_out);
}

}  // namespace vt
