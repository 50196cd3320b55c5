// The remembered downloads (VT-Archiv.txt): reading what a crash or a hand
// left behind, shortening it, and a file that cannot be written.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <random>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "jobs/texts/german.h"
#include "base/utf8.h"
#include "jobs/archive.h"
#include "jobs/texts/analysis_texts.h"
#include "jobs/texts/run_texts.h"
#include "jobs/run/rising_progress.h"
#include "tests/temp_folder.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
// The path prefix must be absolute in the platform's own form, because the parser drops lines with
// a relative path. "/videos/" has no drive and would not count as absolute on Windows, so each
// platform gets its own prefix.
const std::string kDir = "C:\\Videos\\";
#else
const std::string kDir = "/videos/";
#endif

// Reads in binary, so "\r\n" and torn endings arrive byte for byte. A file that cannot be opened
// gives an empty string, just as an empty file does; a test that must tell the two apart has to
// check that itself.
std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file with this content, made now.
fs::path made(const fs::path& p, const std::string& content) {
    // The unnamed stream truncates any older content and is closed at the end of this statement.
    // Size and write time are therefore settled before a caller stamps the file or hands it to a
    // writer.
    std::ofstream(p, std::ios::binary) << content;
    return p;
}

// The defaults describe a link with a single video and neither id nor extractor. Setting
// `shares_link` says the page holds several videos, which makes the link alone too little to
// recognise one. `url` stays empty, so lookups go by the page link.
VideoEntry video(const std::string& link, const std::string& id = "", bool shares_link = false,
                 const std::string& extractor = "") {
    VideoEntry e;
    e.webpage_url = link;
    e.id = id;
    e.extractor = extractor;
    e.shares_link = shares_link;
    return e;
}

// Ends every link with ";" so that order, repeats and number all show in one comparison: "b;a;a;"
// is three lines, and a line with an empty link would still leave a bare ";".
std::string links_of(const std::vector<ArchiveLine>& lines) {
    std::string s;
    for (const auto& l : lines) s += l.link + ";";
    return s;
}

