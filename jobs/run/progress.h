// Progress arithmetic: each video of a run owns an equal share of the bar.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>


namespace vt {

// A video's progress as a "downloading" report gives it.
struct ProgressUpdate {
    std::string percent_text;  // the engine's own figure, trimmed ("42.3%", "N/A")
    double percent = 0;        // ... as a number (percent_value())
    int gauge = 0;             // the bar's overall value, its fraction dropped, not clamped
};

// A "downloading" report of video `pos` of `total` gives its update. Every
// other report gives nothing: "finished" comes for each stream the engine
// fetches, before merging, and a video is finished only once its file is in
// the target folder (finished_gauge).
std::optional<ProgressUpdate> progress_update(const nlohmann::json& d, int pos, int total);

// The bar's value once video `pos` of `total` is in the target folder: the
// end of its share.
int finished_gauge(int pos, int total);

// The percent text read as a number after removing every "%"; 0 when it is
// not one.
double percent_value(const std::string& percent_text);

}  // namespace vt
