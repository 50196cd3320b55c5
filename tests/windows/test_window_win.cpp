// The window in the program's folder as a Windows user unpacks it: without
// yt-dlp.exe, then with the stand-in engine beside the program; and a hanging
// engine whose own child must end with the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "app/app.h"
#include "engine/ytdlp/locate.h"
#include "jobs/texts/engine_texts.h"
#include "jobs/texts/german.h"
#include "app/executable_path.h"
#include "jobs/keys.h"
#include "jobs/program_paths.h"
#include "base/utf8.h"
#include "jobs/texts/engine_fetch_texts.h"
#include "tests/gui_support.h"
#include "tests/windows/fake_engine.h"

#include <windows.h>
#include <commctrl.h>

namespace vt::test {
namespace {

namespace fs = std::filesystem;

bool shown(const FrameUnderTest& t, const std::string& text) {
    return std::find(t.statuses.begin(), t.statuses.end(), text) != t.statuses.end();
}

TEST(WindowProgramFolder, BaseDirIsTheExecutablesOwnFolder) {
    const AppPaths p = compute_paths(own_executable_path());
    EXPECT_TRUE(p.BASE_DIR.is_absolute()) << u8string_of(p.BASE_DIR);
    EXPECT_TRUE(fs::equivalent(p.BASE_DIR, fake_engine_exe().parent_path())) << u8string_of(p.BASE_DIR);
    EXPECT_EQ(p.CONFIG_FILE, p.ROOT_DIR / "VT-Config.ini");
}

TEST(WindowProgramFolder, MissingEngineThenTheStandInBesideTheProgram) {
    TempRoot root(/*with_engine=*/false);
    const fs::path exe = root.root / "programm" / "vintaro-downloader.exe";
    // Nothing on the PATH either: only the program's folder counts.
    const Startup without = prepare_startup(exe, "");
    ASSERT_TRUE(without.error.empty()) << without.error.str();
    ASSERT_TRUE(without.context.engine.exe.empty());
    {
        FrameContext context = without.context;
        use_search_path(context, "");
        FrameUnderTest t(context);
        ASSERT_TRUE(wait_until([&] { return t.status() == engine_missing_text().str(); }));
        // The next step on Windows: the key that fetches the engine into
        // the folder the program runs from, where it is looked for.
        EXPECT_NE(t.status().find(alt_key(Key::Update) + " wird es aus dem Internet in den Ordner des Programms"),
                  std::string::npos);
        // "Weiter" looks again, and finds the engine put beside the program
        // while the window is open.
        t.frame->url_ctrl->SetValue("https://vimeo.com/liste");
        t.statuses.clear();
        t.click(t.frame->weiter_btn);
        ASSERT_TRUE(wait_until([&] { return t.statuses == std::vector<std::string>{engine_missing_text().str()}; }));
        fs::copy_file(fake_engine_exe(), root.root / "programm" / "yt-dlp.exe");
        t.click(t.frame->weiter_btn);
        ASSERT_TRUE(wait_until([&] { return t.frame->download_btn->IsEnabled(); })) << t.status();
        EXPECT_EQ(t.frame->video_list->GetCount(), 2u);
    }

    const Startup with = prepare_startup(exe, "");
    ASSERT_TRUE(with.error.empty()) << with.error.str();
    ASSERT_EQ(with.context.engine.exe, root.root / "programm" / "yt-dlp.exe");
    // The stand-in's mode comes from a file, changed between jobs.
    FrameContext context = with.context;
    const fs::path mode_file = root.root / "fake-mode";
    context.engine.env["VT_FAKE_MODE_FILE"] = u8string_of(mode_file);
    FrameUnderTest t(context);
    t.frame->url_ctrl->SetValue("https://vimeo.com/liste");
    t.click(t.frame->weiter_btn);
    ASSERT_TRUE(wait_until([&] { return t.frame->download_btn->IsEnabled(); })) << t.status();
    ASSERT_EQ(t.frame->video_list->GetCount(), 2u);
    EXPECT_EQ(utf8(t.frame->video_list->GetString(0)), "Erstes Video (1:01 Min.)");
    EXPECT_EQ(utf8(t.frame->video_list->GetString(1)), "Zweites Video (0:05 Min.)");
    EXPECT_TRUE(t.frame->video_list->IsChecked(0) && t.frame->video_list->IsChecked(1));

    t.statuses.clear();
    t.click(t.frame->download_btn);
    ASSERT_TRUE(wait_until([&] { return t.status().rfind("Download abgeschlossen.", 0) == 0; })) << t.status();
    EXPECT_EQ(t.status(), "Download abgeschlossen. 2 Video(s) verarbeitet.");
    EXPECT_TRUE(shown(t, "Video 2 von 2 fertig: Zweites Video"));
    EXPECT_EQ(t.frame->gauge->GetValue(), 100);

    // An engine that fails: its ERROR line, cleaned, is what the user reads.
    std::ofstream(mode_file) << "error";
    t.click(t.frame->weiter_btn);
    ASSERT_TRUE(wait_until([&] { return t.frame->weiter_btn->IsEnabled(); }));
    pump();
    EXPECT_EQ(t.status(), "Fehler beim Analysieren: yt-dlp meldet (englisch): [generic] Dieses Video ist nicht "
                          "verfügbar.");
}

TEST(WindowClose, TheEngineAndItsOwnChildEndWithTheWindow) {
    TempRoot root;
    const fs::path pidfile = root.root / "pids";
    FrameContext context = root.context;
    context.engine.exe = fake_engine_exe();
    context.engine.env = {{"VT_FAKE_MODE", "spawn-hang"}, {"VT_FAKE_PIDFILE", u8string_of(pidfile)}};
    FrameUnderTest t(context);
    t.frame->url_ctrl->SetValue("https://vimeo.com/haengt");
    t.click(t.frame->weiter_btn);
    SpawnedPair pids;
    ASSERT_TRUE(wait_until([&] { return read_pidfile(pidfile, pids); }));
    pump(std::chrono::milliseconds(300));
    EXPECT_FALSE(t.frame->weiter_btn->IsEnabled()) << "a hang never ends by itself";
    t.close();
    ASSERT_TRUE(t.closed());
    EXPECT_TRUE(process_ends(pids.engine, std::chrono::seconds(5)));
    EXPECT_TRUE(process_ends(pids.child, std::chrono::seconds(5))) << "the job ends the engine's own child";
}

// A target folder too long for Windows to start the engine in its work
// folder (wine wrote past its buffer for the current folder and the program
// died): the refusal, and nothing made on disk.
TEST(WindowTargetFolder, ALongFolderIsRefusedBeforeAnythingIsMade) {
    TempRoot root;
    FrameUnderTest t;  // the stand-in engine lists two videos
    t.frame->url_ctrl->SetValue("http://127.0.0.1:9/x");
    t.click(t.frame->weiter_btn);
    ASSERT_TRUE(wait_until([&] { return t.frame->download_btn->IsEnabled(); })) << t.status();

    std::string folder = u8string_of(root.root / "lang");
    for (int i = 0; folder.size() < 300; ++i) folder += "\\Ordner-" + std::to_string(i);
    folder.resize(300);
    t.frame->output_picker->SetPath(wxString::FromUTF8(folder));
    t.click(t.frame->download_btn);
    ASSERT_TRUE(wait_until([&] { return t.status().rfind("Der Zielordner-Pfad", 0) == 0; })) << t.status();
    EXPECT_EQ(t.status(), "Der Zielordner-Pfad ist zu lang (mehr als 233 Zeichen). Bitte mit Alt+Z einen kürzeren "
                          "Zielordner wählen.");
    EXPECT_FALSE(fs::exists(root.root / "lang"));
    EXPECT_TRUE(t.frame->weiter_btn->IsEnabled()) << "no run started";
}

// The window's status bar is a native one, and its text is the current
// status: NVDA+End and JAWS Insert+Bild ab read it from there.
TEST(WindowStatusBar, TheNativeStatusBarHoldsTheCurrentText) {
    TempRoot root;
    FrameUnderTest t;
    auto native_text = [&] {
        HWND bar = static_cast<HWND>(t.frame->status_bar->GetHWND());
        wchar_t class_name[64] = {};
        ::GetClassNameW(bar, class_name, 64);
        EXPECT_STREQ(class_name, STATUSCLASSNAMEW);
        const LRESULT length = LOWORD(::SendMessageW(bar, SB_GETTEXTLENGTHW, 0, 0));
        std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
        ::SendMessageW(bar, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<std::size_t>(length));
        return wide_to_utf8(text);
    };
    const std::string text = "Fehler bei 'Ein Titel': Die Seite oder das Video wurde nicht gefunden (HTTP 404).";
    t.frame->set_status(important_text(german(text)));
    ASSERT_TRUE(wait_until([&] { return t.status() == text; }));
    EXPECT_EQ(native_text(), text);
    t.frame->set_status(message_text(german("Bereit.")));
    ASSERT_TRUE(wait_until([&] { return t.status() == "Bereit."; }));
    EXPECT_EQ(native_text(), "Bereit.");
}

}  // namespace
}  // namespace vt::test