TEST(Archive, ReadingSkipsWhatCannotBeRead) {
    const std::string p = kDir + "a.mp4";
    struct Case { std::string text; std::string links; const char* why; };
    // Most bad lines are followed by a good line "a", which shows that reading goes on after them.
    // Two fields (link, path) or six (extractor, id, size and time added) are accepted, while
    // three, five or seven are not. The torn line "b" has an absolute path and would pass but for
    // its missing line end.
    const Case cases[] = {
        {"", "", "an empty file"},
        {"a\t" + p + "\nb\t" + p + "\n", "a;b;", "two lines, oldest first"},
        {"a\t" + p + "\nb\t" + kDir + "b.m", "a;", "a torn last line is ignored"},
        {"a\t" + p + "\r\n", "a;", "a line end written on Windows"},
        {"ohne tab\na\t" + p + "\n", "a;", "no tab"},
        {"x\t" + p + "\tzu viel\na\t" + p + "\n", "a;", "two tabs"},
        {"\t" + p + "\na\t" + p + "\n", "a;", "an empty link"},
        {"x\trelativ.mp4\nx\t\na\t" + p + "\n", "a;", "a relative or empty path"},
        {"x\t" + kDir + "\xff\xfe.mp4\na\t" + p + "\n", "a;", "not UTF-8"},
        {"\n\na\t" + p + "\n", "a;", "empty lines"},
        {"n\t" + p + "\tHTML5MediaEmbed\tembed3-2\t52310\t1765800000123456789\n", "n;", "the new form"},
        {"n\t" + p + "\t\t\t0\t-5\n", "n;", "no extractor or id; a time before the clock's epoch"},
        {"x\t" + p + "\tE\tid\t12\na\t" + p + "\n", "a;", "five fields"},
        {"x\t" + p + "\tE\tid\t12\t3\t4\na\t" + p + "\n", "a;", "seven fields"},
        {"x\t" + p + "\tE\tid\tzwölf\t3\na\t" + p + "\n", "a;", "a size that is no number"},
        {"x\t" + p + "\tE\tid\t-12\t3\na\t" + p + "\n", "a;", "a negative size"},
        {"x\t" + p + "\tE\tid\t12\t\na\t" + p + "\n", "a;", "no time"},
    };
    for (const auto& c : cases) EXPECT_EQ(links_of(parse_archive(c.text)), c.links) << c.why;

    // Writing mirrors reading: whatever the parser would not take back as one line comes out as an
    // empty string instead of a damaged line. A tab or line break inside a path would add a field
    // or split the line, and nothing is escaped.
    EXPECT_EQ(archive_line({"https://x/1", p}), "https://x/1\t" + p + "\n");
    EXPECT_EQ(archive_line({"https://x/1", kDir + "tab\tim Namen.mp4"}), "") << "would not read back as one line";
    EXPECT_EQ(archive_line({"https://x/1", kDir + "zeile\nneu.mp4"}), "");
    EXPECT_EQ(archive_line({"", p}), "");
    EXPECT_EQ(archive_line({"https://x/1", "relativ.mp4"}), "");
    // The round trip for the six-field form. The time of -7 is deliberate: a time may lie before
    // the epoch, although a negative size is refused. Extractor, id and stamp are compared after
    // reading, since the table above looks only at links.
    const ArchiveLine full{"https://x/1", p, "HTML5MediaEmbed", "embed3-2", FileStamp{52310, -7}};
    EXPECT_EQ(archive_line(full), "https://x/1\t" + p + "\tHTML5MediaEmbed\tembed3-2\t52310\t-7\n");
    const auto back = parse_archive(archive_line(full));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].extractor, "HTML5MediaEmbed");
    EXPECT_EQ(back[0].id, "embed3-2");
    EXPECT_EQ(back[0].stamp, full.stamp);
    EXPECT_EQ(archive_line({"https://x/1", p, "E", "mit\ttab", FileStamp{1, 1}}), "");
    // Without a stamp only the two-field form would be left, and that would silently lose the
    // extractor and id. The line is refused instead.
    EXPECT_EQ(archive_line({"https://x/1", p, "E", "id", std::nullopt}), "") << "the older form has no id";
}

TEST(Archive, AVideoIsKnownWhileARememberedFileOfItExists) {
    test::TempFolder d;
    const fs::path kept = d.path / "Vidéo.mp4";
    std::ofstream(kept) << "x";
    const std::string gone = u8string_of(d.path / "weg.mp4");
    const std::vector<ArchiveLine> lines = {
        {"https://x/1", u8string_of(kept)}, {"https://x/2", gone}, {"https://x/3", gone}, {"https://x/3", u8string_of(kept)}};
    ArchiveIndex index(lines);
    // The fifth entry has no link at all during the first check and must come out as not known. It
    // gets its link further down and is then asked again against the same index.
    std::vector<VideoEntry> entries(5);
    entries[0].webpage_url = "https://x/1";
    entries[1].webpage_url = "https://x/2";      // its file was deleted
    entries[2].url = "https://x/3";              // no page link: the media link
    entries[3].webpage_url = "https://x/neu";
    entries[3].url = "https://x/1";              // the page link decides
    EXPECT_EQ(known_entries(entries, index), (std::vector<bool>{true, false, true, false, false}));
    entries[4].url = "https://x/1#__youtubedl_smuggle=%7B%22force_videoid%22%3A+%22https%3A%2F%2Fx%2F1%22%7D";
    EXPECT_EQ(archive_link(entries[4]), "https://x/1") << "the engine's own data is no part of the link";
    EXPECT_TRUE(known_entries(entries, index)[4]);

    // With none known the longer text must equal the plain one, so a change to the wording of
    // `found_status` has to hold for both functions.
    EXPECT_EQ(found_status_with_known(3, 0), found_status(3));
    EXPECT_EQ(found_status_with_known(5, 2), "5 Video(s) gefunden, davon 2 schon geladen (nicht ausgewählt). "
                                             "Auswahl kann mit Leertaste geaendert werden; Alt+A wählt alle aus.");
    EXPECT_EQ(with_retry_hint(german("Download abgeschlossen. 3 Video(s) verarbeitet, davon 1 fehlgeschlagen."), true).str(),
              "Download abgeschlossen. 3 Video(s) verarbeitet, davon 1 fehlgeschlagen. Nicht geladene Videos "
              "bleiben ausgewählt; Alt+D versucht sie erneut.");
    EXPECT_EQ(with_retry_hint(german("Download abgeschlossen. 3 Video(s) verarbeitet."), false).str(),
              "Download abgeschlossen. 3 Video(s) verarbeitet.");
}

