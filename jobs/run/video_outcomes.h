// What became of each video of one engine process: "fertig" or a failure,
// decided from what the run saw happen to it. Pure: fed with the video's
// placed and refused files, its end (with its error lines) and the process's
// own failure, it returns the outcomes to tell, including a "fertig" taken
// back when a later file or error of the same link shows that not all of it
// came. A failure is a typed value; jobs/texts/outcome_texts.h says it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/fault.h"
#include "engine/ytdlp/engine.h"
#include "jobs/analysis.h"
#include "jobs/run/delivery.h"

namespace vt {

// Why a video failed.
struct VideoFailure {
    enum class Kind {
        file,                      // its file did not count or was not placed (`file`)
        engine_line,               // the engine's own line for it (`line`)
        engine_process,            // the engine process failed (`result`, `program`)
        private_options_not_made,  // its password or link could not be handed over privately
        thrown,                    // the program's own step threw (`thrown`)
    };
    Kind kind = Kind::file;
    FileFailure file = {};
    std::string line = {};     // engine_line: as printed, without the links' user info
    EngineResult result = {};  // engine_process, without its answer
    std::string program = {};  // engine_process: the engine's file
    Fault thrown = {};
    // What the engine's words are read with (engine_line, engine_process).
    std::string link = {};  // the video's link, without user info
    bool engine_outdated = false;
    bool cookies_given = false;
    bool retry = true;  // false when trying again cannot help (DRM): the video is unchecked
};

class VideoOutcomes {
public:
    // `links`: each video's link, for the texts of its failures.
    // `engine_outdated`: failures the engine's age may explain say so.
    explicit VideoOutcomes(std::vector<std::string> links, bool engine_outdated = false);

    struct Event {
        enum class Kind { Fertig, Failed, TakenBack };
        Kind kind = Kind::Fertig;
        std::size_t index = 0;
        VideoFailure failure = {};  // Failed, TakenBack
        // Failed: the engine asked for the video's password, or said the one
        // given is wrong (password_ask()).
        PasswordAsk password = PasswordAsk::none;
    };

    // The engine gets cookies (a browser's or a file): no failure text asks
    // for them.
    void set_cookies_given(bool given) { cookies_given_ = given; }

    // A file of video `i` is in the target folder: "fertig" the first time,
    // unless its outcome was told already.
    std::vector<Event> file_placed(std::size_t i);
    // A file of video `i` does not count: the video fails with the first
    // such reason when it ends.
    std::vector<Event> file_refused(std::size_t i, const FileFailure& failure);
    // Video `i` has ended, with the "ERROR:" lines the engine printed for it.
    // A line the engine logs and goes on from (a keyring it could not read)
    // fails the video only where nothing else came.
    std::vector<Event> video_ended(std::size_t i, const std::vector<std::string>& errors);
    // The engine process at `program` failed: the reason of every video that
    // ends later without one of its own.
    void process_failed(const EngineResult& result, const std::string& program);
    // ... or stopped before it ran, or threw (`failure`'s kind).
    void process_failed(const VideoFailure& failure);

private:
    // The failure of video `i` for the engine's line `line`.
    VideoFailure line_failure(std::size_t i, const std::string& line) const;

    struct State {
        FileFailure failure;  // the first file that did not count
        bool told = false;    // its outcome has been told
        bool done = false;    // ... as "fertig", and it still counts so
    };
    VideoFailure file_failure(const FileFailure& file) const;

    std::vector<std::string> links_;
    std::vector<State> states_;
    bool engine_outdated_ = false;
    bool cookies_given_ = false;
    std::optional<VideoFailure> process_failure_;  // `link` filled in per video
};

}  // namespace vt
