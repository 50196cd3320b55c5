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

#include <system_error>

#include "base/fault.h"
#include "engine/checking/checker_session.h"
#include "engine/process/process.h"
#include "jobs/engine_options.h"
#include "jobs/engine_lines.h"
#include "jobs/run/file_take.h"

namespace vt {

// FFprobe where the engine finds FFmpeg: in the FFmpeg folder when its flag
// file exists, else on `path_var`. Empty when it is not there.
std::filesystem::path locate_ffprobe(const FfmpegPlace& ffmpeg, const std::string& path_var);
// Whether FFmpeg and FFprobe are both where the engine will look for them.
bool ffmpeg_available(const FfmpegPlace& ffmpeg, const std::string& path_var);

// Why the file checker did not get to work.
enum class CheckerTrouble {
    unknown,            // it could not be started (the system's reason is not kept)
    libraries_missing,  // the system could not load it: a library it needs is missing
    not_a_program,      // it is no program for this system
    no_answer,          // it did not greet
    not_ours,           // it greeted as another program
    other_version,      // it belongs to another version of this program
};

// Starts the file checker and waits a while for it to greet: nothing when it
// is ready, else why it is not.
std::optional<CheckerTrouble> checker_start_trouble(CheckerSession& checker);
// Whether a checker process did not run at all, and why: it could not be
// started, or the system could not load it (a missing library: status 127;
// Windows: a missing DLL). False when it ran, whatever it said.
bool checker_did_not_run(const ProcessResult& r, CheckerTrouble& reason);

// Why a final file of the engine's does not count, or does not reach the
// target folder.
enum class FileProblem {
    none,
    not_found,            // nothing where the engine named it
    empty,
    wrong_kind,           // not the kind the format asks for (FileFailure::audio)
    streams_not_merged,   // picture and sound left apart ("Titel.f137.mp4")
    outside_work_folder,  // not where the engine was told to write
    linked,               // it has other names besides (a hard link)
    changed,              // it changed while it was taken over
    in_use,               // it is still open for writing
    damaged,              // what the checker found (checker/check_protocol.h)
    without_picture,
    without_sound,
    shorter,              // shorter than its own header says
    checker_ended_on_file,  // the checker ended while it read the file
    check_timed_out,        // ... or did not answer within the file's budget
    check_out_of_turn,      // ... or answered for another file
    checker_not_running,    // the checker did not run at all (FileFailure::checker)
    not_placed,             // the move into the target folder failed (FileFailure::error)
    no_free_name,           // every free name in the target folder was taken meanwhile
    not_downloaded,         // the engine ended the video without naming a file
    thrown,                 // the program's own step threw (FileFailure::thrown)
};

struct FileFailure {
    FileProblem problem = FileProblem::none;
    bool audio = false;  // wrong_kind: an MP3 was wanted, else an MP4
    CheckerTrouble checker = CheckerTrouble::unknown;  // checker_not_running
    std::error_code error = {};                        // not_placed: the system's reason
    Fault thrown = {};                                // thrown
    explicit operator bool() const { return problem != FileProblem::none; }
    bool operator==(const FileFailure&) const = default;
};

// The step that helps after a file that did not count: the target folder's
// for a file that could not be placed, the checker's place when it did not
// run, else trying the video again.
NextStep file_step(const FileFailure& failure);

// Why the engine's file could not be taken over (jobs/run/file_take.h); no
// failure when it was, or when the run was ended meanwhile.
FileFailure take_failure(const Taken& taken);

// A final file the engine named (relative names are relative to
// `work_dir`), if it lies where the engine was told to put it: directly in
// a numbered folder ("00001") of `process_dir`, as a regular file, with no
// symbolic link on the way from `process_dir` and none as the file itself.
// `numbered` receives that folder's name. The engine may name the folder by
// its real path (symbolic links above the target folder resolved).
std::optional<std::filesystem::path> confined_file(const std::filesystem::path& work_dir,
                                                   const std::filesystem::path& process_dir,
                                                   const std::string& named, std::string& numbered);

// Why the engine's final file does not count as a finished video, or no
// failure when it does: it must exist, not be empty, end in ".mp3" for audio
// and ".mp4" for video, and not be one of the separate streams of a video
// ("Titel.f137.mp4").
FileFailure check_final_file(const std::filesystem::path& file, bool audio);

struct Verdict {
    FileFailure failure;  // none when the file is complete
    bool has_sound = false;
};
// The verdict on the checker's answer: the file is complete as the checker
// counted it (checker/check_protocol.h) and has the track its kind needs, a
// picture (MP4) or sound (MP3); else why not: damaged, without_picture,
// without_sound or shorter.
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
// checker_ended_on_file when the checker ended on the file,
// check_timed_out past `budget`, check_out_of_turn when it answered
// for another file, checker_not_running when the checker did not run.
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
    FileFailure failure;  // none when placed: not_placed or no_free_name
    bool ok() const { return !failure; }
};
// Moves `file` into `dir` as free_name(dir, name); never replaces a file,
// also when one appears meanwhile.
Placed move_into_place(const std::filesystem::path& file, const std::filesystem::path& dir,
                       const std::filesystem::path& name);

}  // namespace vt
