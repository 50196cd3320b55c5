// The engine fetched over real HTTPS from a loopback server in the release
// host's layout (tests/fixtures/release_server.py, started by CTest; its
// self-signed certificate is the only one trusted here, its throw-away key
// the only one whose signature counts): which tag is taken, what is placed,
// and that nothing is changed on any failed check, failure or stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>

#include "base/utf8.h"
#include "jobs/engine_setup/engine_fetch.h"
#include "jobs/job_control.h"
#include "jobs/texts/engine_fetch_texts.h"
#include "jobs/texts/system_texts.h"
#include "tests/loopback_release.h"
#include "tests/temp_folder.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

std::string read_all(const fs::path& p) { return test::file_text(p); }

// The server, and the release file of `tag` as it sends it.
struct ReleaseServer : test::LoopbackServer {
    // The tag is added as a last line, so the files of two tags differ and a test can tell from
    // the content which release was placed. VT_RELEASE_SERVED_FILE must name the file the server
    // starts from.
    std::string served(const std::string& tag) const {
        return read_all(u8path_of(std::getenv("VT_RELEASE_SERVED_FILE"))) + "\n# release " + tag + "\n";
    }
};

// The tag the server's "ok" release leads to. The default of `Case::tag` below repeats it, so the
// two have to change together.
const char* const LATEST = "2026.08.19";

// Sorted, because a directory iterator promises no order. Names with a leading dot are listed too,
// so a temporary file left behind shows up in the comparisons.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(u8string_of(e.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

class EngineFetch : public ::testing::Test {
protected:
    // A skip in SetUp keeps the test's body from running, so no test below needs to ask for the
    // server again.
    void SetUp() override {
        if (!server.running()) GTEST_SKIP() << "VT_RELEASE_SERVER_DIR names no running release server";
    }
    ReleaseServer server;
};

