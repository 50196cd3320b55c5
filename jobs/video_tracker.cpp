#include "jobs/video_tracker.h"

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
    // The first video from the one in progress on (or after it, when it is
    // running) with that link; a link the engine names twice for one video
    // (a list behind a link) is not a new video.
    const std::size_t from = running_ ? next_ + 1 : next_;
    std::size_t j = from;
    while (j < links_.size() && !is_link(j, link)) ++j;
    if (j == links_.size()) return {};
    std::vector<Ended> ended = end_before(j);
    running_ = Ended{j, true, {}, std::move(pending_)};
    pending_.clear();
    return ended;
}

std::vector<VideoTracker::Ended> VideoTracker::end(const std::string& link) {
    if (!running_ || !is_link(running_->index, link)) return {};
    return end_before(next_ + 1);
}

void VideoTracker::file(const std::string& link, const std::string& path) {
    if (running_ && is_link(running_->index, link)) running_->file = path;
}

void VideoTracker::error(const std::string& line) {
    if (running_) running_->errors.push_back(line);
    else pending_.push_back(line);
}

std::vector<VideoTracker::Ended> VideoTracker::finish() { return end_before(links_.size()); }

}  // namespace vt
