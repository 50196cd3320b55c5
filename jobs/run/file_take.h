// The engine's final file, taken over once: opened once without following a
// link anywhere on its way down from the work folder, checked through that
// handle (a regular file with one name, not empty, not open for writing
// where the system can tell), copied from that handle into a new file of
// the program's own, and found to be the same file, unchanged, after the
// copy. Whatever the engine does to its file afterwards (a symbolic link in
// its place, writing on through a descriptor it kept) cannot reach the
// copy, which is what is checked and delivered. The engine's name for the
// file is removed from its folder once the copy is made. Platform code:
// file_take_posix.cpp or file_take_win.cpp, chosen by the build.
#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace vt {

enum class TakeFailure {
    none,
    outside,    // a link, a folder or a device on the way: not a file of the work folder
    not_found,  // nothing of that name
    empty,
    linked,     // the file has other names too (a hard link)
    changed,    // it changed while it was copied
    in_use,     // someone still holds it open for writing
    stopped,    // the run was ended meanwhile
    system,     // reading or writing failed: `error` says why
};

struct Taken {
    TakeFailure failure = TakeFailure::none;
    std::error_code error;
    bool ok() const { return failure == TakeFailure::none; }
};

// Takes `root`/`below`[0]/.../`below`.back() (no part may be a link) into
// `copy`, a file that must not exist yet. `stop` ends a long copy early.
// On any failure nothing is left at `copy`.
Taken take_file(const std::filesystem::path& root, const std::vector<std::filesystem::path>& below,
                const std::filesystem::path& copy, const std::atomic<bool>* stop);

}  // namespace vt
