// The engine that set-up installs, for real but kept off the network: a
// proxy on a closed loopback port refuses every connection it tries.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "engine/ytdlp/ytdlp_version.h"
#include "jobs/engine_setup/engine_update.h"
#include "jobs/texts/engine_fetch_texts.h"
#include "tests/gui_support.h"

namespace vt::test {
namespace {

// The window's context with the real engine, its children's proxies on a
// closed port.
FrameContext off_the_network(const TempRoot& root) {
    FrameContext context = root.context;
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        context.engine.env[name] = "http://127.0.0.1:9";
    context.engine.env["no_proxy"] = "";
    context.engine.env["NO_PROXY"] = "";
    return context;
}

// The engine on this machine (Debian's, or the one first on the PATH)
// answers `--version` with a version that is read.
TEST(EndToEndEngine, ItsVersionIsRead) {
    TempRoot root;
    ASSERT_FALSE(root.context.engine.exe.empty()) << "no engine";
    const std::string answer = ask_engine_version(root.context.engine);
    const std::optional<EngineVersion> version = read_engine_version(answer);
    ASSERT_TRUE(version) << answer;
    EXPECT_EQ(answer.rfind(version->text, 0), 0u) << answer;
}

TEST(EndToEndEngine, UpdatingDebiansEngineWithoutNetwork) {
    TempRoot root;
    ASSERT_FALSE(root.context.engine.exe.empty()) << "no engine";
    FrameUnderTest t(off_the_network(root));
    t.statuses.clear();
    t.click(t.frame->update_btn);
    ASSERT_TRUE(wait_until([&] { return t.frame->update_btn->IsEnabled(); }, std::chrono::seconds(60)));
    pump();
    // Debian's engine is not asked to replace itself: the button fetches the
    // release into the program's folder instead (here from an address where
    // nothing listens).
    EngineFetchResult offline;
    offline.folder = root.paths().BASE_DIR;
    offline.failure = FetchFailure::download;
    offline.http.failure = HttpFailure::no_connection;
    EXPECT_EQ(t.statuses, (std::vector<std::string>{engine_fetch_start_text().str(), engine_fetch_outcome_text(offline).str()}));
    EXPECT_FALSE(std::filesystem::exists(root.paths().BASE_DIR / "yt-dlp"));
}

TEST(EndToEndEngine, AnXLinkIsSupported) {
    TempRoot root;
    FrameUnderTest t(off_the_network(root));
    t.frame->url_ctrl->SetValue("https://x.com/i/status/123");
    t.click(t.frame->weiter_btn);
    ASSERT_TRUE(wait_until([&] { return t.frame->weiter_btn->IsEnabled(); }, std::chrono::seconds(60)));
    pump();
    const std::string status = t.status();
    EXPECT_EQ(status.find("Dieser Link wird nicht unterstützt."), std::string::npos) << status;
    EXPECT_EQ(status.rfind("Fehler beim Analysieren: Keine Verbindung zum Server.", 0), 0u) << status;
}

}  // namespace
}  // namespace vt::test
