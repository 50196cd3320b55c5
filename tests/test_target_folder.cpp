// The target folder refusals: Windows' rules as a table (they hold for the
// Windows program whatever system runs the test), and a file in the way.
#include <gtest/gtest.h>

#include <fstream>

#include "base/utf8.h"
#include "jobs/run/target_folder.h"
#include "jobs/texts/failures.h"
#include "jobs/texts/outcome_texts.h"
#include "jobs/texts/run_texts.h"
#include "tests/temp_folder.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

const std::string RESERVED_END =
    "' ist unter Windows reserviert. Bitte mit Alt+Z einen anderen Zielordner wählen.";
// The limit is spelled out here, while the length cases count from MAX_TARGET_FOLDER_LENGTH.
// Whoever changes the constant has to change this number too, because the tests compare the whole
// message.
const std::string TOO_LONG =
    "Der Zielordner-Pfad ist zu lang (mehr als 233 Zeichen). Bitte mit Alt+Z einen kürzeren Zielordner wählen.";

// What the user hears of a refusal of the folder `text`; empty: accepted.
std::string said(const std::optional<FolderRefusal>& refusal, const std::string& text) {
    return refusal ? folder_refusal_text(text, *refusal).str() : "";
}

std::string reserved(const std::string& name) { return "Der Zielordner-Name '" + name + RESERVED_END; }

// "C:\" and as many characters `unit` (of `unit_length` UTF-16 units) as
// make `length` units, with an "a" where one unit is left.
std::string path_of_length(std::size_t length, const std::string& unit = "a", std::size_t unit_length = 1) {
    std::string p = "C:\\";
    // Counts UTF-16 units, not bytes, and starts at 3 for the drive, the colon and the backslash.
    // A `length` below 3 therefore still gives the bare root.
    std::size_t n = 3;
    // Stops before a unit would overshoot. For 234 with a two-unit character, 115 of them reach
    // 233 and the "a" fills the last place. One "a" is enough only while `unit_length` is 1 or 2.
    for (; n + unit_length <= length; n += unit_length) p += unit;
    return n < length ? p + "a" : p;
}

