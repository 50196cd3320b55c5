// The program's own file checker (vintaro-check, see checker/) kept running
// for many files: it is started once, and each file is one request on its
// standard input and one answer line on its output, so that the cost of
// loading FFmpeg's libraries is paid once, not once a file.
//
// The checker runs in a group of its own within the owner's group: ending
// the owner's group (a job's Escape) ends it too, and the session ends it
// alone when it gives up waiting or is destroyed.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "engine/process.h"

namespace vt {

// What the checker prints first: "vintaro-check 1 FFmpeg <version>".
inline constexpr const char* CHECKER_GREETING = "vintaro-check 1 ";

struct CheckerAnswer {
    enum class Kind {
        answered,     // `line` is the checker's JSON answer
        not_started,  // the checker did not start, or did not greet: see `start`
        ended,        // the checker ended before it answered (it crashed on
                      // the file, or its group was ended)
    };
    Kind kind = Kind::not_started;
    std::string line;
    ProcessResult process;  // not_started, ended: how the checker's process went
    bool no_answer = false; // not_started: it ran but did not greet in time
    bool not_ours = false;  // not_started: it greeted as another program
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
    // is not running (after a crash, say), then waits for its answer as
    // long as the checker runs.
    CheckerAnswer check(const std::filesystem::path& file);
    const std::filesystem::path& program() const { return program_; }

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
    std::deque<std::string> lines_;  // answers not taken yet
    ProcessResult ended_;             // how the last process went, once it ended
};

}  // namespace vt
