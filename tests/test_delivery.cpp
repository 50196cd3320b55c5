// Delivery of a run's files: the markers of both engine versions, whose
// video a line is, the outcome of each video, where a named file may lie,
// the file's name, and the work folder's one owner.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>

#include "base/utf8.h"
#include "engine/ytdlp_output.h"
#include "jobs/delivery.h"
#include "jobs/file_name.h"
#include "jobs/video_outcomes.h"
#include "jobs/video_tracker.h"
#include "jobs/work_folder.h"
#include "tests/tracker_driver.h"
#include "tests/temp_folder.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

using test::ended_videos;
namespace marker = test::marker;

// What yt-dlp 2023.03.04 and 2025.04.30 both printed for a page of two
// videos, a page of one and a page that is gone, in one process, with the
// markers of engine/ytdlp_args.cpp (the smuggled part of the links cut).
// Printed as single fields, the two differed: "NA" against a bare NA.
TEST(Markers, BothEnginesPrintTheSameAndEachFileGoesToItsLink) {
    const std::string B = "http://127.0.0.1:42335";
    const std::vector<std::string> lines = {
        "WARNING: [generic] Falling back on generic information extractor",
        R"([vt-start] {"webpage_url": ")" + B + R"(/embed2.html", "playlist_index": 1, "id": "embed2-1"})",
        R"([vt-file] {"playlist_index": 1, "id": "embed2-1", "filepath": "/w/1/00001/Two Videos (1).mp4"})",
        R"([vt-end] {"webpage_url": ")" + B + R"(/embed2.html", "playlist_index": 1, "id": "embed2-1"})",
        R"([vt-start] {"webpage_url": ")" + B + R"(/embed2.html", "playlist_index": 2, "id": "embed2-2"})",
        R"([vt-file] {"playlist_index": 2, "id": "embed2-2", "filepath": "/w/1/00002/Two Videos (2).mp4"})",
        R"([vt-end] {"webpage_url": ")" + B + R"(/embed2.html", "playlist_index": 2, "id": "embed2-2"})",
        R"([vt-list-end] {"original_url": ")" + B + R"(/embed2.html", "webpage_url": ")" + B +
            R"(/embed2.html", "id": "embed2"})",
        R"([vt-start] {"original_url": ")" + B + R"(/single.html", "webpage_url": ")" + B +
            R"(/single.html", "id": "single-1"})",
        R"([vt-file] {"original_url": ")" + B + R"(/single.html", "id": "single-1", "filepath": "/w/1/00003/Single Clip (1).mp4"})",
        R"([vt-end] {"original_url": ")" + B + R"(/single.html", "webpage_url": ")" + B +
            R"(/single.html", "id": "single-1"})",
        "ERROR: [generic] Unable to download webpage: HTTP Error 404: Not Found (caused by <HTTPError 404: Not Found>)",
    };
    EXPECT_EQ(ended_videos({B + "/embed2.html", B + "/single.html", B + "/gone/x.mp4"}, lines),
              (std::vector<std::string>{"0:/w/1/00001/Two Videos (1).mp4,/w/1/00002/Two Videos (2).mp4|",
                                        "1:/w/1/00003/Single Clip (1).mp4|",
                                        "2:|ERROR: [generic] Unable to download webp"}));
    // The second video picked out of the page (--playlist-items 2), alone.
    EXPECT_EQ(ended_videos({B + "/embed2.html"}, {lines[4], lines[5], lines[6], lines[7]}),
              (std::vector<std::string>{"0:/w/1/00002/Two Videos (2).mp4|"}));

    struct Row { std::string line; EngineEvent::Kind kind; std::string url, path; std::optional<int> index; };
    const Row rows[] = {
        {lines[1], EngineEvent::Kind::VideoStart, B + "/embed2.html", "", 1},  // no link: the page's
        {lines[2], EngineEvent::Kind::FinalFile, "NA", "/w/1/00001/Two Videos (1).mp4", 1},
        {lines[3], EngineEvent::Kind::VideoEnd, "NA", "", 1},
        {lines[9], EngineEvent::Kind::FinalFile, B + "/single.html", "/w/1/00003/Single Clip (1).mp4", {}},
        // Only the JSON object the engine prints is a marker.
        {"[vt-file] [\"l\", \"a.mp4\"]", EngineEvent::Kind::Other, "", "", {}},
        {"[vt-end] \"l\"", EngineEvent::Kind::Other, "", "", {}},
        // 2025.04.30's bare NA in a single field is no marker.
        {"[vt-end] NA", EngineEvent::Kind::Other, "", "", {}},
        {"[vt-file] {\"id\": \"x\"}", EngineEvent::Kind::Other, "", "", {}},
    };
    for (const Row& r : rows) {
        EngineEvent e = parse_download_line(r.line);
        EXPECT_EQ(e.kind, r.kind) << r.line;
        EXPECT_EQ(e.url, r.url) << r.line;
        EXPECT_EQ(e.path, r.path) << r.line;
        EXPECT_EQ(e.playlist_index, r.index) << r.line;
    }
}

