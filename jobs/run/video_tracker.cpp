#include "jobs/run/video_tracker.h"

namespace vt {

VideoTracker::VideoTracker(std::vector<std::string> links) : links_(std::move(links)) {}

bool VideoTracker::is_link(std::size_t index, const std::string& link) const {
    // A video picked out of its page's list has its own process, and the
    // engine may not know the link it came from ("NA").
    return links_.size() == 1 || links_[index] == link;
}

std::optional<std::size_t> VideoTracker::current() const {
    if (running_) return running_->index;
    return std::nullopt;
}

std::vector<VideoTracker::Ended> VideoTracker::end_before(std::size_t next) {
    std::vector<Ended> ended;
    if (running_) {
        ended.push_back(std::move(*running_));
        running_.reset();
        ++next_;
    }
    const std::size_t first = next_;
    for (; next_ < next; ++next_) {
        Ended e;
        e.index = next_;
        const std::size_t k = next_ - first;
        if (next_ + 1 == next) {
            for (std::size_t i = k; i < pending_.size(); ++i) e.errors.push_back(pending_[i]);
        } else if (k < pending_.size()) {
            e.errors.push_back(pending_[k]);
        }
        ended.push_back(std::move(e));
    }
    if (next > first) pending_.clear();
    return ended;
}

std::vector<VideoTracker::Ended> VideoTracker::start(const std::string& link) {
    // One more video of the link in progress (a list), or the first video
    // after it with that link.
    if (running_ && links_[running_->index] == link) {
        errors_at_start_ = running_->errors.size();
        return {};
    }
    const std::size_t from = running_ ? next_ + 1 : next_;
    std::size_t j = from;
    while (j < links_.size() && !is_link(j, link)) ++j;
    if (j == links_.size()) {
        // Not a link of this process ("NA"): one more video of the list in
        // progress, or the first of the next link, which is a list.
        if (running_ || next_ == links_.size()) return {};
        j = next_;
    }
    std::vector<Ended> ended = end_before(j);
    running_ = Ended{j, std::move(pending_)};
    errors_at_start_ = running_->errors.size();
    pending_.clear();
    return ended;
}

std::vector<VideoTracker::Ended> VideoTracker::end(const std::string& link) {
    // The end of one video of a list is not the end of its link.
    if (!running_ || links_[running_->index] != link) return {};
    return end_before(next_ + 1);
}

std::vector<VideoTracker::Ended> VideoTracker::list_end(const std::string& link) {
    // Exactly the link: a list inside it (a post of several videos in a
    // feed) ends under its own.
    std::size_t j = next_;
    while (j < links_.size() && links_[j] != link) ++j;
    if (j == links_.size()) return {};
    return end_before(j + 1);
}

std::optional<std::size_t> VideoTracker::file(const std::string& link) const {
    if (running_ && (links_.size() == 1 || links_[running_->index] == link)) return running_->index;
    std::optional<std::size_t> named;
    for (std::size_t j = 0; j < links_.size(); ++j) {
        if (links_[j] != link) continue;
        named = j;
        if (j >= next_) break;
    }
    if (named) return named;
    return current();
}

void VideoTracker::error(const std::string& line) {
    if (running_) running_->errors.push_back(line);
    else pending_.push_back(line);
}

void VideoTracker::file_named() {
    if (running_ && running_->errors.size() > errors_at_start_) running_->errors.resize(errors_at_start_);
}

std::vector<VideoTracker::Ended> VideoTracker::finish() { return end_before(links_.size()); }

}  // namespace vt
