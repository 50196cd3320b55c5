// Progress arithmetic (each video of a run owns an equal share of the bar)
// and the status texts of a video's progress.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/status_text.h"

namespace vt {

// A "downloading" report gives a progress text with the video's percentage
// and the bar's overall value (its fraction dropped, not clamped). Every
// other report gives nothing: "finished" comes for each stream the engine
// fetches, before merging, and a video is finished only once its file is in
// the target folder (finished_update). The line shows the title; a screen
// reader hears the percentage without it.
std::optional<StatusText> progress_update(const nlohmann::json& d, int pos, int total, const std::string& title);

// The text for a video whose file is in the target folder: the end of its
// share of the bar and "Video {pos} von {total} fertig: {title}"; for a
// video without sound "Video {pos} von {total} fertig (ohne Ton): {title}".
StatusText finished_update(int pos, int total, const std::string& title, bool without_sound = false);

// The percent text read as a number after removing every "%"; 0 when it is
// not one.
double percent_value(const std::string& percent_text);

}  // namespace vt
