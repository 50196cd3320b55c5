#include "ui/main_frame.h"

#include <algorithm>
#include <chrono>

#include <wx/clipbrd.h>

#include "base/utf8.h"
#include "jobs/keys.h"
#include "jobs/tables.h"
#include "jobs/texts/analysis_texts.h"
#include "jobs/texts/failures.h"
#include "jobs/texts/run_texts.h"
#include "settings/config.h"
#include "ui/layout.h"
#include "ui/password_dialog.h"
#include "ui/platform.h"
#include "ui/sound.h"

namespace vt {

namespace fs = std::filesystem;

static wxString wx_text(const std::string& utf8) { return wxString::FromUTF8(sanitize_utf8(utf8)); }
static std::string utf8_text(const wxString& s) { return s.utf8_string(); }
// The label of the control that `key` reaches.
static wxString label_of(Key key) { return wxString::FromUTF8(key_label(key)); }

namespace {

// The status line as the session's jobs reach it; every text there
// replaces "Bereit.".
class LineRoad : public StatusRoad {
public:
    LineRoad(std::shared_ptr<StatusLine> line, std::shared_ptr<std::atomic<bool>> changed)
        : line_(std::move(line)), changed_(std::move(changed)) {}
    void post(StatusText text) override {
        *changed_ = true;
        line_->post(std::move(text));
    }
    void after_texts(std::function<void()> call) override { line_->after_texts(std::move(call)); }

private:
    std::shared_ptr<StatusLine> line_;
    std::shared_ptr<std::atomic<bool>> changed_;
};

}  // namespace

MainFrame::MainFrame(const FrameContext& context)
    : wxFrame(nullptr, wxID_ANY, "Vintaro-Downloader", wxDefaultPosition, wxSize(720, 640)),
      paths(context.paths),
      queue(UiQueue::create()) {
    settings = load_config(paths.CONFIG_FILE, {.output_dir = u8string_of(paths.DEFAULT_DOWNLOAD_DIR),
                                               .quality = QUALITIES[0],
                                               .format = FORMATS[0],
                                               .cookie_file = "",
                                               .cookie_browser = BROWSERS[0]});

    // The content scrolls where the screen is too small for it (large
    // fonts, high DPI, a small laptop screen).
    auto* panel = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                       wxTAB_TRAVERSAL | wxVSCROLL | wxHSCROLL);
    panel->SetScrollRate(FromDIP(10), FromDIP(10));
    auto* main_column = new wxBoxSizer(wxVERTICAL);
    _build_controls(panel, main_column);
    _start_status_line(context.status_watcher);
    _restore_choices();
    _show_relevant_hint();
    SessionView& view = *this;
    session = std::make_unique<JobSession>(
        SessionSetup{context.paths, context.engine, context.private_parent, context.surroundings, {}}, view,
        std::make_shared<LineRoad>(status_line, status_changed),
        [ui = queue](std::function<void()> call) { ui->post(std::move(call)); });

    weiter_btn->Bind(wxEVT_BUTTON, &MainFrame::on_weiter, this);
    url_ctrl->Bind(wxEVT_TEXT_ENTER, &MainFrame::on_url_enter, this);
    url_ctrl->Bind(wxEVT_TEXT_PASTE, &MainFrame::on_url_paste, this);
    Bind(wxEVT_CHAR_HOOK, &MainFrame::on_char_hook, this);
    // Where no control has the focus, the toolkit hands keys to no window
    // of ours; Escape still ends the job.
    watch_escape_without_focus(this, [this] { session->end_job(); });
    watch_label_mnemonics(this);
    select_all_btn->Bind(wxEVT_BUTTON, &MainFrame::on_select_all, this);
    select_none_btn->Bind(wxEVT_BUTTON, &MainFrame::on_select_none, this);
    download_btn->Bind(wxEVT_BUTTON, &MainFrame::on_download, this);
    update_btn->Bind(wxEVT_BUTTON, &MainFrame::on_update, this);
    browser_choice->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        if (UserText text = browser_choice_text(utf8_text(browser_choice->GetStringSelection())); !text.empty())
            set_status(important_text(std::move(text)));
    });
    // Bound after the status text's handler: called before it.
    browser_choice->Bind(wxEVT_CHOICE, [this](wxCommandEvent& event) {
        event.Skip();
        _show_relevant_hint();
    });

    // Each outcome stays in view at the list's width.
    video_list->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        if (!row_reasons.empty()) CallAfter([this] { _fit_rows(); });
    });

    panel->SetSizer(main_column);
    // As wide as is well read and as high as the screen allows, the list
    // taking the height the other controls leave.
    fit_to_screen(this, panel);
    Bind(wxEVT_CLOSE_WINDOW, &MainFrame::on_close, this);
    Show();
    // In the background: the window is usable at once.
    session->start();
}

