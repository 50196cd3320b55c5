#include "jobs/work_folder.h"

#include <chrono>
#include <cstdio>
#include <random>
#include <system_error>
#include <thread>
#include <vector>

#include "base/files.h"
#include "base/utf8.h"

namespace vt {

namespace fs = std::filesystem;

namespace {

// Not remove_all(): the C++ library of the Windows build does not tell a
// junction from a folder, and would empty the folder it points to.
bool remove_tree(const fs::path& path) {
    std::error_code ec;
    if (is_real_folder(path)) {
        std::vector<fs::path> entries;
        for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
        for (const fs::path& entry : entries) remove_tree(entry);
    }
    fs::remove(path, ec);  // a link itself, a file, or the folder now empty
    return !fs::exists(fs::symlink_status(path, ec)) && !is_link(path);
}

}  // namespace

void remove_abandoned_work_folders(const fs::path& target) {
    std::error_code ec;
    for (fs::directory_iterator it(target, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path folder = it->path();
        if (u8string_of(folder.filename()).rfind(WorkFolder::kPrefix, 0) != 0 || !is_real_folder(folder)) continue;
        // Holding its lock, it is ours to remove: its run cannot be alive,
        // and a run starting with this name now fails to lock and takes
        // another name.
        FileLock lock = FileLock::try_take(folder / WorkFolder::kLockName);
        if (!lock.held()) continue;
#ifdef _WIN32
        lock.release();  // Windows removes no file that is open
#endif
        remove_tree(folder);
    }
}

std::shared_ptr<WorkFolder> WorkFolder::create(const fs::path& target) {
    remove_abandoned_work_folders(target);
    std::random_device rd;
    for (int attempt = 0; attempt < 8; ++attempt) {
        char name[40];
        std::snprintf(name, sizeof name, "%s%08x", kPrefix, static_cast<unsigned>(rd()));
        const fs::path folder = target / name;
        std::error_code ec;
        if (!fs::create_directory(folder, ec)) {
            if (ec) return nullptr;
            continue;  // the name is taken
        }
        FileLock lock = FileLock::try_take(folder / kLockName);
        if (lock.held() && is_real_folder(folder))
            return std::shared_ptr<WorkFolder>(new WorkFolder(folder, std::move(lock)));
        // Another program's sweep took it between the two steps.
    }
    return nullptr;
}

WorkFolder::~WorkFolder() { remove(false); }

bool WorkFolder::remove(bool patient) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (removed_) return true;
#ifdef _WIN32
    lock_.release();  // Windows removes no file that is open
#endif
    for (int attempt = 0; attempt < (patient ? 10 : 1); ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (remove_tree(path_)) {
            removed_ = true;
            lock_.release();
            return true;
        }
    }
    return false;
}

}  // namespace vt
