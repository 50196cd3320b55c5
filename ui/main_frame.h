// The program's only window: builds every control at once (each label created
// right before its control, under the same parent, for screen readers),
// restores the five choices, hands button presses to the jobs, and saves the
// choices on close. All it says goes through set_status.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/wx.h>
#include <wx/checklst.h>
#include <wx/filepicker.h>
#include <wx/wupdlock.h>

#include "jobs/analysis.h"
#include "jobs/download.h"
#include "jobs/engine_options.h"
#include "jobs/job_control.h"
#include "jobs/paths.h"
#include "settings/ini.h"
#include "ui/announce.h"
#include "ui/ui_queue.h"

namespace vt {

// What the window gets from start-up: the fixed paths and the engine found
// (an empty path when it is missing).
struct FrameContext {
    AppPaths paths;
    std::filesystem::path engine_exe;
};

class MainFrame : public wxFrame {
public:
    explicit MainFrame(const FrameContext& context);
    ~MainFrame() override;

    // Any thread: queues the text for the status line.
    void set_status(const std::string& text);

    // Fields, in the order construction sets them. Public so that the window
    // tests can read and drive them.
    IniDocument cfg;
    std::vector<VideoEntry> video_entries;
    std::string source_url;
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
    wxGauge* gauge = nullptr;
    wxStaticText* status_label = nullptr;

    const AppPaths paths;
    // The engine and the processes of the running job; tests may change the
    // engine's program and add environment for its children.
    JobControl jobs;
    // Called on the UI thread with every status text as it is shown (tests
    // record the sequence with it).
    std::function<void(const std::string&)> status_shown;
    // The PATH on which a job looks for the engine and FFmpeg; unset: the
    // process's own (tests search an empty one).
    std::optional<std::string> engine_search_path;
    // The queue through which the window's background work reaches it.
    std::shared_ptr<UiQueue> ui_queue() const { return ui_; }
    // UI thread: puts a queued text into the status line; screen readers
    // speak it unless `speech` is silent.
    void show_status(const std::string& text, StatusSpeech speech = StatusSpeech::message);

    void on_weiter(wxCommandEvent& event);
    // Enter in the link field: as "&Weiter", when that is enabled.
    void on_url_enter(wxCommandEvent& event);
    // Escape anywhere in the window ends a running analysis or download run.
    void on_char_hook(wxKeyEvent& event);
    void on_download(wxCommandEvent& event);
    void on_select_all(wxCommandEvent& event);
    void on_select_none(wxCommandEvent& event);
    void on_close(wxCloseEvent& event);

private:
    void _build_controls(wxPanel* panel, wxBoxSizer* main_column);
    void _restore_choices();
    BrowserCookies _get_cookies_from_browser() const;
    std::string _search_path() const;
    // Looks for the engine again before a job; says the missing-engine text
    // and returns false when there is none.
    bool _find_engine();

    // Bodies of the background threads. They are static on purpose: they
    // outlive the window and reach it only through the queue.
    static void _fetch_info_worker(std::shared_ptr<UiQueue> ui, MainFrame* frame, Job job, FfmpegPlace ffmpeg,
                                   std::string url, BrowserCookies browser_cookies, std::string cookie_file);
    static void _download_worker(std::shared_ptr<UiQueue> ui, MainFrame* frame, Job job, FfmpegPlace ffmpeg,
                                 DownloadRun run);
    class RunReporter;

    void _populate_list(std::vector<VideoEntry> entries);
    void _on_fetch_error(const std::string& message);
    void _on_fetch_ended();
    void _on_download_finished(const RunResult& result);
    // Appends how its video ended to a list item's label.
    void _show_outcome(int position, const std::string& outcome);
    void _set_gauge(int value);
    void _play_done_sound();

    std::shared_ptr<UiQueue> ui_;
    bool job_running_ = false;  // an analysis or a download run, until its last step
    bool keep_config_as_backup_ = false;  // the settings file was there but unreadable
};

}  // namespace vt
