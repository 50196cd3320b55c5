/*
 * Checks that command lines, text and child processes come through the process layer unchanged and
 * that every tested way of ending a child is reported as what it was. The Windows quoting tests
 * feed the quoted text back through a parser written here, so the quoting code isn't judged by its
 * own logic. The registry tests hold a start or a write open on one thread and end the group from
 * another, with timed waits that turn a hang into a failure. The POSIX tests run short shell
 * scripts through run_process(), gather lines in its callbacks and compare them with the kept text
 * and the reported end. The last test forks a whole program, because it has to kill the one that
 * owns the children.
 */
#include "engine/process/process.h"
#include "engine/process/process_internal.h"
#include "jobs/texts/engine_texts.h"
#include "engine/process/win_args.h"
#include "base/utf8.h"
#include "tests/temp_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include "tests/windows/fake_engine.h"
#else
#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// ---------------------------------------------------------------------------
// Windows quoting, checked against an independent parser of the documented
// CommandLineToArgvW rules (arguments after the program name).

std::vector<std::wstring> parse_windows_args(const std::wstring& line) {
    std::vector<std::wstring> args;
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (true) {
        while (i < n && (line[i] == L' ' || line[i] == L'\t')) ++i;
        // Checked after the blanks are skipped, so trailing blanks don't add an empty argument.
        if (i >= n) break;
        std::wstring arg;
        bool quoted = false;
        // A blank ends the argument only outside quotes. A quote that is never closed therefore
        // runs to the end of the line.
        while (i < n && (quoted || (line[i] != L' ' && line[i] != L'\t'))) {
            if (line[i] == L'\\') {
                std::size_t count = 0;
                while (i < n && line[i] == L'\\') {
                    ++count;
                    ++i;
                }
                // Backslashes count as escapes only in front of a quote. Three and a quote give
                // one backslash and a literal quote; two and a quote give one backslash, and the
                // quote then opens or closes.
                if (i < n && line[i] == L'"') {
                    arg.append(count / 2, L'\\');
                    if (count % 2 == 1) {
                        arg.push_back(L'"');
                        ++i;
                    }
                    // An even count leaves the quote to toggle below.
                } else {
                    arg.append(count, L'\\');
                }
            } else if (line[i] == L'"') {
                // Two quotes inside a quoted part give one literal quote, and the quoted part goes
                // on. Outside quotes the same pair opens and closes, adding nothing.
                if (quoted && i + 1 < n && line[i + 1] == L'"') {
                    arg.push_back(L'"');  // "" inside quotes
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                arg.push_back(line[i++]);
            }
        }
        // Pushed even when empty, since a bare pair of quotes is how an empty argument is passed.
        args.push_back(arg);
    }
    return args;
}

// Pins the exact spelling. The round trip below would also accept needless quotes, such as quotes
// around -f, because they parse back to the same argument.
TEST(WindowsQuoting, KnownForms) {
    struct Case {
        const wchar_t* arg;
        const wchar_t* quoted;
    };
    // In the case of a backslash before a quote, the one backslash becomes three: it is doubled,
    // and a third escapes the quote.
    const Case cases[] = {
        {L"plain", L"plain"},
        {L"", L"\"\""},
        {L"a b", L"\"a b\""},
        {L"tab\there", L"\"tab\there\""},
        {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
        {L"\"", L"\"\\\"\""},
        {L"C:\\dir\\", L"C:\\dir\\"},                  // no quoting needed: backslashes stay
        {L"C:\\my dir\\", L"\"C:\\my dir\\\\\""},      // doubled before the closing quote
        {L"a\\\"b", L"\"a\\\\\\\"b\""},                // backslash before a quote
        {L"a\\\\b c", L"\"a\\\\b c\""},                // backslashes elsewhere untouched
        {L"-f", L"-f"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vt::quote_windows_arg(c.arg), c.quoted);
    }
}

// Quotes the arguments, parses the result and expects the originals back. This covers mixtures
// whose quoted form would be hard to write out by hand.
TEST(WindowsQuoting, RoundTripsThroughTheRuntimeParser) {
    const std::vector<std::string> nasty = {
        "",
        " ",
        "a b",
        "\"",
        "\"\"",
        "\\",
        "\\\\",
        "a\\",
        "a b\\",
        "a b\\\\",
        "\\\"",
        "\\\\\"",
        "x\\\\\\\"y z",
        "\"quoted\" and \\\"escaped\\\"",
        "trailing space ",
        "\ttab",
        "new\nline",
        "vertical\vtab",
        "https://example.org/watch?v=abc&list=x y",
        "-o",
        "--format=best[height<=720]",
        "C:\\Users\\Jörg\\Videos\\",
        "Ümläut 日本語 😀",
        "%PATH% ^& |<>",
    };
    // The parser knows only the rules for arguments after the program name, so a plain first word
    // is put in front and cut off again before parsing.
    std::vector<std::wstring> args{L"prog"};
    for (const std::string& s : nasty) args.push_back(vt::utf8_to_wide(s));
    std::wstring line = vt::windows_command_line(args);
    // The program name is the first word; it contains no specials here.
    ASSERT_EQ(line.rfind(L"prog ", 0), 0u);
    // Five characters are dropped: the four of "prog" and the blank, whose presence the assertion
    // above has just confirmed.
    std::vector<std::wstring> parsed = parse_windows_args(line.substr(5));
    std::vector<std::wstring> expected(args.begin() + 1, args.end());
    EXPECT_EQ(parsed, expected);
    // Each one alone as well, so a fault shows the argument.
    for (std::size_t i = 1; i < args.size(); ++i) {
        // The index starts at 1 to pass over the program name, so args[i] belongs to nasty[i - 1].
        std::vector<std::wstring> one = parse_windows_args(vt::quote_windows_arg(args[i]));
        EXPECT_EQ(one, std::vector<std::wstring>{args[i]}) << "argument " << nasty[i - 1];
    }
}

// Takes one sequence each of one, two, three and four bytes, then a byte that can't occur in
// UTF-8. For two bytes, C3 A4 carries the bits 3 and 24 hex: 3 shifted left by six is C0, plus 24
// gives E4.
TEST(Utf8ToWide, DecodesAndReplacesInvalidBytes) {
    EXPECT_EQ(vt::utf8_to_wide("abc"), L"abc");
    EXPECT_EQ(vt::utf8_to_wide("\xC3\xA4"), std::wstring(1, static_cast<wchar_t>(0xE4)));
    EXPECT_EQ(vt::utf8_to_wide("\xE6\x97\xA5"), std::wstring(1, static_cast<wchar_t>(0x65E5)));
    std::wstring emoji = vt::utf8_to_wide("\xF0\x9F\x98\x80");
    // Where wchar_t has 16 bits, a character above FFFF needs a surrogate pair. 1F600 less 10000
    // is F600; its upper ten bits, 3D, give D83D and its lower ten, 200, give DE00.
    if (sizeof(wchar_t) == 2) {
        EXPECT_EQ(emoji, (std::wstring{static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)}));
    } else {
        EXPECT_EQ(emoji, std::wstring(1, static_cast<wchar_t>(0x1F600)));
    }
    // One bad byte costs one replacement character, and decoding goes on behind it. The literal is
    // split because the b would otherwise be read as another digit of the hex escape.
    EXPECT_EQ(vt::utf8_to_wide("a\xFF" "b"), (std::wstring{L'a', static_cast<wchar_t>(0xFFFD), L'b'}));
}

// ---------------------------------------------------------------------------
// Ending children never waits for another thread's start or write (both
// platforms).

// A child that says "bereit" on standard error, then neither ends nor reads.
std::vector<std::string> silent_child(vt::ProcessOptions& opts) {
#ifdef _WIN32
    // The fake engine takes its behaviour from the environment, which is why the options are
    // passed in by reference and must be the ones later given to run_process().
    opts.env["VT_FAKE_MODE"] = "ready-hang";
    return {vt::u8string_of(vt::test::fake_engine_exe())};
#else
    (void)opts;
    // exec puts sleep in the shell's own process, so no second process is left holding the pipes
    // when the child is ended.
    return {"/bin/sh", "-c", "echo bereit >&2; exec sleep 100"};
#endif
}

// Holds a start open between two promises and ends its group meanwhile. The ending must return at
// once, yet the child must not slip through: its end is made up for as soon as the start hands
// over the means to do it.
TEST(ChildRegistry, EndingAGroupNeverWaitsForAStartUnderWay) {
    auto starting = std::make_shared<vt::ChildGroup>();
    auto other = std::make_shared<vt::ChildGroup>();
    std::promise<void> in_start, go_on;
    // Atomic because the function that counts may be called on the starter thread while this
    // thread reads the number.
    std::atomic<int> kills{0};
    std::uint64_t id = 0;
    bool allowed = false;
    std::thread starter([&] {
        allowed = vt::detail::start_registered(
            [&]() -> std::function<void()> {
                // Tells the test that the start is under way, then hangs until the test lets it go
                // on.
                in_start.set_value();
                go_on.get_future().wait();
                // What a start returns is the function that ends its child; here it only counts
                // its calls.
                return [&] { ++kills; };
            },
            id, starting);
    });
    // Without this wait the group could be ended before the start began, and the start would
    // simply be refused.
    in_start.get_future().wait();
    // Escape in another window, then in this one, while the start hangs.
    auto ending = std::async(std::launch::async, [&] {
        vt::end_child_group(other);
        vt::end_child_group(starting);
    });
    // Kept in a variable and checked without a fatal assertion, so the test still reaches
    // set_value() and join() after a failure. Leaving with the thread unjoined would terminate the
    // whole binary.
    const bool returned = ending.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    EXPECT_TRUE(returned) << "ending a group waited for a start";
    EXPECT_EQ(kills.load(), 0) << "nothing to end before the start completes";
    go_on.set_value();
    starter.join();
    ending.wait();
    // The start had passed the check before the group was ended, so it still counts as allowed
    // although its child is ended straight away.
    EXPECT_TRUE(allowed);
    EXPECT_EQ(kills.load(), 1) << "the child that started meanwhile is ended at once";
    vt::detail::unregister_child(id);

    // Refused from then on, without a start.
    bool called = false;
    // An ended group stays closed: a later start returns false, and its function isn't even
    // called.
    EXPECT_FALSE(vt::detail::start_registered([&] { called = true; return std::function<void()>(); }, id, starting));
    EXPECT_FALSE(called);
}

// Puts three threads on one child: one waits in run_process(), one is meant to block in write(),
// and one closes the input or ends the group. Once the child is gone, the blocked write has to
// come back too.
TEST(ChildRegistry, NeitherClosingNorEndingWaitsForABlockedWrite) {
    auto group = std::make_shared<vt::ChildGroup>();
    auto input = std::make_shared<vt::ChildInput>();
    vt::ProcessOptions opts;
    opts.group = group;
    opts.input = input;
    std::promise<void> ready;
    opts.on_stderr_line = [&](const std::string& line) {
        // The promise can be fulfilled only once; a second "bereit" line would make set_value()
        // throw inside the callback.
        if (line == "bereit") ready.set_value();
    };
    const std::vector<std::string> argv = silent_child(opts);
    auto run = std::async(std::launch::async, [&] { return vt::run_process(argv, opts); });
    ASSERT_EQ(ready.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
    // More than any pipe holds: the write blocks, the child never reads.
    auto writing = std::async(std::launch::async, [&] { return input->write(std::string(8 << 20, 'x')); });
    // Run on a thread of its own so that a blocked close shows up as a timeout here and not as a
    // test that stands still.
    auto closing = std::async(std::launch::async, [&] { input->close(); });
    EXPECT_EQ(closing.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "close waited for the write";
    auto ending = std::async(std::launch::async, [&] { vt::end_child_group(group); });
    EXPECT_EQ(ending.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "ending waited for the write";
    ASSERT_EQ(run.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    // Ended by the program itself, so the result must not read as a crash, though the child never
    // finished its work.
    EXPECT_EQ(run.get().end.kind, vt::ChildEnd::Kind::ended);
    ASSERT_EQ(writing.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    // A write cut off by the child's end reports false, even if part of the 8 MiB had already gone
    // into the pipe.
    EXPECT_FALSE(writing.get()) << "the child has gone";
    EXPECT_FALSE(input->write("danach\n"));
}

#ifndef _WIN32

// ---------------------------------------------------------------------------
// Real children (POSIX).

struct Captured {
    std::vector<std::string> out;
    std::vector<std::string> err;
    vt::ProcessResult result;
};

// Takes the options by value because it replaces both line callbacks; any the caller had set are
// not used. The callbacks refer to the local result, which works because they run only during
// run_process().
Captured run_sh(const std::string& script, vt::ProcessOptions opts = {}) {
    Captured c;
    opts.on_stdout_line = [&](const std::string& line) { c.out.push_back(line); };
    opts.on_stderr_line = [&](const std::string& line) { c.err.push_back(line); };
    c.result = vt::run_process({"/bin/sh", "-c", script}, opts);
    return c;
}

using Lines = std::vector<std::string>;

// Fixes where a line ends: at a newline, or at the end of the stream if text is left over. A
// carriage return is dropped at the end of a line, even without a newline behind it, but kept in
// the middle. A final newline doesn't add an empty line.
TEST(RunProcess, SplitsBothStreamsIntoLines) {
    struct Case {
        const char* script;
        Lines out;
        Lines err;
        const char* raw_out;
    };
    const Case cases[] = {
        {"echo hello; echo oops >&2", {"hello"}, {"oops"}, "hello\n"},
        {"printf 'a\\nb'; printf 'e1\\ne2' >&2", {"a", "b"}, {"e1", "e2"}, "a\nb"},
        {"printf 'win\\r\\nlast\\r'", {"win", "last"}, {}, "win\r\nlast\r"},
        {"printf 'a\\n\\nb\\n'", {"a", "", "b"}, {}, "a\n\nb\n"},
        {"true", {}, {}, ""},
        {"printf 'mid\\rline\\n'", {"mid\rline"}, {}, "mid\rline\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Captured r = run_sh(c.script);
        // Fatal, because without a child the comparisons below would only repeat the same failure.
        ASSERT_TRUE(r.result.end.started()) << r.result.end.start_error;
        EXPECT_TRUE(r.result.end.exited_with(0));
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.result.std_out, c.raw_out);  // bytes kept exactly as printed
    }
}

// Lines and kept text that span several of the splitter's 1 MiB blocks come
// out whole and in order.
TEST(RunProcess, LongLinesComeOutWhole) {
    // The first line takes 2.5 MiB and so crosses block borders; the last is exactly 1 MiB and has
    // no newline, so only the end of the stream completes it.
    Captured r = run_sh("head -c 2621440 /dev/zero | tr '\\0' a; echo; echo kurz; head -c 1048576 /dev/zero | tr '\\0' b");
    ASSERT_TRUE(r.result.end.started()) << r.result.end.start_error;
    const std::string a(2621440, 'a'), b(1048576, 'b');
    ASSERT_EQ(r.out.size(), 3u);
    // Compared inside EXPECT_TRUE so that a failure prints the length and not megabytes of
    // letters.
    EXPECT_TRUE(r.out[0] == a) << r.out[0].size();
    EXPECT_EQ(r.out[1], "kurz");
    EXPECT_TRUE(r.out[2] == b) << r.out[2].size();
    EXPECT_TRUE(r.result.std_out == a + "\nkurz\n" + b) << r.result.std_out.size();
}

TEST(RunProcess, KeepFlagsOnlyDropTheCollectedText) {
    // The flags govern only std_out and std_err in the result. Both callbacks must still see their
    // lines, so a caller can follow long output without storing it.
    vt::ProcessOptions opts;
    opts.keep_stdout = false;
    opts.keep_stderr = false;
    Captured r = run_sh("echo out; echo err >&2", opts);
    EXPECT_EQ(r.out, Lines{"out"});
    EXPECT_EQ(r.err, Lines{"err"});
    EXPECT_TRUE(r.result.std_out.empty());
    EXPECT_TRUE(r.result.std_err.empty());

    // Without callbacks the text is still collected.
    vt::ProcessResult plain = vt::run_process({"/bin/sh", "-c", "echo x; echo y >&2"});
    EXPECT_EQ(plain.std_out, "x\n");
    EXPECT_EQ(plain.std_err, "y\n");
}

// Every way a child ends reads as its own kind, and the text follows the
// kind: only a crash is told as one, and one the program ended is calm.
TEST(RunProcess, EachEndOfAChildReadsAsItsKind) {
    using Kind = vt::ChildEnd::Kind;
    struct Case {
        const char* why;
        std::vector<std::string> argv;
        bool end_it;  // the program ends it once it said "bereit"
        Kind kind;
        int exit_code;
        unsigned crash_code;
        const char* text;  // what the user reads when an engine ends so
    };
    const std::string step = "Bitte mit Alt+M das Modul yt-dlp aktualisieren.";
    // In the scripts $$ is the shell's own process number, so the shell signals itself. ulimit -c
    // 0 keeps the segmentation fault from leaving a core file.
    const Case cases[] = {
        {"exit 0", {"/bin/sh", "-c", "echo bereit; exit 0"}, false, Kind::exited, 0, 0, nullptr},
        {"exit 3", {"/bin/sh", "-c", "echo bereit; echo warnung >&2; exit 3"}, false, Kind::exited, 3, 0,
         "yt-dlp wurde mit dem Fehlercode 3 beendet. Bitte mit Alt+M das Modul yt-dlp aktualisieren."},
        {"ended by the program", {"/bin/sh", "-c", "echo bereit; exec sleep 100"}, true, Kind::ended, 0, 0,
         "yt-dlp wurde beendet."},
        {"a segmentation fault", {"/bin/sh", "-c", "echo bereit; ulimit -c 0; kill -SEGV $$"}, false, Kind::crashed,
         0, SIGSEGV, "yt-dlp ist abgestürzt (Signal 11). Bitte mit Alt+M das Modul yt-dlp aktualisieren."},
        {"killed, but not by the program", {"/bin/sh", "-c", "echo bereit; kill -KILL $$"}, false, Kind::crashed, 0,
         SIGKILL, "yt-dlp ist abgestürzt (Signal 9). Bitte mit Alt+M das Modul yt-dlp aktualisieren."},
        {"cannot start", {"/nonexistent/dir/yt-engine"}, false, Kind::not_started, 0, 0,
         "Das Modul yt-dlp ('/nonexistent/dir/yt-engine') konnte nicht gestartet werden. Der Ordner oder die Datei "
         "ist nicht vorhanden. Bitte mit Alt+M ein frisches yt-dlp in den Ordner des Programms laden; das Programm "
         "nimmt dann dieses."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A new group for each case, since a group that was ended once refuses later starts.
        auto group = std::make_shared<vt::ChildGroup>();
        vt::ProcessOptions opts;
        opts.group = group;
        // Gathers the threads on which lines arrive. The set has no lock and relies on the rule
        // checked below, that both callbacks run on the thread that called run_process().
        std::set<std::thread::id> threads;
        opts.on_stdout_line = [&](const std::string& line) {
            threads.insert(std::this_thread::get_id());
            // Ends the group from inside the callback, while run_process() is still on the stack,
            // so this call must not wait for that run to finish.
            if (c.end_it && line == "bereit") vt::end_child_group(group);
        };
        opts.on_stderr_line = [&](const std::string&) { threads.insert(std::this_thread::get_id()); };
        const vt::ProcessResult r = vt::run_process(c.argv, opts);
        EXPECT_EQ(r.end.kind, c.kind);
        EXPECT_EQ(r.end.exit_code, c.exit_code);
        EXPECT_EQ(r.end.crash_code, c.crash_code);
        EXPECT_EQ(r.end.started(), c.kind != Kind::not_started);
        if (c.kind == Kind::not_started) {
            EXPECT_EQ(r.end.start_error, std::errc::no_such_file_or_directory);
        } else {
            EXPECT_EQ(r.std_out, "bereit\n");
            EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()}) << "lines arrive here only";
        }
        if (c.text) {
            vt::EngineResult er;
            // Exited, ended and crashed share one failure value; the message can tell them apart
            // only by the end copied on the next line.
            er.failure = c.kind == Kind::not_started ? vt::EngineFailure::not_started : vt::EngineFailure::exited;
            er.end = r.end;
            EXPECT_EQ(vt::engine_failure(er, c.argv[0], "https://vimeo.com/1", false, false).text, c.text);
        }
    }
}

// The shell goes on to echo only after cat has met the end of its input, so the single line also
// proves that cat got nothing.
TEST(RunProcess, StdinIsEmpty) {
    // With an inherited terminal or pipe, cat would wait for input.
    Captured r = run_sh("cat; echo done");
    EXPECT_EQ(r.out, Lines{"done"});
}

// A child that answers each request line: the caller writes while
// run_process() waits on another thread, an answer comes back before the
// next request is written, and closing the input ends the child. A write
// to a child that has gone says so and does not end the program (SIGPIPE).
TEST(RunProcess, AnInputPipeCarriesRequestsWhileTheChildRuns) {
    auto input = std::make_shared<vt::ChildInput>();
    EXPECT_FALSE(input->write("früh\n")) << "no child yet";
    // Guards the answers, which the callback adds on the child thread while this thread waits for
    // them.
    std::mutex m;
    std::condition_variable cv;
    Lines answers;
    vt::ProcessOptions opts;
    opts.input = input;
    opts.on_stdout_line = [&](const std::string& line) {
        std::lock_guard lock(m);
        answers.push_back(line);
        cv.notify_all();
    };
    vt::ProcessResult result;
    std::thread child([&] {
        result = vt::run_process({"/bin/sh", "-c", "echo bereit; while read -r l; do echo \"<$l>\"; done; echo ende"},
                                 opts);
    });
    // Returns false after ten seconds without enough answers, so a lost line fails the assertion
    // and doesn't block the test.
    auto wait_for = [&](std::size_t n) {
        std::unique_lock lock(m);
        return cv.wait_for(lock, std::chrono::seconds(10), [&] { return answers.size() >= n; });
    };
    ASSERT_TRUE(wait_for(1));
    // The empty request matters too: read accepts an empty line, and the answer is "<>".
    for (const std::string request : {"a b", "Übergröße", ""}) {
        // Read without the lock because the child prints nothing between an answer and the next
        // request, so no line is due here.
        const std::size_t before = answers.size();
        ASSERT_TRUE(input->write(request + "\n"));
        ASSERT_TRUE(wait_for(before + 1));
        std::lock_guard lock(m);
        EXPECT_EQ(answers.back(), "<" + request + ">");
    }
    // The child's read then meets the end of its input and fails, the loop ends, and the script
    // prints its last line and exits with 0.
    input->close();
    // From here on the result and the answers are read without the lock, which is sound only after
    // the thread has been joined.
    child.join();
    EXPECT_TRUE(result.end.exited_with(0));
    EXPECT_EQ(answers.back(), "ende");
    EXPECT_FALSE(input->write("danach\n"));

    // The child ends without reading: the write fails, the program lives on.
    auto gone = std::make_shared<vt::ChildInput>();
    vt::ProcessOptions quick;
    quick.input = gone;
    // The line "zu" is printed after the child has closed its input, and sleep keeps it alive for
    // another second. The write thus meets a living child that can no longer read.
    quick.on_stdout_line = [&](const std::string&) {
        // Written while the child is still there but has closed its input.
        EXPECT_FALSE(gone->write(std::string(1 << 20, 'x')));
    };
    vt::ProcessResult r = vt::run_process({"/bin/sh", "-c", "exec 0<&-; echo zu; sleep 1"}, quick);
    EXPECT_TRUE(r.end.exited_with(0));

    // Closed before the child starts: the child reads the end at once.
    vt::ProcessOptions closed_early;
    // The closed state must outlast the start: if the new pipe stayed open, cat would wait and
    // run_process() would not return.
    closed_early.input = std::make_shared<vt::ChildInput>();
    closed_early.input->close();
    closed_early.keep_stdout = true;
    r = vt::run_process({"/bin/sh", "-c", "cat; echo ende"}, closed_early);
    EXPECT_TRUE(r.end.exited_with(0));
    EXPECT_EQ(r.std_out, "ende\n");
}

// Four starts fail for four different reasons, and each must give the system's own code, because
// the user's message is chosen from it.
TEST(RunProcess, UnstartableProgramGivesTheSystemsCode) {
    vt::ProcessResult missing = vt::run_process({"/nonexistent/dir/yt-engine", "--version"});
    EXPECT_FALSE(missing.end.started());
    EXPECT_EQ(missing.end.start_error, std::errc::no_such_file_or_directory) << missing.end.start_error.message();
    EXPECT_EQ(vt::engine_start_failure_text("/nonexistent/dir/yt-engine", missing.end.start_error),
              "Das Modul yt-dlp ('/nonexistent/dir/yt-engine') konnte nicht gestartet werden. Der Ordner oder die "
              "Datei ist nicht vorhanden. Bitte mit Alt+M ein frisches yt-dlp in den Ordner des Programms laden; das "
              "Programm nimmt dann dieses.")
        << "German only, with the place and the way out";

    // Exists but has no execute bit (refused even for root).
    const vt::test::TempFolder folder;
    const std::filesystem::path file = folder.path / "not_executable";
    { std::ofstream(file) << "#!/bin/sh\necho hi\n"; }
    // Replaces all permissions, leaving the owner read and write. The script itself is valid, so
    // the missing execute bit is the sole reason for the refusal.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    vt::ProcessResult denied = vt::run_process({file.string()});
    std::filesystem::remove(file);
    EXPECT_FALSE(denied.end.started());
    EXPECT_EQ(denied.end.start_error, std::errc::permission_denied) << denied.end.start_error.message();
    EXPECT_EQ(vt::system_reason(denied.end.start_error), "Das System verweigert den Zugriff.");

    // A file that is no program for this system.
    { std::ofstream(file) << "\x7f" "ELF kaputt"; }
    // The stream was closed at the end of its block above. Linux refuses to run a file that is
    // still open for writing and gives another code than the one expected here.
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    vt::ProcessResult garbage = vt::run_process({file.string()});
    std::filesystem::remove(file);
    EXPECT_FALSE(garbage.end.started());
    // The file starts like an ELF program but has no valid header. Expecting the format error also
    // shows that the file isn't handed to a shell instead.
    EXPECT_EQ(garbage.end.start_error, std::errc::executable_format_error) << garbage.end.start_error.message();
    EXPECT_EQ(vt::system_reason(garbage.end.start_error), "Die Datei ist kein Programm, das dieses System starten kann.");

    // With no arguments there isn't even a program name; this must come back as an error code like
    // any other failed start.
    vt::ProcessResult empty = vt::run_process({});
    EXPECT_FALSE(empty.end.started());
    EXPECT_EQ(empty.end.start_error, std::errc::invalid_argument);
}

TEST(RunProcess, EnvironmentOverridesReachOnlyTheChild) {
    ::setenv("VT_PROC_TEST_KEEP", "kept", 1);
    ::setenv("VT_PROC_TEST_REPLACE", "parent", 1);
    vt::ProcessOptions opts;
    // The parent holds a different value under the same name, so the child's output shows which of
    // the two it was given.
    opts.env["VT_PROC_TEST_REPLACE"] = "child";
    opts.env["VT_PROC_TEST_NEW"] = "neu ä";
    Captured r = run_sh(
        "echo \"$VT_PROC_TEST_KEEP\"; echo \"$VT_PROC_TEST_REPLACE\"; echo \"$VT_PROC_TEST_NEW\"; "
        "env | grep -c '^VT_PROC_TEST_REPLACE='",
        opts);
    // The final "1" is the number of entries for the replaced name. Two would mean that the
    // override was added beside the inherited value, leaving it to each program which one it
    // finds.
    EXPECT_EQ(r.out, (Lines{"kept", "child", "neu ä", "1"}));
    // The overrides must not pass through this process's own environment, where other threads and
    // later children would see them.
    EXPECT_STREQ(std::getenv("VT_PROC_TEST_REPLACE"), "parent");
    EXPECT_EQ(std::getenv("VT_PROC_TEST_NEW"), nullptr);
    ::unsetenv("VT_PROC_TEST_KEEP");
    ::unsetenv("VT_PROC_TEST_REPLACE");
}

TEST(RunProcess, ArgumentsArriveVerbatim) {
    const Lines args = {
        "-o",
        "--format=best[height<=720]",
        "https://example.org/watch?v=abc&list=x y",
        "it's \"quoted\"",
        "back\\slash\\",
        "$HOME `id` $(id) *",
        "Ümläut 日本語 😀",
        "",
        "  padded  ",
    };
    // The extra "sh" becomes $0; without it the first argument would be taken for the script's
    // name and be missing from "$@". printf repeats its format, so each argument comes out as one
    // line.
    std::vector<std::string> argv = {"/bin/sh", "-c", "printf '%s\\n' \"$@\"", "sh"};
    argv.insert(argv.end(), args.begin(), args.end());
    Lines out;
    vt::ProcessOptions opts;
    opts.on_stdout_line = [&](const std::string& line) { out.push_back(line); };
    vt::ProcessResult r = vt::run_process(argv, opts);
    ASSERT_TRUE(r.end.started()) << r.end.start_error;
    // Comparing line by line works because no argument here contains a newline; the empty one
    // arrives as an empty line.
    EXPECT_EQ(out, args);
}

// Runs `fn` on a helper thread; a hang fails the test and ends the binary
// instead of blocking the suite forever.
template <typename Fn>
void within(std::chrono::seconds limit, Fn fn) {
    struct State {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
    };
    // Shared with the helper thread, which may still be unlocking or notifying when this function
    // has already returned.
    auto state = std::make_shared<State>();
    std::thread([state, fn]() mutable {
        fn();
        std::lock_guard lock(state->m);
        state->done = true;
        state->cv.notify_all();
    }).detach();
    std::unique_lock lock(state->m);
    // The wait gives up the lock, so the helper can set the flag, and the predicate covers a
    // helper that finished before the wait began.
    if (!state->cv.wait_for(lock, limit, [&] { return state->done; })) {
        ADD_FAILURE() << "timed out: reading the pipes appears to be stuck";
        // _Exit() doesn't flush streams, so without this the failure message could be lost. It is
        // used because an ordinary exit would run the static destructors under a helper thread
        // that is still working.
        std::fflush(nullptr);
        std::_Exit(1);
    }
}

TEST(RunProcess, LargeOutputOnBothStreamsDoesNotDeadlock) {
    // 50 MiB of short lines on stdout while stderr floods at the same time:
    // a reader that drains one pipe at a time blocks the child forever.
    constexpr long kBytes = 50L * 1024 * 1024;
    // The flood on stderr runs in the background beside the one on stdout, and wait keeps the
    // shell alive until both are through.
    const std::string script = "yes 'error line' | head -n 300000 >&2 & yes 0123456789 | head -c " +
                               std::to_string(kBytes) + "; wait";
    struct Counts {
        std::size_t out_lines = 0, err_lines = 0, out_bytes = 0;
        vt::ProcessResult result;
    };
    auto counts = std::make_shared<Counts>();
    within(std::chrono::seconds(180), [counts, script] {
        vt::ProcessOptions opts;
        opts.keep_stderr = false;
        opts.on_stdout_line = [counts](const std::string& line) {
            ++counts->out_lines;
            // Adds back the newline that was removed from the line, so the sum can be compared
            // with the raw size.
            counts->out_bytes += line.size() + 1;
        };
        opts.on_stderr_line = [counts](const std::string& line) {
            // Counts whole lines only; one torn apart or mixed with another would be missing from
            // the 300,000.
            if (line == "error line") ++counts->err_lines;
        };
        counts->result = vt::run_process({"/bin/sh", "-c", script}, opts);
    });
    EXPECT_TRUE(counts->result.end.exited_with(0));
    EXPECT_EQ(counts->result.std_out.size(), static_cast<std::size_t>(kBytes));
    // Each line takes 11 bytes with its newline. 4,766,254 full lines make 52,428,794 bytes, and
    // the 6 left over form one more line.
    EXPECT_EQ(counts->out_lines, static_cast<std::size_t>(kBytes / 11 + 1));  // last line is cut short
    // One more than was sent, because the cut last line has no newline but was counted with one.
    EXPECT_EQ(counts->out_bytes, static_cast<std::size_t>(kBytes + 1));
    EXPECT_EQ(counts->err_lines, 300000u);
    EXPECT_TRUE(counts->result.std_err.empty());
}

// Lists the descriptor numbers under the shell's own process number. As a set, two lists compare
// equal whatever order they came in.
std::set<std::string> open_fds_of_child() {
    Captured r = run_sh("ls /proc/$$/fd");
    return {r.out.begin(), r.out.end()};
}

TEST(RunProcess, PipesOfOtherChildrenAreNotInherited) {
    if (!std::filesystem::exists("/proc/self/fd")) GTEST_SKIP() << "needs /proc";
    std::set<std::string> alone = open_fds_of_child();
    // Started while another child's pipes are open in this process.
    std::set<std::string> nested;
    vt::ProcessOptions opts;
    // Starts a second child from inside the first one's callback, when the first one's pipes are
    // certain to be open in this process.
    opts.on_stdout_line = [&](const std::string&) { nested = open_fds_of_child(); };
    vt::run_process({"/bin/sh", "-c", "echo go"}, opts);
    EXPECT_FALSE(alone.empty());
    // An extra number would be an inherited pipe end. A copy of a write end in another child would
    // keep the reader from ever seeing the end of the stream.
    EXPECT_EQ(nested, alone);
}

TEST(RunProcess, ParallelCallsAreIndependent) {
    constexpr int kThreads = 8;
    std::vector<std::thread> threads;
    // Sized before the threads start and never resized; each thread touches only its own element,
    // so no lock is needed.
    std::vector<Lines> outputs(kThreads);
    // -2 stands for a thread that never reported, as distinct from -1 for a child that didn't exit
    // normally.
    std::vector<int> codes(kThreads, -2);
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([i, &outputs, &codes] {
            vt::ProcessOptions opts;
            opts.on_stdout_line = [&, i](const std::string& line) { outputs[i].push_back(line); };
            // The number is passed as $0 and serves as both prefix and exit code: thread 3 must
            // get 3-1, 3-2, 3-3 and the code 3. A mix-up between calls would show in either.
            vt::ProcessResult r = vt::run_process(
                {"/bin/sh", "-c", "for n in 1 2 3; do echo \"$0-$n\"; done; exit $0", std::to_string(i)}, opts);
            codes[i] = r.end.kind == vt::ChildEnd::Kind::exited ? r.end.exit_code : -1;
        });
    }
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < kThreads; ++i) {
        std::string p = std::to_string(i);
        EXPECT_EQ(outputs[i], (Lines{p + "-1", p + "-2", p + "-3"}));
        EXPECT_EQ(codes[i], i);
    }
}

TEST(RunProcess, CallbackExceptionKillsChildAndPropagates) {
    vt::ProcessOptions opts;
    // Thrown on the first line, while the child is about to sleep for 100 seconds with its output
    // still open.
    opts.on_stdout_line = [](const std::string&) { throw std::runtime_error("stop"); };
    EXPECT_THROW(vt::run_process({"/bin/sh", "-c", "echo first; exec sleep 100"}, opts), std::runtime_error);
    // Reaching here means the sleeping child was killed and waited for.
}

#endif  // _WIN32

}  // namespace

#ifdef __linux__
// A program killed with SIGKILL while its child waits silently (no write
// to the closed pipe would end it): the child ends at once, and so does
// what the child started.
TEST(RunProcess, ChildrenEndWhenTheProgramIsKilled) {
    const vt::test::TempFolder folder;
    const std::filesystem::path pids = folder.path / "pids";
    // The forked copy plays the program that gets killed, while the test process survives to watch
    // what becomes of its children.
    const pid_t program = ::fork();
    // Must stop the test here: with -1 as the process number, the kill() below would signal every
    // process this user may signal.
    ASSERT_GE(program, 0);
    if (program == 0) {
        // $$ is the shell and $! the sleep it put in the background, so the file holds both
        // numbers on one line. Neither process writes to a pipe afterwards.
        vt::run_process({"/bin/sh", "-c", "sleep 100 & echo $$ $! > '" + pids.string() + "'; wait"});
        ::_exit(0);
    }
    std::string line;
    // Polls for up to 5 seconds, 200 times 25 ms. The shell creates the file before it fills it,
    // so an empty line means trying again.
    for (int i = 0; i < 200 && line.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        std::ifstream in(pids);
        std::getline(in, line);
    }
    ASSERT_FALSE(line.empty()) << "the child did not start";
    ::kill(program, SIGKILL);
    ::waitpid(program, nullptr, 0);
    // stoi() stops at the blank, so "4711 4712" gives 4711 for the shell, and the text behind the
    // blank gives 4712 for the sleep.
    const pid_t shell = std::stoi(line), sleeper = std::stoi(line.substr(line.find(' ') + 1));
    // In /proc the state letter follows the program name in parentheses, as in "4711 (sh) Z". A
    // process that no longer exists has no such file, so the text stays empty.
    auto gone = [](pid_t pid) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text;
        std::getline(stat, text);
        // Gone, or a zombie waiting for init.
        return text.empty() || text.find(") Z") != std::string::npos;
    };
    bool ended = false;
    // The end comes shortly after the kill and not together with it, so both processes get up to 3
    // seconds, 120 times 25 ms.
    for (int i = 0; i < 120 && !ended; ++i) {
        ended = gone(shell) && gone(sleeper);
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    EXPECT_TRUE(ended) << "still running 3 s after the program was killed";
    // Clears away what survived, so a failed run doesn't leave processes behind for 100 seconds.
    if (!ended) ::kill(sleeper, SIGKILL), ::kill(shell, SIGKILL);
}
#endif
