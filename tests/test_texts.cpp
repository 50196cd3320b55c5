// Text that reaches the user from outside: titles from the engine's records
// and the cookie file the user chose.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "base/utf8.h"
#include "jobs/analysis.h"
#include "jobs/cookie_file.h"
#include "jobs/texts/analysis_texts.h"
#include "jobs/texts/german.h"
#include "jobs/texts/outcome_texts.h"
#include "jobs/texts/run_texts.h"
#include "tests/temp_folder.h"

using namespace vt;
namespace fs = std::filesystem;

// Runs fixed inputs through the title cleaner and the cookie-file check and compares the results
// with expected values. Titles are tested twice: as raw strings given to clean_title, then as a
// JSON record turned into a VideoEntry, whose label and title are read back. Cookie files are
// likewise tested first as text in memory, then as files on disk through cookie_file_problem,
// where an empty string means there is nothing to report.
TEST(Titles, ControlAndDirectionCharactersGoAndANulCutsNothing) {
    struct Case { std::string raw, clean, why; };
    // A hex escape swallows every hex digit after it, so literals are split where the next letter
    // is one, as in "\x08\x08" "ck". The NUL case passes its length, 3 + 1 + 4 = 8, because a
    // plain literal would end at "Vor".
    const Case cases[] = {
        {"Gleich", "Gleich", "a plain title stays"},
        {"Gr\xC3\xBC\xC3\x9F" "e", "Gr\xC3\xBC\xC3\x9F" "e", "umlauts stay"},
        {"Ding\x07 dong", "Ding dong", "BEL"},
        {"\x1b[31mRot\x1b[0m", "Rot", "a colour sequence goes whole"},
        {"Zur\x08\x08" "ck", "Zurck", "BS"},
        {std::string("Vor\0nach", 8), "Vornach", "a NUL cuts nothing"},
        {"Zeile\neins\r\n\tzwei", "Zeile eins zwei", "line breaks and tabs become one blank"},
        {"x\xE2\x80\xAE" "4pm.exe", "x4pm.exe", "U+202E, which shows 'exe.mp4'"},
        {"\xE2\x80\xAA" "a\xE2\x80\xAB" "b\xE2\x80\xAC" "c\xE2\x80\xAD" "d", "abcd", "U+202A..U+202D"},
        {"\xE2\x81\xA6" "a\xE2\x81\xA7" "b\xE2\x81\xA8" "c\xE2\x81\xA9", "abc", "U+2066..U+2069"},
        {"a\xE2\x80\x8F" "b\xE2\x80\x8E" "c\xD8\x9C" "d", "abcd", "the marks U+200F, U+200E, U+061C"},
        {"a\x7f" "b\xC2\x85" "c\xC2\x9F" "d", "abcd", "DEL and C1"},
        {"kaputt\xFF", "kaputt\xEF\xBF\xBD", "invalid UTF-8 is replaced"},
        {"  \x01 Mitte \x02 ", "Mitte", "blanks at the ends go"},
        {"\x1b[", "", "a cut colour sequence"},
    };
    for (const Case& c : cases) EXPECT_EQ(clean_title(c.raw), c.clean) << c.why;

    // Where entries are read: the list, the status texts and the file name
    // all take the title from there.
    const auto record = nlohmann::json::parse(R"({"title": "Vor\u0000nach\u202e4pm.exe\u001b[31m", "id": "a\u0007b"})");
    VideoEntry e = entry_from_record(record);
    EXPECT_EQ(e.title, "Vornach4pm.exe");
    EXPECT_EQ(entry_label(e), "Vornach4pm.exe");
    // With no title, entry_title falls back to the id, "a", BEL, "b", which must come out as "ab".
    e.title.clear();
    EXPECT_EQ(entry_title(e), "ab") << "the id shown in its place is cleaned too";
}

TEST(CookieFile, OnlyANetscapeCookieFileIsHandedOn) {
    const std::string line = ".vimeo.com\tTRUE\t/\tTRUE\t0\tsession\tabc\n";
    struct Case { std::string head; bool truncated; bool netscape; const char* why; };
    const Case cases[] = {
        {"# Netscape HTTP Cookie File\n# https://curl.se\n\n" + line, false, true, "the usual header"},
        {"# HTTP Cookie File\r\n" + line, false, true, "the short header, CR LF"},
        {"\xEF\xBB\xBF# Netscape HTTP Cookie File\n", false, true, "a byte-order mark"},
        {line, false, true, "no header, but a cookie line"},
        {"#HttpOnly_" + line, false, true, "an HttpOnly cookie"},
        {"", false, false, "empty"},
        {"name=value; other=1\n", false, false, "a Cookie header"},
        {"[{\"domain\": \".vimeo.com\"}]\n", false, false, "a JSON export"},
        {"\xCB\x9B\xFF\x00\x01# Netscape HTTP Cookie File\n", false, false, "not text"},
        {std::string("# Netscape HTTP Cookie File\n\0", 29), false, false, "a NUL"},
        {std::string(60, '\n') + line, false, false, "a cookie line, but not among the first lines"},
        {"# Netscape HTTP Cookie File\n" + line + "\xC3", true, true, "a letter cut at the end of what was read"},
    };
    for (const Case& c : cases) EXPECT_EQ(looks_like_netscape_cookies(c.head, c.truncated), c.netscape) << c.why;

    const test::TempFolder folder;
    const fs::path& dir = folder.path;
    std::ofstream(dir / "gut.txt", std::ios::binary) << "# Netscape HTTP Cookie File\n" << line;
    std::ofstream(dir / "kaputt.txt", std::ios::binary) << "\xCB\x9B\xFF\xFE garbage";
    const std::string good = u8string_of(dir / "gut.txt"), bad = u8string_of(dir / "kaputt.txt");
    EXPECT_EQ(cookie_file_problem(std::nullopt, good), std::nullopt);
    EXPECT_EQ(cookie_file_problem(std::nullopt, bad), CookieRefusal{CookieRefusal::Kind::not_netscape});
    EXPECT_EQ(cookie_file_problem(BrowserCookies{{"firefox"}}, bad), std::nullopt) << "a browser is used instead";
    EXPECT_EQ(cookie_file_problem(std::nullopt, u8string_of(dir / "fehlt.txt")), std::nullopt)
        << "missing: passed over";
    EXPECT_EQ(cookie_file_problem(std::nullopt, ""), std::nullopt);
}

// The copy the engine gets: made in the job's private folder (only the user
// may enter it) with the user's bytes, checked as the file is, gone with
// its folder; nothing when no cookie file is used; a killed program's
// folder is swept first; a file of another kind or far too large is
// refused, and nothing of it stays.
TEST(CookieFile, TheEngineGetsAPrivateCopy) {
    test::TempFolder d;
    Job job;
    job.private_parent = d.path / "temp";
    fs::create_directories(job.private_parent);
    const std::string text = "# Netscape HTTP Cookie File\n# meine Notiz\n.vimeo.com\tTRUE\t/\tTRUE\t0\ts\tabc\n";
    const fs::path user = d.file("cookies.txt", text);
    const auto listing = [&] {
        std::vector<fs::path> v;
        for (const auto& e : fs::directory_iterator(job.private_parent)) v.push_back(e.path());
        return v;
    };
    // What a killed program leaves: its folder with its marker, no lock held.
    const fs::path left = job.private_parent / ".vintaro-arbeit-0badcafe";
    fs::create_directories(left);
    std::ofstream(left / WorkFolder::kMarkerName, std::ios::binary) << WorkFolder::kMarkerText;
    std::ofstream(left / "cookies.txt") << text;

    auto copied = copy_cookie_file(job, std::nullopt, u8string_of(user));
    ASSERT_TRUE(std::holds_alternative<CookieCopy>(copied)) << cookie_refusal_text(std::get<CookieRefusal>(copied)).str();
    CookieCopy copy = std::get<CookieCopy>(std::move(copied));
    ASSERT_TRUE(copy.folder);
    EXPECT_EQ(listing(), std::vector<fs::path>{copy.folder->path()}) << "the killed program's folder is swept";
    EXPECT_EQ(u8path_of(copy.file).parent_path(), copy.folder->path());
    {
        std::ifstream in(u8path_of(copy.file), std::ios::binary);  // closed before the folder goes (Windows)
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
    }
#ifndef _WIN32
    EXPECT_EQ(fs::status(copy.folder->path()).permissions() & fs::perms::all, fs::perms::owner_all);
#endif
    copy.folder->remove();
    EXPECT_TRUE(listing().empty());

    for (const BrowserCookies& browser : {BrowserCookies{{"firefox"}}, BrowserCookies{}})
        for (const std::string& file : {std::string(), u8string_of(d.path / "fehlt.txt")}) {
            if (browser && file.empty()) continue;
            copied = copy_cookie_file(job, browser, browser ? u8string_of(user) : file);
            ASSERT_TRUE(std::holds_alternative<CookieCopy>(copied));
            EXPECT_EQ(std::get<CookieCopy>(copied).file, "");
            EXPECT_FALSE(std::get<CookieCopy>(copied).folder);
        }

    const fs::path garbage = d.file("kaputt.txt", "\xCB\x9B\xFF\xFE garbage");
    const fs::path huge = d.file("riesig.txt", "# Netscape HTTP Cookie File\n");
    fs::resize_file(huge, std::uintmax_t{COOKIE_FILE_MAX_MB} * 1024 * 1024 + 1);
    const std::pair<fs::path, std::string> refused[] = {
        {garbage, cookie_file_not_netscape_text()},
        {huge, cookie_file_too_large_text(COOKIE_FILE_MAX_MB)},
    };
    for (const auto& [file, sentence] : refused) {
        copied = copy_cookie_file(job, std::nullopt, u8string_of(file));
        ASSERT_TRUE(std::holds_alternative<CookieRefusal>(copied)) << file;
        EXPECT_EQ(cookie_refusal_text(std::get<CookieRefusal>(copied)).str(), sentence);
        EXPECT_TRUE(listing().empty()) << file;
    }
}

// Failures that came together in one text: a stretch by its ends, else a
// count; one reason when all share it, else the most common and how many.
TEST(RunTexts, FailuresTogether) {
    const UserText gone = german("Das Video ist nicht mehr da."), busy = german("Die Seite bremst.");
    struct Case {
        std::vector<std::pair<int, UserText>> failures;
        std::string text;
    };
    const Case cases[] = {
        {{{3, gone}}, "Video 3 fehlgeschlagen: " + gone.str()},
        {{{3, gone}, {4, gone}, {5, gone}}, "Videos 3 bis 5 fehlgeschlagen: " + gone.str()},
        {{{3, gone}, {5, gone}}, "2 Videos fehlgeschlagen: " + gone.str()},
        {{{3, busy}, {4, gone}, {5, gone}}, "Videos 3 bis 5 fehlgeschlagen, 2 davon: " + gone.str()},
        {{{1, busy}, {7, gone}}, "2 Videos fehlgeschlagen, 1 davon: " + busy.str()},
    };
    for (const Case& c : cases) EXPECT_EQ(failures_together_text(c.failures).str(), c.text);
}
