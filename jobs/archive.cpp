#include "jobs/archive.h"

#include <algorithm>
#include <fstream>
#include <system_error>
#include <unordered_set>

#include "base/files.h"
#include "base/utf8.h"

namespace vt {

namespace fs = std::filesystem;

fs::path archive_file(const AppPaths& paths) { return paths.ROOT_DIR / ARCHIVE_FILE_NAME; }

namespace {

bool absolute_path_text(std::string_view path) { return !path.empty() && u8path_of(std::string(path)).is_absolute(); }

// One line without its line end; nothing when it is unreadable.
bool read_line(std::string_view line, ArchiveLine& out) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // written by an editor on Windows
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos || tab == 0 || line.find('\t', tab + 1) != std::string_view::npos) return false;
    if (!is_valid_utf8(line)) return false;
    const std::string_view path = line.substr(tab + 1);
    if (!absolute_path_text(path)) return false;
    out.link.assign(line.substr(0, tab));
    out.path.assign(path);
    return true;
}

std::string read_whole(const fs::path& file, bool& ok) {
    std::ifstream in(file, std::ios::binary);
    ok = static_cast<bool>(in);
    if (!ok) return {};
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ok = !in.bad();
    return ok ? text : std::string();
}

size_t complete_lines(std::string_view text) {
    size_t n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

}  // namespace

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
    auto one_field = [](const std::string& s) { return s.find_first_of("\t\r\n") == std::string::npos; };
    if (line.link.empty() || !one_field(line.link) || !one_field(line.path) || !absolute_path_text(line.path) ||
        !is_valid_utf8(line.link) || !is_valid_utf8(line.path))
        return {};
    return line.link + '\t' + line.path + '\n';
}

std::vector<ArchiveLine> newest_lines(std::vector<ArchiveLine> lines, std::size_t keep) {
    // From the newest back: a line is kept unless a newer kept line names the
    // same video in the same file.
    std::vector<ArchiveLine> kept;
    std::unordered_map<std::string, std::vector<size_t>> by_link;
    for (size_t i = lines.size(); i-- > 0 && kept.size() < keep;) {
        auto& seen = by_link[lines[i].link];
        bool again = false;
        for (size_t k : seen) again = again || same_archive_path(kept[k].path, lines[i].path);
        if (again) continue;
        seen.push_back(kept.size());
        kept.push_back(std::move(lines[i]));
    }
    return {std::make_move_iterator(kept.rbegin()), std::make_move_iterator(kept.rend())};
}

std::string archive_link(const VideoEntry& e) {
    std::string link = !e.webpage_url.empty() ? e.webpage_url : e.url;
    // The engine appends data for itself to a link it found in a list
    // ("https://x/a.mp4#__youtubedl_smuggle=%7B...%7D"): no part of the
    // video's identity, and spelled differently by other engine versions.
    if (const size_t at = link.find("#__youtubedl_smuggle="); at != std::string::npos) link.resize(at);
    return link;
}

ArchiveIndex::ArchiveIndex(const std::vector<ArchiveLine>& lines) {
    files_.reserve(lines.size());
    for (const ArchiveLine& line : lines) {
        auto& paths = files_[line.link];
        bool again = false;
        for (const auto& p : paths) again = again || same_archive_path(p, line.path);
        if (!again) paths.push_back(line.path);
    }
}

bool ArchiveIndex::delivered(const std::string& link) const {
    if (link.empty()) return false;
    auto it = files_.find(link);
    if (it == files_.end()) return false;
    for (const std::string& path : it->second) {
        std::error_code ec;
        if (fs::is_regular_file(u8path_of(path), ec)) return true;
    }
    return false;
}

ArchiveIndex read_archive(const fs::path& file) {
    try {
        bool ok = false;
        const std::string text = read_whole(file, ok);
        return ok ? ArchiveIndex(parse_archive(text)) : ArchiveIndex();
    } catch (...) {
        // Out of memory for a giant file, say: an empty archive.
        return {};
    }
}

std::vector<bool> known_entries(const std::vector<VideoEntry>& entries, const ArchiveIndex& archive) {
    std::vector<bool> known;
    known.reserve(entries.size());
    for (const VideoEntry& e : entries) known.push_back(archive.links() > 0 && archive.delivered(archive_link(e)));
    return known;
}

std::string found_status_with_known(std::size_t count, std::size_t known) {
    if (known == 0) return found_status(count);
    return std::to_string(count) + " Video(s) gefunden, davon " + std::to_string(known) +
           " schon geladen (nicht ausgewählt). Auswahl kann mit Leertaste geaendert werden.";
}

ArchiveWriter::ArchiveWriter(fs::path file, std::size_t expected) : file_(std::move(file)) {
    try {
        bool ok = false;
        const std::string text = read_whole(file_, ok);
        if (!ok) return;  // none yet, or unreadable: appending will tell
        lines_ = complete_lines(text);
        const bool torn = !text.empty() && text.back() != '\n';
        const std::size_t room = std::min(expected, ARCHIVE_MAX_LINES / 2);
        if (torn || lines_ + room > ARCHIVE_MAX_LINES) shorten(parse_archive(text), ARCHIVE_MAX_LINES - room);
    } catch (...) {
    }
}

void ArchiveWriter::shorten(std::vector<ArchiveLine> lines, std::size_t keep) {
    lines = newest_lines(std::move(lines), keep);
    std::string text;
    for (const ArchiveLine& line : lines) text += archive_line(line);
    if (!replace_file(file_, text)) return;
    lines_ = lines.size();
}

void ArchiveWriter::remember(const std::string& link, const fs::path& delivered) {
    try {
        const std::string line = archive_line({link, u8string_of(delivered)});
        if (line.empty()) return;
        if (lines_ + 1 > ARCHIVE_MAX_LINES) {
            bool ok = false;
            const std::string text = read_whole(file_, ok);
            if (ok) shorten(parse_archive(text), ARCHIVE_MAX_LINES - 1);
        }
        std::ofstream out(file_, std::ios::binary | std::ios::app);
        out << line;
        out.flush();
        if (out) ++lines_;
    } catch (...) {
    }
}

}  // namespace vt
