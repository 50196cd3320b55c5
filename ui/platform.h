// The few things the window needs from the native toolkit beneath wxWidgets.
// The build chooses the file: platform_gtk.cpp for wxGTK, platform_win.cpp
// for wxMSW, platform_none.cpp (wxWidgets' defaults) elsewhere.
#pragma once

#include <string>

#include "ui/announce.h"

class wxCheckListBox;
class wxStaticBox;
class wxStaticText;
class wxString;
class wxWindow;

namespace vt {

// Lets a check list of tens of thousands of rows fill at once: GTK would
// otherwise measure every row's height in its own idle work before wx's
// queued calls run again.
void tune_check_list(wxCheckListBox* list);

// The height of one row of the check list, as the toolkit draws it.
int check_list_row_height(wxCheckListBox* list);

// Screen readers. A label is made before its control (readers on Windows
// pair a control with the label created right before it) and tied to it
// once the control exists: on GTK the label's mnemonic and its "label for"
// relation then reach the widget that takes the focus (the entry, the combo
// box, the picker's inner button), not a container around it.
wxStaticText* make_label(wxWindow* parent, const wxString& text);
void tie_label(wxStaticText* label, wxWindow* control);
// A group box whose caption names the group only (GTK would otherwise tie
// the caption, as a label, to the next group).
wxStaticBox* make_group(wxWindow* parent, const wxString& caption);
// The description a screen reader speaks with the control's label (a hint
// that explains the control).
void describe_control(wxWindow* control, const wxString& description);
// The accessible name of a control without a label of its own (the list,
// the gauge).
void name_control(wxWindow* control, const wxString& name);
// Puts a text into the status line; unless `speech` is silent, screen
// readers speak it once. Orca passes over text changes of plain labels; on
// GTK each spoken text is shown to assistive technology as an info bar of its
// own. On Windows readers speak a changed label only when it has the focus;
// there the text goes out as StatusAnnouncer chooses (ui/announce.h).
void show_status_text(wxStaticText* status_line, const wxString& text, StatusSpeech speech);
// Whether a text given to show_status_text is still waiting to be shown
// (the line changes at most every so often on some toolkits).
bool status_text_waiting(wxStaticText* status_line);

// Starts playing a WAV file through the desktop's sound system and returns
// at once; false when this platform has no such way (wxSound is used then).
// Failures while playing stay silent.
bool play_sound_natively(const std::string& utf8_path);

}  // namespace vt
