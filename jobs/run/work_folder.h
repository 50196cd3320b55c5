// The one owner of a download run's private folder ".vintaro-arbeit-1a2b3c4d"
// inside the target folder: made with a lock file in it that the live run
// holds and a marker file that says whose it is, removed exactly once with
// all it holds, by whichever thread lets go of it last or asks first.
// Folders of runs whose program was killed are removed when the next run
// into that target folder starts, but only what the program can prove is
// its own and dead: a name of exactly that pattern, its marker, and a lock
// the sweep can take. A live run's folder, a user's folder of a similar
// name, and any folder on a file system without locks are never touched.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>

#include "jobs/run/file_lock.h"

namespace vt {

class WorkFolder {
public:
    // Removes the abandoned work folders in `target`, then makes a new one,
    // locks it where the file system keeps locks (the lock guards against
    // another run's sweep; it is no condition of writing) and marks it. Null
    // when none can be made; a folder made for a failed attempt is removed
    // again.
    // With `Access::user_only` only the user who runs the program may enter
    // it (make_private_folder()): for what must stay theirs, such as a copy
    // of their cookie file.
    enum class Access { as_parent, user_only };
    static std::shared_ptr<WorkFolder> create(const std::filesystem::path& target, Access access = Access::as_parent);
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Removes the folder and all it holds; symbolic links in it are removed,
    // never followed. An engine that was just ended may still hold a file
    // (Windows): with `patient`, a few more tries for a short while (never
    // on the UI thread). True once it is gone; later calls do nothing.
    bool remove(bool patient = true);

    static constexpr const char* kPrefix = ".vintaro-arbeit-";  // then 8 hex digits
    static constexpr const char* kLockName = ".lock";
    static constexpr const char* kMarkerName = ".vintaro-downloader";
    static constexpr const char* kMarkerText =
        "Arbeitsordner von Vintaro-Downloader. Er wird entfernt, sobald sein Download endet.\n";

private:
    explicit WorkFolder(std::filesystem::path path, FileLock lock) : path_(std::move(path)), lock_(std::move(lock)) {}

    const std::filesystem::path path_;
    std::mutex mutex_;
    FileLock lock_;
    bool removed_ = false;
};

// Removes each folder directly in `target` that is a work folder of a run
// that has ended: named kPrefix and eight hex digits, holding kMarkerName
// (a file, with kMarkerText), and a lock file that this sweep can lock
// (or none). Folders only: a symbolic link of that name is left alone.
void remove_abandoned_work_folders(const std::filesystem::path& target);

}  // namespace vt
