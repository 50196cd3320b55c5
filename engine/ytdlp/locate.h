// Finds the media engine: the yt-dlp executable beside the program
// ("yt-dlp.exe" on Windows), else the first one on the PATH.
#pragma once

#include <filesystem>
#include <string>

namespace vt {

inline constexpr const char* ENGINE_NAME = "yt-dlp";

// Pure: search `base_dir`, then each folder of `path_var` (separated by the
// platform's list separator). Empty when not found.
std::filesystem::path locate_engine(const std::filesystem::path& base_dir, const std::string& path_var);

// The same search for any program: `name` ("ffmpeg"), with ".exe" on
// Windows. An empty `base_dir` is not searched.
std::filesystem::path locate_program(const std::string& name, const std::filesystem::path& base_dir,
                                     const std::string& path_var);

// The engine for a job that starts now, looked for again so that one put in
// place while the window is open works without a restart: one beside the
// program wins; else `current` while it is still there (tests set their own);
// else the search of locate_engine. Empty when there is none.
std::filesystem::path engine_for_job(const std::filesystem::path& current, const std::filesystem::path& base_dir,
                                     const std::string& path_var);

}  // namespace vt