// Each video of a page of three is remembered by its page, its extractor and
// its id, and is known only while the file it was delivered as is there as
// it was delivered.
TEST(Archive, EachVideoIsKnownByItsOwnFileAsDelivered) {
    const std::string page = "http://127.0.0.1:44917/embed3.html";
    // Builds video n of the shared page, so n = 2 has the id "embed3-2". All three have the same
    // link, which leaves only extractor and id to tell them apart.
    auto of_page = [&](int n, const char* extractor = "HTML5MediaEmbed") {
        return video(page, "embed3-" + std::to_string(n), true, extractor);
    };
    using History = std::function<void(ArchiveWriter&, const fs::path& dir, const fs::path& file)>;
    // A history plays the deliveries through the writer; `file` is there for the case that writes
    // a line past it. `known` holds the expected answers for videos 1, 2 and 3 in that order.
    struct Case { const char* why; History history; std::vector<bool> known; };
    const Case cases[] = {
        {"only video 1 delivered",
         [&](ArchiveWriter& w, const fs::path& dir, const fs::path&) { w.remember(of_page(1), made(dir / "Clip.mp4", "eins")); },
         {true, false, false}},
        {"video 2 failed, 1 and 3 delivered",
         [&](ArchiveWriter& w, const fs::path& dir, const fs::path&) {
             w.remember(of_page(1), made(dir / "Clip.mp4", "eins"));
             w.remember(of_page(3), made(dir / "Clip (3).mp4", "drei"));
         },
         {true, false, true}},
        {"video 1's file deleted, then video 2 delivered under its name",
         [&](ArchiveWriter& w, const fs::path& dir, const fs::path&) {
             w.remember(of_page(1), made(dir / "Clip.mp4", "eins"));
             fs::remove(dir / "Clip.mp4");
             // The new content is longer than "eins", so the size alone shows that the file is no
             // longer the one delivered as video 1, even if both writes got the same time.
             w.remember(of_page(2), made(dir / "Clip.mp4", "zwei, länger"));
         },
         {false, true, false}},
        {"another file of the same size put at the path, written at another time",
         [&](ArchiveWriter& w, const fs::path& dir, const fs::path&) {
             const fs::path clip = made(dir / "Clip.mp4", "eins");
             w.remember(of_page(1), clip);
             const auto written = fs::last_write_time(clip);
             made(clip, "EINS");
             // "eins" and "EINS" are both four bytes, so only the time can tell the files apart.
             // It is moved back an hour explicitly, because two writes in quick succession may get
             // the same time from a coarse clock.
             fs::last_write_time(clip, written - std::chrono::hours(1));
         },
         {false, false, false}},
        {"the same id from another extractor",
         [&](ArchiveWriter& w, const fs::path& dir, const fs::path&) {
             w.remember(of_page(1, "Generic"), made(dir / "Clip.mp4", "eins"));
         },
         {false, false, false}},
        {"an older line names only the page: it cannot tell the page's videos apart",
         [&](ArchiveWriter&, const fs::path& dir, const fs::path& file) {
             // Writes a two-field line directly, past the writer. Its file exists, so the refusal
             // comes only from the entries sharing their link: the line could belong to any one of
             // the three.
             std::ofstream(file, std::ios::app | std::ios::binary)
                 << page << '\t' << u8string_of(made(dir / "Clip.mp4", "eins")) << '\n';
         },
         {false, false, false}},
    };
    for (const Case& c : cases) {
        test::TempFolder d;
        const fs::path file = d.path / ARCHIVE_FILE_NAME;
        {
            // The 3 is the number of deliveries the run expects, not a promise: these histories
            // make none, one or two.
            ArchiveWriter writer(file, 3);
            c.history(writer, d.path, file);
        }
        const std::vector<VideoEntry> entries = {of_page(1), of_page(2), of_page(3)};
        EXPECT_EQ(known_entries(entries, read_archive(file)), c.known) << c.why << "\n" << read_text(file);
    }

    test::TempFolder d;
    const fs::path file = d.path / ARCHIVE_FILE_NAME;
    ArchiveWriter writer(file, 2);
    const fs::path clip = made(d.path / "Clip.mp4", "eins");
    // The clip stays exactly as delivered, so only the missing id can be the reason this video is
    // not recognised later.
    writer.remember(video(page, "", true), clip);
    std::ofstream(file, std::ios::app | std::ios::binary) << "http://h/einzeln.html\t" << u8string_of(clip) << '\n';
    const ArchiveIndex index = read_archive(file);
    EXPECT_FALSE(index.delivered(video(page, "", true))) << "a video of a page of several without an id";
    EXPECT_TRUE(index.delivered(video("http://h/einzeln.html"))) << "an older line, for a link of one video, as before";
    // This query and the next differ only in `shares_link`. An older line has no id to compare,
    // yet it is enough for a link with one video, even when the entry itself has an id; on a page
    // of several it is not.
    EXPECT_TRUE(index.delivered(video("http://h/einzeln.html", "x-1", false, "Generic")));
    EXPECT_FALSE(index.delivered(video("http://h/einzeln.html", "x-1", true, "Generic")));
}

