// The one owner of a download run's private folder ".vintaro-arbeit-…"
// inside the target folder: made with a lock file in it that the live run
// holds, removed exactly once with all it holds, by whichever thread lets
// go of it last or asks first. Folders of runs whose program was killed
// (their lock no longer held) are removed when the next run into that
// target folder starts; a live run's folder is never touched.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>

#include "jobs/file_lock.h"

namespace vt {

class WorkFolder {
public:
    // Removes the abandoned work folders in `target`, then makes a new one
    // and locks it. Null when none can be made.
    static std::shared_ptr<WorkFolder> create(const std::filesystem::path& target);
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Removes the folder and all it holds; symbolic links in it are removed,
    // never followed. An engine that was just ended may still hold a file
    // (Windows): with `patient`, a few more tries for a short while (never
    // on the UI thread). True once it is gone; later calls do nothing.
    bool remove(bool patient = true);

    static constexpr const char* kPrefix = ".vintaro-arbeit-";
    static constexpr const char* kLockName = ".lock";

private:
    explicit WorkFolder(std::filesystem::path path, FileLock lock) : path_(std::move(path)), lock_(std::move(lock)) {}

    const std::filesystem::path path_;
    std::mutex mutex_;
    FileLock lock_;
    bool removed_ = false;
};

// Removes each folder "<kPrefix>…" directly in `target` whose lock file no
// process holds (or that has none). Folders only: a symbolic link of that
// name is left alone.
void remove_abandoned_work_folders(const std::filesystem::path& target);

}  // namespace vt
