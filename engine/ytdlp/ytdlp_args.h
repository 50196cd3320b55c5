// Engine options -> yt-dlp command-line arguments. Every call also pins the
// behaviour against the user's own yt-dlp configuration (--ignore-config),
// asks for plain UTF-8 output, and puts "--" before the link so a link that
// begins with "-" is never read as an option.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/ytdlp/options.h"

namespace vt {

// Marker that starts each progress line the download prints on stdout.
inline constexpr const char* PROGRESS_MARKER = "[vt-progress] ";
// Markers of the lines opt::VideoMarkers asks for. What yt-dlp does with
// several links in one process, and what the markers rely on (the same in
// 2023.03.04 and 2025.04.30):
//  - it takes the links in the order given; a link whose extraction fails
//    prints one "ERROR:" line and the next link follows;
//  - a video whose extraction succeeded prints VIDEO_START_MARKER (stage
//    "pre_process"), its progress, FINAL_FILE_MARKER (stage "after_move",
//    only when the file is complete and in place) and, whether its download
//    succeeded or failed, VIDEO_END_MARKER (stage "after_video");
//  - each marker is one JSON object of the fields the video has among
//    "original_url", "webpage_url", "playlist_index", "id" and "filepath"
//    (the "%(.{...})j" form leaves a missing field out; a single field
//    "%(original_url)j" prints "NA" quoted in 2023.03.04 and bare in
//    2025.04.30, which is not JSON);
//  - "original_url" is the link exactly as given on the command line; a
//    link that is a list (a page with several videos) has none for each of
//    its videos, which carry their "playlist_index" instead, and prints
//    LIST_END_MARKER with the link after its last one (stage "playlist");
//    the parser takes a missing link as "NA", and VIDEO_START_MARKER falls
//    back on the video's "webpage_url", which for the videos embedded in a
//    page is the page's link, and for those of a list of posts the post's;
//  - every line is flushed as it is written, so with standard error in the
//    same pipe the lines arrive in the order they happened.
// Real lines of both engines for a page of two videos and a page of one:
//   [vt-start] {"webpage_url": "http://127.0.0.1:42335/embed2.html", "playlist_index": 1, "id": "embed2-1"}
//   [vt-file] {"playlist_index": 1, "id": "embed2-1", "filepath": "/w/1/00001/Two Videos (1).mp4"}
//   [vt-list-end] {"original_url": "http://127.0.0.1:42335/embed2.html", "id": "embed2"}
//   [vt-start] {"original_url": "http://127.0.0.1:42335/single.html", "webpage_url": "...", "id": "single-1"}
inline constexpr const char* VIDEO_START_MARKER = "[vt-start] ";  // + JSON object
inline constexpr const char* FINAL_FILE_MARKER = "[vt-file] ";    // + JSON object with "filepath"
inline constexpr const char* VIDEO_END_MARKER = "[vt-end] ";      // + JSON object
inline constexpr const char* LIST_END_MARKER = "[vt-list-end] ";  // + JSON object

// Arguments after the program name. Without a link (an empty one, no links)
// the engine takes its links from the options (--batch-file).
std::vector<std::string> option_args(const EngineOptions& opts);
std::vector<std::string> probe_args(const EngineOptions& opts, const std::string& url);
std::vector<std::string> download_args(const EngineOptions& opts, const std::vector<std::string>& urls);

// The rules of opt::TitleAsListed: {regular expression, replacement} in the
// order the engine applies them to the title.
const std::vector<std::pair<std::string, std::string>>& title_as_listed_rules();

// The text of an options file (opt::ConfigLocation) that gives the engine
// `args`, each exactly as it is (blanks, quotes, "#", non-ASCII letters).
std::string options_file_text(const std::vector<std::string>& args);

}  // namespace vt
