#include "jobs/download.h"

#include <exception>

#include "jobs/progress.h"

namespace vt {

FetchResult fetch_info(const Engine& engine, const std::string& url, const BrowserCookies& browser_cookies,
                       const std::string& cookie_file, const FfmpegPlace& ffmpeg) {
    try {
        EngineOptions opts = build_engine_opts_base(browser_cookies, cookie_file, ffmpeg);
        opts.set(opt::ExtractFlatInPlaylist{});
        EngineResult r = engine.probe(url, opts, is_entry_member);
        if (!r.ok) return r.message;
        if (!r.info) return std::string("Keine Informationen zu diesem Link gefunden.");
        return entries_from_answer(*r.info);
    } catch (const std::exception& e) {
        return std::string(e.what());
    }
}

int run_downloads(const Engine& engine, const DownloadRun& run, const FfmpegPlace& ffmpeg, const RunSink& sink) {
    const int total = static_cast<int>(run.checked_entries.size());
    int pos = 0;
    for (const VideoEntry& entry : run.checked_entries) {
        ++pos;
        const std::string link = download_link(entry, run.source_url);
        const std::string title = entry_title(entry);
        sink.set_status("Lade " + std::to_string(pos) + " von " + std::to_string(total) + ": " + title);
        std::string error;
        try {
            EngineOptions opts = build_item_opts(run.choices, playlist_item_for(entry, link, run.source_url), ffmpeg);
            auto on_progress = [&sink, pos, total, &title](const ProgressReport& d) {
                if (auto u = progress_update(d, pos, total, title)) sink.progress(pos, *u);
            };
            EngineResult r = engine.download(link, opts, on_progress);
            if (!r.ok) error = r.message;
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (!error.empty()) sink.set_status("Fehler bei '" + title + "': " + error);
    }
    return total;
}

std::string finished_status(int total) {
    return "Download abgeschlossen. " + std::to_string(total) + " Video(s) verarbeitet.";
}

}  // namespace vt
