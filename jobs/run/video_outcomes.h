// What became of each video of one engine process: "fertig" or a failure,
// decided from what the run saw happen to it. Pure: fed with the video's
// placed and refused files, its end (with its error lines) and the process's
// own failure, it returns the outcomes to tell, including a "fertig" taken
// back when a later file or error of the same link shows that not all of it
// came.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "engine/ytdlp/engine.h"
#include "jobs/analysis.h"
#include "jobs/texts/failures.h"

namespace vt {

class VideoOutcomes {
public:
    // `links`: each video's link, for the texts of its failures.
    // `engine_outdated`: failures the engine's age may explain say so.
    explicit VideoOutcomes(std::vector<std::string> links, bool engine_outdated = false);

    struct Event {
        enum class Kind { Fertig, Failed, TakenBack };
        Kind kind = Kind::Fertig;
        std::size_t index = 0;
        std::string failure;  // Failed, TakenBack: the German sentence for the status line and the list
        bool retry = true;    // Failed, TakenBack: false when trying again cannot help (DRM)
        // Failed: the engine asked for the video's password, or said the one
        // given is wrong (password_ask()).
        PasswordAsk password = PasswordAsk::none;
        bool operator==(const Event& o) const {
            return kind == o.kind && index == o.index && failure == o.failure && retry == o.retry;
        }
    };

    // The engine gets cookies (a browser's or a file): no failure text asks
    // for them.
    void set_cookies_given(bool given) { cookies_given_ = given; }

    // A file of video `i` is in the target folder: "fertig" the first time,
    // unless its outcome was told already.
    std::vector<Event> file_placed(std::size_t i);
    // A file of video `i` does not count (`failure` in German): the video
    // fails with the first such reason when it ends.
    std::vector<Event> file_refused(std::size_t i, const std::string& failure);
    // Video `i` has ended, with the "ERROR:" lines the engine printed for it.
    // A line the engine logs and goes on from (a keyring it could not read)
    // fails the video only where nothing else came.
    std::vector<Event> video_ended(std::size_t i, const std::vector<std::string>& errors);
    // The engine process at `program` failed: the reason of every video that
    // ends later without one of its own.
    void process_failed(const EngineResult& result, const std::string& program);
    // ... or stopped for a reason already in German.
    void process_failed(const std::string& failure);

private:
    struct State {
        std::string failure;          // the first file that did not count
        bool told = false;            // its outcome has been told
        bool done = false;            // ... as "fertig", and it still counts so
    };
    Event failed(Event::Kind kind, std::size_t i, const FailureText& text) const;

    std::vector<std::string> links_;
    std::vector<State> states_;
    bool engine_outdated_ = false;
    bool cookies_given_ = false;
    std::function<FailureText(const std::string& link)> process_failure_;
};

}  // namespace vt
