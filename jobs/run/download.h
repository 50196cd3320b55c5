// The download run as a plain function over an engine and a sink for what
// it tells (jobs/run/run_events.h): the checked videos in as few engine processes as
// their links allow (see batches_of), each finished video's file checked and
// moved into the target folder under its title.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/checking/checker_session.h"
#include "jobs/analysis.h"
#include "jobs/engine_options.h"
#include "jobs/job_control.h"
#include "jobs/run/delivery.h"
#include "jobs/run/run_events.h"
#include "jobs/run/run_result.h"
#include "jobs/run/work_folder.h"

namespace vt {

struct DownloadRun {
    std::vector<VideoEntry> checked_entries;  // in list order
    std::vector<int> positions;               // each entry's item in the list
    std::string source_url;
    RunChoices choices;                       // output_dir: the target folder, absolute
    std::shared_ptr<WorkFolder> work_folder;  // the run's private folder inside it
    // The folder of the copy of the cookie file that choices.cookie_file
    // names (copy_cookie_file()); null without one.
    std::shared_ptr<WorkFolder> cookie_folder;
    // The file checkers, checks_at_once() of them (make_checkers), shared by
    // the run's engine processes one after another.
    std::vector<std::shared_ptr<CheckerSession>> checkers;
    CheckTimes check_times;  // each file's budget, and when the line says it is being checked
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

// How many final files a run checks at once beside its engine: two.
std::size_t checks_at_once();
// The checkers of a run: checks_at_once() sessions of the checker at
// `program`, within `group`, none started yet.
std::vector<std::shared_ptr<CheckerSession>> make_checkers(const std::filesystem::path& program,
                                                           const std::shared_ptr<ChildGroup>& group);

}  // namespace vt