MainFrame::~MainFrame() {
    queue->close();
    session->shutdown();
}

void MainFrame::_build_controls(wxPanel* panel, wxBoxSizer* main_column) {
    // In the order a user reads them: the link, the videos found, the
    // options, then the run's button row and its progress.
    _build_link_group(panel, main_column);
    // The list and the options beside it where the window is wide enough,
    // else the options below the list.
    auto* body = new wxBoxSizer(wxVERTICAL);
    _build_list_group(panel, body);
    _build_options_group(panel, body);
    main_column->Add(body, 1, wxEXPAND);
    _build_run_rows(panel, main_column);
    name_control(video_list, video_list->GetName());
    name_control(gauge, "Fortschritt");
}

static const int LABEL_FLAGS = wxALL | wxALIGN_CENTER_VERTICAL;

void MainFrame::_build_link_group(wxPanel* panel, wxBoxSizer* main_column) {
    auto* link_box = make_group(panel, "Video- oder Profil-Link");
    auto* link_sizer = new wxStaticBoxSizer(link_box, wxHORIZONTAL);
    wxStaticText* link_label = make_label(link_box, label_of(Key::Link));
    link_sizer->Add(link_label, 0, LABEL_FLAGS, 5);
    url_ctrl = new wxTextCtrl(link_box, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER,
                              wxDefaultValidator, "Link-Eingabefeld");
    tie_label(link_label, url_ctrl);
    // What works, for the screen reader with the field: the engine lists
    // many videos of one page only for Vimeo.
    describe_control(url_ctrl, wxString::FromUTF8(
                                   "Link eines einzelnen Videos von Facebook, Twitter/X oder Vimeo, oder einer "
                                   "Vimeo-Seite mit mehreren Videos (Kanal, Album, Gruppe)."));
    link_sizer->Add(url_ctrl, 1, wxALL | wxEXPAND, 5);
    weiter_btn = new wxButton(link_box, wxID_ANY, label_of(Key::Weiter));
    link_sizer->Add(weiter_btn, 0, wxALL, 5);
    main_column->Add(link_sizer, 0, wxALL | wxEXPAND, 8);
}

void MainFrame::_build_list_group(wxPanel* panel, wxBoxSizer* main_column) {
    auto* list_box = make_group(panel, "Gefundene Videos");
    auto* list_sizer = new wxStaticBoxSizer(list_box, wxVERTICAL);
    video_list = new wxCheckListBox(list_box, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                                    wxDefaultValidator, "Videoliste, Auswahl mit Leertaste");
    tune_check_list(video_list);
    list_sizer->Add(video_list, 1, wxALL | wxEXPAND, 5);
    auto* select_row = new wxBoxSizer(wxHORIZONTAL);
    select_all_btn = new wxButton(list_box, wxID_ANY, label_of(Key::SelectAll));
    select_row->Add(select_all_btn, 0, wxALL, 5);
    select_none_btn = new wxButton(list_box, wxID_ANY, label_of(Key::SelectNone));
    select_row->Add(select_none_btn, 0, wxALL, 5);
    list_sizer->Add(select_row, 0);
    main_column->Add(list_sizer, 1, wxALL | wxEXPAND, 8);
}

