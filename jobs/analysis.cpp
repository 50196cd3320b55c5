#include "jobs/analysis.h"

#include <cmath>
#include <cstdio>

namespace vt {

// The keys the program reads from an entry. A list page of tens of
// thousands of videos would otherwise keep every field the engine sent
// (a dozen per entry, mostly null) for as long as the list is shown.
static constexpr const char* kEntryKeys[] = {"title", "id", "duration", "webpage_url", "url", "playlist_index"};

bool is_entry_member(int depth, const std::string& key) {
    if (depth == 1 && key == "entries") return true;
    if (depth != 1 && depth != 3) return true;  // inside a kept value
    for (const char* k : kEntryKeys)
        if (key == k) return true;
    return false;
}

std::vector<VideoEntry> entries_from_answer(nlohmann::json answer) {
    std::vector<VideoEntry> out;
    if (answer.is_object()) {
        auto it = answer.find("entries");
        if (it != answer.end() && it->is_array() && !it->empty()) {
            out.reserve(it->size());
            for (auto& e : *it)
                if (!e.is_null()) out.push_back(std::move(e));
            return out;
        }
    }
    out.push_back(std::move(answer));
    return out;
}

std::string text_of(const VideoEntry& e, const char* key) {
    if (!e.is_object()) return {};
    auto it = e.find(key);
    if (it == e.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return it->dump();
    return {};
}

static std::string title_or(const VideoEntry& e, const char* fallback) {
    std::string t = text_of(e, "title");
    if (t.empty()) t = text_of(e, "id");
    return t.empty() ? fallback : t;
}

std::string entry_label(const VideoEntry& e) {
    std::string title = title_or(e, "Unbenanntes Video");
    if (!e.is_object()) return title;
    auto it = e.find("duration");
    if (it == e.end() || !it->is_number()) return title;
    double d = it->get<double>();
    // Only a real length is shown; a hostile or broken value (negative,
    // beyond any video, not finite) gives the title alone.
    if (!std::isfinite(d) || d <= 0 || d > 1e12) return title;
    // Whole seconds, fraction dropped; minutes are not folded into hours.
    long long secs = static_cast<long long>(d);
    char buf[64];
    std::snprintf(buf, sizeof buf, " (%lld:%02lld Min.)", secs / 60, secs % 60);
    return title + buf;
}

std::string entry_title(const VideoEntry& e) { return title_or(e, "Video"); }

std::string download_link(const VideoEntry& e, const std::string& source_url) {
    std::string link = text_of(e, "webpage_url");
    if (link.empty()) link = text_of(e, "url");
    return link.empty() ? source_url : link;
}

std::optional<int> playlist_item_for(const VideoEntry& e, const std::string& link, const std::string& source_url) {
    if (link != source_url || !e.is_object()) return std::nullopt;
    auto it = e.find("playlist_index");
    if (it == e.end() || !it->is_number_integer()) return std::nullopt;
    long long idx = it->get<long long>();
    if (idx < 1 || idx > 1000000000) return std::nullopt;
    return static_cast<int>(idx);
}

std::string found_status(size_t count) {
    return std::to_string(count) +
           " Video(s) gefunden und ausgewaehlt. Auswahl kann mit Leertaste geaendert werden.";
}

}  // namespace vt
