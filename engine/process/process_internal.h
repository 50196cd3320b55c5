// Shared by the platform files of the process layer (process_posix.cpp or
// process_win.cpp, chosen by the build) and process_common.cpp; not for use
// elsewhere.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/process/process.h"

namespace vt::detail {

// Calls `start` unless shutdown_children() has been called or `group` has
// ended (then returns false without calling it); no lock is held while it
// runs. `start` returns a function that kills what it started, or an empty
// function when nothing was started; a non-empty one is registered under
// `id` until unregister_child(id), and called at once if the group ended
// or shutdown came while `start` ran.
bool start_registered(const std::function<std::function<void()>()>& start, std::uint64_t& id,
                      const std::shared_ptr<ChildGroup>& group = nullptr);
void unregister_child(std::uint64_t id);

// Text that grows in blocks of 1 MiB once it is longer than one block, so
// that a long answer costs its own size: a std::string doubles its buffer
// and copies, which near a 256 MiB limit briefly holds close to twice that.
class BlockText {
public:
    static constexpr std::size_t kBlock = std::size_t(1) << 20;
    void append(const char* data, std::size_t size);
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // The whole text, joined block by block (each freed once copied); leaves
    // this empty.
    std::string take();

private:
    std::vector<std::string> blocks_;
    std::size_t size_ = 0;
};

// Collects one output stream: keeps the bytes if asked (all of them up to
// `max_output`, or only the last `keep_tail` bytes) and hands complete lines
// to the callback. A line or kept text beyond `max_output` throws
// OutputTooLarge.
class LineSplitter {
public:
    LineSplitter(const std::function<void(const std::string&)>& on_line, bool keep, std::size_t max_output,
                 std::size_t keep_tail = 0)
        : on_line_(on_line), keep_(keep), max_output_(max_output), keep_tail_(keep_tail) {}
    void feed(const char* data, std::size_t size);
    void finish();  // end of file: hands over an unterminated last line
    std::string take_kept();  // what was kept (the tail only, if so asked)

private:
    void emit();
    const std::function<void(const std::string&)>& on_line_;
    bool keep_;
    std::size_t max_output_;
    std::size_t keep_tail_;
    BlockText kept_;
    std::string kept_tail_;
    BlockText partial_;
};

// What ChildInput holds on either platform: the write end of the child's
// input (`End`, the platform's descriptor guard), set once the child has
// started unless close() came first. A write goes through a copy of the end
// made under the lock, so that close() never waits for a write blocked on a
// full pipe nor frees a descriptor a write still uses.
template <class End>
class InputEnd {
public:
    // The end of a child just started; closed at once if the input was.
    void hand_over(End end) {
        std::lock_guard lock(mutex_);
        if (!closed_) end_ = std::move(end);
    }
    // `copy(end)` makes the copy a write uses; an empty End when the child
    // has not started yet or the input was closed.
    template <class Copy>
    End copy(Copy&& copy) {
        std::lock_guard lock(mutex_);
        if (!end_.valid()) return End();
        return copy(end_);
    }
    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        end_.reset();
    }

private:
    std::mutex mutex_;
    End end_;
    bool closed_ = false;
};

// One child process; each platform file implements it.
class Child {
public:
    Child();
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Runs on the calling thread, no lock held; other children may be
    // started at the same time. Empty on success, else the system's code
    // for why the child could not be started.
    // With `input`, the child's standard input is a pipe whose write end
    // `input` takes (closed at once if `input` was closed already).
    std::error_code start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                          const std::filesystem::path& cwd, bool merge_stderr, ChildInput* input);
    // Ends the child and everything it started, which then reads as ended
    // by the program; valid once start() succeeded.
    std::function<void()> killer() const;
    // Reads both streams until end of file, calling the callbacks on the
    // calling thread, then waits for the child (unregistering `id` before
    // the child's id can be reused) and records how it ended. An exception
    // from a callback ends the child, which is then waited for, and
    // propagates.
    void collect(LineSplitter& out, LineSplitter& err, std::uint64_t id, ProcessResult& result);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    // Set by the killer before it ends the child, so that how the child
    // ended (a signal, the exit code the job was ended with) reads as ended
    // by the program, not as a crash.
    std::shared_ptr<std::atomic<bool>> ended_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace vt::detail
