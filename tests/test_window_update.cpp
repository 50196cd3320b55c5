// "&Modul aktualisieren" and the engine's age in the real window: the
// engine fetched and renewed from the loopback release server, signed and
// checked, with no engine, with a system's engine on the PATH and with one
// of the program's own; the stand-in engine is never asked to update itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>

#include "base/utf8.h"
#include "engine/ytdlp/locate.h"
#include "jobs/texts/engine_fetch_texts.h"
#include "jobs/texts/engine_texts.h"
#include "tests/fixtures/fake_engine.h"
#include "tests/gui_support.h"

namespace vt::test {
namespace {

namespace fs = std::filesystem;

fs::path fake_engine() { return fake_engine_exe(); }

// Hands the key straight to the frame's handlers, with the video list as its source, so the test
// needs neither keyboard focus nor a real key press. The job it cancels may end later, so callers
// wait for job_buttons_enabled() afterwards.
void press_escape(FrameUnderTest& t) {
    wxKeyEvent ev(wxEVT_CHAR_HOOK);
    ev.m_keyCode = WXK_ESCAPE;
    ev.SetEventObject(t.frame->video_list);
    t.frame->ProcessWindowEvent(ev);
}

// Serves as the sign that no job is running. The download button is left out because it stays
// disabled after a job as long as no videos are listed.
bool job_buttons_enabled(const MainFrame* f) {
    return f->weiter_btn->IsEnabled() && f->update_btn->IsEnabled();
}

std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stand-in as an engine in the program's own folder.
fs::path engine_beside_program(const TempRoot& root) {
    const fs::path beside = root.paths().BASE_DIR / official_release().placed_name;
    if (!fs::exists(beside)) fs::copy_file(fake_engine(), beside);
    return beside;
}

// The window's context with the stand-in engine and `env` for its children.
FrameContext stand_in_context(const TempRoot& root, std::map<std::string, std::string> env = {}) {
    FrameContext context = root.context;
    context.engine.exe = engine_beside_program(root);
    context.engine.env = std::move(env);
    return context;
}

// Sorted because a directory iterator gives no fixed order; two snapshots can then be compared
// directly to find files left behind.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(u8string_of(e.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

// Presses the button and returns the texts given until the job's end
// (progress texts left out, after checking that they are the file's).
std::vector<std::string> press_update(FrameUnderTest& t) {
    MainFrame* f = t.frame;
    t.given.clear();
    t.click(f->update_btn);
    EXPECT_FALSE(f->update_btn->IsEnabled());
    EXPECT_FALSE(f->weiter_btn->IsEnabled());
    EXPECT_FALSE(f->download_btn->IsEnabled());
    EXPECT_TRUE(wait_until([&] { return job_buttons_enabled(f); })) << t.status();
    pump();
    std::vector<std::string> texts;
    for (const StatusText& s : t.given) {
        if (s.kind == StatusKind::progress) {
            EXPECT_EQ(s.text.str(), engine_fetch_progress_text(int(s.percent)).str());
            continue;
        }
        // The version the window asked for at its start may still come.
        if (s.text.str().starts_with("Bereit.")) continue;
        texts.push_back(s.text.str());
    }
    return texts;
}

const char* const CHECKED = " Signatur und Prüfsumme des Herstellers stimmen.";

TEST(WindowUpdate, TheButtonFetchesAndRenewsTheSignedEngine) {
    const std::optional<EngineRelease> release = loopback_release("ok");
    if (!release) GTEST_SKIP() << "no release server (VT_RELEASE_SERVER_DIR)";
    TempRoot root(false);
    {
        FrameUnderTest t;
        MainFrame* f = t.frame;
        EXPECT_EQ(utf8(f->update_btn->GetLabel()), "&Modul aktualisieren");
        EXPECT_EQ(f->update_btn->GetContainingSizer(), f->download_btn->GetContainingSizer())
            << "in the row of the download button";
    }
    const fs::path log = root.root / "aufrufe.log";
    const fs::path base = root.paths().BASE_DIR;
    const fs::path placed = base / release->placed_name;
    const std::vector<std::string> before = names_in(base);
    std::vector<std::string> with_engine = before;
    with_engine.push_back(release->placed_name);
    std::sort(with_engine.begin(), with_engine.end());
    const std::map<std::string, std::string> env = {
        {"VT_FAKE_MODE", "slow-probe"}, {"VT_FAKE_LOG", u8string_of(log)}, {"VT_FAKE_VERSION", "2025.04.30"}};

    struct Case {
        const char* why;
        bool on_path;  // a system's engine on the PATH (else none at all)
    } cases[] = {{"no engine at all", false}, {"a system's engine on the PATH", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::error_code ec;
        fs::remove(placed, ec);
        FrameContext context = root.context;
        use_release(context, release);
        context.engine.env = env;
        context.engine.exe.clear();
        use_search_path(context, "");
        fs::path system_engine;
        if (c.on_path) {
            const fs::path bin = root.root / "bin";
            fs::create_directories(bin);
            system_engine = bin / release->placed_name;
            if (!fs::exists(system_engine)) fs::copy_file(fake_engine(), system_engine);
            context.engine.exe = system_engine;
            use_search_path(context, u8string_of(bin));
        }
        FrameUnderTest t(context);
        MainFrame* f = t.frame;
        if (!c.on_path) {
            ASSERT_TRUE(wait_until([&] { return t.status() == engine_missing_text().str(); })) << t.status();
        }
        // Fetched beside the program; the system's engine stays as it is.
        EXPECT_EQ(press_update(t), (std::vector<std::string>{engine_fetch_start_text().str(),
                                                             std::string("Modul geladen: yt-dlp 2026.08.19.") + CHECKED}));
        EXPECT_EQ(t.given.back().kind, StatusKind::important);
        EXPECT_EQ(f->gauge->GetValue(), 100) << "the file came whole";
        EXPECT_EQ(names_in(base), with_engine) << "the engine and nothing else";
        if (c.on_path) {
            EXPECT_EQ(read_all(system_engine), read_all(fake_engine()));
        }

        // "&Weiter" finds it without a restart: the fetched one answers.
        f->url_ctrl->SetValue("https://vimeo.com/1");
        t.click(f->weiter_btn);
        ASSERT_TRUE(wait_until([&] { return f->video_list->GetCount() == 1; })) << t.status();
        ASSERT_TRUE(wait_until([&] { return job_buttons_enabled(f); }));

        // Pressed again: it is of the latest release, and nothing is fetched.
        const std::string fetched = read_all(placed);
        EXPECT_EQ(press_update(t),
                  (std::vector<std::string>{engine_fetch_start_text().str(), "Das Modul ist aktuell: yt-dlp 2026.08.19."}));
        EXPECT_EQ(read_all(placed), fetched);
    }

    // An engine of the program's own, of an older release: renewed by the
    // same verified fetch, never by its own update.
    {
        fs::remove(placed);
        FrameContext context = stand_in_context(root, env);
        use_release(context, release);
        FrameUnderTest t(context);
        EXPECT_EQ(press_update(t),
                  (std::vector<std::string>{engine_fetch_start_text().str(),
                                            std::string("Modul aktualisiert: yt-dlp 2025.04.30 \u2192 2026.08.19.") +
                                                CHECKED}));
    }
    // One the release's lock lines hold this system to an older release for.
    {
        fs::remove(placed);
        FrameContext context = stand_in_context(root, env);
        use_release(context, loopback_release("locked"));
        FrameUnderTest t(context);
        const std::vector<std::string> texts = press_update(t);
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[1].rfind(std::string("Modul aktualisiert: yt-dlp 2025.04.30 \u2192 2025.10.22.") + CHECKED +
                                     " Neuere Versionen (die neueste ist 2026.08.19) gibt der Hersteller für dieses "
                                     "System nicht frei",
                                 0),
                  0u)
            << texts[1];
    }
    // After a restart the age note does not send the held system to Alt+M
    // (2025.10.22 is older than 90 days); without the hold noted it would.
    {
        FrameUnderTest t(stand_in_context(root, env));
        EXPECT_FALSE(wait_until([&] { return t.status().rfind("Bereit. Hinweis", 0) == 0; }, std::chrono::seconds(3)))
            << t.status();
    }
    fs::remove(base / ".yt-dlp-held");
    {
        FrameUnderTest t(stand_in_context(root, env));
        EXPECT_TRUE(wait_until(
            [&] { return t.status().rfind("Bereit. Hinweis: Das Modul yt-dlp ist vom 22.10.2025", 0) == 0; }))
            << t.status();
    }
    EXPECT_FALSE(fs::exists(log) && read_all(log).find("--update") != std::string::npos)
        << "the engine was asked to update itself";
}

TEST(WindowUpdate, AFailedCheckChangesNothing) {
    const std::optional<EngineRelease> release = loopback_release("other-key");
    if (!release) GTEST_SKIP() << "no release server (VT_RELEASE_SERVER_DIR)";
    TempRoot root;
    FrameContext context = stand_in_context(root, {{"VT_FAKE_VERSION", "2025.04.30"}});
    use_release(context, release);
    const std::string engine = read_all(engine_beside_program(root));
    FrameUnderTest t(context);
    EXPECT_EQ(press_update(t),
              (std::vector<std::string>{engine_fetch_start_text().str(),
                                        "Das Modul yt-dlp konnte nicht geladen werden: die Prüfsummenliste ist nicht "
                                        "mit dem Schlüssel des Herstellers signiert. Es wurde nichts verändert. Bitte "
                                        "später mit Alt+M erneut versuchen. Bleibt der Fehler, die Datei bitte nicht "
                                        "von Hand ersetzen."}));
    EXPECT_EQ(read_all(engine_beside_program(root)), engine);
}

TEST(WindowUpdate, EscapeAndClosingEndTheFetchAndLeaveNothing) {
    const std::optional<EngineRelease> release = loopback_release("stall");
    if (!release) GTEST_SKIP() << "no release server (VT_RELEASE_SERVER_DIR)";
    TempRoot root(false);
    const std::vector<std::string> before = names_in(root.paths().BASE_DIR);
    FrameContext context = root.context;
    context.engine.exe.clear();
    use_search_path(context, "");
    use_release(context, release);
    FrameUnderTest t(context);
    MainFrame* f = t.frame;
    auto transferring = [&] {
        return std::any_of(t.given.begin(), t.given.end(),
                           [](const StatusText& s) { return s.kind == StatusKind::progress && s.percent > 0; });
    };

    t.given.clear();
    t.click(f->update_btn);
    // The server sends a third of the file and then nothing for minutes.
    ASSERT_TRUE(wait_until(transferring)) << t.status();
    press_escape(t);
    ASSERT_TRUE(wait_until([&] { return job_buttons_enabled(f); })) << "Escape did not end the transfer";
    pump();
    EXPECT_EQ(t.given.back().text.str(), "Laden des Moduls abgebrochen. Es wurde nichts verändert.");
    EXPECT_EQ(names_in(root.paths().BASE_DIR), before);

    t.given.clear();
    t.click(f->update_btn);
    ASSERT_TRUE(wait_until(transferring)) << t.status();
    t.close();
    EXPECT_TRUE(t.closed());
    EXPECT_TRUE(wait_until([&] { return names_in(root.paths().BASE_DIR) == before; })) << "closing left the file";
}

// The stand-in answers "--version" with 2023.03.04, after a second here.
struct SlowVersion {
    // Set in the test's own environment, so it must exist before the window is created, because
    // the window asks for the version at its start. The destructor removes it even when a failed
    // ASSERT leaves the test early.
    SlowVersion() { wxSetEnv("VT_FAKE_VERSION_DELAY", "1"); }
    ~SlowVersion() { wxUnsetEnv("VT_FAKE_VERSION_DELAY"); }
};

TEST(WindowUpdate, TheAgeNoteNeverReplacesAJobsText) {
    TempRoot root;
    const FrameContext context = stand_in_context(root);
    const std::string note = "Bereit. Hinweis: Das Modul yt-dlp ist vom 04.03.2023 und damit älter als 90 Tage. "
                             "Videoseiten ändern sich oft; mit Alt+M wird es aktualisiert.";
    {
        // An idle window shows the note.
        FrameUnderTest t(context);
        EXPECT_EQ(t.status(), "Bereit.") << "the window does not wait for the engine";
        ASSERT_TRUE(wait_until([&] { return t.status() == note; })) << t.status();
    }
    {
        // An analysis started before the engine answers keeps its text.
        SlowVersion slow;
        // In this mode the analysis never ends, yet "--version" is still answered. The note
        // therefore becomes due while the job's text is showing.
        FrameUnderTest t(stand_in_context(root, {{"VT_FAKE_MODE", "hang"}}));
        t.frame->url_ctrl->SetValue("http://127.0.0.1:9/x");
        t.click(t.frame->weiter_btn);
        // The engine answers after a second; the note never comes.
        EXPECT_FALSE(wait_until([&] { return t.status() == note; }, std::chrono::seconds(3)));
        EXPECT_EQ(t.status(), "Analysiere Link, bitte warten...");
        // The line above sees only the final text; this one searches the record for a note that
        // appeared briefly and was replaced.
        EXPECT_EQ(std::find(t.statuses.begin(), t.statuses.end(), note), t.statuses.end());
        // Ends the hanging analysis, so that the window is not torn down with a job still running.
        press_escape(t);
        ASSERT_TRUE(wait_until([&] { return job_buttons_enabled(t.frame); }));
    }
}

}  // namespace
}  // namespace vt::test
