// shutdown_children() is global and one-way, so it has a binary of its own:
// on Windows it ends the engine's whole job, its own children included.
#include "engine/process/process.h"

#include <gtest/gtest.h>

#include <future>

#include "base/utf8.h"
#include "tests/temp_folder.h"
#include "tests/windows/fake_engine.h"

namespace vt::test {
namespace {

namespace fs = std::filesystem;

TEST(ShutdownChildren, EndsTheRunningEngineWithItsChildThenRefuses) {
    const TempFolder folder;
    const fs::path& dir = folder.path;
    const std::string exe = u8string_of(fake_engine_exe());

    ProcessOptions opts;
    opts.env = {{"VT_FAKE_MODE", "spawn-hang"}, {"VT_FAKE_PIDFILE", u8string_of(dir / "pids")}};
    // run_process() blocks until the child ends, so it runs on a thread of its own. The lambda
    // holds exe and opts by reference; both are declared before the future, whose destructor waits
    // for the call, so they outlive it.
    auto running = std::async(std::launch::async, [&] { return run_process({exe}, opts); });
    SpawnedPair pids;
    // Both process ids must be known before the shutdown: a start that came after it would be
    // refused, and nothing would be running to end.
    ASSERT_TRUE(wait_for_pidfile(dir / "pids", pids));

    shutdown_children();
    ASSERT_EQ(running.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "run_process returned";
    ProcessResult ended = running.get();
    EXPECT_EQ(ended.end.kind, ChildEnd::Kind::ended) << "ended by the program, not a crash";
    // The collected output keeps the child's CR LF.
    EXPECT_EQ(ended.std_out, "bereit\r\n");
    EXPECT_TRUE(process_ends(pids.engine, std::chrono::seconds(5)));
    EXPECT_TRUE(process_ends(pids.child, std::chrono::seconds(5)));

    // The earlier shutdown still holds here, so this start fails with operation_canceled and no
    // process is made.
    ProcessResult refused = run_process({exe, "--version"});
    EXPECT_FALSE(refused.end.started());
    EXPECT_EQ(refused.end.start_error, std::errc::operation_canceled);
}

}  // namespace
}  // namespace vt::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
