// Tests of the INI record (settings/ini.*) and the settings file with its
// choices (settings/config.*): a table of file texts with the record and the
// written text they must give, a round-trip property over the table and over
// random inputs, and load/save on real temp files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/utf8.h"
#include "jobs/tables.h"
#include "settings/config.h"
#include "settings/ini.h"
#include "tests/temp_folder.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// UTF-8 spelled out so that no compiler's source charset can change it.
const std::string kBest = "Beste verf\xC3\xBCgbare Qualit\xC3\xA4t";  // "Beste verfügbare Qualität"
// Must equal the first entry of vt::BROWSERS, and kBest the first of vt::QUALITIES: the tests
// compare what fresh() writes with texts built from these two constants.
const std::string kNoCookies = "Keine (manuell/kein Login)";

// What the defaults alone write (with "\n").
const std::string kDefaultsText =
    "[settings]\n"
    "output_dir = /x/downloads\n"
    "quality = " + kBest + "\n"
    "format = mp4 (Video)\n"
    "cookie_file = \n"
    "cookie_browser = Keine (manuell/kein Login)\n"
    "\n";

// The first entry of each choice table, as the window gives them.
vt::Choices defaults_in(const std::string& download_dir) {
    // Filled by position in the order output_dir, quality, format, cookie_file, cookie_browser,
    // which is also the order in which the keys are written. Swapping two members of vt::Choices
    // would compile and put values under the wrong keys.
    return {download_dir, vt::QUALITIES[0], vt::FORMATS[0], "", vt::BROWSERS[0]};
}
// The settings of a program that has no settings file yet.
vt::Settings fresh() { return vt::read_settings("", defaults_in("/x/downloads")); }
// Uses the same fallback folder as fresh(), so a load that takes nothing from the file compares
// equal to fresh().
vt::Settings load(const fs::path& file) { return vt::load_config(file, defaults_in("/x/downloads")); }

// The defaults as the file holds them, for the INI record's tests.
vt::IniDocument defaults() {
    // Built with the reader itself, so the line "cookie_file = " gives a key that is present with
    // an empty value, not a missing key.
    vt::IniDocument doc;
    vt::read_ini(kDefaultsText, doc);
    return doc;
}

// read_ini adds to the record it is given: a key already there gets the new value in its old
// place, and a new key goes behind the others. That is why the five defaults keep their positions
// whatever order `text` has.
vt::IniDocument read_over_defaults(const std::string& text) {
    vt::IniDocument doc = defaults();
    vt::read_ini(text, doc);
    return doc;
}

// The written "[settings]" block: the five keys with `changed` values
// replacing theirs, other keys of `changed` appended in order.
std::string settings_block(const std::vector<std::pair<std::string, std::string>>& changed) {
    // This order decides the output, not the order of `changed`: {{"quality", ..}, {"format", ..},
    // {"theme", ..}} gives the five known keys in their usual places and then theme.
    std::vector<std::pair<std::string, std::string>> entries = {
        {"output_dir", "/x/downloads"}, {"quality", kBest}, {"format", "mp4 (Video)"},
        {"cookie_file", ""},            {"cookie_browser", kNoCookies}};
    // Keys are compared exactly, so callers give them in lower case, as the record holds them.
    // Values are put in as they are, so a value with a line break must already have its written
    // form, such as "a\n\tb".
    for (const auto& [k, v] : changed) {
        auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == k; });
        if (it != entries.end())
            it->second = v;
        else
            entries.emplace_back(k, v);
    }
    std::string out = "[settings]\n";
    for (const auto& [k, v] : entries) out += k + " = " + v + "\n";
    // The empty line that closes each written section; texts for further sections are appended
    // directly behind it.
    return out + "\n";
}

// Turns expected texts with "\n" into their "\r\n" form; also used with vt::platform_eol(), where
// "\n" replaced by itself changes nothing.
std::string replace_all(std::string s, const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text. With "\n" to "\r\n", "a\nb" is found at 1,
    // becomes "a\r\nb" and is searched on from 3; going on from 1 would find the same "\n" again
    // without end.
    for (std::size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size())
        s.replace(pos, from.size(), to);
    return s;
}

// The five defaults are there, first in "settings", in their order.
void expect_five_keys_first(const vt::IniDocument& doc) {
    // The ASSERT lines leave this helper but not the calling test, which goes on with its next
    // statement. They stand before the accesses they guard: null before `s` is used, the size
    // before the index loop.
    const vt::IniSection* s = doc.section("settings");
    ASSERT_NE(s, nullptr);
    // At least five, not exactly: other keys of the file may follow the known ones in the same
    // section.
    ASSERT_GE(s->entries.size(), 5u);
    const char* keys[] = {"output_dir", "quality", "format", "cookie_file", "cookie_browser"};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(s->entries[i].first, keys[i]);
    // A [DEFAULT] section does not disturb this check even though it is written before [settings],
    // because the record holds it in `defaults` and not in `sections`.
    ASSERT_FALSE(doc.sections.empty());
    EXPECT_EQ(doc.sections.front().name, "settings");
}

// Written, then read again (over the defaults and over an empty record),
// the record must come back the same, every value byte for byte.
void expect_round_trip(const vt::IniDocument& doc, const std::string& eol) {
    // `doc` must already hold the five keys in first place, as read_over_defaults gives it. A
    // record without them would gain them in the read over the defaults and compare unequal.
    const std::string text = vt::write_ini(doc, eol);
    const vt::IniDocument again = read_over_defaults(text);
    EXPECT_TRUE(again == doc) << "written:\n" << text;
    // The read over the defaults could hide a key that was not written, since the default would
    // fill the gap. Here every section, key and position has to come from the text alone.
    vt::IniDocument from_empty;
    vt::read_ini(text, from_empty);
    EXPECT_TRUE(from_empty == doc) << "written:\n" << text;
    // Writing what was read gives the same text, so repeated loads and saves do not slowly change
    // the file.
    EXPECT_EQ(vt::write_ini(again, eol), text);

    // Byte for byte, with readable messages.
    ASSERT_EQ(again.sections.size(), doc.sections.size());
    // Both sizes were asserted equal before they are used as bounds, here and for the entries
    // inside, so the indexes are valid in both records.
    for (std::size_t i = 0; i < doc.sections.size(); ++i) {
        EXPECT_EQ(again.sections[i].name, doc.sections[i].name);
        ASSERT_EQ(again.sections[i].entries.size(), doc.sections[i].entries.size());
        for (std::size_t j = 0; j < doc.sections[i].entries.size(); ++j)
            EXPECT_EQ(again.sections[i].entries[j], doc.sections[i].entries[j]);
    }
    // Compared on its own because the loop over `sections` does not reach the [DEFAULT] entries.
    EXPECT_EQ(again.defaults.entries, doc.defaults.entries);
}

