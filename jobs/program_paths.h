// The program's fixed folders and files, computed once at start from the
// executable's own location: the program lives in a folder of its own
// (BASE_DIR) beneath a shared root (ROOT_DIR) that holds the settings file,
// the default download folder and the FFmpeg folder.
#pragma once

#include <filesystem>

namespace vt {

struct AppPaths {
    std::filesystem::path BASE_DIR;
    std::filesystem::path ROOT_DIR;
    std::filesystem::path FFMPEG_DIR;
    std::filesystem::path FFMPEG_FLAG;
    std::filesystem::path DEFAULT_DOWNLOAD_DIR;
    std::filesystem::path CONFIG_FILE;
    std::filesystem::path SOUND_FILE;
    std::filesystem::path CHECKER;  // the file checker, beside the program
};

// Pure: the paths for an executable at `exe` (absolute). The parent of a
// file-system or drive root is that root itself.
AppPaths compute_paths(const std::filesystem::path& exe);

}  // namespace vt
