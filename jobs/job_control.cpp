#include "jobs/job_control.h"

namespace vt {

JobControl::JobControl(std::filesystem::path engine_exe) { engine.exe = std::move(engine_exe); }

JobControl::~JobControl() { shutdown(); }

Engine JobControl::start_job() {
    Engine e = engine;
    current_ = std::make_shared<ChildGroup>();
    // After shutdown the group is ended before the job starts: the job's
    // engine then refuses to start any child.
    if (shut_down_) end_child_group(current_);
    e.group = current_;
    return e;
}

void JobControl::end_job() { end_child_group(current_); }

void JobControl::shutdown() {
    shut_down_ = true;
    end_job();
}

}  // namespace vt
