// Progress arithmetic (each video of a run owns an equal share of the bar)
// and the hand-over of progress updates to the UI thread.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vt {

struct ProgressUpdate {
    int gauge;           // the overall value with its fraction dropped, not clamped
    std::string status;  // the status text for screen readers
    bool finished;       // from a "finished" report
    double percent = 0;  // the video's own percentage ("downloading" reports)
};

// "downloading" and "finished" give an update; every other status nothing.
std::optional<ProgressUpdate> progress_update(const nlohmann::json& d, int pos, int total, const std::string& title);

// The update for a video whose file is in the target folder: the end of its
// share of the bar and "Video {pos} von {total} fertig: {title}".
ProgressUpdate finished_update(int pos, int total, const std::string& title);

// The percent text read as a number after removing every "%"; 0 when it is
// not one.
double percent_value(const std::string& percent_text);

// Which progress texts a screen reader speaks (all of them are shown). The
// engine reports many times a second, and every announcement cuts off the
// one before it, so a video's running percentage is spoken only when it first
// reaches 25, 50 and 75 %; "fertig" always is. Used on the UI thread, with the
// updates in the order they are shown.
class ProgressSpeech {
public:
    bool speak(int pos, const ProgressUpdate& update);

private:
    int pos_ = 0;
    int step_ = 0;  // quarters already spoken for video pos_
};

// Hands progress updates from the download thread to the UI thread without
// flooding it: an engine can report thousands of times a second, and one
// queued call per report would keep the UI thread from ever returning to its
// event loop. Updates wait in a batch; only the first update of a batch
// queues a flush. While a batch waits, an update of the same kind (same
// video, same status) replaces the previous one, so the UI shows the newest
// percentage, and every change of kind ("downloading" -> "finished") is
// kept, in order. seal() closes the waiting batch before another status text
// is queued, so that no later update can overtake that text.
class ProgressBatcher {
public:
    struct Item {
        int pos;
        ProgressUpdate update;
    };
    struct Batch {
        std::vector<Item> items;
        bool sealed = false;
    };

    // Returns the batch whose flush the caller must queue, or nullptr when
    // the update joined a batch that is already queued.
    std::shared_ptr<Batch> push(int pos, ProgressUpdate update);
    void seal();
    // On the UI thread: the updates of a queued batch, in order.
    std::vector<Item> take(const std::shared_ptr<Batch>& batch);

private:
    std::mutex mutex_;
    std::shared_ptr<Batch> open_;
};

}  // namespace vt
