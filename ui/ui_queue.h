// The one road from any thread to the UI thread. post() queues a call with
// the application's CallAfter; once close() has run (the window is closing),
// posts are refused and calls already queued are dropped when their turn
// comes, so nothing ever reaches a destroyed window. Workers hold the queue
// by shared_ptr, never the window.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

namespace vt {

class UiQueue : public std::enable_shared_from_this<UiQueue> {
public:
    static std::shared_ptr<UiQueue> create();

    // Any thread. Calls run on the UI thread in the order they were posted.
    void post(std::function<void()> fn);
    // UI thread. From now on nothing posted runs.
    void close();
    bool is_open() const;

private:
    UiQueue() = default;
    mutable std::mutex mutex_;
    bool open_ = true;
};

}  // namespace vt
