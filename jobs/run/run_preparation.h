// Everything a download run needs before its engine starts, decided off the
// UI thread: the window hands over what its controls say (RunRequest), and
// prepare_run() checks it, makes the target folder and the run's work folder
// (sweeping a killed run's leftovers, which may take a while) and returns
// the run, or the refusal the user hears instead.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/status_text.h"
#include "jobs/run/download.h"
#include "jobs/job_control.h"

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

// The refusal of a download or an analysis for a cookie file the engine
// cannot read ("Fehler: " and cookie_file_problem()); empty when there is
// none. The same sentence for both.
std::string cookie_file_refusal(const BrowserCookies& browser_cookies, const std::string& cookie_file);

// Pure, for the window before it starts the job: the checks that need no
// disk (a list item checked, a target folder named); nullopt when they pass.
std::optional<StatusText> request_refusal(const RunRequest& request);

// Not on the UI thread: the checks in the order the user meets them
// (videos checked, a target folder named and usable, FFmpeg there, the
// file checker running, the cookie file readable and copied for the engine:
// copy_cookie_file()), then the target folder made and the job's work
// folder in it. The run, or the text that says why there is none.
std::variant<DownloadRun, StatusText> prepare_run(const Job& job, const RunRequest& request);

}  // namespace vt
