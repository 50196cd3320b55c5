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
    // List items of videos that asked for their password (`wrong_password`:
    // or said the one given was wrong): the window asks for it and runs
    // them again with it.
    std::vector<int> need_password;
    bool wrong_password = false;
};

}  // namespace vt