// A stand-in engine that lies: a file named under a later link goes to that
// link; "NA" and unknown links go to the video in progress.
TEST(Markers, AFileGoesToTheLinkItNames) {
    EXPECT_EQ(ended_videos({"eins", "zwei", "drei"},
                           {marker::start("eins"), marker::file("drei", "3.mp4"), marker::entry_file(1, "1.mp4"),
                            marker::file("fremd", "x.mp4"), marker::end("eins"), marker::start("zwei"),
                            marker::end("zwei"), marker::start("drei"), marker::end("drei")}),
              (std::vector<std::string>{"0:1.mp4,x.mp4|", "1:|", "2:3.mp4|"}));
}

TEST(VideoOutcomes, EachVideoIsToldOnceAndAFertigCanBeTakenBack) {
    using K = VideoOutcomes::Event::Kind;
    const std::string missing = "Die Datei wurde nicht heruntergeladen.";
    struct Step { const char* what; std::size_t i; std::string arg; std::vector<std::pair<K, std::string>> told; };
    struct Case { const char* why; std::vector<Step> steps; };
    const Case cases[] = {
        {"a file, then the end", {{"placed", 0, "", {{K::Fertig, ""}}}, {"ended", 0, "", {}}}},
        {"the same file twice tells once", {{"placed", 0, "", {{K::Fertig, ""}}}, {"placed", 0, "", {}}, {"ended", 0, "", {}}}},
        {"no file", {{"ended", 0, "", {{K::Failed, missing}}}}},
        {"a refused file, then the end", {{"refused", 0, INCOMPLETE_FILE, {}}, {"ended", 0, "", {{K::Failed, INCOMPLETE_FILE}}}}},
        {"the first refusal counts",
         {{"refused", 0, OUTSIDE_WORK_FOLDER, {}}, {"refused", 0, INCOMPLETE_FILE, {}}, {"ended", 0, "", {{K::Failed, OUTSIDE_WORK_FOLDER}}}}},
        {"a list: its first file came, a later one was refused",
         {{"placed", 0, "", {{K::Fertig, ""}}}, {"refused", 0, INCOMPLETE_FILE, {}}, {"ended", 0, "", {{K::TakenBack, INCOMPLETE_FILE}}}}},
        {"a list: its first file came, then an error",
         {{"placed", 0, "", {{K::Fertig, ""}}},
          {"ended", 0, "ERROR: unable to download video data: HTTP Error 404: Not Found",
           {{K::TakenBack, "Die Seite oder das Video wurde nicht gefunden (HTTP 404)."}}}}},
        {"the process failed", {{"process", 0, "ERROR: kaputt", {}}, {"ended", 0, "", {{K::Failed, "kaputt"}}}}},
        {"the process stopped for a reason in German",
         {{"stopped", 0, "Das Programm wird beendet.", {}}, {"ended", 0, "", {{K::Failed, "Das Programm wird beendet."}}}}},
        {"DRM: failed, and no retry", {{"ended", 0, "ERROR: [vimeo] 1: This video is DRM protected", {{K::Failed, "(DRM)"}}}}},
        {"a file after its failure changes nothing", {{"ended", 0, "", {{K::Failed, missing}}}, {"placed", 0, "", {}}}},
        {"another video's file", {{"placed", 1, "", {{K::Fertig, ""}}}, {"ended", 0, "", {{K::Failed, missing}}}, {"ended", 1, "", {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        VideoOutcomes o({"http://h/a", "http://h/b"});
        for (const Step& s : c.steps) {
            const std::string what = s.what;
            std::vector<VideoOutcomes::Event> got;
            if (what == "placed") got = o.file_placed(s.i);
            if (what == "refused") got = o.file_refused(s.i, s.arg);
            if (what == "ended") got = o.video_ended(s.i, s.arg.empty() ? std::vector<std::string>{} : std::vector<std::string>{s.arg});
            if (what == "process") {
                EngineResult r;
                r.failure = EngineFailure::engine_error;
                r.engine_text = s.arg;
                o.process_failed(r, "/usr/bin/yt-dlp");
            }
            if (what == "stopped") o.process_failed(s.arg);
            ASSERT_EQ(got.size(), s.told.size()) << what;
            for (std::size_t k = 0; k < got.size(); ++k) {
                EXPECT_EQ(got[k].kind, s.told[k].first) << what;
                EXPECT_EQ(got[k].index, s.i) << what;
                EXPECT_NE(got[k].failure.find(s.told[k].second), std::string::npos) << what << ": " << got[k].failure;
                EXPECT_EQ(got[k].retry, got[k].failure.find("(DRM)") == std::string::npos)
                    << "only what cannot be loaded at all is not tried again";
            }
        }
    }
}

TEST(FileName, TheHeardTitleMadeSafe) {
    const std::string long_umlauts(200, 'a');
    std::string umlauts;
    for (int i = 0; i < 100; ++i) umlauts += "\u00e4";  // 2 bytes each
    struct Case { std::string title, name; };
    const Case cases[] = {
        {"Gleich", "Gleich"},
        {"AC/DC: Live <2024> \"Best\" | a\\b? *", "AC_DC_ Live _2024_ _Best_ _ a_b_ _"},
        {"Glocke\aESC\x1b[31mrot\bNUL", "GlockeESC[31mrotNUL"},
        {std::string("vor\0nach", 8), "vornach"},
        {"Film\u202Egpj.exe", "Filmgpj.exe"},  // right-to-left override
        {"\u2066isoliert\u2069 \u200f", "isoliert"},
        {"C1\u0085\u009fende\x7f", "C1ende"},
        {"Ende mit Punkt. . ", "Ende mit Punkt"},
        {" .versteckt", "versteckt"},
        {"CON", "CON_"},
        {"con.Titel", "con_.Titel"},
        {"Lpt9", "Lpt9_"},
        {"COM0", "COM0"},
        {"CONSOLE", "CONSOLE"},
        {"NUL ", "NUL_"},
        {"NUL .Titel", "NUL_ .Titel"},  // Windows drops the blanks before the dot
        {"con .Teil", "con_ .Teil"},
        {"COM\u00b9.mp4", "COM\u00b9_.mp4"},  // superscript digits are devices too
        {"lpt\u00b3", "lpt\u00b3_"},
        {"COM\u2074", "COM\u2074"},  // but only one to three
        {long_umlauts, std::string(150, 'a')},
        {"x" + umlauts, "x" + umlauts.substr(0, 148)},  // 149 bytes: no half letter
        // A decomposed accent whose mark would be byte 150: "e" goes with it.
        {std::string(148, 'a') + "e\u0301", std::string(148, 'a')},
        // A flag whose second half would be cut off: the whole flag goes.
        {std::string(146, 'a') + "\U0001F1E9\U0001F1EA", std::string(146, 'a')},
        {"\x01\x02 ...", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(safe_file_name(c.title), c.name) << c.title;

    VideoEntry e;
    e.webpage_url = "http://h/v";
    const fs::path engine = "/w/1/00001/a.mp4";
    for (auto [title, name] : std::vector<std::pair<std::string, std::string>>{
             {"Gleich", "Gleich.mp4"}, {"", "a.mp4"}, {"NA", "a.mp4"}, {"http://h/v", "a.mp4"},
             {"http://h/link", "a.mp4"}, {"\x07", "a.mp4"}}) {
        e.title = title;
        EXPECT_EQ(final_file_name(e, "http://h/link", engine), fs::path(name)) << title;
    }
}

TEST(Delivery, ANamedFileCountsOnlyInsideItsNumberedFolder) {
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links need a privilege on Windows";
#endif
    test::TempFolder s;
    const fs::path work = s.path / "ziel" / ".vintaro-arbeit-1";
    const fs::path process = work / "1";
    s.file("ziel/.vintaro-arbeit-1/1/00001/gut.mp4");
    s.file("ziel/Eigenes.mp4", "meins");
    s.file("draussen/fremd.mp4");
    fs::create_directories(process / "00002");
    fs::create_symlink(s.path / "draussen" / "fremd.mp4", process / "00002" / "link.mp4");
    fs::create_symlink(s.path / "draussen", process / "00003");
    fs::create_directories(process / "00004");
    fs::create_directories(process / "frei");
    s.file("ziel/.vintaro-arbeit-1/1/frei/x.mp4");
    s.file("ziel/.vintaro-arbeit-1/2/00001/anderer.mp4");
    fs::create_symlink(s.path / "ziel", s.path / "verweis");
    struct Case { std::string named; bool counts; };
    const Case cases[] = {
        {"1/00001/gut.mp4", true},
        {u8string_of(process / "00001" / "gut.mp4"), true},
        {u8string_of(s.path / "verweis" / ".vintaro-arbeit-1" / "1" / "00001" / "gut.mp4"), false},  // not our path
        {u8string_of(s.path / "draussen" / "fremd.mp4"), false},
        {"../Eigenes.mp4", false},
        {"1/00001/../../../Eigenes.mp4", false},
        {"1/00002/link.mp4", false},     // a symbolic link to a file
        {"1/00003/fremd.mp4", false},    // a symbolic link as the folder
        {"1/00004/nie.mp4", false},      // never written
        {"1/00004", false},
        {"1/frei/x.mp4", false},         // not a numbered folder
        {"2/00001/anderer.mp4", false},  // another process's folder
        {"1/gut.mp4", false},
    };
    for (const Case& c : cases) {
        std::string numbered;
        auto file = confined_file(work, process, c.named, numbered);
        EXPECT_EQ(file.has_value(), c.counts) << c.named;
    }
    std::string numbered;
    EXPECT_EQ(confined_file(work, process, "1/00001/gut.mp4", numbered), process / "00001" / "gut.mp4");
    EXPECT_EQ(numbered, "00001");
    // The engine names its files by the real path of its working folder.
    const fs::path via_link = s.path / "verweis" / ".vintaro-arbeit-1";
    EXPECT_TRUE(confined_file(via_link, via_link / "1", u8string_of(process / "00001" / "gut.mp4"), numbered));
}

TEST(Delivery, FfprobeSaysWhetherAFileIsComplete) {
    struct Case { const char* answer; bool audio, complete; };
    const Case cases[] = {
        {R"({"streams": [{"codec_type": "video"}, {"codec_type": "audio"}], "format": {"duration": "2.000000"}})", false, true},
        {R"({"streams": [{"codec_type": "audio"}], "format": {"duration": "2.0"}})", true, true},
        {R"({"streams": [{"codec_type": "audio"}], "format": {"duration": "2.0"}})", false, false},  // no picture
        {R"({"streams": [{"codec_type": "video"}], "format": {"duration": "0.000000"}})", false, false},
        {R"({"streams": [{"codec_type": "video"}], "format": {}})", false, false},
        {R"({"streams": [{"codec_type": "video"}], "format": {"duration": "N/A"}})", false, false},
        {"", false, false},
        {"kaputt", false, false},
    };
    for (const Case& c : cases) EXPECT_EQ(probe_says_complete(c.answer, c.audio), c.complete) << c.answer;
}

TEST(WorkFolder, OneOwnerAndAbandonedFoldersGoWithTheNextRun) {
    test::TempFolder s;
    const fs::path target = s.path / "ziel";
    s.file("ziel/Eigenes.mp4", "meins");
    s.file("draussen/bleibt.txt", "bleibt");
    // A run whose program was killed: its lock file is held by no one.
    s.file("ziel/.vintaro-arbeit-tot/.lock", "");
    s.file("ziel/.vintaro-arbeit-tot/1/00001/a.mp4.part");
    std::error_code no_links;  // Windows: symbolic links need a privilege
    fs::create_symlink(s.path / "draussen", target / ".vintaro-arbeit-tot" / "verweis", no_links);
    // One from before the lock file.
    s.file("ziel/.vintaro-arbeit-alt/1/00001/b.mp4.part");
    // A live run of another program.
    s.file("ziel/.vintaro-arbeit-lebt/1/00001/c.mp4.part");
    FileLock live = FileLock::try_take(target / ".vintaro-arbeit-lebt" / ".lock");
    ASSERT_TRUE(live.held());
    // A symbolic link of such a name is not ours.
    fs::create_symlink(s.path / "draussen", target / ".vintaro-arbeit-verweis", no_links);

    std::shared_ptr<WorkFolder> folder = WorkFolder::create(target);
    ASSERT_TRUE(folder);
    EXPECT_FALSE(fs::exists(target / ".vintaro-arbeit-tot"));
    EXPECT_FALSE(fs::exists(target / ".vintaro-arbeit-alt"));
    EXPECT_TRUE(fs::exists(target / ".vintaro-arbeit-lebt" / "1" / "00001" / "c.mp4.part"));
    if (!no_links) {
        EXPECT_TRUE(fs::is_symlink(target / ".vintaro-arbeit-verweis"));
    }
    EXPECT_TRUE(fs::exists(s.path / "draussen" / "bleibt.txt")) << "a link inside was not followed";
    EXPECT_EQ(folder->path().parent_path(), target);
    EXPECT_FALSE(FileLock::try_take(folder->path() / WorkFolder::kLockName).held()) << "the live run holds its lock";

    // A second run into the same folder leaves the first one's alone.
    std::shared_ptr<WorkFolder> second = WorkFolder::create(target);
    ASSERT_TRUE(second);
    EXPECT_TRUE(fs::exists(folder->path()));

    fs::create_symlink(s.path / "draussen", folder->path() / "verweis", no_links);
    const fs::path path = folder->path();
    EXPECT_TRUE(folder->remove());
    EXPECT_TRUE(folder->remove()) << "once gone, it stays gone";
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(fs::exists(s.path / "draussen" / "bleibt.txt"));
    const fs::path second_path = second->path();
    second.reset();  // the last owner lets go: it removes the folder
    EXPECT_FALSE(fs::exists(second_path));
    EXPECT_TRUE(fs::exists(target / "Eigenes.mp4"));
}

}  // namespace
}  // namespace vt
