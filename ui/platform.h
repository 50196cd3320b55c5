// The few things the window needs from the native toolkit beneath wxWidgets.
// GTK code lives in platform_gtk.cpp only; elsewhere these do nothing.
#pragma once

#include <string>

class wxCheckListBox;

namespace vt {

// Lets a check list of tens of thousands of rows fill at once: GTK would
// otherwise measure every row's height in its own idle work before wx's
// queued calls run again.
void tune_check_list(wxCheckListBox* list);

// Starts playing a WAV file through the desktop's sound system and returns
// at once; false when this platform has no such way (wxSound is used then).
// Failures while playing stay silent.
bool play_sound_natively(const std::string& utf8_path);

}  // namespace vt
