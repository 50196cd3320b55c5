#include "ui/main_frame.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <system_error>
#include <thread>
#include <tuple>

#include <wx/clipbrd.h>

#include "base/utf8.h"
#include "engine/locate.h"
#include "jobs/archive.h"
#include "jobs/cookie_file.h"
#include "jobs/engine_setup/engine_age.h"
#include "jobs/engine_setup/engine_fetch.h"
#include "jobs/texts/engine_fetch_texts.h"
#include "jobs/run/delivery.h"
#include "jobs/tables.h"
#include "jobs/texts/analysis_texts.h"
#include "jobs/texts/engine_texts.h"
#include "jobs/texts/engine_update_texts.h"
#include "jobs/texts/failures.h"
#include "jobs/texts/german.h"
#include "jobs/texts/links.h"
#include "jobs/texts/outcome_texts.h"
#include "jobs/texts/run_texts.h"
#include "jobs/run/target_folder.h"
#include "jobs/workers.h"
#include "settings/config.h"
#include "ui/layout.h"
#include "ui/password_dialog.h"
#include "ui/platform.h"
#include "ui/sound.h"

namespace vt {

namespace fs = std::filesystem;

static wxString wx_text(const std::string& utf8) { return wxString::FromUTF8(sanitize_utf8(utf8)); }
static std::string utf8_text(const wxString& s) { return s.utf8_string(); }

MainFrame::MainFrame(const FrameContext& context)
    : wxFrame(nullptr, wxID_ANY, "Vintaro-Downloader", wxDefaultPosition, wxSize(720, 640)),
      paths(context.paths),
      jobs(context.engine, context.private_parent),
      queue(UiQueue::create()) {
    LoadedConfig loaded = load_config_file(paths.CONFIG_FILE, {paths.DEFAULT_DOWNLOAD_DIR, QUALITIES[0], FORMATS[0], BROWSERS[0]});
    cfg = std::move(loaded.doc);
    keep_config_as_backup = loaded.keep_as_backup;
    engine_search_path = context.surroundings->search_path();
    engine_release = context.surroundings->engine_release();
    engine_held_version = held_release(paths.BASE_DIR);

    // The content scrolls where the screen is too small for it (large
    // fonts, high DPI, a small laptop screen).
    auto* panel = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                       wxTAB_TRAVERSAL | wxVSCROLL | wxHSCROLL);
    panel->SetScrollRate(FromDIP(10), FromDIP(10));
    auto* main_column = new wxBoxSizer(wxVERTICAL);
    _build_controls(panel, main_column);
    _start_status_line(context.status_observer);
    _restore_choices();
    _show_relevant_hint();

    weiter_btn->Bind(wxEVT_BUTTON, &MainFrame::on_weiter, this);
    url_ctrl->Bind(wxEVT_TEXT_ENTER, &MainFrame::on_url_enter, this);
    url_ctrl->Bind(wxEVT_TEXT_PASTE, &MainFrame::on_url_paste, this);
    Bind(wxEVT_CHAR_HOOK, &MainFrame::on_char_hook, this);
    // Where no control has the focus, the toolkit hands keys to no window
    // of ours; Escape still ends the job.
    watch_escape_without_focus(this, [this] { _end_job_by_escape(); });
    watch_label_mnemonics(this);
    select_all_btn->Bind(wxEVT_BUTTON, &MainFrame::on_select_all, this);
    select_none_btn->Bind(wxEVT_BUTTON, &MainFrame::on_select_none, this);
    download_btn->Bind(wxEVT_BUTTON, &MainFrame::on_download, this);
    update_btn->Bind(wxEVT_BUTTON, &MainFrame::on_update, this);
    browser_choice->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        if (std::string text = browser_choice_text(utf8_text(browser_choice->GetStringSelection())); !text.empty())
            set_status(important_text(german(std::move(text))));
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
    // "&Weiter" stays usable: the engine is looked for again at every job.
    if (!jobs.engine_available()) set_status(important_text(german(engine_missing_text())));
    Show();
    // In the background: the window is usable at once.
    if (jobs.engine_available()) _ask_engine_version();
}

