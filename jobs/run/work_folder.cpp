#include "jobs/run/work_folder.h"

#include <chrono>
#include <fstream>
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

// ".vintaro-arbeit-" and eight lower-case hex digits, as create() names them.
bool is_work_folder_name(const std::string& name) {
    const std::string prefix = WorkFolder::kPrefix;
    if (name.size() != prefix.size() + 8 || name.rfind(prefix, 0) != 0) return false;
    return name.find_first_not_of("0123456789abcdef", prefix.size()) == std::string::npos;
}

bool has_marker(const fs::path& folder) {
    const fs::path marker = folder / WorkFolder::kMarkerName;
    std::error_code ec;
    if (is_link(marker) || fs::symlink_status(marker, ec).type() != fs::file_type::regular) return false;
    const std::string want = WorkFolder::kMarkerText;
    std::ifstream in(marker, std::ios::binary);
    std::string text(want.size() + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text == want;
}

bool write_marker(const fs::path& folder) {
    std::ofstream out(folder / WorkFolder::kMarkerName, std::ios::binary);
    out << WorkFolder::kMarkerText;
    out.close();
    return !out.fail();
}

}  // namespace

void remove_abandoned_work_folders(const fs::path& target) {
    std::error_code ec;
    for (fs::directory_iterator it(target, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path folder = it->path();
        if (!is_work_folder_name(u8string_of(folder.filename())) || !is_real_folder(folder) || !has_marker(folder))
            continue;
        // Holding its lock, it is ours to remove: its run cannot be alive,
        // and a run starting with this name now fails to lock and takes
        // another name. Where the file system keeps no locks, nothing
        // proves that its run has ended: it stays.
        FileLock lock = FileLock::try_take(folder / WorkFolder::kLockName);
        if (!lock.held()) continue;
#ifdef _WIN32
        lock.release();  // Windows removes no file that is open
#endif
        remove_tree(folder);
    }
}

std::shared_ptr<WorkFolder> WorkFolder::create(const fs::path& target, Access access) {
    remove_abandoned_work_folders(target);
    for (int attempt = 0; attempt < 8; ++attempt) {
        const fs::path folder = target / temp_name(kPrefix, {}, 8);
        if (access == Access::user_only) {
            bool taken = false;
            if (!make_private_folder(folder, taken)) {
                if (taken) continue;
                return nullptr;
            }
        } else {
            std::error_code ec;
            if (!fs::create_directory(folder, ec)) {
                if (ec) return nullptr;
                continue;  // the name is taken
            }
        }
        // Without locks (NFS without its lock service) the run still gets
        // its folder: the lock only keeps another run's sweep away, and a
        // sweep that cannot lock removes nothing.
        FileLock lock = FileLock::try_take(folder / kLockName);
        if ((lock.held() || lock.unsupported()) && is_real_folder(folder) && write_marker(folder))
            return std::shared_ptr<WorkFolder>(new WorkFolder(folder, std::move(lock)));
        // Nothing of a failed attempt stays.
        lock.release();
        remove_tree(folder);
        return nullptr;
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
