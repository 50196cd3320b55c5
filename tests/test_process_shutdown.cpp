// shutdown_children() is global and one-way, so it has a binary of its own.
#include "engine/process/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <future>
#include <mutex>
#include <string>

#ifndef _WIN32

namespace {

TEST(ShutdownChildren, EndsRunningChildWithItsGrandchildrenThenRefuses) {
    std::promise<std::string> grandchild_pid;
    std::once_flag once;
    // The background sleep inherits stdout, so run_process can only return
    // once that grandchild is gone too.
    auto running = std::async(std::launch::async, [&] {
        vt::ProcessOptions opts;
        opts.on_stdout_line = [&](const std::string& line) {
            std::call_once(once, [&] { grandchild_pid.set_value(line); });
        };
        return vt::run_process({"/bin/sh", "-c", "sleep 100 & echo $!; sleep 100; wait"}, opts);
    });
    auto pid_future = grandchild_pid.get_future();
    ASSERT_EQ(pid_future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_FALSE(pid_future.get().empty());

    vt::shutdown_children();
    ASSERT_EQ(running.wait_for(std::chrono::seconds(30)), std::future_status::ready)
        << "child or grandchild survived shutdown_children()";
    vt::ProcessResult ended = running.get();
    EXPECT_EQ(ended.end.kind, vt::ChildEnd::Kind::ended) << "ended by the program, not a crash";

    vt::ProcessResult refused = vt::run_process({"/bin/sh", "-c", "echo should not run"});
    EXPECT_FALSE(refused.end.started());
    EXPECT_EQ(refused.end.start_error, std::errc::operation_canceled);
    EXPECT_TRUE(refused.std_out.empty());

    vt::shutdown_children();  // again: harmless
}

}  // namespace

#endif  // _WIN32

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
