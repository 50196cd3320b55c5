// What a download run tells, said: its events (jobs/run/run_events.h) as the
// status line's texts and the videos' rows, a video's typed failure as its
// sentence with the step that helps, a refused run and a cookie file the
// engine cannot be given. Pure functions, and the sink that renders a run's
// events for the window.
#pragma once

#include <functional>
#include <string>

#include "base/status_text.h"
#include "base/user_text.h"
#include "jobs/cookie_file.h"
#include "jobs/run/run_events.h"
#include "jobs/run/run_preparation.h"
#include "jobs/run/target_folder.h"

namespace vt {

// The sentence for a video's failure, ending in the step that helps where
// one does: the engine's own line through engine_line_failure(), its
// process through engine_failure(), a file through file_failure_text().
UserText video_failure_text(const VideoFailure& failure);

// The status line's text for `event`: "Lade 2 von 5: Titel", a percentage
// (the title only on the line, not for the screen reader), "Video 2 von 5
// wird geprüft: Titel", "Video 2 von 5 fertig: Titel" with the bar's value,
// "Fehler bei 'Titel': ..." carrying its place and failure (by which
// failures that come together are told in one text), "Fehler: ..." for a
// step of the run's own that threw.
StatusText run_event_status(const RunEvent& event);

// What the video's row ends in after `event`: "fertig", "fertig (ohne
// Ton)" or "Fehler: ..."; empty for events that end no video.
UserText run_event_outcome(const RunEvent& event);

// The sink the window gives a run: each event rendered on the run's thread
// and handed to `status` (its status line's post) and, where it ends a
// video, to `outcome` with the video's list item.
RunSink rendered_run_sink(std::function<void(StatusText text)> status,
                          std::function<void(int list_item, const UserText& outcome)> outcome);

// A target folder that cannot be used, named as the user wrote it (`text`).
UserText folder_refusal_text(const std::string& text, const FolderRefusal& refusal);


// The text of a refused run: the two that ask for a choice are ordinary
// texts, every other refusal is important (a failure the user must hear).
StatusText run_refusal_status(const RunRefusal& refusal);

}  // namespace vt
