/*
 * Hands each job and each query a copy of the stored engine bound to a fresh child group, and
 * keeps shared handles to the group, the ended flag and the transfer's stop so that work on
 * another thread can be ended from here. start_job() replaces those handles, so from then on
 * end_job() reaches only the newest job.
 */
#include "jobs/job_control.h"


namespace vt {

JobControl::JobControl(Engine engine) : engine_(std::move(engine)) {}

JobControl::~JobControl() { shutdown(); }

Job JobControl::start_job() {
    group_ = std::make_shared<ChildGroup>();
    ended_ = std::make_shared<std::atomic<bool>>(false);
    http_stop_ = std::make_shared<HttpStop>();
    work_folders_.clear();  // the previous job removed its own
    // After shutdown the group is ended before the job starts: the job's
    // engine then refuses to start any child.
    if (shut_down_) {
        end_child_group(group_);
        http_stop_->stop();
    }
    Job job{engine_, ended_, http_stop_};
    job.engine.group = group_;
    return job;
}

std::shared_ptr<WorkFolder> JobControl::make_work_folder(const std::filesystem::path& target) {
    std::shared_ptr<WorkFolder> folder = WorkFolder::create(target);
    if (folder) work_folders_.push_back(folder);
    return folder;
}

void JobControl::end_job() {
    // The handles are null until a first job starts. The flag is set before the children are
    // ended, so a job that sees its engine die can already tell that the user ended it.
    if (ended_) ended_->store(true);
    if (http_stop_) http_stop_->stop();
    end_child_group(group_);
}

void JobControl::shutdown() {
    shut_down_ = true;
    end_job();
    // A folder its job has already let go of no longer locks and is skipped.
    for (const auto& weak : work_folders_)
        if (auto folder = weak.lock()) folder->remove(false);
    work_folders_.clear();
    end_query();
}

Engine JobControl::start_query() {
    end_query();
    query_group_ = std::make_shared<ChildGroup>();
    if (shut_down_) end_child_group(query_group_);
    Engine query = engine_;
    query.group = query_group_;
    return query;
}

void JobControl::end_query() { end_child_group(query_group_); }

}  // namespace vt
