/*
 * Gathers what happens to each link's files and settles it into events. file_placed() reports
 * success with the first file, file_refused() only remembers the failure, and video_ended() gives
 * the verdict, which may take an earlier success back. process_failed() has to come before
 * video_ended() to count, as it serves only videos that have neither a file nor a failure of their
 * own.
 */
#include "jobs/run/video_outcomes.h"

#include "jobs/engine_lines.h"

namespace vt {

// Sized from links_, since the parameter has been moved from; links_ must therefore be initialised
// before states_.
VideoOutcomes::VideoOutcomes(std::vector<std::string> links, bool engine_outdated)
    : links_(std::move(links)), states_(links_.size()), engine_outdated_(engine_outdated) {}

VideoFailure VideoOutcomes::file_failure(const FileFailure& file) const {
    VideoFailure f;
    f.kind = VideoFailure::Kind::file;
    f.file = file;
    return f;
}

VideoFailure VideoOutcomes::line_failure(std::size_t i, const std::string& line) const {
    VideoFailure f;
    f.kind = VideoFailure::Kind::engine_line;
    f.line = line;
    f.link = links_.at(i);
    f.engine_outdated = engine_outdated_;
    f.cookies_given = cookies_given_;
    f.retry = classify_engine_line(line, {f.link, engine_outdated_, kOnWindows, cookies_given_}).stays_checked;
    return f;
}

std::vector<VideoOutcomes::Event> VideoOutcomes::file_placed(std::size_t i) {
    State& s = states_.at(i);
    if (s.told) return {};
    s.told = s.done = true;
    return {{Event::Kind::Fertig, i, {}}};
}

std::vector<VideoOutcomes::Event> VideoOutcomes::file_refused(std::size_t i, const FileFailure& failure) {
    State& s = states_.at(i);
    // The first refusal is kept; later ones for the same link do not replace it.
    if (!s.failure) s.failure = failure;
    return {};
}

std::vector<VideoOutcomes::Event> VideoOutcomes::video_ended(std::size_t i, const std::vector<std::string>& all_errors) {
    State& s = states_.at(i);
    std::vector<std::string> errors;
    for (const std::string& e : all_errors)
        if (!kind_traits(classify_engine_line(e, {links_[i]}).kind).engine_goes_on) errors.push_back(e);
    // Only what the engine went on from: it decides where nothing else came.
    if (errors.empty() && !all_errors.empty() && !s.done && !s.failure) errors.push_back(all_errors.back());
    if (s.done) {
        // Told "fertig" with its first file; a later file of the same link
        // that did not count, or an error, makes it failed after all.
        if (!s.failure && errors.empty()) return {};
        // `told` stays set, so a further call for this video returns nothing. Here a refused file
        // outranks an engine error; for a video not told yet, the error comes first.
        s.done = false;
        if (s.failure) return {{Event::Kind::TakenBack, i, file_failure(s.failure)}};
        return {{Event::Kind::TakenBack, i, line_failure(i, errors.back())}};
    }
    if (s.told) return {};
    s.told = true;
    if (!errors.empty()) {
        Event e{Event::Kind::Failed, i, line_failure(i, errors.back())};
        e.password = password_ask(errors.back());
        return {e};
    }
    if (s.failure) return {{Event::Kind::Failed, i, file_failure(s.failure)}};
    if (process_failure_) {
        // One process failure is shared by all videos, so each gets a copy with its own link, and
        // with `retry` worked out for that link when the engine itself reported the error.
        VideoFailure f = *process_failure_;
        f.link = links_[i];
        if (f.kind == VideoFailure::Kind::engine_process && f.result.failure == EngineFailure::engine_error)
            f.retry = classify_engine_line(f.result.engine_text, {f.link, engine_outdated_, kOnWindows, cookies_given_})
                          .stays_checked;
        return {{Event::Kind::Failed, i, f}};
    }
    // Nothing explains the missing file, yet the video still gets its event.
    return {{Event::Kind::Failed, i, file_failure({FileProblem::not_downloaded})}};
}

void VideoOutcomes::process_failed(const EngineResult& result, const std::string& program) {
    VideoFailure f;
    f.kind = VideoFailure::Kind::engine_process;
    f.result = result;
    // `info` is dropped before the result is stored, so the copies made for the videos do not
    // carry it.
    f.result.info.reset();
    f.program = program;
    f.engine_outdated = engine_outdated_;
    f.cookies_given = cookies_given_;
    process_failure_ = std::move(f);
}

void VideoOutcomes::process_failed(const VideoFailure& failure) { process_failure_ = failure; }

}  // namespace vt
