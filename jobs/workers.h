// The bodies of the window's background jobs, each run on a thread of its
// own: an analysis, a download run, the engine's version, its update and
// its fetch.
// They report only through their sinks, whose functions the job session
// makes (jobs/session/job_session.h) and which reach the window only
// through its UI queue; nothing here knows the window, so nothing a worker
// holds can outlive it unsafely.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/ytdlp/ytdlp_version.h"
#include "jobs/analysis.h"
#include "jobs/run/download.h"
#include "jobs/engine_setup/engine_fetch.h"
#include "jobs/engine_setup/engine_update.h"
#include "jobs/job_control.h"
#include "jobs/run/run_preparation.h"

namespace vt {

struct AnalysisSink {
    // The videos found; `known`: those delivered already (listed unchecked);
    // `summary`: the links and those that failed (one link that fails is
    // `failed` instead), and what the engine could not read on its way.
    std::function<void(std::vector<VideoEntry> entries, std::vector<bool> known, LinksSummary summary)> listed;
    // The one link, or the cookie file before it, failed.
    std::function<void(const AnalysisFailure& failure)> failed;
    std::function<void()> ended;  // the user ended the analysis
    // Link `index` (0-based) of `count` is being read; only for several.
    std::function<void(std::size_t index, std::size_t count)> reading;
    // The engine asks for the password of the video at `link` (`wrong`: the
    // last one was wrong); `answer` gets what the user typed, or nothing
    // ("Abbrechen"). None: the link fails.
    using PasswordAnswer = std::function<void(std::optional<std::string> password)>;
    std::function<void(const std::string& link, bool wrong, PasswordAnswer answer)> ask_password;
};

// The videos of the links, one link after another, and which of them the
// archive `archive` remembers. A link that fails leaves the others' videos.
void analysis_job(const Job& job, const FfmpegPlace& ffmpeg, const std::vector<std::string>& links,
                  const BrowserCookies& browser_cookies, const std::string& cookie_file,
                  const std::filesystem::path& archive, const AnalysisSink& sink);

struct DownloadSink {
    // prepare_run() refused the run: nothing was started.
    std::function<void(RunRefusal refusal)> refused;
    // The run begins: what it tells (RunSink's `told`; its `delivered` is
    // the job's own).
    std::function<void()> started;
    RunSink run;
    // `delivered`: the list items whose files are in the target folder.
    std::function<void(const RunResult& result, const std::vector<int>& delivered)> finished;
};

// Prepares the run (prepare_run()), downloads it and remembers each
// delivered video in the archive `archive`.
void download_job(const Job& job, const RunRequest& request, const std::filesystem::path& archive,
                  const DownloadSink& sink);

// The engine's version, as it answers "--version"; nothing when it does not
// answer with one.
using VersionAnswer = std::function<void(const std::optional<EngineVersion>& version)>;
void version_job(const Engine& engine, const VersionAnswer& answered);

// The engine fetched or renewed in `base_dir` (run_engine_fetch());
// `progress` gets the file's percentage as it arrives.
void engine_fetch_job(const Job& job, const EngineRelease& release, const std::filesystem::path& base_dir,
                      const std::function<void(int percent)>& progress,
                      const std::function<void(const EngineFetchResult& result)>& finished);

}  // namespace vt