// ---------------------------------------------------------------------------
// The table: file text in, record and written text out
// ---------------------------------------------------------------------------

struct Want {
    // Looked up exactly, so "Settings" and "settings" are different sections; the key below may be
    // in either case.
    std::string section;
    std::string key;
    std::optional<std::string> value;  // nullopt: the key must be absent
};

// One row of the table. `in` is read over the defaults, so `out` also shows the defaults that `in`
// leaves alone.
struct Case {
    const char* name;
    std::string in;
    std::string out;  // write_ini(defaults read over by `in`, "\n")
    // The default lets a row stop after `out` when the written text already says enough.
    std::vector<Want> want = {};
};

// The table is built at the first call and then shared by the read-and-write test and the
// round-trip test, so a new row is checked by both.
const std::vector<Case>& cases() {
    // Example for indents, continuation_needs_more_indent: "\tkey = a" has one blank, "  c" has
    // two and continues it; " b = x" has one, not more than key, so it starts an entry; "\t\td =
    // e" has two and belongs to b, so there is no key d. Rows with NUL bytes need the `s` suffix,
    // as a plain literal would end at the first NUL.
    static const std::vector<Case> table = {
        {"defaults_only", "", kDefaultsText},
        {"colon_and_upper_case_key", "[settings]\nQuality: 720p\n",
         settings_block({{"quality", "720p"}}),
         {{"settings", "quality", "720p"}, {"settings", "Quality", "720p"}}},
        {"capital_Settings_is_another_section", "[Settings]\nquality = 720p\n",
         kDefaultsText + "[Settings]\nquality = 720p\n\n",
         {{"settings", "quality", kBest}, {"Settings", "quality", "720p"}}},
        {"extra_key_and_section_after_known_comments_dropped",
         "# Vintaro settings\n"
         "; written by hand\n"
         "[window]\n"
         "; size\n"
         "Width = 800\n"
         "[settings]\n"
         "# what to fetch\n"
         "format = mp3 (Audio)\n"
         "theme = dark\n"
         "quality = 1080p\n",
         settings_block({{"quality", "1080p"}, {"format", "mp3 (Audio)"}, {"theme", "dark"}}) +
             "[window]\nwidth = 800\n\n",
         {{"settings", "theme", "dark"}, {"window", "width", "800"}}},
        {"percent_quotes_backslashes_kept",
         "[settings]\n"
         "output_dir = C:\\Users\\%USERNAME%\\Downloads\n"
         "cookie_file = \"C:\\My Files\\cookies.txt\"\n"
         "format = 100%\n",
         settings_block({{"output_dir", "C:\\Users\\%USERNAME%\\Downloads"},
                         {"format", "100%"},
                         {"cookie_file", "\"C:\\My Files\\cookies.txt\""}}),
         {{"settings", "output_dir", "C:\\Users\\%USERNAME%\\Downloads"}}},
        {"blanks_around_key_and_value_removed", "[settings]\n  quality\t =\t 720p  \t\nformat=mp3\n",
         settings_block({{"quality", "720p"}, {"format", "mp3"}}),
         {{"settings", "quality", "720p"}}},
        {"empty_value", "[settings]\nquality =\nformat:\n",
         settings_block({{"quality", ""}, {"format", ""}}),
         {{"settings", "quality", ""}, {"settings", "format", ""}}},
        {"first_separator_wins", "[settings]\ncookie_file = https://x.y/a=b\nurl: a = b\n",
         settings_block({{"cookie_file", "https://x.y/a=b"}, {"url", "a = b"}}),
         {{"settings", "cookie_file", "https://x.y/a=b"}, {"settings", "url", "a = b"}}},
        {"crlf_line_ends", "[settings]\r\nquality = 720p\r\n\r\nformat = mp3\r\n",
         settings_block({{"quality", "720p"}, {"format", "mp3"}}),
         {{"settings", "quality", "720p"}, {"settings", "format", "mp3"}}},
        {"lone_cr_line_ends", "[settings]\rquality = 720p\r\rformat = mp3\r",
         settings_block({{"quality", "720p"}, {"format", "mp3"}}),
         {{"settings", "quality", "720p"}, {"settings", "format", "mp3"}}},
        {"mixed_line_ends_no_final_eol", "[settings]\r\nquality = 720p\rformat = mp3\ncookie_file = c",
         settings_block({{"quality", "720p"}, {"format", "mp3"}, {"cookie_file", "c"}}),
         {{"settings", "cookie_file", "c"}}},
        {"continuation_with_empty_lines_inside", "[s]\nkey = a\n   b\n\n   c\n\nnext = 1\n",
         kDefaultsText + "[s]\nkey = a\n\tb\n\t\n\tc\nnext = 1\n\n",
         {{"s", "key", "a\nb\n\nc"}, {"s", "next", "1"}}},
        {"continuation_comments_skipped_not_split", "[s]\nkey = a\n  # note\n  x = y\n\t; z\n\tw: v\n",
         kDefaultsText + "[s]\nkey = a\n\tx = y\n\tw: v\n\n",
         {{"s", "key", "a\nx = y\nw: v"}, {"s", "x", std::nullopt}, {"s", "w", std::nullopt}}},
        {"continuation_crlf_and_cr", "[s]\r\nkey = a\r\n  b\r\r\n\r  c\r\n",
         kDefaultsText + "[s]\nkey = a\n\tb\n\t\n\t\n\tc\n\n",
         {{"s", "key", "a\nb\n\n\nc"}}},
        {"continuation_of_empty_value", "[s]\nkey =\n  b\n",
         kDefaultsText + "[s]\nkey = \n\tb\n\n", {{"s", "key", "\nb"}}},
        {"continuation_needs_more_indent", "[s]\n\tkey = a\n  c\n b = x\n\t\td = e\nf = g\n",
         kDefaultsText + "[s]\nkey = a\n\tc\nb = x\n\td = e\nf = g\n\n",
         {{"s", "key", "a\nc"}, {"s", "b", "x\nd = e"}, {"s", "d", std::nullopt}, {"s", "f", "g"}}},
        {"indented_entry_after_header_is_an_entry", "[s]\n    key = a\n    other = b\n",
         kDefaultsText + "[s]\nkey = a\nother = b\n\n", {{"s", "key", "a"}, {"s", "other", "b"}}},
        {"trailing_empty_lines_of_value_dropped_at_eof", "[s]\nkey = a\n  b\n\n\n  \n",
         kDefaultsText + "[s]\nkey = a\n\tb\n\n", {{"s", "key", "a\nb"}}},
        {"continuation_into_settings_key", "[settings]\ncookie_file = a\n  b\n",
         settings_block({{"cookie_file", "a\n\tb"}}), {{"settings", "cookie_file", "a\nb"}}},
        {"semicolon_and_hash_inside_values",
         "[settings]\ncookie_file = a;b#c ; not a comment # neither\nformat = #1\nquality = ;x\n",
         settings_block({{"cookie_file", "a;b#c ; not a comment # neither"},
                         {"format", "#1"},
                         {"quality", ";x"}}),
         {{"settings", "cookie_file", "a;b#c ; not a comment # neither"}, {"settings", "format", "#1"}}},
        {"indented_comments_skipped", "  # c\n[settings]\n\t; c\n   # c = d\nquality = 720p\n",
         settings_block({{"quality", "720p"}})},
        {"DEFAULT_written_first_default_lowercase_is_ordinary",
         "[settings]\nformat = mp3\n[default]\nx = 2\n[DEFAULT]\nBase = 1\n",
         "[DEFAULT]\nbase = 1\n\n" + settings_block({{"format", "mp3"}}) + "[default]\nx = 2\n\n",
         {{"DEFAULT", "base", "1"}, {"default", "x", "2"}, {"settings", "base", std::nullopt}}},
        {"empty_DEFAULT_not_written", "[DEFAULT]\n# nothing\n", kDefaultsText},
        {"bom_skipped", "\xEF\xBB\xBF[settings]\r\nquality = 720p\r\n",
         settings_block({{"quality", "720p"}}), {{"settings", "quality", "720p"}}},
        {"bom_elsewhere_is_just_bytes", "[settings]\n\xEF\xBB\xBFquality = 720p\n",
         settings_block({{"\xEF\xBB\xBFquality", "720p"}}), {{"settings", "quality", kBest}}},
        {"entry_before_first_header_skipped", "quality = 720p\n  more\n\n[settings]\nformat = mp3\n",
         settings_block({{"format", "mp3"}}), {{"settings", "quality", kBest}}},
        {"indented_header_after_orphan_entry_is_a_header", "orphan = 1\n  [settings]\nquality = 720p\n",
         settings_block({{"quality", "720p"}}), {{"settings", "quality", "720p"}}},
        {"header_name_exact_text_after_bracket_ignored",
         "[ My Section ] trailing\na = 1\n[a]b]\nc = 2\n[[x]]\nd = 3\n",
         kDefaultsText + "[ My Section ]\na = 1\n\n[a]b]\nc = 2\n\n[[x]]\nd = 3\n\n",
         {{" My Section ", "a", "1"}, {"a]b", "c", "2"}, {"[x]", "d", "3"}}},
        {"malformed_lines_skipped",
         "[settings]\njust some text\n= value\n  : value2\n[]\n[unclosed\nquality = 720p\n",
         settings_block({{"quality", "720p"}}), {{"settings", "quality", "720p"}}},
        {"malformed_line_ends_continuation", "[s]\nkey = a\n  b\nbroken line\n  c\n  d = 2\n",
         kDefaultsText + "[s]\nkey = a\n\tb\nd = 2\n\n",
         {{"s", "key", "a\nb"}, {"s", "d", "2"}, {"s", "c", std::nullopt}}},
        {"empty_brackets_with_separator_is_an_entry", "[s]\n[] = x\n[=]\n",
         kDefaultsText + "[s]\n[] = x\n\n[=]\n\n", {{"s", "[]", "x"}}},
        {"repeated_section_and_key_merge",
         "[settings]\nquality = 720p\n[other]\na = 1\n[settings]\nQUALITY = 480p\nnew = n\n"
         "[other]\nA = 2\nb = 3\n",
         settings_block({{"quality", "480p"}, {"new", "n"}}) + "[other]\na = 2\nb = 3\n\n",
         {{"settings", "quality", "480p"}, {"other", "a", "2"}}},
        {"repeated_key_in_one_section", "[s]\nKey = 1\nx = 0\nkey = 2\n  more\nKEY = 3\n",
         kDefaultsText + "[s]\nkey = 3\nx = 0\n\n", {{"s", "key", "3"}}},
        {"invalid_utf8_bytes_kept",
         "[settings]\nquality = \xFF\xFE\x80\n\xC3\n[\xFF]\n\xFF\xC3\x41 = \xC0\xAF\n",
         settings_block({{"quality", "\xFF\xFE\x80"}}) + "[\xFF]\n\xFF\xC3\x61 = \xC0\xAF\n\n",
         {{"settings", "quality", "\xFF\xFE\x80"}, {"\xFF", "\xFF\xC3\x61", "\xC0\xAF"}}},
        {"nul_bytes_kept", "[settings]\nformat = a\0b\n[\0]\n\0 = \0\n"s,
         settings_block({{"format", "a\0b"s}}) + "[\0]\n\0 = \0\n\n"s, {{"settings", "format", "a\0b"s}}},
        {"utf16_file_keeps_defaults",
         "\xFF\xFE[\0s\0e\0t\0t\0i\0n\0g\0s\0]\0\r\0\n\0q\0u\0a\0l\0i\0t\0y\0 \0=\0 \0x\0\r\0\n\0"s,
         kDefaultsText, {{"settings", "quality", kBest}}},
    };
    // The rows live until the program ends, so tests may hold references to them.
    return table;
}

