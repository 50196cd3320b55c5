// Owns the engine and the child processes of the window's jobs. Each job
// gets the engine with a child group of its own, so that ending a job ends
// exactly the engine processes it started (and what they started), and
// shutting down ends them all and refuses new ones. A job's private work
// folders go with it. The window asks for a job and ends it; it never
// touches a process itself.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/engine.h"

namespace vt {

// What a job's thread gets: the engine bound to the job's child group, and
// the flag that tells it the user ended the job.
struct Job {
    Engine engine;
    std::shared_ptr<const std::atomic<bool>> ended;
    bool was_ended() const { return ended && ended->load(); }
};

class JobControl {
public:
    // The engine's program and the extra environment of its children; an
    // empty program means the engine is missing.
    explicit JobControl(Engine engine);
    ~JobControl();
    JobControl(const JobControl&) = delete;
    JobControl& operator=(const JobControl&) = delete;

    bool engine_available() const { return !engine_.exe.empty(); }

    // UI thread: a new job, with a child group of its own.
    Job start_job();
    // UI thread: a private work folder for the current job inside `target`,
    // removed when the job is ended (the job removes it itself when it
    // finishes). Empty when it cannot be made.
    std::filesystem::path make_work_folder(const std::filesystem::path& target);
    // Ends every child of the current job, tells it so, and removes its work
    // folders; a new job may start.
    void end_job();
    // Ends every child and refuses to start new ones.
    void shutdown();

private:
    Engine engine_;
    std::shared_ptr<ChildGroup> group_;
    std::shared_ptr<std::atomic<bool>> ended_;
    std::vector<std::filesystem::path> work_folders_;
    bool shut_down_ = false;
};

}  // namespace vt
