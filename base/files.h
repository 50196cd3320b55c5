// The file-system steps several layers share: what counts as a link that
// removal must never follow, what counts as a folder of its own, the names
// of temporary files and folders, and how a file is replaced so that a
// reader never sees half of it.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

namespace vt {

// A symbolic link, or on Windows any reparse point (a junction too, which
// needs no privilege to make): removed itself, never followed. The platform's
// file (files_posix.cpp, files_win.cpp) decides.
bool is_link(const std::filesystem::path& p);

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

}  // namespace vt
