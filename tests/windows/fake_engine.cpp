// Stands in for yt-dlp.exe in the Windows tests. The behaviour comes from
// %VT_FAKE_MODE%:
//   (unset)       like yt-dlp: a probe (--dump-single-json) answers with a
//                 list of two videos, anything else is a download that
//                 prints progress lines and succeeds
//   error         an "ERROR:" line on standard error, exit status 1
//   args          prints each argument (after the program) on its own line
//   echo-env      prints %VT_FAKE_VALUE%, then "eins", "zwei" on standard
//                 output and "drei" on standard error, exit status 3
//   hang          never answers
//   ready-hang    prints "bereit" on standard error, then never answers nor
//                 reads its input
//   crash         an access violation (0xC0000005) after "bereit"
//   paced         like yt-dlp, slowly enough for a screen reader: each line
//                 %VT_FAKE_PACE_MS% (default 400) after the one before (a
//                 named file's pace starting once the program has moved the
//                 file away), and as long again before it ends; a probe
//                 lists three videos
//   answer        prints "bereit", then "<line>" for each line read on
//                 standard input and "ende" at its end
//   close-input   closes its standard input, prints "zu", lives 1 s more
//   spawn-hang    starts a hanging copy of itself (which may hold on to the
//                 output pipes, as an engine's own children do), writes "<own pid>
//                 <child pid>" to %VT_FAKE_PIDFILE%, prints "bereit", hangs
//   slow-probe, endless, invalid-json, stderr-flood, big-json, flood, null,
//   all-null, no-newline, no-newline-list, non-utf8, second-hangs,
//   endless-line, endless-stderr, all-gone: as tests/fixtures/fake_yt_dlp.sh
// Asked for its version ("--version"), in any mode, it answers as
// tests/fixtures/fake_yt_dlp.sh does: the tag of its last "# release TAG"
// line (the loopback release server adds one to each tag's file), else
// %VT_FAKE_VERSION% (default 2023.03.04), after %VT_FAKE_VERSION_DELAY%
// seconds. Asked to update itself ("--update"), it notes "--update" in
// %VT_FAKE_LOG% and ends.
// A video's final file is a real, tiny MP4 (tests/windows/tiny_mp4.py) that
// the program's checker reads as complete. Standard output is in text mode,
// so lines end in CR LF as yt-dlp's do.
#include "base/utf8.h"
#include "engine/process/process.h"
#include "base/windows_api.h"
#include "tests/windows/tiny_mp4.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::wstring env(const wchar_t* name) {
    wchar_t buffer[32768];
    DWORD n = ::GetEnvironmentVariableW(name, buffer, 32768);
    return n > 0 && n < 32768 ? std::wstring(buffer, n) : std::wstring();
}

