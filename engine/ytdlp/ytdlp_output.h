// Pure parsers for what yt-dlp prints: the probe's JSON answer, progress
// lines, and the message of a failed run.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/ytdlp/failure.h"

namespace vt {

struct ProbeAnswer {
    bool ok = false;                   // false: failure says why
    std::optional<nlohmann::json> info;  // nullopt: the engine answered null
    EngineFailure failure = EngineFailure::none;  // empty_, invalid_ or unexpected_answer
};

// Decides, while the answer is parsed, whether an object member is kept:
// depth 1 is the answer's own members, depth 3 the members of the objects in
// its lists (such as "entries"). Dropped members never take memory.
using KeepMember = std::function<bool(int depth, const std::string& key)>;

// stdout of `--dump-single-json`: one JSON value (an object or null).
// Invalid UTF-8 inside it is replaced, not rejected.
ProbeAnswer parse_probe_output(const std::string& std_out, const KeepMember& keep = {});

// A progress line "[vt-progress] {json}" -> the progress record; any other
// line -> nullopt.
std::optional<nlohmann::json> parse_progress_line(const std::string& line);

// One line of a download's output (standard output and error together).
struct EngineEvent {
    enum class Kind { Progress, VideoStart, FinalFile, VideoEnd, ListEnd, Error, Other };
    Kind kind = Kind::Other;
    std::string url;              // VideoStart, FinalFile, VideoEnd, ListEnd: the link, or "NA"
    std::string path;             // FinalFile
    std::optional<int> playlist_index;  // markers: the video's place in its link's list
    std::string video_id;         // markers: the video's own id
    nlohmann::json report;        // Progress
    std::string text;             // Error, Other: the line without colour codes
};
EngineEvent parse_download_line(const std::string& line);

// The engine's own message in what a failed run printed: the last line that
// begins with "ERROR:" (as printed, minus colour codes and trailing blanks),
// else the last non-empty line; empty when it printed nothing.
std::string failure_message(const std::string& std_err);

}  // namespace vt
