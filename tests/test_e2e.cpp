// End to end: the real window drives the real yt-dlp and ffmpeg against the
// loopback media server (tests/fixtures), and the files on disk are checked
// with ffprobe.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <set>
#include <sstream>

#include "jobs/texts/german.h"
#include "jobs/program_paths.h"
#include "base/utf8.h"
#include "engine/process/process.h"
#include "jobs/analysis.h"
#include "jobs/archive.h"
#include "jobs/engine_setup/engine_age.h"
#include "jobs/engine_setup/engine_update.h"
#include "jobs/run/delivery.h"
#include "jobs/texts/analysis_texts.h"
#include "jobs/texts/failures.h"
#include "jobs/texts/delivery_texts.h"
#include "jobs/texts/run_texts.h"
#include "tests/gui_support.h"

namespace vt::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// std::getenv returns null for an unset variable, and building a std::string from null is
// undefined, so unset becomes an empty string. A variable that is set to nothing looks the same to
// callers.
std::string env_or_empty(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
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

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        std::ifstream port_file(fs::path(env_or_empty("VT_TEST_SERVER_DIR")) / "port");
        std::string port;
        // The extraction fails for a missing file as well as for an empty one. A skip in SetUp
        // also keeps the test body from running, so no test sees an empty base_ or a null root_.
        if (!(port_file >> port)) GTEST_SKIP() << "no media server (run through ctest)";
        base_ = "http://127.0.0.1:" + port;
        media_ = env_or_empty("VT_TEST_MEDIA_DIR");
        // Made after the skip check, so a skipped test sets up no folders. out_ is only a path at
        // this point; nothing here creates the folder, and some tests rely on it being absent.
        root_ = std::make_unique<TempRoot>();
        out_ = root_->root / "downloads";
    }

    // Analyses `url` through the window and waits for the outcome.
    void analyse(FrameUnderTest& t, const std::string& url) {
        // An ASSERT in this helper leaves the helper, not the calling test. Tests therefore check
        // the list or the status again themselves before they build on the result.
        t.frame->url_ctrl->SetValue(wxString::FromUTF8(url));
        t.click(t.frame->weiter_btn);
        // The button must be seen disabled first. Were it still enabled because the click started
        // nothing, the wait below would succeed at once and the old list would pass for the new
        // result.
        ASSERT_FALSE(t.frame->weiter_btn->IsEnabled());
        ASSERT_TRUE(wait_until([&] { return t.frame->weiter_btn->IsEnabled(); }, std::chrono::seconds(60)))
            << "analysis of " << url << " did not end";
        pump();  // the status text queued last
    }

    // Starts a run with the window's current choices and waits for its end.
    void download(FrameUnderTest& t, const fs::path& folder) {
        t.frame->output_picker->SetPath(wx_path(folder));
        // The end is recognised by the last status text. A second run in the same window would
        // otherwise find the closing text of the first and return at once. It also means that
        // t.statuses afterwards holds the texts of this run alone, which the tests on their order
        // need.
        t.statuses.clear();
        t.click(t.frame->download_btn);
        ASSERT_FALSE(t.frame->download_btn->IsEnabled());
        // Just the beginning is compared, so runs with failures end the wait too; the counts that
        // follow are for the test to check. A run that ends with another text uses up the 180
        // seconds and fails with that text shown.
        ASSERT_TRUE(wait_until(
            [&] { return !t.statuses.empty() && t.statuses.back().rfind("Download abgeschlossen.", 0) == 0; },
            std::chrono::seconds(180)))
            << "last status: " << t.status();
    }

    void choose(FrameUnderTest& t, const char* quality, const char* format) {
        // SetStringSelection returns false when no entry has that text, so a renamed entry fails
        // here and not later as a wrong file. The literals are UTF-8 and contain umlauts, hence
        // the explicit conversion.
        ASSERT_TRUE(t.frame->quality_choice->SetStringSelection(wxString::FromUTF8(quality)));
        ASSERT_TRUE(t.frame->format_choice->SetStringSelection(wxString::FromUTF8(format)));
    }

    // A file served under {BASE}, written into the media folder now.
    void serve(const std::string& name, const std::string& text) {
        // The name may contain subfolders. The stream in the next line is a temporary that closes
        // at the end of its statement, so the file is complete before the caller asks the server
        // for it. {BASE} is written as it stands, without being replaced here.
        fs::create_directories((media_ / name).parent_path());
        std::ofstream(media_ / name, std::ios::binary) << text;
    }

    // Titles and links go into the XML unescaped, so callers must not pass characters such as & or
    // <. The link also serves as the guid, which keeps two items with the same title apart. An
    // empty list gives a well-formed feed without items.
    static std::string rss(const std::vector<std::pair<std::string, std::string>>& items) {
        std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel>"
                        "<title>Feed</title><link>{BASE}/</link><description>d</description>\n";
        for (const auto& [title, link] : items)
            s += "<item><title>" + title + "</title><link>" + link + "</link><guid>" + link + "</guid></item>\n";
        return s + "</channel></rss>\n";
    }

    // With the error_code overload a folder that does not exist gives an empty list instead of an
    // exception. Tests use that to show that nothing was written to a folder that may never have
    // been made.
    static std::vector<fs::path> files_in(const fs::path& dir) {
        std::vector<fs::path> v;
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(dir, ec))
            if (e.is_regular_file()) v.push_back(e.path());
        // Directory order is unspecified, and tests compare the result with fixed lists. The order
        // is by character value: "Zwei in einem (2).mp4" comes before "Zwei in einem.mp4", because
        // a space is smaller than a full stop.
        std::sort(v.begin(), v.end());
        return v;
    }

    static json probe(const fs::path& file) {
        ProcessResult r = run_process({"/usr/bin/ffprobe", "-v", "error", "-show_entries",
                                       "stream=codec_type,codec_name,height,bit_rate:format=format_name", "-of",
                                       "json", u8string_of(file)});
        EXPECT_TRUE(r.end.exited_with(0)) << r.std_err;
        return json::parse(r.std_out, nullptr, false);
    }

    // Takes the first video stream. A file without one gives 0, and so does a stream that states
    // no height.
    static int video_height(const json& p) {
        for (const auto& s : p.value("streams", json::array()))
            if (s.value("codec_type", "") == "video") return s.value("height", 0);
        return 0;
    }

    // Without a codec any stream of the type counts; with one, both must match on the same stream.
    // A null codec is tested before the comparison, which could not take it.
    static bool has_stream(const json& p, const char* type, const char* codec = nullptr) {
        for (const auto& s : p.value("streams", json::array()))
            if (s.value("codec_type", "") == type && (!codec || s.value("codec_name", "") == codec)) return true;
        return false;
    }

    // The context with the engine behind a wrapper that writes "start" and
    // then each argument on a line of its own, for every start.
    FrameContext recording_context() {
        // Works on a copy, so root_->context keeps the plain engine and only windows built from
        // the returned context are logged. The log is appended to across all starts, analyses
        // included, which is why tests note a starting point before they count.
        FrameContext c = root_->context;
        const fs::path wrapper = root_->root / "yt-dlp-gezaehlt";
        starts_ = root_->root / "engine-starts.log";
        // One argument per line lets a test compare an argument exactly and read an option's value
        // from the line after it. printf with '%s\n' writes arguments verbatim, even those with a
        // leading dash or a backslash. exec replaces the shell, so the engine keeps the process
        // the program started, with its exit code and signals.
        std::ofstream(wrapper) << "#!/bin/sh\necho start >> '" << starts_.string() << "'\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '"
                               << starts_.string() << "'; done\nexec '" << u8string_of(c.engine.exe) << "' \"$@\"\n";
        // A new file is not executable by default. The temporary stream above is closed by now,
        // which matters because Linux refuses to run a file that is still open for writing.
        fs::permissions(wrapper, fs::perms::owner_all);
        c.engine.exe = wrapper;
        return c;
    }
    // Reads the whole log anew on each call. Before the first start the file does not exist and
    // the result is empty.
    std::vector<std::string> engine_log() const {
        std::ifstream in(starts_);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // Engine starts are counted from now on.
    void count_engine_starts() { counted_from_ = 0, counted_from_ = engine_starts(); }
    // Starts since the last count_engine_starts(), which sets counted_from_ to 0 first so that
    // this method returns the absolute number, then stores that number as the new base. With 1
    // start logged by an analysis and 2 in the end, the result is 2 - 1 = 1. Without that call the
    // analyses count too.
    int engine_starts() const {
        const auto log = engine_log();
        return static_cast<int>(std::count(log.begin(), log.end(), "start")) - counted_from_;
    }

    // Scheme, host and port without a closing slash; callers add paths that begin with one.
    std::string base_;
    // Empty until recording_context() has run, so engine_log() has something to read only in tests
    // that use that context.
    fs::path starts_;
    int counted_from_ = 0;
    fs::path media_;
    fs::path out_;
    std::unique_ptr<TempRoot> root_;
};

