// Engine options -> yt-dlp command-line arguments. Every call also pins the
// behaviour against the user's own yt-dlp configuration (--ignore-config),
// asks for plain UTF-8 output, and puts "--" before the link so a link that
// begins with "-" is never read as an option.
#pragma once

#include <string>
#include <vector>

#include "engine/options.h"

namespace vt {

// Marker that starts each progress line the download prints on stdout.
inline constexpr const char* PROGRESS_MARKER = "[vt-progress] ";
// Marker that starts the line naming a video's final file.
inline constexpr const char* FINAL_FILE_MARKER = "[vt-file] ";

// Arguments after the program name.
std::vector<std::string> option_args(const EngineOptions& opts);
std::vector<std::string> probe_args(const EngineOptions& opts, const std::string& url);
std::vector<std::string> download_args(const EngineOptions& opts, const std::string& url);

}  // namespace vt
