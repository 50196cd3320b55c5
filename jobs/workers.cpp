/*
 * Job bodies that do the work step by step and report through the callbacks they are given. An
 * analysis copies the cookie file, reads the links one after another, asks for passwords where
 * needed and ends with one of failed, ended or listed. A download is first prepared, then either
 * refused or started, run and finished. The version and engine jobs pass one result on. The calls
 * block, so they belong on a thread that may wait.
 */
#include "jobs/workers.h"

#include <chrono>
#include <future>
#include <memory>

#include "base/utf8.h"
#include "jobs/archive.h"
#include "jobs/cookie_file.h"
#include "jobs/engine_setup/engine_age.h"
#include "jobs/links.h"

namespace vt {

namespace {

// Asks the window and waits for its answer; nothing once the job is ended
// (the window closed, Escape).
std::optional<std::string> ask_password(const Job& job, const AnalysisSink& sink, const std::string& link, bool wrong) {
    // Shared with the callback, because the wait below can give up first; an answer that comes
    // later then still has a promise to go into. The callback may answer once at most, as a second
    // set_value() throws.
    auto answered = std::make_shared<std::promise<std::optional<std::string>>>();
    std::future<std::optional<std::string>> answer = answered->get_future();
    sink.ask_password(link, wrong, [answered](std::optional<std::string> password) {
        answered->set_value(std::move(password));
    });
    // Waits in steps of 100 ms, so that an ended job is noticed even if no answer ever comes.
    while (answer.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
        if (job.was_ended()) return std::nullopt;
    return answer.get();
}

}  // namespace

void analysis_job(const Job& job, const FfmpegPlace& ffmpeg, const std::vector<std::string>& links,
                  const BrowserCookies& browser_cookies, const std::string& cookie_file,
                  const std::filesystem::path& archive, const AnalysisSink& sink) {
    // The remembered downloads are read while the engine works, which takes
    // far longer; an archive that does not answer in time is left unused.
    ArchiveLookup remembered(archive);
    std::variant<CookieCopy, CookieRefusal> copied = copy_cookie_file(job, browser_cookies, cookie_file);
    if (auto* refusal = std::get_if<CookieRefusal>(&copied)) {
        AnalysisFailure failure;
        failure.problem = AnalysisProblem::cookie_file;
        failure.cookie_refusal = std::move(*refusal);
        sink.failed(failure);
        return;
    }
    // One copy of the cookie file for every link of this analysis; it goes
    // once the engine has ended for the last of them, however the job ends.
    const CookieCopy cookies = std::get<CookieCopy>(std::move(copied));
    // Declared after cookies and therefore destroyed before it, so the reference is still valid.
    // Being a destructor, it covers each return below and an exception as well.
    struct RemovedAtEnd {
        const CookieCopy& copy;
        ~RemovedAtEnd() {
            if (copy.folder) copy.folder->remove();
        }
    } removed_at_end{cookies};
    std::vector<VideoEntry> entries;
    LinksSummary summary;
    summary.links = links.size();
    for (std::size_t i = 0; i < links.size(); ++i) {
        if (links.size() > 1 && sink.reading) sink.reading(i, links.size());
        FetchResult r = fetch_info(job.engine, links[i], browser_cookies, cookies.file, ffmpeg, {}, {}, job.engine_outdated);
        // Checked before r is looked at, so that a fetch cut short by the end of the job is not
        // reported as a failure of the link.
        if (job.was_ended()) return sink.ended();
        // A video that asks for its password: asked for, then read again
        // with it; once more after a wrong one.
        std::string password;
        // At most two questions per link, so at most three fetches: one without a password and one
        // after each answer. A sink without ask_password skips the loop, and the failure stands.
        for (int asked = 0; sink.ask_password && asked < 2; ++asked) {
            const auto* failure = std::get_if<AnalysisFailure>(&r);
            if (!failure || failure->password == PasswordAsk::none) break;
            std::optional<std::string> answer =
                ask_password(job, sink, without_user_info(links[i]), failure->password == PasswordAsk::wrong);
            if (job.was_ended()) return sink.ended();
            // No answer while the job is still alive: r keeps the failure that asked for the
            // password, and it is reported below like other failures.
            if (!answer) break;
            password = std::move(*answer);
            r = fetch_info(job.engine, links[i], browser_cookies, cookies.file, ffmpeg, password, {}, job.engine_outdated);
            if (job.was_ended()) return sink.ended();
        }
        if (auto* found = std::get_if<Listing>(&r)) {
            // A listing without videos is no failure, but it is not counted here, so the summary
            // can tell links read from links that gave videos.
            if (!found->entries.empty()) ++summary.with_videos;
            if (!found->logged_error.empty()) summary.logged.push_back({found->logged_error, links[i]});
            add_new_entries(entries, std::move(found->entries));
        } else if (links.size() == 1) {
            // With a single link its failure is the result of the whole analysis. With several,
            // failures are collected and listed() still follows, even if no link gave a video.
            return sink.failed(std::get<AnalysisFailure>(r));
        } else {
            summary.failures.push_back({without_user_info(links[i]), std::get<AnalysisFailure>(std::move(r))});
        }
    }
    // Looked up once, after all links are merged. The lookup is given the job's end as a
    // condition, and the job is checked again before the result is handed over.
    std::vector<bool> known = remembered.known(entries, [&job] { return job.was_ended(); });
    if (job.was_ended())
        sink.ended();
    else
        sink.listed(std::move(entries), std::move(known), std::move(summary));
}

void download_job(const Job& job, const RunRequest& request, const std::filesystem::path& archive,
                  const DownloadSink& sink) {
    std::variant<DownloadRun, RunRefusal> prepared = prepare_run(job, request);
    if (auto* refusal = std::get_if<RunRefusal>(&prepared)) {
        sink.refused(std::move(*refusal));
        return;
    }
    const DownloadRun run = std::get<DownloadRun>(std::move(prepared));
    sink.started();
    // Made only after the run was accepted, so a refused run does not get as far as the archive.
    ArchiveWriter remembered(archive, run.checked_entries.size());
    std::vector<int> delivered;  // this thread only
    RunSink run_sink = sink.run;
    // Replaces the delivered callback in a copy of the sink's run callbacks; the others pass
    // through unchanged. It refers to local variables and so must not be called after this
    // function returns.
    run_sink.delivered = [&](int position, const std::filesystem::path& file) {
        delivered.push_back(position);
        // positions and checked_entries run in parallel. With positions {3, 7}, a delivery at 7
        // remembers checked_entries[1].
        for (std::size_t i = 0; i < run.positions.size() && i < run.checked_entries.size(); ++i)
            if (run.positions[i] == position) remembered.remember(run.checked_entries[i], file);
    };
    const RunResult result = run_downloads(job, run, request.ffmpeg, run_sink);
    // The cookie copy is needed until run_downloads() returns, and is removed before the end is
    // announced.
    if (run.cookie_folder) run.cookie_folder->remove();
    sink.finished(result, delivered);
}

void version_job(const Engine& engine, const VersionAnswer& answered) {
    answered(read_engine_version(ask_engine_version(engine)));
}

// finished is called on the calling thread, after the fetch has returned and thus after its work
// is over.
void engine_fetch_job(const Job& job, const EngineRelease& release, const std::filesystem::path& base_dir,
                      const std::function<void(int percent)>& progress,
                      const std::function<void(const EngineFetchResult& result)>& finished) {
    finished(run_engine_fetch(job, release, base_dir, progress));
}

}  // namespace vt