MainFrame::~MainFrame() {
    queue->close();
    jobs.shutdown();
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
    wxStaticText* link_label = make_label(link_box, "&Link (Facebook, Twitter/X, Vimeo):");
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
    weiter_btn = new wxButton(link_box, wxID_ANY, "&Weiter");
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
    select_all_btn = new wxButton(list_box, wxID_ANY, wxString::FromUTF8("&Alle auswählen"));
    select_row->Add(select_all_btn, 0, wxALL, 5);
    select_none_btn = new wxButton(list_box, wxID_ANY, wxString::FromUTF8("&Keine auswählen"));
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
    auto labelled_row = [&](const char* label) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row_label = make_label(opt_box, wxString::FromUTF8(label));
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

    auto* row = labelled_row("&Qualität:");
    quality_choice = make_choice(QUALITIES, "Qualitätsauswahl");
    add_control(row, quality_choice, wxALL);

    row = labelled_row("&Format:");
    format_choice = make_choice(FORMATS, "Formatauswahl");
    add_control(row, format_choice, wxALL);

    row = labelled_row("&Zielordner:");
    output_picker = new wxDirPickerCtrl(opt_box, wxID_ANY, wx_text(*cfg.get("settings", "output_dir")),
                                        wxString::FromUTF8("Zielordner wählen"), wxDefaultPosition, wxDefaultSize,
                                        wxDIRP_DEFAULT_STYLE, wxDefaultValidator, "Zielordner-Auswahl");
    add_control(row, output_picker, wxALL | wxEXPAND);

    row = labelled_row("Cookies aus &Browser übernehmen (für private/eingeloggte Inhalte):");
    browser_choice = make_choice(BROWSERS, "Browser-Cookie-Auswahl");
    add_control(row, browser_choice, wxALL);
    add_hint(browser_choice, "Hinweis: Der gewählte Browser sollte beim Download geschlossen sein, sonst kann die "
             "Cookie-Datenbank gesperrt sein. Wird hier ein Browser gewählt, hat das Vorrang vor der "
             "Cookie-Datei unten.");

    row = labelled_row("&Cookie-Datei (Fallback, falls Browser-Import nicht funktioniert):");
    cookie_picker = new wxFilePickerCtrl(opt_box, wxID_ANY, wx_text(*cfg.get("settings", "cookie_file")),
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
    download_btn = new wxButton(panel, wxID_ANY, "&Download starten");
    download_btn->Disable();
    download_row->Add(download_btn, 0, wxALL, 5);
    update_btn = new wxButton(panel, wxID_ANY, "&Modul aktualisieren");
    download_row->Add(update_btn, 0, wxALL, 5);
    // The progress beside the buttons: a row of its own would take the
    // list's height.
    gauge = new wxGauge(panel, wxID_ANY, 100);
    download_row->Add(gauge, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    main_column->Add(download_row, 0, wxALL | wxEXPAND, 8);

}

void MainFrame::_restore_choices() {
    auto restore = [this](wxChoice* choice, const char* key) {
        int idx = choice->FindString(wx_text(*cfg.get("settings", key)));
        choice->SetSelection(idx == wxNOT_FOUND ? 0 : idx);
    };
    restore(quality_choice, "quality");
    restore(format_choice, "format");
    restore(browser_choice, "cookie_browser");
}

void MainFrame::_show_relevant_hint() {
    const bool browser = browser_choice->GetSelection() > 0;
    if (browser_hint->IsShown() == browser && cookie_hint->IsShown() == !browser) return;
    browser_hint->Show(browser);
    cookie_hint->Show(!browser);
    // The panel lays itself out again, the hint wrapped to its column.
    browser_hint->GetParent()->GetParent()->SendSizeEvent();
}

void MainFrame::_start_status_line(const StatusObserver& observer) {
    status_area = std::make_unique<StatusArea>(this, german("Bereit."));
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
    status_line = std::make_shared<StatusLine>(std::move(out), status_pacing(), observer);
    line_pacer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { status_line->wake(); });
}

void MainFrame::show_status(const StatusText& text) {
    status_changed = true;
    status_line->show(text);
}

void MainFrame::set_status(StatusText text) {
    status_changed = true;
    status_line->post(std::move(text));
}

BrowserCookies MainFrame::_get_cookies_from_browser() const {
    return cookies_from_browser_label(utf8_text(browser_choice->GetStringSelection()));
}

std::string MainFrame::_search_path() const {
    if (engine_search_path) return *engine_search_path;
    wxString path_var;
    wxGetEnv("PATH", &path_var);
    return path_var.utf8_string();
}

bool MainFrame::_find_engine() {
    const bool had_engine = jobs.engine_available();
    jobs.set_engine_exe(engine_for_job(jobs.engine_exe(), paths.BASE_DIR, _search_path()));
    if (jobs.engine_available()) {
        if (!had_engine) _ask_engine_version();  // one put in place since: how old is it?
        return true;
    }
    set_status(important_text(german(engine_missing_text())));
    return false;
}

void MainFrame::on_select_all(wxCommandEvent&) {
    for (unsigned i = 0; i < video_list->GetCount(); ++i) video_list->Check(i, true);
    set_status(message_text(german(ALL_CHECKED_TEXT)));
}

void MainFrame::on_select_none(wxCommandEvent&) {
    for (unsigned i = 0; i < video_list->GetCount(); ++i) video_list->Check(i, false);
    set_status(message_text(german(NONE_CHECKED_TEXT)));
}

void MainFrame::on_close(wxCloseEvent& event) {
    cfg.set("settings", "output_dir", utf8_text(output_picker->GetPath()));
    cfg.set("settings", "quality", utf8_text(quality_choice->GetStringSelection()));
    cfg.set("settings", "format", utf8_text(format_choice->GetStringSelection()));
    cfg.set("settings", "cookie_file", utf8_text(cookie_picker->GetPath()));
    cfg.set("settings", "cookie_browser", utf8_text(browser_choice->GetStringSelection()));
    // A settings file that cannot be written must not keep the window open;
    // the old file stays as it was. One that could not be read is kept as
    // "VT-Config.ini.bak" first.
    save_config(cfg, paths.CONFIG_FILE, keep_config_as_backup);
    queue->close();
    // The window is the program: an engine still running (and the ffmpeg it
    // started) must not go on writing into the target folder, and a run
    // starts no further video.
    jobs.shutdown();
    event.Skip();
}

// ---- Link analysis -------------------------------------------------------

void MainFrame::on_weiter(wxCommandEvent&) {
    const auto completed = complete_links(utf8_text(url_ctrl->GetValue()));
    if (const auto* refused = std::get_if<LinkRefused>(&completed)) {
        set_status(important_text(german(refused->text)));
        return;
    }
    std::vector<std::string> links = std::get<std::vector<std::string>>(completed);
    if (links.empty()) {
        set_status(message_text(no_link_text()));
        return;
    }
    if (!_find_engine()) return;
    BrowserCookies browser_cookies = _get_cookies_from_browser();
    std::string cookie_file = utf8_text(cookie_picker->GetPath());
    if (std::optional<CookieRefusal> refusal = cookie_file_problem(browser_cookies, cookie_file)) {
        set_status(important_text(german(error_text(cookie_refusal_text(*refusal).str()))));
        return;
    }
    source_url = links.front();
    video_list->Clear();
    video_entries.clear();
    row_reasons.clear();
    _keep_focus_for_job();
    weiter_btn->Disable();
    download_btn->Disable();
    update_btn->Disable();
    if (links.size() == 1) set_status(message_text(german(ANALYSING_TEXT)));
    job_running = true;
    // The sink's functions reach the window only through the queue.
    AnalysisSink sink{
        [ui = queue, this](std::vector<VideoEntry> entries, std::vector<bool> known, LinksSummary summary) {
            struct Found {
                std::vector<VideoEntry> entries;
                std::vector<bool> known;
                LinksSummary summary;
            };
            auto found = std::make_shared<Found>(Found{std::move(entries), std::move(known), std::move(summary)});
            ui->post([this, found] {
                _populate_list(std::move(found->entries), std::move(found->known), found->summary);
            });
        },
        [ui = queue, this](const std::string& message) { ui->post([this, message] { _on_fetch_error(message); }); },
        [ui = queue, this] { ui->post([this] { _on_fetch_ended(); }); },
        [status = status_line](std::size_t index, std::size_t count) {
            status->post(message_text(german(reading_link_text(index, count))));
        },
        [ui = queue, this](const std::string& link, bool wrong, AnalysisSink::PasswordAnswer answer) {
            ui->post([this, link, wrong, answer] { answer(_ask_password(link, wrong)); });
        }};
    std::thread(analysis_job, jobs.start_job(), ffmpeg_place(paths), std::move(links), browser_cookies, cookie_file,
                archive_file(paths), std::move(sink))
        .detach();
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

std::optional<std::string> MainFrame::_ask_password(const std::string& video, bool wrong) {
    PasswordDialog dialog(this, wx_text(password_question(video, wrong)));
    const bool given = dialog.ShowModal() == wxID_OK;
    // The field's text goes with the dialog; only the job holds it now.
    std::optional<std::string> password;
    if (given) password = utf8_text(dialog.password());
    dialog.field()->Clear();
    return password;
}

void MainFrame::on_url_enter(wxCommandEvent& event) {
    if (weiter_btn->IsEnabled()) on_weiter(event);
}

void MainFrame::on_char_hook(wxKeyEvent& event) {
    if (event.GetKeyCode() != WXK_ESCAPE || !job_running) {
        event.Skip();
        return;
    }
    _end_job_by_escape();
}

void MainFrame::_end_job_by_escape() {
    // The job's engine ends at once; its thread then reports the end.
    if (job_running) jobs.end_job();
}

// ---- Keyboard focus around jobs ------------------------------------------------

wxWindow* MainFrame::_job_focus_place() const {
    if (video_list->GetCount() > 0) return video_list;
    return url_ctrl;
}

// The control of this window that has the focus, else nullptr.
static wxWindow* focus_in(wxWindow* frame) {
    wxWindow* focus = wxWindow::FindFocus();
    return focus && (focus == frame || frame->IsDescendant(focus)) ? focus : nullptr;
}

void MainFrame::_keep_focus_for_job() {
    wxWindow* focus = focus_in(this);
    // GTK moves the focus nowhere when the control that has it is
    // disabled, and keys then reach no control.
    if (focus && focus != weiter_btn && focus != download_btn && focus != update_btn && focus != this) return;
    wxWindow* place = _job_focus_place();
    place->SetFocus();
    if (place == video_list && video_list->GetSelection() == wxNOT_FOUND) video_list->SetSelection(0);
}

void MainFrame::_focus_after_job(bool found_videos) {
    wxWindow* focus = focus_in(this);
    const bool nowhere = !focus || focus == this || !focus->IsEnabled();
    if (found_videos && (nowhere || focus == url_ctrl)) {
        video_list->SetFocus();
        if (video_list->GetSelection() == wxNOT_FOUND) video_list->SetSelection(0);
    } else if (nowhere) {
        _job_focus_place()->SetFocus();
    }
}

void MainFrame::_populate_list(std::vector<VideoEntry> entries, std::vector<bool> known, const LinksSummary& summary) {
    job_running = false;
    video_entries = std::move(entries);
    known.resize(video_entries.size(), false);
    video_list->Clear();
    row_reasons.assign(video_entries.size(), std::string());
    wxArrayString labels;
    labels.reserve(video_entries.size());
    std::size_t known_count = 0;
    for (std::size_t i = 0; i < video_entries.size(); ++i) {
        known_count += known[i];
        if (known[i]) row_reasons[i] = KNOWN_REASON;
        labels.Add(_row_text(static_cast<int>(i)));
    }
    {
        // One batch: no redraw per item.
        wxWindowUpdateLocker lock(video_list);
        video_list->Append(labels);
        for (unsigned i = 0; i < video_list->GetCount(); ++i) video_list->Check(i, !known[i]);
    }
    weiter_btn->Enable();
    update_btn->Enable();
    if (!video_entries.empty()) download_btn->Enable();
    if (summary.links > 1) {
        std::string text = links_found_text(summary, video_entries.size(), known_count);
        if (!summary.note.empty()) text += " " + summary.note;
        set_status(summary.failures.empty() ? message_text(german(std::move(text))) : important_text(german(std::move(text))));
    } else if (!video_entries.empty()) {
        set_status(message_text(german(found_status_with_note(video_entries.size(), known_count, summary.note))));
    } else {
        set_status(message_text(no_videos_found_text()));
    }
    _focus_after_job(!video_entries.empty());
}

void MainFrame::_on_fetch_error(const std::string& message) {
    job_running = false;
    weiter_btn->Enable();
    update_btn->Enable();
    set_status(important_text(german(analysis_failed_text(message))));
    _focus_after_job(false);
}

void MainFrame::_on_fetch_ended() {
    job_running = false;
    weiter_btn->Enable();
    update_btn->Enable();
    set_status(important_text(german(ANALYSIS_ENDED_TEXT)));
    _focus_after_job(false);
}

// ---- Download run ----------------------------------------------------------

void MainFrame::on_download(wxCommandEvent&) {
    wxArrayInt checked;
    video_list->GetCheckedItems(checked);
    std::vector<int> positions(checked.begin(), checked.end());
    std::sort(positions.begin(), positions.end());
    password_asks = 0;
    _start_run(positions);
}

void MainFrame::_start_run(const std::vector<int>& positions) {
    RunRequest request;
    for (int i : positions) {
        request.positions.push_back(i);
        if (i >= 0 && static_cast<size_t>(i) < video_entries.size()) request.checked_entries.push_back(video_entries[i]);
    }
    request.source_url = source_url;
    request.output_dir = utf8_text(output_picker->GetPath());
    request.root_dir = paths.ROOT_DIR;
    request.quality_label = utf8_text(quality_choice->GetStringSelection());
    request.format_label = utf8_text(format_choice->GetStringSelection());
    request.cookie_file = utf8_text(cookie_picker->GetPath());
    request.browser_cookies = _get_cookies_from_browser();
    request.ffmpeg = ffmpeg_place(paths);
    request.search_path = _search_path();
    request.checker = paths.CHECKER;
    if (std::optional<RunRefusal> refusal = request_refusal(request)) {
        set_status(run_refusal_status(*refusal));
        return;
    }
    if (!_find_engine()) return;
    _keep_focus_for_job();
    download_btn->Disable();
    weiter_btn->Disable();
    update_btn->Disable();
    job_running = true;
    // The checks that read the disk, the target folder and the work folder
    // (with its sweep of a killed run's leftovers) are the job's, on its
    // thread. The sink's functions reach the window only through the queue
    // (the run's texts and outcomes through the status line, in order).
    DownloadSink sink{
        [ui = queue, this](const RunRefusal& refusal) {
            ui->post([this, text = run_refusal_status(refusal)] { _on_run_refused(text); });
        },
        [status = status_line, this, positions = request.positions] {
            status->after_texts([this, positions] { _on_run_started(positions); });
        },
        rendered_run_sink([status = status_line](StatusText text) { status->post(std::move(text)); },
                          [status = status_line, this](int position, const UserText& text) {
                              status->after_texts([this, position, text] { _show_outcome(position, text.str()); });
                          }),
        [ui = queue, this](const RunResult& result, const std::vector<int>& delivered) {
            ui->post([this, result, delivered] { _on_download_finished(result, delivered); });
        }};
    std::thread(download_job, jobs.start_job(), std::move(request), archive_file(paths), std::move(sink)).detach();
}

void MainFrame::_on_run_refused(const StatusText& refusal) {
    job_running = false;
    download_btn->Enable(!video_entries.empty());
    weiter_btn->Enable();
    update_btn->Enable();
    set_status(refusal);
    _focus_after_job(false);
}

void MainFrame::_on_run_started(const std::vector<int>& positions) {
    status_line->set_gauge(0);
    // The items of this run get its outcomes; every other item keeps why it
    // is unchecked ("fertig" from an earlier run, "schon geladen").
    for (int i : positions) _show_outcome(i, "");
}

void MainFrame::_on_download_finished(const RunResult& result, const std::vector<int>& delivered) {
    job_running = false;
    if (!result.ended) status_line->set_gauge(100);
    download_btn->Enable();
    weiter_btn->Enable();
    // Loaded, or never loadable (DRM): a new run does not try them again.
    for (const std::vector<int>* done : {&delivered, &result.not_retried})
        for (int position : *done)
            if (position >= 0 && static_cast<unsigned>(position) < video_list->GetCount())
                video_list->Check(position, false);
    update_btn->Enable();
    wxArrayInt still_checked;
    set_status(important_text(with_retry_hint(run_finished_text(result), video_list->GetCheckedItems(still_checked) > 0)));
    _focus_after_job(false);
    if (!result.ended) _play_done_sound();
    // Videos that asked for their password: asked for (once more after a
    // wrong one), then run again with it; "Abbrechen" leaves them failed.
    if (result.ended || result.need_password.empty() || password_asks >= 2) return;
    const int first = result.need_password.front();
    if (first < 0 || static_cast<std::size_t>(first) >= video_entries.size()) return;
    ++password_asks;
    CallAfter([this, positions = result.need_password, wrong = result.wrong_password, first] {
        if (job_running || static_cast<std::size_t>(first) >= video_entries.size()) return;
        const std::optional<std::string> password = _ask_password(entry_title(video_entries[first]), wrong);
        if (!password) return;
        for (int position : positions)
            if (position >= 0 && static_cast<std::size_t>(position) < video_entries.size())
                video_entries[position].video_password = *password;
        _start_run(positions);
    });
}

void MainFrame::_show_outcome(int position, const std::string& outcome) {
    if (position < 0 || static_cast<size_t>(position) >= video_entries.size() ||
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
    if (reason.empty()) return wx_text(row_label(video_entries[position], reason));
    // The whole label's ending: what row_label() puts after the title.
    const std::string title = row_label(video_entries[position], "");
    const std::string ending = row_label(video_entries[position], reason).substr(title.size());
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

void MainFrame::_play_done_sound() { play_sound_async(paths.SOUND_FILE); }

// ---- The engine's age and its update -----------------------------------------

void MainFrame::_set_important_status(const UserText& text) { set_status(important_text(text)); }

void MainFrame::_ask_engine_version() {
    const unsigned question = ++version_question;
    std::thread(version_job, jobs.start_query(), [ui = queue, this, question](const std::string& answer) {
        ui->post([this, answer, question] { _on_engine_version(answer, question); });
    }).detach();
}

void MainFrame::_on_engine_version(const std::string& answer, unsigned question) {
    if (question != version_question) return;  // an update came in between and knows better
    _set_engine_version(answer);
    // Only over "Bereit.": a text the user or a job has caused stays.
    if (jobs.engine_outdated() && !status_changed && !job_running)
        show_status(message_text(german(engine_age_note(*engine_release_date(engine_version)))));
}

void MainFrame::_set_engine_version(const std::string& answer) {
    const std::optional<EngineVersion> version = read_engine_version(answer);
    engine_version = version ? version->text : std::string();
    const wxDateTime today = wxDateTime::Today();
    const CivilDate now{today.GetYear(), static_cast<unsigned>(today.GetMonth()) + 1,
                        static_cast<unsigned>(today.GetDay())};
    jobs.set_engine_outdated(version && engine_outdated(release_date(*version), now) &&
                             (engine_held_version.empty() || engine_version != engine_held_version));
}

void MainFrame::on_update(wxCommandEvent&) {
    if (job_running) return;
    _keep_focus_for_job();
    weiter_btn->Disable();
    download_btn->Disable();
    update_btn->Disable();
    // The engine's file may be replaced (Windows: not while it runs): no
    // other engine process may hold it then.
    jobs.end_query();
    ++version_question;
    // An engine put in place since the window opened is the one to update.
    jobs.set_engine_exe(engine_for_job(jobs.engine_exe(), paths.BASE_DIR, _search_path()));
    job_running = true;
    // Every renewal is the same verified fetch: the engine never replaces itself.
    _start_engine_fetch();
}

void MainFrame::_start_engine_fetch() {
    set_status(message_text(german(engine_fetch_start_text())));
    status_line->set_gauge(0);
    // Every percentage moves the gauge; the status road speaks the quarters.
    auto progress = [status = status_line, position = -++engine_fetches](int percent) {
        StatusText text(german(engine_fetch_progress_text(percent)), StatusKind::progress);
        text.position = position;
        text.percent = percent;
        text.gauge = percent;
        status->post(std::move(text));
    };
    std::thread(engine_fetch_job, jobs.start_job(), engine_release, paths.BASE_DIR, progress,
                [ui = queue, this](const EngineFetchResult& result) {
                    ui->post([this, result] { _on_engine_fetched(result); });
                })
        .detach();
}

void MainFrame::_on_engine_fetched(const EngineFetchResult& result) {
    job_running = false;
    weiter_btn->Enable();
    download_btn->Enable(!video_entries.empty());
    update_btn->Enable();
    _focus_after_job(false);
    // A system the release holds to an older version is not sent to Alt+M
    // again by the age note.
    if (result.ok()) engine_held_version = result.held ? result.tag : std::string();
    if (result.placed || result.current) {
        // From now on the engine in the program's folder.
        jobs.set_engine_exe(result.engine);
        if (!result.version.empty()) _set_engine_version(result.version);
        else _ask_engine_version();
    }
    _set_important_status(german(engine_fetch_outcome_text(result)));
}

}  // namespace vt