void MainFrame::_build_options_group(wxPanel* panel, wxBoxSizer* main_column) {
    auto* opt_box = make_group(panel, "Optionen");
    auto* opt_sizer = new wxStaticBoxSizer(opt_box, wxVERTICAL);
    auto* inner = new wxBoxSizer(wxVERTICAL);
    // Each row: the label first, then its control, both under the group box.
    wxStaticText* row_label = nullptr;
    auto labelled_row = [&](Key key) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row_label = make_label(opt_box, label_of(key));
        row->Add(row_label, 0, LABEL_FLAGS, 5);
        inner->Add(row, 0, wxEXPAND);
        return row;
    };
    auto add_control = [&](wxBoxSizer* row, wxWindow* control, int flags) {
        tie_label(row_label, control);
        row->Add(control, 1, flags, 5);
    };
    auto make_choice = [&](const auto& table, const char* name) {
        wxArrayString items;
        for (const char* s : table) items.Add(wxString::FromUTF8(s));
        return new wxChoice(opt_box, wxID_ANY, wxDefaultPosition, wxDefaultSize, items, 0, wxDefaultValidator,
                            wxString::FromUTF8(name));
    };
    std::vector<wxStaticText*> hints;
    // A hint is shown below its control and is that control's description,
    // so that a screen reader says it with the control's name on focus (Tab
    // never reaches a static text).
    auto add_hint = [&](wxWindow* control, const char* text) {
        hints.push_back(new wxStaticText(opt_box, wxID_ANY, wxString::FromUTF8(text)));
        inner->Add(hints.back(), 0, wxALL, 5);
        describe_control(control, hints.back()->GetLabelText());
    };

    auto* row = labelled_row(Key::Quality);
    quality_choice = make_choice(QUALITIES, "Qualitätsauswahl");
    add_control(row, quality_choice, wxALL);

    row = labelled_row(Key::Format);
    format_choice = make_choice(FORMATS, "Formatauswahl");
    add_control(row, format_choice, wxALL);

    row = labelled_row(Key::TargetFolder);
    output_picker = new wxDirPickerCtrl(opt_box, wxID_ANY, wx_text(settings.choices.output_dir),
                                        wxString::FromUTF8("Zielordner wählen"), wxDefaultPosition, wxDefaultSize,
                                        wxDIRP_DEFAULT_STYLE, wxDefaultValidator, "Zielordner-Auswahl");
    add_control(row, output_picker, wxALL | wxEXPAND);

    row = labelled_row(Key::Browser);
    browser_choice = make_choice(BROWSERS, "Browser-Cookie-Auswahl");
    add_control(row, browser_choice, wxALL);
    add_hint(browser_choice, "Hinweis: Der gewählte Browser sollte beim Download geschlossen sein, sonst kann die "
             "Cookie-Datenbank gesperrt sein. Wird hier ein Browser gewählt, hat das Vorrang vor der "
             "Cookie-Datei unten.");

    row = labelled_row(Key::CookieFile);
    cookie_picker = new wxFilePickerCtrl(opt_box, wxID_ANY, wx_text(settings.choices.cookie_file),
                                         wxString::FromUTF8("Cookie-Datei wählen"),
                                         "Cookie-Dateien (*.txt)|*.txt|Alle Dateien (*.*)|*.*", wxDefaultPosition,
                                         wxDefaultSize, wxFLP_DEFAULT_STYLE, wxDefaultValidator,
                                         "Cookie-Datei-Auswahl");
    add_control(row, cookie_picker, wxALL | wxEXPAND);
    add_hint(cookie_picker, "Hinweis: Cookies mit einer Browser-Erweiterung (z. B. \"Get cookies.txt\") im Netscape-Format "
             "exportieren. Nur nötig, wenn ein Video ohne Login nicht abrufbar ist.");
    opt_sizer->Add(inner, 0, wxEXPAND);
    main_column->Add(opt_sizer, 0, wxALL | wxEXPAND, 8);
    browser_hint = hints[0];
    cookie_hint = hints[1];
    // The hints break into lines as wide as the options, so that each is
    // read in full at any window width; the list shows three rows at least,
    // and beside the options a line of 40 characters.
    wrap_to_column(panel, inner, 5, hints);
    side_by_side_where_room(panel, main_column, 40 * video_list->GetCharWidth());
    show_rows(video_list, 3);
}

