#include "jobs/workers.h"

#include "base/utf8.h"
#include "jobs/archive.h"
#include "jobs/cookie_file.h"
#include "jobs/engine_setup/engine_age.h"

namespace vt {

void analysis_job(const Job& job, const FfmpegPlace& ffmpeg, const std::string& url,
                  const BrowserCookies& browser_cookies, const std::string& cookie_file,
                  const std::filesystem::path& archive, const AnalysisSink& sink) {
    // The remembered downloads are read while the engine works, which takes
    // far longer; an archive that does not answer in time is left unused.
    ArchiveLookup remembered(archive);
    std::variant<CookieCopy, std::string> copied = copy_cookie_file(job, browser_cookies, cookie_file);
    if (const auto* refusal = std::get_if<std::string>(&copied)) {
        sink.failed(*refusal);
        return;
    }
    const CookieCopy cookies = std::get<CookieCopy>(std::move(copied));
    FetchResult r = fetch_info(job.engine, url, browser_cookies, cookies.file, ffmpeg);
    // The engine has ended: its copy goes before the window hears the answer.
    if (cookies.folder) cookies.folder->remove();
    if (job.was_ended()) {
        sink.ended();
    } else if (auto* listing = std::get_if<Listing>(&r)) {
        std::vector<bool> known = remembered.known(listing->entries, [&job] { return job.was_ended(); });
        if (job.was_ended())
            sink.ended();
        else
            sink.listed(std::move(listing->entries), std::move(known), std::move(listing->note));
    } else {
        sink.failed(std::get<std::string>(r));
    }
}

void download_job(const Job& job, const RunRequest& request, const std::filesystem::path& archive,
                  const DownloadSink& sink) {
    std::variant<DownloadRun, StatusText> prepared = prepare_run(job, request);
    if (auto* refusal = std::get_if<StatusText>(&prepared)) {
        sink.refused(std::move(*refusal));
        return;
    }
    const DownloadRun run = std::get<DownloadRun>(std::move(prepared));
    sink.started();
    ArchiveWriter remembered(archive, run.checked_entries.size());
    std::vector<int> delivered;  // this thread only
    RunSink run_sink = sink.run;
    run_sink.delivered = [&](int position, const std::filesystem::path& file) {
        delivered.push_back(position);
        for (std::size_t i = 0; i < run.positions.size() && i < run.checked_entries.size(); ++i)
            if (run.positions[i] == position) remembered.remember(run.checked_entries[i], file);
    };
    const RunResult result = run_downloads(job, run, request.ffmpeg, run_sink);
    if (run.cookie_folder) run.cookie_folder->remove();
    sink.finished(result, delivered);
}

void version_job(const Engine& engine, const std::function<void(const std::string& answer)>& answered) {
    answered(ask_engine_version(engine));
}

void engine_fetch_job(const Job& job, const EngineRelease& release, const std::filesystem::path& base_dir,
                      const std::function<void(int percent)>& progress,
                      const std::function<void(const EngineFetchResult& result)>& finished) {
    finished(run_engine_fetch(job, release, base_dir, progress));
}

}  // namespace vt
