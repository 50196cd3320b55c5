// A text for the status line, with the kind its maker gives it. The kind,
// not the wording, decides how the text is shown and spoken, so rewording a
// text never changes how a screen reader treats it. Its words are user
// texts (base/user_text.h): only a renderer makes them, so no system's or
// engine's English reaches the line on its own.
#pragma once

#include <optional>
#include <utility>

#include "base/user_text.h"

namespace vt {

enum class StatusKind {
    message,    // an ordinary text: shown and spoken
    important,  // a failure, or the end of a run or an analysis: spoken in
                // full even while other speech waits
    progress,   // a video's running percentage: spoken at its quarters only
    finished,   // a video is complete: always spoken
    silent,     // shown, never spoken
};

// Whose percentages a progress text carries: a video of the run, by its
// place, or one fetch of the engine, by its count since the window opened.
// The status line speaks each stream from its first quarter on.
struct ProgressStream {
    enum class Of { video, engine_fetch };
    Of of = Of::video;
    int number = 0;

    friend bool operator==(const ProgressStream&, const ProgressStream&) = default;
};

inline ProgressStream video_progress(int position) { return {ProgressStream::Of::video, position}; }
inline ProgressStream engine_fetch_progress(int fetch) { return {ProgressStream::Of::engine_fetch, fetch}; }

struct StatusText {
    StatusText() = default;
    StatusText(UserText text_, StatusKind kind_ = StatusKind::message) : text(std::move(text_)), kind(kind_) {}

    UserText text;
    StatusKind kind = StatusKind::message;
    // What a screen reader hears, when it is shorter than what the line
    // shows (a running percentage without the title the video's start
    // already said); empty: the text itself.
    UserText spoken;
    int position = 0;          // a video's text: its place in the run (1-based)
    ProgressStream stream;     // progress: whose percentages these are
    double percent = 0;        // progress: the stream's own percentage
    std::optional<int> gauge;  // the bar's overall value the text goes with, not clamped
    // A video's failure (with `position`): the reason its row ends in, by
    // which failures that come together are told in one text; empty for
    // every other text.
    UserText failure;
};

inline StatusText message_text(UserText text) { return {std::move(text), StatusKind::message}; }
inline StatusText important_text(UserText text) { return {std::move(text), StatusKind::important}; }

}  // namespace vt
