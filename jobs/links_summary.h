#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "jobs/analysis_failure.h"

namespace vt {

// What an analysis of several links found beyond its videos: how many links
// there were and gave videos, and each link that failed with why.
struct LinkFailure {
    std::string link;  // as given, but without user info
    AnalysisFailure why;
};
struct LinksSummary {
    std::size_t links = 0;
    std::size_t with_videos = 0;
    std::vector<LinkFailure> failures;
    // What the engine could not read on its way to complete answers, in the
    // order met.
    std::vector<LoggedLine> logged;
};

}  // namespace vt
