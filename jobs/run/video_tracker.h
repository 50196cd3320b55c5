// Which video of an engine process each line of its output belongs to, when
// one process downloads several links (see the markers in
// engine/ytdlp/ytdlp_args.h). Pure: fed with the markers and error lines in the
// order the engine printed them, it tells which videos have ended, with
// their final file or their error lines.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace vt {

class VideoTracker {
public:
    explicit VideoTracker(std::vector<std::string> links);

    struct Ended {
        std::size_t index = 0;
        std::vector<std::string> errors;  // its "ERROR:" lines
    };

    // The video whose progress the engine reports now.
    std::optional<std::size_t> current() const;

    // Each returns the videos that ended with this line, in order. The
    // videos of a link that is a list start under that link, their own, or
    // "NA", and end as "NA": they all belong to that link, which ends with
    // the list's end (or the next link's start).
    std::vector<Ended> start(const std::string& link);
    std::vector<Ended> end(const std::string& link);
    std::vector<Ended> list_end(const std::string& link);
    // The video a final file belongs to: the one whose link the marker
    // names (the one in progress when that link is its, else the first of
    // that link not ended yet, else the last that ended); for "NA" or a link
    // not of this process, the one in progress, if any.
    std::optional<std::size_t> file(const std::string& link) const;
    void error(const std::string& line);
    // The engine named the final file of the video in progress: the error
    // lines since that video's start were of post-processing it went past
    // (a cover it could not embed, opt::PostProcessingErrorsGoOn), and go.
    // The file itself is checked as every file is.
    void file_named();
    // The process has ended: every video not ended yet ends now.
    std::vector<Ended> finish();

private:
    // Ends the videos before `next`: the one in progress, then those whose
    // extraction failed before they could start; the error lines that came
    // between go to those, one each in order, the rest to the last.
    std::vector<Ended> end_before(std::size_t next);
    bool is_link(std::size_t index, const std::string& link) const;

    std::vector<std::string> links_;
    std::size_t next_ = 0;                // the first video not ended
    std::optional<Ended> running_;        // the video in progress (index next_)
    std::size_t errors_at_start_ = 0;     // its error lines when its latest video started
    std::vector<std::string> pending_;    // error lines outside any started video
};

}  // namespace vt
