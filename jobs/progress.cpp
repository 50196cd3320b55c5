/*
 * Turns a JSON status report into a gauge value and a German status text, picks the updates worth
 * speaking, and gathers updates in batches for another thread. progress_update() reads the
 * percentage through percent_value() and leaves "finished" reports to finished_update(). The
 * batcher's methods share the open batch under one mutex, while ProgressSpeech keeps its state
 * without a lock.
 */
#include "jobs/progress.h"

#include <charconv>
#include <algorithm>
#include <cmath>

namespace vt {

static std::string trim(const std::string& s) {
    const char* ws = " \t\r\n\f\v";
    size_t b = s.find_first_not_of(ws);
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

double percent_value(const std::string& percent_text) {
    std::string t;
    for (char c : percent_text)
        if (c != '%') t.push_back(c);
    t = trim(t);
    if (t.empty()) return 0;
    // A decimal number with a dot, whatever the locale; the whole text must
    // be the number.
    const char* first = t.data();
    // from_chars accepts a minus sign but no plus, so a leading plus is skipped by hand.
    if (*first == '+') ++first;
    double v = 0;
    auto [ptr, ec] = std::from_chars(first, t.data() + t.size(), v);
    // from_chars also reads "inf" and "nan", which must not reach the gauge arithmetic.
    if (ec != std::errc() || ptr != t.data() + t.size() || !std::isfinite(v)) return 0;
    return v;
}

// Converting a double outside int's range is undefined behaviour, so huge values are limited to
// one billion either way before the cast.
static int drop_fraction(double v) {
    if (!std::isfinite(v)) return 0;
    if (v > 1e9) return 1000000000;
    if (v < -1e9) return -1000000000;
    return static_cast<int>(v);  // truncates toward zero
}

std::optional<ProgressUpdate> progress_update(const nlohmann::json& d, int pos, int total, const std::string& title) {
    if (!d.is_object() || total <= 0) return std::nullopt;
    auto st = d.find("status");
    if (st == d.end() || !st->is_string()) return std::nullopt;
    const std::string status = st->get<std::string>();
    const std::string head = "Video " + std::to_string(pos) + " von " + std::to_string(total);
    if (status == "downloading") {
        std::string text = "0%";
        auto it = d.find("_percent_str");
        if (it != d.end()) text = it->is_string() ? it->get<std::string>() : it->dump();
        text = trim(text);
        const double percent = percent_value(text);
        // Video 3 of 4 at 50 % gives (200 + 50) / 4 = 62.5, so the gauge shows 62.
        const double overall = ((pos - 1) * 100.0 + percent) / total;
        return ProgressUpdate{drop_fraction(overall), head + " (" + title + "): " + text, false, percent};
    }
    if (status == "finished") return finished_update(pos, total, title);
    return std::nullopt;
}

ProgressUpdate finished_update(int pos, int total, const std::string& title) {
    return ProgressUpdate{drop_fraction(pos * 100.0 / std::max(total, 1)),
                          "Video " + std::to_string(pos) + " von " + std::to_string(total) + " fertig: " + title, true};
}

bool ProgressSpeech::speak(int pos, const ProgressUpdate& update) {
    if (update.finished) return true;
    if (pos != pos_) {
        pos_ = pos;
        step_ = 0;
    }
    // 100 % counts as the last quarter: "fertig" follows at once.
    const int step = update.percent >= 75 ? 3 : update.percent >= 50 ? 2 : update.percent >= 25 ? 1 : 0;
    // A jump from 10 to 80 % is spoken once, as step 3; a later fall to 60 % stays silent.
    if (step <= step_) return false;
    step_ = step;
    return true;
}

std::shared_ptr<ProgressBatcher::Batch> ProgressBatcher::push(int pos, ProgressUpdate update) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::shared_ptr<Batch> created;
    if (!open_ || open_->sealed) {
        open_ = std::make_shared<Batch>();
        created = open_;
    }
    auto& items = open_->items;
    // Only the newest item is compared, so replacing it never reorders the batch.
    if (!items.empty() && items.back().pos == pos && items.back().update.finished == update.finished)
        items.back().update = std::move(update);
    else
        items.push_back(Item{pos, std::move(update)});
    return created;
}

void ProgressBatcher::seal() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (open_) open_->sealed = true;
}

std::vector<ProgressBatcher::Item> ProgressBatcher::take(const std::shared_ptr<Batch>& batch) {
    std::lock_guard<std::mutex> lock(mutex_);
    // open_ may still point to this batch. Sealing it makes the next push() start a new one;
    // otherwise that update would join a batch already flushed and wait unseen.
    batch->sealed = true;
    return std::move(batch->items);
}

}  // namespace vt
