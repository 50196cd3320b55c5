/*
 * Hands each job and each query an engine copy with a fresh child group, and keeps pointers to the
 * current ones so that they can be ended from outside the job's thread. Job and control share the
 * ended flag, the HTTP stop and the folder list. Once shutdown() has run, new groups are ended
 * before they are handed out.
 */
#include "jobs/job_control.h"

namespace vt {

std::shared_ptr<WorkFolder> WorkFolders::make(const std::filesystem::path& target, WorkFolder::Access access) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closed_) return nullptr;
    }
    std::shared_ptr<WorkFolder> folder = WorkFolder::create(target, access);  // the sweep: not under the lock
    // close() may have run while the folder was being made without the lock. Its list did not hold
    // this folder, so the folder is removed here.
    std::lock_guard<std::mutex> lock(mutex_);
    if (folder && closed_) {
        folder->remove(false);
        return nullptr;
    }
    if (folder) folders_.push_back(folder);
    return folder;
}

void WorkFolders::close() {
    std::vector<std::weak_ptr<WorkFolder>> folders;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        // Taking the list out lets the removal run without the lock. Folders that nobody holds any
        // more give null from lock() and are skipped.
        folders.swap(folders_);
    }
    for (const auto& weak : folders)
        if (auto folder = weak.lock()) folder->remove(false);
}

JobControl::JobControl(Engine engine, std::filesystem::path private_parent)
    : engine_(std::move(engine)), private_parent_(std::move(private_parent)) {}

JobControl::~JobControl() { shutdown(); }

Job JobControl::start_job() {
    group_ = std::make_shared<ChildGroup>();
    ended_ = std::make_shared<std::atomic<bool>>(false);
    http_stop_ = std::make_shared<HttpStop>();
    // The previous job removes its own; a closed window's jobs make none.
    if (!shut_down_) work_folders_ = std::make_shared<WorkFolders>();
    // After shutdown the group is ended before the job starts: the job's
    // engine then refuses to start any child.
    if (shut_down_) {
        end_child_group(group_);
        http_stop_->stop();
    }
    Job job{engine_, ended_, work_folders_, http_stop_, private_parent_, false};
    job.engine.group = group_;
    return job;
}

void JobControl::end_job() {
    // The flag is set before the children end, so a job thread that sees its child die already
    // finds was_ended() true.
    if (ended_) ended_->store(true);
    if (http_stop_) http_stop_->stop();
    end_child_group(group_);
}

void JobControl::shutdown() {
    shut_down_ = true;
    end_job();
    work_folders_->close();
    end_query();
}

Engine JobControl::start_query() {
    // Must come before the group is replaced, as query_group_ is the pointer through which the old
    // query is ended.
    end_query();
    query_group_ = std::make_shared<ChildGroup>();
    if (shut_down_) end_child_group(query_group_);
    Engine query = engine_;
    query.group = query_group_;
    return query;
}

void JobControl::end_query() { end_child_group(query_group_); }

}  // namespace vt
