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
        if (!r.ok) return explain_failure(r.message, r.failure == EngineFailure::engine_error, url);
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
        delivery_.resize(batch.count);
    }

    void download(const FfmpegPlace& ffmpeg) {
        // The engine sees only names relative to the work folder, never the
        // user's folder, whose "~", "$" or "%" it would expand. Each engine
        // process has a folder of its own there and each video a numbered
        // folder in that (the numbers start again in every process), so
        // that no video ever meets what another one left behind.
        RunChoices in_work_folder = run_.choices;
        in_work_folder.output_dir = std::filesystem::path(std::to_string(batch_.first + 1)) / "%(autonumber)s";
        EngineOptions opts = build_item_opts(in_work_folder, batch_.playlist_item, ffmpeg);
        opts.set(opt::VideoMarkers{});
        VideoTracker tracker(links_);
        announce_up_to(0);
        try {
            EngineResult r = job_.engine.download(
                links_, opts, [&](const EngineEvent& e) { on_event(tracker, e); }, run_.work_dir);
            process_failure_ = r.ok ? std::string() : r.message;
            process_failure_from_engine_ = r.failure == EngineFailure::engine_error;
        } catch (const std::exception& e) {
            // The engine has been ended; its videos not told yet fail.
            process_failure_ = e.what();
            process_failure_from_engine_ = false;
        }
        if (job_.was_ended()) return;
        for (auto& ended : tracker.finish()) finish(ended);
    }

private:
    void on_event(VideoTracker& tracker, const EngineEvent& e) {
        switch (e.kind) {
        case EngineEvent::Kind::Progress:
            // The later videos of a list whose first file made it "fertig"
            // do not take its gauge back.
            if (auto i = tracker.current(); i && !delivery_[*i].told) {
                const int pos = position(*i);
                if (auto u = progress_update(e.report, pos, total(), title(*i))) sink_.set_status(std::move(*u));
            }
            break;
        case EngineEvent::Kind::VideoStart:
            for (auto& ended : tracker.start(e.url)) finish(ended);
            if (auto i = tracker.current()) announce_up_to(*i);
            break;
        case EngineEvent::Kind::FinalFile:
            // The file is complete: it goes into place now, and the video is
            // finished once it is there.
            if (auto i = tracker.file(e.path)) deliver(*i, e.path);
            break;
        case EngineEvent::Kind::VideoEnd:
            for (auto& ended : tracker.end(e.url)) finish(ended);
            break;
        case EngineEvent::Kind::ListEnd:
            for (auto& ended : tracker.list_end(e.url)) finish(ended);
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
            sink_.set_status(message_text("Lade " + std::to_string(position(announced_)) + " von " +
                                          std::to_string(total()) + ": " + title(announced_)));
    }

    int list_item(std::size_t i) const {
        return run_.positions.size() > batch_.first + i ? run_.positions[batch_.first + i]
                                                         : static_cast<int>(batch_.first + i);
    }

    // A final file of video `i`: checked and moved into the target folder.
    // The first one that arrives there makes the video "fertig".
    void deliver(std::size_t i, const std::string& path) {
        if (job_.was_ended()) return;
        Delivery& d = delivery_[i];
        const std::filesystem::path file = engine_path(path, run_.work_dir);
        std::string failure = check_final_file(file, is_audio_format(run_.choices.format_label));
        std::filesystem::path placed;
        if (failure.empty()) failure = move_into_place(file, run_.choices.output_dir, placed);
        if (!failure.empty()) {
            // The user's Escape removes the work folder, maybe under the move.
            if (job_.was_ended()) return;
            if (d.failure.empty()) {
                d.failure = failure;
                d.reason = short_failure(failure, false, links_[i]);
            }
            return;
        }
        std::error_code ec;
        if (file.parent_path() != run_.work_dir) std::filesystem::remove_all(file.parent_path(), ec);
        if (d.told) return;
        // In the target folder: it counts, even if the user has just ended
        // the run.
        d.told = d.done = true;
        ++result_.done;
        if (job_.was_ended()) return;
        announce_up_to(i);
        const int pos = position(i);
        sink_.set_status(finished_update(pos, total(), title(i)));
        sink_.outcome(list_item(i), "fertig");
    }

    // A video has ended: tells how, unless its file told it already. A link
    // that is a list is "fertig" only if every video of it is.
    void finish(const VideoTracker::Ended& e) {
        if (job_.was_ended()) return;  // a failure now is the user's Escape, not the video's
        Delivery& d = delivery_[e.index];
        const std::string& link = links_[e.index];
        std::string failure, reason;
        if (d.done) {
            if (!d.failure.empty()) {
                failure = d.failure;
                reason = d.reason;
            } else if (!e.errors.empty()) {
                failure = explain_failure(e.errors.back(), true, link);
                reason = short_failure(e.errors.back(), true, link);
            } else {
                return;
            }
            // Told as "fertig" with its first file; it counts as failed now.
            --result_.done;
            d.done = false;
        } else if (d.told) {
            return;
        } else if (!e.errors.empty()) {
            failure = explain_failure(e.errors.back(), true, link);
            reason = short_failure(e.errors.back(), true, link);
        } else if (!d.failure.empty()) {
            failure = d.failure;
            reason = d.reason;
        } else if (!process_failure_.empty()) {
            failure = explain_failure(process_failure_, process_failure_from_engine_, link);
            reason = short_failure(process_failure_, process_failure_from_engine_, link);
        } else {
            failure = reason = "Die Datei wurde nicht heruntergeladen.";
        }
        d.told = true;
        announce_up_to(e.index);
        ++result_.failed;
        sink_.set_status(important_text("Fehler bei '" + title(e.index) + "': " + failure));
        sink_.outcome(list_item(e.index), "Fehler: " + reason);
    }

    // What became of a video's files.
    struct Delivery {
        std::string failure, reason;  // the first file that could not be placed
        bool told = false;            // its outcome has been told
        bool done = false;            // ... as "fertig", and it counts so
    };

    const Job& job_;
    const DownloadRun& run_;
    const RunSink& sink_;
    RunResult& result_;
    Batch batch_;
    std::vector<std::string> links_;
    std::vector<Delivery> delivery_;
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
            sink.set_status(important_text(std::string("Fehler: ") + e.what()));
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
