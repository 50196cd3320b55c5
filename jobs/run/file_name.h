// The name of a finished video's file: the title the user heard in the list
// and the status line, made safe as a file name on Windows and Linux.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "jobs/video_entry.h"

namespace vt {

// Titles of posts are often the whole post, far longer than a file name may
// be (255 bytes on Linux, 255 UTF-16 units on Windows): a title in a file
// name is cut to this many bytes of UTF-8, the engine's file name template
// and safe_file_name() alike.
inline constexpr std::size_t FILE_TITLE_BYTES = 150;

// `title` as a file name without its extension: invalid bytes and the
// characters of is_control_or_direction() dropped, each of < > : " / \ | ? *
// as "_", no leading or trailing blanks or dots, a Windows device name
// (windows_device_word(): "NUL .Titel", "COM¹") with "_" after its device
// word, and at most FILE_TITLE_BYTES bytes of UTF-8, cut after a whole
// grapheme (grapheme_cut()). Empty when nothing is left.
std::string safe_file_name(std::string_view title);

// The name of the video's file in the target folder: its safe title with
// the extension of the engine's file; the engine's own name when the list
// showed no title for it (none, "NA", or its link).
std::filesystem::path final_file_name(const VideoEntry& entry, const std::string& link,
                                      const std::filesystem::path& engine_file);

}  // namespace vt
