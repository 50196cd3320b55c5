// Owns the engine and the child processes of the window's jobs. Each job
// gets the engine with a child group of its own, so that ending a job ends
// exactly the engine processes it started (and what they started), and
// shutting down ends them all and refuses new ones. A job's private work
// folder is the job's own (see jobs/run/work_folder.h): the job's thread removes
// it when the job ends, however it ends. The job session asks for a job and
// ends it; it never touches a process or a folder itself.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/ytdlp/engine.h"
#include "engine/net/http.h"
#include "jobs/run/work_folder.h"

namespace vt {

// The work folders of a window's jobs: made by a job's thread, removed by
// the job when it ends, and once more, without waiting, when the window
// closes. Any thread.
class WorkFolders {
public:
    // A private work folder inside `target` (abandoned ones swept first);
    // null when it cannot be made or the window has closed.
    std::shared_ptr<WorkFolder> make(const std::filesystem::path& target,
                                     WorkFolder::Access access = WorkFolder::Access::as_parent);
    // One try to remove each, and no new one from now on.
    void close();

private:
    std::mutex mutex_;
    std::vector<std::weak_ptr<WorkFolder>> folders_;
    bool closed_ = false;
};

// What a job's thread gets: the engine bound to the job's child group, the
// flag that tells it the user ended the job, where its work folder is made,
// and the stop of its transfers (ending the job stops it; never null).
struct Job {
    Engine engine;
    std::shared_ptr<const std::atomic<bool>> ended;
    std::shared_ptr<WorkFolders> work_folders = std::make_shared<WorkFolders>();
    std::shared_ptr<HttpStop> http_stop = std::make_shared<HttpStop>();
    // Where the job's folders that only the user may enter are made (the
    // copy of the cookie file): the system's temporary folder for the user.
    std::filesystem::path private_parent;
    // The engine is more than 90 days old, as far as the program knows:
    // failure texts that a newer engine often cures say so.
    bool engine_outdated = false;
    bool was_ended() const { return ended && ended->load(); }
    // Any thread: a private work folder for this job inside `target`; the
    // job holds it and removes it at its end. Null when it cannot be made.
    std::shared_ptr<WorkFolder> make_work_folder(const std::filesystem::path& target,
                                                 WorkFolder::Access access = WorkFolder::Access::as_parent) const {
        return work_folders->make(target, access);
    }
};

class JobControl {
public:
    // The engine's program and the extra environment of its children; an
    // empty program means the engine is missing.
    // `private_parent`: see Job::private_parent.
    explicit JobControl(Engine engine, std::filesystem::path private_parent = {});
    ~JobControl();
    JobControl(const JobControl&) = delete;
    JobControl& operator=(const JobControl&) = delete;

    bool engine_available() const { return !engine_.exe.empty(); }
    // The engine's program; a job may find it anew (one put beside the
    // program while the window is open).
    const std::filesystem::path& engine_exe() const { return engine_.exe; }
    void set_engine_exe(std::filesystem::path exe) { engine_.exe = std::move(exe); }

    // UI thread: a new job, with a child group of its own.
    Job start_job();
    // Ends every child of the current job and tells it so; its thread then
    // ends and removes its work folder. A new job may start.
    void end_job();
    // Ends every child and refuses to start new ones. The program may end
    // before a job's thread gets to its work folder: one try to remove it
    // now, without waiting (a folder left behind is removed by the next run
    // into that target folder).
    void shutdown();

    // UI thread: the engine for a question outside the jobs (its version),
    // in a child group of its own; a new question ends the one before.
    Engine start_query();
    // Ends the running question, so that no engine process but the job's
    // runs (an engine that replaces its own file).
    void end_query();

private:
    Engine engine_;
    std::filesystem::path private_parent_;
    std::shared_ptr<ChildGroup> group_;
    std::shared_ptr<ChildGroup> query_group_;
    std::shared_ptr<std::atomic<bool>> ended_;
    std::shared_ptr<HttpStop> http_stop_;
    std::shared_ptr<WorkFolders> work_folders_ = std::make_shared<WorkFolders>();
    bool shut_down_ = false;
};

}  // namespace vt
