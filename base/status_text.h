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

struct StatusText {
    StatusText() = default;
    StatusText(UserText text_, StatusKind kind_ = StatusKind::message) : text(std::move(text_)), kind(kind_) {}

    UserText text;
    StatusKind kind = StatusKind::message;
    // What a screen reader hears, when it is shorter than what the line
    // shows (a running percentage without the title the video's start
    // already said); empty: the text itself.
    UserText spoken;
    int position = 0;          // progress, finished: the video's place in the run (1-based)
    double percent = 0;        // progress: the video's own percentage
    std::optional<int> gauge;  // the bar's overall value the text goes with, not clamped
    // A video's failure (with `position`): the reason its row ends in, by
    // which failures that come together are told in one text; empty for
    // every other text.
    UserText failure;
};

inline StatusText message_text(UserText text) { return {std::move(text), StatusKind::message}; }
inline StatusText important_text(UserText text) { return {std::move(text), StatusKind::important}; }

}  // namespace vt
