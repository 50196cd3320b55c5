#include "jobs/download.h"

#include <exception>
#include <map>
#include <set>

#include "base/utf8.h"
#include "jobs/delivery.h"
#include "jobs/failures.h"
#include "jobs/file_name.h"
#include "jobs/rising_progress.h"
#include "jobs/video_outcomes.h"
#include "jobs/video_tracker.h"

namespace vt {

namespace {

// One engine process for the videos of `batch`: its lines go to the tracker,
// which tells whose they are; each final file is checked and moved into
// place; what that means for each video is VideoOutcomes' to decide, and
// reported here.
class BatchRun {
public:
    BatchRun(const Job& job, const DownloadRun& run, const RunSink& sink, RunResult& result, const Batch& batch)
        : job_(job), run_(run), sink_(sink), result_(result), batch_(batch), links_(links_of(run, batch)),
          outcomes_(links_, job.engine.outdated), told_(batch.count, false),
          work_dir_(run.work_folder->path()),
          process_dir_(work_dir_ / std::to_string(batch.first + 1)) {}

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
                links_, opts, [&](const EngineEvent& e) { on_event(tracker, e); }, work_dir_);
            if (!r.ok) outcomes_.process_failed(r.message, r.failure == EngineFailure::engine_error);
        } catch (const std::exception& e) {
            // The engine has been ended; its videos not told yet fail.
            outcomes_.process_failed(e.what(), false);
        }
        if (job_.was_ended()) return;
        ended(tracker.finish());
    }

private:
    static std::vector<std::string> links_of(const DownloadRun& run, const Batch& batch) {
        std::vector<std::string> links;
        for (std::size_t i = 0; i < batch.count; ++i)
            links.push_back(download_link(run.checked_entries[batch.first + i], run.source_url));
        return links;
    }

    void on_event(VideoTracker& tracker, const EngineEvent& e) {
        switch (e.kind) {
        case EngineEvent::Kind::Progress:
            // The later videos of a list whose first file made it "fertig"
            // do not take its gauge back.
            if (auto i = tracker.current(); i && !told_[*i]) {
                const int pos = position(*i);
                // Only "downloading" reports give a text, and a video's
                // percentage only rises.
                if (auto u = progress_update(e.report, pos, total(), title(*i)); u && rising_.admit(pos, *u))
                    sink_.set_status(std::move(*u));
            }
            break;
        case EngineEvent::Kind::VideoStart:
            ended(tracker.start(e.url));
            if (auto i = tracker.current()) announce_up_to(*i);
            break;
        case EngineEvent::Kind::FinalFile:
            // The file is complete: it goes into place now, and the video is
            // finished once it is there.
            if (auto i = tracker.file(e.url)) deliver(*i, e.path);
            break;
        case EngineEvent::Kind::VideoEnd:
            ended(tracker.end(e.url));
            break;
        case EngineEvent::Kind::ListEnd:
            ended(tracker.list_end(e.url));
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
    const VideoEntry& entry(std::size_t i) const { return run_.checked_entries[batch_.first + i]; }
    std::string title(std::size_t i) const { return entry_title(entry(i)); }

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

    // A final file the engine named for video `i`: counted only where the
    // engine was told to write it, complete, and once in the target folder.
    // Nothing the engine named is ever removed; the work folder goes as a
    // whole at the end.
    void deliver(std::size_t i, const std::string& named) {
        if (job_.was_ended()) return;
        std::filesystem::path p = u8path_of(named);
        const std::string key = u8string_of((p.is_absolute() ? p : work_dir_ / p).lexically_normal());
        if (delivered_.count(key)) return;  // the same marker again
        std::string numbered;
        const auto file = confined_file(work_dir_, process_dir_, named, numbered);
        // A numbered folder is the video's that first delivered from it.
        if (!file) return refuse(i, never_written(named) ? "Die fertige Datei wurde nicht gefunden." : OUTSIDE_WORK_FOLDER);
        if (owner_.emplace(numbered, i).first->second != i) return refuse(i, OUTSIDE_WORK_FOLDER);
        const bool audio = is_audio_format(run_.choices.format_label);
        std::string failure = check_final_file(*file, audio);
        if (failure.empty()) failure = check_complete(*file, audio, run_.ffprobe, job_.engine.group);
        if (!failure.empty()) return refuse(i, failure);
        Placed placed = move_into_place(*file, run_.choices.output_dir, final_file_name(entry(i), links_[i], *file));
        // A file moved just before the user's Escape still counts.
        if (!placed.ok()) return job_.was_ended() ? void() : refuse(i, placed.failure);
        delivered_.insert(key);
        delivered_.insert(u8string_of(file->lexically_normal()));
        if (sink_.delivered) sink_.delivered(list_item(i), placed.path);
        tell(outcomes_.file_placed(i));
    }

    // A name inside this process's folder where nothing is.
    bool never_written(const std::string& named) const {
        std::filesystem::path p = u8path_of(named);
        p = (p.is_absolute() ? p : work_dir_ / p).lexically_normal();
        const std::filesystem::path rel = p.lexically_relative(process_dir_);
        std::error_code ec;
        return !rel.empty() && *rel.begin() != ".." &&
               std::filesystem::symlink_status(p, ec).type() == std::filesystem::file_type::not_found;
    }

    void refuse(std::size_t i, const std::string& failure) { tell(outcomes_.file_refused(i, failure)); }

    void ended(const std::vector<VideoTracker::Ended>& videos) {
        // A failure now is the user's Escape, not the video's.
        for (const auto& v : videos)
            if (!job_.was_ended()) tell(outcomes_.video_ended(v.index, v.errors));
    }

    void tell(const std::vector<VideoOutcomes::Event>& events) {
        for (const auto& e : events) {
            told_[e.index] = true;
            switch (e.kind) {
            case VideoOutcomes::Event::Kind::Fertig: {
                // In the target folder: it counts, even if the user has just
                // ended the run.
                ++result_.done;
                if (job_.was_ended()) break;
                announce_up_to(e.index);
                const int pos = position(e.index);
                sink_.set_status(finished_update(pos, total(), title(e.index)));
                sink_.outcome(list_item(e.index), "fertig");
                break;
            }
            case VideoOutcomes::Event::Kind::TakenBack:
                --result_.done;
                [[fallthrough]];
            case VideoOutcomes::Event::Kind::Failed:
                ++result_.failed;
                announce_up_to(e.index);
                sink_.set_status(important_text("Fehler bei '" + title(e.index) + "': " + e.failure));
                sink_.outcome(list_item(e.index), "Fehler: " + e.reason);
                break;
            }
        }
    }

    const Job& job_;
    const DownloadRun& run_;
    const RunSink& sink_;
    RunResult& result_;
    Batch batch_;
    std::vector<std::string> links_;
    VideoOutcomes outcomes_;
    std::vector<bool> told_;                     // videos whose outcome has been told
    const std::filesystem::path work_dir_;
    const std::filesystem::path process_dir_;   // this process's folder in the work folder
    std::map<std::string, std::size_t> owner_;  // numbered folder -> its video
    std::set<std::string> delivered_;           // the files already in place, as named
    std::size_t announced_ = 0;                 // videos whose "Lade" text has been shown
    RisingProgress rising_;
};

}  // namespace

std::vector<Batch> batches_of(const DownloadRun& run) {
    std::vector<Batch> batches;
    for (std::size_t i = 0; i < run.checked_entries.size(); ++i) {
        const VideoEntry& e = run.checked_entries[i];
        std::optional<int> item = playlist_item_for(e);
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
    run.work_folder->remove();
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
