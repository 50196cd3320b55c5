#include "ui/main_frame.h"

#include <algorithm>
#include <system_error>
#include <thread>

#include "base/utf8.h"
#include "engine/locate.h"
#include "jobs/cookie_file.h"
#include "jobs/delivery.h"
#include "jobs/failures.h"
#include "jobs/tables.h"
#include "settings/config.h"
#include "ui/layout.h"
#include "ui/platform.h"
#include "ui/sound.h"

namespace vt {

namespace fs = std::filesystem;

static wxString wx_text(const std::string& utf8) { return wxString::FromUTF8(sanitize_utf8(utf8)); }
static std::string utf8_text(const wxString& s) { return s.utf8_string(); }

MainFrame::MainFrame(const FrameContext& context)
    : wxFrame(nullptr, wxID_ANY, "Vintaro-Downloader", wxDefaultPosition, wxSize(720, 640)),
      paths(context.paths),
      jobs(context.engine_exe),
      ui_(UiQueue::create()) {
    LoadedConfig loaded = load_config_file(paths.CONFIG_FILE, paths.DEFAULT_DOWNLOAD_DIR);
    cfg = std::move(loaded.doc);
    keep_config_as_backup_ = loaded.keep_as_backup;

    auto* panel = new wxPanel(this);
    auto* main_column = new wxBoxSizer(wxVERTICAL);
    _build_controls(panel, main_column);
    _restore_choices();

    weiter_btn->Bind(wxEVT_BUTTON, &MainFrame::on_weiter, this);
    url_ctrl->Bind(wxEVT_TEXT_ENTER, &MainFrame::on_url_enter, this);
    Bind(wxEVT_CHAR_HOOK, &MainFrame::on_char_hook, this);
    select_all_btn->Bind(wxEVT_BUTTON, &MainFrame::on_select_all, this);
    select_none_btn->Bind(wxEVT_BUTTON, &MainFrame::on_select_none, this);
    download_btn->Bind(wxEVT_BUTTON, &MainFrame::on_download, this);

    panel->SetSizer(main_column);
    // 720 x 640 where the content fits in it, else (larger fonts, another
    // theme) the smallest size that holds it.
    fit_to_content(this, panel);
    Bind(wxEVT_CLOSE_WINDOW, &MainFrame::on_close, this);
    // "&Weiter" stays usable: the engine is looked for again at every job.
    if (!jobs.engine_available()) set_status(missing_engine_text());
    Show();
}

MainFrame::~MainFrame() {
    ui_->close();
    jobs.shutdown();
}

void MainFrame::_build_controls(wxPanel* panel, wxBoxSizer* main_column) {
    const int label_flags = wxALL | wxALIGN_CENTER_VERTICAL;

    // 1. The link.
    auto* link_box = make_group(panel, "Video- oder Profil-Link");
    auto* link_sizer = new wxStaticBoxSizer(link_box, wxHORIZONTAL);
    wxStaticText* link_label = make_label(link_box, "&Link (Facebook, Twitter/X, Vimeo):");
    link_sizer->Add(link_label, 0, label_flags, 5);
    url_ctrl = new wxTextCtrl(link_box, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER,
                              wxDefaultValidator, "Link-Eingabefeld");
    tie_label(link_label, url_ctrl);
    link_sizer->Add(url_ctrl, 1, wxALL | wxEXPAND, 5);
    weiter_btn = new wxButton(link_box, wxID_ANY, "&Weiter");
    link_sizer->Add(weiter_btn, 0, wxALL, 5);
    main_column->Add(link_sizer, 0, wxALL | wxEXPAND, 8);

    // 2. The videos found.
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

    // 3. The options.
    auto* opt_box = make_group(panel, "Optionen");
    auto* opt_sizer = new wxStaticBoxSizer(opt_box, wxVERTICAL);
    auto* inner = new wxBoxSizer(wxVERTICAL);
    // Each row: the label first, then its control, both under the group box.
    wxStaticText* row_label = nullptr;
    auto labelled_row = [&](const char* label) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row_label = make_label(opt_box, wxString::FromUTF8(label));
        row->Add(row_label, 0, label_flags, 5);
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
    // The hints break into lines as wide as the options, so that each is
    // read in full at any window width; the list shows five rows at least.
    wrap_to_column(panel, inner, 5, hints);
    show_rows(video_list, 5);

    // 4.-6. Download button, progress and status.
    auto* download_row = new wxBoxSizer(wxHORIZONTAL);
    download_btn = new wxButton(panel, wxID_ANY, "&Download starten");
    download_btn->Disable();
    download_row->Add(download_btn, 0, wxALL, 5);
    main_column->Add(download_row, 0, wxALL, 8);

    gauge = new wxGauge(panel, wxID_ANY, 100);
    main_column->Add(gauge, 0, wxALL | wxEXPAND, 8);

    // No auto-resize: a long title in a status text must not re-layout the
    // window on every progress report.
    status_label = new wxStaticText(panel, wxID_ANY, "Bereit.", wxDefaultPosition, wxDefaultSize,
                                    wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
    main_column->Add(status_label, 0, wxALL | wxEXPAND, 8);

    name_control(video_list, video_list->GetName());
    name_control(gauge, "Fortschritt");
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

// SetLabelText: a title with "&" is text, not a mnemonic.
static void post_status(UiQueue& ui, MainFrame* frame, const std::string& text) {
    ui.post([frame, text]() { frame->show_status(text); });
}

void MainFrame::show_status(const std::string& text, StatusSpeech speech) {
    const std::string shown = sanitize_utf8(text);
    show_status_text(status_label, wxString::FromUTF8(shown), speech);
    if (status_shown) status_shown(shown);
}

void MainFrame::set_status(const std::string& text) { post_status(*ui_, this, text); }

void MainFrame::_set_gauge(int value) {
    // The computed value is not clamped; the gauge itself only takes 0..100.
    // An unchanged value is not set again: each change is an event for a
    // screen reader.
    const int v = std::clamp(value, 0, 100);
    if (gauge->GetValue() != v) gauge->SetValue(v);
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
    jobs.engine.exe = engine_for_job(jobs.engine.exe, paths.BASE_DIR, _search_path());
    if (jobs.engine_available()) return true;
    set_status(missing_engine_text());
    return false;
}

void MainFrame::on_select_all(wxCommandEvent&) {
    for (unsigned i = 0; i < video_list->GetCount(); ++i) video_list->Check(i, true);
    set_status("Alle Videos ausgewaehlt.");
}

void MainFrame::on_select_none(wxCommandEvent&) {
    for (unsigned i = 0; i < video_list->GetCount(); ++i) video_list->Check(i, false);
    set_status("Auswahl aufgehoben.");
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
    save_config(cfg, paths.CONFIG_FILE, keep_config_as_backup_);
    ui_->close();
    // The window is the program: an engine still running (and the ffmpeg it
    // started) must not go on writing into the target folder, and a run
    // starts no further video.
    jobs.shutdown();
    event.Skip();
}

// ---- Link analysis -------------------------------------------------------

void MainFrame::on_weiter(wxCommandEvent&) {
    std::string url = utf8_text(url_ctrl->GetValue().Strip(wxString::both));
    if (url.empty()) {
        set_status("Bitte zuerst einen Link eintragen.");
        return;
    }
    if (!_find_engine()) return;
    BrowserCookies browser_cookies = _get_cookies_from_browser();
    std::string cookie_file = utf8_text(cookie_picker->GetPath());
    if (std::string problem = cookie_file_problem(browser_cookies, cookie_file); !problem.empty()) {
        set_status("Fehler beim Analysieren: " + problem);
        return;
    }
    source_url = url;
    weiter_btn->Disable();
    download_btn->Disable();
    video_list->Clear();
    video_entries.clear();
    set_status("Analysiere Link, bitte warten...");
    job_running_ = true;
    std::thread(&MainFrame::_fetch_info_worker, ui_, this, jobs.start_job(), ffmpeg_place(paths), url,
                browser_cookies, cookie_file)
        .detach();
}

void MainFrame::on_url_enter(wxCommandEvent& event) {
    if (weiter_btn->IsEnabled()) on_weiter(event);
}

void MainFrame::on_char_hook(wxKeyEvent& event) {
    if (event.GetKeyCode() != WXK_ESCAPE || !job_running_) {
        event.Skip();
        return;
    }
    // The job's engine ends at once; its thread then reports the end.
    jobs.end_job();
}

void MainFrame::_fetch_info_worker(std::shared_ptr<UiQueue> ui, MainFrame* frame, Job job, FfmpegPlace ffmpeg,
                                   std::string url, BrowserCookies browser_cookies, std::string cookie_file) {
    FetchResult r = fetch_info(job.engine, url, browser_cookies, cookie_file, ffmpeg);
    if (job.was_ended()) {
        ui->post([frame]() { frame->_on_fetch_ended(); });
    } else if (auto* entries = std::get_if<std::vector<VideoEntry>>(&r)) {
        auto shared = std::make_shared<std::vector<VideoEntry>>(std::move(*entries));
        ui->post([frame, shared]() { frame->_populate_list(std::move(*shared)); });
    } else {
        std::string message = std::get<std::string>(r);
        ui->post([frame, message]() { frame->_on_fetch_error(message); });
    }
}

void MainFrame::_populate_list(std::vector<VideoEntry> entries) {
    job_running_ = false;
    video_entries = std::move(entries);
    video_list->Clear();
    wxArrayString labels;
    labels.reserve(video_entries.size());
    for (const auto& e : video_entries) labels.Add(wx_text(entry_label(e)));
    {
        // One batch: no redraw per item.
        wxWindowUpdateLocker lock(video_list);
        video_list->Append(labels);
        for (unsigned i = 0; i < video_list->GetCount(); ++i) video_list->Check(i, true);
    }
    weiter_btn->Enable();
    if (!video_entries.empty()) {
        download_btn->Enable();
        set_status(found_status(video_entries.size()));
    } else {
        set_status("Keine Videos zu diesem Link gefunden.");
    }
}

void MainFrame::_on_fetch_error(const std::string& message) {
    job_running_ = false;
    weiter_btn->Enable();
    set_status("Fehler beim Analysieren: " + message);
}

void MainFrame::_on_fetch_ended() {
    job_running_ = false;
    weiter_btn->Enable();
    set_status("Analyse abgebrochen.");
}

// ---- Download run ----------------------------------------------------------

void MainFrame::on_download(wxCommandEvent&) {
    wxArrayInt checked;
    video_list->GetCheckedItems(checked);
    if (checked.empty()) {
        set_status("Bitte mindestens ein Video auswaehlen.");
        return;
    }
    std::string output_dir = utf8_text(output_picker->GetPath());
    if (output_dir.empty()) {
        set_status("Bitte einen Zielordner auswaehlen.");
        return;
    }
    // Taken literally, and a relative folder lies in the program's root.
    const fs::path out = resolve_target_folder(output_dir, paths.ROOT_DIR);
    if (!_find_engine()) return;
    if (!ffmpeg_available(ffmpeg_place(paths), _search_path())) {
        set_status(FFMPEG_MISSING_STATUS);
        return;
    }
    if (std::string problem = cookie_file_problem(_get_cookies_from_browser(), utf8_text(cookie_picker->GetPath()));
        !problem.empty()) {
        set_status("Fehler: " + problem);
        return;
    }
    std::error_code ec;
    fs::create_directories(out, ec);
    if (ec || !fs::is_directory(out)) {
        const std::string problem = "Der Zielordner '" + output_dir + "' konnte nicht angelegt werden.";
        set_status((ec ? with_system_reason(problem, ec) : problem + " Es ist kein Ordner.") + " " +
                   TARGET_FOLDER_STEP);
        return;
    }
    Job job = jobs.start_job();
    DownloadRun run;
    run.work_dir = jobs.make_work_folder(out);
    if (run.work_dir.empty()) {
        set_status("Der Zielordner '" + output_dir + "' ist nicht beschreibbar. " + TARGET_FOLDER_STEP);
        return;
    }
    download_btn->Disable();
    weiter_btn->Disable();
    gauge->SetValue(0);

    std::sort(checked.begin(), checked.end());
    for (int i : checked)
        if (i >= 0 && static_cast<size_t>(i) < video_entries.size()) {
            run.checked_entries.push_back(video_entries[i]);
            run.positions.push_back(i);
        }
    run.source_url = source_url;
    run.choices.output_dir = out;
    run.choices.quality_label = utf8_text(quality_choice->GetStringSelection());
    run.choices.format_label = utf8_text(format_choice->GetStringSelection());
    run.choices.cookie_file = utf8_text(cookie_picker->GetPath());
    run.choices.browser_cookies = _get_cookies_from_browser();
    job_running_ = true;
    std::thread(&MainFrame::_download_worker, ui_, this, std::move(job), ffmpeg_place(paths), std::move(run)).detach();
}

// Carries a download run's texts and progress reports from the download
// thread to the window, in order, without flooding the UI thread (see
// ProgressBatcher); which progress texts are spoken is decided on the UI
// thread (ProgressSpeech).
class MainFrame::RunReporter {
public:
    RunReporter(std::shared_ptr<UiQueue> ui, MainFrame* frame) : ui_(std::move(ui)), frame_(frame) {}

    void status(const std::string& text) {
        batcher_->seal();  // progress queued so far stays before this text
        post_status(*ui_, frame_, text);
    }

    void progress(int pos, const ProgressUpdate& update) {
        auto batch = batcher_->push(pos, update);
        if (!batch) return;  // joined a batch that is already queued
        ui_->post([frame = frame_, batcher = batcher_, speech = speech_, batch]() {
            for (const auto& item : batcher->take(batch)) {
                frame->_set_gauge(item.update.gauge);  // the gauge first, then its text
                frame->show_status(item.update.status, speech->speak(item.pos, item.update) ? StatusSpeech::progress
                                                                                          : StatusSpeech::silent);
            }
        });
    }

    void outcome(int position, const std::string& text) {
        batcher_->seal();
        ui_->post([frame = frame_, position, text]() { frame->_show_outcome(position, text); });
    }

    RunSink sink() {
        return {[this](const std::string& text) { status(text); },
                [this](int pos, const ProgressUpdate& update) { progress(pos, update); },
                [this](int position, const std::string& text) { outcome(position, text); }};
    }

private:
    std::shared_ptr<UiQueue> ui_;
    MainFrame* frame_;
    std::shared_ptr<ProgressBatcher> batcher_ = std::make_shared<ProgressBatcher>();
    std::shared_ptr<ProgressSpeech> speech_ = std::make_shared<ProgressSpeech>();  // UI thread only
};

void MainFrame::_download_worker(std::shared_ptr<UiQueue> ui, MainFrame* frame, Job job, FfmpegPlace ffmpeg,
                                 DownloadRun run) {
    RunReporter reporter(ui, frame);
    RunResult result = run_downloads(job, run, ffmpeg, reporter.sink());
    ui->post([frame, result]() { frame->_on_download_finished(result); });
}

void MainFrame::_on_download_finished(const RunResult& result) {
    job_running_ = false;
    if (!result.ended) gauge->SetValue(100);
    download_btn->Enable();
    weiter_btn->Enable();
    set_status(finished_status(result));
    if (!result.ended) _play_done_sound();
}

void MainFrame::_show_outcome(int position, const std::string& outcome) {
    if (position < 0 || static_cast<size_t>(position) >= video_entries.size() ||
        static_cast<unsigned>(position) >= video_list->GetCount())
        return;
    // SetString keeps the item's check mark.
    const bool checked = video_list->IsChecked(position);
    video_list->SetString(position, wx_text(entry_label(video_entries[position]) + " \u2013 " + outcome));
    video_list->Check(position, checked);
}

void MainFrame::_play_done_sound() { play_sound_async(paths.SOUND_FILE); }

}  // namespace vt
