// The few things the window needs from the native toolkit beneath wxWidgets.
// GTK code lives in platform_gtk.cpp only; elsewhere these do nothing.
#pragma once

class wxCheckListBox;

namespace vt {

// Lets a check list of tens of thousands of rows fill at once: GTK would
// otherwise measure every row's height in its own idle work before wx's
// queued calls run again.
void tune_check_list(wxCheckListBox* list);

}  // namespace vt
