#include "jobs/archive.h"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "jobs/links.h"
#include "base/files.h"
#include "base/utf8.h"

namespace vt {

namespace fs = std::filesystem;

fs::path archive_file(const AppPaths& paths) { return paths.ROOT_DIR / ARCHIVE_FILE_NAME; }

namespace {

bool absolute_path_text(std::string_view path) { return !path.empty() && u8path_of(std::string(path)).is_absolute(); }

template <class Int>
bool whole_number(std::string_view text, Int& out) {
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// One line without its line end; nothing when it is unreadable.
bool read_line(std::string_view line, ArchiveLine& out) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // written by an editor on Windows
    std::string_view fields[6];
    std::size_t count = 0;
    for (std::size_t start = 0;;) {
        const std::size_t tab = line.find('\t', start);
        if (count == std::size(fields)) return false;  // too many
        fields[count++] = line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    if (count != 2 && count != 6) return false;
    // UTF-8 first: a path that is not cannot even be made on Windows.
    if (fields[0].empty() || !is_valid_utf8(line) || !absolute_path_text(fields[1])) return false;
    out.stamp.reset();
    if (count == 6) {
        FileStamp stamp;
        if (!whole_number(fields[4], stamp.size) || !whole_number(fields[5], stamp.mtime)) return false;
        out.stamp = stamp;
    }
    out.link.assign(fields[0]);
    out.path.assign(fields[1]);
    out.extractor.assign(count == 6 ? fields[2] : std::string_view());
    out.id.assign(count == 6 ? fields[3] : std::string_view());
    return true;
}

size_t complete_lines(std::string_view text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

// Tabs never stand inside a field: the key of one video of one page.
std::string identity_key(std::string_view link, std::string_view extractor, std::string_view id) {
    std::string key;
    key.reserve(link.size() + extractor.size() + id.size() + 2);
    key.append(link).append(1, '\t').append(extractor).append(1, '\t').append(id);
    return key;
}

// The key of "this video in this file": a line of the older form is kept
// apart from one of the new form.
std::string line_key(const ArchiveLine& line) {
    std::string key = line.stamp ? identity_key(line.link, line.extractor, line.id) : "\n" + line.link;
    key.append(1, '\n').append(archive_path_key(line.path));
    return key;
}

}  // namespace

std::optional<FileStamp> stamp_of(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    FileStamp stamp;
    stamp.size = fs::file_size(file, ec);
    if (ec) return std::nullopt;
    const fs::file_time_type written = fs::last_write_time(file, ec);
    if (ec) return std::nullopt;
    stamp.mtime = static_cast<std::int64_t>(written.time_since_epoch().count());
    return stamp;
}

std::vector<ArchiveLine> parse_archive(std::string_view text) {
    std::vector<ArchiveLine> lines;
    lines.reserve(complete_lines(text));
    ArchiveLine line;
    for (size_t start = 0;;) {
        const size_t end = text.find('\n', start);
        if (end == std::string_view::npos) break;  // the rest is torn
        if (read_line(text.substr(start, end - start), line)) lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

std::string archive_line(const ArchiveLine& line) {
    auto one_field = [](const std::string& s) { return s.find_first_of("\t\r\n") == std::string::npos && is_valid_utf8(s); };
    if (line.link.empty() || !one_field(line.link) || !one_field(line.path) || !absolute_path_text(line.path) ||
        !one_field(line.extractor) || !one_field(line.id))
        return {};
    std::string text = line.link + '\t' + line.path;
    if (line.stamp)
        text += '\t' + line.extractor + '\t' + line.id + '\t' + std::to_string(line.stamp->size) + '\t' +
                std::to_string(line.stamp->mtime);
    else if (!line.extractor.empty() || !line.id.empty())
        return {};  // the older form has no place for them
    return text + '\n';
}

std::vector<ArchiveLine> newest_lines(std::vector<ArchiveLine> lines, std::size_t keep) {
    // From the newest back: a line is kept unless a newer kept line names the
    // same video in the same file.
    std::vector<ArchiveLine> kept;
    std::unordered_set<std::string> seen;
    for (size_t i = lines.size(); i-- > 0 && kept.size() < keep;)
        if (seen.insert(line_key(lines[i])).second) kept.push_back(std::move(lines[i]));
    return {std::make_move_iterator(kept.rbegin()), std::make_move_iterator(kept.rend())};
}

std::string archive_link(const VideoEntry& e) {
    // A user name and password in the link are never written down.
    std::string link = without_user_info(!e.webpage_url.empty() ? e.webpage_url : e.url);
    // The engine appends data for itself to a link it found in a list
    // ("https://x/a.mp4#__youtubedl_smuggle=%7B...%7D"): no part of the
    // video's identity, and spelled differently by other engine versions.
    if (const size_t at = link.find("#__youtubedl_smuggle="); at != std::string::npos) link.resize(at);
    return link;
}

ArchiveIndex::ArchiveIndex(const std::vector<ArchiveLine>& lines) {
    // Where each video's file stands in its list: a newer line of the same
    // video and path replaces the older one's stamp (the program never
    // writes over a file, so the older file was gone when the newer came).
    std::unordered_map<std::string, std::size_t> slot;
    slot.reserve(lines.size());
    for (const ArchiveLine& line : lines) {
        auto& files = line.stamp ? videos_[identity_key(line.link, line.extractor, line.id)] : old_links_[line.link];
        const auto [at, fresh] = slot.try_emplace(line_key(line), files.size());
        if (fresh)
            files.push_back({line.path, line.stamp});
        else
            files[at->second] = {line.path, line.stamp};
    }
}

bool ArchiveIndex::delivered(const VideoEntry& e) const {
    const std::string link = archive_link(e);
    if (link.empty() || (e.shares_link && e.id.empty())) return false;
    if (auto it = videos_.find(identity_key(link, e.extractor, e.id)); it != videos_.end())
        for (const Remembered& r : it->second)
            if (r.stamp && stamp_of(u8path_of(r.path)) == r.stamp) return true;
    if (e.shares_link) return false;
    if (auto it = old_links_.find(link); it != old_links_.end())
        for (const Remembered& r : it->second) {
            std::error_code ec;
            if (fs::is_regular_file(u8path_of(r.path), ec)) return true;
        }
    return false;
}

ArchiveIndex read_archive(const fs::path& file) {
    try {
        const std::optional<std::string> text = read_regular_file(file, ARCHIVE_MAX_BYTES);
        return text ? ArchiveIndex(parse_archive(*text)) : ArchiveIndex();
    } catch (...) {
        // Out of memory, say: an empty archive.
        return {};
    }
}

std::vector<bool> known_entries(const std::vector<VideoEntry>& entries, const ArchiveIndex& archive) {
    std::vector<bool> known;
    known.reserve(entries.size());
    if (archive.empty()) {
        known.resize(entries.size(), false);
        return known;
    }
    // A list may name one video several times: its files are looked at once.
    std::unordered_map<std::string, bool> asked;
    for (const VideoEntry& e : entries) {
        const std::string key = identity_key(archive_link(e), e.extractor, e.id) + (e.shares_link ? "\t1" : "\t0");
        auto [at, fresh] = asked.try_emplace(key, false);
        if (fresh) at->second = archive.delivered(e);
        known.push_back(at->second);
    }
    return known;
}

struct ArchiveLookup::State {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<std::vector<VideoEntry>> entries;  // the question, once asked
    std::optional<std::vector<bool>> answer;
    bool abandoned = false;  // nobody waits for the answer any more
};

ArchiveLookup::ArchiveLookup(const fs::path& file) : ArchiveLookup([file] { return read_archive(file); }) {}

ArchiveLookup::ArchiveLookup(std::function<ArchiveIndex()> read) : state_(std::make_shared<State>()) {
    // Detached: a read that hangs on a stalled share must not hold the
    // analysis, nor the window when it closes. It holds the state, never
    // this object.
    std::thread([state = state_, read = std::move(read)] {
        try {
            const ArchiveIndex index = read();
            std::unique_lock lock(state->mutex);
            state->changed.wait(lock, [&] { return state->entries || state->abandoned; });
            if (state->abandoned) return;
            std::vector<VideoEntry> entries = std::move(*state->entries);
            lock.unlock();
            std::vector<bool> known = known_entries(entries, index);
            lock.lock();
            state->answer = std::move(known);
        } catch (...) {
            const std::lock_guard lock(state->mutex);
            state->answer = std::vector<bool>();
        }
        state->changed.notify_all();
    }).detach();
}

ArchiveLookup::~ArchiveLookup() {
    {
        const std::lock_guard lock(state_->mutex);
        state_->abandoned = true;
    }
    state_->changed.notify_all();
}

std::vector<bool> ArchiveLookup::known(std::vector<VideoEntry> entries, const std::function<bool()>& ended,
                                       std::chrono::milliseconds patience) {
    const std::size_t count = entries.size();
    std::unique_lock lock(state_->mutex);
    state_->entries = std::move(entries);
    state_->changed.notify_all();
    // In short steps, so that the user's Escape ends the wait at once.
    const auto give_up = std::chrono::steady_clock::now() + patience;
    while (!state_->answer && !ended() && std::chrono::steady_clock::now() < give_up)
        state_->changed.wait_for(lock, std::chrono::milliseconds(50));
    std::vector<bool> known = state_->answer ? std::move(*state_->answer) : std::vector<bool>();
    known.resize(count, false);
    return known;
}

ArchiveWriter::ArchiveWriter(fs::path file, std::size_t expected) : file_(std::move(file)) {
    try {
        const std::optional<std::string> text = read_regular_file(file_, ARCHIVE_MAX_BYTES);
        if (!text) return;  // none yet, or unreadable: appending will tell
        lines_ = complete_lines(*text);
        const bool torn = !text->empty() && text->back() != '\n';
        const std::size_t room = std::min(expected, ARCHIVE_MAX_LINES / 2);
        if (torn || lines_ + room > ARCHIVE_MAX_LINES) shorten(parse_archive(*text), ARCHIVE_MAX_LINES - room);
    } catch (...) {
    }
}

void ArchiveWriter::shorten(std::vector<ArchiveLine> lines, std::size_t keep) {
    lines = newest_lines(std::move(lines), keep);
    std::string text;
    for (const ArchiveLine& line : lines) text += archive_line(line);
    // A link in the file's place is left as it is, and so is what it points to.
    if (!replace_file(file_, text, [this] { return !is_symbolic_link(file_); })) return;
    lines_ = lines.size();
}

void ArchiveWriter::remember(const VideoEntry& e, const fs::path& delivered) {
    try {
        // Taken now, just after the move: the file as it was delivered.
        const std::optional<FileStamp> stamp = stamp_of(delivered);
        if (!stamp) return;
        const std::string line = archive_line({archive_link(e), u8string_of(delivered), e.extractor, e.id, stamp});
        if (line.empty()) return;
        if (lines_ + 1 > ARCHIVE_MAX_LINES)
            if (const auto text = read_regular_file(file_, ARCHIVE_MAX_BYTES))
                shorten(parse_archive(*text), ARCHIVE_MAX_LINES - 1);
        if (append_regular_file(file_, line)) ++lines_;
    } catch (...) {
    }
}

}  // namespace vt
