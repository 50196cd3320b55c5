// The job session without a window: a stand-in view records what the
// window would be told, the test's own thread is the UI thread and runs
// what the session posts, and the clock is the test's.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

#include "base/utf8.h"
#include "jobs/session/job_session.h"
#include "jobs/texts/engine_fetch_texts.h"
#include "jobs/texts/engine_update_texts.h"
#include "jobs/texts/links.h"
#include "jobs/texts/run_texts.h"
#include "tests/temp_folder.h"
#include "tests/fixtures/fake_engine.h"

namespace vt::test {
namespace {

namespace fs = std::filesystem;

// The calls the session posts, run on the test's thread.
struct UiThread {
    // Guards the queue and the counter, since the session may post from its worker threads while
    // the test's thread takes calls out.
    std::mutex mutex;
    std::deque<std::function<void()>> calls;
    // Counts every call ever posted and never goes down. Without it an untouched queue would look
    // the same as one that has been worked off.
    int posted = 0;

    Post post() {
        // The returned function keeps a pointer to this object, so the object must outlive
        // everything that can still post.
        return [this](std::function<void()> call) {
            std::lock_guard<std::mutex> lock(mutex);
            calls.push_back(std::move(call));
            ++posted;
        };
    }
    // Something was posted, and every call posted has run.
    bool all_run() {
        std::lock_guard<std::mutex> lock(mutex);
        return posted > 0 && calls.empty();
    }
    // Runs the posted calls until `done` holds; false after 20 seconds.
    bool run_until(const std::function<bool()>& done) {
        // The limit is looked at only when the queue is empty, so calls that are already waiting
        // are still run after it has passed.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            // Taken out under the lock but run without it: a call may post another one, which
            // would lock the same mutex again.
            std::function<void()> call;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (!calls.empty()) {
                    call = std::move(calls.front());
                    calls.pop_front();
                }
            }
            if (call)
                call();
            else if (std::chrono::steady_clock::now() > end)
                return false;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
};

// Texts are recorded at once on whichever thread posts them, while the calls meant to follow them
// go to the test's queue and wait there until it is run.
struct RecordedRoad : StatusRoad {
    explicit RecordedRoad(Post to_ui) : to_ui(std::move(to_ui)) {}
    void post(StatusText text) override {
        std::lock_guard<std::mutex> lock(mutex);
        texts.push_back(std::move(text));
    }
    void after_texts(std::function<void()> call) override { to_ui(std::move(call)); }
    // Returns a copy and leaves the record as it is, so repeated calls see the same texts and any
    // added since.
    std::vector<StatusText> taken() {
        std::lock_guard<std::mutex> lock(mutex);
        return texts;
    }
    Post to_ui;
    std::mutex mutex;
    std::vector<StatusText> texts;
};

// Keeps only the states and the age notes; the other calls do nothing or answer with no rows and
// no password. It has no lock, so it relies on being called on the test's thread alone.
struct RecordedView : SessionView {
    std::vector<SessionState> states;
    std::vector<StatusText> age_notes;
    void show_state(SessionState state) override { states.push_back(state); }
    void show_list(const std::vector<bool>&, const std::vector<std::string>&) override {}
    void show_outcome(int, const std::string&) override {}
    void uncheck_rows(const std::vector<int>&) override {}
    std::vector<int> checked_rows() const override { return {}; }
    void set_gauge(int) override {}
    void show_age_note(const StatusText& note) override { age_notes.push_back(note); }
    std::optional<std::string> ask_password(const std::string&) override { return std::nullopt; }
    void play_done_sound() override {}
};

// No engine or FFmpeg beyond the test's own: the search path is empty.
struct NoPath : Surroundings {
    std::optional<std::string> search_path() const override { return std::string(); }
};

// The stand-in engine, answering "--version" with `version`.
Engine stand_in_engine(const std::string& version) {
    Engine engine;
    engine.exe = fake_engine_exe();
    // The version travels in the engine's environment, so each test can choose its own without a
    // separate program.
    engine.env["VT_FAKE_VERSION"] = version;
    return engine;
}

// Builds a session in a folder of its own, with a fixed date and recorders in place of the window.
// A value for `held` writes the file that names the held release; an empty one writes no file.
struct SessionUnderTest {
    explicit SessionUnderTest(Engine engine, CivilDate today = {2026, 9, 1}, const std::string& held = {}) {
        setup.paths.BASE_DIR = folder.path / "programm";
        setup.paths.ROOT_DIR = folder.path;
        // Made before the held file, which lies inside this folder.
        fs::create_directories(setup.paths.BASE_DIR);
        if (!held.empty()) folder.file("programm/.yt-dlp-held", held + "\n");
        setup.engine = std::move(engine);
        setup.private_parent = folder.path;
        setup.surroundings = std::make_shared<NoPath>();
        setup.today = [today] { return today; };
        road = std::make_shared<RecordedRoad>(ui.post());
        // Built last, since it is handed the finished setup, the view, the road and the queue.
        session = std::make_unique<JobSession>(setup, view, road, ui.post());
    }
    // Ends the session while the queue, the view and the folder it uses are still there.
    ~SessionUnderTest() { session.reset(); }
    bool idle_again() {
        // Asks for at least two states because the session starts out idle: one entry for the
        // job's beginning and one for the return to idle.
        return ui.run_until([&] { return view.states.size() >= 2 && view.states.back() == SessionState::idle; });
    }
    std::string last_text() {
        const std::vector<StatusText> texts = road->taken();
        return texts.empty() ? std::string() : texts.back().text.str();
    }