std::vector<std::string> labels_of(wxCheckListBox* list) {
    std::vector<std::string> v;
    for (unsigned i = 0; i < list->GetCount(); ++i) v.push_back(utf8(list->GetString(i)));
    return v;
}

// Entry i belongs to entry i of labels_of() for the same list, so the two together describe each
// row.
std::vector<bool> checks_of(wxCheckListBox* list) {
    std::vector<bool> v;
    for (unsigned i = 0; i < list->GetCount(); ++i) v.push_back(list->IsChecked(i));
    return v;
}

TEST_F(EndToEnd, AnalysisOfOneVideoAndOfAFeed) {
    FrameUnderTest t(recording_context());
    // The blanks and the line break stand for a carelessly pasted link. The log is searched for a
    // line equal to the bare link, so a blank left at either end would make the comparison fail.
    analyse(t, "  " + base_ + "/clip.mp4 \n");
    const auto log = engine_log();
    EXPECT_NE(std::find(log.begin(), log.end(), base_ + "/clip.mp4"), log.end()) << "the link reaches the engine trimmed";
    EXPECT_EQ(labels_of(t.frame->video_list), std::vector<std::string>{"clip"});
    EXPECT_EQ(t.status(), found_status(1));
    EXPECT_TRUE(t.frame->download_btn->IsEnabled());

    // The same window is used again: three rows, and not four, show that an analysis replaces the
    // list instead of adding to it.
    analyse(t, base_ + "/feed.rss");
    EXPECT_EQ(labels_of(t.frame->video_list), (std::vector<std::string>{"Clip A", "Clip B", "Clip C"}));
    EXPECT_EQ(checks_of(t.frame->video_list), (std::vector<bool>{true, true, true}));
    // This text is written with "ae" where others use umlauts; the comparison is byte for byte, so
    // the spelling matters.
    EXPECT_EQ(t.status(), "3 Video(s) gefunden und ausgewaehlt. Auswahl kann mit Leertaste geaendert werden.");
    EXPECT_EQ(t.frame->video_list->GetCount(), 3u);
}

TEST_F(EndToEnd, AnalysisErrors) {
    FrameUnderTest t;
    analyse(t, base_ + "/feed.rss");
    // A filled list is the precondition for the next step. Without it, the empty list after the
    // failed analysis would prove nothing.
    ASSERT_EQ(t.frame->video_list->GetCount(), 3u);
    // A second analysis empties the list at once; when it fails, the list
    // stays empty and the download button disabled.
    analyse(t, base_ + "/gone/seite.html");
    EXPECT_EQ(t.status(),
              "Fehler beim Analysieren: Die Seite oder das Video wurde nicht gefunden (HTTP 404). Bitte den Link im "
              "Browser prüfen.");
    // The engine's own error lines can carry a request to report the problem; none of that may
    // reach the user's status text.
    EXPECT_EQ(t.status().find("please report"), std::string::npos) << t.status();
    EXPECT_EQ(t.frame->video_list->GetCount(), 0u);
    EXPECT_FALSE(t.frame->download_btn->IsEnabled());

    // A server that fails: the engine's real line gets its German sentence.
    analyse(t, base_ + "/broken/seite.html");
    EXPECT_EQ(t.status(), "Fehler beim Analysieren: Der Server meldet einen Fehler (HTTP 5xx). Bitte später erneut "
                          "versuchen.");

    // Text that looks like an option is no link: the engine is not started.
    t.frame->url_ctrl->SetValue("--version");
    // analyse() cannot be used here, because it asserts that the button becomes disabled, and in
    // this case it must not. The click is made by hand, and pump() then lets queued texts arrive.
    t.click(t.frame->weiter_btn);
    pump();
    EXPECT_TRUE(t.frame->weiter_btn->IsEnabled()) << "no analysis started";
    EXPECT_EQ(t.status(), "Das ist kein Link. Bitte die Adresse des Videos einfügen, sie beginnt mit https://.");
    EXPECT_EQ(t.frame->video_list->GetCount(), 0u);
    EXPECT_TRUE(files_in(out_).empty());
}

// A link typed without its scheme reaches the engine completed with
// https://; the loopback server speaks only http, so the engine fails on it.
TEST_F(EndToEnd, ALinkWithoutSchemeReachesTheEngineWithHttps) {
    FrameUnderTest t(recording_context());
    const std::string typed = base_.substr(std::string("http://").size()) + "/clip.mp4";
    analyse(t, typed);
    const auto log = engine_log();
    EXPECT_NE(std::find(log.begin(), log.end(), "https://" + typed), log.end()) << ::testing::PrintToString(log);
    EXPECT_EQ(std::find(log.begin(), log.end(), typed), log.end());
    // The engine's own English: an https request to an http server.
    EXPECT_EQ(t.status().rfind("Fehler beim Analysieren: yt-dlp meldet (englisch): ", 0), 0u) << t.status();
    EXPECT_NE(t.status().find("SSL"), std::string::npos) << t.status();
}

TEST_F(EndToEnd, CookiesFromAFileAndFromFirefox) {
    const std::string page = base_ + "/private/page.html";
    // The engine's processes see a home folder of their own, where Firefox's
    // store is made later.
    const fs::path home = root_->root / "home";
    FrameContext context = root_->context;
    context.engine.env["HOME"] = home.string();
    FrameUnderTest t(context);
    analyse(t, page);
    EXPECT_EQ(t.status(), "Fehler beim Analysieren: Die Seite zeigt dieses Video nur angemeldeten Nutzern. Bitte mit "
                          "Alt+B den Browser wählen, in dem Sie bei der Seite angemeldet sind, oder mit Alt+C eine "
                          "Cookie-Datei.")
        << "without cookies (HTTP 403)";

    fs::path cookies = root_->root / "cookies.txt";
    std::ofstream(cookies) << "# Netscape HTTP Cookie File\n127.0.0.1\tFALSE\t/\tFALSE\t0\tvt_session\tgeheim\n";
    t.frame->cookie_picker->SetPath(wx_path(cookies));
    analyse(t, page);
    EXPECT_EQ(t.status(), found_status(1));
    // The cookie reaches the download too.
    choose(t, "Beste verfügbare Qualität", "mp4 (Video)");
    download(t, out_);
    EXPECT_EQ(files_in(out_).size(), 1u);

    // Firefox's store, in a home folder that only the engine's process sees.
    ProcessResult made = run_process({env_or_empty("VT_TEST_PYTHON"),
                                      env_or_empty("VT_SOURCE_DIR") + "/tests/fixtures/make_firefox_profile.py",
                                      home.string(), "127.0.0.1", "vt_session", "geheim"});
    ASSERT_TRUE(made.end.exited_with(0)) << made.std_err;
    t.frame->cookie_picker->SetPath("");
    ASSERT_TRUE(t.frame->browser_choice->SetStringSelection("Firefox"));
    analyse(t, page);
    EXPECT_EQ(t.status(), found_status_with_known(1, 1)) << "found, and remembered from the download";
}

