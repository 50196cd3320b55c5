#include "jobs/analysis.h"

#include <cmath>
#include <exception>
#include <unordered_map>
#include <unordered_set>

#include "jobs/engine_lines.h"
#include "jobs/links.h"
#include "jobs/private_options.h"

#include "base/utf8.h"

namespace vt {

// The keys the program reads from an entry. A list page of tens of
// thousands of videos would otherwise keep every field the engine sent
// (a dozen per entry, mostly null) while the answer is parsed.
static constexpr const char* kEntryKeys[] = {"title", "id", "extractor_key", "ie_key", "duration",
                                             "webpage_url", "url", "playlist_index"};

bool is_entry_member(int depth, const std::string& key) {
    if (depth == 1 && (key == "entries" || key == "_type")) return true;
    if (depth != 1 && depth != 3) return true;  // inside a kept value
    for (const char* k : kEntryKeys)
        if (key == k) return true;
    return false;
}

namespace {

// Text of a key if it is a non-empty string (numbers, e.g. numeric ids, are
// written in decimal), else empty.
std::string text_of(const nlohmann::json& record, const char* key) {
    auto it = record.find(key);
    if (it == record.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return it->dump();
    return {};
}

double duration_of(const nlohmann::json& record) {
    auto it = record.find("duration");
    if (it == record.end() || !it->is_number()) return 0;
    double d = it->get<double>();
    // Only a real length counts; a hostile or broken value (negative,
    // beyond any video, not finite) is none.
    return std::isfinite(d) && d > 0 && d <= 1e12 ? d : 0;
}

std::optional<int> index_of(const nlohmann::json& record) {
    auto it = record.find("playlist_index");
    if (it == record.end() || !it->is_number_integer()) return std::nullopt;
    long long idx = it->get<long long>();
    if (idx < 1 || idx > 1000000000) return std::nullopt;
    return static_cast<int>(idx);
}

}  // namespace

VideoEntry entry_from_record(const nlohmann::json& record) {
    VideoEntry e;
    if (!record.is_object()) return e;
    // Cleaned once, here: the list, every status text and the file name
    // carry it, and a NUL or U+202E in it must reach none of them.
    e.title = clean_title(text_of(record, "title"));
    e.id = text_of(record, "id");
    // A video's record names its extractor "extractor_key"; a link the
    // engine has not followed yet (a list's flat entry) names the one it
    // would use "ie_key".
    e.extractor = text_of(record, "extractor_key");
    if (e.extractor.empty()) e.extractor = text_of(record, "ie_key");
    e.duration = duration_of(record);
    e.webpage_url = text_of(record, "webpage_url");
    e.url = text_of(record, "url");
    e.playlist_index = index_of(record);
    return e;
}

std::vector<VideoEntry> entries_from_answer(const nlohmann::json& answer, const std::string& source_url) {
    std::vector<VideoEntry> out;
    if (answer.is_object()) {
        auto it = answer.find("entries");
        if (it != answer.end() && it->is_array() && !it->empty()) {
            out.reserve(it->size());
            int place = 0;
            for (const auto& e : *it) {
                ++place;
                if (e.is_null()) continue;
                out.push_back(entry_from_record(e));
                if (!out.back().playlist_index) out.back().playlist_index = place;
            }
            mark_shared_links(out, source_url);
            return out;
        }
        // A list page without entries is an empty list, not a video.
        auto type = answer.find("_type");
        if (type != answer.end() && type->is_string() && *type == "playlist") return out;
    }
    // One video: it shares its link with no other.
    out.push_back(entry_from_record(answer));
    return out;
}

void mark_shared_links(std::vector<VideoEntry>& entries, const std::string& source_url) {
    std::unordered_map<std::string, std::size_t> uses;
    uses.reserve(entries.size());
    for (const VideoEntry& e : entries) ++uses[download_link(e, source_url)];
    for (VideoEntry& e : entries) {
        const std::string link = download_link(e, source_url);
        e.shares_link = uses[link] > 1 || link == source_url;
    }
}

std::string download_link(const VideoEntry& e, const std::string& source_url) {
    if (!e.webpage_url.empty()) return e.webpage_url;
    if (!e.url.empty()) return e.url;
    return e.source_link.empty() ? source_url : e.source_link;
}

namespace {

std::string identity_of(const VideoEntry& e) {
    if (!e.id.empty()) return e.extractor + '\t' + e.id;
    return "\n" + download_link(e, {});
}

}  // namespace

void add_new_entries(std::vector<VideoEntry>& list, std::vector<VideoEntry> found) {
    std::unordered_set<std::string> listed;
    listed.reserve(list.size());
    for (const VideoEntry& e : list) listed.insert(identity_of(e));
    list.reserve(list.size() + found.size());
    // Within one answer nothing is left out: a page may list one video twice,
    // each a place of its own.
    for (VideoEntry& e : found)
        if (!listed.count(identity_of(e))) list.push_back(std::move(e));
}

std::optional<int> playlist_item_for(const VideoEntry& e) {
    if (!e.shares_link) return std::nullopt;
    return e.playlist_index;
}

namespace {

PasswordAsk password_ask_of(LineKind kind) {
    switch (kind) {
        case LineKind::vimeo_password: return PasswordAsk::needed;
        case LineKind::vimeo_wrong_password: return PasswordAsk::wrong;
        default: return PasswordAsk::none;
    }
}

}  // namespace

PasswordAsk password_ask(const std::string& engine_text) {
    // Read as every engine line is (jobs/engine_lines.h).
    return password_ask_of(classify_engine_line(engine_text, {}).kind);
}

FetchResult fetch_info(const Engine& engine, const std::string& url, const BrowserCookies& browser_cookies,
                       const std::string& cookie_file, const FfmpegPlace& ffmpeg, const std::string& video_password,
                       const std::filesystem::path& private_parent, bool engine_outdated) {
    AnalysisFailure failure;
    failure.link = url;
    const auto failed = [&failure](AnalysisProblem problem) {
        failure.problem = problem;
        return failure;
    };
    try {
        EngineOptions opts = build_engine_opts_base(browser_cookies, cookie_file, ffmpeg);
        opts.set(opt::ExtractFlatInPlaylist{});
        std::string link = url;
        std::unique_ptr<PrivateOptions> secret;
        if (needs_private_options({url}, video_password)) {
            const std::filesystem::path parent =
                private_parent.empty() ? std::filesystem::temp_directory_path() : private_parent;
            secret = PrivateOptions::create(parent, {url}, video_password);
            if (!secret) return failed(AnalysisProblem::private_folder);
            opts.set(secret->option());
            link = secret->links_on_command_line().empty() ? std::string() : url;
        }
        const bool cookies_given = opts.get<opt::CookiesFromBrowser>() || opts.get<opt::CookieFile>();
        EngineResult r = engine.probe(link, opts, is_entry_member);
        secret.reset();  // the engine has ended: its files go now
        if (!r.ok) {
            failure.engine_failure = r.failure;
            failure.end = r.end;
            failure.program = u8string_of(engine.exe);
            if (r.failure == EngineFailure::engine_error) {
                failure.engine_line = std::move(r.engine_text);
                failure.line =
                    classify_engine_line(failure.engine_line, {url, engine_outdated, kOnWindows, cookies_given});
                failure.password = password_ask_of(failure.line.kind);
            }
            return failed(AnalysisProblem::engine);
        }
        if (!r.info) return failed(AnalysisProblem::no_information);
        Listing listing{entries_from_answer(*r.info, url), std::move(r.logged_error)};
        for (VideoEntry& e : listing.entries) {
            e.source_link = url;
            e.video_password = video_password;
        }
        return listing;
    } catch (const std::exception& e) {
        failure.fault = fault_of(e);
        return failed(AnalysisProblem::thrown);
    }
}

}  // namespace vt