// Each row offers one release to a folder that already holds an engine. The result must name the
// failure and, where a transfer failed, the item it was fetching; the folder must hold either the
// whole new file or the untouched old one.
TEST_F(EngineFetch, PlacesOnlyASignedFileOfOneTag) {
    // The row "over the size limit" sets 4096 bytes as its limit and tests something only if the
    // file is larger than that.
    ASSERT_GT(server.served(LATEST).size(), 8192u);
    struct Case {
        const char* why;
        EngineRelease release;
        FetchFailure failure;
        HttpFailure http = HttpFailure::none;
        int status = 0;
        ReleaseItem item = ReleaseItem::file;
        // A result keeps its tag even when a later step fails. It is empty only in the rows that
        // fail before a tag is known: the host names none, or its certificate is refused at the
        // first request.
        const char* tag = "2026.08.19";  // the tag taken
        bool held = false;
    };
    EngineRelease small = server.release("ok");
    small.max_bytes = 4096;  // the file is larger: stands for 200 MB
    // The server signs here as for "ok"; it is the key pinned on our side that differs. The row
    // "signed by another key" is the reverse, and both must end as `signature_other_key`.
    const EngineRelease stranger = server.release("ok", true, "other.gpg");
    // Two rows look alike but fail at different checks: with "changed" the sums no longer fit
    // their signature, while with "bad-sum" the signature holds and the file does not fit the
    // sums.
    const Case cases[] = {
        {"the file, its signed sums and the lock lines that hold nothing", server.release("ok"), FetchFailure::none},
        {"a release without lock lines", server.release("no-spec"), FetchFailure::none},
        {"sent on to another https host, as the release host does", server.release("redirect"), FetchFailure::none},
        {"held back by a lock line", server.release("locked"), FetchFailure::none, {}, 0, {}, "2025.10.22", true},
        {"the latest tag moves on between the requests", server.release("moving"), FetchFailure::none},
        {"the sums without a signature", server.release("no-sig"), FetchFailure::signature_missing},
        {"signed by another key", server.release("other-key"), FetchFailure::signature_other_key},
        {"a key pinned that did not sign", stranger, FetchFailure::signature_other_key},
        {"a signature cut short", server.release("bad-sig"), FetchFailure::signature_damaged},
        {"the sums changed after signing", server.release("changed"), FetchFailure::signature_bad},
        {"a file that is not the one the sums name", server.release("bad-sum"), FetchFailure::checksum_mismatch},
        {"sums without a line for the file", server.release("no-name"), FetchFailure::not_in_sums},
        {"the host names no tag", server.release("no-tag"), FetchFailure::no_tag, {}, 0, {}, ""},
        {"the file is gone", server.release("gone"), FetchFailure::download, HttpFailure::http_status, 404},
        {"the body ends before its length", server.release("cut"), FetchFailure::download, HttpFailure::cut_short},
        {"over the size limit", small, FetchFailure::download, HttpFailure::too_large},
        {"sent on to plain http", server.release("to-http"), FetchFailure::download, HttpFailure::redirect_not_https},
        {"a certificate nobody vouches for", server.release("ok", false), FetchFailure::download, HttpFailure::tls, 0,
         ReleaseItem::latest, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        test::TempFolder folder;
        // An engine already there is replaced only by a checked file.
        std::ofstream(folder.path / c.release.placed_name) << "the old engine";
        HttpStop stop;
        std::vector<int> percents;
        // The last argument is the version of the engine already there. It equals no tag in the
        // table, so no row can end early as "current".
        const EngineFetchResult r =
            fetch_engine(c.release, folder.path, stop, [&](int p) { percents.push_back(p); }, "2025.04.30");
        EXPECT_EQ(r.failure, c.failure) << r.http.detail;
        EXPECT_EQ(r.http.failure, c.http) << r.http.detail;
        // 0 stands for "not compared": only the row with the 404 sets a status.
        if (c.status) {
            EXPECT_EQ(r.http.status, c.status);
        }
        // The item tells which transfer failed, so it is compared only where one did.
        if (c.failure == FetchFailure::download) {
            EXPECT_EQ(r.item, c.item);
        }
        EXPECT_EQ(r.tag, c.tag);
        EXPECT_EQ(r.held, c.held);
        // The temporary file has to be gone as well, after a success just as after a failure.
        EXPECT_EQ(names_in(folder.path), std::vector<std::string>{c.release.placed_name}) << "nothing else is left";
        const fs::path engine = folder.path / c.release.placed_name;
        if (c.failure == FetchFailure::none) {
            EXPECT_TRUE(r.placed);
            EXPECT_FALSE(r.current);
            EXPECT_EQ(r.before, "2025.04.30");
            EXPECT_EQ(r.engine, engine);
            // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both files in full when
            // they differ.
            EXPECT_TRUE(read_all(engine) == server.served(c.tag)) << "the file of the tag taken, whole";
            EXPECT_FALSE(percents.empty());
            EXPECT_EQ(percents.back(), 100);
#ifndef _WIN32
            // The expected mode is 755: the owner may do everything, all others read and run. The
            // mask drops the bits beyond those nine.
            EXPECT_EQ(fs::status(engine).permissions() & fs::perms::all,
                      fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                          fs::perms::others_read | fs::perms::others_exec);
#endif
        } else {
            EXPECT_FALSE(r.placed);
            EXPECT_EQ(read_all(engine), "the old engine");
        }
    }
}

TEST_F(EngineFetch, AnEngineOfTheTagTakenIsCurrentAndNothingIsFetched) {
    struct Case {
        const char* why;
        const char* prefix;
        const char* beside;  // the version of the engine already there
        bool current;
        bool held;
    } cases[] = {
        {"the latest release", "ok", "2026.08.19", true, false},
        {"the release a lock line holds this system to", "locked", "2025.10.22", true, true},
        {"held back, but older still: renewed to the held release", "locked", "2025.04.30", false, true},
        {"a newer tag than the engine's", "ok", "2025.10.22", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        test::TempFolder folder;
        const EngineRelease release = server.release(c.prefix);
        // The file is plain text and could not name a version, so the decision rests on `beside`,
        // handed over as the last argument.
        std::ofstream(folder.path / release.placed_name) << "the engine there";
        HttpStop stop;
        // Progress is reported for the engine's file only, so a callback that was never called
        // shows that the file was not fetched.
        bool progressed = false;
        const EngineFetchResult r = fetch_engine(release, folder.path, stop, [&](int) { progressed = true; }, c.beside);
        EXPECT_TRUE(r.ok()) << r.http.detail;
        EXPECT_EQ(r.current, c.current);
        EXPECT_EQ(r.held, c.held);
        EXPECT_EQ(r.placed, !c.current);
        EXPECT_EQ(progressed, !c.current) << "the file is fetched only when it is not there";
        if (c.current) {
            EXPECT_EQ(r.version, c.beside);
            EXPECT_EQ(read_all(folder.path / release.placed_name), "the engine there");
        } else {
            // `r.tag` and not LATEST: the row that is held back gets the file of 2025.10.22.
            EXPECT_EQ(read_all(folder.path / release.placed_name), server.served(r.tag));
        }
        EXPECT_EQ(names_in(folder.path), std::vector<std::string>{release.placed_name});
    }
}

TEST_F(EngineFetch, AFolderThatCannotBeWrittenChangesNothing) {
    test::TempFolder folder;
    // Root may write anywhere: a folder below a file cannot be written by anyone.
    std::ofstream(folder.path / "eine-datei") << "x";
    // The parent is a regular file, so this folder can neither exist nor be created.
    const fs::path base = folder.path / "eine-datei" / "programm";
    HttpStop stop;
    // The progress callback may be empty, and the version of an engine already there may be left
    // out.
    const EngineFetchResult r = fetch_engine(server.release("ok"), base, stop, {});
    EXPECT_EQ(r.failure, FetchFailure::folder_not_writable);
    EXPECT_EQ(r.folder, base);
    EXPECT_EQ(names_in(folder.path), std::vector<std::string>{"eine-datei"});
    // The text names the system's cause in German: here not a lack of rights.
    ASSERT_TRUE(r.system_error);
    const std::string text = engine_fetch_outcome_text(r).str();
    EXPECT_NE(text.find(system_reason(r.system_error)), std::string::npos) << text;
    EXPECT_FALSE(system_reason(r.system_error).empty()) << r.system_error.value();
    // That sentence belongs to a lack of rights. It would send the user after the wrong cause
    // here, where the path itself is impossible.
    EXPECT_EQ(text.find("darf dort nicht schreiben"), std::string::npos) << text;
}

// The window's road: ending the job stops the transfer of its fetch.
TEST_F(EngineFetch, EndingTheJobEndsAStalledTransferAtOnceAndLeavesNothing) {
    test::TempFolder folder;
    JobControl jobs(Engine{});
    const Job job = jobs.start_job();
    std::promise<void> started;
    // A promise can be fulfilled only once and a second `set_value` throws, while progress may be
    // reported many times.
    bool told = false;
    // It needs a thread of its own: a deferred call would start only at `get()`, and the wait
    // below would run out. The future is also destroyed before the folder and the promise, and
    // waits for the thread, so a failed ASSERT leaves no call using dead objects.
    auto fetch = std::async(std::launch::async, [&] {
        return run_engine_fetch(job, server.release("stall"), folder.path, [&](int percent) {
            // Above 0 percent some of the file has arrived, so its temporary file must exist by
            // the time the promise is kept.
            if (percent > 0 && !told) {
                told = true;
                started.set_value();
            }
        });
    });
    // A third of the file arrives, then the server says nothing for ten minutes;
    // the transfer itself would give up only after a minute.
    ASSERT_EQ(started.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_FALSE(names_in(folder.path).empty()) << "the temporary file is being written";
    jobs.end_job();
    // 15 seconds are well below the minute after which the transfer gives up by itself, so
    // returning in time can only come from the stop.
    ASSERT_EQ(fetch.wait_for(std::chrono::seconds(15)), std::future_status::ready) << "the stop did not end it";
    const EngineFetchResult r = fetch.get();
    EXPECT_EQ(r.failure, FetchFailure::stopped);
    EXPECT_TRUE(names_in(folder.path).empty());

    // A stopped job starts no transfer at all.
    EXPECT_EQ(fetch_engine(server.release("ok"), folder.path, *job.http_stop, {}).failure, FetchFailure::stopped);
    EXPECT_TRUE(names_in(folder.path).empty());
}

TEST_F(EngineFetch, AnOldTemporaryFileIsRemovedByTheNextFetch) {
    test::TempFolder folder;
    // Left-overs are known by their name, not by who wrote them: this one goes, and the user's
    // file beside it stays.
    std::ofstream(folder.path / ".yt-dlp-12345.part") << "left by a killed program";
    std::ofstream(folder.path / "notizen.txt") << "the user's";
    HttpStop stop;
    const EngineFetchResult r = fetch_engine(server.release("ok"), folder.path, stop, {});
    EXPECT_TRUE(r.ok()) << r.http.detail;
    // The list is sorted, so "notizen.txt" has to stand before the engine's name.
    EXPECT_EQ(names_in(folder.path), (std::vector<std::string>{"notizen.txt", r.engine.filename().string()}));
}

}  // namespace
}  // namespace vt
