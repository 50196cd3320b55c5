// The ground rules for text and files (base/): each rule has one
// implementation, so one table per rule checks it for every caller.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "base/files.h"
#include "base/text.h"
#include "base/utf8.h"
#include "base/windows_names.h"
#include "tests/temp_folder.h"

using namespace vt;
namespace fs = std::filesystem;

TEST(TextRules, ACutEndsOnAWholeGrapheme) {
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // 18 bytes, one emoji
    const std::string thumbs = "\U0001F44D\U0001F3FD";                        // thumbs up, skin tone: 8 bytes
    // `max` and `cut` are byte offsets into the UTF-8 text; `cut` is the last grapheme boundary
    // that is not beyond `max`.
    struct Case { std::string text; std::size_t max, cut; const char* why; };
    // Several limits fall between two whole code points, where stepping back to the start of a
    // character would not be enough. "a" and the thumb take 5 bytes, yet the cut is 1 because the
    // skin tone follows. Each flag is two code points of 4 bytes, so 13 lies between the halves of
    // the second flag and the cut goes back to 9.
    const Case cases[] = {
        {"abc", 10, 3, "short enough: whole"},
        {"ab\xC3\xA4", 3, 2, "never half a letter"},
        {"abe\xCC\x81", 4, 2, "a letter with its combining mark"},
        {"abe\xCC\x81\xCC\xA3x", 6, 2, "two marks on one letter"},
        {"abe\xCC\x81x", 5, 5, "after the mark is a cut"},
        {"a\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7", 9, 9, "after the first flag"},
        {"a\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7", 13, 9, "not inside the second flag"},
        {"a" + family, 18, 1, "a family joined by U+200D is one"},
        {"a" + family + "b", 19, 19, "after the family"},
        {"a" + thumbs, 5, 1, "a skin tone belongs to its emoji"},
        {"a\u2764\uFE0F", 4, 1, "a variation selector belongs to its character"},
        {"a\r\n", 2, 1, "CR LF is one"},
    };
    for (const Case& c : cases) EXPECT_EQ(grapheme_cut(c.text, c.max), c.cut) << c.why;
}

