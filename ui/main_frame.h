// The program's only window: builds every control at once (each label created
// right before its control, under the same parent, for screen readers),
// restores the five choices, hands button presses to its job session
// (jobs/session/job_session.h) and shows what the session tells it, and
// saves the choices on close. All it says goes through its status line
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

#include "jobs/session/job_session.h"
#include "settings/config.h"
#include "ui/focus_policy.h"
#include "ui/frame_context.h"
#include "ui/status_area.h"
#include "ui/status_line.h"
#include "ui/ui_queue.h"

namespace vt {

class MainFrame : public wxFrame, private SessionView {
public:
    explicit MainFrame(const FrameContext& context);
    ~MainFrame() override;

    // Any thread: queues the text for the status line.
    void set_status(StatusText text);
    // UI thread: puts a text into the status line at once.
    void show_status(const StatusText& text);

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

private:
    // Each handler hands the press to the session.
    void on_weiter(wxCommandEvent& event);
    // Enter in the link field: as "&Weiter", when that is enabled.
    void on_url_enter(wxCommandEvent& event);
    void on_url_paste(wxClipboardTextEvent& event);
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

    void _build_controls(wxPanel* panel, wxBoxSizer* main_column);
    void _build_link_group(wxPanel* panel, wxBoxSizer* main_column);
    void _build_list_group(wxPanel* panel, wxBoxSizer* main_column);
    void _build_options_group(wxPanel* panel, wxBoxSizer* main_column);
    void _build_run_rows(wxPanel* panel, wxBoxSizer* main_column);
    void _start_status_line(std::shared_ptr<StatusWatcher> watcher);
    void _restore_choices();
    // The five choices as the controls show them now.
    Choices _choices() const;
    void _show_relevant_hint();

    // What the session tells the window (SessionView).
    // The one place that says which control may be used in which state.
    void show_state(SessionState state) override;
    void show_list(const std::vector<bool>& checked, const std::vector<std::string>& reasons) override;
    // Sets why a list item is as it is (how its video ended in a run, or
    // that it is delivered already; empty: nothing) and shows it in its
    // label, which is also the name a screen reader says.
    void show_outcome(int position, const std::string& outcome) override;
    void uncheck_rows(const std::vector<int>& positions) override;
    std::vector<int> checked_rows() const override;
    void set_gauge(int value) override;
    void show_age_note(const StatusText& note) override;
    std::optional<std::string> ask_password(const std::string& question) override;
    void play_done_sound() override;

    // A row's text on screen: its title, shortened where the ending (its
    // outcome) would otherwise lie beyond the list's visible width.
    wxString _row_text(int position) const;
    // Shows every row's text again for the list's present width.
    void _fit_rows();

    // Keyboard focus while a job runs and after it, as ui/focus_policy.h
    // decides it: a control has the focus at every moment, so that a screen
    // reader always has one to speak and Escape reaches the window.
    FocusState _focus_state() const;
    void _move_focus(const FocusMove& move);
    void _keep_focus_for_job();
    // `found_videos`: the analysis put rows into the list.
    void _focus_after_job(bool found_videos);

    Settings settings;  // read at the start, saved on close with the choices of then
    // Each list item's reason (see show_outcome): kept until a new analysis
    // replaces the list, and replaced only for the items of a new run.
    std::vector<std::string> row_reasons;
    const AppPaths paths;
    std::shared_ptr<UiQueue> queue;
    // Held by the workers too: they post to it from their threads, and it
    // reaches the window only through the queue.
    std::shared_ptr<StatusLine> status_line;
    std::unique_ptr<StatusArea> status_area;
    wxTimer line_pacer;  // wakes status_line when the line may change again
    // A text has replaced "Bereit." (any thread).
    std::shared_ptr<std::atomic<bool>> status_changed = std::make_shared<std::atomic<bool>>(false);
    SessionState shown_state = SessionState::idle;
    // Last: its jobs end before the window's parts go.
    std::unique_ptr<JobSession> session;
};

}  // namespace vt
