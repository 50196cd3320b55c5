/*
 * Turns what happens to the files of a run into at most one first outcome per video, plus a later
 * withdrawal when a video already told as done turns out to have failed. Refusals and process
 * failures are only stored; video_ended() turns them into events, so they have to be reported
 * before it.
 */
#include "jobs/video_outcomes.h"

#include "jobs/failures.h"

namespace vt {

// Members are initialised in declaration order, so links_ has to be declared before states_, which
// takes its size from it.
VideoOutcomes::VideoOutcomes(std::vector<std::string> links, bool engine_outdated)
    : links_(std::move(links)), states_(links_.size()), engine_outdated_(engine_outdated) {}

VideoOutcomes::Event VideoOutcomes::failed(Event::Kind kind, std::size_t i, const std::string& message,
                                           bool from_engine) const {
    // links_[i] is unchecked here; the callers have already passed i through states_.at(), which
    // throws when it is out of range.
    return {kind, i,
            with_engine_age_hint(explain_failure(message, from_engine, links_[i]), message, from_engine,
                                 engine_outdated_),
            short_failure(message, from_engine, links_[i])};
}

std::vector<VideoOutcomes::Event> VideoOutcomes::file_placed(std::size_t i) {
    State& s = states_.at(i);
    if (s.told) return {};
    s.told = s.done = true;
    return {{Event::Kind::Fertig, i, {}, {}}};
}

std::vector<VideoOutcomes::Event> VideoOutcomes::file_refused(std::size_t i, const std::string& failure) {
    State& s = states_.at(i);
    // The first refusal is kept; later ones for the same video change nothing.
    if (s.failure.empty()) {
        s.failure = failure;
        s.reason = short_failure(failure, false, links_[i]);
    }
    return {};
}

std::vector<VideoOutcomes::Event> VideoOutcomes::video_ended(std::size_t i, const std::vector<std::string>& errors) {
    State& s = states_.at(i);
    if (s.done) {
        // Told "fertig" with its first file; a later file of the same link
        // that did not count, or an error, makes it failed after all.
        if (s.failure.empty() && errors.empty()) return {};
        // told stays true, so a second call for this video returns no event.
        s.done = false;
        if (!s.failure.empty()) return {{Event::Kind::TakenBack, i, s.failure, s.reason}};
        return {failed(Event::Kind::TakenBack, i, errors.back(), true)};
    }
    if (s.told) return {};
    s.told = true;
    // The most specific cause wins: the engine's last error line, then a refused file, then the
    // failure of the whole process, then a general sentence.
    if (!errors.empty()) return {failed(Event::Kind::Failed, i, errors.back(), true)};
    if (!s.failure.empty()) return {{Event::Kind::Failed, i, s.failure, s.reason}};
    if (!process_failure_.empty()) return {failed(Event::Kind::Failed, i, process_failure_, process_failure_from_engine_)};
    return {{Event::Kind::Failed, i, "Die Datei wurde nicht heruntergeladen.", "Die Datei wurde nicht heruntergeladen."}};
}

void VideoOutcomes::process_failed(const std::string& message, bool from_engine) {
    process_failure_ = message;
    process_failure_from_engine_ = from_engine;
}

}  // namespace vt
