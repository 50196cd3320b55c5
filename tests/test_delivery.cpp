// Delivery of a run's files: the markers of both engine versions, whose
// video a line is, the outcome of each video, where a named file may lie,
// the file's name, and the work folder's one owner.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <random>
#include <regex>
#include <thread>

#include "base/utf8.h"
#include "engine/ytdlp/ytdlp_output.h"
#include "jobs/run/delivery.h"
#include "jobs/run/download.h"
#include "jobs/run/file_name.h"
#include "jobs/run/video_outcomes.h"
#include "jobs/run/video_tracker.h"
#include "jobs/run/work_folder.h"
#include "jobs/texts/delivery_texts.h"
#include "jobs/texts/outcome_texts.h"
#include "jobs/texts/run_texts.h"
#include "tests/fixtures/fake_engine.h"
#include "tests/tracker_driver.h"
#include "tests/temp_folder.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

using test::ended_videos;
namespace marker = test::marker;

bool has_own_marker(const fs::path& folder) {
    std::ifstream in(folder / WorkFolder::kMarkerName, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {}) == WorkFolder::kMarkerText;
}

// What yt-dlp 2023.03.04 and 2025.04.30 both printed for a page of two
// videos, a page of one and a page that is gone, in one process, with the
// markers of engine/ytdlp/ytdlp_args.cpp (the smuggled part of the links cut).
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
        {"a refused file, then the end", {{"refused", 0, FILE_DAMAGED, {}}, {"ended", 0, "", {{K::Failed, FILE_DAMAGED}}}}},
        {"the first refusal counts",
         {{"refused", 0, OUTSIDE_WORK_FOLDER, {}}, {"refused", 0, FILE_DAMAGED, {}}, {"ended", 0, "", {{K::Failed, OUTSIDE_WORK_FOLDER}}}}},
        {"a list: its first file came, a later one was refused",
         {{"placed", 0, "", {{K::Fertig, ""}}}, {"refused", 0, FILE_DAMAGED, {}}, {"ended", 0, "", {{K::TakenBack, FILE_DAMAGED}}}}},
        {"a list: its first file came, then an error",
         {{"placed", 0, "", {{K::Fertig, ""}}},
          {"ended", 0, "ERROR: unable to download video data: HTTP Error 404: Not Found",
           {{K::TakenBack, "Die Seite oder das Video wurde nicht gefunden (HTTP 404)."}}}}},
        {"the process failed", {{"process", 0, "ERROR: kaputt", {}}, {"ended", 0, "", {{K::Failed, "kaputt"}}}}},
        {"the process could not be given the video's password",
         {{"stopped", 0, "", {}}, {"ended", 0, "", {{K::Failed, "Der private Ordner"}}}}},
        {"DRM: failed, and no retry", {{"ended", 0, "ERROR: [vimeo] 1: This video is DRM protected", {{K::Failed, "(DRM)"}}}}},
        {"the process failed for DRM: no retry either",
         {{"process", 0, "ERROR: [vimeo] 1: This video is DRM protected", {}}, {"ended", 0, "", {{K::Failed, "(DRM)"}}}}},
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
            if (what == "refused")
                got = o.file_refused(s.i, {s.arg == FILE_DAMAGED ? FileProblem::damaged : FileProblem::outside_work_folder});
            if (what == "ended") got = o.video_ended(s.i, s.arg.empty() ? std::vector<std::string>{} : std::vector<std::string>{s.arg});
            if (what == "process") {
                EngineResult r;
                r.failure = EngineFailure::engine_error;
                r.engine_text = s.arg;
                o.process_failed(r, "/usr/bin/yt-dlp");
            }
            if (what == "stopped") o.process_failed(VideoFailure{VideoFailure::Kind::private_options_not_made});
            ASSERT_EQ(got.size(), s.told.size()) << what;
            for (std::size_t k = 0; k < got.size(); ++k) {
                EXPECT_EQ(got[k].kind, s.told[k].first) << what;
                EXPECT_EQ(got[k].index, s.i) << what;
                const std::string told = got[k].kind == K::Fertig ? "" : video_failure_text(got[k].failure).str();
                EXPECT_NE(told.find(s.told[k].second), std::string::npos) << what << ": " << told;
                EXPECT_EQ(got[k].failure.retry, told.find("(DRM)") == std::string::npos)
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

// The checker's answer line as vintaro-check prints it, and the verdict on
// it: only a line of the answer's whole form is an answer; a defect or a
// missing track of the kind refuses the file with its reason.
TEST(Delivery, TheCheckersAnswerAndItsVerdict) {
    const std::string complete =
        R"({"complete":true,"defect":"none","duration":2.0,"error":"","id":7,"packets":138,"picture":true,"sound":true})";
    const std::optional<check::Answer> a = check::decode_answer(complete);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->id, 7u);
    EXPECT_EQ(check::encode_answer(*a), complete) << "the same line both ways";
    for (const char* not_an_answer :
         {"", "kaputt", "[1]", "vintaro-check 2 FFmpeg 5.1.9",
          R"({"complete":true,"defect":"none","duration":2.0,"error":"","packets":138,"picture":true,"sound":true})",
          R"({"complete":true,"defect":"none","duration":2.0,"error":"","id":-7,"packets":138,"picture":true,"sound":true})",
          R"({"complete":"ja","defect":"none","duration":2.0,"error":"","id":7,"packets":138,"picture":true,"sound":true})",
          R"({"complete":true,"defect":"neu","duration":2.0,"error":"","id":7,"packets":138,"picture":true,"sound":true})",
          // The first protocol's form.
          R"({"errors":[],"format":{"duration":"2.000000"},"packets":138,"streams":[{"codec_type":"video"}]})"})
        EXPECT_FALSE(check::decode_answer(not_an_answer)) << not_an_answer;
    EXPECT_EQ(check::greeting_version("vintaro-check 2 FFmpeg 5.1.9"), 2);
    EXPECT_EQ(check::greeting_version("vintaro-check 1 FFmpeg 5.1.9"), 1);
    EXPECT_FALSE(check::greeting_version("vintaro-checker 2"));
    EXPECT_FALSE(check::greeting_version("vintaro-check 2x"));
    EXPECT_EQ(check::decode_request("12 /a b\n\xff.mp4")->path, "/a b\n\xff.mp4");
    EXPECT_FALSE(check::decode_request("/a.mp4"));
    EXPECT_FALSE(check::decode_request("12 "));

    using check::Defect;
    struct Case { Defect defect; bool picture, sound, audio; FileFailure failure; bool has_sound; };
    const Case cases[] = {
        {Defect::none, true, true, false, FileFailure{}, true},
        {Defect::none, true, false, false, FileFailure{}, false},
        {Defect::none, false, true, true, FileFailure{}, true},
        {Defect::none, false, true, false, FileFailure{FileProblem::without_picture}, false},
        {Defect::none, true, false, true, FileFailure{FileProblem::without_sound}, false},
        {Defect::none, false, false, false, FileFailure{FileProblem::without_picture}, false},
        {Defect::short_of_duration, false, true, true, FileFailure{FileProblem::shorter}, false},
        {Defect::short_of_duration, false, true, false, FileFailure{FileProblem::without_picture}, false},
        {Defect::unreadable, true, true, false, FileFailure{FileProblem::damaged}, false},
        {Defect::lost_samples, true, true, false, FileFailure{FileProblem::damaged}, false},
        {Defect::trailing_junk, false, true, true, FileFailure{FileProblem::damaged}, false},
        {Defect::impossible_claims, true, true, false, FileFailure{FileProblem::damaged}, false},
        {Defect::out_of_memory, true, true, false, FileFailure{FileProblem::damaged}, false},
    };
    for (const Case& c : cases) {
        check::Answer answer;
        answer.defect = c.defect;
        answer.has_picture = c.picture;
        answer.has_sound = c.sound;
        const Verdict v = answer_verdict(answer, c.audio);
        EXPECT_EQ(v.failure, c.failure) << check::defect_name(c.defect) << c.picture << c.sound << c.audio;
        EXPECT_EQ(v.has_sound, c.has_sound) << check::defect_name(c.defect) << c.picture << c.sound << c.audio;
    }
}

