// The two jobs as plain functions over an engine and a sink for what the
// window must show: link analysis (probe -> entries or an error text) and the
// download run (one engine process for each stretch of checked videos, see
// batches_of; each finished video checked and moved into the target folder).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "jobs/analysis.h"
#include "jobs/engine_options.h"
#include "jobs/job_control.h"
#include "jobs/progress.h"

namespace vt {

// Entries, or the text to show after "Fehler beim Analysieren: ".
using FetchResult = std::variant<std::vector<VideoEntry>, std::string>;

FetchResult fetch_info(const Engine& engine, const std::string& url, const BrowserCookies& browser_cookies,
                       const std::string& cookie_file, const FfmpegPlace& ffmpeg);

struct DownloadRun {
    std::vector<VideoEntry> checked_entries;  // in list order
    std::vector<int> positions;               // each entry's item in the list
    std::string source_url;
    RunChoices choices;                       // output_dir: the target folder, absolute
    std::filesystem::path work_dir;           // the run's private folder inside it
};

struct RunSink {
    // A text with the kind it is of; a progress report carries the gauge's
    // value too.
    std::function<void(StatusText)> set_status;
    // How the video of list item `position` ended: "fertig" or
    // "Fehler: <short reason>".
    std::function<void(int position, const std::string& outcome)> outcome;
};

struct RunResult {
    int total = 0;
    int done = 0;        // videos whose file is in the target folder
    int failed = 0;
    bool ended = false;  // the user ended the run
};

// The engine processes of a run: each is a stretch of consecutive videos
// with the same options, started once for all of them; a video that must be
// picked out of its page's list gets one of its own.
struct Batch {
    std::size_t first;
    std::size_t count;
    std::optional<int> playlist_item;
};
std::vector<Batch> batches_of(const DownloadRun& run);

// Downloads each entry in turn; a failing one is reported and skipped. A
// video counts as done only when its final file is in the target folder.
// Removes the work folder at the end.
RunResult run_downloads(const Job& job, const DownloadRun& run, const FfmpegPlace& ffmpeg, const RunSink& sink);

std::string finished_status(const RunResult& result);

}  // namespace vt