void MainFrame::_build_run_rows(wxPanel* panel, wxBoxSizer* main_column) {
    // The status line is the status bar's (ui/status_area.h).
    auto* download_row = new wxBoxSizer(wxHORIZONTAL);
    download_btn = new wxButton(panel, wxID_ANY, label_of(Key::Download));
    download_btn->Disable();
    download_row->Add(download_btn, 0, wxALL, 5);
    update_btn = new wxButton(panel, wxID_ANY, label_of(Key::Update));
    download_row->Add(update_btn, 0, wxALL, 5);
    // The progress beside the buttons: a row of its own would take the
    // list's height.
    gauge = new wxGauge(panel, wxID_ANY, 100);
    download_row->Add(gauge, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    main_column->Add(download_row, 0, wxALL | wxEXPAND, 8);

}

void MainFrame::_restore_choices() {
    // A stored text that is none of the entries selects the first.
    auto restore = [](wxChoice* choice, const std::string& stored) {
        int idx = choice->FindString(wx_text(stored));
        choice->SetSelection(idx == wxNOT_FOUND ? 0 : idx);
    };
    restore(quality_choice, settings.choices.quality);
    restore(format_choice, settings.choices.format);
    restore(browser_choice, settings.choices.cookie_browser);
}

void MainFrame::_show_relevant_hint() {
    const bool browser = browser_choice->GetSelection() > 0;
    if (browser_hint->IsShown() == browser && cookie_hint->IsShown() == !browser) return;
    browser_hint->Show(browser);
    cookie_hint->Show(!browser);
    // The panel lays itself out again, the hint wrapped to its column.
    browser_hint->GetParent()->GetParent()->SendSizeEvent();
}

void MainFrame::_start_status_line(std::shared_ptr<StatusWatcher> watcher) {
    status_area = std::make_unique<StatusArea>(this, ready_text());
    status_bar = status_area->bar();
    status_label = status_area->line();
    StatusOutputs out;
    out.to_ui = [ui = queue](std::function<void()> call) { ui->post(std::move(call)); };
    out.set_line = [this](const UserText& text) { status_area->set_text(text); };
    out.announce = [this](const UserText& text, Speech speech) {
        announce_status(status_label, wxString::FromUTF8(text.str()), speech);
    };
    out.set_gauge = [this](int value) { gauge->SetValue(value); };
    out.wake_after = [this](int ms) {
        if (ms <= 0)
            CallAfter([this] { status_line->wake(); });
        else
            line_pacer.StartOnce(ms);
    };
    out.now_ms = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    out.failures_together = failures_together_text;
    status_line = std::make_shared<StatusLine>(std::move(out), status_pacing(), std::move(watcher));
    line_pacer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { status_line->wake(); });
}

void MainFrame::show_status(const StatusText& text) {
    *status_changed = true;
    status_line->show(text);
}

void MainFrame::set_status(StatusText text) {
    *status_changed = true;
    status_line->post(std::move(text));
}


void MainFrame::on_select_all(wxCommandEvent&) {
    for (unsigned i = 0; i < video_list->GetCount(); ++i) video_list->Check(i, true);
    set_status(message_text(all_checked_text()));
}

void MainFrame::on_select_none(wxCommandEvent&) {
    for (unsigned i = 0; i < video_list->GetCount(); ++i) video_list->Check(i, false);
    set_status(message_text(none_checked_text()));
}

Choices MainFrame::_choices() const {
    return {.output_dir = utf8_text(output_picker->GetPath()),
            .quality = utf8_text(quality_choice->GetStringSelection()),
            .format = utf8_text(format_choice->GetStringSelection()),
            .cookie_file = utf8_text(cookie_picker->GetPath()),
            .cookie_browser = utf8_text(browser_choice->GetStringSelection())};
}

