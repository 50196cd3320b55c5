#include "jobs/download.h"

#include <exception>

#include "base/utf8.h"
#include "jobs/delivery.h"
#include "jobs/failures.h"
#include "jobs/video_tracker.h"

namespace vt {

FetchResult fetch_info(const Engine& engine, const std::string& url, const BrowserCookies& browser_cookies,
                       const std::string& cookie_file, const FfmpegPlace& ffmpeg) {
    try {
        EngineOptions opts = build_engine_opts_base(browser_cookies, cookie_file, ffmpeg);
        opts.set(opt::ExtractFlatInPlaylist{});
        EngineResult r = engine.probe(url, opts, is_entry_member);
        if (!r.ok) return explain_failure(r.message, r.engine_message, url);
        if (!r.info) return std::string("Keine Informationen zu diesem Link gefunden.");
        return entries_from_answer(*r.info);
    } catch (const std::exception& e) {
        return std::string(e.what());
    }
}

namespace {

// The engine names its final file as an absolute path, or relative to the
// folder it works in.
std::filesystem::path engine_path(const std::string& text, const std::filesystem::path& work_dir) {
    std::filesystem::path p = u8path_of(text);
    return p.is_absolute() ? p : work_dir / p;
}

// One engine process for the videos of `batch`: texts, progress and outcomes
// for each video in turn, as the engine's markers attribute them.
class BatchRun {
public:
    BatchRun(const Job& job, const DownloadRun& run, const RunSink& sink, RunResult& result, const Batch& batch)
        : job_(job), run_(run), sink_(sink), result_(result), batch_(batch) {
        for (std::size_t i = 0; i < batch.count; ++i)
            links_.push_back(download_link(run.checked_entries[batch.first + i], run.source_url));
        reported_.assign(batch.count, false);
    }

    void download(const FfmpegPlace& ffmpeg) {
        // The engine sees only names relative to the work folder, never the
        // user's folder, whose "~", "$" or "%" it would expand. Each video
        // gets a numbered folder of its own there, so that two videos of the
        // same title never meet.
        RunChoices in_work_folder = run_.choices;
        in_work_folder.output_dir = "%(autonumber)s";
        EngineOptions opts = build_item_opts(in_work_folder, batch_.playlist_item, ffmpeg);
        opts.set(opt::VideoMarkers{});
        VideoTracker tracker(links_);
        announce_up_to(0);
        EngineResult r = job_.engine.download(
            links_, opts, [&](const EngineEvent& e) { on_event(tracker, e); }, run_.work_dir);
        if (job_.was_ended()) return;
        process_failure_ = r.ok ? std::string() : r.message;
        process_failure_from_engine_ = r.engine_message;
        for (auto& ended : tracker.finish()) finish(ended);
    }

private:
    void on_event(VideoTracker& tracker, const EngineEvent& e) {
        switch (e.kind) {
        case EngineEvent::Kind::Progress:
            if (auto i = tracker.current()) {
                const int pos = position(*i);
                // "finished" comes for each stream the engine fetches, before
                // merging; the video is finished once its file is in place.
                if (auto u = progress_update(e.report, pos, total(), title(*i)); u && !u->finished)
                    sink_.progress(pos, *u);
            }
            break;
        case EngineEvent::Kind::VideoStart:
            for (auto& ended : tracker.start(e.url)) finish(ended);
            if (auto i = tracker.current()) announce_up_to(*i);
            break;
        case EngineEvent::Kind::FinalFile:
            // The file is complete and in place: the video is finished now.
            tracker.file(e.url, e.path);
            if (const VideoTracker::Ended* v = tracker.running(); v && !v->file.empty() && !reported_[v->index]) {
                report(*v);
                reported_[v->index] = true;
            }
            break;
        case EngineEvent::Kind::VideoEnd:
            for (auto& ended : tracker.end(e.url)) finish(ended);
            break;
        case EngineEvent::Kind::Error:
            tracker.error(e.text);
            break;
        case EngineEvent::Kind::Other:
            break;
        }
    }

    int total() const { return result_.total; }
    int position(std::size_t i) const { return static_cast<int>(batch_.first + i) + 1; }
    std::string title(std::size_t i) const { return entry_title(run_.checked_entries[batch_.first + i]); }

