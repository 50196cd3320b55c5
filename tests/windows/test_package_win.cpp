// The zip a Windows user downloads, unpacked into a folder whose path holds
// blanks and umlauts (%VT_PACKAGE_DIR%, a Unix path that wine shows as Z:),
// and the real program in it driven from outside as a screen reader sees it:
// a separate listener process stands in for the reader (live-region events,
// names read through MSAA), and the stand-in engine, paced, for yt-dlp.
// Then the setup (%VT_SETUP_EXE%): installed and removed for the wine user.
#include <gtest/gtest.h>

#include <oleacc.h>
#include <shlobj.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cwctype>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/utf8.h"
#include "engine/ytdlp/ytdlp_args.h"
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
        return start_with(exe, arg.empty() ? arg : L"\"" + arg + L"\"");
    }
    // With the arguments as they are (a setup's "/S" is a word of its own).
    bool start_with(const fs::path& exe, const std::wstring& args) {
        std::wstring command_line = L"\"" + exe.wstring() + L"\"";
        if (!args.empty()) command_line += L" " + args;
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
                             "programm\\vintaro-check.exe", "im Ordner vintaro-check (vintaro_check.cpp, check_protocol.h, memory_bound.h, memory_bound_win.cpp und BAUEN.txt)"})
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
    for (const char* heading : {"Installieren oder entpacken:", "Wohin entpacken:", "Der erste Start:", "Hinter einem Proxy oder ohne Internet:",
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
                             "Modul geladen: yt-dlp", "jeden Download", "einmal am Ende", "bleiben dort",
                             // both ways: the setup and the zip, and what each keeps
                             "Vintaro-Downloader-Setup.exe /S", "Deinstallieren.exe /S",
                             "%LOCALAPPDATA%\\Programs\\Vintaro-Downloader", "Vintaro-Downloader-windows-x64.zip"})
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

    // An MP3 cut in half behind its header, which still states the whole
    // length, and one with random bytes after its frames.
    const fs::path half = folder / L"halb.mp3";
    const fs::path noisy = folder / L"rauschen.mp3";
    {
        const std::string data = read_file(audio);
        std::ofstream(half, std::ios::binary) << data.substr(0, data.size() / 2);
        std::string noise(std::size_t(1) << 20, '\0');
        std::uint32_t x = 7;
        for (char& c : noise) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
        std::ofstream(noisy, std::ios::binary) << data << noise;
    }
    CheckerSession checker(paths.CHECKER, std::make_shared<ChildGroup>());
    EXPECT_TRUE(fs::equivalent(checker.program(), top / L"programm" / L"vintaro-check.exe"));
    ASSERT_EQ(checker_start_trouble(checker), std::nullopt);
    struct Case {
        fs::path file;
        bool audio;
        FileProblem failure;
        bool sound;
    };
    using P = FileProblem;
    for (const Case& c : {Case{video, false, P::none, false}, Case{merged, false, P::none, true},
                          Case{audio, true, P::none, true}, Case{renamed, false, P::none, true},
                          Case{headless, false, P::damaged, false}, Case{cut, false, P::damaged, false},
                          Case{video, true, P::without_sound, false}, Case{half, true, P::shorter, false},
                          Case{noisy, true, P::damaged, false}}) {
        SCOPED_TRACE(u8string_of(c.file) + (c.audio ? " as audio" : " as video"));
        const Verdict v = check_complete(c.file, c.audio, checker, std::chrono::seconds(120));
        EXPECT_EQ(v.failure.problem, c.failure);
        EXPECT_EQ(v.has_sound, c.sound);
    }
    // The cut one was read up to its end, not refused at its start.
    const CheckerAnswer answer = checker.check(cut, std::chrono::seconds(120));
    EXPECT_EQ(answer.answer.defect, check::Defect::unreadable);
    EXPECT_GT(answer.answer.packets, 0) << answer.answer.first_error;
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
    // The stand-in answers "--version" with 2023.03.04: the note on the
    // engine's age comes over "Bereit." once, before any job has begun.
    ASSERT_TRUE(eventually([&] { return !listener.heard().empty(); })) << "no note on the engine's age";
    const std::string age_note = listener.heard().front();
    EXPECT_EQ(age_note.rfind("Bereit. Hinweis: Das Modul yt-dlp ist vom 04.03.2023", 0), 0u) << age_note;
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
        age_note,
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

