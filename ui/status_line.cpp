/*
 * Carries status texts from posting threads through to_ui into show(), which moves the gauge, lets
 * speech_for() decide on speech, and then drops the text or keeps it as newest_. The line is
 * written only in wake(), called directly or after a delay, while announcements leave show() at
 * once. The mutex covers just the open batch; the gauge, speech and timing state has no lock and
 * relies on staying on the UI thread.
 */
#include "ui/status_line.h"

#include <algorithm>

#include "base/utf8.h"

namespace vt {

StatusLine::StatusLine(StatusOutputs outputs, StatusPacing pacing, StatusObserver observer)
    : out_(std::move(outputs)), pacing_(pacing), observer_(std::move(observer)) {}

void StatusLine::post(StatusText text) {
    std::shared_ptr<Batch> created;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (text.kind != StatusKind::progress) {
            // Progress queued so far stays before this text.
            if (open_) open_->sealed = true;
        } else {
            if (!open_ || open_->sealed) {
                open_ = std::make_shared<Batch>();
                created = open_;
            }
            auto& items = open_->items;
            // Only the last entry is compared, so positions 1, 2, 1 stay three entries in their
            // order.
            if (!items.empty() && items.back().position == text.position)
                items.back() = std::move(text);
            else
                items.push_back(std::move(text));
            if (!created) return;  // joined a batch that is already queued
        }
    }
    if (created) {
        out_.to_ui([this, created] {
            std::vector<StatusText> items;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // Sealed under the lock before the items are moved out: a report posted during the
                // loop below then opens a new batch instead of joining one that has already been
                // emptied.
                created->sealed = true;
                items = std::move(created->items);
            }
            for (const auto& item : items) show(item);
        });
    } else {
        out_.to_ui([this, text = std::move(text)] { show(text); });
    }
}

void StatusLine::after_texts(std::function<void()> call) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Without this, progress posted later could join the waiting batch and be shown before the
        // call runs.
        if (open_) open_->sealed = true;
    }
    out_.to_ui(std::move(call));
}

Speech StatusLine::speech_for(const StatusText& text) {
    switch (text.kind) {
    case StatusKind::message: return Speech::message;
    case StatusKind::important: return Speech::important;
    case StatusKind::finished: return Speech::progress;
    case StatusKind::silent: return Speech::none;
    case StatusKind::progress: break;
    }
    if (text.position != spoken_position_) {
        spoken_position_ = text.position;
        spoken_quarter_ = 0;
    }
    // 100 % counts as the last quarter: "fertig" follows at once.
    const int quarter = text.percent >= 75 ? 3 : text.percent >= 50 ? 2 : text.percent >= 25 ? 1 : 0;
    // A jump from 10 to 80 % speaks once, as quarter 3; a later fall to 60 % stays silent.
    if (quarter <= spoken_quarter_) return Speech::none;
    spoken_quarter_ = quarter;
    return Speech::progress;
}

void StatusLine::set_gauge(int value) {
    // The computed value is not clamped; the gauge itself takes only 0..100.
    const int v = std::clamp(value, 0, 100);
    // Compared after clamping, so 104 following 100 sends nothing; the empty optional lets a first
    // 0 through.
    if (gauge_ == v) return;
    gauge_ = v;
    out_.set_gauge(v);
}

void StatusLine::show(const StatusText& given) {
    // Text from outside (titles, engine messages) may hold invalid UTF-8.
    StatusText text = given;
    text.text = sanitize_utf8(text.text);
    if (text.gauge) set_gauge(*text.gauge);  // the gauge first, then its text
    const Speech speech = speech_for(text);
    const long long now = out_.now_ms();
    // With 250 ms, after a text taken at 1000 a silent percentage at 1100 is dropped and one at
    // 1250 taken.
    if (speech == Speech::none && text.kind == StatusKind::progress && accepted_ms_ &&
        now - *accepted_ms_ < pacing_.silent_interval_ms)
        return;
    accepted_ms_ = now;
    newest_ = text.text;
    if (observer_.given) observer_.given(text);
    if (pacing_.line_interval_ms <= 0) {
        line_waiting_ = true;
        wake();
    } else if (!line_waiting_) {
        line_waiting_ = true;
        // With 150 ms and a change at 1000, a text at 1040 waits 110 ms; the first text waits 0.
        const long long since = line_ms_ ? now - *line_ms_ : pacing_.line_interval_ms;
        out_.wake_after(static_cast<int>(std::max<long long>(0, pacing_.line_interval_ms - since)));
    }
    const std::string& said = text.spoken.empty() ? text.text : text.spoken;
    if (speech != Speech::none && !said.empty()) {
        out_.announce(said, speech);
        if (observer_.spoken) observer_.spoken(said);
    }
}

void StatusLine::wake() {
    if (!line_waiting_) return;
    line_waiting_ = false;
    line_ms_ = out_.now_ms();
    out_.set_line(newest_);
    if (observer_.shown) observer_.shown(newest_);
}

}  // namespace vt