void MainFrame::on_close(wxCloseEvent& event) {
    settings.choices = _choices();
    // A settings file that cannot be written must not keep the window open;
    // the old file stays as it was. One that could not be read is kept as
    // "VT-Config.ini.bak" first.
    save_config(settings, paths.CONFIG_FILE);
    queue->close();
    session->shutdown();
    event.Skip();
}

void MainFrame::on_url_paste(wxClipboardTextEvent& event) {
    // A one-line field keeps only the first line of a pasted list of links
    // (Windows' edit control), or shows the line ends as marks (GTK): each
    // line end becomes a blank, which separates links just as well.
    wxString text;
    if (wxTheClipboard->Open()) {
        wxTextDataObject data;
        if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || wxTheClipboard->IsSupported(wxDF_TEXT))
            wxTheClipboard->GetData(data);
        text = data.GetText();
        wxTheClipboard->Close();
    }
    if (text.find_first_of("\r\n") == wxString::npos) {
        event.Skip();  // the field's own paste
        return;
    }
    for (wxUniCharRef c : text)
        if (c == '\r' || c == '\n' || c == '\t') c = ' ';
    url_ctrl->WriteText(text.Trim(true).Trim(false));
}


// ---- The user's presses --------------------------------------------------------

void MainFrame::on_weiter(wxCommandEvent&) {
    const Choices c = _choices();
    session->analyse(utf8_text(url_ctrl->GetValue()), c.cookie_browser, c.cookie_file);
}

void MainFrame::on_url_enter(wxCommandEvent& event) {
    if (weiter_btn->IsEnabled()) on_weiter(event);
}

void MainFrame::on_char_hook(wxKeyEvent& event) {
    if (event.GetKeyCode() != WXK_ESCAPE || session->state() == SessionState::idle) {
        event.Skip();
        return;
    }
    session->end_job();
}

void MainFrame::on_download(wxCommandEvent&) {
    wxArrayInt checked;
    video_list->GetCheckedItems(checked);
    const Choices c = _choices();
    session->download(std::vector<int>(checked.begin(), checked.end()),
                      {c.output_dir, c.quality, c.format, c.cookie_file, c.cookie_browser});
}

void MainFrame::on_update(wxCommandEvent&) { session->renew_engine(); }

// ---- Keyboard focus around jobs ------------------------------------------------

// The control of this window that has the focus, else nullptr.
static wxWindow* focus_in(const wxWindow* frame) {
    wxWindow* focus = wxWindow::FindFocus();
    return focus && (focus == frame || frame->IsDescendant(focus)) ? focus : nullptr;
}

FocusState MainFrame::_focus_state() const {
    wxWindow* focus = focus_in(this);
    FocusState state;
    if (!focus || focus == this) state.on = FocusOn::none;
    else if (focus == url_ctrl) state.on = FocusOn::link_field;
    else if (focus == video_list) state.on = FocusOn::list;
    else if (focus == weiter_btn || focus == download_btn || focus == update_btn) state.on = FocusOn::job_button;
    else state.on = FocusOn::other;
    state.enabled = focus && focus->IsEnabled();
    state.list_has_rows = video_list->GetCount() > 0;
    state.list_has_selection = video_list->GetSelection() != wxNOT_FOUND;
    return state;
}

void MainFrame::_move_focus(const FocusMove& move) {
    if (move.to == FocusTo::link_field) url_ctrl->SetFocus();
    if (move.to != FocusTo::list) return;
    video_list->SetFocus();
    if (move.select_first_row && video_list->GetCount() > 0) video_list->SetSelection(0);
}

void MainFrame::_keep_focus_for_job() { _move_focus(focus_for_job(_focus_state())); }

void MainFrame::_focus_after_job(bool found_videos) { _move_focus(focus_after_job(_focus_state(), found_videos)); }

// ---- What the session tells the window ------------------------------------------