// Checks each row in both directions: the text written from the record, and single values looked
// up in it.
TEST(SettingsIni, TableReadAndWrite) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const vt::IniDocument doc = read_over_defaults(c.in);
        expect_five_keys_first(doc);
        EXPECT_EQ(vt::write_ini(doc, "\n"), c.out);
        // c.out has bare "\n" in every row, so replacing them all gives the expected text. This
        // covers the breaks inside continued values too, not just the ends of entries.
        EXPECT_EQ(vt::write_ini(doc, "\r\n"), replace_all(c.out, "\n", "\r\n"));
        for (const Want& w : c.want) {
            // Adds section and key to the trace, so a failure names the row and the lookup inside
            // it.
            SCOPED_TRACE("[" + w.section + "] " + w.key);
            const std::string* got = doc.get(w.section, w.key);
            // An expected empty string and an expected absence are different: "quality =" must
            // give a pointer to "", while `x` in "  x = y" below an entry must give null, because
            // that line belongs to the value above.
            if (w.value) {
                // Must stay fatal, because the next line reads through the pointer. It ends the
                // whole test, so later rows are not checked after such a failure.
                ASSERT_NE(got, nullptr);
                EXPECT_EQ(*got, *w.value);
            } else {
                EXPECT_EQ(got, nullptr);
            }
        }
    }
}

