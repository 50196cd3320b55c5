// A video as the analysis found it: plain data, read once from the
// engine's record (jobs/analysis.h) and then shown in the list, named in the
// status texts and given to the download run.
#pragma once

#include <optional>
#include <string>

namespace vt {

struct VideoEntry {
    std::string title;        // empty when missing; clean_title() applied
    std::string id;           // numeric ids in decimal
    std::string extractor;    // the engine's extractor key ("HTML5MediaEmbed"); empty when missing
    double duration = 0;      // whole length in seconds; 0 when missing or not a real length
    std::string webpage_url;  // the video's own page
    std::string url;          // another address of the video
    std::optional<int> playlist_index;  // its place in the analysed page's list (1-based)
    // Its download link leads to a page of several videos: another entry of
    // the list has the same link, or it is the analysed link, a list. Such a
    // video is told apart from the others only by its place in that page's
    // list (see playlist_item_for).
    bool shares_link = false;
    // The link of the field it was found through (one of several, perhaps).
    std::string source_link;
    // The password the video's link was analysed with; kept in memory only,
    // and handed to the engine only through private options.
    std::string video_password;
};

}  // namespace vt
