// Where a downloaded video ends up, and only when it is really finished: the
// engine works in a private folder inside the target folder (see
// jobs/run/work_folder.h); a final file it names counts only when it lies inside
// that folder where a video's file must, is complete as the file checker
// (FFmpeg's libraries, see engine/checking/checker_session.h) reads it,
// and is then moved into the target folder under the title the user heard,
// never replacing a file already there.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/checking/checker_session.h"
#include "engine/process/process.h"
#include "jobs/engine_options.h"
#include "jobs/texts/delivery_texts.h"

namespace vt {

// FFprobe where the engine finds FFmpeg: in the FFmpeg folder when its flag
// file exists, else on `path_var`. Empty when it is not there.
std::filesystem::path locate_ffprobe(const FfmpegPlace& ffmpeg, const std::string& path_var);
// Whether FFmpeg and FFprobe are both where the engine will look for them.
bool ffmpeg_available(const FfmpegPlace& ffmpeg, const std::string& path_var);
// Why a run cannot start for FFmpeg's sake (German), or empty: FFmpeg or
// FFprobe, which the engine needs, is not where it will look for them.
std::string ffmpeg_refusal(const FfmpegPlace& ffmpeg, const std::string& path_var);
// Starts the file checker and waits a while for it to greet: empty when it
// is ready, else the German refusal naming it and where it belongs.
std::string checker_refusal(CheckerSession& checker);
// Why a checker process did not run at all, in German ("" when it ran,
// whatever it said): it could not be started, or the system could not load
// it (a missing library: status 127; Windows: a missing DLL).
bool checker_did_not_run(const ProcessResult& r, std::string& reason);

// A final file the engine named (relative names are relative to
// `work_dir`), if it lies where the engine was told to put it: directly in
// a numbered folder ("00001") of `process_dir`, as a regular file, with no
// symbolic link on the way from `process_dir` and none as the file itself.
// `numbered` receives that folder's name. The engine may name the folder by
// its real path (symbolic links above the target folder resolved).
std::optional<std::filesystem::path> confined_file(const std::filesystem::path& work_dir,
                                                   const std::filesystem::path& process_dir,
                                                   const std::string& named, std::string& numbered);

// Why the engine's final file does not count as a finished video (German),
// or empty when it does: it must exist, not be empty, end in ".mp3" for audio
// and ".mp4" for video, and not be one of the separate streams of a video
// ("Titel.f137.mp4").
std::string check_final_file(const std::filesystem::path& file, bool audio);

struct Verdict {
    std::string failure;  // German; empty when the file is complete
    bool has_sound = false;
};
// The verdict on the checker's answer: the file is complete as the checker
// counted it (checker/check_protocol.h) and has the track its kind needs, a
// picture (MP4) or sound (MP3); else why not, in German: FILE_DAMAGED,
// FILE_WITHOUT_PICTURE, FILE_WITHOUT_SOUND or FILE_SHORTER.
Verdict answer_verdict(const check::Answer& answer, bool audio);

// How long the check of a file of `bytes` may take: a minute, and ten
// seconds more for each 100 MB. A fast machine reads a 1 GB MP4 in
// seconds; the budget (160 s for it) leaves room for a slow disk, a
// network share or a busy machine, and ends only a checker that hangs.
std::chrono::milliseconds check_budget(std::uintmax_t bytes);

// When the status line says that a file is being checked.
inline constexpr std::chrono::milliseconds CHECK_SLOW_AFTER{3000};

// How long checks may take in a run; tests shorten them.
struct CheckTimes {
    std::function<std::chrono::milliseconds(std::uintmax_t bytes)> budget = check_budget;
    std::chrono::milliseconds slow_after = CHECK_SLOW_AFTER;
};

// Has `checker` read `file`: answer_verdict() on its answer;
// CHECKER_ENDED_ON_FILE when the checker ended on the file,
// CHECK_TIMED_OUT past `budget`, CHECK_OUT_OF_TURN when it answered
// for another file, checker_failed_text() when the checker did not run.
// `on_slow` as CheckerSession::check() calls it.
Verdict check_complete(const std::filesystem::path& file, bool audio, CheckerSession& checker,
                       std::chrono::milliseconds budget, const std::function<void()>& on_slow = {},
                       std::chrono::milliseconds slow_after = CHECK_SLOW_AFTER);

// `name` when no entry of that name is in `dir`, else "Stamm (2).ext",
// "Stamm (3).ext", ...
std::filesystem::path free_name(const std::filesystem::path& dir, const std::filesystem::path& name);

// Where move_into_place() put the file, or why it could not.
struct Placed {
    std::filesystem::path path;
    std::string failure;  // German; empty when placed
    bool ok() const { return failure.empty(); }
};
// Moves `file` into `dir` as free_name(dir, name); never replaces a file,
// also when one appears meanwhile.
Placed move_into_place(const std::filesystem::path& file, const std::filesystem::path& dir,
                       const std::filesystem::path& name);

}  // namespace vt
