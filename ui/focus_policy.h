// Where the keyboard focus goes when a job starts and when it ends, decided
// from what the window's focus is now. Toolkit-free: the window says which
// of its controls has the focus and moves it as told.
//
// A job disables the buttons that start jobs, and GTK moves the focus
// nowhere when the control that has it is disabled: keys then reach no
// control, and a screen reader has nothing to speak. So a focus on one of
// those buttons, on a disabled control or on no control moves first, to the
// list where it holds rows, else to the link field. After an analysis that
// found videos, a focus in the link field (where the user pressed Enter)
// moves on to the list. A focus the user put elsewhere stays.
#pragma once

namespace vt {

// The control of the window that has the focus.
enum class FocusOn {
    none,        // no control of the window (or the frame itself)
    link_field,
    list,
    job_button,  // "&Weiter", "&Download starten", "&Modul aktualisieren"
    other,
};

struct FocusState {
    FocusOn on = FocusOn::none;
    bool enabled = true;  // the control that has the focus
    bool list_has_rows = false;
    bool list_has_selection = false;
};

enum class FocusTo { stays, link_field, list };

struct FocusMove {
    FocusTo to = FocusTo::stays;
    // The list's first row becomes its selection, so that the reader has a
    // row to speak.
    bool select_first_row = false;

    friend bool operator==(const FocusMove&, const FocusMove&) = default;
};

// When a job starts (before its buttons are disabled).
FocusMove focus_for_job(const FocusState& now);
// When a job has ended (its buttons enabled again); `found_videos`: an
// analysis put rows into the list.
FocusMove focus_after_job(const FocusState& now, bool found_videos);

}  // namespace vt