// The rule's tolerances at their edges: what the packets cover against
// what a track states, and bytes in an MP3 that are in no frame.
TEST(Delivery, TheCheckersRuleAtItsTolerances) {
    using check::Track;
    auto judged = [](double covered, double stated, long long outside) {
        check::Counted c;
        c.file_size = 1 << 20;
        c.duration = stated;
        c.bytes_outside_frames = outside;
        c.tracks.push_back({Track::Kind::sound, 100, covered, stated, 0});
        return check::judge(c).defect;
    };
    using check::Defect;
    EXPECT_EQ(judged(100.0, 100.0, 0), Defect::none);
    EXPECT_EQ(judged(98.6, 100.0, 0), Defect::none);  // within half a second and one percent
    EXPECT_EQ(judged(98.4, 100.0, 0), Defect::short_of_duration);
    EXPECT_EQ(judged(1.6, 2.0, 0), Defect::none);
    EXPECT_EQ(judged(1.0, 2.0, 0), Defect::short_of_duration);
    EXPECT_EQ(judged(2.0, 0.0, 0), Defect::none) << "nothing stated, nothing to fall short of";
    EXPECT_EQ(judged(2.0, 2.0, check::TRAILING_BYTES_ALLOWED), Defect::none);
    EXPECT_EQ(judged(2.0, 2.0, check::TRAILING_BYTES_ALLOWED + 1), Defect::trailing_junk);
}

