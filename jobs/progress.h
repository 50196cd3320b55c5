// Progress arithmetic: each video of a run owns an equal share of the bar.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace vt {

struct ProgressUpdate {
    int gauge;           // the overall value with its fraction dropped, not clamped
    std::string status;  // the status text for screen readers
};

// "downloading" and "finished" give an update; every other status nothing.
std::optional<ProgressUpdate> progress_update(const nlohmann::json& d, int pos, int total, const std::string& title);

// The percent text read as a number after removing every "%"; 0 when it is
// not one.
double percent_value(const std::string& percent_text);

}  // namespace vt
