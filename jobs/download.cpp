#include "jobs/download.h"

#include <exception>

#include "base/utf8.h"
#include "jobs/delivery.h"
#include "jobs/failures.h"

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

struct VideoOutcome {
    bool done = false;
    std::string status;  // the failure's text for "Fehler bei '...': "
    std::string reason;  // its short form for the list
};

VideoOutcome download_one(const Engine& engine, const DownloadRun& run, const VideoEntry& entry,
                          const FfmpegPlace& ffmpeg, const ProgressCallback& on_progress) {
    const std::string link = download_link(entry, run.source_url);
    const bool audio = is_audio_format(run.choices.format_label);
    VideoOutcome out;
    clear_work_folder(run.work_dir);
    // The engine sees only names relative to the work folder, never the
    // user's folder, whose "~", "$" or "%" it would expand.
    RunChoices in_work_folder = run.choices;
    in_work_folder.output_dir.clear();
    EngineOptions opts = build_item_opts(in_work_folder, playlist_item_for(entry, link, run.source_url), ffmpeg);
    opts.set(opt::PrintFinalFile{});
    EngineResult r = engine.download(link, opts, on_progress, run.work_dir);
    std::string failure;
    if (!r.ok) {
        out.status = explain_failure(r.message, r.engine_message, link);
        out.reason = short_failure(r.message, r.engine_message, link);
        return out;
    }
    if (r.final_files.empty()) {
        failure = "Die Datei wurde nicht heruntergeladen.";
    } else {
        std::filesystem::path file = engine_path(r.final_files.back(), run.work_dir);
        failure = check_final_file(file, audio);
        std::filesystem::path placed;
        if (failure.empty()) failure = move_into_place(file, run.choices.output_dir, placed);
    }
    if (failure.empty()) {
        out.done = true;
        return out;
    }
    out.status = failure;
    out.reason = short_failure(failure, false, link);
    return out;
}

}  // namespace

RunResult run_downloads(const Job& job, const DownloadRun& run, const FfmpegPlace& ffmpeg, const RunSink& sink) {
    RunResult result;
    result.total = static_cast<int>(run.checked_entries.size());
    const int total = result.total;
    for (int i = 0; i < total && !job.was_ended(); ++i) {
        const int pos = i + 1;
        const VideoEntry& entry = run.checked_entries[static_cast<size_t>(i)];
        const std::string title = entry_title(entry);
        sink.set_status("Lade " + std::to_string(pos) + " von " + std::to_string(total) + ": " + title);
        VideoOutcome outcome;
        try {
            // "finished" reports come for each stream the engine fetches,
            // before merging; the video is finished once its file is in
            // place, below.
            auto on_progress = [&sink, pos, total, &title](const ProgressReport& d) {
                if (auto u = progress_update(d, pos, total, title); u && !u->finished) sink.progress(pos, *u);
            };
            outcome = download_one(job.engine, run, entry, ffmpeg, on_progress);
        } catch (const std::exception& e) {
            outcome.status = outcome.reason = e.what();
        }
        if (job.was_ended()) break;  // the failure is the user's Escape, not the video's
        const int position = i < static_cast<int>(run.positions.size()) ? run.positions[static_cast<size_t>(i)] : i;
        if (outcome.done) {
            ++result.done;
            sink.progress(pos, finished_update(pos, total, title));
            sink.outcome(position, "fertig");
        } else {
            ++result.failed;
            sink.set_status("Fehler bei '" + title + "': " + outcome.status);
            sink.outcome(position, "Fehler: " + outcome.reason);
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
