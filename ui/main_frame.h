// The program's only window: builds every control at once (each label created
// right before its control, under the same parent, for screen readers),
// restores the five choices, hands button presses to the jobs, and saves the
// choices on close. All it says goes through its status line
// (ui/status_line.h).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/wx.h>
#include <wx/checklst.h>
#include <wx/filepicker.h>
#include <wx/timer.h>
#include <wx/wupdlock.h>

#include "jobs/analysis.h"
#include "jobs/run/download.h"
#include "jobs/engine_options.h"
#include "jobs/engine_setup/engine_fetch.h"
#include "jobs/engine_setup/engine_update.h"
#include "jobs/job_control.h"
#include "jobs/program_paths.h"
#include "settings/ini.h"
#include "ui/frame_context.h"
#include "ui/status_area.h"
#include "ui/status_line.h"
#include "ui/ui_queue.h"

namespace vt {

class MainFrame : public wxFrame {
public:
    explicit MainFrame(const FrameContext& context);
    ~MainFrame() override;

    // Any thread: queues the text for the status line.
    void set_status(StatusText text);
    // UI thread: puts a text into the status line at once.
    void show_status(const StatusText& text);
    // The queue through which the window's background work reaches it.
    std::shared_ptr<UiQueue> ui_queue() const { return queue; }

    // The controls, whose names are fixed.
    wxTextCtrl* url_ctrl = nullptr;
    wxButton* weiter_btn = nullptr;
    wxCheckListBox* video_list = nullptr;
    wxButton* select_all_btn = nullptr;
    wxButton* select_none_btn = nullptr;
    wxChoice* quality_choice = nullptr;
    wxChoice* format_choice = nullptr;
    wxChoice* browser_choice = nullptr;
    wxDirPickerCtrl* output_picker = nullptr;
    wxFilePickerCtrl* cookie_picker = nullptr;
    wxButton* download_btn = nullptr;
    wxButton* update_btn = nullptr;
    wxGauge* gauge = nullptr;
    // Shown while their control matters: the browser's while a browser is
    // chosen, the cookie file's while none is. Each is its control's
    // description at all times.
    wxStaticText* browser_hint = nullptr;
    wxStaticText* cookie_hint = nullptr;
    wxStaticText* status_label = nullptr;
    wxStatusBar* status_bar = nullptr;  // holds status_label

    void on_weiter(wxCommandEvent& event);
    // Enter in the link field: as "&Weiter", when that is enabled.
    void on_url_paste(wxClipboardTextEvent& event);
    // The password a video asks for, or nothing ("Abbrechen").
    std::optional<std::string> _ask_password(const std::string& video, bool wrong);
    void on_url_enter(wxCommandEvent& event);
    // Escape anywhere in the window ends a running analysis or download run.
    void on_char_hook(wxKeyEvent& event);
    void on_download(wxCommandEvent& event);
    // "&Modul aktualisieren", as a job: the latest release's engine, signed
    // and checked, is fetched into the program's own folder unless the one
    // there is of that release already.
    void on_update(wxCommandEvent& event);
    void on_select_all(wxCommandEvent& event);
    void on_select_none(wxCommandEvent& event);
    void on_close(wxCloseEvent& event);

private:
    void _build_controls(wxPanel* panel, wxBoxSizer* main_column);
    void _build_link_group(wxPanel* panel, wxBoxSizer* main_column);
    void _build_list_group(wxPanel* panel, wxBoxSizer* main_column);
    void _build_options_group(wxPanel* panel, wxBoxSizer* main_column);
    void _build_run_rows(wxPanel* panel, wxBoxSizer* main_column);
    void _start_status_line(const StatusObserver& observer);
    void _restore_choices();
    void _show_relevant_hint();
    BrowserCookies _get_cookies_from_browser() const;
    std::string _search_path() const;
    // Looks for the engine again before a job; says the missing-engine text
    // and returns false when there is none.
    bool _find_engine();

    // `known`: the entries delivered already (listed unchecked).
    void _populate_list(std::vector<VideoEntry> entries, std::vector<bool> known, const LinksSummary& summary);
    void _on_fetch_error(const std::string& message);
    void _on_fetch_ended();
    // The download job refused the run before it started anything.
    void _on_run_refused(const StatusText& refusal);
    // The download job's checks passed: a new run begins.
    // `positions`: the run's list items.
    void _on_run_started(const std::vector<int>& positions);
    // `delivered`: the list items whose files are in the target folder.
    void _on_download_finished(const RunResult& result, const std::vector<int>& delivered);
    // A run of the list items `positions` (in list order).
    void _start_run(const std::vector<int>& positions);
    int password_asks = 0;  // the password dialogs of the run the user started
    // Asks the engine for its version in the background.
    void _ask_engine_version();
    void _on_engine_version(const std::string& answer, unsigned question);
    // What the program knows of the engine's version and age from now on.
    void _set_engine_version(const std::string& answer);
    void _start_engine_fetch();
    void _on_engine_fetched(const EngineFetchResult& result);
    // Any thread: queues a text that is announced as important.
    void _set_important_status(const UserText& text);
    // Sets why a list item is as it is (how its video ended in a run, or
    // that it is delivered already; empty: nothing) and shows it in its
    // label, which is also the name a screen reader says.
    void _show_outcome(int position, const std::string& outcome);
    // A row's text on screen: its title, shortened where the ending (its
    // outcome) would otherwise lie beyond the list's visible width.
    wxString _row_text(int position) const;
    // Shows every row's text again for the list's present width.
    void _fit_rows();

    // Keyboard focus while a job runs and after it. A job disables the
    // buttons that start jobs; a focus on one of them (or on no control)
    // first moves to the list where it holds rows, else to the link field,
    // so that a screen reader always has a control to speak and Escape
    // reaches the window.
    wxWindow* _job_focus_place() const;
    void _keep_focus_for_job();
    // After a job: an analysis with results moves the focus from the link
    // field to the list; a focus on no control returns as above.
    void _focus_after_job(bool found_videos);
    // Escape: ends the running job, if any.
    void _end_job_by_escape();
    void _play_done_sound();

    IniDocument cfg;
    std::vector<VideoEntry> video_entries;
    // Each list item's reason (see _show_outcome): kept until a new analysis
    // replaces the list, and replaced only for the items of a new run.
    std::vector<std::string> row_reasons;
    std::string source_url;
    const AppPaths paths;
    // The engine and the processes of the running job.
    JobControl jobs;
    std::shared_ptr<UiQueue> queue;
    // Held by the workers too: they post to it from their threads, and it
    // reaches the window only through the queue.
    std::shared_ptr<StatusLine> status_line;
    std::unique_ptr<StatusArea> status_area;
    wxTimer line_pacer;  // wakes status_line when the line may change again
    bool job_running = false;  // an analysis, a download run or an update, until its last step
    std::atomic<bool> status_changed{false};  // a text has replaced "Bereit." (any thread)
    std::string engine_version;   // "2023.03.04"; empty while unknown
    unsigned version_question = 0;  // the version question whose answer counts
    EngineRelease engine_release;   // where the engine is fetched from
    std::string engine_held_version;  // the release the lock lines hold this system to
    int engine_fetches = 0;         // each fetch's progress is spoken from its first quarter
    bool keep_config_as_backup = false;  // the settings file was there but unreadable
    // The PATH on which a job looks for the engine and FFmpeg; unset: the
    // process's own.
    std::optional<std::string> engine_search_path;
};

}  // namespace vt
