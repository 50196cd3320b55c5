// The zip a Windows user downloads, unpacked into a folder whose path holds
// blanks and umlauts (%VT_PACKAGE_DIR%, a Unix path that wine shows as Z:),
// and the real program in it driven from outside as a screen reader sees it:
// a separate listener process stands in for the reader (live-region events,
// names read through MSAA), and the stand-in engine, paced, for yt-dlp.
#include <gtest/gtest.h>

#include <oleacc.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cwctype>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/utf8.h"
#include "engine/ytdlp_args.h"
#include "jobs/run/delivery.h"
#include "jobs/engine_options.h"
#include "jobs/program_paths.h"
#include "tests/windows/fake_engine.h"

namespace vt::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::wstring env(const wchar_t* name) {
    wchar_t buffer[32768];
    DWORD n = ::GetEnvironmentVariableW(name, buffer, 32768);
    return n > 0 && n < 32768 ? std::wstring(buffer, n) : std::wstring();
}

// The unpacked top folder. Wine shows the Unix root as drive Z:.
fs::path top_folder() {
    std::wstring dir = env(L"VT_PACKAGE_DIR");
    if (!dir.empty() && dir[0] == L'/') dir = L"Z:" + dir;
    return fs::path(dir) / L"Vintaro-Downloader";
}

std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool crlf_only(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
    return text.find("\r\n") != std::string::npos;
}

