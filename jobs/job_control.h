// Owns the engine and the child processes of the window's jobs. Each job
// gets the engine with a child group of its own, so that ending a job ends
// exactly the engine processes it started (and what they started), and
// shutting down ends them all and refuses new ones. The window asks for a job
// and ends it; it never touches a process itself.
#pragma once

#include <filesystem>
#include <memory>

#include "engine/engine.h"

namespace vt {

class JobControl {
public:
    explicit JobControl(std::filesystem::path engine_exe);
    ~JobControl();
    JobControl(const JobControl&) = delete;
    JobControl& operator=(const JobControl&) = delete;

    // The engine's program and the extra environment of its children
    // (tests add some); an empty program means the engine is missing.
    Engine engine;
    bool engine_available() const { return !engine.exe.empty(); }

    // UI thread: the engine for a new job, bound to a child group of its own.
    Engine start_job();
    // Ends every child of the job started last; a new job may start.
    void end_job();
    // Ends every child and refuses to start new ones.
    void shutdown();

private:
    std::shared_ptr<ChildGroup> current_;
    bool shut_down_ = false;
};

}  // namespace vt
