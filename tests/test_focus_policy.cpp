// Where the keyboard focus goes around a job (ui/focus_policy.h): tables of
// the window's focus as it may be, and where it must go.
#include <gtest/gtest.h>

#include "ui/focus_policy.h"

namespace vt {
namespace {

// Names for the bare flags of FocusState, in the order the tables use them: after the place of the
// focus come enabled, rows listed and row selected.
constexpr bool ENABLED = true, DISABLED = false;
constexpr bool ROWS = true, NO_ROWS = false;
constexpr bool SELECTED = true, NONE_SELECTED = false;

const FocusMove STAYS{FocusTo::stays, false};
const FocusMove TO_LINK{FocusTo::link_field, false};
const FocusMove TO_LIST{FocusTo::list, false};
// The flag is set only where rows are listed but none is selected; with a selection the focus goes
// to the list and the user's row is kept.
const FocusMove TO_FIRST_ROW{FocusTo::list, true};

struct Row {
    const char* name;
    FocusState now;
    bool found_videos;  // after a job only
    // Target and flag are compared together, so going to the list with the wrong flag fails too.
    FocusMove want;
};

// The job's own button gives up the focus although it is still enabled at this point, while other
// enabled controls keep it. The target depends on the list: a selected row gives the list, rows
// without a selection the first row, an empty list the link field.
TEST(FocusPolicy, WhenAJobStarts) {
    const Row rows[] = {
        {"Enter in the link field", {FocusOn::link_field, ENABLED, NO_ROWS, NONE_SELECTED}, false, STAYS},
        {"list", {FocusOn::list, ENABLED, ROWS, SELECTED}, false, STAYS},
        {"another control", {FocusOn::other, ENABLED, ROWS, NONE_SELECTED}, false, STAYS},
        {"its button, rows listed", {FocusOn::job_button, ENABLED, ROWS, NONE_SELECTED}, false, TO_FIRST_ROW},
        {"its button, a row selected", {FocusOn::job_button, ENABLED, ROWS, SELECTED}, false, TO_LIST},
        {"its button, an empty list", {FocusOn::job_button, ENABLED, NO_ROWS, NONE_SELECTED}, false, TO_LINK},
        {"no control, rows listed", {FocusOn::none, DISABLED, ROWS, NONE_SELECTED}, false, TO_FIRST_ROW},
        {"no control, an empty list", {FocusOn::none, DISABLED, NO_ROWS, NONE_SELECTED}, false, TO_LINK},
        {"a disabled control", {FocusOn::other, DISABLED, NO_ROWS, NONE_SELECTED}, false, TO_LINK},
    };
    for (const Row& r : rows) EXPECT_EQ(focus_for_job(r.now), r.want) << r.name;
}

// Here an enabled job button keeps the focus, unlike at the start. Found videos make a difference
// only for the link field: with them the focus moves on to the first row, without them it stays.
TEST(FocusPolicy, WhenAJobHasEnded) {
    const Row rows[] = {
        // An analysis that found videos: from the link field to the list.
        {"found, link field", {FocusOn::link_field, ENABLED, ROWS, NONE_SELECTED}, true, TO_FIRST_ROW},
        {"found, no control", {FocusOn::none, DISABLED, ROWS, NONE_SELECTED}, true, TO_FIRST_ROW},
        {"found, a disabled control", {FocusOn::other, DISABLED, ROWS, SELECTED}, true, TO_LIST},
        {"found, the list", {FocusOn::list, ENABLED, ROWS, NONE_SELECTED}, true, STAYS},
        {"found, a button the user went to", {FocusOn::job_button, ENABLED, ROWS, NONE_SELECTED}, true, STAYS},
        {"found, another control", {FocusOn::other, ENABLED, ROWS, NONE_SELECTED}, true, STAYS},
        // Any other end: only a focus that reaches no control moves.
        {"link field", {FocusOn::link_field, ENABLED, NO_ROWS, NONE_SELECTED}, false, STAYS},
        {"its button, enabled again", {FocusOn::job_button, ENABLED, ROWS, SELECTED}, false, STAYS},
        {"no control, a row selected", {FocusOn::none, DISABLED, ROWS, SELECTED}, false, TO_LIST},
        {"no control, rows listed", {FocusOn::none, DISABLED, ROWS, NONE_SELECTED}, false, TO_FIRST_ROW},
        {"no control, an empty list", {FocusOn::none, DISABLED, NO_ROWS, NONE_SELECTED}, false, TO_LINK},
        {"a button left disabled", {FocusOn::job_button, DISABLED, NO_ROWS, NONE_SELECTED}, false, TO_LINK},
    };
    // r.found_videos counts only here; focus_for_job is not given it, so the first table sets it
    // to false throughout.
    for (const Row& r : rows) EXPECT_EQ(focus_after_job(r.now, r.found_videos), r.want) << r.name;
}

}  // namespace
}  // namespace vt