// The program's icon, which Explorer, the Start menu and the taskbar show.
TEST_F(Package, TheProgramCarriesItsIcon) {
    EXPECT_EQ(::ExtractIconExW(program.c_str(), -1, nullptr, nullptr, 0), 1u);
    HICON large = nullptr;
    ASSERT_EQ(::ExtractIconExW(program.c_str(), 0, &large, nullptr, 1), 1u);
    ICONINFO info{};
    ASSERT_TRUE(::GetIconInfo(large, &info));
    BITMAP bitmap{};
    ::GetObjectW(info.hbmColor, sizeof(bitmap), &bitmap);
    EXPECT_EQ(bitmap.bmWidth, ::GetSystemMetrics(SM_CXICON));
    ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
    ::DestroyIcon(large);
}

// ---- The setup ------------------------------------------------------------

const wchar_t* const UNINSTALL_KEY = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vintaro-Downloader";

std::wstring shell_folder(int csidl) {
    wchar_t path[MAX_PATH] = {};
    return SUCCEEDED(::SHGetFolderPathW(nullptr, csidl, nullptr, 0, path)) ? path : L"";
}

bool uninstall_key_exists() {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, UNINSTALL_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    ::RegCloseKey(key);
    return true;
}

std::string uninstall_string(const wchar_t* name) {
    wchar_t value[1024] = {};
    DWORD size = sizeof(value);
    if (::RegGetValueW(HKEY_CURRENT_USER, UNINSTALL_KEY, name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return "(fehlt)";
    return wide_to_utf8(value);
}

DWORD uninstall_number(const wchar_t* name) {
    DWORD value = 0;
    DWORD size = sizeof(value);
    ::RegGetValueW(HKEY_CURRENT_USER, UNINSTALL_KEY, name, RRF_RT_REG_DWORD, nullptr, &value, &size);
    return value;
}

// Where a shortcut points, read as Explorer reads it.
fs::path shortcut_target(const fs::path& lnk) {
    IShellLinkW* link = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                  reinterpret_cast<void**>(&link))))
        return {};
    fs::path target;
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        wchar_t path[MAX_PATH] = {};
        if (SUCCEEDED(file->Load(lnk.c_str(), STGM_READ)) && SUCCEEDED(link->GetPath(path, MAX_PATH, nullptr, 0)))
            target = path;
        file->Release();
    }
    link->Release();
    return target;
}

void write_file(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Each test starts and ends without the setup's traces for the wine user.
class Setup : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ::CoInitialize(nullptr); }
    const fs::path installed = [] {
        std::wstring local = env(L"LOCALAPPDATA");
        if (local.empty()) local = shell_folder(CSIDL_LOCAL_APPDATA);
        return fs::path(local) / L"Programs" / L"Vintaro-Downloader";
    }();
    const fs::path program = installed / L"programm" / L"vintaro-downloader.exe";
    const fs::path uninstaller = installed / L"Deinstallieren.exe";
    const fs::path start_menu_entry = fs::path(shell_folder(CSIDL_PROGRAMS)) / L"Vintaro-Downloader.lnk";

    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    void clear() {
        std::error_code ec;
        fs::remove_all(installed, ec);
        fs::remove(start_menu_entry, ec);
        fs::remove(fs::path(shell_folder(CSIDL_DESKTOPDIRECTORY)) / L"Vintaro-Downloader.lnk", ec);
        ::RegDeleteTreeW(HKEY_CURRENT_USER, UNINSTALL_KEY);
    }

    static fs::path setup_exe() {
        std::wstring file = env(L"VT_SETUP_EXE");
        if (!file.empty() && file[0] == L'/') file = L"Z:" + file;
        return file;
    }
    // The setup as "Vintaro-Downloader-Setup.exe /S" runs it: no page.
    static long install() {
        Process p;
        if (!p.start_with(setup_exe(), L"/S")) return -2;
        return p.wait(180s);
    }
    // The silent uninstaller hands its work to a copy of itself in the
    // temporary folder and ends at once: done is when it has removed itself
    // and its entry.
    bool uninstall() const {
        Process p;
        if (!p.start_with(uninstaller, L"/S") || p.wait(60s) != 0) return false;
        return eventually([&] { return !fs::exists(uninstaller) && !uninstall_key_exists(); }, 60s);
    }
};