class Process {
public:
    Process() = default;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process() {
        if (!pi_.hProcess) return;
        if (::WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) ::TerminateProcess(pi_.hProcess, 9);
        ::CloseHandle(pi_.hProcess);
        ::CloseHandle(pi_.hThread);
    }
    bool start(const fs::path& exe, const std::wstring& arg = L"") {
        std::wstring command_line = L"\"" + exe.wstring() + L"\"";
        if (!arg.empty()) command_line += L" \"" + arg + L"\"";
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        return ::CreateProcessW(exe.wstring().c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                nullptr, &si, &pi_);
    }
    // The exit status once the process has ended within the timeout, else -1.
    long wait(std::chrono::milliseconds timeout) const {
        if (::WaitForSingleObject(pi_.hProcess, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) return -1;
        DWORD code = 0;
        ::GetExitCodeProcess(pi_.hProcess, &code);
        return static_cast<long>(code);
    }
    DWORD id() const { return pi_.dwProcessId; }
    DWORD thread_id() const { return pi_.dwThreadId; }

private:
    PROCESS_INFORMATION pi_{};
};

bool eventually(const std::function<bool()>& pred, std::chrono::milliseconds timeout = 30s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (pred()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return pred();
}

// The stand-in screen reader: what it heard, one text a line.
class Listener {
public:
    explicit Listener(fs::path file) : file_(std::move(file)) {}
    bool start() {
        std::error_code ec;
        fs::remove(file_, ec);
        const fs::path exe = fake_engine_exe().parent_path() / L"vt_winevent_listener.exe";
        return process_.start(exe, file_.wstring()) && eventually([&] { return !read_lines(true).empty(); }, 20s);
    }
    std::vector<std::string> heard() const { return read_lines(false); }
    bool heard(const std::string& text) const {
        const auto lines = heard();
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    }
    void stop() {
        ::PostThreadMessageW(process_.thread_id(), WM_QUIT, 0, 0);
        process_.wait(5s);
    }

private:
    std::vector<std::string> read_lines(bool with_ready) const {
        std::vector<std::string> lines;
        std::istringstream in(read_file(file_));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        if (!with_ready && !lines.empty() && lines.front() == "bereit") lines.erase(lines.begin());
        return lines;
    }
    fs::path file_;
    Process process_;
};

HWND find_frame(DWORD pid) {
    struct Search {
        DWORD pid;
        HWND found;
    } search{pid, nullptr};
    ::EnumWindows(
        [](HWND hwnd, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(hwnd, &owner);
            wchar_t title[64] = {};
            ::GetWindowTextW(hwnd, title, 64);
            if (owner == s->pid && ::IsWindowVisible(hwnd) && std::wstring(title) == L"Vintaro-Downloader") {
                s->found = hwnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring class_of(HWND hwnd) {
    wchar_t name[64] = {};
    ::GetClassNameW(hwnd, name, 64);
    std::wstring s(name);
    std::transform(s.begin(), s.end(), s.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return s;
}

std::wstring text_of(HWND hwnd) {
    wchar_t text[512] = {};
    ::GetWindowTextW(hwnd, text, 512);
    return text;
}

// The windows a user reaches with Tab, in the order they were made: text
// fields, buttons (not group boxes), drop-down lists and the check list.
std::vector<HWND> focusable_windows(HWND frame) {
    std::vector<HWND> all;
    ::EnumChildWindows(
        frame,
        [](HWND hwnd, LPARAM p) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(p)->push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&all));
    std::vector<HWND> focusable;
    for (HWND hwnd : all) {
        const std::wstring cls = class_of(hwnd);
        const LONG style = ::GetWindowLongW(hwnd, GWL_STYLE);
        const bool group_box = cls == L"button" && (style & BS_TYPEMASK) == BS_GROUPBOX;
        if ((cls == L"edit" || cls == L"button" || cls == L"combobox" || cls == L"listbox") && !group_box)
            focusable.push_back(hwnd);
    }
    return focusable;
}

HWND button_labelled(HWND frame, const wchar_t* label) {
    for (HWND hwnd : focusable_windows(frame))
        if (class_of(hwnd) == L"button" && text_of(hwnd) == label) return hwnd;
    return nullptr;
}

// As a screen reader asks, from outside the program.
std::string msaa_name(HWND hwnd) {
    IAccessible* acc = nullptr;
    const HRESULT hr = ::AccessibleObjectFromWindow(hwnd, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                                    reinterpret_cast<void**>(&acc));
    if (FAILED(hr) || !acc) {
        char code[16];
        std::snprintf(code, sizeof(code), "%08lx", static_cast<unsigned long>(hr));
        return std::string("(kein Objekt: ") + code + ")";
    }
    VARIANT self;
    ::VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    std::string result = "(kein Name)";
    if (SUCCEEDED(acc->get_accName(self, &name)) && name) result = wide_to_utf8(std::wstring(name, ::SysStringLen(name)));
    ::SysFreeString(name);
    acc->Release();
    return result;
}

// A press as the button reports it to its parent (no focus or mouse needed).
void press(HWND button) {
    ::SendMessageW(::GetParent(button), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(button), BN_CLICKED),
                   reinterpret_cast<LPARAM>(button));
}

class Package : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ::CoInitialize(nullptr); }
    const fs::path top = top_folder();
    const fs::path program = top / L"programm" / L"vintaro-downloader.exe";
    const fs::path engine = top / L"programm" / L"yt-dlp.exe";
    Listener listener{top / L"gehört.txt"};

    void TearDown() override {
        std::error_code ec;
        fs::remove(engine, ec);
        fs::remove(top / L"gehört.txt", ec);
    }

    // Closes the window as the user does and waits for the program to end.
    static long close(HWND frame, const Process& p) {
        ::PostMessageW(frame, WM_CLOSE, 0, 0);
        return p.wait(20s);
    }
};

// What Windows reads from the program before it runs: its manifest.
TEST_F(Package, TheProgramDeclaresDpiAwarenessPerMonitorAndLongPaths) {
    HMODULE image = ::LoadLibraryExW(program.c_str(), nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(image, nullptr) << ::GetLastError();
    HRSRC found = ::FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
    ASSERT_NE(found, nullptr) << "no manifest";
    const char* data = static_cast<const char*>(::LockResource(::LoadResource(image, found)));
    const std::string manifest(data, ::SizeofResource(image, found));
    ::FreeLibrary(image);
    EXPECT_NE(manifest.find(">PerMonitorV2, PerMonitor</dpiAwareness>"), std::string::npos) << manifest;
    EXPECT_NE(manifest.find(">true/pm</dpiAware>"), std::string::npos);
    EXPECT_NE(manifest.find(">true</longPathAware>"), std::string::npos);
    EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls"), std::string::npos);
}

TEST_F(Package, HoldsTheProgramItsFilesAndAReadme) {
    ASSERT_TRUE(fs::is_directory(top)) << "VT_PACKAGE_DIR: " << wide_to_utf8(env(L"VT_PACKAGE_DIR"));
    EXPECT_TRUE(fs::is_regular_file(program));
    EXPECT_TRUE(fs::is_regular_file(top / L"programm" / L"vintaro-check.exe"));
    EXPECT_TRUE(fs::is_regular_file(top / L"programm" / L"fertig.wav"));
    EXPECT_TRUE(fs::is_regular_file(top / L"programm" / L"de" / L"wxstd-3.2.mo"));
    EXPECT_TRUE(fs::is_directory(top / L"downloads"));
    EXPECT_TRUE(fs::is_empty(top / L"downloads"));
    // FFmpeg ready for the first run, and what its licences ask to come
    // with it.
    for (const wchar_t* file : {L"ffmpeg.exe", L"ffprobe.exe", L".ffmpeg_ready", L"lizenzen\\QUELLEN.txt",
                                L"lizenzen\\FFmpeg-COPYING.LGPLv2.1.txt", L"lizenzen\\LAME-COPYING.txt"})
        EXPECT_TRUE(fs::is_regular_file(top / L"ffmpeg_bin" / file)) << wide_to_utf8(file);
    EXPECT_NE(read_file(top / L"ffmpeg_bin" / L"lizenzen" / L"FFmpeg-COPYING.LGPLv2.1.txt")
                  .find("GNU LESSER GENERAL PUBLIC LICENSE"), std::string::npos);
    EXPECT_NE(read_file(top / L"ffmpeg_bin" / L"lizenzen" / L"LAME-COPYING.txt").find("GNU LIBRARY GENERAL PUBLIC"),
              std::string::npos);
    const std::string sources = read_file(top / L"ffmpeg_bin" / L"lizenzen" / L"QUELLEN.txt");
    for (const char* must : {"Quellpaket ffmpeg, Version ", "Quellpaket lame, Version ", "Vintaro-Downloader-quellen.zip",
                             "FFmpeg: configure ", "--enable-libmp3lame", "LAME: configure ",
                             // the checker holds FFmpeg's libraries, and where its source is
                             "programm\\vintaro-check.exe", "im Ordner vintaro-check (vintaro_check.cpp und BAUEN.txt)"})
        EXPECT_NE(sources.find(must), std::string::npos) << must;
    for (const char* never : {"--enable-gpl", "--enable-nonfree"})
        EXPECT_EQ(sources.find(never), std::string::npos) << never;
    for (const char* must : {"GNU LGPL", "ffmpeg_bin\\lizenzen", "Vintaro-Downloader-quellen.zip", "vintaro-check.exe"})
        EXPECT_NE(read_file(top / L"LIESMICH.txt").find(must), std::string::npos) << must;
    for (const auto& entry : fs::recursive_directory_iterator(top))
        EXPECT_NE(entry.path().extension(), L".dll") << "static: " << u8string_of(entry.path());

    const std::string readme = read_file(top / L"LIESMICH.txt");
    ASSERT_GE(readme.size(), 3u);
    EXPECT_EQ(readme.substr(0, 3), "\xEF\xBB\xBF") << "UTF-8 with BOM";
    EXPECT_TRUE(crlf_only(readme));
    EXPECT_EQ(sanitize_utf8(readme), readme);
    for (const char* must : {"yt-dlp.exe", "ffmpeg.exe", "ffprobe.exe", "ffmpeg_bin", "PATH",
                             "VT-Config.ini", "Alt+L", "Alt+W", "Alt+A", "Alt+K", "Alt+Q", "Alt+F", "Alt+Z", "Alt+B",
                             "Alt+C", "Alt+D", "Alt+M", "Eingabetaste", "Escape"})
        EXPECT_NE(readme.find(must), std::string::npos) << must;

    // Read line by line, as a screen reader does: plain headings ending in a
    // colon, no underline rows, one sentence per line.
    std::vector<std::string> lines;
    for (size_t pos = 3; pos < readme.size();) {
        const size_t end = readme.find("\r\n", pos);
        lines.push_back(readme.substr(pos, end - pos));
        pos = end == std::string::npos ? readme.size() : end + 2;
    }
    auto line_of = [&](const std::string& text) { return std::find(lines.begin(), lines.end(), text) != lines.end(); };
    for (const char* heading : {"Wohin entpacken:", "Der erste Start:", "Hinter einem Proxy oder ohne Internet:",
                                "Kein Neustart nötig:", "Tasten:",
                                "Was Escape behält und was es entfernt:", "Wenn etwas nicht klappt:", "Einstellungen:"})
        EXPECT_TRUE(line_of(heading)) << heading;
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(!line.empty() && line.find_first_not_of("=-") == std::string::npos) << "no underline rows";
        if (line.empty() || line == "Vintaro-Downloader") continue;
        EXPECT_TRUE(line.back() == '.' || line.back() == ':') << "a whole sentence or a heading";
        // A second sentence would begin after ". " with a capital letter; a
        // numbered step ("1. Öffnen") and "z. B." are no such thing.
        const size_t from = line.size() > 2 && std::isdigit(static_cast<unsigned char>(line[0])) && line[1] == '.' ? 3 : 0;
        for (size_t at = line.find(". ", from); at != std::string::npos; at = line.find(". ", at + 1)) {
            if (at + 2 < line.size() && (at == 0 || line[at - 1] != 'z')) {
                EXPECT_FALSE(std::isupper(static_cast<unsigned char>(line[at + 2]))) << "one sentence per line";
            }
        }
    }
    // The new sections say what they must.
    for (const char* must : {"C:\\Programme", "Alt+M", "NVDA+End", "Insert+Bild ab", "' \xE2\x80\x93 fertig'",
                             "' \xE2\x80\x93 Fehler'", "'Keine (manuell/kein Login)'", "bin", "in den Einstellungen von Windows",
                             "Signatur des yt-dlp-Projekts", "AC0C BBE6 848D 6A87 3464  AF4E 57CF 6593 3B5A 7581",
                             "Modul geladen: yt-dlp", "jeden Download", "einmal am Ende", "bleiben dort"})
        EXPECT_NE(readme.find(must), std::string::npos) << must;
}

// The program's own rules on the unpacked folder: the check before a run
// finds FFmpeg and FFprobe in ffmpeg_bin, the engine is pointed there, and
// the zip's checker (programm\vintaro-check.exe, with FFmpeg's libraries
// in it) reads files made by the build machine's ffmpeg: complete ones, in
// a folder with umlauts too, and ones cut short.
TEST_F(Package, TheProgramFindsTheBundledFfmpegAndItsCheckerReadsFiles) {
    const AppPaths paths = compute_paths(program);
    const FfmpegPlace place = ffmpeg_place(paths);
    EXPECT_TRUE(ffmpeg_available(place, ""));  // an empty PATH: only ffmpeg_bin counts
    const fs::path ffprobe = locate_ffprobe(place, "");
    EXPECT_TRUE(fs::equivalent(ffprobe, top / L"ffmpeg_bin" / L"ffprobe.exe")) << u8string_of(ffprobe);
    EngineOptions options;
    apply_ffmpeg_rule(options, place);
    const std::vector<std::string> args = option_args(options);
    const auto at = std::find(args.begin(), args.end(), "--ffmpeg-location");
    ASSERT_NE(at, args.end());
    ASSERT_NE(at + 1, args.end());
    EXPECT_TRUE(fs::equivalent(u8path_of(*(at + 1)), top / L"ffmpeg_bin"));

    std::wstring media_dir = env(L"VT_FFMPEG_MEDIA");
    if (!media_dir.empty() && media_dir[0] == L'/') media_dir = L"Z:" + media_dir;
    const fs::path media(media_dir);
    const fs::path video = media / L"video-h264.mp4";             // its header behind the packets
    const fs::path merged = media / L"video-audio-faststart.mp4";  // its header first, as yt-dlp merges
    const fs::path audio = media / L"audio-mp3.mp3";
    ASSERT_TRUE(fs::is_regular_file(merged)) << "VT_FFMPEG_MEDIA: " << wide_to_utf8(media_dir);
    const fs::path folder = top / L"downloads" / L"Überprüfung ä";
    fs::create_directories(folder);
    const fs::path renamed = folder / L"Größe ö.mp4";
    fs::copy_file(merged, renamed, fs::copy_options::overwrite_existing);
    // Cut to two thirds: the one without its header FFmpeg cannot open
    // ("moov atom not found"), the other it reads to where the data ends.
    const fs::path headless = folder / L"ohne Kopf.mp4";
    const fs::path cut = folder / L"abgeschnitten.mp4";
    for (const auto& [from, to] : {std::pair{video, headless}, std::pair{merged, cut}}) {
        const std::string data = read_file(from);
        std::ofstream(to, std::ios::binary) << data.substr(0, data.size() * 2 / 3);
    }

    CheckerSession checker(paths.CHECKER, std::make_shared<ChildGroup>());
    EXPECT_TRUE(fs::equivalent(checker.program(), top / L"programm" / L"vintaro-check.exe"));
    ASSERT_EQ(checker_refusal(checker), "");
    struct Case {
        fs::path file;
        bool audio;
        std::string failure;
        bool sound;
    };
    for (const Case& c : {Case{video, false, "", false}, Case{merged, false, "", true}, Case{audio, true, "", true},
                          Case{renamed, false, "", true}, Case{headless, false, INCOMPLETE_FILE, false},
                          Case{cut, false, INCOMPLETE_FILE, false}, Case{video, true, INCOMPLETE_FILE, false}}) {
        SCOPED_TRACE(u8string_of(c.file) + (c.audio ? " as audio" : " as video"));
        const Verdict v = check_complete(c.file, c.audio, checker);
        EXPECT_EQ(v.failure, c.failure);
        EXPECT_EQ(v.has_sound, c.sound);
    }
    // The cut one was read up to its end, not refused at its start.
    const CheckerAnswer answer = checker.check(cut);
    EXPECT_NE(answer.line.find("partial file"), std::string::npos) << answer.line;
    std::error_code ec;
    fs::remove_all(folder, ec);
}

// Without yt-dlp.exe: the window opens and says so, every control a user
// reaches carries its label's name, and on close the settings are written
// beside the program folder with Windows line ends.
TEST_F(Package, OpensNamesItsControlsAndClosesWritingTheSettings) {
    std::error_code ec;
    fs::remove(top / L"VT-Config.ini", ec);
    ASSERT_TRUE(listener.start());
    Process p;
    ASSERT_TRUE(p.start(program));
    HWND frame = nullptr;
    ASSERT_TRUE(eventually([&] { return (frame = find_frame(p.id())) != nullptr; })) << "no window";

    const std::string missing = "Fehler: Das Modul yt-dlp ist nicht installiert. Mit Alt+M wird es aus dem "
                                "Internet in den Ordner des Programms geladen.";
    EXPECT_TRUE(eventually([&] { return listener.heard(missing); }));

    std::vector<std::string> names;
    for (HWND hwnd : focusable_windows(frame)) names.push_back(msaa_name(hwnd));
    const std::vector<std::string> expected = {
        "Link (Facebook, Twitter/X, Vimeo):",
        "Weiter",
        "Videoliste, Auswahl mit Leertaste",
        "Alle auswählen",
        "Keine auswählen",
        "Qualität:",
        "Format:",
        "Zielordner:",
        "Zielordner: Durchsuchen",
        "Cookies aus Browser übernehmen (für private/eingeloggte Inhalte):",
        "Cookie-Datei (Fallback, falls Browser-Import nicht funktioniert):",
        "Cookie-Datei (Fallback, falls Browser-Import nicht funktioniert): Durchsuchen",
        "Download starten",
        "Modul aktualisieren",
    };
    EXPECT_EQ(names, expected);

    EXPECT_EQ(close(frame, p), 0);
    listener.stop();
    EXPECT_EQ(listener.heard(), std::vector<std::string>{missing}) << "spoken once";
    const std::string settings = read_file(top / L"VT-Config.ini");
    EXPECT_NE(settings.find("[settings]"), std::string::npos) << settings;
    EXPECT_TRUE(crlf_only(settings)) << settings;
}

// An analysis and a three-video run with the stand-in engine beside the
// program: each status text a reader is given arrives once, in order, with
// its text.
TEST_F(Package, EveryStatusTextOfARunIsHeardOnceInOrder) {
    ASSERT_TRUE(fs::copy_file(fake_engine_exe(), engine, fs::copy_options::overwrite_existing));
    // The zip's own checker reads each final file, the stand-in's tiny MP4.
    ::SetEnvironmentVariableW(L"VT_FAKE_MODE", L"paced");  // the program's children inherit it
    ASSERT_TRUE(listener.start());
    Process p;
    ASSERT_TRUE(p.start(program));
    ::SetEnvironmentVariableW(L"VT_FAKE_MODE", nullptr);
    HWND frame = nullptr;
    ASSERT_TRUE(eventually([&] { return (frame = find_frame(p.id())) != nullptr; })) << "no window";

    HWND link = focusable_windows(frame).front();
    ASSERT_EQ(class_of(link), L"edit");
    ::SendMessageW(link, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"https://vimeo.com/liste"));
    HWND weiter = button_labelled(frame, L"&Weiter");
    HWND download = button_labelled(frame, L"&Download starten");
    ASSERT_TRUE(weiter && download);
    ASSERT_TRUE(eventually([&] { return ::IsWindowEnabled(weiter) != FALSE; }));
    press(weiter);
    const std::string found = "3 Video(s) gefunden und ausgewaehlt. Auswahl kann mit Leertaste geaendert werden.";
    ASSERT_TRUE(eventually([&] { return listener.heard(found) && ::IsWindowEnabled(download); }))
        << "heard: " << ::testing::PrintToString(listener.heard());
    press(download);
    const std::string done = "Download abgeschlossen. 3 Video(s) verarbeitet.";
    ASSERT_TRUE(eventually([&] { return listener.heard(done); }, 60s))
        << "heard: " << ::testing::PrintToString(listener.heard());
    std::this_thread::sleep_for(1s);  // a late repetition would show here
    EXPECT_EQ(close(frame, p), 0);
    listener.stop();

    const std::vector<std::string> expected = {
        "Analysiere Link, bitte warten...",
        found,
        "Lade 1 von 3: Erstes Video",
        "Video 1 von 3 (Erstes Video): 50.0%",
        "Video 1 von 3 (Erstes Video): 100.0%",
        "Video 1 von 3 fertig: Erstes Video",
        "Lade 2 von 3: Zweites Video",
        "Video 2 von 3 (Zweites Video): 50.0%",
        "Video 2 von 3 (Zweites Video): 100.0%",
        "Video 2 von 3 fertig: Zweites Video",
        "Lade 3 von 3: Über Brücken & Tunnel",
        "Video 3 von 3 (Über Brücken & Tunnel): 50.0%",
        "Video 3 von 3 (Über Brücken & Tunnel): 100.0%",
        "Video 3 von 3 fertig: Über Brücken & Tunnel",
        done,
    };
    EXPECT_EQ(listener.heard(), expected);
}

}  // namespace
}  // namespace vt::test
