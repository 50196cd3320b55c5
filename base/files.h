// The file-system steps several layers share: what counts as a link that
// removal must never follow, what counts as a folder of its own, the names
// of temporary files and folders, and how a file is replaced so that a
// reader never sees half of it.
#pragma once

#include <cstdio>
#include <filesystem>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace vt {

// A symbolic link, or on Windows any reparse point (a junction too, which
// needs no privilege to make): removed itself, never followed. The platform's
// file (files_posix.cpp, files_win.cpp) decides.
bool is_link(const std::filesystem::path& p);

// A symbolic link, or on Windows a junction or another reparse point that
// names another file (a name surrogate). Unlike is_link(), a file that is
// only kept elsewhere (a cloud placeholder of OneDrive) is none: it is the
// user's file, to be read and replaced as any.
bool is_symbolic_link(const std::filesystem::path& p);

// A folder that is no link and no junction.
bool is_real_folder(const std::filesystem::path& p);

// A fresh name for a temporary file or folder: `prefix`, then `hex_digits`
// random lower-case hex digits, then `suffix` ("<prefix>3f09a1c25b7e<suffix>").
// The one maker of such names: unique enough for several program instances
// at once, and each caller still creates its file or folder exclusively and
// takes another name when this one is taken.
std::string temp_name(std::string_view prefix, std::string_view suffix = {}, unsigned hex_digits = 12);

// Replacing a file in one step, for every file the program replaces (its
// settings, the remembered downloads, the engine's program), with one
// durability policy: the new file's data reaches the disk before it takes
// the old one's place (fsync, FlushFileBuffers), and so does the rename
// (POSIX: the folder is synced after it; Windows: MOVEFILE_WRITE_THROUGH).
// After a crash or a power cut the name holds the old file or the whole new
// one. The platform's file (files_posix.cpp, files_win.cpp) does the calls.

// Creates `path` as a new file for writing (POSIX O_EXCL, 0666 less the
// umask; Windows CREATE_NEW): fails with std::errc::file_exists when
// anything is there already, a link too, which is never followed.
std::FILE* create_new_file(const std::filesystem::path& path, std::error_code& ec);

// Writes the file's data through to the disk and closes it, also when that
// fails.
bool flush_and_close(std::FILE* file, std::error_code& ec);

// Renames the written and closed file `from` over `to` in one step (an
// existing `to` is replaced; POSIX rename, Windows MoveFileExW with
// MOVEFILE_REPLACE_EXISTING), written through to the disk.
bool replace_file(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& ec);

// Writes `bytes` to a new temporary file beside `target` (same folder,
// "<name>.tmp-<hex>", made as above) and replaces `target` with it: a
// reader sees the old file or the new one, never a half-written one, and a
// full disk leaves the old file whole. `before_replace`, when given, runs
// after the temporary file is written and before the rename; when it returns
// false nothing is replaced. False on any failure; the temporary file never
// stays behind; does not create a missing folder. Never throws.
bool replace_file(const std::filesystem::path& target, std::string_view bytes,
                  const std::function<bool()>& before_replace = nullptr);

// Whether read_regular_file() follows a symbolic link in the file's place.
enum class Links { refused, followed };

// The whole content of `file` if it is a regular file of at
// most `max_bytes`; nothing for anything else. A FIFO, a device or a socket
// is never read and never waited for (opened without blocking, its type
// checked on the handle before any read); a symbolic link (is_symbolic_link())
// in the file's place is never followed, in either function, unless `links`
// says so. Reading leaves the file's time stamps as they were
// where the system lets a reader ask for it (Linux' O_NOATIME for the file's
// owner).
std::optional<std::string> read_regular_file(const std::filesystem::path& file, std::uint64_t max_bytes,
                                             Links links = Links::refused);
// Appends `text` to `file` (made when missing) if it is a regular file;
// false when it could not be written whole.
bool append_regular_file(const std::filesystem::path& file, std::string_view text);

// Makes the folder `folder` (its parent must exist) that only the user who
// runs the program may enter: mode 0700 on POSIX, on Windows a protected
// access list that grants that user alone full control, given at creation,
// so that it never exists with wider rights. `taken`: something of that
// name was there already. False on any failure.
bool make_private_folder(const std::filesystem::path& folder, bool& taken);
}  // namespace vt
