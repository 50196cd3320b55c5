// The native layer for a toolkit without one of its own here: wxWidgets'
// defaults, plain status texts, and wxSound for the completion sound.
#include "ui/platform.h"

#include <algorithm>

#include <wx/checklst.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>

namespace vt {

void tune_check_list(wxCheckListBox*) {}
// A row holds a line of text or the check box, whichever is taller, with a
// small margin (an estimate; the toolkit does not say before a row exists).
int check_list_row_height(wxCheckListBox* list) {
    return std::max(list->GetCharHeight(), list->FromDIP(13)) + list->FromDIP(4);
}
int check_list_text_width(wxCheckListBox* list) {
    return std::max(list->GetClientSize().x - check_list_row_height(list) - list->FromDIP(8), 1);
}
void watch_escape_without_focus(wxWindow*, std::function<void()>) {}
void watch_label_mnemonics(wxWindow*) {}
wxStaticText* make_label(wxWindow* parent, const wxString& text) { return new wxStaticText(parent, wxID_ANY, text); }
void tie_label(wxStaticText*, wxWindow*) {}
wxStaticBox* make_group(wxWindow* parent, const wxString& caption) { return new wxStaticBox(parent, wxID_ANY, caption); }
void describe_control(wxWindow*, const wxString&) {}
void name_control(wxWindow*, const wxString&) {}
void wrap_label(wxStaticText*) {}
void set_status_line(wxStaticText* status_line, wxStatusBar* bar, const wxString& text) {
    status_line->SetLabelText(text);
    if (bar) bar->SetStatusText(text);
}
void announce_status(wxStaticText*, const wxString&, Speech) {}
StatusPacing status_pacing() { return {}; }
int status_bar_added_height(wxStatusBar*) { return 0; }
void watch_native_focus(wxWindow*, std::function<void(const wxRect&)>) {}
bool play_sound_natively(const std::string&) { return false; }

}  // namespace vt