TEST(TargetFolder, WindowsRefusalsTellTheTrueCause) {
    struct Case {
        std::string text;
        std::string refusal;  // empty: accepted
        const char* why;
    };
    const std::vector<Case> cases = {
        {"C:\\Videos", "", "an ordinary folder"},
        {"D:/Filme/2024", "", "forward slashes"},
        {"\\\\server\\freigabe\\Filme", "", "a network share"},
        {"C:Videos",
         "Im Zielordner 'C:Videos' fehlt nach dem Laufwerk 'C:' ein \\. Bitte mit Alt+Z einen vollständigen Pfad "
         "wie 'C:\\Videos' wählen.",
         "drive-relative: inside whatever folder was last current on C:"},
        {"d:", "Im Zielordner 'd:' fehlt nach dem Laufwerk 'd:' ein \\. Bitte mit Alt+Z einen vollständigen Pfad "
               "wie 'd:\\' wählen.",
         "a bare drive is drive-relative too"},
        {"C:\\VT\\CON", reserved("CON"), "a device, not a folder"},
        {"C:\\VT\\aux.txt", reserved("aux.txt"), "the extension does not help"},
        {"C:\\VT\\Nul .tar.gz", reserved("Nul .tar.gz"), "blanks before the dot do not either"},
        {"C:\\PRN\\Filme", reserved("PRN"), "a reserved folder on the way"},
        {"Filme/com1", reserved("com1"), "a relative folder, any case"},
        {"C:\\VT\\LPT9", reserved("LPT9"), "LPT1 to LPT9"},
        {"C:\\VT\\COM\u00b2", reserved("COM\u00b2"), "a superscript digit is a device too"},
        {"C:\\VT\\COM0", "", "no such device"},
        {"C:\\VT\\COM10", "", "only one digit"},
        {"C:\\VT\\Console", "", "only the whole name"},
        {"C:\\VT\\con-videos.txt", "", "a name that starts like a device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " (" + c.why + ")");
        EXPECT_EQ(said(target_folder_text_refusal(c.text, u8path_of(c.text), PathRules::windows), c.text), c.refusal);
    }
}

TEST(TargetFolder, LengthCountsWhatWindowsCountsOfTheResolvedPath) {
    struct Case {
        std::string resolved;
        bool too_long;
        const char* why;
    };
    const std::vector<Case> cases = {
        {path_of_length(MAX_TARGET_FOLDER_LENGTH), false, "the longest accepted"},
        {path_of_length(MAX_TARGET_FOLDER_LENGTH) + "\\", false, "a closing backslash does not count"},
        {path_of_length(MAX_TARGET_FOLDER_LENGTH + 1), true, "one more"},
        {path_of_length(300), true, "the length that broke starting the engine"},
        {path_of_length(MAX_TARGET_FOLDER_LENGTH, "\xC3\xA4"), false, "an umlaut is one unit, not two bytes"},
        {path_of_length(MAX_TARGET_FOLDER_LENGTH + 1, "\xF0\x9F\x8E\xAC", 2), true,
         "a character beyond U+FFFF is two units"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Short as the user wrote it: a relative folder is resolved into
        // the program's root, and the path that results counts.
        EXPECT_EQ(said(target_folder_text_refusal("Filme", u8path_of(c.resolved), PathRules::windows), "Filme"),
                  c.too_long ? TOO_LONG : "");
    }
}

TEST(TargetFolder, OtherSystemsTakeTheNamesAsTheyAre) {
    for (const std::string& text : std::vector<std::string>{"C:Videos", "/home/a/CON", "aux.txt", path_of_length(300)})
        EXPECT_EQ(target_folder_text_refusal(text, u8path_of(text), PathRules::posix), std::nullopt) << text;
}

TEST(TargetFolder, AFileIsNoFolder) {
    const test::TempFolder folder;
    const fs::path& dir = folder.path;
    fs::create_directories(dir / "Filme");
    std::ofstream(dir / "Liste.txt") << "x";
    const std::string file = u8string_of(dir / "Liste.txt");
    EXPECT_EQ(said(target_folder_refusal(file, dir / "Liste.txt"), file),
              "Der Zielordner '" + file + "' ist eine Datei, kein Ordner. Bitte mit Alt+Z einen anderen Zielordner wählen.");
    EXPECT_EQ(target_folder_refusal("Filme", dir / "Filme"), std::nullopt);
    EXPECT_EQ(target_folder_refusal("Neu", dir / "Neu" / "Ordner"), std::nullopt) << "made when the run starts";
}

// A path longer than the system allows (thousands of characters) is named by
// its start and its end, so that the cause after it is heard at once; a
// short one stays whole, and no cut splits a letter from its accent.
TEST(TargetFolder, ALongPathIsShortenedInTheMiddleOfItsText) {
    const std::string start = "/home/anna/Videos/", end = "/letzter Ordner äöü";
    std::string path = start;
    while (path.size() < 5047 - end.size()) path += "Ordner-a\xCC\x88/";  // "ä" as a and its mark
    path += end;
    const std::string shown = shown_path(path);
    EXPECT_TRUE(shown.starts_with(start)) << shown;
    EXPECT_TRUE(shown.ends_with(end)) << shown;
    EXPECT_NE(shown.find("…"), std::string::npos);
    EXPECT_LE(utf16_length(shown), 120u);
    EXPECT_TRUE(is_valid_utf8(shown));
    EXPECT_EQ(shown.find("…\xCC\x88"), std::string::npos) << "a mark without its letter";
    EXPECT_FALSE(shown.ends_with("a")) << "a letter without its mark";

    const std::string text = folder_not_made_text(path, std::make_error_code(std::errc::filename_too_long)).str();
    EXPECT_EQ(text.rfind("Der Zielordner '" + shown + "' konnte nicht angelegt werden.", 0), 0u) << text;
    EXPECT_LT(utf16_length(text), 400u) << text;

    for (const std::string& whole : {std::string("/home/anna/Videos"), std::string("C:\\Users\\Anna\\Videos"),
                                     "/" + std::string(119, 'x')})
        EXPECT_EQ(shown_path(whole), whole);
}

}  // namespace
}  // namespace vt
