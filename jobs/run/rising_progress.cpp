/*
 * Lets a video's percentage through unless it is lower than the last one admitted.
 */
#include "jobs/run/rising_progress.h"

namespace vt {

bool RisingProgress::admit(int pos, double percent) {
    if (pos != pos_) {
        pos_ = pos;
        any_ = false;
    }
    if (any_ && percent < shown_) return false;
    any_ = true;
    shown_ = percent;
    return true;
}

}  // namespace vt