    // Members are destroyed in reverse order, so the session must stay below everything it refers
    // to.
    TempFolder folder;
    SessionSetup setup;
    UiThread ui;
    RecordedView view;
    std::shared_ptr<RecordedRoad> road;
    std::unique_ptr<JobSession> session;
};

// The note is due once the version is more than 90 days old, unless the held release is the very
// version in use. From 19 August to 17 November it is 12 + 30 + 31 + 17 = 90 days, so the next day
// is the first with a note. A version that isn't a date has no age and gives no note.
TEST(JobSession, TheAgeNoteFollowsTheVersionTheDateAndTheHeldRelease) {
    struct Case {
        const char* version;
        CivilDate today;
        const char* held;
        bool due;
    };
    const Case cases[] = {
        {"2026.08.19", {2026, 9, 1}, "", false},     // a fortnight old
        {"2026.08.19", {2026, 11, 17}, "", false},   // 90 days: not yet
        {"2026.08.19", {2026, 11, 18}, "", true},    // 91 days
        {"2023.03.04", {2026, 9, 1}, "", true},
        // The release holds this system to its version: not sent to Alt+M.
        {"2023.03.04", {2026, 9, 1}, "2023.03.04", false},
        // Held to another one than it has: the age counts again.
        {"2023.03.04", {2026, 9, 1}, "2025.04.30", true},
        {"kein Datum", {2026, 9, 1}, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " held " + c.held);
        SessionUnderTest t(stand_in_engine(c.version), c.today, c.held);
        t.session->start();
        // Waits until something was posted and has run, also where no note is due; otherwise an
        // empty list could just mean that the answer hadn't come yet.
        ASSERT_TRUE(t.ui.run_until([&] { return t.ui.all_run(); }));
        ASSERT_EQ(t.view.age_notes.size(), c.due ? 1u : 0u);
        if (c.due) {
            // The date may be dereferenced here because each due case has a version that reads as
            // one.
            EXPECT_EQ(t.view.age_notes[0].text.str(), engine_age_note(*engine_release_date(c.version)).str());
        }
        EXPECT_TRUE(t.view.states.empty()) << "the question is no job";
    }
}

// Each case fails at a different check: blank input, a refused link, no engine, an unusable cookie
// file. All of them must go through analysing and back to idle, leaving one reason as the last
// text.
TEST(JobSession, AnAnalysisRefusedOnItsThreadEndsIdleWithItsReason) {
    TempFolder files;
    const fs::path not_cookies = files.file("cookies.txt", "\xCB\x9B\xFF\xFE kein Text");
    struct Case {
        const char* typed;
        bool engine;
        std::string cookie_file;
        std::string text;
        StatusKind kind;
    };
    // The expected texts come from the same functions the program uses, so rewording a message
    // doesn't break this test; only choosing the wrong one does.
    const Case cases[] = {
        {"   ", true, "", no_link_text().str(), StatusKind::message},
        {"-x https://vimeo.com/1", true, "", link_refused_text(std::get<LinkRefused>(complete_links("-x https://vimeo.com/1"))).str(),
         StatusKind::important},
        {"https://vimeo.com/1", false, "", engine_missing_text().str(), StatusKind::important},
        {"https://vimeo.com/1", true, u8string_of(not_cookies), "Fehler: " + cookie_file_not_netscape_text(),
         StatusKind::important},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // An engine without a program stands for one that isn't installed.
        SessionUnderTest t(c.engine ? stand_in_engine("2026.08.19") : Engine{});
        t.session->analyse(c.typed, "", c.cookie_file);
        EXPECT_EQ(t.session->state(), SessionState::analysing) << "at once, before the thread looks";
        ASSERT_TRUE(t.idle_again());
        EXPECT_EQ(t.view.states, (std::vector<SessionState>{SessionState::analysing, SessionState::idle}));
        // Waited for separately, since texts travel by the road and states by the view, and
        // neither promises to be first.
        ASSERT_TRUE(t.ui.run_until([&] { return !t.last_text().empty(); }));
        EXPECT_EQ(t.last_text(), c.text);
        EXPECT_EQ(t.road->taken().back().kind, c.kind);
    }
}

TEST(JobSession, OneJobAtATime) {
    SessionUnderTest t(stand_in_engine("2026.08.19"));
    // Blank input is enough to occupy the session. The calls it posts run only in idle_again(), so
    // the presses below all meet a job that is still open.
    t.session->analyse("   ", "", "");
    // Each press while the analysis runs is refused without a word.
    t.session->analyse("https://vimeo.com/1", "", "");
    t.session->download({0}, {});
    t.session->renew_engine();
    EXPECT_EQ(t.view.states, std::vector<SessionState>{SessionState::analysing});
    ASSERT_TRUE(t.idle_again());
    // One pair of states shows that the refused presses weren't queued to run later.
    EXPECT_EQ(t.view.states, (std::vector<SessionState>{SessionState::analysing, SessionState::idle}));
    EXPECT_EQ(t.last_text(), no_link_text().str()) << "the first one's, alone";
}

TEST(JobSession, ARunThatCannotStartStaysIdle) {
    // Nothing checked: refused before any job, the state unchanged.
    SessionUnderTest t(stand_in_engine("2026.08.19"));
    // The first argument is the list of checked rows; it is empty here, while a target is given,
    // so only the missing rows can be the reason.
    t.session->download({}, {"ziel", "", "", "", ""});
    EXPECT_EQ(t.session->state(), SessionState::idle);
    EXPECT_TRUE(t.view.states.empty());
    // Read without running any posted call, so the message must have been sent before download()
    // returned.
    EXPECT_EQ(t.last_text(), nothing_checked_text().str());
}

TEST(JobSession, WhatFollowsARun) {
    struct Case {
        const char* what;
        RunResult result;
        std::vector<int> delivered;
        // How often the password was already asked for; the question is repeated at 1 but no
        // longer at 2.
        int asked;
        RunEnd end;
    };
    RunResult drm;
    drm.total = 4;
    drm.done = 1;
    drm.failed = 3;
    // Row numbers start at 0. With row 0 delivered, rows 0 and 2 lose their check marks, and the
    // rows that merely failed keep theirs for another try.
    drm.not_retried = {2};
    RunResult password;
    password.total = 3;
    password.need_password = {1, 2};
    // Differs from the password case only in this flag, so the flag alone must silence both the
    // sound and the question.
    RunResult ended = password;
    ended.ended = true;
    RunResult outside;  // rows a new analysis has replaced
    // The list has four rows, so only 0 to 3 exist. 7, -1 and the delivered 5 must be left out of
    // the unchecked rows, and a password wanted for row 9 must not raise a question.
    outside.not_retried = {7, -1};
    outside.need_password = {9};
    const Case cases[] = {
        // Delivered and DRM rows unchecked; the failed one (row 3) stays.
        {"delivered, DRM, failed", drm, {0}, 0, {{0, 2}, true, false}},
        {"password: first question", password, {0}, 0, {{0}, true, true}},
        {"password: once more after a wrong one", password, {}, 1, {{}, true, true}},
        {"password: not a third time", password, {}, 2, {{}, true, false}},
        {"ended by the user: no sound, no question", ended, {0}, 0, {{0}, false, false}},
        {"rows beyond the list", outside, {5}, 0, {{}, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The 4 is the current length of the list, against which the row numbers are checked.
        const RunEnd end = after_run(c.result, c.delivered, 4, c.asked);
        EXPECT_EQ(end.unchecked, c.end.unchecked);
        EXPECT_EQ(end.sound, c.end.sound);
        EXPECT_EQ(end.ask_password, c.end.ask_password);
    }
}

}  // namespace
}  // namespace vt::test
