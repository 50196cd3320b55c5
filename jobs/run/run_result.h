// How a download run ended (run_downloads() in jobs/run/download.h), as the
// window and the run's last text read it.
#pragma once

#include <vector>

namespace vt {

struct RunResult {
    int total = 0;
    int done = 0;        // videos whose file is in the target folder
    int failed = 0;
    bool ended = false;  // the user ended the run
    // List items of videos that failed for good (DRM): the window unchecks
    // them, as trying again cannot help.
    std::vector<int> not_retried;
};

}  // namespace vt
