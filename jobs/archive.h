// The remembered downloads: "VT-Archiv.txt" beside the settings file, one
// line per delivered video (UTF-8, "\n" line ends, fields separated by a
// tab):
//   link  path  extractor  id  size  mtime
// the video's page (or media link), the full path of the file it became, the
// engine's extractor key and id of the video (either may be empty), and that
// file's size in bytes and last write time (the file clock's ticks) at
// delivery. Lines of the older form "link<TAB>path" are read too. An
// analysis reads the file to tell the videos that are already in their files
// from the new ones; a download run appends a line as each video is
// delivered. The file is a convenience: one that cannot be read or written
// costs only the memory of what was loaded, never a message or a run.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/files.h"
#include "jobs/program_paths.h"
#include "jobs/video_entry.h"

namespace vt {

inline constexpr const char* ARCHIVE_FILE_NAME = "VT-Archiv.txt";
// The newest lines kept. At about 300 bytes a line, 30 MB: read by every
// analysis, well within what a 10,000-item list costs anyway.
inline constexpr std::size_t ARCHIVE_MAX_LINES = 100000;
// A larger file is not one the program wrote: it is not read.
inline constexpr std::uint64_t ARCHIVE_MAX_BYTES = 256u << 20;

std::filesystem::path archive_file(const AppPaths& paths);

// A delivered file as it was when it was delivered: a file of another size
// or written at another time at that path is another file (a later video
// that took the name, a copy the user put there).
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t mtime = 0;  // last write time, in ticks of std::filesystem's file clock
    bool operator==(const FileStamp&) const = default;
};

// The stamp of the regular file at `file` now; none for anything else.
std::optional<FileStamp> stamp_of(const std::filesystem::path& file);

struct ArchiveLine {
    ArchiveLine() = default;
    ArchiveLine(std::string link_, std::string path_, std::string extractor_ = {}, std::string id_ = {},
                std::optional<FileStamp> stamp_ = {})
        : link(std::move(link_)), path(std::move(path_)), extractor(std::move(extractor_)), id(std::move(id_)),
          stamp(stamp_) {}

    std::string link;
    std::string path;       // absolute, UTF-8
    std::string extractor;  // the engine's extractor key; may be empty
    std::string id;         // the engine's id of the video; may be empty
    // None: a line of the older form, which knows only link and path.
    std::optional<FileStamp> stamp;
};

// Pure: the lines of the file's text, oldest first, in one pass. A last line
// without its line end (torn by a crash while it was written) is ignored,
// and so is every unreadable line: not UTF-8, neither two fields nor six,
// an empty link, a path that is not absolute, a size or time that is not a
// whole number.
std::vector<ArchiveLine> parse_archive(std::string_view text);

// Pure: the line for the file, or an empty text when the fields cannot make
// one readable line (a tab or a line end inside one, an empty link, a path
// that is not absolute, text that is not UTF-8).
std::string archive_line(const ArchiveLine& line);

// The key of a remembered path for hashing: equal exactly for paths that
// name the same file as the platform compares names: byte for byte on
// POSIX, without regard to case on Windows (as Windows itself does, with
// its own table of letter cases). Platform files archive_posix.cpp /
// archive_win.cpp.
std::string archive_path_key(std::string_view path);

// read_regular_file() and append_regular_file(): base/files.h.

// Pure, linear: the lines to keep when the file is shortened to at most
// `keep` lines: the newest ones, and of the same video remembered in the
// same file several times only the newest line.
std::vector<ArchiveLine> newest_lines(std::vector<ArchiveLine> lines, std::size_t keep);

// The link by which a video is remembered: the entry's page link, else its
// media link, without the data the engine smuggles into links of a list;
// empty when it has neither.
std::string archive_link(const VideoEntry& e);

// The archive as an analysis needs it: the files each video became. Built
// in one pass over the lines; a video and a path remembered many times are
// kept once (the newest line).
class ArchiveIndex {
public:
    ArchiveIndex() = default;
    explicit ArchiveIndex(const std::vector<ArchiveLine>& lines);
    // Whether the entry's video is in a file it was delivered as, still as it
    // was delivered: its own line (its page, extractor and id) names a file
    // of the remembered size and time. A line of the older form counts while
    // a file is at its path, but only for an entry that its link alone tells
    // apart (not one of a page of several videos). A video of such a page
    // without an id is never known.
    bool delivered(const VideoEntry& e) const;
    bool empty() const { return videos_.empty() && old_links_.empty(); }

private:
    struct Remembered {
        std::string path;
        std::optional<FileStamp> stamp;
    };
    std::unordered_map<std::string, std::vector<Remembered>> videos_;    // identity -> its files
    std::unordered_map<std::string, std::vector<Remembered>> old_links_; // link -> files of older lines
};

// Reads the archive; a missing or unreadable file, or one that is not a
// regular file, is an empty one.
ArchiveIndex read_archive(const std::filesystem::path& file);

// Which of the entries are delivered already, in their order.
std::vector<bool> known_entries(const std::vector<VideoEntry>& entries, const ArchiveIndex& archive);

// How long an analysis waits for the archive once the engine has answered.
// Reading 100,000 lines and looking at their files takes well under a second
// on a local disk.
inline constexpr std::chrono::milliseconds ARCHIVE_PATIENCE{10000};

// The archive as one analysis asks it, on a detached thread of its own: it
// is read while the engine works, and which entries are delivered is found
// there too (every remembered file is looked at). The analysis never waits
// for it longer than its patience, nor after the user ended the job: an
// archive on a share that stalls, or files there, leave the archive unused
// (nothing is "schon geladen"), and the thread ends whenever the share
// answers.
class ArchiveLookup {
public:
    // Starts `read` (read_archive of the file, in the program) at once.
    explicit ArchiveLookup(std::function<ArchiveIndex()> read);
    explicit ArchiveLookup(const std::filesystem::path& file);
    ~ArchiveLookup();
    ArchiveLookup(const ArchiveLookup&) = delete;
    ArchiveLookup& operator=(const ArchiveLookup&) = delete;

    // known_entries for `entries`, or all false when the answer has not come
    // within `patience` or `ended()` turned true meanwhile.
    std::vector<bool> known(std::vector<VideoEntry> entries, const std::function<bool()>& ended,
                            std::chrono::milliseconds patience = ARCHIVE_PATIENCE);

private:
    struct State;
    std::shared_ptr<State> state_;
};

// Appends the lines of one download run (on its thread). Each line is
// written as its video is delivered, so that a crash loses at most the line
// being written. Every failure is silent.
class ArchiveWriter {
public:
    // For a run of `expected` videos: a file whose last line is torn, or
    // that would grow past ARCHIVE_MAX_LINES during the run, is first
    // rewritten (into a new file that then replaces it in one step) with its
    // newest readable lines.
    ArchiveWriter(std::filesystem::path file, std::size_t expected);
    // The entry's video is now in `delivered`, as it is at this moment.
    void remember(const VideoEntry& e, const std::filesystem::path& delivered);

private:
    // Rewrites the file with at most `keep` of its newest lines.
    void shorten(std::vector<ArchiveLine> lines, std::size_t keep);

    std::filesystem::path file_;
    std::size_t lines_ = 0;  // complete lines in the file
};

}  // namespace vt
