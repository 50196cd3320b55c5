#include "jobs/run/video_outcomes.h"

#include "jobs/texts/delivery_texts.h"
#include "jobs/engine_lines.h"
#include "jobs/texts/engine_texts.h"

namespace vt {

VideoOutcomes::VideoOutcomes(std::vector<std::string> links, bool engine_outdated)
    : links_(std::move(links)), states_(links_.size()), engine_outdated_(engine_outdated) {}

VideoOutcomes::Event VideoOutcomes::failed(Event::Kind kind, std::size_t i, const FailureText& text) const {
    return {kind, i, text.text, text.retry};
}

std::vector<VideoOutcomes::Event> VideoOutcomes::file_placed(std::size_t i) {
    State& s = states_.at(i);
    if (s.told) return {};
    s.told = s.done = true;
    return {{Event::Kind::Fertig, i, {}}};
}

std::vector<VideoOutcomes::Event> VideoOutcomes::file_refused(std::size_t i, const std::string& failure) {
    State& s = states_.at(i);
    if (s.failure.empty()) s.failure = failure;
    return {};
}

std::vector<VideoOutcomes::Event> VideoOutcomes::video_ended(std::size_t i, const std::vector<std::string>& all_errors) {
    State& s = states_.at(i);
    std::vector<std::string> errors;
    for (const std::string& e : all_errors)
        if (!kind_traits(classify_engine_line(e, {links_[i]}).kind).engine_goes_on) errors.push_back(e);
    // Only what the engine went on from: it decides where nothing else came.
    if (errors.empty() && !all_errors.empty() && !s.done && s.failure.empty()) errors.push_back(all_errors.back());
    const auto engine_said = [&] {
        return engine_line_failure(errors.back(), links_[i], engine_outdated_, kOnWindows, cookies_given_);
    };
    if (s.done) {
        // Told "fertig" with its first file; a later file of the same link
        // that did not count, or an error, makes it failed after all.
        if (s.failure.empty() && errors.empty()) return {};
        s.done = false;
        if (!s.failure.empty()) return {failed(Event::Kind::TakenBack, i, {s.failure})};
        return {failed(Event::Kind::TakenBack, i, engine_said())};
    }
    if (s.told) return {};
    s.told = true;
    if (!errors.empty()) {
        Event e = failed(Event::Kind::Failed, i, engine_said());
        e.password = password_ask(errors.back());
        return {e};
    }
    if (!s.failure.empty()) return {failed(Event::Kind::Failed, i, {s.failure})};
    if (process_failure_) return {failed(Event::Kind::Failed, i, process_failure_(links_[i]))};
    return {failed(Event::Kind::Failed, i, {NOT_DOWNLOADED})};
}

void VideoOutcomes::process_failed(const EngineResult& result, const std::string& program) {
    EngineResult kept = result;
    kept.info.reset();
    process_failure_ = [kept, program, outdated = engine_outdated_, cookies = cookies_given_](const std::string& link) {
        return engine_failure(kept, program, link, outdated, kOnWindows, cookies);
    };
}

void VideoOutcomes::process_failed(const std::string& failure) {
    process_failure_ = [failure](const std::string&) { return FailureText{failure}; };
}

}  // namespace vt
