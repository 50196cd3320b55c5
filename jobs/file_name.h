// The name of a finished video's file: the title the user heard in the list
// and the status line, made safe as a file name on Windows and Linux.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "jobs/analysis.h"

namespace vt {

// `title` as a file name without its extension: control characters (C0,
// DEL, C1) and direction marks dropped, each of < > : " / \ | ? * as "_",
// no leading or trailing blanks or dots, a reserved device name (CON, PRN,
// AUX, NUL, COM1-9, LPT1-9, also before a dot) with "_" after it, and at most
// 150 bytes of UTF-8, cut between characters. Empty when nothing is left.
std::string safe_file_name(std::string_view title);

// The name of the video's file in the target folder: its safe title with
// the extension of the engine's file; the engine's own name when the list
// showed no title for it (none, "NA", or its link).
std::filesystem::path final_file_name(const VideoEntry& entry, const std::string& link,
                                      const std::filesystem::path& engine_file);

}  // namespace vt