TEST(WorkFolder, OneOwnerAndAbandonedFoldersGoWithTheNextRun) {
    test::TempFolder s;
    const fs::path target = s.path / "ziel";
    s.file("ziel/Eigenes.mp4", "meins");
    s.file("draussen/bleibt.txt", "bleibt");
    auto marked = [&](const std::string& folder) {
        s.file("ziel/" + folder + "/" + WorkFolder::kMarkerName, WorkFolder::kMarkerText);
    };
    // A run whose program was killed: its lock file is held by no one.
    s.file("ziel/.vintaro-arbeit-0badc0de/.lock", "");
    marked(".vintaro-arbeit-0badc0de");
    s.file("ziel/.vintaro-arbeit-0badc0de/1/00001/a.mp4.part");
    std::error_code no_links;  // Windows: symbolic links need a privilege
    fs::create_symlink(s.path / "draussen", target / ".vintaro-arbeit-0badc0de" / "verweis", no_links);
    // One killed before it made its lock file.
    marked(".vintaro-arbeit-000000a1");
    s.file("ziel/.vintaro-arbeit-000000a1/1/00001/b.mp4.part");
    // A live run of another program.
    marked(".vintaro-arbeit-11111111");
    s.file("ziel/.vintaro-arbeit-11111111/1/00001/c.mp4.part");
    FileLock live = FileLock::try_take(target / ".vintaro-arbeit-11111111" / ".lock");
    ASSERT_TRUE(live.held());
    // A symbolic link of such a name is not ours.
    fs::create_symlink(s.path / "draussen", target / ".vintaro-arbeit-22222222", no_links);
    // Folders the program cannot prove are its own stay, whatever they hold:
    // the user's own folder of a similar name, names of another pattern,
    // and folders of the right name without the marker or with another one.
    const std::vector<std::string> not_ours = {".vintaro-arbeit-meins", ".vintaro-arbeit-0BADF00D",
                                               ".vintaro-arbeit-0badc0de1", ".vintaro-arbeit-33333333",
                                               ".vintaro-arbeit-44444444", ".vintaro-arbeit-55555555"};
    for (const std::string& folder : not_ours) s.file("ziel/" + folder + "/Wichtig.txt", "wichtig");
    marked(".vintaro-arbeit-meins");
    marked(".vintaro-arbeit-0BADF00D");
    marked(".vintaro-arbeit-0badc0de1");
    s.file("ziel/.vintaro-arbeit-44444444/" + std::string(WorkFolder::kMarkerName), "etwas anderes");
    fs::create_symlink(target / ".vintaro-arbeit-0badc0de" / WorkFolder::kMarkerName,
                       target / ".vintaro-arbeit-55555555" / WorkFolder::kMarkerName, no_links);

    std::shared_ptr<WorkFolder> folder = WorkFolder::create(target);
    ASSERT_TRUE(folder);
    EXPECT_FALSE(fs::exists(target / ".vintaro-arbeit-0badc0de"));
    EXPECT_FALSE(fs::exists(target / ".vintaro-arbeit-000000a1"));
    EXPECT_TRUE(fs::exists(target / ".vintaro-arbeit-11111111" / "1" / "00001" / "c.mp4.part"));
    if (!no_links) {
        EXPECT_TRUE(fs::is_symlink(target / ".vintaro-arbeit-22222222"));
    }
    for (const std::string& folder : not_ours)
        EXPECT_TRUE(fs::exists(target / folder / "Wichtig.txt")) << folder;
    EXPECT_TRUE(has_own_marker(folder->path()));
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

// A file system that keeps no locks (NFS without its lock service): flock()
// fails with ENOLCK through tests/no_locks.cpp, preloaded by the test
// "work_folder_without_locks". The run still gets its folder, a sweep
// removes nothing it cannot prove dead, and no attempt leaves a folder.
TEST(WorkFolderWithoutLocks, ARunStillGetsItsFolderAndLeavesNothingBehind) {
    test::TempFolder s;
    const fs::path target = s.path / "ziel";
    s.file("ziel/Eigenes.mp4", "meins");
    {
        FileLock probe = FileLock::try_take(s.path / "probe.lock");
        if (!probe.unsupported()) GTEST_SKIP() << "locks work here: run as the test work_folder_without_locks";
    }
    std::shared_ptr<WorkFolder> first = WorkFolder::create(target);
    ASSERT_TRUE(first) << "the lock is no condition of writing";
    EXPECT_TRUE(has_own_marker(first->path()));
    std::ofstream(first->path() / "datei.mp4") << "x";
    // Another run into the same folder cannot prove the first one dead.
    std::shared_ptr<WorkFolder> second = WorkFolder::create(target);
    ASSERT_TRUE(second);
    EXPECT_TRUE(fs::exists(first->path() / "datei.mp4"));
    first.reset();
    second.reset();
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(target)) left.push_back(u8string_of(e.path().filename()));
    EXPECT_EQ(left, std::vector<std::string>{"Eigenes.mp4"});
}

}  // namespace
}  // namespace vt

#ifndef _WIN32
namespace vt {
namespace {

// A stand-in file checker speaking the checker's own protocol
// (checker/check_protocol.h): logs "checker" as it starts, greets, and for
// each request "ID PATH" logs "start NAME", waits `pause` seconds, logs "end
// NAME" and answers `answer` with the request's id in place of @ID@.
// `start_status` other than 0 ends it at its start instead (127: the
// loader found no libraries). For the file named `crash_on` it ends by a
// signal, for `hang_on` it never answers, for `stray_on` it first prints a
// line that is no answer, for `wrong_id_on` it answers with another id.
// With `pause` "next", the check of the run's N-th file ("1-N.mp4") waits
// instead until the stand-in engine has logged its next file or its end (at
// most 30 s): a check that lasts until the engine has fetched the next
// video.
struct StandInChecker {
    explicit StandInChecker(std::string answer) : answer(std::move(answer)) {}
    std::string answer;
    std::string pause = "0";
    int start_status = 0;
    std::string crash_on, hang_on, stray_on, wrong_id_on;
    std::string greeting = "vintaro-check 2 FFmpeg 5.1.9 (stand-in)";
    StandInChecker& paused(std::string p) { return pause = std::move(p), *this; }
    StandInChecker& ending(int status) { return start_status = status, *this; }
    StandInChecker& crashing_on(std::string f) { return crash_on = std::move(f), *this; }
    StandInChecker& hanging_on(std::string f) { return hang_on = std::move(f), *this; }
    StandInChecker& straying_on(std::string f) { return stray_on = std::move(f), *this; }
    StandInChecker& miscounting_on(std::string f) { return wrong_id_on = std::move(f), *this; }
    StandInChecker& greeting_as(std::string g) { return greeting = std::move(g), *this; }
};

fs::path stand_in_checker(const fs::path& dir, const fs::path& log, const StandInChecker& c) {
    const std::string wait =
        c.pause != "next" ? "sleep " + c.pause + "\n"
                          : "n=${f##*-}; n=${n%.*}; i=0\n"
                            "while [ $i -lt 600 ] && ! grep -qx -e \"datei $((n + 1))\" -e ende '" + log.string() +
                                "'; do sleep 0.05; i=$((i + 1)); done\n";
    auto on = [](const std::string& name, const std::string& then) {
        return name.empty() ? std::string() : "[ \"${f##*/}\" = '" + name + "' ] && " + then + "\n";
    };
    const fs::path script = dir / "vintaro-check";
    std::ofstream(script) << "#!/bin/bash\n"
                          << (c.start_status ? "echo 'vintaro-check: error while loading shared libraries' >&2; exit " +
                                                   std::to_string(c.start_status) + "\n"
                                             : "")
                          << "echo checker >> '" << log.string() << "'\n"
                          << "echo '" << c.greeting << "'\n"
                          << "a='" << c.answer << "'\n"
                          << "while IFS= read -r -d '' r; do\n"
                          << "id=${r%% *}; f=${r#* }\n"
                          << "echo \"start ${f##*/}\" >> '" << log.string() << "'\n"
                          << on(c.crash_on, "kill -SEGV $$") << on(c.hang_on, "sleep 600")
                          << on(c.stray_on, "echo 'WARNING: a line of its own'")
                          << on(c.wrong_id_on, "id=$((id + 1))")
                          << wait
                          << "echo \"end ${f##*/}\" >> '" << log.string() << "'\n"
                          << "echo \"${a//@ID@/$id}\"\n"
                          << "done\n";
    fs::permissions(script, fs::perms::owner_all);
    return script;
}

// The answers of vintaro-check (keys in the order it prints them).
const std::string WITH_SOUND =
    R"({"complete":true,"defect":"none","duration":0.2,"error":"","id":@ID@,"packets":12,"picture":true,"sound":true})";
const std::string PICTURE_ONLY =
    R"({"complete":true,"defect":"none","duration":0.2,"error":"","id":@ID@,"packets":6,"picture":true,"sound":false})";

// A download run of `count` links through the stand-in engine in `mode`,
// as the window starts it, with what it tells recorded.
struct StandInRun {
    test::TempFolder s;
    fs::path target = s.path / "ziel";
    fs::path log = s.path / "ablauf.log";
    std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);
    Job job;
    DownloadRun run;
    std::mutex mutex;
    std::vector<StatusText> texts;
    std::vector<std::string> outcomes;  // "list item:outcome"

