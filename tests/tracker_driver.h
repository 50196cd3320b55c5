// The engine's lines of a download fed to a VideoTracker the way the
// download job feeds them, for tests of whose video a line is; and the
// marker lines as the real engine prints them, for such tests to feed.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/ytdlp/ytdlp_output.h"
#include "jobs/run/video_tracker.h"

namespace vt::test {

struct TrackedRun {
    // "index:files|first error" of each video, in the order they ended (the
    // files comma-separated, the error's first 40 bytes).
    std::vector<std::string> ended;
    // The video each progress line went to.
    std::vector<std::optional<std::size_t>> progress_of;
    // Lines that are neither a marker, progress nor an error.
    std::vector<std::string> other;
};

inline TrackedRun drive_tracker(VideoTracker& tracker, const std::vector<std::string>& lines) {
    TrackedRun run;
    std::map<std::size_t, std::string> files;
    auto note = [&](const std::vector<VideoTracker::Ended>& ended) {
        for (const auto& e : ended)
            run.ended.push_back(std::to_string(e.index) + ":" + files[e.index] + "|" +
                                (e.errors.empty() ? "" : e.errors[0].substr(0, 40)));
    };
    for (const std::string& line : lines) {
        EngineEvent e = parse_download_line(line);
        switch (e.kind) {
        case EngineEvent::Kind::VideoStart: note(tracker.start(e.url)); break;
        case EngineEvent::Kind::VideoEnd: note(tracker.end(e.url)); break;
        case EngineEvent::Kind::ListEnd: note(tracker.list_end(e.url)); break;
        case EngineEvent::Kind::FinalFile:
            if (auto i = tracker.file(e.url)) {
                if (i == tracker.current()) tracker.file_named();
                files[*i] += (files[*i].empty() ? "" : ",") + e.path;
            }
            break;
        case EngineEvent::Kind::Error: tracker.error(e.text); break;
        case EngineEvent::Kind::Progress: run.progress_of.push_back(tracker.current()); break;
        case EngineEvent::Kind::Other: run.other.push_back(line); break;
        }
    }
    note(tracker.finish());
    return run;
}

inline std::vector<std::string> ended_videos(const std::vector<std::string>& links,
                                             const std::vector<std::string>& lines) {
    VideoTracker tracker(links);
    return drive_tracker(tracker, lines).ended;
}

// The markers of engine/ytdlp/ytdlp_args.cpp as yt-dlp 2025.04.30 prints them
// (Python's json.dumps: ", " and ": " between the fields; a field the video
// lacks left out). A link of one video carries its "original_url":
//   [vt-start] {"original_url": "http://h/single.html", "webpage_url": "http://h/single.html", "id": "single-1"}
//   [vt-file] {"original_url": "http://h/single.html", "id": "single-1", "filepath": "/w/1/00003/Single Clip (1).mp4"}
//   [vt-end] {"original_url": "http://h/single.html", "webpage_url": "http://h/single.html", "id": "single-1"}
// The n-th video of a page does not, only its page and place:
//   [vt-start] {"webpage_url": "http://h/embed2.html", "playlist_index": 1, "id": "embed2-1"}
//   [vt-file] {"playlist_index": 1, "id": "embed2-1", "filepath": "/w/1/00001/Two Videos (1).mp4"}
//   [vt-end] {"webpage_url": "http://h/embed2.html", "playlist_index": 1, "id": "embed2-1"}
//   [vt-list-end] {"original_url": "http://h/embed2.html", "webpage_url": "http://h/embed2.html", "id": "embed2"}
namespace marker {

inline std::string q(const std::string& s) { return nlohmann::json(s).dump(); }
inline std::string id_of(const std::string& link) { return q(link.substr(link.find_last_of('/') + 1)); }

inline std::string start(const std::string& link) {
    return "[vt-start] {\"original_url\": " + q(link) + ", \"webpage_url\": " + q(link) + ", \"id\": " + id_of(link) + "}";
}
inline std::string file(const std::string& link, const std::string& path) {
    return "[vt-file] {\"original_url\": " + q(link) + ", \"id\": " + id_of(link) + ", \"filepath\": " + q(path) + "}";
}
inline std::string end(const std::string& link) {
    return "[vt-end] {\"original_url\": " + q(link) + ", \"webpage_url\": " + q(link) + ", \"id\": " + id_of(link) + "}";
}
inline std::string entry_start(const std::string& page, int n) {
    return "[vt-start] {\"webpage_url\": " + q(page) + ", \"playlist_index\": " + std::to_string(n) +
           ", \"id\": \"v" + std::to_string(n) + "\"}";
}
inline std::string entry_file(int n, const std::string& path) {
    return "[vt-file] {\"playlist_index\": " + std::to_string(n) + ", \"id\": \"v" + std::to_string(n) +
           "\", \"filepath\": " + q(path) + "}";
}
inline std::string entry_end(const std::string& page, int n) {
    return "[vt-end] {\"webpage_url\": " + q(page) + ", \"playlist_index\": " + std::to_string(n) +
           ", \"id\": \"v" + std::to_string(n) + "\"}";
}
inline std::string list_end(const std::string& page) {
    return "[vt-list-end] {\"original_url\": " + q(page) + ", \"webpage_url\": " + q(page) + ", \"id\": \"list\"}";
}

}  // namespace marker

}  // namespace vt::test
