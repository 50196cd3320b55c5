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
#include "jobs/download.h"
#include "jobs/engine_options.h"
#include "jobs/engine_update.h"
#include "jobs/job_control.h"
#include "jobs/paths.h"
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
    void set_status(const std::string& text) { set_status(message_text(text)); }
    // UI thread: puts a text into the status line at once.
    void show_status(const StatusText& text);
    // The queue through which the window's background work reaches it.
    std::shared_ptr<UiQueue> ui_queue() const { return ui_; }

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
    wxStaticText* status_label = nullptr;
    wxStatusBar* status_bar = nullptr;  // holds status_label

    void on_weiter(wxCommandEvent& event);
    // Enter in the link field: as "&Weiter", when that is enabled.
    void on_url_enter(wxCommandEvent& event);
    // Escape anywhere in the window ends a running analysis or download run.
    void on_char_hook(wxKeyEvent& event);
    void on_download(wxCommandEvent& event);
    // "&Modul aktualisieren", as a job: an engine in the program's own
    // folder updates itself; else the engine is fetched into that folder.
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
    BrowserCookies _get_cookies_from_browser() const;
    std::string _search_path() const;
    // Looks for the engine again before a job; says the missing-engine text
    // and returns false when there is none.
    bool _find_engine();

    // Bodies of the background threads (ui/workers.cpp). They are static on purpose: they
    // outlive the window and reach it only through the queue.
    static void _fetch_info_worker(std::shared_ptr<UiQueue> ui, MainFrame* frame, Job job, FfmpegPlace ffmpeg,
                                   std::string url, BrowserCookies browser_cookies, std::string cookie_file,
                                   std::filesystem::path archive);
    static void _download_worker(std::shared_ptr<UiQueue> ui, std::shared_ptr<StatusLine> status, MainFrame* frame,
                                 Job job, FfmpegPlace ffmpeg, DownloadRun run, std::filesystem::path archive);
    static void _version_worker(std::shared_ptr<UiQueue> ui, MainFrame* frame, Engine engine, unsigned question);
    static void _update_worker(std::shared_ptr<UiQueue> ui, MainFrame* frame, Job job, std::string known_version);
    static void _engine_fetch_worker(std::shared_ptr<UiQueue> ui, std::shared_ptr<StatusLine> status,
                                     MainFrame* frame, Job job, EngineRelease release, std::filesystem::path base_dir,
                                     std::string search_path, int position);

    // `known`: the entries delivered already (listed unchecked).
    void _populate_list(std::vector<VideoEntry> entries, std::vector<bool> known);
    void _on_fetch_error(const std::string& message);
    void _on_fetch_ended();
    // `delivered`: the list items whose files are in the target folder.
    void _on_download_finished(const RunResult& result, const std::vector<int>& delivered);
    // Asks the engine for its version in the background.
    void _ask_engine_version();
    void _on_engine_version(const std::string& answer, unsigned question);
    // What the program knows of the engine's version and age from now on.
    void _set_engine_version(const std::string& answer);
    void _on_update_finished(const UpdateOutcome& outcome, bool ended);
    void _start_engine_fetch();
    void _on_engine_fetched(const EngineFetchResult& result);
    // Any thread: queues a text that is announced as important.
    void _set_important_status(const std::string& text);
    // Appends how its video ended to a list item's label.
    void _show_outcome(int position, const std::string& outcome);
    void _play_done_sound();

    IniDocument cfg;
    std::vector<VideoEntry> video_entries;
    std::string source_url;
    const AppPaths paths;
    // The engine and the processes of the running job.
    JobControl jobs;
    std::shared_ptr<UiQueue> ui_;
    // Held by the workers too: they post to it from their threads, and it
    // reaches the window only through the queue.
    std::shared_ptr<StatusLine> status_;
    std::unique_ptr<StatusArea> status_area_;
    wxTimer line_pacer_;  // wakes status_ when the line may change again
    bool job_running_ = false;  // an analysis, a download run or an update, until its last step
    std::atomic<bool> status_changed_{false};  // a text has replaced "Bereit." (any thread)
    std::string engine_version_;   // "2023.03.04"; empty while unknown
    unsigned version_question_ = 0;  // the version question whose answer counts
    EngineRelease engine_release_;   // where the engine is fetched from
    int engine_fetches_ = 0;         // each fetch's progress is spoken from its first quarter
    bool keep_config_as_backup_ = false;  // the settings file was there but unreadable
    // The PATH on which a job looks for the engine and FFmpeg; unset: the
    // process's own.
    std::optional<std::string> engine_search_path_;
};

}  // namespace vt