    StandInRun(const std::string& mode, int count, std::map<std::string, std::string> env = {}) {
        fs::create_directories(target);
        env["VT_FAKE_MODE"] = mode;
        env["VT_FAKE_LOG"] = log.string();
        job.engine.exe = vt::test::fake_engine_exe();
        job.engine.env = env;
        job.engine.group = std::make_shared<ChildGroup>();
        job.ended = ended;
        run.source_url = "http://127.0.0.1:9/liste";
        for (int i = 1; i <= count; ++i) {
            VideoEntry e;
            e.title = "V" + std::to_string(i);
            e.webpage_url = "http://127.0.0.1:9/v" + std::to_string(i);
            run.checked_entries.push_back(e);
            run.positions.push_back(i - 1);
        }
        run.choices.output_dir = target;
        run.choices.quality_label = "Beste verfügbare Qualität";
        run.choices.format_label = "mp4 (Video)";
        run.work_folder = WorkFolder::create(target);
    }

    void use_checker(const fs::path& checker) { run.checkers = make_checkers(checker, job.engine.group); }

    RunResult go() {
        const RunSink sink = rendered_run_sink(
            [this](StatusText t) {
                std::lock_guard<std::mutex> lock(mutex);
                texts.push_back(std::move(t));
            },
            [this](int position, const UserText& outcome) {
                std::lock_guard<std::mutex> lock(mutex);
                outcomes.push_back(std::to_string(position) + ":" + outcome.str());
            });
        return run_downloads(job, run, FfmpegPlace{"/nicht/da", "/nicht/da/.ffmpeg_ready"}, sink);
    }

