#include "jobs/run/rising_progress.h"

namespace vt {

bool RisingProgress::admit(int pos, const StatusText& update) {
    if (pos != pos_) {
        pos_ = pos;
        any_ = false;
    }
    if (any_ && update.percent < shown_) return false;
    any_ = true;
    shown_ = update.percent;
    return true;
}

}  // namespace vt
