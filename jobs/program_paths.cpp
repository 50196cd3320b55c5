#include "jobs/program_paths.h"

namespace vt {

namespace fs = std::filesystem;

static fs::path textual_parent(const fs::path& dir) {
    // "C:\" and "/" are their own parents; has_relative_path() is false
    // exactly for such roots.
    if (!dir.has_relative_path()) return dir;
    fs::path p = dir;
    if (!p.has_filename()) p = p.parent_path();  // trailing separator
    return p.parent_path();
}

AppPaths compute_paths(const fs::path& exe) {
    AppPaths p;
    p.BASE_DIR = exe.parent_path();
    p.ROOT_DIR = textual_parent(p.BASE_DIR);
    p.FFMPEG_DIR = p.ROOT_DIR / "ffmpeg_bin";
    p.FFMPEG_FLAG = p.FFMPEG_DIR / ".ffmpeg_ready";
    p.DEFAULT_DOWNLOAD_DIR = p.ROOT_DIR / "downloads";
    p.CONFIG_FILE = p.ROOT_DIR / "VT-Config.ini";
    p.SOUND_FILE = p.BASE_DIR / "fertig.wav";
#ifdef _WIN32
    p.CHECKER = p.BASE_DIR / "vintaro-check.exe";
#else
    p.CHECKER = p.BASE_DIR / "vintaro-check";
#endif
    return p;
}

}  // namespace vt
