// Turning the engine's answer into video entries and list labels, and the
// per-entry fallbacks for link and title. The engine's records are loose
// (every key may be missing, empty or of an unexpected type); an entry is
// read from one once, when the answer is parsed, and is plain data after.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/ytdlp/engine.h"
#include "jobs/engine_options.h"
#include "jobs/analysis_failure.h"
#include "jobs/links_summary.h"
#include "jobs/video_entry.h"

namespace vt {

// For parsing the engine's answer (parse_probe_output): keeps "entries" and
// "_type" of the answer and the keys the program reads from an entry (title,
// id, extractor_key, ie_key, duration, webpage_url, url, playlist_index), at
// the answer's level and in its entries, and drops everything else before it
// takes memory.
bool is_entry_member(int depth, const std::string& key);

// One record of the engine as an entry.
VideoEntry entry_from_record(const nlohmann::json& record);

// A non-empty "entries" list gives its non-null elements in order (each
// without a "playlist_index" of its own takes its place in that list, nulls
// counted, as the engine numbers items); a list ("_type": "playlist")
// without entries gives none; anything else means the answer itself is the
// one entry. `source_url` is the analysed link: the entries of a list that
// share their link are marked (VideoEntry::shares_link).
std::vector<VideoEntry> entries_from_answer(const nlohmann::json& answer, const std::string& source_url = {});

// Sets shares_link on each entry of a list whose download link another entry
// has too, or is `source_url` itself (the analysed page is a list).
void mark_shared_links(std::vector<VideoEntry>& entries, const std::string& source_url);

// Download link: "webpage_url", else "url", else the link it was found
// through (source_link), else `source_url`.
std::string download_link(const VideoEntry& e, const std::string& source_url);

// The item of its page's list to which the download of the entry must be
// restricted: its place, when its link leads to a page of several videos
// (whatever link the user pasted: after a redirect or a short link the
// entries share the resolved page's link, not the pasted one). Without it
// the engine would fetch every video of the page for each of them.
std::optional<int> playlist_item_for(const VideoEntry& e);

// The videos found, and the line the engine logged and went on from (its
// answer complete nonetheless), or empty.
struct Listing {
    std::vector<VideoEntry> entries;
    std::string logged_error;
};

// The password ask of an engine line (classify_engine_line()).
PasswordAsk password_ask(const std::string& engine_text);

// The analysis job: the engine's answer for `url` as entries, or why there
// is none. A `video_password`, and a link with user info, reach the engine
// only through private options (jobs/private_options.h) in a folder made in
// `private_parent`; the entries carry the password for their download.
// `engine_outdated`: a failure the engine's age may explain says so.
using FetchResult = std::variant<Listing, AnalysisFailure>;
FetchResult fetch_info(const Engine& engine, const std::string& url, const BrowserCookies& browser_cookies,
                       const std::string& cookie_file, const FfmpegPlace& ffmpeg,
                       const std::string& video_password = {}, const std::filesystem::path& private_parent = {},
                       bool engine_outdated = false);

// The videos of several links, each once, in the order of the links and of
// their answers: an entry that an earlier link listed already (the same
// extractor and id, or without an id the same download link) is left out.
void add_new_entries(std::vector<VideoEntry>& list, std::vector<VideoEntry> found);

}  // namespace vt
