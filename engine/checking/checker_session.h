// The program's own file checker (vintaro-check, see checker/) kept running
// for many files: it is started once, and each file is one request on its
// standard input and one answer line on its output (checker/check_protocol.h),
// so that the cost of loading FFmpeg's libraries is paid once, not once a file.
// An answer is taken only when it names the request's id; any other line
// is counted and passed over.
//
// The checker runs in a group of its own within the owner's group: ending
// the owner's group (a job's Escape) ends it too, and the session ends it
// alone when it gives up waiting, when it answers out of turn, or when the
// session is destroyed. Every wait wakes on the checker's output or end,
// or on its deadline.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "checker/check_protocol.h"
#include "engine/process/process.h"

namespace vt {

struct CheckerAnswer {
    enum class Kind {
        answered,        // `answer` is the checker's answer to this file
        not_started,     // the checker did not start, or did not greet: see `start`
        ended,           // the checker ended before it answered (it crashed on
                         // the file, or its group was ended)
        timed_out,       // no answer within the budget: the checker has been ended
        protocol_fault,  // an answer with another request's id: the checker has
                         // been ended, the file is not checked
    };
    Kind kind = Kind::not_started;
    check::Answer answer;
    ProcessResult process;  // not_started, ended: how the checker's process went
    bool no_answer = false; // not_started: it ran but did not greet in time
    bool not_ours = false;  // not_started: it greeted as another program
    // not_started: it greeted as a checker of this protocol version, not ours.
    std::optional<int> other_version;
};

class CheckerSession {
public:
    CheckerSession(std::filesystem::path program, const std::shared_ptr<ChildGroup>& owner);
    ~CheckerSession();
    CheckerSession(const CheckerSession&) = delete;
    CheckerSession& operator=(const CheckerSession&) = delete;

    // Starts the checker unless it is running and waits for its greeting,
    // at most `timeout`. nullopt when it is ready, else why not (kind
    // not_started).
    std::optional<CheckerAnswer> start(std::chrono::milliseconds timeout = std::chrono::seconds(15));
    // One file, from one thread at a time: starts the checker first if it
    // is not running (after a crash, say), then waits for its answer at most
    // `budget`. `on_slow`, if given, is called once on this thread when no
    // answer has come after `slow_after`.
    CheckerAnswer check(const std::filesystem::path& file, std::chrono::milliseconds budget,
                        const std::function<void()>& on_slow = {},
                        std::chrono::milliseconds slow_after = std::chrono::seconds(3));
    const std::filesystem::path& program() const { return program_; }
    // Lines the checker printed that were no answer, since the session began.
    std::size_t stray_lines();

private:
    void stop();

    const std::filesystem::path program_;
    const std::shared_ptr<ChildGroup> owner_;

    std::mutex mutex_;
    std::condition_variable changed_;
    // The running checker: its group, its input, its reading thread.
    std::shared_ptr<ChildGroup> group_;
    std::shared_ptr<ChildInput> input_;
    std::thread thread_;
    bool running_ = false;    // its process has started and not ended
    bool greeted_ = false;
    std::deque<std::string> lines_;  // lines not looked at yet
    ProcessResult ended_;             // how the last process went, once it ended
    std::uint64_t next_id_ = 1;
    std::size_t stray_ = 0;
};

}  // namespace vt