// One link remembered 100,000 times, in one file or in many: read in one pass
// (comparing each line with the others of its link took quadratic time).
TEST(Archive, OneLinkRememberedAHundredThousandTimes) {
    test::TempFolder d;
    const fs::path clip = made(d.path / "Clip.mp4", "eins");
    const std::optional<FileStamp> stamp = stamp_of(clip);
    const std::string page = "https://x/seite";
    for (const bool many_files : {false, true}) {
        SCOPED_TRACE(many_files ? "in as many files, all gone" : "in the same file");
        std::string text;
        for (std::size_t i = 0; i < ARCHIVE_MAX_LINES; ++i) {
            const std::string path = many_files ? u8string_of(d.path / ("weg" + std::to_string(i) + ".mp4")) : u8string_of(clip);
            // Each round adds the same delivery in both forms, so the text holds twice
            // ARCHIVE_MAX_LINES lines. When the files are gone the lines still have a valid stamp,
            // so it is the missing file that makes the lookup fail, not the form of the line.
            text += archive_line({page, path, "Generic", "seite", stamp});
            text += archive_line({page, path});
        }
        const fs::path file = d.path / ARCHIVE_FILE_NAME;
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        const std::vector<VideoEntry> entries(3, video(page, "seite", false, "Generic"));
        EXPECT_EQ(known_entries(entries, read_archive(file)), std::vector<bool>(3, !many_files));
        // In the same file, all repeats shrink to two lines, one of each form, because the forms
        // do not count as duplicates of each other. With many files the paths differ, so only the
        // limit shortens the list.
        EXPECT_EQ(newest_lines(parse_archive(text), ARCHIVE_MAX_LINES).size(), many_files ? ARCHIVE_MAX_LINES : 2u);
    }
}