// Each row is written with both line ends. The reader holds a break inside a value as "\n" either
// way, so the record must come back equal from "\r\n" text too.
TEST(SettingsIni, TableRoundTrip) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const vt::IniDocument doc = read_over_defaults(c.in);
        expect_round_trip(doc, "\n");
        expect_round_trip(doc, "\r\n");
    }
}

// Random files built from INI-like pieces and from raw bytes: reading never
// crashes, never loses the five defaults, and what it gives survives a write
// and a read unchanged.
TEST(SettingsIni, RandomInputsRoundTrip) {
    // A fixed seed makes a failing input come back when the same build runs again.
    std::mt19937 rng(12345);
    // Returns a copy of one entry; the list must not be empty, since its size is the divisor.
    auto pick = [&](const std::vector<std::string>& v) { return v[rng() % v.size()]; };
    // The empty string stands three times in eight entries, so many lines start without an indent
    // and can be headers or new entries rather than continuations. The same list also supplies the
    // blanks at the end of a line.
    const std::vector<std::string> indents = {"", "", "", " ", "  ", "\t", " \t ", "\f"};
    // Mixes headers, entries, comments, malformed lines and bytes that are not UTF-8, so that
    // neighbours meet in orders the table does not list. The last piece needs the `s` suffix to
    // keep its NUL bytes.
    const std::vector<std::string> bodies = {
        "[settings]", "[Settings]", "[DEFAULT]", "[default]", "[x]", "[ y ]z", "[]", "[] = 1", "[a]b]",
        "quality = 720p", "Quality: 480p", "format=mp3", "new = v", "NEW = w", "key =", "k : a = b",
        "# comment", "; comment", "", "   ", "junk", "= v", ": v", "a;b = c#d", "\xFF\xC3 = \xC0",
        "x = \"%PATH%\\a\"", "\xEF\xBB\xBF", "[\xFF]", "c\0d = e\0"s};
    // "\r\r\n" is a lone CR followed by CRLF, so it ends two lines; like "\n\n" it puts an empty
    // line into what may be a continued value.
    const std::vector<std::string> eols = {"\n", "\r\n", "\r", "\n\n", "\r\r\n"};
    // Made of characters the reader treats specially, plus letters in both cases, so that random
    // strings often come close to INI syntax. The `s` suffix keeps the NUL and what follows it.
    const std::string bytes = "[]=:#; \t\r\nabKQ\xFF\xC3\x80\0%\"\\DEFAULTset"s;

    for (int round = 0; round < 3000; ++round) {
        std::string text;
        // Rounds 3, 7, 11 and so on, 750 of the 3000, use raw bytes; the other 2250 are put
        // together from pieces.
        if (round % 4 == 3) {
            // 0 to 199 bytes, and in the other branch 0 to 24 lines; with 0 the input is empty and
            // the record is just the defaults.
            const int n = static_cast<int>(rng() % 200);
            for (int i = 0; i < n; ++i) text += bytes[rng() % bytes.size()];
        } else {
            const int lines = static_cast<int>(rng() % 25);
            for (int i = 0; i < lines; ++i) text += pick(indents) + pick(bodies) + pick(indents) + pick(eols);
        }
        SCOPED_TRACE("input: " + text);
        const vt::IniDocument doc = read_over_defaults(text);
        expect_five_keys_first(doc);
        expect_round_trip(doc, "\n");
        expect_round_trip(doc, "\r\n");
        // Stops at the first bad input, so the log shows one case and not thousands. It is needed
        // because a failed check inside the helpers does not end this loop.
        if (::testing::Test::HasFailure()) break;
    }
}

// The expected text is spelled out, not taken from kDefaultsText, and the settings come from the
// choice tables. A changed first entry in one of the tables therefore fails here.
TEST(SettingsFileText, DefaultsWriteExactly) {
    EXPECT_EQ(vt::write_settings(fresh(), "\n"),
              "[settings]\noutput_dir = /x/downloads\nquality = Beste verf\xC3\xBCgbare Qualit\xC3\xA4t\n"
              "format = mp4 (Video)\ncookie_file = \ncookie_browser = Keine (manuell/kein Login)\n\n");
    EXPECT_EQ(vt::write_settings(fresh(), "\r\n"), replace_all(kDefaultsText, "\n", "\r\n"));
}

