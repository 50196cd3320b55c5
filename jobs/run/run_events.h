// What a download run tells as it goes, in types: a video reached, its
// progress, its check taking a while, its file in the target folder, its
// failure, or a step of the run's own that threw. jobs/texts/outcome_texts.h
// turns each into the status line's text and the video's row.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "base/fault.h"
#include "jobs/run/progress.h"
#include "jobs/run/video_outcomes.h"

namespace vt {

struct RunEvent {
    enum class Kind {
        loading,   // the engine gets to the video
        progress,  // its percentage (`progress`)
        checking,  // the check of its file takes longer than a few seconds
        finished,  // its file is in the target folder (`progress.gauge`, `without_sound`)
        failed,    // it failed (`failure`)
        trouble,   // a step of the run's own threw (`thrown`); the run goes on
    };
    Kind kind = Kind::loading;
    int position = 0;   // the video's place in the run (1-based)
    int total = 0;      // the run's videos
    int list_item = 0;  // its item in the list
    std::string title;  // the video's title and id, by which the texts name it
    std::string id;
    ProgressUpdate progress;
    bool without_sound = false;
    VideoFailure failure;
    Fault thrown;
};

struct RunSink {
    // Each event, in the order the run tells them.
    std::function<void(const RunEvent& event)> told;
    // Optional: a file of the video of list item `position` is now in the
    // target folder, at `file` (called also after the user ended the run).
    std::function<void(int position, const std::filesystem::path& file)> delivered = {};
};

}  // namespace vt