// Only a regular file is read or written: anything else is passed over at
// once, with nothing remembered, and the analysis never waits for it.
TEST(Archive, WhatIsNoRegularFileIsPassedOver) {
    test::TempFolder d;
    struct Case { fs::path file; const char* why; };
    std::vector<Case> cases = {{d.path / "Ordner", "a folder"}};
    fs::create_directories(d.path / "Ordner");
#ifdef _WIN32
    cases.push_back({"NUL", "a device"});
#else
    const fs::path fifo = d.path / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    cases.push_back({fifo, "a FIFO without a writer (opening it to read would wait for one)"});
    cases.push_back({"/dev/zero", "a device that never ends"});
#endif
    const fs::path clip = made(d.path / "Clip.mp4", "eins");
    for (const Case& c : cases) {
        auto done = std::async(std::launch::async, [&] {
            ArchiveWriter writer(c.file, 1);
            writer.remember(video("https://x/1"), clip);
            // True only if both ways of reading refuse the path: the archive comes back empty, and
            // the plain file read gives no content at all. The writer goes first, so a blocked
            // write would show too.
            return read_archive(c.file).empty() && !read_regular_file(c.file, ARCHIVE_MAX_BYTES);
        });
        ASSERT_EQ(done.wait_for(std::chrono::minutes(2)), std::future_status::ready) << c.why << " blocked";
        EXPECT_TRUE(done.get()) << c.why;
    }
#ifndef _WIN32
    EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo) << "still the FIFO, never written over";
#endif
}

// A symbolic link in the archive's place is not the program's file: the
// archive then remembers nothing, and what the link points to stays as it
// was, also when the link points nowhere yet.
TEST(Archive, ASymbolicLinkIsNeitherReadNorWritten) {
    test::TempFolder d;
    const fs::path clip = made(d.path / "Clip.mp4", "eins");
    const fs::path target = d.path / "anderswo.txt";
    ArchiveWriter(target, 1).remember(video("https://x/1"), clip);
    const std::string text = read_text(target);
    // `read_text` also gives an empty string for a missing file. Without this check, the
    // comparison at the end could pass with nothing ever written.
    ASSERT_FALSE(text.empty());
    const fs::path link = d.path / ARCHIVE_FILE_NAME, dangling = d.path / "ins-leere.txt";
    std::error_code ec;
    // Windows makes symbolic links only with a certain privilege or in developer mode, so a
    // failure here skips the test. The second link is made without an error code: once the first
    // has worked, a failure there is a real one.
    fs::create_symlink(target, link, ec);
    if (ec) GTEST_SKIP() << "no symbolic links here: " << ec.message();
    fs::create_symlink(d.path / "fehlt.txt", dangling);
    for (const fs::path& file : {link, dangling}) {
        EXPECT_EQ(ArchiveLookup(file).known({video("https://x/1")}, [] { return false; }), std::vector<bool>{false});
        ArchiveWriter(file, 1).remember(video("https://x/2"), clip);
        // Catches a writer that leaves the target alone but puts a regular file in the link's
        // place.
        EXPECT_TRUE(fs::is_symlink(file));
    }
    EXPECT_EQ(read_text(target), text);
    EXPECT_FALSE(fs::exists(d.path / "fehlt.txt"));
}

// The archive answers an analysis only while it waits: a read that hangs (a
// stalled share) costs the archive, never the analysis or its Escape.
TEST(Archive, AnAnalysisNeverWaitsForAHangingArchive) {
    test::TempFolder d;
    const fs::path file = d.path / ARCHIVE_FILE_NAME;
    const fs::path clip = made(d.path / "Clip.mp4", "eins");
    ArchiveWriter(file, 1).remember(video("https://x/1"), clip);
    const std::vector<VideoEntry> entries = {video("https://x/1"), video("https://x/2")};
    const auto never = [] { return false; };

    EXPECT_EQ(ArchiveLookup(file).known(entries, never), (std::vector<bool>{true, false}));

    auto release = std::make_shared<std::promise<void>>();
    // Both lookups below get a copy of this reader, so the gate is a shared future: the copies
    // wait for one promise, where a plain future could not be copied. The path is captured by
    // value, so a reading thread does not depend on the test's own variable.
    auto hanging = [file, gate = release->get_future().share()] {
        gate.wait();
        return read_archive(file);
    };
    EXPECT_EQ(ArchiveLookup(hanging).known(entries, [] { return true; }), (std::vector<bool>{false, false}))
        << "the user's Escape";
    // Nobody cancels here, and a patience of zero is already used up, so this case ends by the
    // time limit alone. Both ways of giving up answer "not known" for each entry, so the result
    // still has one answer per video.
    EXPECT_EQ(ArchiveLookup(hanging).known(entries, never, std::chrono::milliseconds(0)),
              (std::vector<bool>{false, false}))
        << "out of patience";
    release->set_value();  // the share answers after all: the lookups' threads end
}