TEST_F(Setup, InstallsSilentlyForTheUserAndTheProgramStartsFromThere) {
    ASSERT_TRUE(fs::is_regular_file(setup_exe())) << "VT_SETUP_EXE: " << wide_to_utf8(env(L"VT_SETUP_EXE"));
    ASSERT_EQ(install(), 0);

    // The zip's files, its licences and QUELLEN.txt among them.
    for (const wchar_t* file : {L"LIESMICH.txt", L"programm\\vintaro-downloader.exe", L"programm\\vintaro-check.exe",
                                L"programm\\fertig.wav", L"programm\\de\\wxstd-3.2.mo", L"ffmpeg_bin\\ffmpeg.exe",
                                L"ffmpeg_bin\\ffprobe.exe", L"ffmpeg_bin\\.ffmpeg_ready",
                                L"ffmpeg_bin\\lizenzen\\QUELLEN.txt", L"ffmpeg_bin\\lizenzen\\FFmpeg-COPYING.LGPLv2.1.txt",
                                L"ffmpeg_bin\\lizenzen\\LAME-COPYING.txt", L"Deinstallieren.exe"})
        EXPECT_TRUE(fs::is_regular_file(installed / file)) << wide_to_utf8(file);
    EXPECT_TRUE(fs::is_directory(installed / L"downloads"));
    EXPECT_EQ(read_file(installed / L"ffmpeg_bin" / L"lizenzen" / L"QUELLEN.txt"),
              read_file(top_folder() / L"ffmpeg_bin" / L"lizenzen" / L"QUELLEN.txt"));

    ASSERT_TRUE(fs::is_regular_file(start_menu_entry));
    EXPECT_TRUE(fs::equivalent(shortcut_target(start_menu_entry), program))
        << u8string_of(shortcut_target(start_menu_entry));

    // The entry among the user's installed apps.
    EXPECT_EQ(uninstall_string(L"DisplayName"), "Vintaro-Downloader");
    EXPECT_EQ(uninstall_string(L"DisplayVersion"), VT_VERSION);
    EXPECT_NE(uninstall_string(L"Publisher"), "(fehlt)");
    EXPECT_EQ(uninstall_string(L"UninstallString"), "\"" + u8string_of(uninstaller) + "\"");
    EXPECT_EQ(uninstall_string(L"QuietUninstallString"), "\"" + u8string_of(uninstaller) + "\" /S");
    EXPECT_TRUE(fs::equivalent(u8path_of(uninstall_string(L"InstallLocation")), installed));
    const DWORD program_kb = static_cast<DWORD>(fs::file_size(installed / L"ffmpeg_bin" / L"ffmpeg.exe") / 1024);
    EXPECT_GT(uninstall_number(L"EstimatedSize"), program_kb);

    // Started from there, the program keeps its settings there.
    Process p;
    ASSERT_TRUE(p.start(program));
    HWND frame = nullptr;
    ASSERT_TRUE(eventually([&] { return (frame = find_frame(p.id())) != nullptr; })) << "no window";
    ::PostMessageW(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(p.wait(20s), 0);
    EXPECT_NE(read_file(installed / L"VT-Config.ini").find("[settings]"), std::string::npos);
}

// What the user and the program made in the installed folder outlives a new
// installation over it, and the silent uninstaller; the program goes.
TEST_F(Setup, KeepsTheUsersFilesOverANewInstallationAndOnRemoval) {
    ASSERT_EQ(install(), 0);
    const std::map<fs::path, std::string> users = {
        {installed / L"VT-Config.ini", "[settings]\r\nqualitaet=720p\r\n"},
        {installed / L"VT-Archiv.txt", "https://vimeo.com/1\tC:\\Videos\\Eins.mp4\r\n"},
        {installed / L"downloads" / L"Über Brücken.mp4", "ein Video"},
    };
    for (const auto& [file, text] : users) write_file(file, text);
    const fs::path engine = installed / L"programm" / L"yt-dlp.exe";
    write_file(engine, "das geladene Modul");
    std::ofstream(program, std::ios::binary | std::ios::trunc) << "eine alte Version";

    ASSERT_EQ(install(), 0);
    for (const auto& [file, text] : users) EXPECT_EQ(read_file(file), text) << u8string_of(file);
    EXPECT_EQ(read_file(engine), "das geladene Modul");
    EXPECT_GT(fs::file_size(program), 100000u) << "the program renewed";

    ASSERT_TRUE(uninstall());
    for (const auto& [file, text] : users) EXPECT_EQ(read_file(file), text) << u8string_of(file);
    for (const fs::path& gone : {program, engine, installed / L"programm", installed / L"ffmpeg_bin",
                                 installed / L"LIESMICH.txt", start_menu_entry})
        EXPECT_FALSE(fs::exists(gone)) << u8string_of(gone);
    EXPECT_FALSE(uninstall_key_exists());
}

// Without anything of the user's, nothing of the program stays behind.
TEST_F(Setup, RemovesAnUnusedInstallationCompletely) {
    ASSERT_EQ(install(), 0);
    ASSERT_TRUE(uninstall());
    // downloads/ is the user's even while empty: it stays, and so does the
    // folder around it.
    EXPECT_TRUE(fs::is_directory(installed / L"downloads"));
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(installed))
        if (entry.path() != installed / L"downloads") left.push_back(u8string_of(entry.path()));
    EXPECT_EQ(left, std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(start_menu_entry));
}

