#include "app/paths.h"

#include <wx/stdpaths.h>

#include "app/utf8.h"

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
    return p;
}

static AppPaths& mutable_paths() {
    static AppPaths* p = new AppPaths();  // never destroyed: read by late threads
    return *p;
}

const AppPaths& paths() { return mutable_paths(); }
void init_paths(const AppPaths& p) { mutable_paths() = p; }

fs::path own_executable_path() {
    // wxStandardPaths asks the platform (/proc/self/exe, GetModuleFileNameW).
    wxString exe = wxStandardPaths::Get().GetExecutablePath();
    if (exe.empty()) return {};
    // Through UTF-8: a wide-string conversion would depend on the C locale.
    // Taken as the platform gives it (no resolving of links, subst drives or
    // junctions): the folders are meant to lie beside the program as the
    // user sees it.
    const fs::path raw = u8path_of(exe.utf8_string());
    std::error_code ec;
    fs::path p = fs::absolute(raw, ec);
    return ec ? raw : p.lexically_normal();
}

}  // namespace vt
