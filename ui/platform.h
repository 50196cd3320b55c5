// The few things the window needs from the native toolkit beneath wxWidgets.
// The build chooses the file: platform_gtk.cpp for wxGTK, platform_win.cpp
// for wxMSW, platform_none.cpp (wxWidgets' defaults) elsewhere.
#pragma once

#include <functional>
#include <string>

#include "ui/announce.h"

class wxCheckListBox;
class wxRect;
class wxStaticBox;
class wxStaticText;
class wxStatusBar;
class wxString;
class wxWindow;

namespace vt {

// Lets a check list of tens of thousands of rows fill at once: GTK would
// otherwise measure every row's height in its own idle work before wx's
// queued calls run again.
void tune_check_list(wxCheckListBox* list);

// The height of one row of the check list, as the toolkit draws it.
int check_list_row_height(wxCheckListBox* list);

// The width the text of a row of the check list has on screen: the list's
// visible width less its check box and margins.
int check_list_text_width(wxCheckListBox* list);

// Calls `on_escape` when Escape is pressed in `frame` while no control of
// it has the focus (the toolkit would give the key to no window of ours).
// Where the toolkit delivers such keys to the frame itself, nothing.
void watch_escape_without_focus(wxWindow* frame, std::function<void()> on_escape);

// Lets Alt and the letter of a label ("&Zielordner:") move the focus to the
// control the label names, where the toolkit does not do so itself in a
// window that is no dialog. Where it does, nothing.
void watch_label_mnemonics(wxWindow* frame);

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
// Lets a label break its text into lines at its width by the toolkit's own
// wrapping, so that the text a screen reader reads stays as it was given.
void wrap_label(wxStaticText* label);
// The status line (ui/status_line.h decides what and when): puts a text
// into the line on screen and into the window's status bar, where a screen
// reader's key for the status bar finds it.
void set_status_line(wxStaticText* status_line, wxStatusBar* bar, const wxString& text);
// Speaks a text once through screen readers. Orca passes over text changes
// of plain labels; on GTK each spoken text is shown to assistive technology
// as an info bar of its own. On Windows readers speak a changed label only
// when it has the focus; there the text goes out as StatusAnnouncer chooses
// (ui/announce.h).
void announce_status(wxStaticText* status_line, const wxString& text, Speech speech);
// The pacing this platform's screen readers need (ui/status_line.h).
StatusPacing status_pacing();
// What the toolkit's status bar adds to the height asked of it
// (wxStatusBar::SetMinHeight), so that the status area knows how high the
// bar really becomes.
int status_bar_added_height(wxStatusBar* bar);

// Calls `on_focus` with the place, in `area`'s client coordinates, of each
// part of a control inside `area` that takes the focus where wxWidgets
// itself does not see it (on GTK: the inner button or combo box of a
// picker, reached by Tab or by its label's mnemonic), so that the window
// can scroll it into view. Where wxWidgets sees every focus change, nothing.
void watch_native_focus(wxWindow* area, std::function<void(const wxRect&)> on_focus);

// Starts playing a WAV file through the desktop's sound system and returns
// at once; false when this platform has no such way (wxSound is used then).
// Failures while playing stay silent.
bool play_sound_natively(const std::string& utf8_path);

}  // namespace vt