// ---- The setup's pages, as a screen reader meets them ---------------------

// The visible top-level window of a process, or (pid 0) the first whose
// title holds the given text.
HWND top_window(DWORD pid, const std::wstring& title_part = L"") {
    struct Search {
        DWORD pid;
        const std::wstring& part;
        HWND found;
    } search{pid, title_part, nullptr};
    ::EnumWindows(
        [](HWND hwnd, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(hwnd, &owner);
            if (!::IsWindowVisible(hwnd) || (s->pid && owner != s->pid)) return TRUE;
            if (!s->part.empty() && text_of(hwnd).find(s->part) == std::wstring::npos) return TRUE;
            s->found = hwnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The visible control of the dialog (at any depth: a page is a dialog inside
// the setup's window) with exactly this text.
HWND control_with_text(HWND dialog, const std::wstring& text) {
    std::vector<HWND> all;
    ::EnumChildWindows(
        dialog,
        [](HWND hwnd, LPARAM p) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(p)->push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&all));
    for (HWND hwnd : all)
        if (::IsWindowVisible(hwnd) && text_of(hwnd) == text) return hwnd;
    return nullptr;
}

std::string texts_of(HWND dialog) {
    std::string out;
    ::EnumChildWindows(
        dialog,
        [](HWND hwnd, LPARAM p) -> BOOL {
            if (::IsWindowVisible(hwnd)) *reinterpret_cast<std::string*>(p) += "[" + wide_to_utf8(text_of(hwnd)) + "] ";
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&out));
    return out;
}

bool checked(HWND box) { return ::SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }
void set_checked(HWND box, bool on) { ::SendMessageW(box, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0); }

// The buttons at the setup window's foot: Windows' ids for a dialog's
// default and cancel buttons.
HWND next_button(HWND dialog) { return ::GetDlgItem(dialog, IDOK); }
HWND cancel_button(HWND dialog) { return ::GetDlgItem(dialog, IDCANCEL); }

// The setup with its pages: German, each control named for a reader by its
// own text, the desktop shortcut a check box that is off until chosen.
TEST_F(Setup, ItsPagesAreGermanAndNamedAndTheDesktopShortcutIsAChoice) {
    Process p;
    ASSERT_TRUE(p.start(setup_exe()));
    HWND dialog = nullptr;
    ASSERT_TRUE(eventually([&] { return (dialog = top_window(p.id())) != nullptr; })) << "no setup window";
    ASSERT_TRUE(eventually([&] { return control_with_text(dialog, L"Abbrechen") != nullptr; })) << texts_of(dialog);
    EXPECT_NE(texts_of(dialog).find("VT-Config.ini"), std::string::npos) << texts_of(dialog);
    EXPECT_EQ(msaa_name(cancel_button(dialog)), "Abbrechen");
    // The welcome page comes right before the installation: its button says
    // so, and the page's text names that button.
    EXPECT_EQ(msaa_name(next_button(dialog)), "Installieren");
    EXPECT_NE(texts_of(dialog).find("Klicken Sie auf Installieren"), std::string::npos) << texts_of(dialog);
    press(next_button(dialog));

    const std::wstring desktop_text = L"Verknüpfung auf dem Desktop anlegen";
    const std::wstring run_text = L"Vintaro-Downloader jetzt starten";
    HWND desktop = nullptr;
    HWND run = nullptr;
    ASSERT_TRUE(eventually([&] {
        desktop = control_with_text(dialog, desktop_text);
        run = control_with_text(dialog, run_text);
        return desktop && run;
    }, 120s)) << texts_of(dialog);
    EXPECT_FALSE(checked(desktop));
    EXPECT_EQ(msaa_name(desktop), wide_to_utf8(desktop_text));
    EXPECT_EQ(msaa_name(run), wide_to_utf8(run_text));
    set_checked(run, false);
    set_checked(desktop, true);
    press(next_button(dialog));
    EXPECT_EQ(p.wait(30s), 0);

    const fs::path desktop_entry = fs::path(shell_folder(CSIDL_DESKTOPDIRECTORY)) / L"Vintaro-Downloader.lnk";
    ASSERT_TRUE(fs::is_regular_file(desktop_entry));
    EXPECT_TRUE(fs::equivalent(shortcut_target(desktop_entry), program));
    EXPECT_TRUE(fs::is_regular_file(start_menu_entry));
    ASSERT_TRUE(uninstall());
    EXPECT_FALSE(fs::exists(desktop_entry));
}

// The uninstaller's own page: its check box is off; chosen, it takes the
// user's settings, archive and downloads along, and the folder goes.
TEST_F(Setup, TheUninstallersCheckBoxIsOffAndWhenChosenRemovesTheUsersFilesToo) {
    ASSERT_EQ(install(), 0);
    write_file(installed / L"VT-Config.ini", "[settings]\r\n");
    write_file(installed / L"VT-Archiv.txt", "https://vimeo.com/1\tC:\\Videos\\Eins.mp4\r\n");
    write_file(installed / L"downloads" / L"Über Brücken.mp4", "ein Video");

    Process p;
    ASSERT_TRUE(p.start(uninstaller));  // hands over to its copy in the temporary folder
    HWND dialog = nullptr;
    const std::wstring box_text =
        L"Auch Einstellungen, VT-Archiv.txt und den Ordner downloads mit allen Videos darin löschen";
    HWND box = nullptr;
    ASSERT_TRUE(eventually([&] {
        dialog = top_window(0, L"Vintaro-Downloader");
        return dialog && (box = control_with_text(dialog, box_text)) != nullptr;
    })) << (dialog ? texts_of(dialog) : "no uninstaller window");
    EXPECT_FALSE(checked(box)) << "off by default";
    EXPECT_EQ(msaa_name(box), wide_to_utf8(box_text));
    EXPECT_NE(texts_of(dialog).find("VT-Config.ini"), std::string::npos) << texts_of(dialog);
    set_checked(box, true);
    press(next_button(dialog));
    ASSERT_TRUE(eventually([&] { return msaa_name(next_button(dialog)) == "Deinstallieren"; })) << texts_of(dialog);
    press(next_button(dialog));

    EXPECT_TRUE(eventually([&] { return !uninstall_key_exists() && !fs::exists(installed); }, 60s))
        << "left: " << (fs::exists(installed / L"downloads") ? "downloads " : "")
        << (fs::exists(installed / L"VT-Config.ini") ? "VT-Config.ini" : "");
    EXPECT_FALSE(fs::exists(start_menu_entry));
    // Its last page ends it.
    ASSERT_TRUE(eventually([&] { return ::IsWindowEnabled(next_button(dialog)) != FALSE; }));
    press(next_button(dialog));
    EXPECT_TRUE(eventually([&] { return !::IsWindow(dialog); }));
}

}  // namespace
}  // namespace vt::test