    std::vector<std::string> log_lines() const {
        std::ifstream in(log);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    std::vector<std::string> finished_texts() {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> v;
        for (const StatusText& t : texts)
            if (t.kind == StatusKind::finished) v.push_back(t.text.str());
        return v;
    }
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(target)) names.push_back(u8string_of(e.path().filename()));
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Ten videos, each checked until the engine has fetched the next one (a
// run that checked on the thread reading the engine's output would stall
// the engine at its next 64 KB of progress lines and wait out each check):
// the checks run while the engine goes on, at most checks_at_once() at
// once, and only the last ones after the engine has ended; "fertig" comes in the list's
// order, once each.
TEST(ChecksBesideTheEngine, TheEngineFetchesTheNextVideoWhileOneIsChecked) {
    StandInRun r("steady", 10, {{"VT_FAKE_PAUSE", "0.2"}});
    r.use_checker(stand_in_checker(r.s.path, r.log, StandInChecker(WITH_SOUND).paused("next")));
    const RunResult result = r.go();
    EXPECT_EQ(result.done, 10);
    EXPECT_EQ(result.failed, 0);
    std::vector<std::string> want_outcomes, want_texts, want_files;
    for (int i = 1; i <= 10; ++i) {
        want_outcomes.push_back(std::to_string(i - 1) + ":fertig");
        want_texts.push_back("Video " + std::to_string(i) + " von 10 fertig: V" + std::to_string(i));
        want_files.push_back("V" + std::to_string(i) + ".mp4");
    }
    EXPECT_EQ(r.outcomes, want_outcomes);
    EXPECT_EQ(r.finished_texts(), want_texts);
    std::sort(want_files.begin(), want_files.end());
    EXPECT_EQ(r.files(), want_files) << "the work folder is gone, every file is in place";

    // The engine's "datei N" and "ende", the checks' "start"/"end 1-N.mp4".
    const std::vector<std::string> log = r.log_lines();
    SCOPED_TRACE(::testing::PrintToString(log));
    int running = 0, most = 0, files_during_checks = 0, checks_ended_before_engine = 0, started_after_engine = 0,
        checkers = 0;
    bool engine_ended = false;
    for (const std::string& line : log) {
        if (line.rfind("start ", 0) == 0) {
            most = std::max(most, ++running);
            if (engine_ended) ++started_after_engine;
        } else if (line.rfind("end ", 0) == 0) {
            --running;
            if (!engine_ended) ++checks_ended_before_engine;
        } else if (line.rfind("datei ", 0) == 0) {
            if (running > 0) ++files_during_checks;
        } else if (line == "ende") {
            engine_ended = true;
        } else if (line == "checker") {
            ++checkers;
        }
    }
    EXPECT_EQ(checkers, int(checks_at_once())) << "each checker started once for the whole run, the second when "
                                                   "a file came while the first was at work";
    EXPECT_LE(most, int(checks_at_once())) << "at most that many checks at once";
    EXPECT_GT(files_during_checks, 0) << "the engine named a file while a check ran";
    EXPECT_GT(checks_ended_before_engine, 0) << "checks ran while the engine was still running";
    EXPECT_LE(started_after_engine, int(checks_at_once())) << "only the last videos are checked after the engine has ended";
}

// Escape while files are checked: the checks end at once with the engine,
// no checker stays, nothing is moved, and the run says it was ended.
TEST(ChecksBesideTheEngine, EndingTheRunEndsItsChecks) {
    StandInRun r("steady", 3, {{"VT_FAKE_PAUSE", "0.1"}});
    r.use_checker(stand_in_checker(r.s.path, r.log, StandInChecker(WITH_SOUND).paused("60")));
    std::future<RunResult> result = std::async(std::launch::async, [&r] { return r.go(); });
    auto any_start = [&r] {
        for (const std::string& line : r.log_lines())
            if (line.rfind("start ", 0) == 0) return true;
        return false;
    };
    for (int i = 0; i < 600 && !any_start(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(any_start());
    r.ended->store(true);
    end_child_group(r.job.engine.group);
    ASSERT_EQ(result.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the run waits for a check";
    const RunResult ended = result.get();
    EXPECT_TRUE(ended.ended);
    EXPECT_EQ(ended.done, 0);
    EXPECT_TRUE(r.files().empty()) << ::testing::PrintToString(r.files());
    for (const std::string& line : r.log_lines()) EXPECT_EQ(line.rfind("end ", 0), std::string::npos) << line;
    // No stand-in checker (or its sleep) is left.
    const std::string script = r.run.checkers.front()->program().string();
    bool left = false;
    for (const auto& e : fs::directory_iterator("/proc")) {
        std::ifstream in(e.path() / "cmdline", std::ios::binary);
        const std::string cmd(std::istreambuf_iterator<char>(in), {});
        if (cmd.find(script) != std::string::npos) left = true;
    }
    EXPECT_FALSE(left);
}

// A checker that cannot run is named: before the run, and for each video
// when it stops starting in the middle of one; one that dies on a file
// fails that file alone and is started again for the next; a picture
// without sound is "fertig (ohne Ton)".
TEST(ChecksBesideTheEngine, TheCheckerThatCannotRunAndTheVideoWithoutSound) {
    test::TempFolder s;
    struct Case { const char* why; std::string script; std::string reason; };
    const Case cases[] = {
        {"greets as the checker", "echo 'vintaro-check 2 FFmpeg 5.1.9'; cat >/dev/null", ""},
        {"a checker of another version", "echo 'vintaro-check 1 FFmpeg 5.1.9'; cat >/dev/null",
         " (es gehört zu einer anderen Fassung von Vintaro-Downloader)"},
        {"its libraries are missing",
         "echo 'vintaro-check: error while loading shared libraries: libavformat.so.59' >&2; exit 127",
         " (es fehlen Programmbibliotheken, die es braucht)"},
        {"not a program for this system", "exit 126", " (es ist kein ausführbares Programm für dieses System)"},
        {"another program", "echo 'Hallo'; cat >/dev/null",
         " (es meldet sich nicht als Prüfprogramm von Vintaro-Downloader)"},
        {"ends without a word", "exit 0", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const fs::path script = s.file(std::string("p-") + std::to_string(&c - cases), "#!/bin/sh\n" + c.script + "\n");
        fs::permissions(script, fs::perms::owner_all);
        CheckerSession checker(script, nullptr);
        const std::optional<CheckerTrouble> trouble = checker_start_trouble(checker);
        const std::string refusal = trouble ? checker_refusal_text(script.string(), *trouble).str() : "";
        if (c.script == "exit 0") {
            EXPECT_EQ(refusal, "Fehler: Das Prüfprogramm ('" + script.string() +
                                   "') lässt sich nicht starten. Ohne es kann keine geladene Datei geprüft werden, "
                                   "deshalb wird nichts heruntergeladen. " + CHECKER_PLACE_STEP);
        } else if (c.reason.empty()) {
            EXPECT_EQ(refusal, "");
        } else {
            EXPECT_EQ(refusal, "Fehler: Das Prüfprogramm ('" + script.string() + "') lässt sich nicht starten" +
                                   c.reason + ". Ohne es kann keine geladene Datei geprüft werden, deshalb wird "
                                   "nichts heruntergeladen. " + CHECKER_PLACE_STEP);
        }
    }
    CheckerSession missing(s.path / "fehlt" / "vintaro-check", nullptr);
    EXPECT_EQ(checker_start_trouble(missing), CheckerTrouble::unknown) << "a start that failed";

    StandInRun broken("steady", 2, {{"VT_FAKE_PAUSE", "0"}});
    broken.use_checker(stand_in_checker(broken.s.path, broken.log, StandInChecker(WITH_SOUND).ending(127)));
    EXPECT_EQ(broken.go().failed, 2);
    const std::string named = "Fehler: Das Prüfprogramm lässt sich nicht starten (es fehlen Programmbibliotheken, "
                              "die es braucht); die Datei konnte nicht geprüft werden. " +
                              std::string(CHECKER_PLACE_STEP);
    EXPECT_EQ(broken.outcomes, (std::vector<std::string>{"0:" + named, "1:" + named}));

    StandInRun crash("steady", 3, {{"VT_FAKE_PAUSE", "0"}});
    crash.use_checker(stand_in_checker(crash.s.path, crash.log, StandInChecker(WITH_SOUND).crashing_on("1-2.mp4")));
    const RunResult crashed = crash.go();
    EXPECT_EQ(crashed.done, 2);
    ASSERT_EQ(crash.outcomes.size(), 3u);
    EXPECT_EQ(crash.outcomes[0], "0:fertig");
    EXPECT_EQ(crash.outcomes[1].rfind(std::string("1:Fehler: ") + CHECKER_ENDED_ON_FILE, 0), 0u) << crash.outcomes[1];
    EXPECT_EQ(crash.outcomes[2], "2:fertig");

    // Checks done long before the engine names the next file: one checker
    // does them all, and no second one is started.
    StandInRun quick("steady", 4, {{"VT_FAKE_PAUSE", "0.3"}});
    quick.use_checker(stand_in_checker(quick.s.path, quick.log, StandInChecker(WITH_SOUND)));
    EXPECT_EQ(quick.go().done, 4);
    const std::vector<std::string> quick_log = quick.log_lines();
    EXPECT_EQ(std::count(quick_log.begin(), quick_log.end(), "checker"), 1) << ::testing::PrintToString(quick_log);

    StandInRun silent("steady", 1, {{"VT_FAKE_PAUSE", "0"}});
    silent.use_checker(stand_in_checker(silent.s.path, silent.log, StandInChecker(PICTURE_ONLY)));
    EXPECT_EQ(silent.go().done, 1);
    EXPECT_EQ(silent.outcomes, std::vector<std::string>{"0:fertig (ohne Ton)"});
    EXPECT_EQ(silent.finished_texts(), std::vector<std::string>{"Video 1 von 1 fertig (ohne Ton): V1"});
}

std::string bytes_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

void make_media(const fs::path& file, std::vector<std::string> inputs, const std::vector<std::string>& out) {
    std::vector<std::string> argv = {"/usr/bin/ffmpeg", "-nostdin", "-v", "error", "-y"};
    argv.insert(argv.end(), inputs.begin(), inputs.end());
    argv.insert(argv.end(), out.begin(), out.end());
    argv.push_back(file.string());
    ASSERT_TRUE(run_process(argv).end.exited_with(0)) << file;
}

const std::vector<std::string> PICTURE = {"-f", "lavfi", "-i", "color=c=black:s=32x32:d=2"};
const std::vector<std::string> SOUND = {"-f", "lavfi", "-i", "sine=d=2"};
std::vector<std::string> picture_and_sound() {
    std::vector<std::string> both = PICTURE;
    both.insert(both.end(), SOUND.begin(), SOUND.end());
    return both;
}

// An MP4's sample tables, changed in place: `change(bytes, stbl)` for the
// sample table box (its offset) of each track whose handler is `handler`
// ("vide", "soun"; empty: every track).
void change_sample_tables(std::string& d, const std::string& handler,
                          const std::function<void(std::string&, std::size_t, std::size_t)>& change) {
    auto u32 = [&d](std::size_t at) {
        return (std::uint32_t(std::uint8_t(d[at])) << 24) | (std::uint32_t(std::uint8_t(d[at + 1])) << 16) |
               (std::uint32_t(std::uint8_t(d[at + 2])) << 8) | std::uint32_t(std::uint8_t(d[at + 3]));
    };
    // The boxes of `type` directly in [start, end).
    auto boxes = [&](const char* type, std::size_t start, std::size_t end) {
        std::vector<std::pair<std::size_t, std::size_t>> found;
        for (std::size_t at = start; at + 8 <= end;) {
            const std::size_t size = u32(at);
            if (size < 8) break;
            if (d.compare(at + 4, 4, type) == 0) found.push_back({at, at + size});
            at += size;
        }
        return found;
    };
    auto one = [&](const char* type, std::pair<std::size_t, std::size_t> in) { return boxes(type, in.first + 8, in.second).at(0); };
    for (auto trak : boxes("trak", one("moov", {std::size_t(0) - 8, d.size()}).first + 8, one("moov", {std::size_t(0) - 8, d.size()}).second)) {
        const auto mdia = one("mdia", trak);
        const auto hdlr = one("hdlr", mdia);
        if (!handler.empty() && d.compare(hdlr.first + 16, 4, handler) != 0) continue;
        change(d, one("stbl", one("minf", mdia)).first, one("stbl", one("minf", mdia)).second);
    }
}

void put32(std::string& d, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) d[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
}

// The offset of the first box of `type` in [start, end) of an MP4's bytes.
std::size_t box_in(const std::string& d, const char* type, std::size_t start, std::size_t end) {
    const std::size_t at = d.find(type, start + 4);
    return at == std::string::npos || at >= end ? std::string::npos : at - 4;
}

// A track that holds no sample and claims none: no sizes, no times, no
// chunks.
void empty_track(std::string& d, std::size_t stbl, std::size_t end) {
    put32(d, box_in(d, "stsz", stbl, end) + 16, 0);
    put32(d, box_in(d, "stts", stbl, end) + 12, 0);
    put32(d, box_in(d, "stsc", stbl, end) + 12, 0);
    put32(d, box_in(d, "stco", stbl, end) + 12, 0);
}

// The real checker on files ffmpeg makes now, damaged as the engine or a
// site could leave them, all in one session: complete files (with a cover
// picture too) are complete; a file cut short, one without any packet, a
// picture track without samples, an MP3 cut behind its header, one with
// random bytes after its frames, tables that claim far more samples than
// the file has bytes, one whose index would take gigabytes, a playlist
// named .mp4, and text are not, each for its reason. Names with spaces,
// umlauts and a line break arrive whole. The checker's memory stays within
// the bound it set for itself.
TEST(ChecksBesideTheEngine, TheCheckerJudgesWhatItCounted) {
    test::TempFolder s;
    const std::vector<std::string> both = picture_and_sound();
    make_media(s.path / "stumm.mp4", PICTURE, {"-t", "2", "-c:v", "mpeg4"});
    make_media(s.path / "Über Ton\nzwei.mp4", both, {"-t", "2", "-c:v", "mpeg4", "-movflags", "+faststart"});
    make_media(s.path / "ton.mp3", SOUND, {"-t", "2"});
    std::vector<std::string> with_cover = both;
    with_cover.insert(with_cover.end(), {"-f", "lavfi", "-i", "color=c=red:s=16x16:d=1"});
    make_media(s.path / "cover.mp4", with_cover,
               {"-map", "0", "-map", "1", "-map", "2", "-t", "2", "-c:v:0", "mpeg4", "-c:v:1", "png", "-disposition:v:1",
                "attached_pic"});
    std::vector<std::string> sound_with_cover = SOUND;
    sound_with_cover.insert(sound_with_cover.end(), {"-f", "lavfi", "-i", "color=c=red:s=16x16:d=1"});
    make_media(s.path / "cover.mp3", sound_with_cover,
               {"-map", "0", "-map", "1", "-t", "2", "-c:v", "png", "-disposition:v", "attached_pic"});
    // Chapters as yt-dlp embeds them: an MP4 text track that FFmpeg reads
    // as chapters and never hands on.
    s.file("kapitel.txt", ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\ntitle=Anfang\n"
                          "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\nEND=2000\ntitle=Ende\n");
    std::vector<std::string> with_chapters = both;
    with_chapters.insert(with_chapters.end(), {"-i", (s.path / "kapitel.txt").string()});
    make_media(s.path / "kapitel.mp4", with_chapters,
               {"-map", "0", "-map", "1", "-map_chapters", "2", "-t", "2", "-c:v", "mpeg4"});
    const std::string mp4 = bytes_of(s.path / "Über Ton\nzwei.mp4");
    const std::string mp3 = bytes_of(s.path / "ton.mp3");
    write_bytes(s.path / "kurz.mp4", mp4.substr(0, mp4.size() * 2 / 3));
    write_bytes(s.path / "halb.mp3", mp3.substr(0, mp3.size() / 2));
    std::mt19937 random(7);
    std::string noise(std::size_t(3) << 20, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    write_bytes(s.path / "rauschen.mp3", mp3 + noise);
    write_bytes(s.path / "id3v1.mp3", mp3 + "TAG" + std::string(125, ' '));
    auto changed = [&](const char* name, const std::string& handler,
                       const std::function<void(std::string&, std::size_t, std::size_t)>& change) {
        std::string d = mp4;
        change_sample_tables(d, handler, change);
        write_bytes(s.path / name, d);
    };
    changed("leer.mp4", "", empty_track);
    changed("ohne-bild.mp4", "vide", empty_track);
    // 200 million samples in a file of 20 KB.
    changed("zahlen.mp4", "vide",
            [](std::string& d, std::size_t stbl, std::size_t end) { put32(d, box_in(d, "stts", stbl, end) + 16, 200000000); });
    // ... claimed by the sizes instead: more than FFmpeg indexes at all,
    // the track's index is dropped without a word.
    changed("zahlen-groessen.mp4", "vide", [](std::string& d, std::size_t stbl, std::size_t end) {
        put32(d, box_in(d, "stsz", stbl, end) + 12, 1);
        put32(d, box_in(d, "stsz", stbl, end) + 16, 200000000);
    });
    // Every sample one byte, 80 million of them: an index of 1.9 GB.
    changed("speicher.mp4", "vide", [](std::string& d, std::size_t stbl, std::size_t end) {
        put32(d, box_in(d, "stsz", stbl, end) + 12, 1);
        put32(d, box_in(d, "stsz", stbl, end) + 16, 80000000);
    });
    s.file("liste.mp4", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\n" + (s.path / "stumm.mp4").string() +
                            "\n#EXT-X-ENDLIST\n");
    s.file("text.mp4", "kein Video");
    struct Case { const char* name; bool audio; FileFailure failure; bool sound; };
    const Case cases[] = {
        {"stumm.mp4", false, FileFailure{}, false},
        {"Über Ton\nzwei.mp4", false, FileFailure{}, true},
        {"ton.mp3", true, FileFailure{}, true},
        {"cover.mp4", false, FileFailure{}, true},
        {"cover.mp3", true, FileFailure{}, true},
        {"kapitel.mp4", false, FileFailure{}, true},
        {"id3v1.mp3", true, FileFailure{}, true},
        {"stumm.mp4", true, FileFailure{FileProblem::without_sound}, false},
        {"leer.mp4", false, FileFailure{FileProblem::without_picture}, false},
        {"ohne-bild.mp4", false, FileFailure{FileProblem::without_picture}, false},
        {"halb.mp3", true, FileFailure{FileProblem::shorter}, false},
        {"rauschen.mp3", true, FileFailure{FileProblem::damaged}, false},
        {"zahlen.mp4", false, FileFailure{FileProblem::damaged}, false},
        {"zahlen-groessen.mp4", false, FileFailure{FileProblem::damaged}, false},
        {"speicher.mp4", false, FileFailure{FileProblem::damaged}, false},
        {"kurz.mp4", false, FileFailure{FileProblem::damaged}, false},
        {"liste.mp4", false, FileFailure{FileProblem::damaged}, false},
        {"text.mp4", false, FileFailure{FileProblem::damaged}, false},
        {"fehlt.mp4", false, FileFailure{FileProblem::damaged}, false},
        {"ganz.mp4", false, FileFailure{}, true},  // the same session after all of them
    };
    fs::copy_file(s.path / "Über Ton\nzwei.mp4", s.path / "ganz.mp4");
    CheckerSession checker(VT_CHECKER_EXE, nullptr);
    for (const Case& c : cases) {
        const Verdict v = check_complete(s.path / c.name, c.audio, checker, std::chrono::seconds(60));
        EXPECT_EQ(v.failure, c.failure) << c.name;
        EXPECT_EQ(v.has_sound, c.sound) << c.name;
    }
    // The checker runs below this process (a guard process between them):
    // its limit is set, and the most it ever mapped is within it.
    auto parent_of = [](const std::string& pid) {
        std::ifstream stat("/proc/" + pid + "/stat");
        std::string id, name, state;
        long long parent = 0;
        stat >> id >> name >> state >> parent;
        return std::to_string(parent);
    };
    std::string status, limits;
    const std::string self = std::to_string(getpid());
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string pid = u8string_of(e.path().filename());
        std::error_code ec;
        if (fs::read_symlink(e.path() / "exe", ec) != fs::canonical(VT_CHECKER_EXE)) continue;
        const std::string parent = parent_of(pid);
        if (parent != self && parent_of(parent) != self) continue;
        status = bytes_of(e.path() / "status");
        limits = bytes_of(e.path() / "limits");
    }
    ASSERT_FALSE(limits.empty()) << "the checker is still running";
    std::smatch m;
    ASSERT_TRUE(std::regex_search(limits, m, std::regex(R"(Max address space\s+(\d+))"))) << limits;
    const unsigned long long limit = std::stoull(m[1]);
    ASSERT_TRUE(std::regex_search(status, m, std::regex(R"(VmPeak:\s+(\d+) kB)"))) << status;
    EXPECT_LE(std::stoull(m[1]) * 1024, limit);
}

// The sessions of the real checker and of stand-ins that misbehave, each
// asked about a file and then about a complete one: a verdict stays with
// its file, a checker that hangs is ended at its budget, one that answers
// out of turn or dies is started again for the next file, and one of
// another protocol version is refused with its reason.
TEST(ChecksBesideTheEngine, EachAnswerBelongsToItsFile) {
    test::TempFolder s;
    make_media(s.path / "ganz.mp4", picture_and_sound(), {"-t", "2", "-c:v", "mpeg4"});
    const std::string mp4 = bytes_of(s.path / "ganz.mp4");
    write_bytes(s.path / "kurz.mp4", mp4.substr(0, mp4.size() / 2));
    write_bytes(s.path / "mittel.mp4", mp4);
    const std::string cut_answer =
        R"({"complete":false,"defect":"unreadable","duration":2.0,"error":"[mov,mp4,m4a,3gp,3g2,mj2 @ 0x55] stream 1, offset 0x5528: partial file","id":@ID@,"packets":76,"picture":true,"sound":true})";
    const auto budget = std::chrono::milliseconds(1500);
    struct Case {
        const char* why;
        std::optional<StandInChecker> stand_in;  // else the real checker
        const char* file;
        FileFailure failure;
        std::size_t stray;
        FileFailure next = {};  // the verdict on a complete file after it
    };
    FileFailure other_version{FileProblem::checker_not_running};
    other_version.checker = CheckerTrouble::other_version;
    const Case cases[] = {
        {"the real checker, a complete file", std::nullopt, "mittel.mp4", FileFailure{}, 0},
        {"the real checker, a cut file", std::nullopt, "kurz.mp4", FileFailure{FileProblem::damaged}, 0},
        {"a cut file", StandInChecker(cut_answer), "kurz.mp4", FileFailure{FileProblem::damaged}, 0, FileFailure{FileProblem::damaged}},
        {"hangs on the file", StandInChecker(WITH_SOUND).hanging_on("mittel.mp4"), "mittel.mp4",
         FileFailure{FileProblem::check_timed_out}, 0},
        {"a stray line before its answer", StandInChecker(WITH_SOUND).straying_on("mittel.mp4"),
         "mittel.mp4", FileFailure{}, 1},
        {"answers with another id", StandInChecker(WITH_SOUND).miscounting_on("mittel.mp4"), "mittel.mp4",
         FileFailure{FileProblem::check_out_of_turn}, 0},
        {"dies on the file", StandInChecker(WITH_SOUND).crashing_on("mittel.mp4"), "mittel.mp4",
         FileFailure{FileProblem::checker_ended_on_file}, 0},
        {"another protocol version",
         StandInChecker(WITH_SOUND).greeting_as("vintaro-check 1 FFmpeg 5.1.9 (stand-in)"), "mittel.mp4",
         other_version, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const fs::path dir = s.path / std::to_string(&c - cases);
        fs::create_directories(dir);
        const fs::path program = c.stand_in ? stand_in_checker(dir, dir / "log", *c.stand_in) : fs::path(VT_CHECKER_EXE);
        CheckerSession checker(program, nullptr);
        const auto begun = std::chrono::steady_clock::now();
        const Verdict v = check_complete(s.path / c.file, false, checker, budget);
        const auto took = std::chrono::steady_clock::now() - begun;
        EXPECT_EQ(v.failure, c.failure);
        EXPECT_LT(took, budget + std::chrono::seconds(1)) << "within the budget and a second";
        EXPECT_EQ(checker.stray_lines(), c.stray);
        if (c.stand_in && c.stand_in->greeting.rfind("vintaro-check 1", 0) == 0) continue;
        EXPECT_EQ(check_complete(s.path / "ganz.mp4", false, checker, budget).failure, c.next) << "the next file";
    }
}

// A run whose checker hangs on its second file: the line says the file is
// being checked, the file fails when its budget is spent, and the third is
// checked and placed.
TEST(ChecksBesideTheEngine, AHangingCheckFailsItsFileAndTheRunGoesOn) {
    StandInRun r("steady", 3, {{"VT_FAKE_PAUSE", "0"}});
    r.use_checker(stand_in_checker(r.s.path, r.log, StandInChecker(WITH_SOUND).hanging_on("1-2.mp4")));
    r.run.check_times.budget = [](std::uintmax_t) { return std::chrono::milliseconds(1500); };
    r.run.check_times.slow_after = std::chrono::milliseconds(300);
    const RunResult result = r.go();
    EXPECT_EQ(result.done, 2);
    EXPECT_EQ(result.failed, 1);
    ASSERT_EQ(r.outcomes.size(), 3u);
    EXPECT_EQ(r.outcomes[0], "0:fertig");
    EXPECT_EQ(r.outcomes[1], "1:Fehler: " + std::string(CHECK_TIMED_OUT) + " " + try_again_step());
    EXPECT_EQ(r.outcomes[2], "2:fertig");
    bool said = false;
    for (const StatusText& t : r.texts) said = said || t.text.str() == "Video 2 von 3 wird geprüft: V2";
    EXPECT_TRUE(said);
    EXPECT_EQ(r.files(), (std::vector<std::string>{"V1.mp4", "V3.mp4"}));
}

}  // namespace
}  // namespace vt
#endif