TEST(TextRules, WindowsDeviceNames) {
    struct Case { std::string name; std::size_t word; };
    const Case cases[] = {
        {"CON", 3}, {"con", 3}, {"Aux.txt", 3}, {"NUL .Titel", 3}, {"con .Teil", 3}, {"prn  ", 3},
        {"COM1", 4}, {"lpt9.tar.gz", 4}, {"COM\u00b9.mp4", 5}, {"LPT\u00b2", 5}, {"com\u00b3 .x", 5},
        {"COM0", 0}, {"COM10", 0}, {"COM\u2074", 0}, {"CONSOLE", 0}, {"con-videos.txt", 0}, {" CON", 0},
        {"", 0}, {".con", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(windows_device_word(c.name), c.word) << c.name;
}

TEST(TextRules, OneSetOfControlAndDirectionCharacters) {
    for (char32_t cp : {0x00, 0x1F, 0x7F, 0x85, 0x9F, 0x200E, 0x200F, 0x061C, 0x202A, 0x202E, 0x2066, 0x2069})
        EXPECT_TRUE(is_control_or_direction(cp)) << std::hex << unsigned(cp);
    // Mostly the direct neighbours of the ranges above: 0x20 follows 0x1F, 0xA0 follows 0x9F,
    // 0x2029 precedes 0x202A and 0x206A follows 0x2069. U+200D has to pass because it joins emoji
    // such as the family above.
    for (char32_t cp : {0x20, 0x41, 0xA0, 0xE4, 0x200D, 0x2029, 0x206A, 0x1F600})
        EXPECT_FALSE(is_control_or_direction(cp)) << std::hex << unsigned(cp);
}

TEST(TextRules, SmallTextHelpers) {
    EXPECT_EQ(lower("ÄRGER Mit ERROR"), "Ärger mit error") << "bytes above 0x7F stay, whatever the locale";
    // Capitals on both sides show that the text and the needle are both folded.
    EXPECT_TRUE(contains_any("ERROR: Unable to download", {"nothing", "unable to DOWNLOAD"}));
    EXPECT_FALSE(contains_any("ERROR: Unable", {"download"}));
    // The unfinished sequence at the end is dropped as well.
    EXPECT_EQ(strip_ansi("\x1b[0;31mERROR:\x1b[0m x\x1b["), "ERROR: x");
    // One unit each for "a" and the umlaut and two for the emoji, from 7 bytes.
    EXPECT_EQ(utf16_length("a\xC3\xA4\xF0\x9F\x8E\xAC"), 4u);
}

// The link field and a redirect's Location both ask this.
TEST(TextRules, ALinksScheme) {
    using namespace std::string_literals;
    for (const char* s : {"https", "HTTP", "svn+ssh", "x-y.z", "a1"}) EXPECT_TRUE(is_uri_scheme(s)) << s;
    for (const std::string& s : {""s, "1http"s, "+x"s, "ht tp"s, "h_t"s, "ht:tp"s, "\xC3\xA4x"s, "x\xC3\xA4"s, "ht\0tp"s})
        EXPECT_FALSE(is_uri_scheme(s)) << s;
}

TEST(TextRules, AFileIsReplacedInOneStep) {
    const test::TempFolder folder;
    const fs::path& dir = folder.path;
    const fs::path file = dir / "Datei.txt";
    // Opens the file afresh on each call, so it sees what is on disk at that moment, even from
    // inside the callback below.
    const auto content = [&] {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    ASSERT_TRUE(replace_file(file, "eins"));
    EXPECT_EQ(content(), "eins");
    EXPECT_FALSE(replace_file(file, "zwei", [] { return false; })) << "a refusal before the rename";
    EXPECT_EQ(content(), "eins");
    // The callback runs while the new text is already handed over but not yet in place. Writing
    // straight into the file would make it return false and fail here.
    ASSERT_TRUE(replace_file(file, "drei", [&] { return content() == "eins"; })) << "the old file is there until the rename";
    EXPECT_EQ(content(), "drei");
    EXPECT_FALSE(replace_file(dir / "fehlt" / "Datei.txt", "x")) << "no folder is made";
    std::size_t files = 0;
    // Counts folders too, so a "fehlt" made by the failed call would show up here, as would a
    // leftover of the refused "zwei".
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 1u) << "no temporary file stays behind";
}

// The two steps the engine's fetch uses on their own: a new file that never
// takes over what is there, and the rename over the old file.
TEST(TextRules, ANewFileAndItsReplacement) {
    const test::TempFolder folder;
    const fs::path& dir = folder.path;
    const auto content = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const fs::path old_file = folder.file("yt-dlp", "alt");
    std::error_code ec;
    EXPECT_EQ(create_new_file(old_file, ec), nullptr);
    EXPECT_EQ(ec, std::errc::file_exists) << "the portable condition, Windows too: " << ec.message();
    EXPECT_EQ(content(old_file), "alt");
#ifndef _WIN32
    // A planted link is not followed: nothing appears where it points.
    fs::create_symlink(dir / "ziel", dir / "link");
    ec.clear();
    EXPECT_EQ(create_new_file(dir / "link", ec), nullptr);
    EXPECT_EQ(ec, std::errc::file_exists);
    EXPECT_FALSE(fs::exists(dir / "ziel"));
#endif
    ec.clear();
    EXPECT_EQ(create_new_file(dir / "fehlt" / "neu", ec), nullptr);
    EXPECT_TRUE(ec && ec != std::errc::file_exists) << "a missing folder is another failure";

    const fs::path part = dir / ".yt-dlp-1.part";
    ec.clear();
    std::FILE* file = create_new_file(part, ec);
    ASSERT_NE(file, nullptr) << ec.message();
    ASSERT_EQ(std::fwrite("neu", 1, 3, file), 3u);
    ASSERT_TRUE(flush_and_close(file, ec)) << ec.message();
    ASSERT_TRUE(replace_file(part, old_file, ec)) << ec.message();
    EXPECT_EQ(content(old_file), "neu");
    EXPECT_FALSE(fs::exists(part));
    EXPECT_FALSE(replace_file(part, old_file, ec)) << "it is gone";
    EXPECT_TRUE(ec);
    EXPECT_EQ(content(old_file), "neu");
}

TEST(TextRules, TemporaryNames) {
    struct Case { const char* prefix; const char* suffix; unsigned digits; };
    const Case cases[] = {{".tmp-", "", 12}, {".yt-dlp-", ".part", 12}, {".vintaro-arbeit-", "", 8},
                          {"x", "", 20}};  // longer than one draw of 16 digits
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        const std::string a = temp_name(c.prefix, c.suffix, c.digits), b = temp_name(c.prefix, c.suffix, c.digits);
        const std::string prefix = c.prefix, suffix = c.suffix;
        ASSERT_EQ(a.size(), prefix.size() + c.digits + suffix.size());
        EXPECT_EQ(a.substr(0, prefix.size()), prefix);
        EXPECT_EQ(a.substr(a.size() - suffix.size()), suffix);
        const std::string digits = a.substr(prefix.size(), c.digits);
        EXPECT_EQ(digits.find_first_not_of("0123456789abcdef"), std::string::npos) << a;
        EXPECT_NE(a, b) << "two names one after the other differ";
    }
}
