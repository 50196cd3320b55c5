// A video's progress only rises, from 0 to 100 %. The engine starts again
// from 0 for each stream of a video (picture, then sound, each in its own
// file before the merge), and while it fetches the pieces of a streamed video
// in parallel its estimate of the whole can fall back a little; either would
// move the bar back and make a screen reader say a lower figure after a
// higher one. Fed on one thread with the "downloading" updates of a run in
// the order the engine made them.
#pragma once

#include "jobs/run/progress.h"

namespace vt {

class RisingProgress {
public:
    // Whether the percentage of video `pos` is at least what that video has
    // shown (the same figure again keeps the line current); a video other
    // than the last one starts afresh.
    bool admit(int pos, double percent);

private:
    int pos_ = 0;
    double shown_ = 0;
    bool any_ = false;  // video pos_ has shown an update
};

}  // namespace vt
