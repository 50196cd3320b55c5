// The engine that set-up installs, for real but kept off the network: a
// proxy on a closed loopback port refuses every connection it tries; or
// pointed at the loopback media server (tests/fixtures), where a site's
// answers are played.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <tuple>

#include "jobs/engine_setup/engine_age.h"
#include "jobs/engine_setup/engine_update.h"
#include "jobs/texts/engine_fetch_texts.h"
#include "jobs/texts/run_texts.h"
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

TEST(EndToEndEngine, UpdatingDebiansEngineWithoutNetwork) {
    TempRoot root;
    ASSERT_FALSE(root.context.engine.exe.empty()) << "no engine";
    FrameUnderTest t(off_the_network(root));
    t.statuses.clear();
    t.click(t.frame->update_btn);
    ASSERT_TRUE(wait_until([&] { return t.frame->update_btn->IsEnabled(); }, std::chrono::seconds(60)));
    pump();
    // Debian's engine cannot replace itself and is not asked to: the button
    // fetches a release into the program's folder instead (here from an
    // address where nothing listens).
    EngineFetchResult offline;
    offline.folder = root.paths().BASE_DIR;
    offline.failure = FetchFailure::download;
    offline.http.failure = HttpFailure::no_connection;
    EXPECT_EQ(t.statuses, (std::vector<std::string>{engine_fetch_start_text(), engine_fetch_outcome_text(offline)}));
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

// The loopback media server's address and folder, as ctest passes them;
// empty when it does not run.
std::string media_server(std::filesystem::path* media = nullptr) {
    const char* dir = std::getenv("VT_TEST_SERVER_DIR");
    std::ifstream port_file(std::filesystem::path(dir ? dir : "") / "port");
    std::string port;
    if (!(port_file >> port)) return {};
    if (const char* m = std::getenv("VT_TEST_MEDIA_DIR"); media && m) *media = m;
    return "http://127.0.0.1:" + port;
}

// Waits until the window knows the engine's age, as it does before a user
// has pasted a link: an engine older than 90 days shows its note, and its
// failures are told with the engine's age in mind.
void wait_for_engine_age(FrameUnderTest& t, const Engine& engine) {
    const auto release = engine_release_date(ask_engine_version(engine));
    const std::chrono::year_month_day today{std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())};
    const CivilDate now{static_cast<int>(today.year()), static_cast<unsigned>(today.month()),
                        static_cast<unsigned>(today.day())};
    if (release && engine_outdated(*release, now)) {
        ASSERT_TRUE(wait_until([&] { return t.status().rfind("Bereit. Hinweis: ", 0) == 0; })) << t.status();
    }
}

// A server that answers "429 Too Many Requests": the engine's line (its
// wording differs between 2023.03.04 and 2025.04.30) becomes the sentence
// that says to wait, in the analysis and for a video of a run.
TEST(EndToEndEngine, ARateLimitSaysToWaitAndThatCookiesHelp) {
    std::filesystem::path media;
    const std::string base = media_server(&media);
    if (base.empty()) GTEST_SKIP() << "no media server (run through ctest)";
    const std::string sentence =
        "Die Seite lässt gerade keine weiteren Abrufe zu (HTTP 429, zu viele Anfragen). Bitte einige Minuten warten "
        "und es dann erneut versuchen; mit Cookies (Alt+B oder Alt+C) klappt es oft.";
    TempRoot root;
    ASSERT_FALSE(root.context.engine.exe.empty()) << "no engine";
    FrameUnderTest t;
    wait_for_engine_age(t, root.context.engine);
    t.frame->url_ctrl->SetValue(base + "/busy/clip.mp4");
    t.click(t.frame->weiter_btn);
    ASSERT_TRUE(wait_until([&] { return t.frame->weiter_btn->IsEnabled(); }, std::chrono::seconds(60)));
    pump();
    EXPECT_EQ(t.status(), "Fehler beim Analysieren: " + sentence);

    // A feed lists the video without asking for it; the run meets the limit.
    const std::string feed = "busy_" + root.root.filename().string() + ".rss";
    std::ofstream(media / feed) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel>"
                                   "<title>Feed</title><link>{BASE}/</link><description>d</description>\n"
                                   "<item><title>Gebremst</title><link>{BASE}/busy/a.mp4</link>"
                                   "<guid>{BASE}/busy/a.mp4</guid></item>\n</channel></rss>\n";
    t.frame->url_ctrl->SetValue(base + "/" + feed);
    t.click(t.frame->weiter_btn);
    ASSERT_TRUE(wait_until([&] { return t.frame->download_btn->IsEnabled(); }, std::chrono::seconds(60))) << t.status();
    std::filesystem::remove(media / feed);
    t.frame->output_picker->SetPath(wx_path(root.root / "ziel"));
    t.statuses.clear();
    t.click(t.frame->download_btn);
    ASSERT_TRUE(wait_until([&] { return t.frame->download_btn->IsEnabled(); }, std::chrono::seconds(120)));
    pump();
    EXPECT_NE(std::find(t.statuses.begin(), t.statuses.end(), "Fehler bei 'Gebremst': " + sentence), t.statuses.end())
        << ::testing::PrintToString(t.statuses);
    // The title gives way where the row is too narrow for both.
    const std::string label = utf8(t.frame->video_list->GetString(0));
    EXPECT_EQ(label.rfind("Gebr", 0), 0u) << label;
    EXPECT_TRUE(label.ends_with(" \u2013 Fehler: " + sentence)) << label;
    EXPECT_TRUE(t.frame->video_list->IsChecked(0)) << "left for another try";
    EXPECT_EQ(t.status(), with_retry_hint("Download abgeschlossen. 1 Video(s) verarbeitet, davon 1 fehlgeschlagen.", true));
}

}  // namespace
}  // namespace vt::test
