// The two jobs as plain functions over an engine and a sink for what the
// window must show: link analysis (probe -> entries or an error text) and the
// download run (one engine process per checked video).
#pragma once

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "engine/engine.h"
#include "jobs/analysis.h"
#include "jobs/engine_options.h"
#include "jobs/progress.h"

namespace vt {

// Entries, or the failure's message text.
using FetchResult = std::variant<std::vector<VideoEntry>, std::string>;

FetchResult fetch_info(const Engine& engine, const std::string& url, const BrowserCookies& browser_cookies,
                       const std::string& cookie_file, const FfmpegPlace& ffmpeg);

struct DownloadRun {
    std::vector<VideoEntry> checked_entries;  // in list order
    std::string source_url;
    RunChoices choices;
};

struct RunSink {
    std::function<void(const std::string&)> set_status;
    // A progress report of the video at `pos`: its gauge value, then its text.
    std::function<void(int pos, const ProgressUpdate&)> progress;
};

// Downloads each entry in turn; a failing one is reported and skipped.
// Returns the run's total.
int run_downloads(const Engine& engine, const DownloadRun& run, const FfmpegPlace& ffmpeg, const RunSink& sink);

std::string finished_status(int total);

}  // namespace vt
