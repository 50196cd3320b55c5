// Runs one child process from an argument vector (never through a shell),
// streams its standard output and standard error line by line to callbacks
// while it runs, and returns how the child ended with everything it printed.
// Children are started in a process group (POSIX) or a kill-on-close Job
// Object (Windows) and registered, so that shutdown_children() ends every
// running child and all it started when the program quits.
//
// Contract of run_process():
//  - blocks until both output streams reach end of file and the child has
//    been waited for; standard input is the null device, or a pipe the
//    caller writes through opts.input;
//  - lines are split at '\n', a trailing '\r' is removed; bytes are passed
//    through unchanged (no re-encoding);
//  - the environment is the parent's with opts.env added or replaced;
//  - may be called from several threads at once; both callbacks run on the
//    calling thread, on every platform;
//  - an exception thrown by a callback kills the child, which is then
//    waited for, and propagates to the caller; so does OutputTooLarge when a
//    line, or the kept standard output, grows beyond opts.max_output;
//  - of standard error only the last opts.keep_stderr_tail bytes are kept
//    (an error message stands at its end);
//  - on Windows, closing the job when the child has ended also ends any
//    process it left running; on POSIX such leftovers keep running unless
//    shutdown_children() catches them while the child is still registered.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace vt {

// How a child ended, with the same meaning on every platform.
struct ChildEnd {
    enum class Kind {
        not_started,  // it could not be started: start_error
        exited,       // it ended by itself with exit_code
        ended,        // the program ended it: shutdown_children(), end_child_group()
        crashed,      // it died of a signal or an exception nobody here sent: crash_code
    };
    Kind kind = Kind::not_started;
    // not_started: the system's code (errno on POSIX, GetLastError() on
    // Windows, both in std::system_category()), or errc::operation_canceled
    // when the program is shutting down or the child's group has ended, or
    // errc::invalid_argument for an empty argument vector.
    std::error_code start_error;
    int exit_code = 0;
    // crashed: the signal's number (POSIX: SIGSEGV, or SIGKILL from outside)
    // or the exception code (Windows: an NTSTATUS error such as 0xC0000005,
    // an access violation).
    unsigned crash_code = 0;

    bool started() const { return kind != Kind::not_started; }
    bool exited_with(int code) const { return kind == Kind::exited && exit_code == code; }
    static ChildEnd exit(int code) {
        ChildEnd e;
        e.kind = Kind::exited;
        e.exit_code = code;
        return e;
    }
    static ChildEnd not_started_for(std::error_code why) {
        ChildEnd e;
        e.start_error = why;
        return e;
    }
};

struct ProcessResult {
    ChildEnd end;
    std::string std_out;         // everything printed on standard output
    std::string std_err;         // everything printed on standard error
};

// The children of one owner (a window's jobs). end_child_group() ends those
// running and refuses new ones for the group, and for every group `within`
// it; other groups are untouched. It returns at once: a child whose start
// is under way (on any thread) is not waited for but ended as soon as its
// start completes.
struct ChildGroup {
    ChildGroup() = default;
    explicit ChildGroup(std::shared_ptr<ChildGroup> within) : within(std::move(within)) {}
    bool ended = false;  // guarded by the registry's lock
    // Optional: the group this one is part of (a child that a job's end
    // must end too, and that its owner ends alone before).
    const std::shared_ptr<ChildGroup> within;
};
void end_child_group(const std::shared_ptr<ChildGroup>& group);

// A pipe to a child's standard input, for a child that answers requests
// while it runs: another thread writes while run_process() waits on the
// child's output. One ChildInput serves one run_process() call.
class ChildInput {
public:
    ChildInput();
    ~ChildInput();
    ChildInput(const ChildInput&) = delete;
    ChildInput& operator=(const ChildInput&) = delete;
    // Writes all of `bytes`, waiting while the pipe is full. False when the
    // child has not started yet, has ended or stopped reading, or the input
    // was closed; never raises SIGPIPE. The write holds no lock while it
    // waits: close() and ending the child never wait for it.
    bool write(const std::string& bytes);
    // The child reads end of file from here on (after what a write still
    // in progress hands over). run_process() closes it too once the child
    // has ended.
    void close();

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

// The child printed more than the caller takes (see ProcessOptions).
struct OutputTooLarge : std::runtime_error {
    OutputTooLarge() : std::runtime_error("output too large") {}
};

struct ProcessOptions {
    // The child's working folder; empty: the caller's.
    std::filesystem::path cwd;
    // Optional owner of the child.
    std::shared_ptr<ChildGroup> group;
    // Optional: standard input is this pipe instead of the null device.
    std::shared_ptr<ChildInput> input;
    // Extra or replaced environment variables for the child only.
    std::map<std::string, std::string> env;
    // Called on the reading thread for each complete line (without its line
    // end) and for a last unterminated line at the end.
    std::function<void(const std::string&)> on_stdout_line;
    std::function<void(const std::string&)> on_stderr_line;
    // Keep std_out / std_err in the result (large answers are wanted for
    // probes; progress streams need only the callbacks).
    bool keep_stdout = true;
    bool keep_stderr = true;
    // Standard error goes into the standard output pipe, so that the lines
    // of both arrive in the order the child wrote them.
    bool merge_stderr = false;
    // Limits whatever the child prints: a longer line, or more kept standard
    // output, ends the child with OutputTooLarge.
    std::size_t max_output = std::size_t(256) << 20;
    std::size_t keep_stderr_tail = std::size_t(64) << 10;
};

// argv[0] is the program path; it is not looked up on the PATH.
ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& opts = {});

// Ends every running child (and its process group / job) and refuses to
// start new ones from then on. Safe to call from any thread, more than once.
void shutdown_children();

}  // namespace vt