    // "Lade n von N" for each video up to `i` not announced yet. A video is
    // announced when the engine gets to it (its start, or its failure), not
    // at the end of the one before: the previous video's "fertig" must not
    // be followed at once by the next text, which a screen reader would
    // speak instead.
    void announce_up_to(std::size_t i) {
        for (; announced_ <= i && announced_ < links_.size() && !job_.was_ended(); ++announced_)
            sink_.set_status("Lade " + std::to_string(position(announced_)) + " von " + std::to_string(total()) +
                             ": " + title(announced_));
    }

    // A video has ended: tells how, unless that was told with its file.
    void finish(const VideoTracker::Ended& e) {
        if (!reported_[e.index]) report(e);
        reported_[e.index] = true;
    }

    void report(const VideoTracker::Ended& e) {
        if (job_.was_ended()) return;  // a failure now is the user's Escape, not the video's
        announce_up_to(e.index);
        const bool audio = is_audio_format(run_.choices.format_label);
        const std::string& link = links_[e.index];
        std::string failure, reason;
        if (!e.file.empty()) {
            const std::filesystem::path file = engine_path(e.file, run_.work_dir);
            failure = check_final_file(file, audio);
            std::filesystem::path placed;
            if (failure.empty()) failure = move_into_place(file, run_.choices.output_dir, placed);
            if (failure.empty()) {
                std::error_code ec;
                if (file.parent_path() != run_.work_dir) std::filesystem::remove_all(file.parent_path(), ec);
            }
            if (!failure.empty()) reason = short_failure(failure, false, link);
        }
        if (e.file.empty() || !failure.empty()) {
            if (!e.errors.empty()) {
                failure = explain_failure(e.errors.back(), true, link);
                reason = short_failure(e.errors.back(), true, link);
            } else if (failure.empty() && !process_failure_.empty()) {
                failure = explain_failure(process_failure_, process_failure_from_engine_, link);
                reason = short_failure(process_failure_, process_failure_from_engine_, link);
            } else if (failure.empty()) {
                failure = reason = "Die Datei wurde nicht heruntergeladen.";
            }
        }
        const int pos = position(e.index);
        const int list_item = run_.positions.size() > batch_.first + e.index
                                  ? run_.positions[batch_.first + e.index]
                                  : static_cast<int>(batch_.first + e.index);
        if (failure.empty()) {
            ++result_.done;
            sink_.progress(pos, finished_update(pos, total(), title(e.index)));
            sink_.outcome(list_item, "fertig");
        } else {
            ++result_.failed;
            sink_.set_status("Fehler bei '" + title(e.index) + "': " + failure);
            sink_.outcome(list_item, "Fehler: " + reason);
        }
    }

    const Job& job_;
    const DownloadRun& run_;
    const RunSink& sink_;
    RunResult& result_;
    Batch batch_;
    std::vector<std::string> links_;
    std::vector<bool> reported_;  // whether a video's outcome has been told
    std::size_t announced_ = 0;   // videos whose "Lade" text has been shown
    std::string process_failure_;
    bool process_failure_from_engine_ = false;
};

}  // namespace

std::vector<Batch> batches_of(const DownloadRun& run) {
    std::vector<Batch> batches;
    for (std::size_t i = 0; i < run.checked_entries.size(); ++i) {
        const VideoEntry& e = run.checked_entries[i];
        std::optional<int> item = playlist_item_for(e, download_link(e, run.source_url), run.source_url);
        if (!item && !batches.empty() && !batches.back().playlist_item)
            ++batches.back().count;
        else
            batches.push_back({i, 1, item});
    }
    return batches;
}

RunResult run_downloads(const Job& job, const DownloadRun& run, const FfmpegPlace& ffmpeg, const RunSink& sink) {
    RunResult result;
    result.total = static_cast<int>(run.checked_entries.size());
    for (const Batch& batch : batches_of(run)) {
        if (job.was_ended()) break;
        try {
            BatchRun(job, run, sink, result, batch).download(ffmpeg);
        } catch (const std::exception& e) {
            // Only a programming error gets here; the run goes on.
            sink.set_status(std::string("Fehler: ") + e.what());
        }
    }
    result.ended = job.was_ended();
    remove_work_folder(run.work_dir);
    return result;
}

std::string finished_status(const RunResult& r) {
    if (r.ended)
        return "Download abgebrochen. " + std::to_string(r.done) + " von " + std::to_string(r.total) +
               " Video(s) fertig.";
    std::string text = "Download abgeschlossen. " + std::to_string(r.total) + " Video(s) verarbeitet";
    if (r.failed > 0) text += ", davon " + std::to_string(r.failed) + " fehlgeschlagen";
    return text + ".";
}

}  // namespace vt
