// The remembered downloads: "VT-Archiv.txt" beside the settings file, one
// line per delivered video, its link and the full path of the file it became,
// separated by a tab (UTF-8, "\n" line ends). An analysis reads it to tell the
// videos that are already in their files from the new ones; a download run
// appends a line as each video is delivered. The file is a convenience: one
// that cannot be read or written costs only the memory of what was loaded,
// never a message or a run.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "jobs/analysis.h"
#include "jobs/paths.h"

namespace vt {

inline constexpr const char* ARCHIVE_FILE_NAME = "VT-Archiv.txt";
// The newest lines kept. At about 150 bytes a line, 15 MB: read by every
// analysis, well within what a 10,000-item list costs anyway.
inline constexpr std::size_t ARCHIVE_MAX_LINES = 100000;

std::filesystem::path archive_file(const AppPaths& paths);

struct ArchiveLine {
    std::string link;
    std::string path;  // absolute, UTF-8
};

// Pure: the lines of the file's text, oldest first. A last line without its
// line end (torn by a crash while it was written) is ignored, and so is every
// unreadable line: not UTF-8, not exactly one tab, an empty link or a path
// that is not absolute.
std::vector<ArchiveLine> parse_archive(std::string_view text);

// Pure: "link<TAB>path\n", or an empty text when the two cannot make one
// readable line (a tab or a line end inside either, an empty link, a path
// that is not absolute, text that is not UTF-8).
std::string archive_line(const ArchiveLine& line);

// Whether two remembered paths name the same file as the platform compares
// names: exactly on POSIX, without regard to case on Windows (as Windows
// itself does, with its own table of letter cases). Platform files
// archive_posix.cpp / archive_win.cpp.
bool same_archive_path(std::string_view a, std::string_view b);

// Pure: the lines to keep when the file is shortened to at most `keep`
// lines: the newest ones, and of the same video remembered in the same file
// several times only the newest line.
std::vector<ArchiveLine> newest_lines(std::vector<ArchiveLine> lines, std::size_t keep);

// The link by which a video is remembered: the entry's page link, else its
// media link, without the data the engine smuggles into links of a list;
// empty when it has neither.
std::string archive_link(const VideoEntry& e);

// The archive as an analysis needs it: the files each link became.
class ArchiveIndex {
public:
    ArchiveIndex() = default;
    explicit ArchiveIndex(const std::vector<ArchiveLine>& lines);
    // Whether the link's video is in a remembered file that still exists: a
    // file the user deleted or moved makes the video new again.
    bool delivered(const std::string& link) const;
    std::size_t links() const { return files_.size(); }

private:
    std::unordered_map<std::string, std::vector<std::string>> files_;
};

// Reads the archive; a missing or unreadable file is an empty one.
ArchiveIndex read_archive(const std::filesystem::path& file);

// Which of the entries are delivered already, in their order.
std::vector<bool> known_entries(const std::vector<VideoEntry>& entries, const ArchiveIndex& archive);

// "{n} Video(s) gefunden, davon {k} schon geladen (nicht ausgewählt). ..."
// for k > 0, else the usual text of an analysis.
std::string found_status_with_known(std::size_t count, std::size_t known);
// Appended to the label of an entry that is delivered already.
inline constexpr const char* KNOWN_SUFFIX = " \u2013 schon geladen";

// Appends the lines of one download run (on its thread). Each line is
// written and flushed as its video is delivered, so that a crash loses at
// most the line being written. Every failure is silent.
class ArchiveWriter {
public:
    // For a run of `expected` videos: a file whose last line is torn, or
    // that would grow past ARCHIVE_MAX_LINES during the run, is first
    // rewritten (into a new file that then replaces it in one step) with its
    // newest readable lines.
    ArchiveWriter(std::filesystem::path file, std::size_t expected);
    void remember(const std::string& link, const std::filesystem::path& delivered);

private:
    // Rewrites the file with at most `keep` of its newest lines.
    void shorten(std::vector<ArchiveLine> lines, std::size_t keep);

    std::filesystem::path file_;
    std::size_t lines_ = 0;  // complete lines in the file
};

}  // namespace vt