TEST(Archive, AppendingAfterATornLine) {
    test::TempFolder d;
    const fs::path file = d.path / ARCHIVE_FILE_NAME;
    std::ofstream(file, std::ios::binary) << "a\t" << kDir << "a.mp4\nb\t" << kDir << "b.m";  // a crash while writing b
    ArchiveWriter writer(file, 1);
    const fs::path c = made(d.path / "c.mp4", "c");
    // Appending straight after the torn tail would fuse two lines into "b.mc" followed by the new
    // fields. The tail has to go first, while the whole line "a" before it stays.
    writer.remember(video("c", "c-1", false, "Generic"), c);
    EXPECT_EQ(read_text(file), "a\t" + kDir + "a.mp4\n" + archive_line({"c", u8string_of(c), "Generic", "c-1", stamp_of(c)}))
        << "the torn line goes, and the new one is whole";
    writer.remember(video("d"), made(d.path / "d.mp4", "dd"));
    EXPECT_EQ(links_of(parse_archive(read_text(file))), "a;c;d;");
    writer.remember(video("e"), d.path / "fehlt.mp4");
    EXPECT_EQ(links_of(parse_archive(read_text(file))), "a;c;d;") << "a file that is not there is not remembered";
}

TEST(Archive, KeepsTheNewestHundredThousandLines) {
    test::TempFolder d;
    const fs::path file = d.path / ARCHIVE_FILE_NAME;
    {
        std::ofstream out(file, std::ios::binary);
        for (std::size_t i = 0; i < ARCHIVE_MAX_LINES + 1; ++i) out << "https://x/" << i << '\t' << kDir << i << ".mp4\n";
    }
    ArchiveWriter writer(file, 1);
    writer.remember(video("https://x/neu"), made(d.path / "neu.mp4", "neu"));
    const auto lines = parse_archive(read_text(file));
    ASSERT_EQ(lines.size(), ARCHIVE_MAX_LINES);
    EXPECT_EQ(lines.front().link, "https://x/2") << "the two oldest went";
    EXPECT_EQ(lines[lines.size() - 2].link, "https://x/" + std::to_string(ARCHIVE_MAX_LINES));
    EXPECT_EQ(lines.back().link, "https://x/neu");
    for (const auto& e : fs::directory_iterator(d.path))
        EXPECT_TRUE(e.path().filename() == ARCHIVE_FILE_NAME || e.path().extension() == ".mp4") << "no temporary file left";

    // More deliveries than the run expected: still at most the limit.
    const fs::path m = made(d.path / "m.mp4", "m");
    // The writer was told to expect one delivery and has already had it, so these three go beyond
    // its plan. They share a file but have different links, so none replaces another, and each
    // must push out an older line.
    for (int i = 0; i < 3; ++i) writer.remember(video("https://x/mehr" + std::to_string(i)), m);
    const auto after = parse_archive(read_text(file));
    EXPECT_EQ(after.size(), ARCHIVE_MAX_LINES);
    EXPECT_EQ(after.back().link, "https://x/mehr2");

    // When shortened, the same video in the same file is kept once, newest.
    const auto kept = newest_lines({{"a", kDir + "a.mp4"}, {"b", kDir + "b.mp4"}, {"a", kDir + "a.mp4"},
                                    {"a", kDir + "anders.mp4"}},
                                   10);
    EXPECT_EQ(links_of(kept), "b;a;a;");
    EXPECT_EQ(links_of(newest_lines({{"a", kDir + "1"}, {"b", kDir + "2"}, {"c", kDir + "3"}}, 2)), "b;c;");
}

