// The bodies of the window's background threads: each job's work off the UI
// thread. They are static members on purpose: they outlive the window and
// reach it only through the queue (and a run's texts through the status
// line), never by touching a control.
#include "ui/main_frame.h"

#include <future>

#include "base/utf8.h"
#include "jobs/analysis.h"
#include "jobs/archive.h"
#include "jobs/engine_age.h"
#include "jobs/engine_update.h"
#include "jobs/texts/engine_fetch_texts.h"

namespace vt {

// The frame pointer is never dereferenced on this thread. It is only captured into posted lambdas,
// which the queue drops once it is closed. One of three handlers is posted for each job: ended,
// list or error.
void MainFrame::_fetch_info_worker(std::shared_ptr<UiQueue> ui, MainFrame* frame, Job job, FfmpegPlace ffmpeg,
                                   std::string url, BrowserCookies browser_cookies, std::string cookie_file,
                                   std::filesystem::path archive) {
    // The remembered downloads are read while the engine works, which takes
    // far longer: the analysis does not wait for them.
    std::future<ArchiveIndex> remembered =
        std::async(std::launch::async | std::launch::deferred, read_archive, archive);
    FetchResult r = fetch_info(job.engine, url, browser_cookies, cookie_file, ffmpeg);
    // Tested before the result is looked at, so a stopped job reports only that it ended, whether
    // the engine gave a list or an error. This path and the error path never call
    // remembered.get(); if the read was launched on its own thread, the future's destructor still
    // waits for it.
    if (job.was_ended()) {
        ui->post([frame]() { frame->_on_fetch_ended(); });
    } else if (auto* entries = std::get_if<std::vector<VideoEntry>>(&r)) {
        // std::function needs a copyable callable, so the lambda holds shared pointers and copying
        // it never copies the list. The lambda moves the contents out, which is sound because it
        // runs at most once.
        auto shared = std::make_shared<std::vector<VideoEntry>>(std::move(*entries));
        // get() waits for the archive read, or performs it here if it was deferred. The flags must
        // be computed before the post, since the posted call empties the list.
        auto known = std::make_shared<std::vector<bool>>(known_entries(*shared, remembered.get()));
        ui->post([frame, shared, known]() { frame->_populate_list(std::move(*shared), std::move(*known)); });
    } else {
        std::string message = std::get<std::string>(r);
        ui->post([frame, message]() { frame->_on_fetch_error(message); });
    }
}

void MainFrame::_download_worker(std::shared_ptr<UiQueue> ui, std::shared_ptr<StatusLine> status, MainFrame* frame,
                                 Job job, FfmpegPlace ffmpeg, DownloadRun run, std::filesystem::path archive) {
    ArchiveWriter remembered(archive, run.checked_entries.size());
    std::vector<int> delivered;  // this thread only
    // The last callback captures locals by reference, so the sink must not be used after this
    // function returns. The other two hold status by value.
    RunSink sink{[status](StatusText text) { status->post(std::move(text)); },
                 [status, frame](int position, const std::string& text) {
                     status->after_texts([frame, position, text]() { frame->_show_outcome(position, text); });
                 },
                 [&](int position, const std::filesystem::path& file) {
                     delivered.push_back(position);
                     // position is a value to look up, not an index: with positions {2, 5},
                     // position 5 matches at i = 1 and remembers checked_entries[1]. The double
                     // bound keeps both vectors in range if their lengths differ.
                     for (std::size_t i = 0; i < run.positions.size() && i < run.checked_entries.size(); ++i)
                         if (run.positions[i] == position)
                             remembered.remember(archive_link(run.checked_entries[i]), file);
                 }};
    RunResult result = run_downloads(job, run, ffmpeg, sink);
    ui->post([frame, result, delivered]() { frame->_on_download_finished(result, delivered); });
}

// question is not used here; it travels back unchanged beside the answer.
void MainFrame::_version_worker(std::shared_ptr<UiQueue> ui, MainFrame* frame, Engine engine, unsigned question) {
    const std::string answer = ask_engine_version(engine);
    ui->post([frame, answer, question]() { frame->_on_engine_version(answer, question); });
}

void MainFrame::_update_worker(std::shared_ptr<UiQueue> ui, MainFrame* frame, Job job, std::string known_version) {
    UpdateAnswer answer;
    // With no engine path nothing is run, yet the answer still goes through update_outcome, so the
    // frame gets its finished call either way.
    if (job.engine.exe.empty())
        answer.started = false;
    else
        answer = run_engine_update(job.engine);
    const UpdateOutcome outcome = update_outcome(answer, known_version, u8string_of(job.engine.exe));
    // Read after the update has returned, so a stop made while it ran is included.
    const bool ended = job.was_ended();
    ui->post([frame, outcome, ended]() { frame->_on_update_finished(outcome, ended); });
}

void MainFrame::_engine_fetch_worker(std::shared_ptr<UiQueue> ui, std::shared_ptr<StatusLine> status,
                                     MainFrame* frame, Job job, EngineRelease release, std::filesystem::path base_dir,
                                     std::string search_path, int position) {
    // Every percentage moves the gauge; the status road speaks the quarters.
    auto progress = [status, position](int percent) {
        StatusText text(engine_fetch_progress_text(percent), StatusKind::progress);
        text.position = position;
        text.percent = percent;
        text.gauge = percent;
        status->post(std::move(text));
    };
    const EngineFetchResult result = run_engine_fetch(job, release, base_dir, search_path, progress);
    // Posted whatever the result, with no separate check here for an ended job.
    ui->post([frame, result]() { frame->_on_engine_fetched(result); });
}

}  // namespace vt
