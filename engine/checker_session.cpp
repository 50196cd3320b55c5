/*
 * Keeps one checker process running for many files. start() launches a thread that stays in
 * run_process() until the process ends, queueing its output in lines_ and then leaving its end in
 * ended_; check() sends a path and takes the next line as the answer. Both sides share this state
 * under mutex_, and changed_ wakes a waiter on a line or on the end.
 */
#include "engine/checker_session.h"

#include <utility>

#include "base/utf8.h"

namespace vt {

CheckerSession::CheckerSession(std::filesystem::path program, const std::shared_ptr<ChildGroup>& owner)
    : program_(std::move(program)), owner_(owner) {}

CheckerSession::~CheckerSession() { stop(); }

void CheckerSession::stop() {
    std::shared_ptr<ChildInput> input;
    std::shared_ptr<ChildGroup> group;
    {
        // Only the copies are made under the lock: the reading thread needs mutex_ to record its
        // end, so joining it with the lock held would deadlock.
        std::lock_guard lock(mutex_);
        input = input_;
        group = group_;
    }
    // Its input closed, an idle checker ends by itself; one still reading a
    // file is ended.
    if (input) input->close();
    end_child_group(group);
    if (thread_.joinable()) thread_.join();
}

std::optional<CheckerAnswer> CheckerSession::start(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    if (running_ && greeted_) return std::nullopt;
    if (!running_) {
        // The last checker's thread has nothing left to do but return.
        if (thread_.joinable()) thread_.join();
        group_ = std::make_shared<ChildGroup>(owner_);
        input_ = std::make_shared<ChildInput>();
        lines_.clear();
        greeted_ = false;
        running_ = true;
        ended_ = {};
        // The thread uses `this`, so it must be joined before the members go, which the destructor
        // does through stop().
        thread_ = std::thread([this, group = group_, input = input_] {
            ProcessOptions po;
            po.group = group;
            po.input = input;
            po.keep_stdout = false;
            po.max_output = std::size_t(1) << 20;
            po.keep_stderr_tail = std::size_t(4) << 10;
            po.on_stdout_line = [this](const std::string& line) {
                std::lock_guard lock(mutex_);
                lines_.push_back(line);
                changed_.notify_all();
            };
            ProcessResult r;
            try {
                r = run_process({u8string_of(program_)}, po);
            } catch (const std::exception&) {
                // An answer beyond any the checker gives: it has been ended.
                r.end.kind = ChildEnd::Kind::ended;
            }
            std::lock_guard lock(mutex_);
            // Set under the same lock as running_, so that a waiter who sees the process gone also
            // finds how it went.
            ended_ = std::move(r);
            running_ = false;
            changed_.notify_all();
        });
    }
    const bool spoke = changed_.wait_for(lock, timeout, [this] { return !lines_.empty() || !running_; });
    CheckerAnswer failed;
    if (!lines_.empty()) {
        const std::string first = std::move(lines_.front());
        lines_.pop_front();
        // A prefix test: "vintaro-check 1 FFmpeg" passes and "vintaro-check 10 FFmpeg" does not,
        // since the constant ends in a space.
        if (first.rfind(CHECKER_GREETING, 0) == 0) {
            greeted_ = true;
            return std::nullopt;
        }
        failed.not_ours = true;
    } else if (!spoke) {
        failed.no_answer = true;
    } else {
        failed.process = ended_;
        return failed;
    }
    // stop() takes mutex_ itself; once it has joined the thread, ended_ is final.
    lock.unlock();
    stop();
    lock.lock();
    failed.process = ended_;
    return failed;
}

CheckerAnswer CheckerSession::check(const std::filesystem::path& file) {
    if (std::optional<CheckerAnswer> failed = start()) return *failed;
    std::shared_ptr<ChildInput> input;
    {
        std::lock_guard lock(mutex_);
        input = input_;
    }
    // A write that fails means the checker has gone: its end is the answer.
    input->write(u8string_of(file) + '\0');
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !lines_.empty() || !running_; });
    CheckerAnswer answer;
    // Lines are looked at before the end, so an answer printed just before the process went still
    // counts.
    if (!lines_.empty()) {
        answer.kind = CheckerAnswer::Kind::answered;
        answer.line = std::move(lines_.front());
        lines_.pop_front();
    } else {
        answer.kind = CheckerAnswer::Kind::ended;
        answer.process = ended_;
    }
    return answer;
}

}  // namespace vt