// The engine rewrites the cookie file it is given when it ends; the user's
// own file, with its comment line, is only read: byte for byte and time
// stamp as it was after an analysis, a run, a read-only file and a run
// ended with Escape, and no copy of it stays anywhere.
TEST_F(EndToEnd, TheUsersCookieFileIsOnlyRead) {
    const fs::path cookies = root_->root / "meine cookies.txt";
    const std::string text = "# Netscape HTTP Cookie File\n# Exportiert von Hand, bitte so lassen\n"
                             "127.0.0.1\tFALSE\t/\tFALSE\t0\tvt_session\tgeheim\n";
    std::ofstream(cookies, std::ios::binary) << text;
    const auto stamp = fs::last_write_time(cookies) - std::chrono::hours(48);
    fs::last_write_time(cookies, stamp);
    const fs::path temp = root_->context.private_parent;
    const auto unchanged = [&](const char* after) {
        std::ifstream in(cookies, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text) << after;
        EXPECT_EQ(fs::last_write_time(cookies), stamp) << after;
        EXPECT_TRUE(fs::is_empty(temp)) << after << ": the copy stayed";
        for (const fs::path& f : files_in(out_)) EXPECT_EQ(f.extension(), ".mp4") << after << ": " << f;
    };

    FrameUnderTest t;
    t.frame->cookie_picker->SetPath(wx_path(cookies));
    analyse(t, base_ + "/private/page.html");
    EXPECT_EQ(t.status(), found_status(1)) << "the copy carries the login";
    unchanged("an analysis");
    choose(t, "Beste verfügbare Qualität", "mp4 (Video)");
    download(t, out_);
    EXPECT_EQ(files_in(out_).size(), 1u) << t.status();
    unchanged("a run");

    fs::permissions(cookies, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    analyse(t, base_ + "/private/page.html");
    EXPECT_EQ(t.status(), found_status_with_known(1, 1)) << "a read-only file";
    unchanged("an analysis with a read-only file");

    // A run that Escape ends while the engine fetches: meanwhile the copy
    // lies in a folder only the user may enter, then nothing of it stays.
    serve("private/langsam.html",
          "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n<title>Langsam</title>\n</head>\n<body>\n"
          "<video controls width=\"320\"><source src=\"{BASE}/slow/private/clip.mp4\" type=\"video/mp4\"></video>\n"
          "</body></html>\n");
    analyse(t, base_ + "/private/langsam.html");
    ASSERT_EQ(t.status(), found_status(1));
    t.statuses.clear();
    t.click(t.frame->download_btn);
    ASSERT_TRUE(wait_until([&] { return t.status().rfind("Video 1 von 1", 0) == 0; }, std::chrono::seconds(60)))
        << t.status();
    std::vector<fs::path> copies;
    for (const auto& e : fs::recursive_directory_iterator(temp)) copies.push_back(e.path());
    ASSERT_FALSE(copies.empty());
    const fs::path folder = temp / fs::relative(copies.front(), temp).begin()->string();
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    wxKeyEvent escape(wxEVT_CHAR_HOOK);
    escape.m_keyCode = WXK_ESCAPE;
    escape.SetEventObject(t.frame->video_list);
    t.frame->ProcessWindowEvent(escape);
    ASSERT_TRUE(wait_until([&] { return t.frame->download_btn->IsEnabled(); }, std::chrono::seconds(30)));
    pump();
    EXPECT_EQ(t.status().rfind("Download abgebrochen.", 0), 0u) << t.status();
    unchanged("a run ended with Escape");
    EXPECT_EQ(files_in(out_).size(), 1u) << "only the first run's video";
}

TEST_F(EndToEnd, QualityAndFormatReachTheFile) {
    // A height of 0 marks the audio case: the file must then be an mp3 without a video stream, and
    // the quality has no height to check.
    struct Case { const char* quality; const char* format; int height; };
    const Case cases[] = {
        {"720p", "mp4 (Video)", 720},
        {"Beste verfügbare Qualität", "mp4 (Video)", 1080},
        {"360p", "mp4 (Video)", 360},
        {"480p", "mp3 (nur Audio)", 0},
    };
    // One analysis serves all four runs, so quality and format must take effect when a run starts
    // and not when the link is analysed.
    FrameUnderTest t;
    analyse(t, base_ + "/hls/master.m3u8");
    ASSERT_EQ(t.frame->video_list->GetCount(), 1u);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.quality) + " / " + c.format);
        // The qualities in the table differ, so each run has a folder of its own and the count of
        // one file is not disturbed by the run before.
        fs::path folder = out_ / c.quality;
        choose(t, c.quality, c.format);
        t.click(t.frame->select_all_btn);  // the run before unchecked the delivered video
        download(t, folder);
        auto files = files_in(folder);
        ASSERT_EQ(files.size(), 1u);
        json p = probe(files[0]);
        if (c.height) {
            EXPECT_EQ(files[0].extension(), ".mp4");
            EXPECT_EQ(video_height(p), c.height);
            EXPECT_TRUE(has_stream(p, "audio")) << p.dump();
        } else {
            EXPECT_EQ(files[0].extension(), ".mp3");
            EXPECT_TRUE(has_stream(p, "audio", "mp3")) << p.dump();
            EXPECT_FALSE(has_stream(p, "video")) << p.dump();
            for (const auto& s : p["streams"]) {
                if (s.value("codec_type", "") == "audio") {
                    // ffprobe gives the bit rate as a string, hence stoi. The encoder does not hit
                    // the rate exactly, so values from 184000 to 200000 pass; a missing entry
                    // becomes 0 and fails.
                    EXPECT_NEAR(std::stoi(s.value("bit_rate", "0")), 192000, 8000);
                }
            }
        }
        EXPECT_EQ(t.frame->gauge->GetValue(), 100);
    }
}

