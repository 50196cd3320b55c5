// CreateProcessW, the command line, the environment block, pipes and the
// Job Object, against the stand-in engine.
#include "engine/process/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/utf8.h"
#include "tests/temp_folder.h"
#include "tests/windows/fake_engine.h"

namespace vt::test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

struct Outcome {
    Lines out;
    Lines err;
    ProcessResult result;
};

Outcome run_fake(const std::string& mode, std::vector<std::string> args = {},
             std::map<std::string, std::string> env = {}) {
    Outcome r;
    ProcessOptions opts;
    opts.env = std::move(env);
    opts.env["VT_FAKE_MODE"] = mode;
    opts.on_stdout_line = [&](const std::string& l) { r.out.push_back(l); };
    opts.on_stderr_line = [&](const std::string& l) { r.err.push_back(l); };
    args.insert(args.begin(), u8string_of(fake_engine_exe()));
    r.result = run_process(args, opts);
    return r;
}

TEST(WindowsProcess, EveryArgumentArrivesExactlyAsGiven) {
    const Lines args = {
        "",                          // empty: must still be an argument
        "zwei Worte",
        "tab\tinnen",
        "an\"f\xC3\xBChrung",        // quote inside
        "C:\\Pfad mit Leer\\",       // trailing backslash in a quoted argument
        "a\\\\\"b",                  // backslashes before a quote
        "\\\\server\\share",
        "100%",
        "%PATH%",                    // no shell: nothing expands
        "a&b|c<d>e^f",
        "--",
        "\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80",
        "\"",
        "ende\\\\",
    };
    Outcome r = run_fake("args", args);
    ASSERT_TRUE(r.result.end.started()) << r.result.end.start_error;
    EXPECT_TRUE(r.result.end.exited_with(0));
    EXPECT_EQ(r.out, args);
    EXPECT_TRUE(r.err.empty());
}

TEST(WindowsProcess, EnvironmentLinesAndExitStatus) {
    Outcome r = run_fake("echo-env", {}, {{"VT_FAKE_VALUE", "Gr\xC3\xBC\xC3\x9F" "e = \xE6\x97\xA5"}});
    ASSERT_TRUE(r.result.end.started()) << r.result.end.start_error;
    // CR LF from the child's text mode is gone from every line.
    EXPECT_EQ(r.out, (Lines{"Gr\xC3\xBC\xC3\x9F" "e = \xE6\x97\xA5", "eins", "zwei"}));
    EXPECT_EQ(r.err, Lines{"drei"});
    EXPECT_TRUE(r.result.end.exited_with(3));
    EXPECT_EQ(r.result.std_err, "drei\r\n") << "kept bytes are unchanged";

    // Names compare without case: a replaced variable is not doubled.
    r = run_fake("echo-env", {}, {{"vt_fake_value", "klein"}});
    EXPECT_EQ(r.out.at(0), "klein");
}

TEST(WindowsProcess, AMissingProgramIsReportedNotStarted) {
    const TempFolder folder;
    const fs::path& dir = folder.path;
    ProcessResult r = run_process({u8string_of(dir / "fehlt.exe"), "--version"});
    EXPECT_FALSE(r.end.started());
    // ERROR_FILE_NOT_FOUND, as a code: the words are the jobs layer's.
    EXPECT_EQ(r.end.start_error, std::error_code(2, std::system_category())) << r.end.start_error.message();
}

