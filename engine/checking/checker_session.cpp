/*
 * Runs one checker process for many files and matches each answer to its request by number, within
 * a time budget. A thread launched by start() queues output lines in lines_ and records the
 * process's end in ended_, both under mutex_, and wakes waiters through changed_. check() takes
 * lines until one settles the file; on a timeout or a wrong number it calls stop(), so that the
 * next call begins with a new process.
 */
#include "engine/checking/checker_session.h"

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
        // Released before the join below: the reading thread takes mutex_ for each line and for
        // its end, and could not finish while it was held here.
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

std::size_t CheckerSession::stray_lines() {
    std::lock_guard lock(mutex_);
    return stray_;
}

std::optional<CheckerAnswer> CheckerSession::start(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    if (running_ && greeted_) return std::nullopt;
    if (!running_) {
        // The last checker's thread has nothing left to do but return.
        if (thread_.joinable()) thread_.join();
        // A new group and input go with each process; the thread holds its own shares of them and
        // so reads neither member without the lock.
        group_ = std::make_shared<ChildGroup>(owner_);
        input_ = std::make_shared<ChildInput>();
        lines_.clear();
        greeted_ = false;
        running_ = true;
        ended_ = {};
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
            // An exception that left the thread would terminate the program; once it is caught,
            // the thread still gets to clear running_ and wake the waiters.
            try {
                r = run_process({u8string_of(program_)}, po);
            } catch (const std::exception&) {
                // A line beyond any the checker prints: it has been ended.
                r.end.kind = ChildEnd::Kind::ended;
            }
            std::lock_guard lock(mutex_);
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
        const std::optional<int> version = check::greeting_version(first);
        // An empty optional equals no version, so a greeting without a readable one ends as
        // not_ours, and one with a different number as other_version.
        if (version == check::PROTOCOL_VERSION) {
            greeted_ = true;
            return std::nullopt;
        }
        if (version) failed.other_version = version;
        else failed.not_ours = true;
    } else if (!spoke) {
        failed.no_answer = true;
    } else {
        failed.process = ended_;
        return failed;
    }
    lock.unlock();
    stop();
    lock.lock();
    failed.process = ended_;
    return failed;
}

CheckerAnswer CheckerSession::check(const std::filesystem::path& file, std::chrono::milliseconds budget,
                                    const std::function<void()>& on_slow, std::chrono::milliseconds slow_after) {
    // Taken before start(), so that launching counts against the budget: of 60 s, a start of 10 s
    // leaves 50 s for the answer.
    const auto begun = std::chrono::steady_clock::now();
    if (std::optional<CheckerAnswer> failed = start()) return *failed;
    std::shared_ptr<ChildInput> input;
    std::uint64_t id = 0;
    {
        std::lock_guard lock(mutex_);
        input = input_;
        // start() does not reset this count, so requests to a restarted checker go on with new
        // numbers.
        id = next_id_++;
        // Whatever it said between two files answers no request.
        stray_ += lines_.size();
        lines_.clear();
    }
    // A write that fails means the checker has gone: its end is the answer.
    input->write(check::encode_request({id, u8string_of(file)}));
    const auto deadline = begun + budget;
    // Until `slow_at`, the wait ends early once to call on_slow.
    bool slow_pending = on_slow && slow_after < budget;
    const auto slow_at = begun + slow_after;
    CheckerAnswer result;
    std::unique_lock lock(mutex_);
    for (;;) {
        // With slow_after at 5 s and a budget of 60 s, the first wait ends at 5 s, on_slow runs
        // once, and later waits end at 60 s. Both are points in time, so skipped lines do not
        // extend them.
        const auto until = slow_pending ? slow_at : deadline;
        const bool woken = changed_.wait_until(lock, until, [this] { return !lines_.empty() || !running_; });
        if (!woken) {
            if (slow_pending) {
                slow_pending = false;
                // on_slow runs unlocked, so that the reading thread can queue lines meanwhile; the
                // next wait tests its condition before it sleeps and so finds them.
                lock.unlock();
                on_slow();
                lock.lock();
                continue;
            }
            result.kind = CheckerAnswer::Kind::timed_out;
            break;
        }
        if (lines_.empty()) {
            result.kind = CheckerAnswer::Kind::ended;
            result.process = ended_;
            return result;
        }
        const std::string line = std::move(lines_.front());
        lines_.pop_front();
        std::optional<check::Answer> answer = check::decode_answer(line);
        if (!answer) {
            ++stray_;
            continue;
        }
        // Waiting for 7 and reading 6, say: requests and answers are out of step, so the process
        // is given up.
        if (answer->id != id) {
            result.kind = CheckerAnswer::Kind::protocol_fault;
            break;
        }
        result.kind = CheckerAnswer::Kind::answered;
        result.answer = std::move(*answer);
        return result;
    }
    // Out of time or out of turn: this checker is done with; the next file
    // starts another.
    lock.unlock();
    stop();
    return result;
}

}  // namespace vt
