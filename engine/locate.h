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

// "Fehler: Das Modul yt-dlp ist nicht installiert." and how to install it.
std::string missing_engine_text();

}  // namespace vt