// Every way a child ends reads as its own kind, as on POSIX; both streams'
// lines arrive on the calling thread.
TEST(WindowsProcess, EachEndOfAChildReadsAsItsKind) {
    using Kind = ChildEnd::Kind;
    struct Case {
        const char* why;
        const char* mode;  // nullptr: a program that does not exist
        bool end_it;       // the program ends it once it said "bereit"
        Kind kind;
        int exit_code;
        unsigned crash_code;
    };
    const Case cases[] = {
        {"exit 0", "answer", false, Kind::exited, 0, 0},
        {"exit 3", "echo-env", false, Kind::exited, 3, 0},
        {"ended by the program", "ready-hang", true, Kind::ended, 0, 0},
        {"an access violation", "crash", false, Kind::crashed, 0, 0xC0000005u},
        {"cannot start", nullptr, false, Kind::not_started, 0, 0},
    };
    const TempFolder folder;
    const fs::path& dir = folder.path;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        auto group = std::make_shared<ChildGroup>();
        ProcessOptions opts;
        opts.group = group;
        if (c.mode) opts.env["VT_FAKE_MODE"] = c.mode;
        std::set<std::thread::id> threads;
        auto line = [&](const std::string& l) {
            threads.insert(std::this_thread::get_id());
            if (c.end_it && l == "bereit") end_child_group(group);
        };
        opts.on_stdout_line = line;
        opts.on_stderr_line = line;
        const fs::path exe = c.mode ? fake_engine_exe() : dir / "fehlt.exe";
        const ProcessResult r = run_process({u8string_of(exe)}, opts);
        EXPECT_EQ(r.end.kind, c.kind);
        EXPECT_EQ(r.end.exit_code, c.exit_code);
        EXPECT_EQ(r.end.crash_code, c.crash_code) << std::hex << r.end.crash_code;
        if (c.kind == Kind::not_started) {
            EXPECT_EQ(r.end.start_error, std::error_code(2, std::system_category()));
        } else {
            EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()}) << "lines arrive here only";
        }
    }
}

// A child that answers each request line (as the file checker does): the
// caller writes while run_process() waits on another thread, each answer
// comes back before the next request, and closing the input ends the child.
// A write to a child that has gone, or that closed its input while it
// runs, says so instead of blocking.
TEST(WindowsProcess, AnInputPipeCarriesRequestsWhileTheChildRuns) {
    auto input = std::make_shared<ChildInput>();
    EXPECT_FALSE(input->write("früh\n")) << "no child yet";
    std::mutex m;
    std::condition_variable cv;
    Lines answers;
    ProcessOptions opts;
    opts.input = input;
    opts.env["VT_FAKE_MODE"] = "answer";
    opts.on_stdout_line = [&](const std::string& line) {
        std::lock_guard lock(m);
        answers.push_back(line);
        cv.notify_all();
    };
    ProcessResult result;
    std::thread child([&] { result = run_process({u8string_of(fake_engine_exe())}, opts); });
    auto wait_for = [&](std::size_t n) {
        std::unique_lock lock(m);
        return cv.wait_for(lock, std::chrono::seconds(30), [&] { return answers.size() >= n; });
    };
    ASSERT_TRUE(wait_for(1));
    for (const std::string& request : Lines{"a b", "Übergröße", "", std::string(3000, 'x')}) {
        const std::size_t before = answers.size();
        ASSERT_TRUE(input->write(request + "\n"));
        ASSERT_TRUE(wait_for(before + 1));
        std::lock_guard lock(m);
        EXPECT_EQ(answers.back(), "<" + request + ">");
    }
    input->close();
    child.join();
    EXPECT_TRUE(result.end.exited_with(0));
    EXPECT_EQ(answers.back(), "ende");
    EXPECT_FALSE(input->write("danach\n"));

    auto closed = std::make_shared<ChildInput>();
    ProcessOptions quick;
    quick.input = closed;
    quick.env["VT_FAKE_MODE"] = "close-input";
    bool wrote = true;
    quick.on_stdout_line = [&](const std::string&) { wrote = closed->write(std::string(1 << 20, 'x')); };
    const ProcessResult r = run_process({u8string_of(fake_engine_exe())}, quick);
    EXPECT_TRUE(r.end.exited_with(0));
    EXPECT_FALSE(wrote);
}

TEST(WindowsProcess, ACallbackExceptionEndsTheEngineAndItsChild) {
    const TempFolder folder;
    const fs::path& dir = folder.path;
    fs::path pidfile = dir / "pids";
    ProcessOptions opts;
    opts.env = {{"VT_FAKE_MODE", "spawn-hang"}, {"VT_FAKE_PIDFILE", u8string_of(pidfile)}};
    opts.on_stdout_line = [](const std::string& line) {
        if (line == "bereit") throw std::runtime_error("genug");
    };
    EXPECT_THROW(run_process({u8string_of(fake_engine_exe())}, opts), std::runtime_error);
    SpawnedPair pids;
    ASSERT_TRUE(read_pidfile(pidfile, pids));
    EXPECT_TRUE(process_ends(pids.engine, std::chrono::seconds(5)));
    EXPECT_TRUE(process_ends(pids.child, std::chrono::seconds(5))) << "the job ends the engine's own child too";
}

}  // namespace
}  // namespace vt::test
