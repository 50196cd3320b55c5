#include "jobs/job_control.h"

#include "jobs/delivery.h"

namespace vt {

JobControl::JobControl(Engine engine) : engine_(std::move(engine)) {}

JobControl::~JobControl() { shutdown(); }

Job JobControl::start_job() {
    group_ = std::make_shared<ChildGroup>();
    ended_ = std::make_shared<std::atomic<bool>>(false);
    work_folders_.clear();  // the previous job removed its own
    // After shutdown the group is ended before the job starts: the job's
    // engine then refuses to start any child.
    if (shut_down_) end_child_group(group_);
    Job job{engine_, ended_};
    job.engine.group = group_;
    return job;
}

std::filesystem::path JobControl::make_work_folder(const std::filesystem::path& target) {
    std::filesystem::path folder = vt::make_work_folder(target);
    if (!folder.empty()) work_folders_.push_back(folder);
    return folder;
}

void JobControl::end_job() {
    if (ended_) ended_->store(true);
    end_child_group(group_);
    for (const auto& folder : work_folders_) remove_work_folder(folder);
    work_folders_.clear();
}

void JobControl::shutdown() {
    shut_down_ = true;
    end_job();
}

}  // namespace vt
