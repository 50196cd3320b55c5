// "&Modul aktualisieren" and the engine's age in the real window, with the
// stand-in engine speaking the real engine's update messages (2023.03.04's
// wording and today's).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>

#include "base/utf8.h"
#include "engine/locate.h"
#include "jobs/texts/engine_fetch_texts.h"
#include "jobs/texts/engine_texts.h"
#include "tests/gui_support.h"
#ifdef _WIN32
#include "tests/windows/fake_engine.h"
#endif

namespace vt::test {
namespace {

namespace fs = std::filesystem;

const char* const UPDATING = "Modul wird aktualisiert, bitte warten...";

fs::path fake_engine() {
#ifdef _WIN32
    return fake_engine_exe();
#else
    return fs::path(VT_SOURCE_DIR) / "tests" / "fixtures" / "fake_yt_dlp.sh";
#endif
}

void press_escape(FrameUnderTest& t) {
    wxKeyEvent ev(wxEVT_CHAR_HOOK);
    ev.m_keyCode = WXK_ESCAPE;
    ev.SetEventObject(t.frame->video_list);
    t.frame->ProcessWindowEvent(ev);
}

bool job_buttons_enabled(const MainFrame* f) {
    return f->weiter_btn->IsEnabled() && f->update_btn->IsEnabled();
}

std::string today_version() { return utf8(wxDateTime::Today().Format("%Y.%m.%d")); }

// The stand-in as an engine in the program's own folder, the one engine
// that is asked to update itself.
fs::path engine_beside_program(const TempRoot& root) {
    const fs::path beside = root.paths().BASE_DIR / official_release().file_name;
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

// Presses the button in a window whose stand-in answers `output` and
// `status`, and returns the texts shown until the job's end.
std::vector<std::string> update_with(const TempRoot& root, const FrameContext& context) {
    FrameUnderTest t(context);
    MainFrame* f = t.frame;
    t.statuses.clear();
    t.click(f->update_btn);
    EXPECT_FALSE(f->update_btn->IsEnabled());
    EXPECT_FALSE(f->weiter_btn->IsEnabled());
    EXPECT_FALSE(f->download_btn->IsEnabled());
    EXPECT_TRUE(wait_until([&] { return job_buttons_enabled(f); })) << t.status();
    pump();
    EXPECT_FALSE(f->download_btn->IsEnabled()) << "no videos to download yet";
    (void)root;
    // The version the window asked for at its start may still come: only the
    // texts up to the update's end count.
    std::vector<std::string> shown = t.statuses;
    auto note = std::find_if(shown.begin(), shown.end(), [](const std::string& s) { return s.rfind("Bereit.", 0) == 0; });
    shown.erase(note, note == shown.end() ? note : note + 1);
    return shown;
}

std::vector<std::string> update_with(const TempRoot& root, const std::string& output, int status = 0) {
    return update_with(root, stand_in_context(root, {{"VT_FAKE_UPDATE", output},
                                                     {"VT_FAKE_UPDATE_STATUS", std::to_string(status)},
                                                     {"VT_FAKE_VERSION", "2025.04.30"}}));
}

TEST(WindowUpdate, EveryOutcomeOfTheEnginesUpdate) {
    TempRoot root;
    {
        FrameUnderTest t;
        MainFrame* f = t.frame;
        EXPECT_EQ(utf8(f->update_btn->GetLabel()), "&Modul aktualisieren");
        EXPECT_EQ(f->update_btn->GetContainingSizer(), f->download_btn->GetContainingSizer())
            << "in the row of the download button";
    }
    const std::string engine = u8string_of(engine_beside_program(root));
    const std::string no_write = "Keine Schreibrechte für das Modul (" + engine +
                                 "). Bitte das Programm in einen Ordner legen, in dem es schreiben darf.";
    const std::string packaged =
        "Dieses Modul kann sich nicht selbst aktualisieren, weil es über die Paketverwaltung oder als eigener Build "
        "installiert wurde. Ein aktuelles Modul kann als Datei yt-dlp (Windows: yt-dlp.exe) in den Ordner des "
        "Programms gelegt werden.";
    const std::string offline =
        "Keine Verbindung zum Update-Server. Bitte die Internetverbindung prüfen und es später mit Alt+M erneut "
        "versuchen.";
    struct Case {
        const char* why;
        std::string output;
        int status;
        std::string shown;
    };
    const Case cases[] = {
        {"2023.03.04: updated",
         "Available version: stable@2023.07.06, Current version: stable@2023.03.04\n"
         "Updating to stable@2023.07.06 ...\nUpdated yt-dlp to stable@2023.07.06",
         0, "Modul aktualisiert: yt-dlp 2023.03.04 \u2192 2023.07.06."},
        {"today: up to date",
         "Latest version: stable@2025.09.05 from yt-dlp/yt-dlp\n"
         "yt-dlp is up to date (stable@2025.09.05 from yt-dlp/yt-dlp)",
         0, "Das Modul ist aktuell: yt-dlp 2025.09.05."},
        {"2023.03.04: up to date", "yt-dlp is up to date (stable@2023.03.04)", 0,
         "Das Modul ist aktuell: yt-dlp 2023.03.04."},
        {"today: no write permission",
         "Current version: stable@2025.04.30 from yt-dlp/yt-dlp\n"
         "ERROR: Unable to write to " + engine + "; try running as administrator",
         100, no_write},
        {"2023.03.04: no write permission", "ERROR: Unable to write to " + engine + "; Try running as administrator",
         100, no_write},
        {"today: a package manager's engine",
         "ERROR: You installed yt-dlp from a manual build or with a package manager; Use that to update", 100,
         packaged},
        {"2023.03.04: a package manager's engine",
         "ERROR: You installed yt-dlp with a package manager or setup.py; Use that to update", 100, packaged},
        {"today: no network",
         "ERROR: Unable to obtain version info ([Errno 111] Connection refused); Please try again later or visit  "
         "https://github.com/yt-dlp/yt-dlp/releases/latest",
         100, offline},
        {"2023.03.04: no network",
         "ERROR: Unable to obtain version info; Please try again later or visit  "
         "https://github.com/yt-dlp/yt-dlp/releases/latest",
         100, offline},
        {"the old file in use", "ERROR: Unable to move current version", 100,
         "Das Modul konnte seine alte Datei (" + u8string_of(engine_beside_program(root)) +
             ") nicht ersetzen, weil sie gerade benutzt wird. Bitte laufende Downloads beenden und es mit Alt+M "
             "erneut versuchen."},
        {"today: updated, and the age note goes",
         "Current version: stable@2025.04.30 from yt-dlp/yt-dlp\nLatest version: stable@" + today_version() +
             " from yt-dlp/yt-dlp\nUpdated yt-dlp to stable@" + today_version() + " from yt-dlp/yt-dlp",
         0, "Modul aktualisiert: yt-dlp 2025.04.30 \u2192 " + today_version() + "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(update_with(root, c.output, c.status), (std::vector<std::string>{UPDATING, c.shown}));
    }

    // No engine at all: the button fetches one. Here nothing can be fetched:
    // on Linux there is no python3 on this PATH either, and on Windows the
    // release lies where nothing listens.
    fs::remove(engine_beside_program(root));
    FrameContext missing = root.context;
    missing.engine.exe = root.root / "programm" / "yt-dlp-fehlt";
    missing.search_path = "";  // nor one on this machine's PATH
    EngineFetchResult cannot;
    cannot.folder = root.paths().BASE_DIR;
#ifdef _WIN32
    cannot.failure = FetchFailure::download;
    cannot.http.failure = HttpFailure::no_connection;
#else
    cannot.failure = FetchFailure::runtime_missing;
#endif
    EXPECT_EQ(update_with(root, missing),
              (std::vector<std::string>{engine_fetch_start_text(), engine_fetch_outcome_text(cannot)}));
}

// The loopback release server's layout under `prefix` (started by CTest).
std::optional<EngineRelease> loopback_release(const std::string& prefix) {
    const char* dir = std::getenv("VT_RELEASE_SERVER_DIR");
    if (!dir) return std::nullopt;
    int port = 0;
    std::ifstream(u8path_of(dir) / "ports") >> port;
    EngineRelease r = official_release();
    const std::string at = "https://127.0.0.1:" + std::to_string(port) + "/" + prefix + "/";
    r.file_url = at + r.file_name;
    r.sums_url = at + "SHA2-256SUMS";
    r.test_ca_file = u8path_of(dir) / "cert.pem";
    return r;
}

// A window without an engine, whose PATH holds python3 but no yt-dlp.
FrameContext without_engine(const TempRoot& root, const EngineRelease& release) {
    FrameContext context = root.context;
    context.engine.exe.clear();
    context.engine.env = {{"VT_FAKE_VERSION", "2026.01.02"}, {"VT_FAKE_MODE", "slow-probe"}};
    context.engine_release = release;
#ifdef _WIN32
    context.search_path = "";
#else
    const fs::path bin = root.root / "bin";
    fs::create_directories(bin);
    fs::create_symlink("/usr/bin/python3", bin / "python3");
    context.search_path = u8string_of(bin);
#endif
    return context;
}

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(u8string_of(e.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

TEST(WindowUpdate, WithoutAnEngineTheButtonFetchesOneThatWeiterThenUses) {
    const std::optional<EngineRelease> release = loopback_release("redirect");
    if (!release) GTEST_SKIP() << "no release server (VT_RELEASE_SERVER_DIR)";
    TempRoot root(false);
    const std::vector<std::string> before = names_in(root.paths().BASE_DIR);
    FrameUnderTest t(without_engine(root, *release));
    MainFrame* f = t.frame;
    ASSERT_TRUE(wait_until([&] { return t.status() == engine_missing_text(); })) << t.status();

    t.statuses.clear();
    t.given.clear();
    t.click(f->update_btn);
    EXPECT_FALSE(f->weiter_btn->IsEnabled());
    EXPECT_FALSE(f->download_btn->IsEnabled());
    ASSERT_TRUE(wait_until([&] { return job_buttons_enabled(f); })) << t.status();
    pump();
    ASSERT_GE(t.given.size(), 2u);
    EXPECT_EQ(t.given.front().text, engine_fetch_start_text());
    EXPECT_EQ(t.given.back().text, "Modul geladen: yt-dlp 2026.01.02.");
    EXPECT_EQ(t.given.back().kind, StatusKind::important);
    for (std::size_t i = 1; i + 1 < t.given.size(); ++i) {
        EXPECT_EQ(t.given[i].kind, StatusKind::progress) << t.given[i].text;
        EXPECT_EQ(t.given[i].text, engine_fetch_progress_text(int(t.given[i].percent)));
        if (i > 1) {
            EXPECT_GT(t.given[i].percent, t.given[i - 1].percent) << t.given[i].text;
        }
    }
    // Every percentage moves the gauge; the line takes an unspoken one only
    // now and then (over loopback the last pieces may come within
    // milliseconds of 75 %), so the gauge tells that the file came whole.
    EXPECT_EQ(f->gauge->GetValue(), 100) << "the file came whole";
    const std::string engine_name = release->file_name;
    std::vector<std::string> after = before;
    after.push_back(engine_name);
    std::sort(after.begin(), after.end());
    EXPECT_EQ(names_in(root.paths().BASE_DIR), after) << "the engine and nothing else";

    // "&Weiter" finds it without a restart.
    f->url_ctrl->SetValue("https://vimeo.com/1");
    t.click(f->weiter_btn);
    ASSERT_TRUE(wait_until([&] { return f->video_list->GetCount() == 1; })) << t.status();
    ASSERT_TRUE(wait_until([&] { return job_buttons_enabled(f); }));

    // From now on the button runs that engine's own update.
    t.statuses.clear();
    t.click(f->update_btn);
    ASSERT_TRUE(wait_until([&] { return job_buttons_enabled(f); }));
    pump();
    ASSERT_FALSE(t.statuses.empty());
    EXPECT_EQ(t.statuses.front(), UPDATING);
}

TEST(WindowUpdate, EscapeAndClosingEndTheFetchAndLeaveNothing) {
    const std::optional<EngineRelease> release = loopback_release("stall");
    if (!release) GTEST_SKIP() << "no release server (VT_RELEASE_SERVER_DIR)";
    TempRoot root(false);
    const std::vector<std::string> before = names_in(root.paths().BASE_DIR);
    FrameUnderTest t(without_engine(root, *release));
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
    EXPECT_EQ(t.given.back().text, "Laden des Moduls abgebrochen. Es wurde nichts abgelegt.");
    EXPECT_EQ(names_in(root.paths().BASE_DIR), before);

    t.given.clear();
    t.click(f->update_btn);
    ASSERT_TRUE(wait_until(transferring)) << t.status();
    t.close();
    EXPECT_TRUE(t.closed());
    EXPECT_TRUE(wait_until([&] { return names_in(root.paths().BASE_DIR) == before; })) << "closing left the file";
}

TEST(WindowUpdate, EscapeAndClosingEndTheUpdate) {
    TempRoot root;
    const std::string marker = "vt-update-" + root.root.filename().string();
    FrameUnderTest t(stand_in_context(root, {{"VT_FAKE_MODE", "hang"}, {"VT_HANG_MARKER", marker}}));
    MainFrame* f = t.frame;

    t.statuses.clear();
    t.click(f->update_btn);
    ASSERT_FALSE(f->update_btn->IsEnabled());
    pump(std::chrono::milliseconds(300));
    press_escape(t);
    ASSERT_TRUE(wait_until([&] { return job_buttons_enabled(f); }));
    pump();
    EXPECT_EQ(t.statuses, (std::vector<std::string>{UPDATING, "Aktualisierung abgebrochen."}));
#ifndef _WIN32
    EXPECT_TRUE(wait_until([&] { return !process_running_with("environ", marker); }, std::chrono::seconds(5)));
#endif

    // Closing the window while the engine updates itself.
    t.click(f->update_btn);
    pump(std::chrono::milliseconds(300));
#ifndef _WIN32
    ASSERT_TRUE(process_running_with("environ", marker));
#endif
    t.close();
    EXPECT_TRUE(t.closed());
#ifndef _WIN32
    EXPECT_TRUE(wait_until([&] { return !process_running_with("environ", marker); }, std::chrono::seconds(5)));
#endif
}

// The stand-in answers "--version" with 2023.03.04, after a second here.
struct SlowVersion {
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
        FrameUnderTest t(stand_in_context(root, {{"VT_FAKE_MODE", "hang"}}));
        t.frame->url_ctrl->SetValue("http://127.0.0.1:9/x");
        t.click(t.frame->weiter_btn);
        // The engine answers after a second; the note never comes.
        EXPECT_FALSE(wait_until([&] { return t.status() == note; }, std::chrono::seconds(3)));
        EXPECT_EQ(t.status(), "Analysiere Link, bitte warten...");
        EXPECT_EQ(std::find(t.statuses.begin(), t.statuses.end(), note), t.statuses.end());
        press_escape(t);
        ASSERT_TRUE(wait_until([&] { return job_buttons_enabled(t.frame); }));
    }
}

}  // namespace
}  // namespace vt::test
