// The argument lists a download run builds from each choice the window
// offers, given to the real engine (the one first on the PATH) against the
// loopback media server: the engine takes every list and reads each choice
// as it is meant. Nothing is downloaded: the engine only chooses
// (--simulate) and prints one line of the test's own about what it chose.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>

#include "base/utf8.h"
#include "engine/ytdlp/engine.h"
#include "engine/ytdlp/locate.h"
#include "engine/ytdlp/ytdlp_args.h"
#include "jobs/engine_options.h"
#include "jobs/tables.h"
#include "tests/temp_folder.h"

namespace vt::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kChosen = "[chosen] ";

class EngineChoices : public ::testing::Test {
protected:
    void SetUp() override {
        const char* server_dir = std::getenv("VT_TEST_SERVER_DIR");
        std::ifstream port_file(fs::path(server_dir ? server_dir : "") / "port");
        std::string port;
        if (!(port_file >> port)) GTEST_SKIP() << "no media server (run through ctest)";
        base_ = "http://127.0.0.1:" + port;
        const char* path_var = std::getenv("PATH");
        engine_.exe = locate_engine({}, path_var ? path_var : "");
        ASSERT_FALSE(engine_.exe.empty()) << "no engine on the PATH";
        // A home of its own: no browser store of the machine's user is read.
        engine_.env["HOME"] = u8string_of(home_.path);
        engine_.env["XDG_CONFIG_HOME"] = u8string_of(home_.path / ".config");
    }

    // The engine's answer to the run's arguments for `choices` on `link`,
    // asked only to choose.
    Engine::PlainResult simulate(const RunChoices& choices, const std::string& link) const {
        EngineOptions o = build_item_opts(choices, std::nullopt, FfmpegPlace{});
        o.set(opt::VideoMarkers{});  // as a run adds them
        std::vector<std::string> args = download_args(o, {link});
        const auto at = std::find(args.begin(), args.end(), "--");
        args.insert(at, {"--simulate", "--print", std::string("video:") + kChosen + "%(height)s %(vcodec)s %(ext)s"});
        return engine_.run_plain(args);
    }

    RunChoices choices(const std::string& quality, const std::string& format,
                       const std::string& browser = BROWSERS[0]) const {
        return {home_.path / "Videos", quality, format, cookies_from_browser_label(browser), ""};
    }

    static std::string chosen(const Engine::PlainResult& r) {
        const std::size_t at = r.std_out.find(kChosen);
        if (at == std::string::npos) return {};
        const std::size_t start = at + std::string(kChosen).size();
        return r.std_out.substr(start, r.std_out.find('\n', start) - start);
    }

    TempFolder home_;
    Engine engine_;
    std::string base_;
};

// Every quality and format: the engine takes the list, and of the master
// playlist's 360, 720 and 1080 line variants it takes the highest the
// quality allows, to be merged into MP4, or for MP3 the sound alone.
TEST_F(EngineChoices, EachQualityAndFormatPicksWhatItSays) {
    const std::map<std::string, std::string> video = {
        {"Beste verfügbare Qualität", "1080"}, {"1080p", "1080"}, {"720p", "720"}, {"480p", "360"}, {"360p", "360"}};
    for (const char* quality : QUALITIES) {
        for (const char* format : FORMATS) {
            SCOPED_TRACE(std::string(quality) + " / " + format);
            const auto r = simulate(choices(quality, format), base_ + "/hls/master.m3u8");
            ASSERT_TRUE(r.end.exited_with(0)) << r.std_out;
            const std::string got = chosen(r);
            if (is_audio_format(format)) {
                EXPECT_EQ(got.rfind("NA none ", 0), 0u) << got;
            } else {
                ASSERT_TRUE(video.count(quality)) << "a quality the window offers without an expectation here";
                EXPECT_EQ(got.substr(0, got.find(' ')), video.at(quality)) << got;
                EXPECT_EQ(got.substr(got.rfind(' ') + 1), "mp4") << got;
            }
        }
    }
}

// Every browser the window offers is one the engine knows: it goes looking
// for that browser's store (and, in this empty home, finds none), rather
// than refusing the option. cookies.py in 2023.03.04, 2025.04.30 and
// 2026.08.19: "raise FileNotFoundError(f'could not find {browser_name}
// cookies database in ..." (Firefox's the same words with its own name).
TEST_F(EngineChoices, EachBrowserIsOneTheEngineReads) {
    for (const char* label : BROWSERS) {
        SCOPED_TRACE(label);
        const BrowserCookies browser = cookies_from_browser_label(label);
        const auto r = simulate(choices(QUALITIES[0], FORMATS[0], label), base_ + "/clip.mp4");
        if (!browser) {
            EXPECT_TRUE(r.end.exited_with(0)) << r.std_out;
            continue;
        }
        ASSERT_EQ(browser->size(), 1u);
        EXPECT_TRUE(r.end.exited_with(1)) << r.std_out;
        EXPECT_NE(r.std_out.find("could not find " + browser->front() + " cookies database"), std::string::npos)
            << r.std_out;
    }
}

// A link that begins with "-" is a link to the engine, never one of its
// options: "--version" is refused as a link instead of printing a version.
TEST_F(EngineChoices, ALinkThatLooksLikeAnOptionIsALink) {
    const auto r = simulate(choices(QUALITIES[0], FORMATS[0]), "--version");
    EXPECT_TRUE(r.end.exited_with(1)) << r.std_out;
    EXPECT_NE(r.std_out.find("'--version' is not a valid URL"), std::string::npos) << r.std_out;
}

}  // namespace
}  // namespace vt::test