void MainFrame::show_state(SessionState state) {
    const bool idle = state == SessionState::idle;
    // The focus leaves a button before the job disables it.
    if (!idle) _keep_focus_for_job();
    weiter_btn->Enable(idle);
    update_btn->Enable(idle);
    download_btn->Enable(idle && !session->entries().empty());
    if (idle) _focus_after_job(shown_state == SessionState::analysing && !session->entries().empty());
    shown_state = state;
}

void MainFrame::show_list(const std::vector<bool>& checked, const std::vector<std::string>& reasons) {
    const bool had_focus = focus_in(this) == video_list;
    video_list->Clear();
    row_reasons = reasons;
    row_reasons.resize(session->entries().size());
    wxArrayString labels;
    labels.reserve(row_reasons.size());
    for (std::size_t i = 0; i < row_reasons.size(); ++i) labels.Add(_row_text(static_cast<int>(i)));
    {
        // One batch: no redraw per item.
        wxWindowUpdateLocker lock(video_list);
        video_list->Append(labels);
        for (unsigned i = 0; i < video_list->GetCount(); ++i) video_list->Check(i, i < checked.size() && checked[i]);
    }
    // An empty list is no place for the focus while the job runs.
    if (had_focus && row_reasons.empty()) url_ctrl->SetFocus();
}

void MainFrame::uncheck_rows(const std::vector<int>& positions) {
    for (int position : positions)
        if (position >= 0 && static_cast<unsigned>(position) < video_list->GetCount()) video_list->Check(position, false);
}

std::vector<int> MainFrame::checked_rows() const {
    wxArrayInt checked;
    video_list->GetCheckedItems(checked);
    return {checked.begin(), checked.end()};
}

void MainFrame::set_gauge(int value) { status_line->set_gauge(value); }

void MainFrame::show_age_note(const StatusText& note) {
    // Only over "Bereit.": a text the user or a job has caused stays.
    if (!*status_changed) show_status(note);
}

std::optional<std::string> MainFrame::ask_password(const std::string& question) {
    PasswordDialog dialog(this, wx_text(question));
    const bool given = dialog.ShowModal() == wxID_OK;
    // The field's text goes with the dialog; only the job holds it now.
    std::optional<std::string> password;
    if (given) password = utf8_text(dialog.password());
    dialog.field()->Clear();
    return password;
}

void MainFrame::play_done_sound() { play_sound_async(paths.SOUND_FILE); }

void MainFrame::show_outcome(int position, const std::string& outcome) {
    if (position < 0 || static_cast<size_t>(position) >= session->entries().size() ||
        static_cast<size_t>(position) >= row_reasons.size() || static_cast<unsigned>(position) >= video_list->GetCount())
        return;
    if (row_reasons[position] == outcome) return;
    row_reasons[position] = outcome;
    const wxString text = _row_text(position);
    if (video_list->GetString(position) == text) return;
    // SetString keeps the item's check mark.
    const bool checked = video_list->IsChecked(position);
    video_list->SetString(position, text);
    video_list->Check(position, checked);
}

wxString MainFrame::_row_text(int position) const {
    const std::string& reason = row_reasons[position];
    if (reason.empty()) return wx_text(row_label(session->entries()[position], reason));
    const std::string title = entry_label(session->entries()[position]);
    const std::string ending = row_ending(reason);
    const int width = check_list_text_width(video_list);
    return wx_text(fit_row_text(title, ending, width, [this](const std::string& text) {
        return video_list->GetTextExtent(wx_text(text)).x;
    }));
}

void MainFrame::_fit_rows() {
    const unsigned rows = std::min<unsigned>(video_list->GetCount(), static_cast<unsigned>(row_reasons.size()));
    for (unsigned i = 0; i < rows; ++i) {
        if (row_reasons[i].empty()) continue;
        const wxString text = _row_text(static_cast<int>(i));
        if (video_list->GetString(i) == text) continue;
        const bool checked = video_list->IsChecked(i);
        video_list->SetString(i, text);
        video_list->Check(i, checked);
    }
}


}  // namespace vt
