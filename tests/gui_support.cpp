#include "tests/gui_support.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <wx/evtloop.h>

#include "base/utf8.h"
#include "engine/ytdlp/locate.h"
#include "tests/loopback_release.h"
#include "ui/platform.h"
#ifdef _WIN32
#include "tests/windows/fake_engine.h"
#endif

namespace vt::test {

namespace fs = std::filesystem;

fs::path program_catalog_dir() {
    static const TempFolder dir("vt-test-catalogs-");
    return dir.path;
}

static const TempRoot* g_current_root = nullptr;

// A TempRoot must be alive: the pointer is null before the first one and after the registered one
// has gone.
const TempRoot& TempRoot::current() { return *g_current_root; }

TempRoot::TempRoot(bool with_engine) {
    fs::create_directories(root / "programm");
    context.paths = compute_paths(root / "programm" / "vintaro-downloader");
    fs::create_directories(context.paths.DEFAULT_DOWNLOAD_DIR);
    // The jobs' private folders in the root, not in the system's temporary
    // folder that every test shares.
    context.private_parent = root / "temp";
    fs::create_directories(context.private_parent);
    // A test never fetches from the internet: the release lies where nothing
    // listens on loopback, unless a test names its own server.
    EngineRelease nowhere = official_release();
    nowhere.host = std::make_shared<TestReleaseHost>("https://127.0.0.1:9/releases/", nowhere.host->signing_key(),
                                                     nullptr);
    use_release(context, nowhere);
#ifdef _WIN32
    // No yt-dlp.exe on a test machine's PATH: the stand-in answers instead.
    if (with_engine) context.engine.exe = fake_engine_exe();
    // Nor FFmpeg, which a run checks for; the stand-in never calls it.
    fs::create_directories(context.paths.FFMPEG_DIR);
    for (const char* exe : {"ffmpeg.exe", "ffprobe.exe"}) std::ofstream(context.paths.FFMPEG_DIR / exe) << "MZ";
    std::ofstream(context.paths.FFMPEG_FLAG);
    // The real checker as built, beside the program as in the zip (where a
    // test's own paths computed from the program find it too): it reads
    // the stand-in's tiny MP4s. Wine shows the Unix root as drive Z:.
    const fs::path checker = u8path_of("Z:" VT_STAGE_BIN) / "vintaro-check.exe";
    std::error_code linked;
    fs::create_hard_link(checker, context.paths.CHECKER, linked);
    if (linked) fs::copy_file(checker, context.paths.CHECKER);
#else
    wxString path_var;
    wxGetEnv("PATH", &path_var);
    if (with_engine) context.engine.exe = locate_engine({}, path_var.utf8_string());
    // The program's own checker, as the build made it.
    context.paths.CHECKER = VT_CHECKER_EXE;
#endif
    g_current_root = this;
}

TempRoot::~TempRoot() {
    if (g_current_root == this) g_current_root = nullptr;
}

void TempRoot::write_config(const std::string& text) const {
    std::ofstream(paths().CONFIG_FILE, std::ios::binary) << text;
}

std::string TempRoot::read_config() const {
    std::ifstream in(paths().CONFIG_FILE, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void pump(std::chrono::milliseconds how_long) {
    auto end = std::chrono::steady_clock::now() + how_long;
    do {
        // With true, a pump reached from inside another yield returns quietly instead of
        // asserting.
        wxTheApp->Yield(true);
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (std::chrono::steady_clock::now() < end);
}

bool wait_until(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (pred()) return true;
        pump(std::chrono::milliseconds(5));
    }
    // One last look, for an outcome that came with the final pump; with a timeout of zero it is
    // the only look.
    return pred();
}

bool process_running_with(const char* what, const std::string& needle) {
    // Without a /proc the loop has no entries and the answer is false. Entries that cannot be read
    // give an empty text, which matches no needle but an empty one.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
        try {
            std::ifstream in(e.path() / what, std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (text.find(needle) != std::string::npos) return true;
        } catch (const std::exception&) {
            // The process ended while it was read.
        }
    }
    return false;
}

std::string utf8(const wxString& s) { return s.utf8_string(); }

wxString wx_path(const fs::path& p) { return wxString::FromUTF8(u8string_of(p)); }

struct FrameUnderTest::Watcher final : StatusWatcher {
    explicit Watcher(FrameUnderTest& t) : t(t) {}
    void given(const StatusText& text) override {
        t.statuses.push_back(text.text.str());
        t.given.push_back(text);
    }
    void spoken(const UserText& text) override { t.spoken.push_back(text.str()); }
    void shown(const UserText& text) override { t.shown_ = text.str(); }
    FrameUnderTest& t;
};

FrameUnderTest::FrameUnderTest(FrameContext context) {
    context.status_watcher = std::make_shared<Watcher>(*this);
    frame = new MainFrame(context);
    weak_ = frame;
}

FrameUnderTest::~FrameUnderTest() {
    if (!closed()) close();
}

std::string FrameUnderTest::status() const {
    if (closed()) return std::string();
    // A text given to the line shows within a fraction of a second (the
    // line changes at most every so often).
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (!statuses.empty() && shown_ != statuses.back() && std::chrono::steady_clock::now() < end)
        pump(std::chrono::milliseconds(5));
    return utf8(frame->status_label->GetLabelText());
}

void FrameUnderTest::click(wxButton* button) {
    // A failed ASSERT leaves only this method: the button is not clicked, but the calling test
    // runs on.
    ASSERT_TRUE(button->IsEnabled()) << utf8(button->GetLabel()) << " is disabled";
    wxCommandEvent ev(wxEVT_BUTTON, button->GetId());
    ev.SetEventObject(button);
    button->ProcessWindowEvent(ev);
}

void FrameUnderTest::close() {
    if (closed()) return;
    // True means the close cannot be vetoed. The window is deleted later by the event loop, hence
    // the wait; weak_ turns null then, while frame keeps its old address.
    frame->Close(true);
    wait_until([this] { return closed(); }, std::chrono::seconds(5));
}

bool FrameUnderTest::closed() const { return weak_.get() == nullptr; }

std::optional<EngineRelease> loopback_release(const std::string& prefix) {
    const LoopbackServer server;
    if (!server.running()) return std::nullopt;
    return server.release(prefix);
}

namespace {

struct TestSurroundings final : Surroundings {
    std::optional<std::string> path;
    std::optional<EngineRelease> release;
    std::optional<std::string> search_path() const override { return path; }
    EngineRelease engine_release() const override { return release ? *release : official_release(); }
};

// A copy of the context's own, so that the contexts copied from one another
// keep theirs.
std::shared_ptr<TestSurroundings> own_surroundings(const FrameContext& context) {
    if (const auto* mine = dynamic_cast<const TestSurroundings*>(context.surroundings.get()))
        return std::make_shared<TestSurroundings>(*mine);
    return std::make_shared<TestSurroundings>();
}

}  // namespace

void use_search_path(FrameContext& context, const std::string& path) {
    auto s = own_surroundings(context);
    s->path = path;
    context.surroundings = s;
}

void use_release(FrameContext& context, const std::optional<EngineRelease>& release) {
    if (!release) return;
    auto s = own_surroundings(context);
    s->release = release;
    context.surroundings = s;
}

}  // namespace vt::test