// Saved files use this line end, so the file tests below build their expected bytes with it.
TEST(SettingsIni, PlatformEol) {
#ifdef _WIN32
    // _WIN32 is defined for 64-bit Windows builds as well.
    EXPECT_STREQ(vt::platform_eol(), "\r\n");
#else
    EXPECT_STREQ(vt::platform_eol(), "\n");
#endif
}

TEST(SettingsFileText, ValueWrittenExactlyTrailingBlanksLostThroughFile) {
    vt::Settings settings = fresh();
    // Blanks before, inside and after the path, to tell apart what writing keeps and what reading
    // removes.
    settings.choices.cookie_file = "  /a b/c.txt \t";
    const std::string text = vt::write_settings(settings, "\n");
    // Three blanks after "=": one from the separator " = " and two from the value. The "\n" in
    // front ties the match to the start of a line.
    EXPECT_NE(text.find("\ncookie_file =   /a b/c.txt \t\n"), std::string::npos) << text;
    // Reading strips the blanks at both ends of a value and keeps the one inside, so "  /a b/c.txt
    // \t" comes back as "/a b/c.txt".
    EXPECT_EQ(vt::read_settings(text, defaults_in("/x/downloads")).choices.cookie_file, "/a b/c.txt");
}

TEST(SettingsIni, LineBreaksInValueWrittenAsEolAndTab) {
    vt::IniDocument doc;
    // An empty line inside a value is written as a line with just a tab. The tab marks it as part
    // of the value.
    doc.set("s", "k", "a\n\nb");
    EXPECT_EQ(vt::write_ini(doc, "\r\n"), "[s]\r\nk = a\r\n\t\r\n\tb\r\n\r\n");
    // A value held with CR line breaks cannot break the file open either.
    doc.set("s", "k", "a\r\n[evil]\rb");
    // "\r\n" counts as one break and a lone "\r" as another, and both become the chosen line end
    // plus a tab. The tab keeps "[evil]" from standing at the start of a line, where it would be
    // read as a section header.
    EXPECT_EQ(vt::write_ini(doc, "\n"), "[s]\nk = a\n\t[evil]\n\tb\n\n");
    vt::IniDocument back;
    vt::read_ini(vt::write_ini(doc, "\n"), back);
    EXPECT_EQ(back.section("evil"), nullptr);
    // The text is the same but the breaks are now "\n": a value held with CR breaks does not come
    // back byte for byte.
    EXPECT_EQ(*back.get("s", "k"), "a\n[evil]\nb");
}

TEST(SettingsIni, RecordApi) {
    vt::IniDocument doc;
    // A lookup in an empty record gives null, so callers can tell a missing key from an empty
    // value.
    EXPECT_EQ(doc.get("s", "k"), nullptr);
    doc.set("s", "K", "1");  // keys are held in lower case
    doc.set("t", "k", "2");
    doc.set("s", "k", "3");  // replaces in place
    doc.set("s", "j", "4");
    // Two sections after four calls: set() creates a section when its name is new and adds to it
    // afterwards, so "s" stays first though "t" was set in between.
    ASSERT_EQ(doc.sections.size(), 2u);
    EXPECT_EQ(doc.sections[0].name, "s");
    // `k` keeps its first place though it was set again, and `j` follows. The extra parentheses
    // below keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ(doc.sections[0].entries,
              (std::vector<std::pair<std::string, std::string>>{{"k", "3"}, {"j", "4"}}));
    EXPECT_EQ(*doc.get("s", "K"), "3");
    doc.set("DEFAULT", "d", "5");  // DEFAULT is held apart
    EXPECT_EQ(doc.sections.size(), 2u);
    EXPECT_EQ(doc.defaults.entries.size(), 1u);
    // Compares addresses: section("DEFAULT") gives the `defaults` member itself, not a copy of it.
    EXPECT_EQ(doc.section("DEFAULT"), &doc.defaults);
    EXPECT_EQ(doc.section("S"), nullptr);  // section names are exact
    // The copy has entries of its own: changing it afterwards leaves `doc` as it was, which the
    // last check relies on.
    vt::IniDocument other = doc;
    EXPECT_TRUE(other == doc);
    other.set("s", "k", "x");
    EXPECT_FALSE(other == doc);
}

// ---------------------------------------------------------------------------
// Real files
// ---------------------------------------------------------------------------

