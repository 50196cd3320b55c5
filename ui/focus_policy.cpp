#include "ui/focus_policy.h"

namespace vt {

namespace {

// Keys reach no control from here.
bool nowhere(const FocusState& now) { return now.on == FocusOn::none || !now.enabled; }

FocusMove to_list(const FocusState& now) { return {FocusTo::list, !now.list_has_selection}; }

// Where a focus that must move goes.
FocusMove job_place(const FocusState& now) {
    return now.list_has_rows ? to_list(now) : FocusMove{FocusTo::link_field, false};
}

}  // namespace

FocusMove focus_for_job(const FocusState& now) {
    if (nowhere(now) || now.on == FocusOn::job_button) return job_place(now);
    return {};
}

FocusMove focus_after_job(const FocusState& now, bool found_videos) {
    if (found_videos && (nowhere(now) || now.on == FocusOn::link_field)) return to_list(now);
    if (nowhere(now)) return job_place(now);
    return {};
}

}  // namespace vt
