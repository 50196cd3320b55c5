// The yt-dlp boundary without a child: options into arguments, and the
// engine's output (real lines of yt-dlp 2023.03.04) back into records.
#include <gtest/gtest.h>

#include "engine/ytdlp/ytdlp_args.h"
#include "engine/ytdlp/ytdlp_output.h"
#include "engine/ytdlp/ytdlp_version.h"

namespace vt {
namespace {

using Args = std::vector<std::string>;

// The template is cut at its last folder separator: what stands before it goes to `--paths home:`
// word for word, and only the file name stays an `--output` template. The folder "50%(id)s Rabatt"
// so keeps its percent sign; left in `--output`, its "%(id)s" would be filled in with the video's
// id.
TEST(EngineArgs, OutputFolderIsAPlainPath) {
    auto args_for = [](const std::string& tmpl) {
        EngineOptions o;
        o.set(opt::OutputTemplate{tmpl});
        return option_args(o);
    };
    EXPECT_EQ(args_for("/home/u/50%(id)s Rabatt/%(title).150B.%(ext)s"),
              (Args{"--paths", "home:/home/u/50%(id)s Rabatt", "--output", "%(title).150B.%(ext)s"}));
    // At the root the separator is the whole folder, so it has to stay: "home:/", not an empty
    // "home:". A template without a folder gets no `--paths` at all.
    EXPECT_EQ(args_for("/%(title)s.%(ext)s"), (Args{"--paths", "home:/", "--output", "%(title)s.%(ext)s"}));
    EXPECT_EQ(args_for("%(title)s.%(ext)s"), (Args{"--output", "%(title)s.%(ext)s"}));
#ifdef _WIN32
    // "D:" without its backslash means the current folder of that drive on Windows, so the
    // backslash of a drive's root is kept as well.
    EXPECT_EQ(args_for("D:\\%(title)s.%(ext)s"), (Args{"--paths", "home:D:\\", "--output", "%(title)s.%(ext)s"}));
    EXPECT_EQ(args_for("C:\\Users\\Jörg\\Videos\\%(title)s.%(ext)s"),
              (Args{"--paths", "home:C:\\Users\\Jörg\\Videos", "--output", "%(title)s.%(ext)s"}));
#endif
}

// A caller that sets an option again changes it: the engine is given the
// last value once, never the first one or both.
TEST(EngineArgs, AnOptionSetAgainIsGivenOnceWithItsLastValue) {
    EngineOptions o;
    o.set(opt::Quiet{});
    o.set(opt::Format{"best"});
    o.set(opt::CookiesFromBrowser{"firefox"});
    // Taking a flag back leaves no trace in the list: Quiet has no argument for "false", so it is
    // missing from the expected arguments, while the two options with values appear with their
    // second one.
    o.set(opt::Quiet{false});
    o.set(opt::Format{"bestaudio/best"});
    o.set(opt::CookiesFromBrowser{"chrome"});
    EXPECT_EQ(option_args(o), (Args{"--format", "bestaudio/best", "--cookies-from-browser", "chrome"}));
}

// What `--version` prints: the engines' real answers, Windows' line end and
// a nightly build's; and what is no version.
TEST(EngineOutput, Versions) {
    struct Case {
        const char* why;
        const char* answer;
        const char* version;  // nullptr: none
        int year;
        unsigned month, day;
    };
    // The first line that is not blank decides, and it must be a version as a whole once trimmed.
    // "\r\n  2024.02.29 \t\r\nmore" is read because "more" stands on a later line; "2025.04.30
    // (pip)" is refused because the rest is on the same line. The date must exist: 29 February
    // 2024 does, 30 February 2023 does not.
    const Case cases[] = {
        {"Debian 12's release engine", "2023.03.04\n", "2023.03.04", 2023, 3, 4},
        {"Debian 12's backport", "2025.04.30\n", "2025.04.30", 2025, 4, 30},
        {"the newest release", "2026.08.19\n", "2026.08.19", 2026, 8, 19},
        {"on Windows", "2026.08.19\r\n", "2026.08.19", 2026, 8, 19},
        {"a nightly build with its time", "2026.08.19.123456\n", "2026.08.19.123456", 2026, 8, 19},
        {"a nightly build on Windows", "2025.09.05.232909\r\n", "2025.09.05.232909", 2025, 9, 5},
        {"without a line end", "2026.08.19", "2026.08.19", 2026, 8, 19},
        {"blanks and empty lines around it", "\r\n  2024.02.29 \t\r\nmore", "2024.02.29", 2024, 2, 29},
        {"no output", "", nullptr, 0, 0, 0},
        {"only line ends", "\r\n\n", nullptr, 0, 0, 0},
        {"no such day", "2023.02.30\n", nullptr, 0, 0, 0},
        {"no such month", "2023.13.01\n", nullptr, 0, 0, 0},
        {"a build time of other length", "2023.03.04.1\n", nullptr, 0, 0, 0},
        {"something after it", "2025.04.30 (pip)\n", nullptr, 0, 0, 0},
        {"a version of another scheme", "1.2.3\n", nullptr, 0, 0, 0},
        {"digits left out", "2026.8.19\n", nullptr, 0, 0, 0},
        {"a text first", "yt-dlp: command not found\n2025.04.30\n", nullptr, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const std::optional<EngineVersion> v = read_engine_version(c.answer);
        ASSERT_EQ(v.has_value(), c.version != nullptr);
        if (!v) continue;
        // The text keeps a nightly build's time while the numbers hold the date alone:
        // "2026.08.19.123456" gives that whole text, but 2026, 8 and 19.
        EXPECT_EQ(v->text, c.version);
        EXPECT_EQ(v->year, c.year);
        EXPECT_EQ(v->month, c.month);
        EXPECT_EQ(v->day, c.day);
    }
}

TEST(EngineOutput, ProbeAnswers) {
    auto single = parse_probe_output(
        R"({"id": "clip", "title": "clip", "duration": 2.0, "webpage_url": "http://127.0.0.1:8000/clip.mp4"})"
        "\n");
    ASSERT_TRUE(single.ok);
    ASSERT_TRUE(single.info);
    EXPECT_EQ((*single.info)["title"], "clip");

    // JSON's null is a readable answer that describes nothing, so `ok` is true and `info` is
    // empty. Callers have to test both before they use the record.
    auto null_answer = parse_probe_output("null\n");
    EXPECT_TRUE(null_answer.ok);
    EXPECT_FALSE(null_answer.info);

    // The byte E9 is "é" in Latin-1 but no valid UTF-8 here. It becomes U+FFFD (EF BF BD) and the
    // rest of the record survives, so one bad letter in a title does not cost the whole answer.
    auto broken_letter = parse_probe_output("{\"title\": \"Caf\xe9\"}");
    ASSERT_TRUE(broken_letter.ok);
    EXPECT_EQ((*broken_letter.info)["title"], "Caf\xEF\xBF\xBD");

    struct Bad { const char* out; EngineFailure kind; };
    // Three kinds are told apart: nothing printed, text that is no JSON, and sound JSON that is
    // not an object. Bad bytes are forgiven only inside a string; in front of the "{}" they make
    // the answer invalid.
    for (const Bad& bad : {Bad{"", EngineFailure::empty_answer}, Bad{"\n", EngineFailure::empty_answer},
                           Bad{"{\"title\": \"abgeschnitten", EngineFailure::invalid_answer},
                           Bad{"[1, 2]", EngineFailure::unexpected_answer},
                           Bad{"\xff\xfe{}", EngineFailure::invalid_answer}}) {
        SCOPED_TRACE(bad.out);
        auto a = parse_probe_output(bad.out);
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.failure, bad.kind);
    }
}

TEST(EngineOutput, ProgressLines) {
    auto p = parse_progress_line(
        R"([vt-progress] {"status": "downloading", "downloaded_bytes": 1024, "total_bytes": 4096, "_percent_str": " 25.0%"})");
    ASSERT_TRUE(p);
    // The value comes through as the engine wrote it, with the blank that pads it.
    EXPECT_EQ((*p)["_percent_str"], " 25.0%");
    // Only lines with the mark count. The engine's own progress line is passed over, and a marked
    // line with broken JSON gives no record either.
    EXPECT_FALSE(parse_progress_line("[download]  25.0% of 4.00KiB"));
    EXPECT_FALSE(parse_progress_line("[vt-progress] {kaputt"));
    EXPECT_FALSE(parse_progress_line(""));
}

// The message is picked in steps: the last ERROR line, else the last line that is not empty, else
// nothing. Colour codes have to go before that choice, since a coloured line begins with an escape
// sequence and not with "ERROR:".
TEST(EngineOutput, FailureMessages) {
    struct Case { const char* std_err; const char* expected; const char* why; };
    const Case cases[] = {
        {"ERROR: [generic] Unable to download webpage: HTTP Error 404: File not found (caused by "
         "<HTTPError 404: 'File not found'>)\n",
         "ERROR: [generic] Unable to download webpage: HTTP Error 404: File not found (caused by "
         "<HTTPError 404: 'File not found'>)",
         "the engine's own error line"},
        {"\x1b[0;31mERROR:\x1b[0m [generic] kaputt   \n", "ERROR: [generic] kaputt", "colour codes and trailing blanks go"},
        {"ERROR: erste\nnoch etwas\nERROR: zweite\nTraceback danach\n", "ERROR: zweite", "the last ERROR line wins"},
        {"Usage: yt-dlp [OPTIONS] URL\n\nyt-dlp: error: no such option: --bogus\n\n",
         "yt-dlp: error: no such option: --bogus", "else the last non-empty line"},
        {"", "", "else nothing: the words for an exit are the jobs layer's"},
        {" \n\n", "", "blank lines are no message"},
        {"line\r\nERROR: windows line ends\r\n", "ERROR: windows line ends", "CR LF"},
    };
    for (const auto& c : cases) EXPECT_EQ(failure_message(c.std_err), c.expected) << c.why;
}

}  // namespace
}  // namespace vt