TEST_F(EndToEnd, AFailingVideoIsReportedAndSkipped) {
    serve("feed_broken.rss", rss({{"Clip A", "{BASE}/a.mp4"}, {"Clip B", "{BASE}/gone/b.mp4"},
                                  {"Clip C", "{BASE}/c.mp4"}}));
    FrameUnderTest t(recording_context());
    analyse(t, base_ + "/feed_broken.rss");
    ASSERT_EQ(t.frame->video_list->GetCount(), 3u);
    fs::path folder = out_ / "neu" / "tief" / "ziel";  // parents that do not exist yet
    // Placed after the analysis, which has started the engine itself. Counted from here, the
    // figure is that of the download alone.
    count_engine_starts();
    download(t, folder);
    EXPECT_EQ(engine_starts(), 1) << "one engine process for the whole run";

    // Texts in order: each video's "Lade" text, then its progress (or its
    // error), and the final count including the failed one, which stays
    // checked for another try. Percentages that
    // arrive faster than the window shows them are merged into the newest, so
    // a small file may show only its "fertig" text.
    std::vector<std::string> shape;
    // Each text is reduced to a short kind by how it begins. Start texts stay whole so that their
    // numbers are compared, and a text that fits no pattern also stays whole, so an unexpected one
    // shows up in the comparison instead of vanishing.
    for (const auto& s : t.statuses) {
        std::string kind = s.rfind("Lade ", 0) == 0 ? s
                           : s.rfind("Fehler bei 'Clip B': Die Seite oder das Video wurde nicht gefunden (HTTP 404).", 0) == 0
                               ? "error B"
                           : s.rfind("Video 1 von 3 fertig: Clip A", 0) == 0 ? "done A"
                           : s.rfind("Video 3 von 3 fertig: Clip C", 0) == 0 ? "done C"
                           : s.rfind("Video 1 von 3 (Clip A): ", 0) == 0 ? "progress A"
                           : s.rfind("Video 3 von 3 (Clip C): ", 0) == 0 ? "progress C"
                           : s;
        // How many percentages appear depends on timing, so they are left out. Neighbours of the
        // same kind are merged, which also covers a repeated "fertig" text; the same kind at a
        // later place would still be seen as an error in the order.
        if (kind.rfind("progress ", 0) == 0) continue;
        if (shape.empty() || shape.back() != kind) shape.push_back(kind);
    }
    EXPECT_EQ(shape, (std::vector<std::string>{"Lade 1 von 3: Clip A", "done A", "Lade 2 von 3: Clip B",
                                               "error B", "Lade 3 von 3: Clip C", "done C",
                                               "Download abgeschlossen. 3 Video(s) verarbeitet, davon 1 fehlgeschlagen. "
                                               "Nicht geladene Videos bleiben ausgewählt; Alt+D versucht sie erneut."}));
    EXPECT_EQ(files_in(folder).size(), 2u);
    // Each outcome stays in the list, where a screen reader's user can read
    // it again; only the failed video stays checked.
    EXPECT_EQ(checks_of(t.frame->video_list), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(labels_of(t.frame->video_list),
              (std::vector<std::string>{"Clip A \u2013 fertig",
                                        "Clip B \u2013 Fehler: Die Seite oder das Video wurde nicht gefunden (HTTP 404). "
                                        "Bitte den Link im Browser prüfen.",
                                        "Clip C \u2013 fertig"}));
    // The gauge covers the whole run: a failed video counts as dealt with and does not keep it
    // below 100.
    EXPECT_EQ(t.frame->gauge->GetValue(), 100);
    EXPECT_TRUE(t.frame->weiter_btn->IsEnabled());
    EXPECT_TRUE(t.frame->download_btn->IsEnabled());
}

// A server that answers "429 Too Many Requests": the engine's line (its
// wording differs between 2023.03.04 and 2025.04.30) becomes the sentence
// that says to wait, in the analysis and for a video of a run.
// Chrome on a KDE desktop without kwallet-query: the engine logs that it
// cannot read the keyring, answers in full and ends with status 1. The
// videos are listed, with one sentence on the cookies that could not be read.
TEST_F(EndToEnd, ACompleteAnswerAfterALoggedKeyringErrorListsTheVideos) {
    const fs::path home = root_->root / "home";
    ProcessResult made = run_process({env_or_empty("VT_TEST_PYTHON"),
                                      env_or_empty("VT_SOURCE_DIR") + "/tests/fixtures/make_chrome_profile.py",
                                      home.string(), "127.0.0.1"});
    ASSERT_TRUE(made.end.exited_with(0)) << made.std_err;
    FrameContext context = root_->context;
    context.engine.env["HOME"] = home.string();
    context.engine.env["XDG_CURRENT_DESKTOP"] = "KDE";
    context.engine.env["KDE_SESSION_VERSION"] = "5";
    FrameUnderTest t(context);
    ASSERT_TRUE(t.frame->browser_choice->SetStringSelection("Chrome"));
    analyse(t, base_ + "/clip.mp4");
    EXPECT_EQ(labels_of(t.frame->video_list), std::vector<std::string>{"clip"}) << t.status();
    EXPECT_TRUE(t.frame->download_btn->IsEnabled());
    EXPECT_EQ(t.status(), found_status(1) + " " +
                              logged_error_text("ERROR: kwallet-query command not found.", base_ + "/clip.mp4"));
    EXPECT_NE(t.status().find("Die Cookies des gewählten Browsers konnten nicht gelesen werden"), std::string::npos);
}

TEST_F(EndToEnd, ARateLimitSaysToWaitAndThatCookiesHelp) {
    const std::string sentence =
        "Die Seite lässt gerade keine weiteren Abrufe zu (HTTP 429, zu viele Anfragen). Bitte einige Minuten warten "
        "und es dann erneut versuchen; mit Cookies (Alt+B oder Alt+C) klappt es oft.";
    FrameUnderTest t;
    wait_for_engine_age(t, root_->context.engine);
    analyse(t, base_ + "/busy/clip.mp4");
    EXPECT_EQ(t.status(), "Fehler beim Analysieren: " + sentence);

    // A feed lists the video without asking for it; the run meets the limit.
    serve("feed_busy.rss", rss({{"Gebremst", "{BASE}/busy/a.mp4"}}));
    analyse(t, base_ + "/feed_busy.rss");
    ASSERT_TRUE(t.frame->download_btn->IsEnabled()) << t.status();
    download(t, out_);
    EXPECT_NE(std::find(t.statuses.begin(), t.statuses.end(), "Fehler bei 'Gebremst': " + sentence), t.statuses.end())
        << ::testing::PrintToString(t.statuses);
    // The title gives way where the row is too narrow for both.
    const std::string label = utf8(t.frame->video_list->GetString(0));
    EXPECT_EQ(label.rfind("Gebr", 0), 0u) << label;
    EXPECT_TRUE(label.ends_with(" \u2013 Fehler: " + sentence)) << label;
    EXPECT_TRUE(t.frame->video_list->IsChecked(0)) << "left for another try";
    EXPECT_EQ(t.status(),
              with_retry_hint(german("Download abgeschlossen. 1 Video(s) verarbeitet, davon 1 fehlgeschlagen."), true).str());
}

TEST_F(EndToEnd, OnlyTheCheckedVideoOfAPageIsDownloaded) {
    FrameUnderTest t;
    analyse(t, base_ + "/embed2.html");
    ASSERT_EQ(t.frame->video_list->GetCount(), 2u);
    // The first row is unchecked, so that taking the first video regardless of the selection would
    // be noticed. One file alone would not show which video came; its height does.
    t.frame->video_list->Check(0, false);
    download(t, out_);
    auto files = files_in(out_);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(video_height(probe(files[0])), 360) << "the second video is the 640x360 one";
}

// A short link (a 302 from the loopback server) to a page of three videos:
// after the redirect the entries share the resolved page's link, never the
// pasted one. Each checked video is fetched once, by its place, into a file
// of its own with its own title and its own content.
TEST_F(EndToEnd, EachVideoOfAPageBehindAShortLinkIsItsOwn) {
    const std::string page = "drei_" + root_->root.filename().string() + ".html";
    serve(page, "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Drei Videos</title></head><body>"
                "<video controls><source src=\"{BASE}/a.mp4\" type=\"video/mp4\"></video>"
                "<video controls><source src=\"{BASE}/b.mp4\" type=\"video/mp4\"></video>"
                "<video controls><source src=\"{BASE}/c.mp4\" type=\"video/mp4\"></video></body></html>");
    // The picture's packets, which the tags written into a delivered file
    // leave as they were.
    auto packets = [](const fs::path& f) {
        return run_process({"/usr/bin/ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                            "packet=size,pts", "-of", "csv=p=0", u8string_of(f)})
            .std_out;
    };
    // Which clip of the page a file holds, by its packets.
    auto clip_in = [&](const fs::path& f) {
        const std::string b = packets(f);
        for (const char* clip : {"a", "b", "c"})
            if (!b.empty() && b == packets(media_ / (std::string(clip) + ".mp4"))) return std::string(clip);
        return std::string("?");
    };
    FrameUnderTest t(recording_context());
    const std::string short_link = base_ + "/redirect/" + page;
    analyse(t, short_link);
    ASSERT_EQ(labels_of(t.frame->video_list),
              (std::vector<std::string>{"Drei Videos (1)", "Drei Videos (2)", "Drei Videos (3)"}))
        << t.status();

    struct Case { std::vector<bool> checked; std::vector<std::string> files; const char* why; };
    const Case cases[] = {
        {{true, true, true}, {"Drei Videos (1).mp4=a", "Drei Videos (2).mp4=b", "Drei Videos (3).mp4=c"},
         "all three checked"},
        {{false, true, false}, {"Drei Videos (2).mp4=b"}, "only video 2 checked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        analyse(t, short_link);
        for (unsigned i = 0; i < c.checked.size(); ++i) t.frame->video_list->Check(i, c.checked[i]);
        const fs::path folder = out_ / (c.checked[0] ? "alle" : "zweites");
        count_engine_starts();
        const std::size_t log_from = engine_log().size();
        download(t, folder);
        std::vector<std::string> files;
        for (const fs::path& f : files_in(folder)) files.push_back(f.filename().string() + "=" + clip_in(f));
        EXPECT_EQ(files, c.files);
        // Told exactly which item to fetch, and each fetched once.
        const auto log = engine_log();
        std::vector<std::string> items;
        for (std::size_t i = log_from; i + 1 < log.size(); ++i)
            if (log[i] == "--playlist-items") items.push_back(log[i + 1]);
        std::vector<std::string> want_items;
        for (unsigned i = 0; i < c.checked.size(); ++i)
            if (c.checked[i]) want_items.push_back(std::to_string(i + 1));
        EXPECT_EQ(items, want_items);
        EXPECT_EQ(engine_starts(), static_cast<int>(want_items.size()));
    }
    // Each is remembered as itself: all three are there now.
    analyse(t, short_link);
    EXPECT_EQ(checks_of(t.frame->video_list), (std::vector<bool>{false, false, false}));
}

TEST_F(EndToEnd, FfmpegFromTheSharedFolder) {
    // A wrapper in ffmpeg_bin notes each call, so the test sees that the
    // engine took FFmpeg from there.
    fs::path bin = root_->paths().FFMPEG_DIR;
    fs::create_directories(bin);
    fs::path log = root_->root / "ffmpeg-calls.log";
    for (const char* tool : {"ffmpeg", "ffprobe"}) {
        // Each wrapper adds its own name to the log and then becomes the system's tool, so the
        // download works as usual and leaves a trace. Both wrappers are there because the folder
        // is to stand in for a complete FFmpeg.
        std::ofstream(bin / tool) << "#!/bin/sh\necho " << tool << " >> '" << log.string() << "'\nexec /usr/bin/"
                                  << tool << " \"$@\"\n";
        fs::permissions(bin / tool, fs::perms::owner_all);
    }
    // Opening the stream creates the file, and it can stay empty: its presence says that the
    // folder is ready for use.
    std::ofstream(root_->paths().FFMPEG_FLAG);
    FrameUnderTest t;
    analyse(t, base_ + "/hls/master.m3u8");
    choose(t, "720p", "mp4 (Video)");
    download(t, out_);
    auto files = files_in(out_);
    ASSERT_EQ(files.size(), 1u);
    json p = probe(files[0]);
    EXPECT_EQ(video_height(p), 720);
    EXPECT_TRUE(has_stream(p, "audio"));
    std::ifstream calls(log);
    std::string first;
    // A single line is enough as proof. It can come only from a wrapper that was started, as
    // probe() calls the system's ffprobe directly.
    EXPECT_TRUE(std::getline(calls, first)) << "the engine did not use ffmpeg_bin";
}

TEST_F(EndToEnd, LongAndAwkwardTitlesStayInsideTheFolder) {
    const char* pages[] = {"title_ascii", "title_umlaut", "title_cjk", "title_slash", "title_backslash",
                           "title_dotdot", "title_dotdot_path", "title_quotes", "title_percent",
                           "title_dotted_long", "title_cjk_hls"};
    std::vector<std::pair<std::string, std::string>> items;
    // The page's name serves as both the item's title and the file it links to, so a failing row
    // can be traced to its page.
    for (const char* p : pages) items.push_back({p, std::string("{BASE}/") + p + ".html"});
    serve("titles.rss", rss(items));
    FrameUnderTest t;
    analyse(t, base_ + "/titles.rss");
    ASSERT_EQ(t.frame->video_list->GetCount(), std::size(pages));
    fs::path folder = out_ / "titel";
    download(t, folder);
    for (const auto& s : t.statuses) EXPECT_EQ(s.find("Fehler bei"), std::string::npos) << s;
    // Searches the whole temp root and not just the target folder, so a file that a title such as
    // the "dotdot" ones moved up a level would be found. The archive lies in the root by design
    // and is taken out before counting.
    auto files = files_in(root_->root);
    std::erase(files, root_->root / ARCHIVE_FILE_NAME);
    EXPECT_EQ(files.size(), std::size(pages));
    for (const auto& f : files) {
        // The parent must be the folder itself. A slash in a title that made a subfolder would
        // pass the count of files but fail here.
        EXPECT_EQ(f.parent_path(), folder) << f;
        EXPECT_TRUE(f.extension() == ".mp4") << f;
    }
}

TEST_F(EndToEnd, LongTitleIsKeptWholeInTheStatus) {
    // 300 characters are more than the 255 bytes that common Linux file systems allow in a name.
    // The file has to get a shorter one, while the status text must still hold the whole title.
    const std::string title(300, 'x');
    serve("long_status.rss", rss({{title, "{BASE}/title_ascii.html"}}));
    FrameUnderTest t;
    analyse(t, base_ + "/long_status.rss");
    download(t, out_);
    EXPECT_NE(std::find(t.statuses.begin(), t.statuses.end(), "Lade 1 von 1: " + title), t.statuses.end());
}

TEST_F(EndToEnd, ClosingDuringADownloadEndsTheEngine) {
    // The engine works inside the target folder and never sees its name; it
    // and the ffmpeg it starts carry this mark in their environment.
    const std::string mark = "VT_CLOSE_TEST=" + root_->root.filename().string();
    FrameContext context = root_->context;
    context.engine.env["VT_CLOSE_TEST"] = root_->root.filename().string();
    FrameUnderTest t(context);
    analyse(t, base_ + "/hls/master.m3u8");
    choose(t, "Beste verfügbare Qualität", "mp4 (Video)");
    // The run is started by hand, because download() would wait for its end and the window must be
    // closed in the middle of it.
    t.frame->output_picker->SetPath(wx_path(out_));
    t.click(t.frame->download_btn);
    // Closing before an engine process is seen would make the later check for its absence pass
    // without having tested anything.
    ASSERT_TRUE(wait_until([&] { return process_running_with("environ", mark); }, std::chrono::seconds(30)));
    t.close();
    EXPECT_TRUE(t.closed());
    EXPECT_TRUE(wait_until([&] { return !process_running_with("environ", mark); }, std::chrono::seconds(5)))
        << "yt-dlp or ffmpeg still runs after the window closed";
    pump(std::chrono::milliseconds(300));  // late texts of the worker are dropped, not shown
    std::error_code ec;
    std::vector<std::string> left;
    // Lists folders as well as files, unlike files_in(), because a work folder left behind counts
    // as a remnant even when it is empty. A missing target folder gives an empty list, which is
    // also right.
    for (const auto& e : fs::recursive_directory_iterator(out_, ec)) left.push_back(e.path().filename().string());
    EXPECT_TRUE(left.empty()) << "partial files or the work folder stayed: " << ::testing::PrintToString(left);
}

// A streamed video comes in pieces, several at once (the engine is asked for
// that), and nothing else changes: one complete file, progress that only
// rises, and each quarter spoken at most once.
TEST_F(EndToEnd, StreamedVideosComeInParallelPieces) {
    struct Case { const char* link; const char* title; const char* why; };
    const Case cases[] = {
        {"/stream/hls/index.m3u8", "index", "HLS, picture and sound in one stream of 10 pieces"},
        {"/stream/dash/manifest.mpd", "manifest", "DASH, picture and sound in separate streams of 10 pieces"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const fs::path args_log = root_->root / "engine-args.log";
        // The wrapper appends and both cases use the same path. Without the removal, the second
        // case could find the option in the lines of the first. Removing a file that is not there
        // is no error.
        fs::remove(args_log);
        const fs::path wrapper = root_->root / "yt-dlp-args";
        // Unlike recording_context(), this writes all arguments of a start on one line, which is
        // enough for a search for one option.
        std::ofstream(wrapper) << "#!/bin/sh\necho \"$*\" >> '" << args_log.string() << "'\nexec '"
                               << u8string_of(root_->context.engine.exe) << "' \"$@\"\n";
        fs::permissions(wrapper, fs::perms::owner_all);
        FrameContext context = root_->context;
        context.engine.exe = wrapper;
        FrameUnderTest t(context);
        // A reference, so texts spoken during the run below are seen through it without fetching
        // the list again.
        const std::vector<std::string>& spoken = t.spoken;
        analyse(t, base_ + c.link);
        ASSERT_EQ(t.frame->video_list->GetCount(), 1u) << t.status();
        choose(t, "Beste verfügbare Qualität", "mp4 (Video)");
        const fs::path folder = out_ / c.title;
        download(t, folder);
        EXPECT_EQ(t.status(), "Download abgeschlossen. 1 Video(s) verarbeitet.");

        std::ifstream args_in(args_log);
        const std::string args((std::istreambuf_iterator<char>(args_in)), {});
        EXPECT_NE(args.find("--concurrent-fragments"), std::string::npos) << args;

        const auto files = files_in(folder);
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].filename().string(), std::string(c.title) + ".mp4");
        const json p = probe(files[0]);
        EXPECT_TRUE(has_stream(p, "video", "h264")) << p.dump();
        EXPECT_TRUE(has_stream(p, "audio", "aac")) << p.dump();
        EXPECT_EQ(t.frame->gauge->GetValue(), 100);

        const std::string running = std::string("Video 1 von 1 (") + c.title + "): ";
        // stod reads the number after the fixed beginning and stops at the first character that is
        // not part of it, so whatever follows the number does not matter. It throws when no number
        // stands there.
        auto percent_of = [&](const std::string& s) { return std::stod(s.substr(running.size())); };
        std::vector<double> shown;
        for (const auto& s : t.statuses)
            if (s.rfind(running, 0) == 0) shown.push_back(percent_of(s));
        // Equal neighbours are allowed here: the same percentage may be shown twice, but a smaller
        // one after a larger one fails.
        EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << ::testing::PrintToString(shown);
        // Turns each spoken percentage into its quarter by dividing by 25 and dropping the
        // fraction: 24.9 gives 0, 25 gives 1 and 76 gives 3.
        std::vector<int> quarters;
        for (const auto& s : spoken)
            if (s.rfind(running, 0) == 0) quarters.push_back(static_cast<int>(percent_of(s) / 25));
        // adjacent_find with greater_equal looks for a neighbour pair in which the left is not
        // smaller than the right. Finding none means strictly rising: 1, 2, 3 passes, while 1, 1
        // and 2, 1 both fail.
        EXPECT_TRUE(std::adjacent_find(quarters.begin(), quarters.end(), std::greater_equal<int>()) == quarters.end())
            << "each quarter once, rising: " << ::testing::PrintToString(spoken);
        // The added 1 stands for the final "fertig" text, so at most three percentages may be
        // spoken before it.
        EXPECT_LE(quarters.size() + 1, 4u) << ::testing::PrintToString(spoken);
        EXPECT_EQ(std::count(spoken.begin(), spoken.end(), std::string("Video 1 von 1 fertig: ") + c.title), 1)
            << ::testing::PrintToString(spoken);
    }
}

// The remembered downloads beside the settings: a feed visited again offers
// only its new videos, and a file the user deleted makes its video new again.
TEST_F(EndToEnd, AVisitedFeedOffersOnlyItsNewVideos) {
    FrameUnderTest t;
    const std::string feed = base_ + "/feed.rss";
    analyse(t, feed);
    download(t, out_);
    EXPECT_EQ(t.status(), "Download abgeschlossen. 3 Video(s) verarbeitet.");
    ASSERT_EQ(files_in(out_).size(), 3u);
    std::ifstream archive_in(root_->root / "VT-Archiv.txt", std::ios::binary);
    const std::string archive_text((std::istreambuf_iterator<char>(archive_in)), {});
    const auto remembered = parse_archive(archive_text);
    ASSERT_EQ(remembered.size(), 3u) << archive_text;
    for (const auto& line : remembered) {
        EXPECT_EQ(u8path_of(line.path).parent_path(), out_) << line.path;
        EXPECT_TRUE(fs::is_regular_file(u8path_of(line.path))) << line.path;
    }

    analyse(t, feed);
    EXPECT_EQ(labels_of(t.frame->video_list),
              (std::vector<std::string>{"Clip A \u2013 schon geladen", "Clip B \u2013 schon geladen",
                                        "Clip C \u2013 schon geladen"}));
    EXPECT_EQ(checks_of(t.frame->video_list), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(t.status(), "3 Video(s) gefunden, davon 3 schon geladen (nicht ausgewählt). Auswahl kann mit "
                          "Leertaste geaendert werden; Alt+A wählt alle aus.");
    EXPECT_TRUE(t.frame->download_btn->IsEnabled()) << "the user decides";

    // The user deletes the second video's file.
    for (const auto& line : remembered)
        if (u8path_of(line.path).filename() == "Clip B.mp4") fs::remove(u8path_of(line.path));
    ASSERT_EQ(files_in(out_).size(), 2u) << archive_text;
    analyse(t, feed);
    EXPECT_EQ(labels_of(t.frame->video_list),
              (std::vector<std::string>{"Clip A \u2013 schon geladen", "Clip B", "Clip C \u2013 schon geladen"}));
    EXPECT_EQ(checks_of(t.frame->video_list), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(t.status(), "3 Video(s) gefunden, davon 2 schon geladen (nicht ausgewählt). Auswahl kann mit "
                          "Leertaste geaendert werden; Alt+A wählt alle aus.");

    download(t, out_);
    EXPECT_NE(std::find(t.statuses.begin(), t.statuses.end(), "Lade 1 von 1: Clip B"), t.statuses.end());
    EXPECT_EQ(t.status(), "Download abgeschlossen. 1 Video(s) verarbeitet.");
    const auto files = files_in(out_);
    EXPECT_EQ(files.size(), 3u);
    for (const auto& f : files) EXPECT_EQ(f.filename().string().find("(2)"), std::string::npos) << f;

    // "&Alle auswählen" checks the remembered ones too.
    analyse(t, feed);
    t.click(t.frame->select_all_btn);
    EXPECT_EQ(checks_of(t.frame->video_list), (std::vector<bool>{true, true, true}));
}

// Each row says why it is unchecked until a new analysis replaces the list,
// and a video is "schon geladen" only while the file it was delivered as is
// there: not when another video later took that file's name.
TEST_F(EndToEnd, RowsKeepTheirReasonsAndEachVideoItsOwnFile) {
    // The folder does not exist at first, so the link to video 2 answers with 404 until a later
    // step creates it. The unique name keeps another test's files from making it exist too early.
    const std::string later = "spaeter_grund_" + root_->root.filename().string();  // not there yet
    const std::string feed = "feed_gruende_" + root_->root.filename().string() + ".rss";
    // The first two items share the title "Clip" and so compete for "Clip.mp4", which is what the
    // later steps turn on.
    serve(feed, rss({{"Clip", "{BASE}/a.mp4"}, {"Clip", "{BASE}/" + later + "/b.mp4"}, {"Anderes", "{BASE}/c.mp4"}}));
    FrameUnderTest t;
    const std::string link = base_ + "/" + feed;
    // act is carried out first, then labels and checks describe the list as it must look
    // afterwards. The steps build on one another in one window and one target folder, so their
    // order cannot be changed and none can run alone.
    struct Step {
        const char* why;
        std::function<void()> act;
        std::vector<std::string> labels;
        std::vector<bool> checks;
    };
    const std::string gone = "Clip \u2013 Fehler: Die Seite oder das Video wurde nicht gefunden (HTTP 404). "
                             "Bitte den Link im Browser prüfen.";
    const Step steps[] = {
        {"only video 1 loaded",
         [&] {
             analyse(t, link);
             t.frame->video_list->Check(1, false);
             t.frame->video_list->Check(2, false);
             download(t, out_);
         },
         {"Clip \u2013 fertig", "Clip", "Anderes"}, {false, false, false}},
        {"analysed again: video 1 alone is known", [&] { analyse(t, link); },
         {"Clip \u2013 schon geladen", "Clip", "Anderes"}, {false, true, true}},
        {"a run with a failure: the known row keeps its reason", [&] { download(t, out_); },
         {"Clip \u2013 schon geladen", gone, "Anderes \u2013 fertig"}, {false, true, false}},
        {"video 1's file deleted, then the retry puts video 2 under its name; the earlier fertig stays",
         [&] {
             // At this point only the failed video 2 is checked. With "Clip.mp4" deleted the name
             // is free, and the retry puts video 2 there. The row of video 1 keeps its text, since
             // the list is not judged again before the next analysis.
             fs::remove(out_ / "Clip.mp4");
             fs::create_directories(media_ / later);
             fs::copy_file(media_ / "b.mp4", media_ / later / "b.mp4");
             download(t, out_);
             // The link to video 2 is dead again before the last step, yet that step still expects
             // it to be known: what counts is the delivered file.
             fs::remove_all(media_ / later);
         },
         {"Clip \u2013 schon geladen", "Clip \u2013 fertig", "Anderes \u2013 fertig"}, {false, false, false}},
        {"analysed again: video 1 is new, its old name holds video 2", [&] { analyse(t, link); },
         {"Clip", "Clip \u2013 schon geladen", "Anderes \u2013 schon geladen"}, {true, false, false}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.why);
        s.act();
        EXPECT_EQ(labels_of(t.frame->video_list), s.labels) << t.status();
        EXPECT_EQ(checks_of(t.frame->video_list), s.checks);
    }
    std::vector<std::string> names;
    for (const fs::path& f : files_in(out_)) names.push_back(f.filename().string());
    // Two files for three videos: "Clip.mp4" now holds video 2, and the file of video 1 is gone.
    // No "Clip (2).mp4" may appear, as the name was free when it was needed.
    EXPECT_EQ(names, (std::vector<std::string>{"Anderes.mp4", "Clip.mp4"}));
    fs::remove(media_ / feed);
}

// After a run the delivered videos are unchecked; what failed stays checked,
// and Alt+D tries exactly that once more.
TEST_F(EndToEnd, AfterARunAltDTriesExactlyWhatFailed) {
    const std::string later = "spaeter_" + root_->root.filename().string();  // not there yet
    serve("feed_retry_" + later + ".rss",
          rss({{"Clip A", "{BASE}/a.mp4"}, {"Clip B", "{BASE}/" + later + "/b.mp4"}, {"Clip C", "{BASE}/c.mp4"}}));
    FrameUnderTest t;
    analyse(t, base_ + "/feed_retry_" + later + ".rss");
    ASSERT_EQ(t.frame->video_list->GetCount(), 3u);
    download(t, out_);
    EXPECT_EQ(t.status(), "Download abgeschlossen. 3 Video(s) verarbeitet, davon 1 fehlgeschlagen. Nicht geladene "
                          "Videos bleiben ausgewählt; Alt+D versucht sie erneut.");
    EXPECT_EQ(checks_of(t.frame->video_list), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(files_in(out_).size(), 2u);

    // The video is there now; Alt+D ("&Download starten") runs only it.
    fs::create_directories(media_ / later);
    fs::copy_file(media_ / "b.mp4", media_ / later / "b.mp4");
    // No row is touched between the two runs, so the selection is what the first run left: the
    // failed video alone.
    download(t, out_);
    // The served folder and the feed lie in the media folder that outlives this test's temp root,
    // so they are removed by hand.
    fs::remove_all(media_ / later);
    fs::remove(media_ / ("feed_retry_" + later + ".rss"));
    std::vector<std::string> loading;
    for (const auto& s : t.statuses)
        if (s.rfind("Lade ", 0) == 0) loading.push_back(s);
    EXPECT_EQ(loading, std::vector<std::string>{"Lade 1 von 1: Clip B"});
    EXPECT_EQ(t.status(), "Download abgeschlossen. 1 Video(s) verarbeitet.");
    EXPECT_EQ(checks_of(t.frame->video_list), (std::vector<bool>{false, false, false}));
    const auto files = files_in(out_);
    EXPECT_EQ(files.size(), 3u);
    for (const auto& f : files) EXPECT_EQ(f.filename().string().find("(2)"), std::string::npos) << f;
}

// One engine process for a run: failures of its first and of its last
// video are each told of exactly that video.
TEST_F(EndToEnd, FailuresAtBothEndsOfOneEngineProcess) {
    serve("feed_edges.rss", rss({{"Erstes", "{BASE}/gone/eins.mp4"}, {"Zweites", "{BASE}/a.mp4"},
                                 {"Drittes", "{BASE}/b.mp4"}, {"Letztes", "{BASE}/gone/vier.mp4"}}));
    FrameUnderTest t(recording_context());
    analyse(t, base_ + "/feed_edges.rss");
    ASSERT_EQ(t.frame->video_list->GetCount(), 4u);
    count_engine_starts();
    download(t, out_ / "raender");
    std::vector<std::string> shape;
    for (const auto& s : t.statuses) {
        if (s.rfind("Video ", 0) == 0 && s.find(" fertig: ") == std::string::npos) continue;  // progress
        shape.push_back(s.rfind("Fehler bei '", 0) == 0 ? s.substr(0, s.find("': ") + 2) : s);
    }
    EXPECT_EQ(shape, (std::vector<std::string>{
                         "Lade 1 von 4: Erstes", "Fehler bei 'Erstes':", "Lade 2 von 4: Zweites",
                         "Video 2 von 4 fertig: Zweites", "Lade 3 von 4: Drittes", "Video 3 von 4 fertig: Drittes",
                         "Lade 4 von 4: Letztes", "Fehler bei 'Letztes':",
                         with_retry_hint(german("Download abgeschlossen. 4 Video(s) verarbeitet, davon 2 fehlgeschlagen."),
                                         true).str()}));
    EXPECT_EQ(engine_starts(), 1);
    std::vector<std::string> names;
    for (const fs::path& f : files_in(out_ / "raender")) names.push_back(f.filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"Drittes.mp4", "Zweites.mp4"})) << "named as the list showed them";
    const auto labels = labels_of(t.frame->video_list);
    EXPECT_EQ(labels[0].rfind("Erstes \u2013 Fehler: Die Seite oder das Video wurde nicht gefunden", 0), 0u) << labels[0];
    EXPECT_EQ(labels[3].rfind("Letztes \u2013 Fehler: Die Seite oder das Video wurde nicht gefunden", 0), 0u) << labels[3];
}

// A post that holds two videos, of which the first is gone: the one that
// came is kept, and the post is not "fertig".
TEST_F(EndToEnd, APostWithAMissingVideoIsNotFertig) {
    serve("half_gone.html", "<html><head><title>Halb</title></head><body><video src=\"{BASE}/gone/weg.mp4\"></video>"
                            "<video src=\"{BASE}/first.mp4\"></video></body></html>");
    serve("half_gone.rss", rss({{"Halb", "{BASE}/half_gone.html"}}));
    FrameUnderTest t;
    analyse(t, base_ + "/half_gone.rss");
    // The feed is listed without opening its posts: the post is one row although its page holds
    // two videos. One row thus stands for several files, and its outcome has to cover them all.
    ASSERT_EQ(t.frame->video_list->GetCount(), 1u);
    download(t, out_ / "halb");
    // The whole text is compared, and it ends without the sentence on trying again that the other
    // runs with a failure show.
    EXPECT_EQ(t.status(), "Download abgeschlossen. 1 Video(s) verarbeitet, davon 1 fehlgeschlagen.");
    std::vector<std::string> names;
    for (const fs::path& f : files_in(out_ / "halb")) names.push_back(f.filename().string());
    // The surviving video is the second on the page but the only one delivered, so its name has no
    // number.
    EXPECT_EQ(names, (std::vector<std::string>{"Halb.mp4"}));
    const auto labels = labels_of(t.frame->video_list);
    EXPECT_EQ(labels[0].rfind("Halb \u2013 Fehler: Die Seite oder das Video wurde nicht gefunden", 0), 0u) << labels[0];
}

// A server that closes the connection after 40 % of a file it sent without
// a length: the engine takes the file as complete, FFprobe does not.
TEST_F(EndToEnd, AFileCutShortIsNotFertig) {
    serve("cut.rss", rss({{"Abgeschnitten", "{BASE}/cut/clip.mp4"}, {"Ganz", "{BASE}/clip.mp4"}}));
    FrameUnderTest t;
    analyse(t, base_ + "/cut.rss");
    ASSERT_EQ(t.frame->video_list->GetCount(), 2u);
    download(t, out_ / "kurz");
    EXPECT_EQ(t.status(), "Download abgeschlossen. 2 Video(s) verarbeitet, davon 1 fehlgeschlagen. Nicht geladene "
                          "Videos bleiben ausgewählt; Alt+D versucht sie erneut.");
    std::vector<std::string> names;
    for (const fs::path& f : files_in(out_ / "kurz")) names.push_back(f.filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"Ganz.mp4"}));
    const auto labels = labels_of(t.frame->video_list);
    EXPECT_EQ(labels[0], "Abgeschnitten \u2013 Fehler: Die Datei ist beschädigt. Bitte mit Alt+D "
                         "den Download erneut starten.");
    EXPECT_EQ(labels[1].rfind("Ganz", 0), 0u);
    EXPECT_NE(labels[1].find("\u2013 fertig"), std::string::npos) << labels[1];
}

// Every "fertig" is true: what the status line and the list say matches what
// is in the target folder.
TEST_F(EndToEnd, EveryFertigIsAFileInTheChosenFolder) {
    serve("same_title_1.html", "<html><head><title>Mein Video</title></head><body><video src=\"{BASE}/a.mp4\">"
                               "</video></body></html>");
    serve("same_title_2.html", "<html><head><title>Mein Video</title></head><body><video src=\"{BASE}/b.mp4\">"
                               "</video></body></html>");
    serve("same_title.rss", rss({{"Post 1", "{BASE}/same_title_1.html"}, {"Post 2", "{BASE}/same_title_2.html"}}));
    serve("empty.rss", rss({}));
    serve("two_in_one.rss", rss({{"Zwei in einem", "{BASE}/embed2.html"}, {"Eins", "{BASE}/single.html"}}));
    struct Row {
        const char* why;
        std::string link;
        const char* quality;
        fs::path folder;                      // below the downloads folder
        std::function<void(const fs::path&)> before;
        std::string final_status;
        std::vector<std::string> files;       // what the folder holds afterwards
    };
    const std::vector<Row> rows = {
        {"two posts with the same page title", base_ + "/same_title.rss", "Beste verfügbare Qualität", "gleich", {},
         "Download abgeschlossen. 2 Video(s) verarbeitet.", {"Post 1.mp4", "Post 2.mp4"}},
        {"a post that holds two videos, in one engine process with another", base_ + "/two_in_one.rss",
         "Beste verfügbare Qualität", "zwei_in_einem", {}, "Download abgeschlossen. 2 Video(s) verarbeitet.",
         {"Eins.mp4", "Zwei in einem (2).mp4", "Zwei in einem.mp4"}},
        {"a file of that name is there already", base_ + "/clip.mp4", "Beste verfügbare Qualität", "belegt",
         [](const fs::path& f) { std::ofstream(f / "clip.mp4", std::ios::binary) << "alt"; },
         "Download abgeschlossen. 1 Video(s) verarbeitet.", {"clip (2).mp4", "clip.mp4"}},
        {"720p on a direct link that states no height", base_ + "/clip.mp4", "720p", "direkt", {},
         "Download abgeschlossen. 1 Video(s) verarbeitet.", {"clip.mp4"}},
        {"a folder with $, ~ and % in its name", base_ + "/clip.mp4", "Beste verfügbare Qualität",
         "Filme$HOME/~/%PATH%", {}, "Download abgeschlossen. 1 Video(s) verarbeitet.", {"clip.mp4"}},
    };
    FrameUnderTest t;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const fs::path folder = out_ / r.folder;
        fs::create_directories(folder);
        if (r.before) r.before(folder);
        analyse(t, r.link);
        choose(t, r.quality, "mp4 (Video)");
        t.click(t.frame->select_all_btn);  // clip.mp4 is remembered from an earlier row
        download(t, folder);
        EXPECT_EQ(t.status(), r.final_status);
        std::vector<std::string> names;
        for (const fs::path& f : files_in(folder)) names.push_back(u8string_of(fs::relative(f, folder)));
        EXPECT_EQ(names, r.files);
        for (const std::string& label : labels_of(t.frame->video_list))
            EXPECT_NE(label.find("\u2013 fertig"), std::string::npos) << label;
    }
    std::ifstream kept(out_ / "belegt" / "clip.mp4", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "alt") << "an existing file is kept byte for byte";
    EXPECT_NE(fs::file_size(out_ / "gleich" / "Post 1.mp4"), fs::file_size(out_ / "gleich" / "Post 2.mp4"))
        << "two different videos";

    // An empty feed is no video.
    analyse(t, base_ + "/empty.rss");
    EXPECT_EQ(t.status(), no_videos_found_text().str());
    EXPECT_FALSE(t.frame->download_btn->IsEnabled());

    // Without FFmpeg (its folder flagged as ready, but empty) nothing starts.
    analyse(t, base_ + "/hls/master.m3u8");
    fs::create_directories(root_->paths().FFMPEG_DIR);
    std::ofstream(root_->paths().FFMPEG_FLAG);
    const fs::path none = out_ / "ohne_ffmpeg";
    t.frame->output_picker->SetPath(wx_path(none));
    t.statuses.clear();
    t.click(t.frame->download_btn);
    ASSERT_TRUE(wait_until([&] { return !t.statuses.empty(); }));
    EXPECT_EQ(t.statuses, std::vector<std::string>{FFMPEG_MISSING_STATUS});
    EXPECT_TRUE(t.frame->download_btn->IsEnabled());
    EXPECT_TRUE(t.frame->weiter_btn->IsEnabled());
    EXPECT_TRUE(files_in(none).empty());
}

// A link with user info: the real engine takes it from the private batch
// file (never its arguments) and authenticates with it, and nothing the
// program shows or keeps holds the password.
TEST_F(EndToEnd, UserInfoOfALinkReachesTheEngineOnlyPrivately) {
    const std::string link = "http://name:Geh3im@" + base_.substr(std::string("http://").size()) + "/auth/clip.mp4";
    {
        FrameUnderTest t(recording_context());
        t.statuses.clear();
        analyse(t, link);
        ASSERT_EQ(t.frame->video_list->GetCount(), 1u) << t.status();
        download(t, out_ / "zugang");
        EXPECT_EQ(t.status(), "Download abgeschlossen. 1 Video(s) verarbeitet.");
        EXPECT_EQ(files_in(out_ / "zugang").size(), 1u);
        for (const std::string& text : t.statuses) EXPECT_EQ(text.find("Geh3im"), std::string::npos) << text;
        for (const std::string& row : labels_of(t.frame->video_list))
            EXPECT_EQ(row.find("Geh3im"), std::string::npos) << row;
        t.close();
    }
    const auto log = engine_log();
    EXPECT_EQ(std::count(log.begin(), log.end(), "--config-locations"), 2) << "the analysis and the run";
    for (const std::string& arg : log) EXPECT_EQ(arg.find("Geh3im"), std::string::npos) << arg;
    std::ifstream archive(archive_file(root_->paths()), std::ios::binary);
    const std::string remembered(std::istreambuf_iterator<char>(archive), {});
    EXPECT_NE(remembered.find(base_ + "/auth/clip.mp4\t"), std::string::npos) << remembered;
    EXPECT_EQ(remembered.find("Geh3im"), std::string::npos) << remembered;
    EXPECT_EQ(root_->read_config().find("Geh3im"), std::string::npos);
}

// Delivered files carry the title the list showed, the page they came from
// and the page's picture as cover (JPEG as it is, WebP converted); a cover
// that cannot be read, or a page without one, leaves the file without it.
TEST_F(EndToEnd, FilesCarryTheirTitlePageAndCover) {
    const fs::path poster = media_ / "tags" / "poster.jpg";
    fs::create_directories(poster.parent_path());
    for (const char* name : {"poster.jpg", "poster.webp"}) {
        ProcessResult made = run_process({"/usr/bin/ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                          "testsrc=s=64x48:d=1", "-frames:v", "1", u8string_of(media_ / "tags" / name)});
        ASSERT_TRUE(made.end.exited_with(0)) << made.std_err;
    }
    std::ofstream(media_ / "tags" / "broken.jpg", std::ios::binary) << "kein Bild";
    auto page = [&](const std::string& name, const std::string& title, const std::string& poster_name) {
        serve("tags/" + name + ".html",
              "<html><head><title>" + title + "</title></head><body><video src=\"{BASE}/clip.mp4\"" +
                  (poster_name.empty() ? "" : " poster=\"{BASE}/tags/" + poster_name + "\"") +
                  "></video></body></html>");
        return base_ + "/tags/" + name + ".html";
    };
    struct Case {
        const char* why;
        std::string link;
        const char* format;
        bool cover;
    };
    const Case cases[] = {
        {"MP4 with a JPEG cover", page("jpeg", "Bild  mit\tUmlauten äö", "poster.jpg"), "mp4 (Video)", true},
        {"MP3 with a WebP cover", page("webp", "Lied mit Bild", "poster.webp"), "mp3 (nur Audio)", true},
        {"MP4 whose picture is no image", page("broken", "Kaputtes Bild", "broken.jpg"), "mp4 (Video)", false},
        {"MP3 of a page without a picture", page("none", "Ohne Bild", ""), "mp3 (nur Audio)", false},
    };
    FrameUnderTest t;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        analyse(t, c.link);
        ASSERT_EQ(t.frame->video_list->GetCount(), 1u) << t.status();
        const std::string listed = labels_of(t.frame->video_list)[0];
        choose(t, "Beste verfügbare Qualität", c.format);
        const fs::path folder = out_ / c.why;
        download(t, folder);
        EXPECT_EQ(t.status(), "Download abgeschlossen. 1 Video(s) verarbeitet.");
        const auto files = files_in(folder);
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(u8string_of(files[0].stem()), listed) << "named as listed";
        ProcessResult r = run_process({"/usr/bin/ffprobe", "-v", "error", "-show_entries",
                                       "format_tags:stream=codec_type,codec_name:stream_disposition=attached_pic",
                                       "-of", "json", u8string_of(files[0])});
        ASSERT_TRUE(r.end.exited_with(0)) << r.std_err;
        const json p = json::parse(r.std_out, nullptr, false);
        const json tags = p["format"].value("tags", json::object());
        EXPECT_EQ(tags.value("title", ""), listed) << p.dump();
        // The page's link: MP4 keeps it as "comment", MP3 as its ID3
        // comment (COMM), which ffprobe names "comment" too.
        EXPECT_EQ(tags.value("comment", ""), c.link) << p.dump();
        bool cover = false;
        for (const auto& st : p.value("streams", json::array()))
            cover = cover || st.value("disposition", json::object()).value("attached_pic", 0) == 1;
        EXPECT_EQ(cover, c.cover) << p.dump();
    }
}

}  // namespace
}  // namespace vt::test