void out(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void err(const std::string& line) {
    std::fputs(line.c_str(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

// A JSON string as the engine's "%(...)j" writes it (Python's json.dumps):
// quotes and backslashes escaped, everything beyond ASCII as \uXXXX.
std::string json_text(const std::string& text) {
    std::string quoted = "\"";
    for (const wchar_t unit : vt::utf8_to_wide(text)) {
        if (unit == L'"' || unit == L'\\') {
            quoted += '\\';
            quoted += static_cast<char>(unit);
        } else if (unit < 0x20 || unit > 0x7E) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(unit));
            quoted += escaped;
        } else {
            quoted += static_cast<char>(unit);
        }
    }
    return quoted + "\"";
}

// The markers the program asks for, as yt-dlp 2025.04.30 prints them for a
// link of one video (its id here: the link's last part):
//   [vt-start] {"original_url": "http://127.0.0.1:9/a", "webpage_url": "http://127.0.0.1:9/a", "id": "a"}
//   [vt-file] {"original_url": "http://127.0.0.1:9/a", "id": "a", "filepath": "C:\\w\\00001\\a.mp4"}
//   [vt-end] {"original_url": "http://127.0.0.1:9/a", "webpage_url": "http://127.0.0.1:9/a", "id": "a"}
std::string video_fields(const std::string& link) {
    return "\"original_url\": " + json_text(link) + ", \"webpage_url\": " + json_text(link) +
           ", \"id\": " + json_text(link.substr(link.find_last_of('/') + 1)) + "}";
}
void start_marker(const std::string& link) { out("[vt-start] {" + video_fields(link)); }
void end_marker(const std::string& link) { out("[vt-end] {" + video_fields(link)); }
void file_marker(const std::string& link, const std::string& path) {
    out("[vt-file] {\"original_url\": " + json_text(link) + ", \"id\": " +
        json_text(link.substr(link.find_last_of('/') + 1)) + ", \"filepath\": " + json_text(path) + "}");
}

void progress(const std::string& percent) {
    out("[vt-progress] {\"status\": \"downloading\", \"_percent_str\": \"" + percent + "\"}");
}

const std::string_view VIDEO(reinterpret_cast<const char*>(vt::test::TINY_MP4), sizeof vt::test::TINY_MP4);

// Writes `bytes` as the file `name` of the `n`-th video where the --output
// template puts it (its "%(autonumber)s" folder, as yt-dlp numbers them) and
// returns the name the engine gives it.
std::string write_video_file(const std::vector<std::string>& args, int n, const std::string& name,
                             std::string_view bytes) {
    std::string folder;
    const auto output = std::find(args.begin(), args.end(), "--output");
    if (output != args.end() && output + 1 != args.end()) {
        folder = output[1].substr(0, output[1].find_last_of("/\\") == std::string::npos
                                          ? 0
                                          : output[1].find_last_of("/\\"));
        char number[16];
        std::snprintf(number, sizeof number, "%05d", n);
        const std::string field = "%(autonumber)s";
        if (auto at = folder.find(field); at != std::string::npos) folder.replace(at, field.size(), number);
    }
    const std::string path = folder.empty() ? name : folder + "\\" + name;
    std::error_code ec;
    if (!folder.empty()) std::filesystem::create_directories(vt::utf8_to_wide(folder), ec);
    if (FILE* f = ::_wfopen(vt::utf8_to_wide(path).c_str(), L"wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return path;
}

// The links after "--", one after another, marked as yt-dlp marks them:
// start, progress, the file written into the working folder and named, end;
// `pace` milliseconds after each line that makes the program say something.
// Paced, the next video waits until the program has taken the file away (as
// the real engine's next video takes its own extraction time): checking and
// moving a file (and, for the first one, starting the checker) can take
// longer under wine on a busy machine than any fixed pace, and the "fertig"
// it then says would be followed at once by the next video's text.
int download_links(const std::vector<std::string>& args, DWORD pace) {
    const auto dashes = std::find(args.begin(), args.end(), "--");
    int n = 0;
    for (auto it = dashes == args.end() ? dashes : dashes + 1; it != args.end(); ++it) {
        const std::string& link = *it;
        const std::string name = link.substr(link.find_last_of('/') + 1) + ".mp4";
        start_marker(link);
        ::Sleep(pace);
        for (const char* p : {"  0.0%", " 50.0%", "100.0%"}) {
            progress(p);
            ::Sleep(pace);
        }
        out("[vt-progress] {\"status\": \"finished\"}");
        const std::string file = write_video_file(args, ++n, name, VIDEO);
        file_marker(link, file);
        const std::wstring written = vt::utf8_to_wide(file);
        for (int waited = 0; pace > 0 && waited < 60000 && ::GetFileAttributesW(written.c_str()) !=
                                                                  INVALID_FILE_ATTRIBUTES;
             waited += 50)
            ::Sleep(50);
        ::Sleep(pace);
        end_marker(link);
        ::Sleep(pace);
    }
    return 0;
}

// A stand-in screen reader reads the status line when it gets to an event,
// so the texts that a run's lines cause must not follow each other faster
// than that.
int paced(bool probe, const std::vector<std::string>& args) {
    const std::wstring pace_text = env(L"VT_FAKE_PACE_MS");
    const DWORD pace = pace_text.empty() ? 400 : static_cast<DWORD>(std::wcstoul(pace_text.c_str(), nullptr, 10));
    ::Sleep(pace);
    if (probe) {
        out("{\"_type\": \"playlist\", \"title\": \"Liste\", \"entries\": ["
            "{\"title\": \"Erstes Video\", \"url\": \"http://127.0.0.1:9/eins\", \"duration\": 61}, "
            "{\"title\": \"Zweites Video\", \"url\": \"http://127.0.0.1:9/zwei\", \"duration\": 5}, "
            "{\"title\": \"Über Brücken & Tunnel\", \"url\": \"http://127.0.0.1:9/drei\", "
            "\"duration\": 7}]}");
        return 0;
    }
    return download_links(args, pace);
}

[[noreturn]] void hang() {
    for (;;) ::Sleep(INFINITE);
}

int spawn_hang() {
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    ::SetEnvironmentVariableW(L"VT_FAKE_MODE", L"hang");
    ::SetEnvironmentVariableW(L"VT_FAKE_MODE_FILE", nullptr);
    std::wstring command_line = L"\"" + std::wstring(self) + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(self, command_line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                          nullptr, &si, &pi)) {
        err("ERROR: Kindprozess nicht gestartet");
        return 1;
    }
    std::string pids = std::to_string(::GetCurrentProcessId()) + " " + std::to_string(pi.dwProcessId);
    std::wstring pidfile = env(L"VT_FAKE_PIDFILE");
    std::wstring partial = pidfile + L".tmp";
    if (FILE* f = ::_wfopen(partial.c_str(), L"wb")) {
        std::fputs(pids.c_str(), f);
        std::fclose(f);
        ::MoveFileExW(partial.c_str(), pidfile.c_str(), MOVEFILE_REPLACE_EXISTING);
    }
    out("bereit");
    hang();
}

// The tag of the last "# release TAG" line of its own file, if any.
std::string release_tag() {
    wchar_t own[MAX_PATH];
    const DWORD n = ::GetModuleFileNameW(nullptr, own, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return {};
    std::ifstream in{std::filesystem::path(own), std::ios::binary};
    const std::string body{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Made at run time: the words as one literal would be in this file too.
    std::string marker = "\n#";
    marker += " release ";
    const size_t at = body.rfind(marker);
    if (at == std::string::npos) return {};
    const size_t start = at + marker.size();
    const std::string tag = body.substr(start, body.find('\n', start) - start);
    const bool version = !tag.empty() && tag.size() < 32 &&
                         tag.find_first_not_of("0123456789.") == std::string::npos;
    return version ? tag : std::string();
}

int version() {
    const std::wstring delay = env(L"VT_FAKE_VERSION_DELAY");
    if (!delay.empty()) ::Sleep(static_cast<DWORD>(std::wcstoul(delay.c_str(), nullptr, 10)) * 1000);
    std::string v = release_tag();
    if (v.empty()) v = vt::wide_to_utf8(env(L"VT_FAKE_VERSION"));
    out(v.empty() ? "2023.03.04" : v);
    return 0;
}

int update() {
    if (const std::wstring log = env(L"VT_FAKE_LOG"); !log.empty())
        std::ofstream(std::filesystem::path(log), std::ios::app) << "--update\n";
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    bool probe = false;
    for (int i = 1; i < argc; ++i) {
        args.push_back(vt::wide_to_utf8(argv[i]));
        if (args.back() == "--dump-single-json") probe = true;
    }
    // A test changes the mode between jobs of one window through a file.
    std::string mode = vt::wide_to_utf8(env(L"VT_FAKE_MODE"));
    if (const std::wstring mode_file = env(L"VT_FAKE_MODE_FILE"); !mode_file.empty()) {
        std::ifstream in{std::filesystem::path(mode_file)};
        if (std::string line; std::getline(in, line)) mode = line;
    }
    if (!args.empty() && args[0] == "--version") return version();
    if (!args.empty() && args[0] == "--update") return update();

    if (mode.empty()) {
        if (probe) {
            out("{\"_type\": \"playlist\", \"title\": \"Liste\", \"entries\": ["
                "{\"title\": \"Erstes Video\", \"url\": \"http://127.0.0.1:9/eins\", \"duration\": 61}, "
                "{\"title\": \"Zweites Video\", \"url\": \"http://127.0.0.1:9/zwei\", \"duration\": 5}]}");
            return 0;
        }
        return download_links(args, 0);
    }
    if (mode == "no-newline-list") {
        // A link with "haengt" in it is never answered.
        if (!args.empty() && args.back().find("haengt") != std::string::npos) hang();
        if (probe) {
            std::fputs("{\"title\": \"Liste\", \"entries\": [{\"title\": \"A\", \"url\": \"http://127.0.0.1:9/a\"}, "
                       "{\"title\": \"B\", \"url\": \"http://127.0.0.1:9/b\"}, "
                       "{\"title\": \"C\", \"url\": \"http://127.0.0.1:9/c\"}]}",
                       stdout);
            return 0;
        }
        return download_links(args, 0);
    }
    if (mode == "all-gone") {
        const std::wstring count_text = env(L"VT_FAKE_COUNT");
        const long count = count_text.empty() ? 200 : std::wcstol(count_text.c_str(), nullptr, 10);
        if (probe) {
            std::string list = "{\"title\": \"Liste\", \"entries\": [";
            for (long i = 1; i <= count; ++i)
                list += std::string(i > 1 ? ", " : "") + "{\"title\": \"V" + std::to_string(i) +
                        "\", \"url\": \"http://127.0.0.1:9/gone/" + std::to_string(i) + "\"}";
            out(list + "]}");
            return 0;
        }
        const auto dashes = std::find(args.begin(), args.end(), "--");
        for (auto it = dashes == args.end() ? dashes : dashes + 1; it != args.end(); ++it)
            err("ERROR: [generic] Unable to download webpage: HTTP Error 404: Not Found (caused by <HTTPError 404: Not "
                "Found>)");
        return 1;
    }
    if (mode == "second-hangs") {
        if (probe) {
            out("{\"_type\": \"playlist\", \"title\": \"Liste\", \"entries\": ["
                "{\"title\": \"A\", \"url\": \"http://127.0.0.1:9/a\"}, "
                "{\"title\": \"B\", \"url\": \"http://127.0.0.1:9/b\"}, "
                "{\"title\": \"C\", \"url\": \"http://127.0.0.1:9/c\"}]}");
            return 0;
        }
        const auto dashes = std::find(args.begin(), args.end(), "--");
        for (auto it = dashes == args.end() ? dashes : dashes + 1; it != args.end(); ++it) {
            const std::string name = it->substr(it->find_last_of('/') + 1);
            start_marker(*it);
            if (name == "a") {
                file_marker(*it, write_video_file(args, 1, "a.mp4", VIDEO));
                end_marker(*it);
                continue;
            }
            write_video_file(args, 2, name + ".mp4.part", "teil");
            for (;;) {
                progress(" 10.0%");
                ::Sleep(100);
            }
        }
        return 0;
    }
    if (mode == "endless-line") {
        std::fputs("{\"title\": \"", stdout);
        const std::string chunk(1 << 20, 'x');
        for (;;) std::fwrite(chunk.data(), 1, chunk.size(), stdout);
    }
    if (mode == "endless-stderr") {
        const std::string chunk(1 << 20, 'x');
        for (int i = 0; i < 100; ++i) std::fwrite(chunk.data(), 1, chunk.size(), stderr);
        err("\nERROR: nach der Flut");
        return 1;
    }
    if (mode == "error") {
        err("ERROR: [generic] Dieses Video ist nicht verfügbar");
        return 1;
    }
    if (mode == "args") {
        for (const std::string& a : args) out(a);
        return 0;
    }
    if (mode == "echo-env") {
        out(vt::wide_to_utf8(env(L"VT_FAKE_VALUE")));
        out("eins");
        out("zwei");
        err("drei");
        return 3;
    }
    if (mode == "answer") {
        out("bereit");
        char line[4096];
        while (std::fgets(line, sizeof line, stdin)) {
            std::string request(line);
            while (!request.empty() && (request.back() == '\n' || request.back() == '\r')) request.pop_back();
            out("<" + request + ">");
        }
        out("ende");
        return 0;
    }
    if (mode == "close-input") {
        ::CloseHandle(::GetStdHandle(STD_INPUT_HANDLE));
        out("zu");
        ::Sleep(1000);
        return 0;
    }
    if (mode == "paced") return paced(probe, args);
    if (mode == "hang") hang();
    if (mode == "ready-hang") {
        err("bereit");
        hang();
    }
    if (mode == "crash") {
        out("bereit");
        std::fflush(stdout);
        // No debugger and no dialog: the process just dies of it.
        ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
        // A page nobody may touch (under wine the null page can be mapped).
        auto* volatile forbidden =
            static_cast<int*>(::VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_NOACCESS));
        *forbidden = 1;
        return 0;
    }
    if (mode == "spawn-hang") return spawn_hang();
    if (mode == "slow-probe") {
        ::Sleep(300);
        out("{\"title\": \"Langsam\", \"id\": \"s1\", \"duration\": 61}");
        return 0;
    }
    if (mode == "endless") {
        if (probe) {
            out("{\"title\": \"Liste\", \"entries\": [{\"title\": \"A\", \"url\": \"http://127.0.0.1:9/a\"}, "
                "{\"title\": \"B\", \"url\": \"http://127.0.0.1:9/b\"}, "
                "{\"title\": \"C\", \"url\": \"http://127.0.0.1:9/c\"}]}");
            return 0;
        }
        const auto dashes = std::find(args.begin(), args.end(), "--");
        if (dashes != args.end() && dashes + 1 != args.end()) start_marker(*(dashes + 1));
        for (int i = 0;; i = (i + 1) % 100) progress(" " + std::to_string(i) + ".0%");
    }
    if (mode == "invalid-json") {
        out("Das ist kein JSON");
        return 0;
    }
    if (mode == "stderr-flood") {
        for (int i = 0; i < 200000; ++i) std::fprintf(stderr, "WARNING: Zeile %d\n", i);
        err("ERROR: nach der Flut");
        return 1;
    }
    if (mode == "big-json") {
        std::fputs("{\"title\": \"Riesig\", \"description\": \"", stdout);
        const std::string chunk(1 << 20, 'x');
        for (int i = 0; i < 95; ++i) std::fwrite(chunk.data(), 1, chunk.size(), stdout);
        out("\"}");
        return 0;
    }
    if (mode == "flood") {
        if (probe) {
            out("{\"title\": \"Flut\", \"url\": \"http://127.0.0.1:9/flut\"}");
            return 0;
        }
        start_marker("http://127.0.0.1:9/flut");
        for (int i = 0; i < 50000; ++i) {
            char percent[16];
            std::snprintf(percent, sizeof(percent), "%5.1f%%", (i % 1000) / 10.0);
            std::printf("[vt-progress] {\"status\": \"downloading\", \"_percent_str\": \"%s\"}\n", percent);
        }
        return 0;
    }
    if (mode == "null") {
        out("null");
        return 0;
    }
    if (mode == "all-null") {
        out("{\"title\": \"Leer\", \"entries\": [null, null]}");
        return 0;
    }
    if (mode == "no-newline") {
        std::fputs("{\"title\": \"Ohne Zeilenende\", \"duration\": 5}", stdout);
        return 0;
    }
    if (mode == "non-utf8") {
        if (probe) {
            out("{\"title\": \"Caf\xE9 kaputt\"}");
            return 0;
        }
        err("ERROR: Datei \xE9 fehlt");
        return 1;
    }
    err("ERROR: unbekannter Modus");
    return 2;
}
