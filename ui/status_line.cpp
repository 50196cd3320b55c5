#include "ui/status_line.h"

#include <algorithm>


namespace vt {

std::vector<StatusText> FailureMeasure::take(StatusText text, long long now) {
    std::vector<StatusText> now_told = due(now);
    if (!together_ || interval_ms_ <= 0) {
        now_told.push_back(std::move(text));
        return now_told;
    }
    const bool in_measure = !waiting_.empty() || (told_ms_ && now - *told_ms_ < interval_ms_);
    if (!text.failure.empty()) {
        if (!in_measure) {
            told_ms_ = now;
            now_told.push_back(std::move(text));
            return now_told;
        }
        // Once failures come together, the other texts before the newest
        // one are stale: it is told with the others. In steps that keep a
        // burst of thousands linear: those after the last waiting failure,
        // and once, those before the first.
        if (waiting_failures_ > 0) {
            while (waiting_.back().failure.empty()) waiting_.pop_back();
            if (waiting_failures_ == 1)
                waiting_.erase(waiting_.begin(), std::find_if(waiting_.begin(), waiting_.end(), [](const StatusText& t) {
                                   return !t.failure.empty();
                               }));
        }
        waiting_.push_back(std::move(text));
        ++waiting_failures_;
    } else if (text.kind == StatusKind::important || text.kind == StatusKind::finished) {
        for (StatusText& t : told_together(waiting_.size(), now)) now_told.push_back(std::move(t));
        now_told.push_back(std::move(text));
    } else if (in_measure) {
        // A video's percentages wait as its newest, as on their way here.
        if (text.kind == StatusKind::progress && !waiting_.empty() && waiting_.back().kind == StatusKind::progress &&
            waiting_.back().stream == text.stream)
            waiting_.back() = std::move(text);
        else
            waiting_.push_back(std::move(text));
    } else {
        now_told.push_back(std::move(text));
    }
    return now_told;
}

std::vector<StatusText> FailureMeasure::due(long long now) {
    const std::optional<long long> at = next_due();
    if (!at || now < *at) return {};
    // Up to the last waiting failure now; a text after it waits once more.
    std::size_t count = waiting_.size();
    for (std::size_t i = waiting_.size(); i-- > 0;)
        if (!waiting_[i].failure.empty()) {
            count = i + 1;
            break;
        }
    return told_together(count, now);
}

std::optional<long long> FailureMeasure::next_due() const {
    if (waiting_.empty()) return std::nullopt;
    return told_ms_ ? *told_ms_ + interval_ms_ : 0;
}

std::vector<StatusText> FailureMeasure::told_together(std::size_t count, long long now) {
    std::vector<StatusText> told;
    std::vector<StatusText> failures;
    const auto tell_failures = [&] {
        if (failures.empty()) return;
        told_ms_ = now;
        if (failures.size() == 1) {
            told.push_back(std::move(failures.front()));
        } else {
            std::vector<std::pair<int, UserText>> each;
            each.reserve(failures.size());
            for (const StatusText& f : failures) each.emplace_back(f.position, f.failure);
            StatusText together{together_(each), StatusKind::important};
            together.gauge = failures.back().gauge;
            told.push_back(std::move(together));
        }
        failures.clear();
    };
    for (std::size_t i = 0; i < count; ++i) {
        if (!waiting_[i].failure.empty()) {
            failures.push_back(std::move(waiting_[i]));
            continue;
        }
        tell_failures();
        told.push_back(std::move(waiting_[i]));
    }
    tell_failures();
    waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(count));
    waiting_failures_ = 0;
    for (const StatusText& t : waiting_) waiting_failures_ += !t.failure.empty();
    return told;
}

StatusLine::StatusLine(StatusOutputs outputs, StatusPacing pacing, std::shared_ptr<StatusWatcher> watcher)
    : out_(std::move(outputs)),
      pacing_(pacing),
      watcher_(std::move(watcher)),
      measure_(pacing.failure_interval_ms, out_.failures_together) {}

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
            if (!items.empty() && items.back().stream == text.stream)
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
    if (text.stream != spoken_stream_) {
        spoken_stream_ = text.stream;
        spoken_quarter_ = 0;
    }
    // 100 % counts as the last quarter: "fertig" follows at once.
    const int quarter = text.percent >= 75 ? 3 : text.percent >= 50 ? 2 : text.percent >= 25 ? 1 : 0;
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
    for (const StatusText& text : measure_.take(given, out_.now_ms())) pass(text);
    schedule();
}

void StatusLine::pass(const StatusText& given) {
    // Every user text is valid UTF-8 (jobs/texts/german.h), titles too.
    const StatusText& text = given;
    if (text.gauge) set_gauge(*text.gauge);  // the gauge first, then its text
    const Speech speech = speech_for(text);
    const long long now = out_.now_ms();
    if (speech == Speech::none && text.kind == StatusKind::progress && accepted_ms_ &&
        now - *accepted_ms_ < pacing_.silent_interval_ms)
        return;
    accepted_ms_ = now;
    newest_ = text.text;
    if (watcher_) watcher_->given(text);
    line_waiting_ = true;
    // Unpaced, the line shows the text before it is announced (a live
    // region is read from the line).
    if (pacing_.line_interval_ms <= 0) set_line_now(now);
    const UserText& said = text.spoken.empty() ? text.text : text.spoken;
    if (speech != Speech::none && !said.empty()) {
        out_.announce(said, speech);
        if (watcher_) watcher_->spoken(said);
    }
}

void StatusLine::wake() {
    scheduled_at_.reset();
    for (const StatusText& text : measure_.due(out_.now_ms())) pass(text);
    const long long now = out_.now_ms();
    // One clock for the line and the measure: a wake for the measure may
    // come before the line's time.
    if (line_waiting_ && (!line_ms_ || now - *line_ms_ >= pacing_.line_interval_ms)) set_line_now(now);
    schedule();
}

void StatusLine::set_line_now(long long now) {
    line_waiting_ = false;
    line_ms_ = now;
    out_.set_line(newest_);
    if (watcher_) watcher_->shown(newest_);
}

void StatusLine::schedule() {
    const long long now = out_.now_ms();
    std::optional<long long> at = measure_.next_due();
    if (line_waiting_) {
        const long long line_at = line_ms_ ? *line_ms_ + pacing_.line_interval_ms : now;
        at = at ? std::min(*at, line_at) : line_at;
    }
    // The same time once more needs no new wake (each would be an event).
    if (!at || at == scheduled_at_) return;
    scheduled_at_ = at;
    out_.wake_after(static_cast<int>(std::max<long long>(0, *at - now)));
}

}  // namespace vt
