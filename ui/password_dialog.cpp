/*
 * Builds the password prompt in its constructor; the dialog then closes with wxID_OK or
 * wxID_CANCEL, and the caller reads password() while the object still exists.
 */
#include "ui/password_dialog.h"

#include "jobs/texts/analysis_texts.h"
#include "ui/platform.h"

namespace vt {

PasswordDialog::PasswordDialog(wxWindow* parent, const wxString& question)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(PASSWORD_DIALOG_TITLE), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "Passwort-Dialog") {
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* text = new wxStaticText(this, wxID_ANY, question);
    // Wraps before the dialog is fitted, so a long title or link adds lines instead of width;
    // describe_control below gets the unbroken question.
    text->Wrap(FromDIP(420));
    column->Add(text, 0, wxALL, 10);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    wxStaticText* label = make_label(this, "&Passwort:");
    row->Add(label, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    field_ = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, FromDIP(wxSize(260, -1)),
                            wxTE_PASSWORD | wxTE_PROCESS_ENTER, wxDefaultValidator, "Passwort-Eingabefeld");
    tie_label(label, field_);
    // The screen reader says the question with the field that has the focus.
    describe_control(field_, question);
    row->Add(field_, 1, wxALL | wxEXPAND, 5);
    column->Add(row, 0, wxALL | wxEXPAND, 5);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, wxID_OK, "OK");
    auto* cancel = new wxButton(this, wxID_CANCEL, "Abbrechen");
    buttons->Add(ok, 0, wxALL, 5);
    buttons->Add(cancel, 0, wxALL, 5);
    column->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 5);
    ok->SetDefault();
    SetEscapeId(wxID_CANCEL);
    // With wxTE_PROCESS_ENTER the field gets Enter itself, so the default button is not pressed by
    // it. EndModal needs the dialog to run through ShowModal; an empty password is accepted too.
    field_->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { EndModal(wxID_OK); });
    SetSizerAndFit(column);
    // Centring needs the final size, so it follows the fit.
    CentreOnParent();
    field_->SetFocus();
}

}  // namespace vt
