/*
 * Chooses by kind which German sentence and which sort of status text each event, video failure or
 * refusal of a run gets; the wording itself comes from the included renderers. A run's event
 * enters through the sink, is rendered by run_event_status() and then by run_event_outcome(). Both
 * take a failed video's sentence from the same failure_sentence(), so the status line and the
 * video's row give the same reason. Nothing is kept between calls.
 */
#include "jobs/texts/outcome_texts.h"

#include "jobs/texts/analysis_texts.h"
#include "jobs/texts/delivery_texts.h"
#include "jobs/texts/engine_texts.h"
#include "jobs/texts/failures.h"
#include "jobs/texts/german.h"
#include "jobs/texts/run_texts.h"
#include "jobs/texts/system_texts.h"

namespace vt {

namespace {

// Fills only title and id of an otherwise default entry, so entry_title() must need no other field
// to name the video.
std::string title_of(const RunEvent& e) {
    VideoEntry entry;
    entry.title = e.title;
    entry.id = e.id;
    return entry_title(entry);
}

}  // namespace

namespace {

// An overload beside the failure_sentence() of failures.h, told apart by its parameter. Which
// fields of `f` are read depends on its kind. Only the text of the engine's failures is passed on,
// so FailureText's retry flag does not get past this point.
std::string failure_sentence(const VideoFailure& f) {
    switch (f.kind) {
    case VideoFailure::Kind::file: return file_failure_text(f.file);
    case VideoFailure::Kind::engine_line:
        // kOnWindows is the default already, but has to be written out to reach cookies_given
        // behind it.
        return engine_line_failure(f.line, f.link, f.engine_outdated, kOnWindows, f.cookies_given).text;
    case VideoFailure::Kind::engine_process:
        return engine_failure(f.result, f.program, f.link, f.engine_outdated, kOnWindows, f.cookies_given).text;
    case VideoFailure::Kind::private_options_not_made: return private_options_failure_text();
    case VideoFailure::Kind::thrown: return fault_text(f.thrown).str();
    }
    // The switch has no default, so a compiler can warn when a kind is added without its case.
    return {};
}

}  // namespace

UserText video_failure_text(const VideoFailure& f) { return german(failure_sentence(f)); }

StatusText run_event_status(const RunEvent& e) {
    switch (e.kind) {
    case RunEvent::Kind::loading: return message_text(loading_text(e.position, e.total, title_of(e)));
    case RunEvent::Kind::checking: return message_text(checking_text(e.position, e.total, title_of(e)));
    case RunEvent::Kind::progress: {
        StatusText t{progress_text(e.position, e.total, title_of(e), e.progress.percent_text),
                     StatusKind::progress};
        // The title is heard with the video's start and its outcome; its
        // quarters say only how far it is.
        t.spoken = spoken_progress_text(e.position, e.total, e.progress.percent_text);
        t.position = e.position;
        // Made from the position alone, so the progress texts of one video carry the same stream.
        t.stream = video_progress(e.position);
        t.percent = e.progress.percent;
        t.gauge = e.progress.gauge;
        return t;
    }
    case RunEvent::Kind::finished: {
        StatusText t{finished_video_text(e.position, e.total, title_of(e), e.without_sound),
                     StatusKind::finished};
        t.position = e.position;
        // Read from the event's progress here too: whoever raises a finished event has to fill
        // progress.gauge.
        t.gauge = e.progress.gauge;
        return t;
    }
    case RunEvent::Kind::failed: {
        // Kept apart from the title: the line gets both, while `failure` holds the bare sentence,
        // which can be equal for two videos.
        const UserText failure = video_failure_text(e.failure);
        StatusText t = important_text(failed_video_text(title_of(e), failure));
        t.position = e.position;
        t.failure = failure;
        return t;
    }
    case RunEvent::Kind::trouble: return important_text(error_text(fault_text(e.thrown)));
    }
    return {};
}

UserText run_event_outcome(const RunEvent& e) {
    switch (e.kind) {
    case RunEvent::Kind::finished: return german(delivered_outcome(e.without_sound));
    case RunEvent::Kind::failed: return error_text(german(failure_sentence(e.failure)));
    // Loading, checking, progress and trouble end up here; a new kind that ends a video needs its
    // own case, or its row stays as it was.
    default: break;
    }
    return {};
}

RunSink rendered_run_sink(std::function<void(StatusText text)> status,
                          std::function<void(int list_item, const UserText& outcome)> outcome) {
    RunSink sink;
    // The sink owns both functions from here on. `status` is called unchecked and must be set,
    // while an empty `outcome` is skipped.
    sink.told = [status = std::move(status), outcome = std::move(outcome)](const RunEvent& e) {
        status(run_event_status(e));
        if (const UserText ended = run_event_outcome(e); !ended.empty() && outcome) outcome(e.list_item, ended);
    };
    return sink;
}

UserText folder_refusal_text(const std::string& text, const FolderRefusal& r) {
    switch (r.kind) {
    case FolderRefusal::Kind::drive_relative: return german(drive_relative_folder_text(text));
    case FolderRefusal::Kind::reserved_name: return german(reserved_folder_name_text(r.part));
    case FolderRefusal::Kind::too_long: return german(folder_path_too_long_text(MAX_TARGET_FOLDER_LENGTH));
    case FolderRefusal::Kind::is_a_file: return german(folder_is_a_file_text(text));
    }
    return {};
}


// The kind decides which fields of `r` count, such as folder_text with error for a folder that was
// not made. The cookie sentence comes without a lead and gets its "Fehler: " here.
StatusText run_refusal_status(const RunRefusal& r) {
    switch (r.kind) {
    case RunRefusal::Kind::nothing_checked: return message_text(nothing_checked_text());
    case RunRefusal::Kind::no_target_folder: return message_text(no_target_folder_text());
    case RunRefusal::Kind::target_folder: return important_text(folder_refusal_text(r.folder_text, r.folder));
    case RunRefusal::Kind::ffmpeg_missing: return important_text(german(FFMPEG_MISSING_STATUS));
    case RunRefusal::Kind::checker: return important_text(checker_refusal_text(r.program, r.checker));
    case RunRefusal::Kind::cookie_file: return important_text(error_text(cookie_refusal_text(r.cookies)));
    case RunRefusal::Kind::folder_not_made: return important_text(folder_not_made_text(r.folder_text, r.error));
    case RunRefusal::Kind::folder_not_writable: return important_text(folder_not_writable_text(r.folder_text));
    }
    return {};
}

}  // namespace vt
