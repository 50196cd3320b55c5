// The one road of a status text, from whichever thread makes it to the
// screen and to a screen reader, and the whole policy on the way:
//
// - Progress reports are coalesced on their way to the UI thread: an engine
//   can report thousands of times a second, and one queued call per report
//   would keep the UI thread from its event loop. While a batch waits, a
//   report of the same video replaces the one before it; every other text
//   closes the batch, so nothing overtakes a text queued before it.
// - A video's running percentage is spoken only when it first reaches 25, 50
//   and 75 % (each announcement cuts off the one before it); "fertig",
//   failures and every other text always are. The kind says which is which,
//   never the wording.
// - A running percentage that is not spoken is taken at most every
//   silent_interval_ms; the gauge still moves, and only when its value
//   changes (each change is an event for a screen reader).
// - The visible line changes at most every line_interval_ms and then shows
//   the newest text (each text is still announced once).
// - Failures are told in measure (FailureMeasure): however fast videos fail,
//   the line and the screen reader get at most one failure text every
//   failure_interval_ms; those that come meanwhile are told together in one
//   text, and the texts between them ("Lade ...") wait or give way. Any
//   other important text (the end of a run) comes at once, after what
//   waited, and so is heard last and whole.
//
// Toolkit-free: the window gives the ways out (StatusOutputs), tests give
// recorders and a clock.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/status_text.h"

namespace vt {

// How often the line may change. Every change of a label costs a screen
// reader events, and Orca stops presenting an application's events while
// more than 50 wait in its queue: a run of small files says a dozen texts
// within 50 ms. A platform that needs less says so where it chooses its
// pacing.
struct StatusPacing {
    int line_interval_ms = 150;    // 0: the line changes with each text, at once
    int silent_interval_ms = 250;  // unspoken percentages at most four times a second
    // A list whose site answers 404 fails a hundred videos within 150 ms:
    // two texts a video, a flood for any reader, and the run's end at its
    // tail. Every platform needs this one.
    int failure_interval_ms = 500;
};

// What a text asks of a screen reader.
enum class Speech { none, message, important, progress };

struct StatusOutputs {
    // Any thread: runs `call` later on the UI thread, in order.
    std::function<void(std::function<void()> call)> to_ui;
    // UI thread:
    std::function<void(const UserText& text)> set_line;
    std::function<void(const UserText& text, Speech speech)> announce;
    std::function<void(int value)> set_gauge;  // 0..100
    // Calls wake() after `ms` milliseconds (0: at the next turn of the event
    // loop, so that the texts of one turn change the line once).
    std::function<void(int ms)> wake_after;
    std::function<long long()> now_ms;  // a steady clock
    // The one text for failures that came together (jobs/texts'
    // failures_together_text), each given as its video's place and failure.
    // Unset: every failure is told on its own.
    std::function<UserText(const std::vector<std::pair<int, UserText>>& failures)> failures_together;
};

// The measure of failure texts, pure: fed with the texts on their way to the
// line and the time, it says which to tell now. A failure (StatusText::failure
// set) is told at once unless one was told within `interval_ms`; then it
// waits, with the failures that follow it, until the interval has passed,
// and they are told as one important text (`together`). Meanwhile the other
// texts of the run wait too, in their order (a video's percentages as the
// newest of them), those after the last waiting failure an interval after
// it; once two or more failures wait, none from before the newest of them
// (they are stale when it is told). An important text that is no failure, and a video's
// "fertig", end the wait: what waited is told, then that text, at once.
class FailureMeasure {
public:
    using Together = std::function<UserText(const std::vector<std::pair<int, UserText>>& failures)>;
    FailureMeasure(int interval_ms, Together together) : interval_ms_(interval_ms), together_(std::move(together)) {}

    // The texts to tell now, in order, for `text` given at `now` (with those
    // that were due already before it).
    std::vector<StatusText> take(StatusText text, long long now);
    // The texts whose wait is over at `now`.
    std::vector<StatusText> due(long long now);
    // When due() has something next; none while nothing waits.
    std::optional<long long> next_due() const;

private:
    // The first `count` waiting texts, the failures among them as one.
    std::vector<StatusText> told_together(std::size_t count, long long now);

    int interval_ms_;
    Together together_;
    std::optional<long long> told_ms_;  // when a failure text was told last
    std::vector<StatusText> waiting_;   // in order
    std::size_t waiting_failures_ = 0;  // of them
};

// Watches the road without reading the window's insides (the program has
// none; a test gives its own). UI thread.
class StatusWatcher {
public:
    virtual ~StatusWatcher() = default;
    // Every text the line takes (an unspoken percentage that comes too soon
    // after another text is passed over).
    virtual void given(const StatusText& text) = 0;
    // Every text a screen reader is asked to speak.
    virtual void spoken(const UserText& text) = 0;
    // Every text the line then shows.
    virtual void shown(const UserText& text) = 0;
};

class StatusLine {
public:
    StatusLine(StatusOutputs outputs, StatusPacing pacing, std::shared_ptr<StatusWatcher> watcher = nullptr);

    // Any thread: queues the text for the UI thread.
    void post(StatusText text);
    // Any thread: runs `call` on the UI thread after every text posted so
    // far (a video's outcome in the list after its texts).
    void after_texts(std::function<void()> call);

    // UI thread:
    void show(const StatusText& given);
    void set_gauge(int value);
    void wake();  // the line may change now
    // The newest text taken for the line (shown, or about to be).
    const UserText& current() const { return newest_; }

private:
    struct Batch {
        std::vector<StatusText> items;
        bool sealed = false;
    };
    Speech speech_for(const StatusText& text);
    void pass(const StatusText& text);  // past the failure measure
    void schedule();                    // the next wake: the line's or the measure's
    void set_line_now(long long now);

    StatusOutputs out_;
    StatusPacing pacing_;
    std::shared_ptr<StatusWatcher> watcher_;

    std::mutex mutex_;  // guards open_ (posting threads and the UI thread)
    std::shared_ptr<Batch> open_;

    // UI thread only.
    ProgressStream spoken_stream_;
    int spoken_quarter_ = 0;  // quarters already spoken of spoken_stream_
    std::optional<int> gauge_;
    std::optional<long long> accepted_ms_;  // when the last text was taken
    std::optional<long long> line_ms_;      // when the line last changed
    UserText newest_;
    bool line_waiting_ = false;
    std::optional<long long> scheduled_at_;  // the wake asked for and not come yet
    FailureMeasure measure_;
};

}  // namespace vt
