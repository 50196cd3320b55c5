// The remembered downloads (VT-Archiv.txt): reading what a crash or a hand
// left behind, shortening it, and a file that cannot be written.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "base/utf8.h"
#include "jobs/archive.h"
#include "jobs/retry.h"
#include "jobs/rising_progress.h"
#include "tests/temp_folder.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
const std::string kDir = "C:\\Videos\\";
#else
const std::string kDir = "/videos/";
#endif

std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string links_of(const std::vector<ArchiveLine>& lines) {
    std::string s;
    for (const auto& l : lines) s += l.link + ";";
    return s;
}

TEST(Archive, ReadingSkipsWhatCannotBeRead) {
    const std::string p = kDir + "a.mp4";
    struct Case { std::string text; std::string links; const char* why; };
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
    };
    for (const auto& c : cases) EXPECT_EQ(links_of(parse_archive(c.text)), c.links) << c.why;

    EXPECT_EQ(archive_line({"https://x/1", p}), "https://x/1\t" + p + "\n");
    EXPECT_EQ(archive_line({"https://x/1", kDir + "tab\tim Namen.mp4"}), "") << "would not read back as one line";
    EXPECT_EQ(archive_line({"https://x/1", kDir + "zeile\nneu.mp4"}), "");
    EXPECT_EQ(archive_line({"", p}), "");
    EXPECT_EQ(archive_line({"https://x/1", "relativ.mp4"}), "");
}

TEST(Archive, AVideoIsKnownWhileARememberedFileOfItExists) {
    test::TempFolder d;
    const fs::path kept = d.path / "Vidéo.mp4";
    std::ofstream(kept) << "x";
    const std::string gone = u8string_of(d.path / "weg.mp4");
    const std::vector<ArchiveLine> lines = {
        {"https://x/1", u8string_of(kept)}, {"https://x/2", gone}, {"https://x/3", gone}, {"https://x/3", u8string_of(kept)}};
    ArchiveIndex index(lines);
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

    EXPECT_EQ(found_status_with_known(3, 0), found_status(3));
    EXPECT_EQ(found_status_with_known(5, 2), "5 Video(s) gefunden, davon 2 schon geladen (nicht ausgewählt). "
                                             "Auswahl kann mit Leertaste geaendert werden.");
    EXPECT_EQ(with_retry_hint("Download abgeschlossen. 3 Video(s) verarbeitet, davon 1 fehlgeschlagen.", true),
              "Download abgeschlossen. 3 Video(s) verarbeitet, davon 1 fehlgeschlagen. Nicht geladene Videos "
              "bleiben ausgewählt; Alt+D versucht sie erneut.");
    EXPECT_EQ(with_retry_hint("Download abgeschlossen. 3 Video(s) verarbeitet.", false),
              "Download abgeschlossen. 3 Video(s) verarbeitet.");
}

TEST(Archive, AppendingAfterATornLine) {
    test::TempFolder d;
    const fs::path file = d.path / ARCHIVE_FILE_NAME;
    std::ofstream(file, std::ios::binary) << "a\t" << kDir << "a.mp4\nb\t" << kDir << "b.m";  // a crash while writing b
    ArchiveWriter writer(file, 1);
    writer.remember("c", u8path_of(kDir + "c.mp4"));
    EXPECT_EQ(read_text(file), "a\t" + kDir + "a.mp4\nc\t" + kDir + "c.mp4\n")
        << "the torn line goes, and the new one is whole";
    writer.remember("d", u8path_of(kDir + "d.mp4"));
    EXPECT_EQ(links_of(parse_archive(read_text(file))), "a;c;d;");
}

TEST(Archive, KeepsTheNewestHundredThousandLines) {
    test::TempFolder d;
    const fs::path file = d.path / ARCHIVE_FILE_NAME;
    {
        std::ofstream out(file, std::ios::binary);
        for (std::size_t i = 0; i < ARCHIVE_MAX_LINES + 1; ++i) out << "https://x/" << i << '\t' << kDir << i << ".mp4\n";
    }
    ArchiveWriter writer(file, 1);
    writer.remember("https://x/neu", u8path_of(kDir + "neu.mp4"));
    const auto lines = parse_archive(read_text(file));
    ASSERT_EQ(lines.size(), ARCHIVE_MAX_LINES);
    EXPECT_EQ(lines.front().link, "https://x/2") << "the two oldest went";
    EXPECT_EQ(lines[lines.size() - 2].link, "https://x/" + std::to_string(ARCHIVE_MAX_LINES));
    EXPECT_EQ(lines.back().link, "https://x/neu");
    for (const auto& e : fs::directory_iterator(d.path)) EXPECT_EQ(e.path().filename(), ARCHIVE_FILE_NAME) << "no temporary file left";

    // More deliveries than the run expected: still at most the limit.
    for (int i = 0; i < 3; ++i) writer.remember("https://x/mehr" + std::to_string(i), u8path_of(kDir + "m.mp4"));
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

TEST(Archive, PathsComparedAsThePlatformDoes) {
#ifdef _WIN32
    EXPECT_TRUE(same_archive_path("C:\\Videos\\Älter.mp4", "c:\\videos\\älter.MP4"));
#else
    EXPECT_FALSE(same_archive_path("/videos/Älter.mp4", "/videos/älter.mp4"));
#endif
    EXPECT_TRUE(same_archive_path(kDir + "a.mp4", kDir + "a.mp4"));
    EXPECT_FALSE(same_archive_path(kDir + "a.mp4", kDir + "b.mp4"));
}

TEST(Archive, AnUnwritableFileCostsNothing) {
    test::TempFolder d;
    // A folder where the file should be: neither readable nor writable as a
    // file, for any user.
    const fs::path folder = d.path / ARCHIVE_FILE_NAME;
    fs::create_directories(folder);
    ArchiveWriter in_folder(folder, 1);
    in_folder.remember("c", u8path_of(kDir + "c.mp4"));  // no exception, no effect
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(read_archive(folder).links(), 0u);
    EXPECT_EQ(read_archive(d.path / "fehlt" / ARCHIVE_FILE_NAME).links(), 0u);
    ArchiveWriter nowhere(d.path / "fehlt" / ARCHIVE_FILE_NAME, 1);
    nowhere.remember("c", u8path_of(kDir + "c.mp4"));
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
    fs::permissions(ro, fs::perms::owner_read | fs::perms::owner_exec);
    ArchiveWriter writer(file, 1);
    writer.remember("c", u8path_of(kDir + "c.mp4"));
    EXPECT_EQ(links_of(parse_archive(read_text(file))), "a;");
    fs::permissions(ro, fs::perms::owner_all);
#endif
}

TEST(Progress, AVideosProgressOnlyRises) {
    auto update = [](double percent) {
        StatusText text("", StatusKind::progress);
        text.percent = percent;
        return text;
    };
    struct Step { int pos; double percent; bool shown; const char* why; };
    const Step steps[] = {
        {1, 0, true, "the first report"},    {1, 40, true, "rising"},
        {1, 38, false, "an estimate that fell back"}, {1, 40, true, "the same figure again"},
        {1, 100, true, "the picture is complete"}, {1, 3, false, "the sound starts again from 0"},
        {1, 100, true, "the sound complete: the same figure"}, {2, 0, true, "the next video starts afresh"},
    };
    RisingProgress rising;
    for (const Step& s : steps) EXPECT_EQ(rising.admit(s.pos, update(s.percent)), s.shown) << s.why;
}

}  // namespace
}  // namespace vt