std::string read_bytes(const fs::path& p) {
    // Binary mode keeps Windows from turning "\r\n" into "\n", which would hide the line ends the
    // tests compare. A file that cannot be opened gives an empty string.
    std::ifstream in(p, std::ios::binary);
    // istreambuf_iterator passes on every byte, blanks and NULs included, where formatted reading
    // would skip white space.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the whole file. Returns void because ASSERT_TRUE needs that, and a failure leaves this
// helper but not the test.
void write_bytes(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    ASSERT_TRUE(out.good()) << p;
}

// Names of files and folders directly in `dir`. A directory has no fixed order, so they are
// sorted, by byte value: "VT-Config.ini" comes before "anderswo.ini".
std::vector<std::string> listing(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// GoogleTest makes a new fixture object for each test, so the members below are set up anew each
// time.
class SettingsFile : public ::testing::Test {
protected:
    // Makes a folder read-only (the fixture opens it again to remove it);
    // true when that really stops creating files in it (not so for root,
    // nor for a Windows folder attribute).
    bool make_read_only(const fs::path& d) {
        // Replaces all permissions: the write bits go, while read and execute stay so that the
        // folder can still be listed and its files opened.
        fs::permissions(d, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
        // Tries to create a file instead of looking at the permission bits, since some users can
        // write in spite of them.
        const fs::path probe = d / "probe";
        { std::ofstream out(probe, std::ios::binary); }
        std::error_code ec;
        if (fs::exists(probe, ec)) {
            // Removes the probe so that it does not turn up in a later listing of the folder.
            fs::remove(probe, ec);
            return false;
        }
        return true;
    }

    // Must stay before `dir_` and `file_`: members are initialised in the order of declaration,
    // and both are derived from it.
    const vt::test::TempFolder folder_;
    const fs::path dir_ = folder_.path;
    // Just a path; each test decides whether a file, a folder, a link or nothing is there.
    const fs::path file_ = dir_ / "VT-Config.ini";
};

TEST_F(SettingsFile, MissingFileGivesDefaults) {
    EXPECT_EQ(load(file_), fresh());
    EXPECT_EQ(load(dir_), fresh());  // a folder is no file
    EXPECT_EQ(fresh().choices, defaults_in("/x/downloads"));
    // Without a file there is nothing to keep, so the next save need not make a backup.
    EXPECT_FALSE(fresh().keep_as_backup);
}

TEST_F(SettingsFile, DefaultsSaveExactText) {
    ASSERT_TRUE(vt::save_config(fresh(), file_));
    EXPECT_EQ(read_bytes(file_), replace_all(kDefaultsText, "\n", vt::platform_eol()));
    EXPECT_EQ(listing(dir_), std::vector<std::string>{"VT-Config.ini"});  // no temp file left
    // The fallback folder differs here on purpose: the result equals fresh() only if
    // "/x/downloads" was really read from the file.
    EXPECT_EQ(vt::load_config(file_, defaults_in("/elsewhere")), fresh());
}

// A save writes the choices of then in their places, and keeps what else
// the file held.
TEST_F(SettingsFile, SaveReplacesTheChoicesAndKeepsTheRest) {
    // The 5000 characters make one long line without a separator, which is skipped. The file still
    // counts as readable because proper INI lines follow, and [old] stands before [settings] to
    // show how a save orders them.
    write_bytes(file_, std::string(5000, 'x') + "\n[old]\na = 1\n[settings]\nquality = old\ntheme = dark\n");
    vt::Settings settings = load(file_);
    EXPECT_EQ(settings.choices.quality, "old");
    settings.choices.quality = "720p";
    settings.choices.format = "mp3 (Audio)";
    ASSERT_TRUE(vt::save_config(settings, file_));
    // [settings] is written first although [old] came first in the file; `theme` stays behind the
    // five known keys, and the line of x is gone.
    EXPECT_EQ(read_bytes(file_),
              replace_all(settings_block({{"quality", "720p"}, {"format", "mp3 (Audio)"}, {"theme", "dark"}}) +
                              "[old]\na = 1\n\n",
                          "\n", vt::platform_eol()));
    // Compares the whole settings, so the kept key and section must also come back, not just the
    // choices.
    EXPECT_EQ(load(file_), settings);
    EXPECT_EQ(listing(dir_), std::vector<std::string>{"VT-Config.ini"});
}

// Each value comes back byte for byte, as a choice and in a section of
// its own.
TEST_F(SettingsFile, ValuesSurviveFileByteForByte) {
    // None of the values starts or ends with a space or tab, since reading would strip those. The
    // length 10 in the last one counts 3 + 1 + 6 characters and carries it past the NUL.
    const std::vector<std::string> values = {
        "", "C:\\Users\\%USERNAME%\\Downloads", "\"quoted\" 'single'", "a;b # c ; d", "100% = 1:2",
        "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5", "line1\nline2\n\nline4",
        "\nstarts with break", "[not a section]", "tab\tinside", std::string("nul\0inside", 10)};
    for (const std::string& value : values) {
        SCOPED_TRACE(value);
        vt::Settings settings = fresh();
        // The same value goes into all five choices, so no key may treat it differently, and the
        // next line puts it into a section that the choices do not use.
        settings.choices = {value, value, value, value, value};
        settings.others.set("values", "v", value);
        ASSERT_TRUE(vt::save_config(settings, file_));
        EXPECT_EQ(load(file_), settings);
    }
}

// A value that is not valid UTF-8 is read as Windows-1252 (a file edited by
// hand on Windows), decided value by value; what is read is written back as
// UTF-8 and then reads the same. Every file also holds the UTF-8 default for
// quality, which must stay as it is beside a Windows-1252 value.
TEST_F(SettingsFile, ValuesNotUtf8ReadAsWindows1252) {
    // `in` stands behind "output_dir = " in the file, so it may hold a line break with an indented
    // line.
    struct Row {
        const char* name;
        std::string in;        // the value's bytes in the file
        std::string expected;  // the value read, UTF-8
    };
    // Literals are split, as in "\xDF" "e", because a hex escape takes in every hex digit that
    // follows. Example broken_utf8_is_windows1252: C3 before a blank is not valid UTF-8, so the
    // value is read byte by byte: C3 gives C3 83, E2 gives C3 A2, and 82 gives E2 80 9A.
    const Row rows[] = {
        {"umlauts", "C:\\Users\\J\xFCrgen\\Gr\xF6\xDF" "e", "C:\\Users\\J\xC3\xBCrgen\\Gr\xC3\xB6\xC3\x9F" "e"},
        {"0x80_to_0x9F_are_not_latin1", "\x80 \x84\x93\x94 \x96\x97 \x99 \x8A\x9F",
         "\xE2\x82\xAC \xE2\x80\x9E\xE2\x80\x9C\xE2\x80\x9D \xE2\x80\x93\xE2\x80\x94 \xE2\x84\xA2 "
         "\xC5\xA0\xC5\xB8"},
        {"undefined_bytes_keep_their_value", "\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
        {"upper_half_as_latin1", "\xA0\xA7\xFF\xFE", "\xC2\xA0\xC2\xA7\xC3\xBF\xC3\xBE"},
        {"broken_utf8_is_windows1252", "caf\xC3 \xE2\x82", "caf\xC3\x83 \xC3\xA2\xE2\x80\x9A"},
        {"valid_utf8_kept", "Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x8E\xB5",
         "Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x8E\xB5"},
        {"continued_value_as_one", "a\xE4\n  b", "a\xC3\xA4\nb"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // output_dir comes last so that the indented second line of continued_value_as_one belongs
        // to it.
        write_bytes(file_, "[settings]\r\nquality = " + kBest + "\r\noutput_dir = " + r.in + "\r\n");
        const vt::Settings settings = load(file_);
        EXPECT_EQ(settings.choices.output_dir, r.expected);
        // The choice of encoding for one value must not spread: decoding the whole file as
        // Windows-1252 would garble this default.
        EXPECT_EQ(settings.choices.quality, kBest);

        ASSERT_TRUE(vt::save_config(settings, file_));
        const std::string written = read_bytes(file_);
        // Checks the whole file, so no byte of the old encoding is left in any value.
        EXPECT_TRUE(vt::is_valid_utf8(written)) << written;
        EXPECT_EQ(load(file_), settings);
    }
}

TEST_F(SettingsFile, WindowsCrlfFileReadBack) {
    write_bytes(file_,
                "\xEF\xBB\xBF[settings]\r\n"
                "output_dir = C:\\Users\\Ann\\Downloads\r\n"
                "quality = 720p\r\n"
                "format = mp3 (Audio)\r\n"
                "cookie_file = C:\\Users\\Ann\\cookies.txt\r\n"
                "cookie_browser = firefox\r\n"
                "notes = first\r\n"
                "\tsecond\r\n"
                "\r\n");
    // Combines a byte-order mark, CRLF line ends and a continued value in one file.
    const vt::Settings settings = load(file_);
    EXPECT_EQ(settings.choices, (vt::Choices{"C:\\Users\\Ann\\Downloads", "720p", "mp3 (Audio)",
                                             "C:\\Users\\Ann\\cookies.txt", "firefox"}));
    // A key that is not one of the five choices is held in `others` under its own section. The
    // CRLF break has become "\n" and the tab of the continuation is gone.
    EXPECT_EQ(*settings.others.get("settings", "notes"), "first\nsecond");
}

TEST_F(SettingsFile, NonAsciiFileName) {
    const fs::path file = dir_ / fs::path(u8"Einstellungen-\u00e4\u00f6\u00fc.ini");
    vt::Settings settings = fresh();
    settings.choices.format = "webm";
    ASSERT_TRUE(vt::save_config(settings, file));
    EXPECT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(load(file), settings);
}

TEST_F(SettingsFile, SaveIntoMissingFolderFails) {
    const fs::path missing = dir_ / "missing";
    // Saving does not create missing folders; the two checks below make sure nothing was left
    // behind, neither the folder nor a temporary file beside it.
    EXPECT_FALSE(vt::save_config(fresh(), missing / "VT-Config.ini"));
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_TRUE(listing(dir_).empty());
}

TEST_F(SettingsFile, SaveBelowRegularFileFails) {
    const fs::path not_a_folder = dir_ / "plain";
    write_bytes(not_a_folder, "keep me");
    // The path goes through a regular file as if it were a folder. The save must report failure
    // and leave that file's bytes alone.
    EXPECT_FALSE(vt::save_config(fresh(), not_a_folder / "VT-Config.ini"));
    EXPECT_EQ(read_bytes(not_a_folder), "keep me");
    EXPECT_EQ(listing(dir_), std::vector<std::string>{"plain"});
}

TEST_F(SettingsFile, SaveOverFolderFailsAndRemovesTempFile) {
    fs::create_directory(file_);
    // Gives the folder some content, so the test can see that a failed save neither replaced nor
    // emptied it.
    write_bytes(file_ / "inside", "x");
    EXPECT_FALSE(vt::save_config(fresh(), file_));
    EXPECT_TRUE(fs::is_directory(file_));
    EXPECT_EQ(read_bytes(file_ / "inside"), "x");
    EXPECT_EQ(listing(dir_), std::vector<std::string>{"VT-Config.ini"});  // the temp file is gone
}

TEST_F(SettingsFile, SaveIntoReadOnlyFolderLeavesOldFile) {
    const std::string old_text = "[settings]\nquality = 720p\n";
    // Written before the folder becomes read-only, as creating the file afterwards would fail.
    write_bytes(file_, old_text);
    if (!make_read_only(dir_)) GTEST_SKIP() << "a read-only folder does not stop this user (root?)";
    vt::Settings settings = fresh();
    // Differs from the old value, so a save that touched the file after all would show in the
    // bytes and in the load below.
    settings.choices.quality = "1080p";
    EXPECT_FALSE(vt::save_config(settings, file_));
    EXPECT_EQ(read_bytes(file_), old_text);
    EXPECT_EQ(listing(dir_), std::vector<std::string>{"VT-Config.ini"});
    EXPECT_EQ(load(file_).choices.quality, "720p");
}

// Encodes test text as UTF-16 with its byte-order mark in front. It works on single code units and
// checks nothing, so a lone surrogate goes through unchanged, which the backup test uses.
std::string utf16(const std::u16string& text, bool big_endian) {
    std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t u : text) {
        // Example: U+00E9 has hi 00 and lo E9, giving the bytes 00 E9 in big endian and E9 00 in
        // little endian. The braces build a string of exactly two characters, so a zero byte is
        // kept.
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += big_endian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
}

// Notepad's "Unicode" (UTF-16 LE) and "Unicode big endian", each with its
// byte-order mark; written back as UTF-8, as the program writes it.
TEST_F(SettingsFile, Utf16WithByteOrderMarkIsReadAndWrittenBackAsUtf8) {
    // U+1F3AC lies above U+FFFF and takes two code units, D83C DFAC, which the reader has to join
    // into one four-byte UTF-8 character.
    const std::u16string text = u"[settings]\r\nquality = 720p\r\noutput_dir = C:\\Vid\u00e9os \U0001F3AC\r\n";
    for (bool big_endian : {false, true}) {
        SCOPED_TRACE(big_endian ? "BE" : "LE");
        write_bytes(file_, utf16(text, big_endian));
        const vt::Settings loaded = load(file_);
        // The text could be decoded, so saving in another encoding loses nothing and needs no
        // backup.
        EXPECT_FALSE(loaded.keep_as_backup);
        EXPECT_EQ(loaded.choices.quality, "720p");
        EXPECT_EQ(loaded.choices.output_dir, "C:\\Vid\xC3\xA9os \xF0\x9F\x8E\xAC");
        ASSERT_TRUE(vt::save_config(loaded, file_));
        const std::string saved = read_bytes(file_);
        // rfind with position 0 matches at the very start or not at all, so any byte before
        // "[settings]" fails the check.
        EXPECT_EQ(saved.rfind("[settings]", 0), 0u) << "UTF-8 without a byte-order mark";
        EXPECT_NE(saved.find("output_dir = C:\\Vid\xC3\xA9os \xF0\x9F\x8E\xAC"), std::string::npos);
        EXPECT_EQ(listing(dir_), std::vector<std::string>{"VT-Config.ini"});
    }
    // settings_text takes the raw bytes of a file and gives the text for the INI reader; here it
    // removes the UTF-8 byte-order mark.
    EXPECT_EQ(vt::settings_text("\xEF\xBB\xBF[a]\nk = v\n"), "[a]\nk = v\n");
}

// A file that was there but could not be read is the user's: it is kept as
// "VT-Config.ini.bak" before the program writes its own, and a backup
// already there is never replaced.
TEST_F(SettingsFile, UnreadableFileIsKeptAsBackupNeverOverwritten) {
    const std::string garbage[] = {
        std::string("\x89PNG\r\n\x1a\n") + std::string(3, '\0') + "\rIHDR quality = 720p",  // binary, NUL bytes
        std::string("\xFF\xFE[\0s\0", 6) + "x",                          // UTF-16 of an odd length
        utf16(u"[settings]\n\xD800 = x\n", false),                       // a lone surrogate
        "Das hier ist keine Einstellungsdatei\nsondern ein Brief\n",       // not one line of an INI file
    };
    const fs::path bak = dir_ / "VT-Config.ini.bak";
    for (const std::string& bytes : garbage) {
        SCOPED_TRACE(bytes);
        // A backup from the pass before would make the save below fail, so each pass starts
        // without one; removing a missing file is no error.
        fs::remove(bak);
        write_bytes(file_, bytes);
        const vt::Settings loaded = load(file_);
        // This flag carries the finding from load to save: load leaves the file alone, and
        // save_config moves the old bytes aside before it writes.
        EXPECT_TRUE(loaded.keep_as_backup);
        // Nothing is taken from such a file, not even the "quality = 720p" that can be seen in the
        // first entry.
        EXPECT_EQ(loaded.choices, fresh().choices);
        EXPECT_EQ(loaded.others, fresh().others);
        ASSERT_TRUE(vt::save_config(loaded, file_));
        EXPECT_EQ(read_bytes(bak), bytes);
        EXPECT_EQ(read_bytes(file_), replace_all(kDefaultsText, "\n", vt::platform_eol()));
    }
    // Once more: the backup of the first is not replaced by the second, and
    // the second is not overwritten either.
    write_bytes(file_, garbage[0]);
    const vt::Settings again = load(file_);
    ASSERT_TRUE(again.keep_as_backup);
    // With the backup's name taken there is no place left for the second file, so the save gives
    // up instead of losing one of the two.
    EXPECT_FALSE(vt::save_config(again, file_));
    EXPECT_EQ(read_bytes(file_), garbage[0]);
    // garbage[3] is from the last pass of the loop, whose backup was not removed.
    EXPECT_EQ(read_bytes(bak), garbage[3]);
    EXPECT_EQ(listing(dir_), (std::vector<std::string>{"VT-Config.ini", "VT-Config.ini.bak"}));

    // A file of comments only, or an empty one, is read, not kept.
    for (const char* fine : {"", "; nur ein Kommentar\n\n# noch einer\n"}) {
        write_bytes(file_, fine);
        EXPECT_FALSE(load(file_).keep_as_backup) << fine;
    }
}

}  // namespace

// A symbolic link in the settings file's place is not the program's file:
// it is not read, and saving leaves the link and what it points to as they
// were, also when it points nowhere yet.
TEST_F(SettingsFile, SymbolicLinkIsNeitherReadNorReplaced) {
    // The target holds valid settings, so following the link would show as quality 720p.
    const fs::path target = dir_ / "anderswo.ini";
    const std::string text = "[settings]\nquality = 720p\n";
    write_bytes(target, text);
    std::error_code ec;
    fs::create_symlink(target, file_, ec);
    // Some systems or users may not create links; the error code turns that into a skip instead of
    // an exception. The second link needs no such check, as the first one has just worked.
    if (ec) GTEST_SKIP() << "no symbolic links here: " << ec.message();
    const fs::path dangling = dir_ / "ins-leere.ini";
    fs::create_symlink(dir_ / "fehlt.ini", dangling);
    for (const fs::path& link : {file_, dangling}) {
        SCOPED_TRACE(link.string());
        vt::Settings settings = load(link);
        // Equal to fresh() and not 720p, so the link was not followed on reading.
        EXPECT_EQ(settings, fresh());
        settings.choices.quality = "360p";
        EXPECT_FALSE(vt::save_config(settings, link));
        // Tries the backup path as well: with this flag a save would first put the old file aside,
        // and the link must not be moved either.
        settings.keep_as_backup = true;
        EXPECT_FALSE(vt::save_config(settings, link));
        // is_symlink looks at the link itself and not at its target, so it also holds for the one
        // that points nowhere.
        EXPECT_TRUE(fs::is_symlink(link));
    }
    EXPECT_EQ(read_bytes(target), text);
    // "fehlt.ini" is absent, so no save wrote through the dangling link, and there is neither a
    // ".bak" nor a temporary file.
    EXPECT_EQ(listing(dir_), (std::vector<std::string>{"VT-Config.ini", "anderswo.ini", "ins-leere.ini"}));
}
