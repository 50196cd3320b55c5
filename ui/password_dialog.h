// The small dialog that asks for a video's password: its question (with the
// video's title or link) as the dialog's description, a labelled password
// field, "OK" and "Abbrechen". It holds the password only while it is open.
#pragma once

#include <wx/wx.h>

namespace vt {

class PasswordDialog : public wxDialog {
public:
    PasswordDialog(wxWindow* parent, const wxString& question);
    wxString password() const { return field_->GetValue(); }
    wxTextCtrl* field() const { return field_; }

private:
    wxTextCtrl* field_;
};

}  // namespace vt
