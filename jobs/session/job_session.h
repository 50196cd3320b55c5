// The window's jobs and what follows from them, without a toolkit: which
// job runs (one state), an analysis prepared and run off the UI thread, a
// download run, the engine's age and its renewal, and after each job the
// list, the rows that stay checked, the text and the password question.
// The window shows what the session tells its SessionView and hands the
// user's presses to it; every call of the view comes on the UI thread,
// through the Post the window gives.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/status_text.h"
#include "engine/ytdlp/engine.h"
#include "jobs/engine_setup/engine_age.h"
#include "jobs/engine_setup/engine_fetch.h"
#include "jobs/job_control.h"
#include "jobs/program_paths.h"
#include "jobs/run/run_result.h"
#include "jobs/session/surroundings.h"
#include "jobs/video_entry.h"

namespace vt {

struct LinksSummary;

// Runs a call on the UI thread, calls in the order they were posted; once
// the window closes, a call is dropped.
using Post = std::function<void(std::function<void()> call)>;

// Today's date; the session's default is the computer's, in local time.
using Today = std::function<CivilDate()>;

// Which job runs; exactly one at a time, or none.
enum class SessionState { idle, analysing, downloading, renewing_engine };

class SessionView {
public:
    virtual ~SessionView() = default;
    // A job began or ended; the controls follow.
    virtual void show_state(SessionState state) = 0;
    // The list as an analysis found it (empty: cleared for a new one), each
    // row checked or not, with the reason it is as it is ("schon geladen";
    // empty: none). The entries stay the session's (JobSession::entries).
    virtual void show_list(const std::vector<bool>& checked, const std::vector<std::string>& reasons) = 0;
    // How the row's video ended in the run (empty: nothing yet).
    virtual void show_outcome(int position, const std::string& outcome) = 0;
    virtual void uncheck_rows(const std::vector<int>& positions) = 0;
    // The rows the user has checked, in list order.
    virtual std::vector<int> checked_rows() const = 0;
    virtual void set_gauge(int value) = 0;
    // The note on the engine's age, for the line of an idle window: it
    // goes only over "Bereit.", never over a text the user has caused.
    virtual void show_age_note(const StatusText& note) = 0;
    // The password a video asks for, or nothing ("Abbrechen").
    virtual std::optional<std::string> ask_password(const std::string& question) = 0;
    virtual void play_done_sound() = 0;
};

// The status line as the jobs reach it from any thread. It keeps the texts
// in their order and bundles a flood of progress itself, which a hop of
// every text through the UI queue would undo.
class StatusRoad {
public:
    virtual ~StatusRoad() = default;
    // Any thread.
    virtual void post(StatusText text) = 0;
    // Any thread: runs `call` on the UI thread after every text posted so
    // far is on the line.
    virtual void after_texts(std::function<void()> call) = 0;
};

// What the user chose for a run, as the controls say it.
struct DownloadChoices {
    std::string output_dir;
    std::string quality_label;
    std::string format_label;
    std::string cookie_file;
    std::string browser_label;
};

// What follows a run of a list of `rows` rows: the rows it leaves
// unchecked (delivered, or never loadable: DRM), so that "&Download
// starten" once more tries exactly the others; whether the done sound
// plays; whether the password is asked for, `asked` times asked already in
// the run the user started (twice at most: once more after a wrong one).
struct RunEnd {
    std::vector<int> unchecked;
    bool sound = false;
    bool ask_password = false;
};
RunEnd after_run(const RunResult& result, const std::vector<int>& delivered, std::size_t rows, int asked);

struct SessionSetup {
    AppPaths paths;
    Engine engine;  // an empty program: the engine is missing
    // Where the jobs make the folders only the user may enter.
    std::filesystem::path private_parent;
    std::shared_ptr<const Surroundings> surroundings = std::make_shared<Surroundings>();
    Today today;  // empty: local_today()
};

class JobSession {
public:
    // The view, the road and the post must outlive the session's calls:
    // the window closes its queue before it goes, and the calls then fall.
    JobSession(SessionSetup setup, SessionView& view, std::shared_ptr<StatusRoad> road, Post post);
    ~JobSession();
    JobSession(const JobSession&) = delete;
    JobSession& operator=(const JobSession&) = delete;

    // Everything below on the UI thread.

    // Once the window is shown: the missing engine said, or the engine's
    // version asked in the background.
    void start();
    SessionState state() const { return state_; }
    // The videos of the list, in its order.
    const std::vector<VideoEntry>& entries() const { return entries_; }

    // "&Weiter": the links in `typed` analysed. The links, the engine and
    // the cookie file are looked at on the job's thread.
    void analyse(const std::string& typed, const std::string& browser_label, const std::string& cookie_file);
    // "&Download starten": a run of the list rows `checked`.
    void download(const std::vector<int>& checked, const DownloadChoices& choices);
    // "&Modul aktualisieren": the verified fetch of the latest release.
    void renew_engine();
    // Escape: ends the running job, if any.
    void end_job();
    // The window closes: every engine ends and no job starts again.
    void shutdown();

private:
    void _enter(SessionState state);
    void _run(const std::vector<int>& positions);
    void _engine_found(const std::filesystem::path& exe);
    void _ask_engine_version();
    void _learn_version(const std::string& answer);
    void _listed(std::vector<VideoEntry> entries, std::vector<bool> known, const LinksSummary& summary);
    // The job ended, or never began, with `text`.
    void _ended_with(const StatusText& text);
    void _run_finished(const RunResult& result, const std::vector<int>& delivered);
    void _fetched(const EngineFetchResult& result);
    std::string _search_path() const;
    // A new job of the engine as the session knows it.
    Job _job();

    SessionView& view_;
    std::shared_ptr<StatusRoad> road_;
    Post post_;
    const AppPaths paths_;
    // Read once, when the window opens.
    const std::optional<std::string> search_path_;
    const EngineRelease release_;
    const Today today_;
    JobControl jobs_;
    SessionState state_ = SessionState::idle;
    std::vector<VideoEntry> entries_;
    std::string source_url_;
    DownloadChoices run_choices_;   // those of the run the user started last
    int password_asks_ = 0;    // the password questions of the run the user started
    std::string engine_version_;      // "2023.03.04"; empty while unknown
    std::optional<CivilDate> engine_released_;
    // Old enough that its failures may come from its age (the jobs' failure
    // texts then say so); unknown counts as not.
    bool engine_outdated_ = false;
    std::string held_version_;        // the release the lock lines hold this system to
    unsigned version_question_ = 0;   // the version question whose answer counts
    int engine_fetches_ = 0;          // each fetch's progress is spoken from its first quarter
};

}  // namespace vt
