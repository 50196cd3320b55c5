// Helpers for tests of the real window inside the real event loop: a
// temporary program root, waiting for outcomes with a timeout, clicks.
#pragma once

#include <cctype>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <wx/wx.h>

#include "jobs/keys.h"
#include "tests/temp_folder.h"
#include "ui/main_frame.h"

namespace vt::test {

// A fresh root folder laid out as the program expects it:
// <root>/programm/<exe>, <root>/downloads, settings in <root>, with the
// window's context for it: its paths and the engine (the real yt-dlp, or
// none). The newest TempRoot is the one a FrameUnderTest opens its window
// for.
struct TempRoot {
    explicit TempRoot(bool with_engine = true);
    ~TempRoot();
    TempFolder folder;  // gone with all in it when the root goes
    std::filesystem::path root = folder.path;
    FrameContext context;
    const AppPaths& paths() const { return context.paths; }
    static const TempRoot& current();
    void write_config(const std::string& text) const;
    std::string read_config() const;
};

// The folder the tests' wxWidgets catalogs are looked up in first, standing
// for the program's own folder (gui_main.cpp sets the texts up as the program
// does); it holds no catalog unless a test puts one there.
std::filesystem::path program_catalog_dir();

// Pumps the event loop until pred() holds or the timeout passes.
bool wait_until(const std::function<bool()>& pred, std::chrono::milliseconds timeout = std::chrono::seconds(20));
// Pumps pending events (queued calls, idle work) for a short while.
void pump(std::chrono::milliseconds how_long = std::chrono::milliseconds(50));

// A window that records every status text given to its status line, through
// the context's status watcher.
struct FrameUnderTest {
    explicit FrameUnderTest(FrameContext context = TempRoot::current().context);
    ~FrameUnderTest();  // closes the window if it is still open
    MainFrame* frame = nullptr;
    std::vector<std::string> statuses;
    std::vector<StatusText> given;  // the same, with their kinds
    std::vector<std::string> spoken;  // those a screen reader was asked to speak
    std::string status() const;  // the status line as shown, once the newest text is on it
    void click(wxButton* button);
    void close();                // as the user does: close event, then destruction
    bool closed() const;
private:
    struct Watcher;
    wxWeakRef<MainFrame> weak_;
    std::string shown_;  // the newest text the line has shown
};

// POSIX: whether a running process holds `needle` in its /proc/<pid>/`what`
// ("cmdline" or "environ").
bool process_running_with(const char* what, const std::string& needle);

std::string utf8(const wxString& s);
// The key that, pressed with Alt, is `key` (its letter in lower case, as
// the keyboard gives it).
inline int mnemonic_key(Key key) { return std::tolower(static_cast<unsigned char>(key_letter(key))); }

// The loopback release server's release of case `prefix` ("ok", "stall", ...;
// tests/fixtures/release_server.py, started by CTest), checked with the
// server's own key; none without the server.
std::optional<EngineRelease> loopback_release(const std::string& prefix);
// The context's surroundings with the PATH its jobs search replaced (the
// test machine's own yt-dlp and FFmpeg stay out of a test that passes ""),
// or the release "&Modul aktualisieren" fetches (none: left as it is).
void use_search_path(FrameContext& context, const std::string& path);
void use_release(FrameContext& context, const std::optional<EngineRelease>& release);
// A path for a picker, through UTF-8 whatever the C locale.
wxString wx_path(const std::filesystem::path& p);

}  // namespace vt::test