// When the file is shortened, a video remembered twice for one file keeps
// only its newer line, and "one file" is what the platform's file system
// says: on Windows names that differ only in the case of their letters
// ("Ä" and "ä" too) are one file; "ß" is never "SS".
TEST(Archive, ShorteningKnowsOneFileByItsNameAsThePlatformDoes) {
    struct Case { std::string older, newer; bool one_file; };
    const Case cases[] = {
        {kDir + "a.mp4", kDir + "a.mp4", true},
        {kDir + "a.mp4", kDir + "b.mp4", false},
#ifdef _WIN32
        {kDir + "Älter.mp4", "c:\\videos\\älter.MP4", true},
#else
        {kDir + "Älter.mp4", kDir + "älter.MP4", false},
#endif
        {kDir + "Straße.mp4", kDir + "STRASSE.mp4", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.older + " / " + c.newer);
        // The line "b" in the middle shows which "a" was dropped: if the older one went, "b" moves
        // to the front. The newer line keeps its own spelling of the path.
        const auto kept = newest_lines({{"a", c.older}, {"b", kDir + "b.mp4"}, {"a", c.newer}}, 10);
        ASSERT_EQ(kept.size(), c.one_file ? 2u : 3u);
        EXPECT_EQ(kept.back().path, c.newer);
        if (c.one_file) {
            EXPECT_EQ(kept.front().link, "b") << "the older line went";
        }
    }
}

TEST(Archive, AnUnwritableFileCostsNothing) {
    test::TempFolder d;
    // A folder where the file should be: neither readable nor writable as a
    // file, for any user.
    const fs::path folder = d.path / ARCHIVE_FILE_NAME;
    fs::create_directories(folder);
    ArchiveWriter in_folder(folder, 1);
    const fs::path c = made(d.path / "c.mp4", "c");
    in_folder.remember(video("c"), c);  // no exception, no effect
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(read_archive(folder).empty());
    EXPECT_TRUE(read_archive(d.path / "fehlt" / ARCHIVE_FILE_NAME).empty());
    // The parent folder is missing as well. The writer must not create it, so the delivery is
    // simply not remembered.
    ArchiveWriter nowhere(d.path / "fehlt" / ARCHIVE_FILE_NAME, 1);
    nowhere.remember(video("c"), c);
    EXPECT_FALSE(fs::exists(d.path / "fehlt"));

#ifndef _WIN32
    if (geteuid() == 0) return;  // root writes everywhere
    // A torn file in a read-only folder cannot be rewritten: what it holds
    // is still read, and nothing is lost.
    const fs::path ro = d.path / "nur_lesen";
    fs::create_directories(ro);
    const fs::path file = ro / ARCHIVE_FILE_NAME;
    std::ofstream(file, std::ios::binary) << "a\t" << kDir << "a.mp4\nb\t";
    fs::permissions(file, fs::perms::owner_read);
    // The folder is closed only after the file has been written and made read-only. Read and
    // execute still let the file be opened, but nothing can be created or renamed in the folder,
    // so neither appending nor replacing the file can work.
    fs::permissions(ro, fs::perms::owner_read | fs::perms::owner_exec);
    ArchiveWriter writer(file, 1);
    writer.remember(video("c"), c);
    EXPECT_EQ(links_of(parse_archive(read_text(file))), "a;");
    // Deleting a file needs write permission on its folder, not on the file, so the folder is
    // opened again before the temporary folder is cleared.
    fs::permissions(ro, fs::perms::owner_all);
#endif
}

TEST(Progress, AVideosProgressOnlyRises) {
    struct Step { int pos; double percent; bool shown; const char* why; };
    // The steps run in order through one RisingProgress, so each depends on those before it. After
    // 40 is shown, 38 is held back and a second 40 passes; after 100, the 3 is held back. Position
    // 2 starts at 0 and passes, because the comparison is made within one video.
    const Step steps[] = {
        {1, 0, true, "the first report"},    {1, 40, true, "rising"},
        {1, 38, false, "an estimate that fell back"}, {1, 40, true, "the same figure again"},
        {1, 100, true, "the picture is complete"}, {1, 3, false, "the sound starts again from 0"},
        {1, 100, true, "the sound complete: the same figure"}, {2, 0, true, "the next video starts afresh"},
    };
    RisingProgress rising;
    for (const Step& s : steps) EXPECT_EQ(rising.admit(s.pos, s.percent), s.shown) << s.why;
}

}  // namespace
}  // namespace vt
