// Everything a download run needs before its engine starts, decided off the
// UI thread: the window hands over what its controls say (RunRequest), and
// prepare_run() checks it, makes the target folder and the run's work folder
// (sweeping a killed run's leftovers, which may take a while) and returns
// the run, or why there is none (a typed refusal: jobs/texts/outcome_texts.h
// says it).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "jobs/cookie_file.h"
#include "jobs/job_control.h"
#include "jobs/run/delivery.h"
#include "jobs/run/download.h"
#include "jobs/run/target_folder.h"

namespace vt {

struct RunRequest {
    std::vector<int> positions;               // the checked list items, in list order
    std::vector<VideoEntry> checked_entries;  // the videos of those items
    std::string source_url;
    std::string output_dir;          // the target folder as the user wrote it
    std::filesystem::path root_dir;  // where a relative target folder lies
    std::string quality_label;
    std::string format_label;
    std::string cookie_file;
    BrowserCookies browser_cookies;
    FfmpegPlace ffmpeg;
    std::string search_path;  // where FFmpeg is looked for besides its folder
    std::filesystem::path checker;  // the file checker (AppPaths::CHECKER)
};

// Why a run does not start.
struct RunRefusal {
    enum class Kind {
        nothing_checked,      // no list item is checked
        no_target_folder,     // no target folder is named
        target_folder,        // the folder cannot be used (`folder`)
        ffmpeg_missing,       // FFmpeg or FFprobe is not where the engine looks
        checker,              // the file checker does not work (`checker`, `program`)
        cookie_file,          // the cookie file cannot be given (`cookies`)
        folder_not_made,      // the target folder could not be made (`error`; none: no folder stands there)
        folder_not_writable,  // no work folder can be made in it
    };
    Kind kind = Kind::nothing_checked;
    std::string folder_text;  // the target folder as the user wrote it
    FolderRefusal folder;
    CheckerTrouble checker = CheckerTrouble::unknown;
    std::string program;      // checker: where the checker should be (UTF-8)
    CookieRefusal cookies;
    std::error_code error;
};

// Pure, for the window before it starts the job: the checks that need no
// disk (a list item checked, a target folder named); nullopt when they pass.
std::optional<RunRefusal> request_refusal(const RunRequest& request);

// Not on the UI thread: the checks in the order the user meets them
// (videos checked, a target folder named and usable, FFmpeg there, the
// file checker running, the cookie file readable and copied for the engine:
// copy_cookie_file()), then the target folder made and the job's work
// folder in it. The run, or why there is none.
std::variant<DownloadRun, RunRefusal> prepare_run(const Job& job, const RunRequest& request);

}  // namespace vt
