// Pure logic of the jobs and the shell: engine options, entries and labels,
// progress arithmetic, fixed paths, start-up and finding the engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <random>

#include "app/startup.h"
#include "engine/ytdlp/locate.h"
#include "jobs/program_paths.h"
#include "jobs/tables.h"
#include "base/utf8.h"
#include "jobs/analysis.h"
#include "jobs/run/delivery.h"
#include "jobs/run/download.h"
#include "jobs/cookie_file.h"
#include "jobs/run/target_folder.h"
#include "jobs/texts/analysis_texts.h"
#include "jobs/texts/engine_texts.h"
#include "jobs/texts/failures.h"
#include "jobs/texts/delivery_texts.h"
#include "jobs/texts/outcome_texts.h"
#include "jobs/texts/run_texts.h"
#include "jobs/engine_options.h"
#include "jobs/run/progress.h"
#include "jobs/run/run_preparation.h"
#include "base/files.h"
#include "jobs/run/video_tracker.h"
#include "tests/tracker_driver.h"
#include "engine/ytdlp/ytdlp_args.h"
#include "engine/ytdlp/ytdlp_output.h"
#include "engine/process/process.h"
#include "tests/temp_folder.h"
#ifdef _WIN32
#include "tests/windows/fake_engine.h"
#endif

namespace vt {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using Args = std::vector<std::string>;

// Takes the left list by value, so a shared prefix such as head stays unchanged when a test builds
// several expectations from it. One operand must already be an Args for this overload to be found,
// which is why the tests write Args{...} around literal lists.
Args operator+(Args a, const Args& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Each row is compared with the complete argument vector, so a surplus flag or a changed order
// fails just as a missing flag does. The three head arguments are expected in front of whatever
// cookie or FFmpeg option the row adds.
TEST(EngineOptions, AnalysisBaseCookieAndFfmpegRules) {
    test::TempFolder d;
    const std::string cookie = d.file("cookies.txt").string();
    // Neither the folder nor the marker file is created, so rows with this place must yield no
    // --ffmpeg-location.
    FfmpegPlace absent{d.path / "ffmpeg_bin", d.path / "ffmpeg_bin" / ".ffmpeg_ready"};
    fs::create_directories(d.path / "ready");
    // The unnamed stream creates an empty marker file and closes it at the end of the statement.
    // The folder holds no FFmpeg program at all, so the options builder must go by the marker
    // here.
    std::ofstream(d.path / "ready" / ".ffmpeg_ready");
    FfmpegPlace ready{d.path / "ready", d.path / "ready" / ".ffmpeg_ready"};
    // What the engine is given (option_args), not a description of it.
    const Args head = {"--quiet", "--no-warnings", "--yes-playlist"};
    // The second expectation in each row, why, is printed only on failure. A browser is a list of
    // strings inside an optional: std::nullopt means none chosen, while a chosen one is given by
    // the engine's own name for it.
    struct Case { BrowserCookies browser; std::string cookie_file; FfmpegPlace ff; Args expected; const char* why; };
    // Browser, then cookie file, then nothing: the first row sets both and expects only the
    // browser flag. The path is checked on disk too, so a folder or a missing file adds no
    // --cookies argument instead of making the engine fail on it.
    const Case cases[] = {
        {std::vector<std::string>{"firefox"}, cookie, absent, head + Args{"--cookies-from-browser", "firefox"},
         "browser beats cookie file"},
        {std::nullopt, cookie, absent, head + Args{"--cookies", cookie}, "an existing cookie file"},
        {std::nullopt, d.path.string(), absent, head, "a folder is no cookie file"},
        {std::nullopt, (d.path / "fehlt.txt").string(), absent, head, "a missing cookie file is skipped"},
        {std::nullopt, "", ready, head + Args{"--ffmpeg-location", (d.path / "ready").string()}, "FFmpeg flag present"},
    };
    // Goes through option_args, so the comparison is on the final strings after the options have
    // been turned into a command line.
    for (const auto& c : cases)
        EXPECT_EQ(option_args(build_engine_opts_base(c.browser, c.cookie_file, c.ff)), c.expected) << c.why;
    // The lookup maps the label shown in the window to the engine's name. An unknown label, the
    // entry for no browser and the empty string give an empty optional, which
    // build_engine_opts_base takes as no browser.
    EXPECT_EQ(cookies_from_browser_label("Firefox"), (std::vector<std::string>{"firefox"}));
    EXPECT_FALSE(cookies_from_browser_label("Keine (manuell/kein Login)"));
    EXPECT_FALSE(cookies_from_browser_label("firefox")) << "lookups are case-sensitive";
    EXPECT_FALSE(cookies_from_browser_label(""));
}

#ifndef _WIN32
// The engine's Python (python3, as yt-dlp runs) applies `script` to the JSON
// `input` and answers JSON.
json python_answer(const char* script, const json& input) {
    ProcessResult r = run_process({"/usr/bin/python3", "-c", script, input.dump(-1, ' ', true)});
    EXPECT_TRUE(r.end.exited_with(0)) << r.std_err;
    // With exceptions switched off, unreadable output gives a discarded JSON value. Callers must
    // therefore check the shape or compare the whole value before they index into it.
    return json::parse(r.std_out, nullptr, false);
}

// The title tag the engine writes is what the list shows: its rules, run by
// Python's re.sub in order as MetadataParserPP runs them, give clean_title().
TEST(EngineOptions, TheTitleTagIsTheListedTitle) {
    // The samples cover runs of blanks, tabs and line breaks, complete and unfinished escape
    // sequences, control characters, direction marks, text that must survive unchanged, and titles
    // that are empty or blank. A rule that handles one of these differently from clean_title()
    // shows up with its index.
    const std::vector<std::string> titles = {
        "Plain", "  two  blanks  \t tab \r\n line ", "\x1b[31mred\x1b[0m", "bidi \u202Eevil\u202C end",
        "ctl\x01\x7f\u0085x", "\u200Emark\u2066iso\u2069", "Umlaute äöü 語", "", "   ", "a\x1b[", "x \x01 y"};
    // Starting from an explicit array matters if the rule table is ever empty: a default JSON
    // value would be null, which the Python loop could not iterate. Each rule is pushed as a
    // two-element array, which the loop unpacks into pattern and replacement.
    json rules = json::array();
    for (const auto& [regex, replace] : title_as_listed_rules()) rules.push_back({regex, replace});
    const json got = python_answer(
        "import json, re, sys\n"
        "d = json.loads(sys.argv[1])\n"
        "out = []\n"
        "for t in d['titles']:\n"
        "    for r, s in d['rules']: t = re.sub(r, s, t)\n"
        "    out.append(t)\n"
        "print(json.dumps(out))\n",
        {{"titles", titles}, {"rules", rules}});
    // Stops the test before got[i] is read: a failed script gives a discarded value, and an answer
    // of another length would pair titles with the wrong results.
    ASSERT_TRUE(got.is_array() && got.size() == titles.size()) << got.dump();
    for (std::size_t i = 0; i < titles.size(); ++i) EXPECT_EQ(got[i].get<std::string>(), clean_title(titles[i])) << i;
}

// The options file reads back, as the engine splits it, as exactly the
// arguments given.
TEST(EngineOptions, TheOptionsFileSaysEachArgumentExactly) {
    // The values hold what a shell-like splitter treats specially: both kinds of quotes, a hash, a
    // backslash followed by the letter n, a dollar sign, backticks, blanks and something that
    // looks like another option. The last value is a lone single quote, the hardest one to quote
    // with single quotes.
    const std::vector<std::string> args = {"--video-password", "it's # \"ä\" \\n $HOME `x` --x",
                                           "--batch-file", "/tmp/a b/links.txt", "--video-password", "'"};
    // The script insists on a UTF-8 byte order mark, drops its three bytes and splits the rest
    // with comments switched on. An unquoted # would therefore cut off the rest of its line and
    // the comparison would fail.
    const json got = python_answer(
        "import json, shlex, sys\n"
        "text = json.loads(sys.argv[1]).encode('utf-8', 'surrogateescape')\n"
        "assert text.startswith(b'\\xef\\xbb\\xbf')\n"
        "print(json.dumps(shlex.split(text[3:].decode('utf-8'), comments=True)))\n",
        options_file_text(args));
    // Compares the lists as JSON, so number, order and exact text of the arguments have to match,
    // repeated flags included.
    EXPECT_EQ(got, json(args));
}
#endif

TEST(EngineOptions, PerItemDownload) {
    // The marker does not exist, so no FFmpeg location is expected in any of the argument lists
    // below.
    FfmpegPlace none{"/nope", "/nope/.ffmpeg_ready"};
    // Varies just the quality, the format and the place in a list; folder, browser and cookie file
    // stay fixed. Without an index no --playlist-items may appear.
    auto item = [&](const char* quality, const char* format, std::optional<int> index = std::nullopt) {
        RunChoices c{"/ziel", quality, format, std::nullopt, ""};
        return option_args(build_item_opts(c, index, none));
    };
    // The folder goes to --paths, the file name template to --output.
    const Args head = {"--quiet", "--no-warnings", "--paths", "home:/ziel", "--output", "%(title).150B.%(ext)s",
                       "--progress", "--newline", "--progress-template", "download:[vt-progress] %(progress)j"};
    // Every download fetches the pieces of a streamed video in parallel.
    Args fragments = {"--concurrent-fragments", std::to_string(CONCURRENT_FRAGMENTS), "--trim-filenames", "70", "--no-mtime"};
    // Every file is tagged with the title as listed, its page and picture.
    Args tags;
    // Adds four arguments per rule, taken from the same table the builder reads. This fixes the
    // order and position of the rules in the command line, while their effect is tested by running
    // them in Python.
    for (std::size_t i = 0; i < title_as_listed_rules().size(); ++i)
        tags = tags + Args{"--replace-in-metadata", "title", title_as_listed_rules()[i].first,
                           title_as_listed_rules()[i].second};
    // Together with the rules above, this tail is the same for video and audio. The expected lists
    // place it after the format options, so the cases below differ only in the middle part and in
    // an optional end.
    fragments = fragments + tags + Args{"--embed-metadata", "--postprocessor-args", "Metadata+ffmpeg_i:-xerror", "--embed-chapters",
                                       "--embed-thumbnail", "--ignore-errors"};
    // The question mark in height<=?1080 is yt-dlp's way of also accepting formats whose height is
    // unknown. The part after the slash is the fallback to a single combined format when separate
    // streams cannot be chosen.
    EXPECT_EQ(item("1080p", "mp4 (Video)"),
              (head + Args{"--format", "bestvideo[height<=?1080]+bestaudio/best[height<=?1080]", "--merge-output-format",
                           "mp4"} + fragments));
    // The quality label 360p leaves no trace in the selector here; an audio run asks for the best
    // audio and converts it to mp3.
    EXPECT_EQ(item("360p", "mp3 (nur Audio)"),
              (head + Args{"--format", "bestaudio/best", "--extract-audio", "--audio-format", "mp3", "--audio-quality",
                           "192"} + fragments))
        << "audio ignores the quality";
    // The place in the list is appended last: index 2 becomes the text 2 after --playlist-items.
    // The quality label for the best available gives a selector without a height limit.
    EXPECT_EQ(item("Beste verfügbare Qualität", "mp4 (Video)", 2),
              (head + Args{"--format", "bestvideo+bestaudio/best", "--merge-output-format", "mp4"} + fragments +
               Args{"--playlist-items", "2"}));
    // Labels are matched exactly. 720P with a capital letter and the empty label are unknown and
    // fall back to the selector without a height limit, so an unreadable setting still gives a
    // usable format.
    for (auto [label, expected] : std::vector<std::pair<std::string, std::string>>{
             {"720p", "bestvideo[height<=?720]+bestaudio/best[height<=?720]"},
             {"480p", "bestvideo[height<=?480]+bestaudio/best[height<=?480]"},
             {"360p", "bestvideo[height<=?360]+bestaudio/best[height<=?360]"},
             {"Beste verfügbare Qualität", "bestvideo+bestaudio/best"},
             {"720P", "bestvideo+bestaudio/best"},
             {"", "bestvideo+bestaudio/best"}})
        EXPECT_EQ(format_selector(label), expected) << label;
    EXPECT_FALSE(is_audio_format("mp4 (Video)"));
    EXPECT_TRUE(is_audio_format("mp3 (nur Audio)"));
}

TEST(Analysis, EntriesFromTheAnswer) {
    // Joins the titles in order and ends with a bar, so an empty result reads as a lone bar and
    // cannot be confused with a missing comparison.
    auto titles = [](std::vector<VideoEntry> v) {
        std::string s;
        for (auto& e : v) s += e.title;
        s += "|";
        return s;
    };
    EXPECT_EQ(titles(entries_from_answer(json::parse(
                  R"({"title":"Liste","entries":[{"title":"a"},null,{"title":"b"},null,{"title":"c"}]})"))),
              "abc|") << "nulls dropped, order kept";
    EXPECT_EQ(titles(entries_from_answer(json::parse(R"({"title":"einzeln","entries":[]})"))), "einzeln|")
        << "an empty list means the answer itself is the one video";
    EXPECT_EQ(titles(entries_from_answer(json::parse(R"({"title":"einzeln"})"))), "einzeln|");
    // A list holding nothing but nulls is not an empty list: the nulls are dropped and the answer
    // itself is not offered as a video. That fallback needs an empty or absent list and an answer
    // not marked as a playlist.
    EXPECT_EQ(entries_from_answer(json::parse(R"({"entries":[null,null]})")).size(), 0u);
    EXPECT_EQ(entries_from_answer(json::parse(R"({"_type":"playlist","title":"Leer","entries":[]})")).size(), 0u)
        << "a list without entries is no video";
    // The JSON type keeps object keys sorted, so the dump does not follow the input order: _type
    // comes first because the underscore sorts before lower-case letters. Expected strings in
    // these tests have to be written in that order.
    EXPECT_EQ(parse_probe_output(R"({"_type":"playlist","title":"Leer","entries":[]})", is_entry_member).info->dump(),
              R"({"_type":"playlist","entries":[],"title":"Leer"})")
        << "the answer's type survives the parse";
}

TEST(Analysis, OnlyTheKeysReadAreKeptWhileParsing) {
    // The input mixes wanted keys with unwanted ones at both levels. The formats lists and the
    // http_headers object, nested values included, must be gone from the parsed tree, not merely
    // ignored later.
    auto a = parse_probe_output(
        R"({"title":"Liste","formats":[{"url":"f"}],"entries":[{"title":"x","junk":2,"url":"u","duration":null},)"
        R"({"id":"y","webpage_url":"w","playlist_index":2,"formats":[{"url":"f"}],"http_headers":{"Cookie":"geheim"}}]})",
        is_entry_member);
    ASSERT_TRUE(a.info);
    // A null for a wanted key is kept in the tree: the first entry still shows duration as null.
    // Turning it into a usable value is left to entries_from_answer.
    EXPECT_EQ(a.info->dump(),
              R"({"entries":[{"duration":null,"title":"x","url":"u"},{"id":"y","playlist_index":2,"webpage_url":"w"}],"title":"Liste"})");
    // The filtered tree must still be enough to fill the entries, so dropping a key that an entry
    // needs would fail here.
    auto entries = entries_from_answer(*a.info);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].title, "x");
    EXPECT_EQ(entries[0].url, "u");
    // The null duration becomes 0, the value that entry_label shows without any time.
    EXPECT_EQ(entries[0].duration, 0);
    EXPECT_EQ(entries[1].id, "y");
    EXPECT_EQ(entries[1].webpage_url, "w");
    EXPECT_EQ(entries[1].playlist_index, 2);
}

TEST(Analysis, LabelsAndFallbacks) {
    // An entry has two texts: the label for the list, which may carry the duration, and the bare
    // title. They also differ in their last resort, Unbenanntes Video against Video.
    struct Case { const char* entry; const char* label; const char* title; };
    // Seconds are cut, not rounded, and minutes are not split into hours: 125.6 becomes 125, which
    // is 2 times 60 plus 5, shown as 2:05; 3725 is 62 times 60 plus 5, shown as 62:05. Zero, null,
    // negative, absurdly large or textual durations show no time. An empty title falls back to the
    // id, and a numeric id is turned into text.
    const Case cases[] = {
        {R"({"title":"Clip","duration":125.6})", "Clip (2:05 Min.)", "Clip"},
        {R"({"title":"Clip","duration":59.9})", "Clip (0:59 Min.)", "Clip"},
        {R"({"title":"Clip","duration":3725})", "Clip (62:05 Min.)", "Clip"},
        {R"({"title":"Clip","duration":0})", "Clip", "Clip"},
        {R"({"title":"Clip","duration":null})", "Clip", "Clip"},
        {R"({"title":"Clip","duration":1e300})", "Clip", "Clip"},
        {R"({"title":"Clip","duration":-65.5})", "Clip", "Clip"},
        {R"({"title":"Clip","duration":"125"})", "Clip", "Clip"},
        {R"({"title":"","id":"abc123"})", "abc123", "abc123"},
        {R"({"id":12345})", "12345", "12345"},
        {R"({})", "Unbenanntes Video", "Video"},
        {R"({"title":null,"id":""})", "Unbenanntes Video", "Video"},
    };
    for (const auto& c : cases) {
        VideoEntry e = entry_from_record(json::parse(c.entry));
        EXPECT_EQ(entry_label(e), c.label) << c.entry;
        EXPECT_EQ(entry_title(e), c.title) << c.entry;
    }
    // The link is the first non-empty one of webpage_url, url and the link given as second
    // argument. An empty string counts as absent, so the second line moves on to url.
    EXPECT_EQ(download_link(entry_from_record(json::parse(R"({"webpage_url":"w","url":"u"})")), "s"), "w");
    EXPECT_EQ(download_link(entry_from_record(json::parse(R"({"webpage_url":"","url":"u"})")), "s"), "u");
    EXPECT_EQ(download_link(entry_from_record(json::parse(R"({})")), "s"), "s");
    EXPECT_EQ(found_status(3), "3 Video(s) gefunden und ausgewaehlt. Auswahl kann mit Leertaste geaendert werden.");
}

// A video is picked out of its page by its place whenever its link leads to
// a page of several videos. The answers are yt-dlp 2025.04.30's (--flat-playlist,
// cut to the keys read) against the loopback server.
TEST(Analysis, AVideoOfAPageOfSeveralIsPickedByItsPlace) {
    // The shared prefix is spliced into the raw JSON strings, so the analysed link and the links
    // in the answer agree exactly. The rule under test compares links, and a difference in one
    // character would change the result.
    const std::string B = "http://127.0.0.1:44917";
    // items is the expected result as text: one field per entry in list order, a number for a
    // place to pick and a dash for an entry that can be fetched by its link alone.
    struct Case { std::string analysed; std::string answer; std::string items; const char* why; };
    const Case cases[] = {
        {B + "/redirect/embed3.html",
         R"({"_type":"playlist","id":"embed3","webpage_url":")" + B + R"(/embed3.html","entries":[)"
         R"({"id":"embed3-1","webpage_url":")" + B + R"(/embed3.html","url":")" + B + R"(/a.mp4","playlist_index":1,"extractor_key":"HTML5MediaEmbed"},)"
         R"({"id":"embed3-2","webpage_url":")" + B + R"(/embed3.html","url":")" + B + R"(/b.mp4","playlist_index":2,"extractor_key":"HTML5MediaEmbed"},)"
         R"({"id":"embed3-3","webpage_url":")" + B + R"(/embed3.html","url":")" + B + R"(/c.mp4","playlist_index":3,"extractor_key":"HTML5MediaEmbed"}]})",
         "1,2,3", "a redirect to a page of three: the entries share the resolved page's link"},
        {B + "/embed2.html",
         R"({"_type":"playlist","entries":[{"id":"embed2-1","webpage_url":")" + B + R"(/embed2.html","playlist_index":1},)"
         R"({"id":"embed2-2","webpage_url":")" + B + R"(/embed2.html","playlist_index":2}]})",
         "1,2", "the page of two itself"},
        {B + "/seite.html",
         R"({"_type":"playlist","entries":[{"id":"x","webpage_url":")" + B + R"(/seite.html"}]})",
         "1", "the analysed page with one video and no place of its own: its place in the list"},
        {B + "/kurz",
         R"({"_type":"playlist","entries":[null,{"id":"x","webpage_url":")" + B + R"(/p.html"},)"
         R"({"id":"y","webpage_url":")" + B + R"(/p.html"}]})",
         "2,3", "places without a playlist_index of their own count the null, as the engine does"},
        {B + "/feed.rss",
         R"({"_type":"playlist","entries":[{"_type":"url_transparent","url":")" + B + R"(/a.mp4"},)"
         R"({"_type":"url_transparent","url":")" + B + R"(/b.mp4"}]})",
         "-,-", "a feed: each entry has a link of its own"},
        {B + "/single.html", R"({"_type":"video","id":"single-1","webpage_url":")" + B + R"(/single.html"})", "-",
         "one video: no list to pick from"},
    };
    for (const Case& c : cases) {
        std::string items;
        // The analysed link is passed along with the answer because some pages can only be
        // recognised by comparing an entry's link with it. In the third case just one entry
        // exists, and it gets place 1 because its link is the analysed page.
        for (const VideoEntry& e : entries_from_answer(json::parse(c.answer), c.analysed)) {
            const auto item = playlist_item_for(e);
            // The comma is added before each field except the first. For the short link whose list
            // starts with a null, the two entries sharing one page give 2 and 3 and the text
            // becomes 2,3.
            items += (items.empty() ? "" : ",") + (item ? std::to_string(*item) : "-");
        }
        EXPECT_EQ(items, c.items) << c.why;
    }
    // extractor_key wins when both keys are present; ie_key is used when it stands alone.
    EXPECT_EQ(entry_from_record(json::parse(R"({"extractor_key":"Twitter","ie_key":"X"})")).extractor, "Twitter");
    EXPECT_EQ(entry_from_record(json::parse(R"({"ie_key":"Twitter"})")).extractor, "Twitter")
        << "a flat entry names the extractor it would use";
}

// Feeds raw engine messages to explain_failure and compares the complete sentence shown to the
// user. Messages of a known kind become a German sentence with a next step; the others keep their
// English text, cleaned and introduced as such.
TEST(Failures, AGermanSentenceWithItsNextStepElseTheCleanedEngineTextMarkedEnglish) {
    // Real lines of yt-dlp 2023.03.04 against the loopback server, and of
    // its cookie readers.
    const std::string link = "http://127.0.0.1:8000/gone/x.html";
    // Used by the 403 row, where the site is given only as generic. The row with the vimeo
    // extractor expects the same advice with the site's name in it, so the name comes from the
    // bracketed prefix of the message.
    const std::string access = "Die Seite zeigt dieses Video nur angemeldeten Nutzern. Bitte mit Alt+B den Browser "
                               "wählen, in dem Sie bei der Seite angemeldet sind, oder mit Alt+C eine Cookie-Datei.";
    // Nothing is known that could help: no step rather than a wrong key.
    const std::string update = "";
    struct Case { std::string raw; std::string shown; };
    // The rows also fix which kind wins. HTTP 404 has a sentence of its own and 403 is treated as
    // a missing login, while 410 has no sentence: its English text stays, loses the repeated cause
    // and the request to report the issue, and gains the advice to check the link.
    const Case cases[] = {
        {"ERROR: [generic] None: Unable to download webpage: HTTP Error 404: Not Found (caused by <HTTPError 404: "
         "'Not Found'>); please report this issue on  https://github.com/yt-dlp/yt-dlp/issues?q= , filling out the "
         "appropriate issue template. Confirm you are on the latest version using  yt-dlp -U",
         "Die Seite oder das Video wurde nicht gefunden (HTTP 404). Bitte den Link im Browser prüfen."},
        {"ERROR: [generic] None: Unable to download webpage: HTTP Error 403: Forbidden (caused by <HTTPError 403: "
         "'Forbidden'>); please report this issue on  https://github.com/yt-dlp/yt-dlp/issues?q= , filling out the "
         "appropriate issue template. Confirm you are on the latest version using  yt-dlp -U",
         access},
        {"ERROR: [vimeo] 123: This video is only available for registered users. Use --cookies-from-browser or "
         "--cookies for the authentication. See  https://github.com/yt-dlp/yt-dlp/wiki/FAQ#how-do-i-pass-cookies-to-"
         "yt-dlp  for how to manually pass cookies",
         "Vimeo zeigt dieses Video nur angemeldeten Nutzern. Bitte mit Alt+B den Browser wählen, in dem Sie bei Vimeo "
         "angemeldet sind, oder mit Alt+C eine Cookie-Datei."},  // the extractor names the site
        {"FileNotFoundError: could not find firefox cookies database in /root/.mozilla/firefox",
         "Die Cookies des gewählten Browsers wurden nicht gefunden. Bitte mit Alt+B einen Browser wählen, der "
         "installiert ist und mit dem das Login schon einmal erfolgt ist."},
        {"sqlite3.OperationalError: database is locked (while reading the cookie store)",
         "Die Cookie-Datenbank des Browsers ist gesperrt. Bitte den Browser schließen und es erneut versuchen."},
        {"ERROR: Failed to decrypt with DPAPI",
         "Unter Windows geben Chrome, Edge, Brave, Opera und Vivaldi ihre Cookies meist nicht mehr heraus. Bitte mit "
         "Alt+B Firefox wählen (dort bei der Seite angemeldet) oder mit Alt+C eine Cookie-Datei (mit einer "
         "Browser-Erweiterung exportiert)."},
        {"ERROR: 'x.txt' does not look like a Netscape format cookies file", cookie_file_not_netscape_text()},
        {"ERROR: Unsupported URL: " + link,
         "Dieser Link wird nicht unterstützt. Bitte den Link eines einzelnen Videos von Facebook, Twitter/X oder "
         "Vimeo einfügen; Listen lädt das Modul nur von Vimeo (Kanäle, Alben, Gruppen)."},
        {"ERROR: [generic] master: Requested format is not available. Use --list-formats for a list of available "
         "formats",
         "Das Video ist in der gewählten Qualität nicht verfügbar. Bitte mit Alt+Q eine andere Qualität wählen."},
        {"ERROR: [generic] None: Unable to download webpage: <urlopen error [Errno 111] Connection refused> (caused "
         "by URLError(ConnectionRefusedError(111, 'Connection refused')))",
         "Keine Verbindung zum Server. Bitte die Internetverbindung prüfen."},
        {"ERROR: Postprocessing: ffprobe and ffmpeg not found. Please install or provide the path using "
         "--ffmpeg-location",
         std::string("FFmpeg fehlt oder ist fehlgeschlagen. ") + FFMPEG_PLACE_STEP},
        {"ERROR: Did not get any data blocks",
         "Die Übertragung brach ab; die Datei ist unvollständig. Bitte den Download später mit Alt+D erneut "
         "starten."},
        {"ERROR: Downloaded 25108 bytes, expected 62770 bytes. Giving up after 10 retries",
         "Die Übertragung brach ab; die Datei ist unvollständig. Bitte den Download später mit Alt+D erneut "
         "starten."},
        {"ERROR: [generic] None: Unable to download webpage: HTTP Error 500: Internal Server Error (caused by "
         "<HTTPError 500: 'Internal Server Error'>)",
         "Der Server meldet einen Fehler (HTTP 5xx). Bitte später erneut versuchen."},
        {"ERROR: unable to write data: [Errno 28] No space left on device",
         "Auf dem Datenträger des Zielordners ist kein Platz mehr. Bitte Platz schaffen oder mit Alt+Z einen anderen "
         "Zielordner wählen."},
        {"ERROR: unable to create directory [Errno 2] No such file or directory: '/ziel/weg'",
         "Der Zielordner ist nicht mehr vorhanden oder kein Ordner. Bitte mit Alt+Z einen anderen Zielordner wählen."},
        {"ERROR: unable to open for writing: [Errno 20] Not a directory: '/ziel/datei/x.part'",
         "Der Zielordner ist nicht mehr vorhanden oder kein Ordner. Bitte mit Alt+Z einen anderen Zielordner wählen."},
        {"ERROR: unable to open for writing: [Errno 13] Permission denied: '/ziel/x.part'",
         "Das System verweigert das Schreiben in den Zielordner. Bitte mit Alt+Z einen anderen Zielordner wählen."},
        // No class: the cleaned text, marked as English, without Python's
        // reprs, control bytes of a garbage server and the link.
        {"ERROR: [generic] kaputt\x01\x1b\x7f bei " + link + " \xc2\x85" "Ende\xE2\x80\xAE",
         "yt-dlp meldet (englisch): [generic] kaputt bei Ende." + update},
        {"ERROR: [vimeo] 123: Unable to download JSON metadata: HTTP Error 410: Gone (caused by <HTTPError 410: "
         "'Gone'>); please report this issue on  https://github.com/yt-dlp/yt-dlp/issues?q= ",
         "yt-dlp meldet (englisch): [vimeo] 123: Unable to download JSON metadata: HTTP Error 410: Gone. Bitte den "
         "Link im Browser prüfen."},
        {"ERROR: [generic] None: Unable to download webpage: <urlopen error [Errno 99] Cannot assign requested "
         "address> (caused by URLError(OSError(99, 'Cannot assign requested address')))",
         "yt-dlp meldet (englisch): [generic] None: Unable to download webpage: [Errno 99] Cannot assign requested "
         "address." + update},
        // A word in the link decides nothing.
        {"ERROR: Unsupported URL: http://h/private/login",
         "Dieser Link wird nicht unterstützt. Bitte den Link eines einzelnen Videos von Facebook, Twitter/X oder "
         "Vimeo einfügen; Listen lädt das Modul nur von Vimeo (Kanäle, Alben, Gruppen)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        // The link passed in has to be the one quoted in the message, because explain_failure
        // needs it to tell the link's words from the engine's. The last row's link contains words
        // that would otherwise suggest a login problem, so it gets its own link here.
        const std::string l = c.raw.find("http://h/") != std::string::npos ? "http://h/private/login" : link;
        EXPECT_EQ(explain_failure(c.raw, l, false), c.shown);
    }
    // Three hundred letters without a blank force a cut inside a word, since there is no word
    // boundary to fall back to.
    const std::string long_text(300, 'x');
    const std::string cut = explain_failure("ERROR: " + long_text, link, false);
    // The size counts bytes. The ellipsis takes three bytes in UTF-8 and a period one, so 160
    // characters of text plus these four give the 164.
    EXPECT_LE(cut.size(), std::string(ENGINE_TEXT_LEAD).size() + 164 + update.size()) << "about 160 characters";
    EXPECT_TRUE(cut.ends_with("…." + update) || cut.ends_with("…" + update)) << cut;
    // Without a blank to cut at, the cut keeps a letter with its combining
    // accent ("e" and U+0301) whole.
    std::string accents;
    while (accents.size() < 300) accents += "e\xCC\x81";
    // Each accented letter takes three bytes: one for the e and two for the accent. Leads of zero,
    // one and two bytes shift the groups against a fixed limit, so that over the three rounds the
    // limit falls on each possible position inside a group.
    for (const std::string& lead : {std::string(), std::string("x"), std::string("xx")}) {
        const std::string shown = explain_failure("ERROR: " + lead + accents, link, false);
        const size_t ellipsis = shown.find("…");
        // Has to stop the test: substr with npos would return the whole text and the next check
        // would then look at its end instead of at the cut.
        ASSERT_NE(ellipsis, std::string::npos) << shown;
        // What stands directly before the ellipsis must be a complete group. A lone e, or a half
        // accent, would mean the cut split a letter.
        EXPECT_TRUE(shown.substr(0, ellipsis).ends_with("e\xCC\x81")) << shown;
    }
}

// What a blind user hears once: a German text names its next step, and
// where it is German, no word of the engine's English follows it.
TEST(Failures, EveryTextNamesTheNextStepAndAGermanOneCarriesNoEnglish) {
    const std::string link = "http://127.0.0.1:8000/v";
    // One sample for each of several kinds of failure, and as the last line a message that matches
    // none of them. That one keeps the engine's English wording and takes the early exit in the
    // checking loop below.
    const std::vector<std::string> engine_lines = {
        "ERROR: [generic] None: Unable to download webpage: HTTP Error 404: Not Found (caused by <HTTPError 404: "
        "'Not Found'>)",
        "ERROR: [vimeo] 1: Unable to download webpage: HTTP Error 503: Service Unavailable (caused by <HTTPError 503: "
        "'Service Unavailable'>)",
        "ERROR: [generic] None: Unable to download webpage: HTTP Error 401: Unauthorized",
        "ERROR: [vimeo] 1: This video is private",
        "ERROR: Unsupported URL: " + link,
        "ERROR: [generic] x: Requested format is not available. Use --list-formats",
        "ERROR: [generic] None: Unable to download webpage: <urlopen error timed out>",
        "ERROR: Did not get any data blocks",
        "ERROR: unable to write data: [Errno 28] No space left on device",
        "ERROR: unable to create directory [Errno 2] No such file or directory: '/z'",
        "ERROR: Postprocessing: Conversion failed!",
        "ERROR: Error: 'x.txt' does not look like a Netscape format cookies file",
        "ERROR: some new failure nobody has seen yet",
    };
    // Gathers the texts from several sources first, so that one loop can hold them to the same
    // rules. A new kind of failure is covered by adding its text here.
    std::vector<std::string> texts;
    for (const std::string& line : engine_lines)
        for (bool windows : {false, true}) texts.push_back(explain_failure(line, link, windows));
    // One result object is reused and changed step by step, so each block relies on what the
    // blocks before it left in place. Moving a block may mean setting more fields.
    EngineResult r;
    for (EngineFailure kind : {EngineFailure::too_large, EngineFailure::empty_answer, EngineFailure::invalid_answer,
                               EngineFailure::unexpected_answer}) {
        r.failure = kind;
        texts.push_back(engine_failure(r, "/usr/bin/yt-dlp", link, false).text);
    }
    // For a process that ended by itself the text depends on how it ended as well. First comes an
    // ordinary exit with code 3, then the same failure kind with the end changed to a crash.
    r.failure = EngineFailure::exited;
    r.end = ChildEnd::exit(3);
    texts.push_back(engine_failure(r, "/usr/bin/yt-dlp", link, false).text);
    r.end.kind = ChildEnd::Kind::crashed;
    r.end.crash_code = 11;
    texts.push_back(engine_failure(r, "/usr/bin/yt-dlp", link, false).text);
    r.failure = EngineFailure::not_started;
    // Code 2 in the system category stands for a file that was not found, on Linux as well as on
    // Windows, so this is the case of an engine that is not there.
    r.end = ChildEnd::not_started_for(std::error_code(2, std::system_category()));
    texts.push_back(engine_failure(r, "/usr/bin/yt-dlp", link, false).text);
    texts.push_back(FFMPEG_MISSING_STATUS);
    // Shows how such a text is put together: the sentence, the system's reason, then the step with
    // the folder key. with_system_reason adds no step itself, so the caller appends it after a
    // blank.
    texts.push_back(with_system_reason("Die Datei konnte nicht in den Zielordner gelegt werden.",
                                       std::make_error_code(std::errc::permission_denied)) +
                    " " + target_folder_step());
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(text.ends_with(".")) << "every sentence ends with a period";
        // The engine's own English gets a step only where one is known to
        // help: none rather than a wrong key.
        if (text.starts_with(ENGINE_TEXT_LEAD)) continue;
        // The trailing blank in the searched word matters: it finds the polite request that opens
        // a step and not a longer word that begins the same way.
        EXPECT_NE(text.find("Bitte "), std::string::npos) << "a next step";
        for (const char* english : {"Unable", "Error", "caused by", "Not Found", "denied", "ERROR"})
            EXPECT_EQ(text.find(english), std::string::npos) << english;
        // Double quotes in the finished text would break the rule that names and paths are shown
        // in single quotes.
        EXPECT_EQ(text.find('"'), std::string::npos) << "quotes are '...'";
    }
}

TEST(Failures, SystemReasonsInGermanOtherwiseInParentheses) {
    const std::string sentence = "Die Datei konnte nicht in den Zielordner gelegt werden.";
    struct Case { std::errc kind; const char* german; };
    // Several conditions share one sentence: two kinds of refused access, and two kinds of a file
    // in use. The table uses portable conditions, so it does not depend on the numbers of one
    // system.
    const Case cases[] = {
        {std::errc::permission_denied, "Das System verweigert den Zugriff."},
        {std::errc::operation_not_permitted, "Das System verweigert den Zugriff."},
        {std::errc::no_such_file_or_directory, "Der Ordner oder die Datei ist nicht vorhanden."},
        {std::errc::no_space_on_device, "Auf dem Datenträger ist kein Platz mehr."},
        {std::errc::filename_too_long, "Der Name oder Pfad ist zu lang."},
        {std::errc::text_file_busy, "Die Datei wird gerade von einem anderen Programm benutzt."},
        {std::errc::device_or_resource_busy, "Die Datei wird gerade von einem anderen Programm benutzt."},
        {std::errc::read_only_file_system, "Der Datenträger ist schreibgeschützt."},
        {std::errc::not_a_directory, "Ein Teil des Pfades ist eine Datei, kein Ordner."},
        {std::errc::file_exists, "Dort liegt schon eine Datei dieses Namens."},
    };
    for (const Case& c : cases) {
        // make_error_code on a std::errc gives a code in the generic category, while file system
        // calls usually report in the system category. Both must lead to the same sentences, which
        // is why a real failure follows after this loop.
        const std::error_code ec = std::make_error_code(c.kind);
        EXPECT_EQ(system_reason(ec), c.german) << ec.message();
        EXPECT_EQ(with_system_reason(sentence, ec), sentence + " " + c.german);
    }
    // A real one from the file system, as the program gets it.
    std::error_code ec;
    // A folder cannot be created under /proc, whoever runs the test, so this reliably yields a
    // genuine error code. The exact code is left open, and the check below only asks for some
    // German reason.
    fs::create_directory("/proc/vt-kann-nicht", ec);
    ASSERT_TRUE(ec);
    EXPECT_FALSE(system_reason(ec).empty()) << ec.message();
    const std::error_code rare = std::make_error_code(std::errc::io_error);
    // An input/output error has no German sentence, so only its number follows in parentheses. On
    // Linux the value is 5 and the text ends with (Systemfehler 5). The system's own message is
    // not used, as it may be in English.
    EXPECT_EQ(with_system_reason(sentence, rare), sentence + " (Systemfehler " + std::to_string(rare.value()) + ")")
        << "no English after German";
    // A default error code means no error, and the sentence comes back unchanged, without a
    // trailing blank.
    EXPECT_EQ(with_system_reason(sentence, {}), sentence);
}

TEST(Delivery, OnlyACompleteFileOfTheRightKindCountsAndNothingIsReplaced) {
    test::TempFolder d;
    // The two folders stand for the work folder and the target folder. The first part of the test
    // judges files in the work folder; the second moves them across.
    fs::create_directories(d.path / "arbeit");
    fs::create_directories(d.path / "ziel");
    // audio is what the user asked for, not what the file is; counts says whether the file may be
    // delivered.
    struct Case { const char* name; const char* content; bool audio; bool counts; };
    const Case cases[] = {
        {"Titel.mp4", "video", false, true},
        {"Titel.mp3", "audio", true, true},
        {"Titel.mp4", "", false, false},            // empty
        {"Titel.mkv", "video", false, false},       // not what was asked for
        {"Titel.mp4", "video", true, false},        // audio asked for
        {"Titel.f137.mp4", "video", false, false},  // one stream of an unmerged video
        {"Titel.f140.m4a", "audio", true, false},
    };
    for (const auto& c : cases) {
        fs::path f = d.path / "arbeit" / c.name;
        // The stream is a temporary that is closed at the end of this statement, so the content is
        // on disk before the size is judged. Names repeat in the table, which is why the file is
        // removed again after each row.
        std::ofstream(f, std::ios::binary) << c.content;
        // The result converts to true when there is a problem, hence the negation: a file counts
        // when nothing was found wrong with it.
        EXPECT_EQ(!check_final_file(f, c.audio), c.counts) << c.name << " audio=" << c.audio;
        fs::remove(f);
    }
    EXPECT_EQ(check_final_file(d.path / "arbeit" / "fehlt.mp4", false).problem, FileProblem::not_found);

    // The name is taken before the first move, so both moves have to find another one. In the
    // first round only the plain name exists and the file becomes (2); in the second round (2)
    // exists as well and it becomes (3).
    std::ofstream(d.path / "ziel" / "Mein Video.mp4") << "alt";
    for (const char* expected : {"Mein Video (2).mp4", "Mein Video (3).mp4"}) {
        // The source is created again in each round because the previous move took it away.
        fs::path f = d.file("arbeit/a.mp4", "neu");
        Placed placed = move_into_place(f, d.path / "ziel", "Mein Video.mp4");
        EXPECT_TRUE(placed.ok()) << file_failure_text(placed.failure);
        EXPECT_EQ(placed.path, d.path / "ziel" / expected);
        // The source must be gone afterwards: the file is moved, and no second copy stays in the
        // work folder.
        EXPECT_FALSE(fs::exists(f));
    }
    std::ifstream old(d.path / "ziel" / "Mein Video.mp4");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "alt") << "kept byte for byte";

    // A relative folder is joined to the given root, and the characters a shell would expand are
    // kept as ordinary parts of the name. A user may really have a folder called like that.
    EXPECT_EQ(resolve_target_folder("Filme$ZIEL/~/%HOME%", d.path), d.path / "Filme$ZIEL" / "~" / "%HOME%");
    // An absolute folder wins, and the root has no influence.
    EXPECT_EQ(resolve_target_folder(d.path.string(), "/anders"), d.path);
}

// The checks before a run and its folders, made by the job off the UI
// thread: refusals in the order the user meets them, then the target folder
// (a relative one in the program's root) with the job's work folder in it.
TEST(RunPreparation, RefusesOrMakesTheRunsFolders) {
    test::TempFolder d;
#ifdef _WIN32
    const std::string exe = ".exe";
#else
    const std::string exe;
#endif
    // d.file creates the file and returns its path. The execute permission is needed for the file
    // to pass as a program on Linux; the content does not matter, because the test starts neither
    // of the two.
    fs::permissions(d.file("ff/ffmpeg" + exe), fs::perms::owner_all);
    fs::permissions(d.file("ff/ffprobe" + exe), fs::perms::owner_all);
    // Marks the folder as ready. Together with the two programs above this makes an FFmpeg that
    // the preparation accepts, so the earlier refusals below cannot come from it.
    d.file("ff/.ffmpeg_ready", "");
    RunRequest request;
    // The real checker: the preparation starts the run's first one.
    request.checker = VT_CHECKER_EXE;
    request.root_dir = d.path;
    request.ffmpeg = {d.path / "ff", d.path / "ff" / ".ffmpeg_ready"};
    // Supplies the job that prepare_run needs. It has to outlive the run, because its shutdown at
    // the end of the test is what clears the work folder away.
    JobControl jobs{Engine{}};
    const Job job = jobs.start_job();
    // Captures the request by reference, so each call prepares a run from the state of the request
    // at that moment. The test fixes one fault after the other and sees the next refusal. A
    // successful preparation gives the word run, which matches none of the expected texts.
    auto refusal = [&] {
        auto prepared = prepare_run(job, request);
        return std::holds_alternative<RunRefusal>(prepared)
                   ? run_refusal_status(std::get<RunRefusal>(prepared)).text.str()
                   : std::string("run");
    };
    // The quoted text first, then the step with its key.
    EXPECT_EQ(refusal().rfind("Bitte mindestens ein Video auswaehlen. ", 0), 0u) << refusal();
    EXPECT_NE(refusal().find("Alt+A"), std::string::npos) << refusal();
    // The checked entry and its position belong together: one number for one entry. With this the
    // first refusal is gone and the missing target folder is reported next.
    request.positions = {0};
    request.checked_entries = {entry_from_record(json::parse(R"({"title": "A", "webpage_url": "http://h/a"})"))};
    EXPECT_EQ(refusal().rfind("Bitte einen Zielordner auswaehlen. ", 0), 0u) << refusal();
    EXPECT_NE(refusal().find("Alt+Z"), std::string::npos) << refusal();
    // An ordinary file stands where a parent folder would be needed, so creating the folder below
    // it fails for any user, even one with full rights.
    d.file("datei");
    request.output_dir = u8string_of(d.path / "datei" / "unter");
    EXPECT_EQ(refusal().rfind("Der Zielordner '" + request.output_dir + "' konnte nicht angelegt werden", 0), 0u)
        << refusal();
    // The target is now valid, and FFmpeg is taken away in its place. This shows that FFmpeg is
    // looked at before the target folder is made.
    request.output_dir = "ziel";
    request.ffmpeg = {d.path / "fehlt", d.path / "fehlt" / ".ffmpeg_ready"};
    // The search path has to point to an empty place too, otherwise an FFmpeg installed on the
    // machine would be found and the refusal would not come.
    request.search_path = u8string_of(d.path / "fehlt");
    EXPECT_EQ(refusal(), FFMPEG_MISSING_STATUS);
    EXPECT_FALSE(fs::exists(d.path / "ziel")) << "nothing is made before every check passed";

    // Only the shared place is restored; the search path still leads nowhere. The run therefore
    // has to find FFmpeg in the marked folder.
    request.ffmpeg = {d.path / "ff", d.path / "ff" / ".ffmpeg_ready"};
    auto prepared = prepare_run(job, request);
    // The variant is checked before std::get, which would throw if it held a refusal. The message
    // calls refusal() again, but gtest evaluates it only on failure, so no second run is prepared
    // here.
    ASSERT_TRUE(std::holds_alternative<DownloadRun>(prepared)) << refusal();
    const DownloadRun& run = std::get<DownloadRun>(prepared);
    // The relative name ziel has been resolved against the request's root folder and no longer
    // depends on the current directory.
    EXPECT_EQ(run.choices.output_dir, d.path / "ziel");
    ASSERT_TRUE(run.work_folder);
    // The work folder lies directly inside the target folder, so finished files normally stay on
    // the same volume when they are moved into place.
    EXPECT_EQ(run.work_folder->path().parent_path(), d.path / "ziel");
    EXPECT_TRUE(is_real_folder(run.work_folder->path()));
    // Has to stop the test on failure, because front() on an empty list is undefined. The run gets
    // one checker for each check that may run at the same time.
    ASSERT_EQ(run.checkers.size(), checks_at_once());
    // A wait of zero seconds leaves no time to start a checker here, so the empty result shows
    // that the preparation has already done it.
    EXPECT_EQ(run.checkers.front()->start(std::chrono::seconds(0)), std::nullopt) << "started and greeted";
    EXPECT_EQ(run.checkers.front()->program(), fs::path(VT_CHECKER_EXE));
    EXPECT_EQ(run.checked_entries.size(), 1u);
    // The run object is still alive at this point and still holds the work folder, so its path can
    // be read after the shutdown. The folder is removed by the shutdown, not by the run's end.
    jobs.shutdown();
    EXPECT_FALSE(fs::exists(run.work_folder->path())) << "the window's end removes the job's work folder";
}

TEST(Download, FinalTextsSayWhatHappened) {
    // Read against the texts, the first three numbers of a result are the total, the videos that
    // succeeded and those that failed; the flag after them says whether the run was cancelled.
    struct Case { RunResult r; const char* text; };
    // Failures are mentioned only when there are some. A finished run counts the total as
    // processed, failed videos included, while a cancelled one names the successes out of the
    // total: 2 of 5.
    const Case cases[] = {
        {{3, 3, 0, false, {}, {}, false}, "Download abgeschlossen. 3 Video(s) verarbeitet."},
        {{3, 2, 1, false, {}, {}, false}, "Download abgeschlossen. 3 Video(s) verarbeitet, davon 1 fehlgeschlagen."},
        {{3, 0, 3, false, {}, {}, false}, "Download abgeschlossen. 3 Video(s) verarbeitet, davon 3 fehlgeschlagen."},
        {{5, 2, 0, true, {}, {}, false}, "Download abgebrochen. 2 von 5 Video(s) fertig."},
    };
    for (const auto& c : cases) EXPECT_EQ(run_finished_text(c.r).str(), c.text);
}

// What yt-dlp printed for five links in one process, standard error in the
// same pipe (progress lines but one left out): a.mp4, a page that is gone, a
// page whose video is gone, the HLS set, a.mp4 again.
TEST(OneEngineProcess, EachLineGoesToItsVideo) {
    using namespace test;
    const std::string B = "http://127.0.0.1:46321";
    // The position in this list is the index under which a video is reported. The first link comes
    // again at index 4, so the tracker cannot find a video by its link alone and has to take the
    // order into account.
    const std::vector<std::string> links = {B + "/a.mp4", B + "/gone/b.html", B + "/dlfail.html",
                                            B + "/hls/master.m3u8", B + "/a.mp4"};
    // The missing page prints just an error, with no start or end of its own. The tracker can
    // assign it only because the next start names the link after it: index 0 has ended and index 2
    // begins, so the error in between belongs to index 1.
    const std::vector<std::string> lines = {
        marker::start(B + "/a.mp4"),
        "[vt-progress] {\"status\": \"downloading\", \"_percent_str\": \" 50.0%\"}",
        marker::file(B + "/a.mp4", "/tmp/w2/00001/a.mp4"),
        marker::end(B + "/a.mp4"),
        "ERROR: [generic] None: Unable to download webpage: HTTP Error 404: Not Found (caused by <HTTPError 404: "
        "'Not Found'>); please report this issue on  https://github.com/yt-dlp/yt-dlp/issues?q= , filling out the "
        "appropriate issue template. Confirm you are on the latest version using  yt-dlp -U",
        marker::start(B + "/dlfail.html"),
        "ERROR: unable to download video data: HTTP Error 404: Not Found",
        marker::end(B + "/dlfail.html"),
        marker::start(B + "/hls/master.m3u8"),
        marker::file(B + "/hls/master.m3u8", "/tmp/w2/00003/master.mp4"),
        marker::end(B + "/hls/master.m3u8"),
        marker::start(B + "/a.mp4"),
        marker::file(B + "/a.mp4", "/tmp/w2/00004/a.mp4"),
        marker::end(B + "/a.mp4"),
    };
    // The tracker gets the links in the order in which the engine works through them. That order
    // is what lets it close videos that never announced themselves.
    VideoTracker tracker(links);
    const TrackedRun run = drive_tracker(tracker, lines);
    // Each text reads index, colon, files separated by commas, bar, errors. An error is cut to its
    // first 40 characters, which is why the words stop in the middle. Index 2 did start and end,
    // but no file was named, so it ends with its error alone.
    EXPECT_EQ(run.ended, (std::vector<std::string>{
                             "0:/tmp/w2/00001/a.mp4|",
                             "1:|ERROR: [generic] None: Unable to downloa",
                             "2:|ERROR: unable to download video data: HT",
                             "3:/tmp/w2/00003/master.mp4|",
                             "4:/tmp/w2/00004/a.mp4|",
                         }));
    // There is one progress line, and it comes while the first video is running. Progress carries
    // no link, so it goes to the video that is open at that moment.
    EXPECT_EQ(run.progress_of, (std::vector<std::optional<std::size_t>>{0}));
    EXPECT_EQ(run.other, std::vector<std::string>{}) << "every line is a marker, progress or an error";

    // A link that is gone, a page with two videos and a page with one, as
    // yt-dlp printed them: the two videos have no link of their own ("NA")
    // and start under the page's; both files are that link's. Alone in its
    // process, the same page again.
    const std::vector<std::string> list_lines = {
        "ERROR: [generic] None: Unable to download webpage: HTTP Error 404: Not Found",
        marker::entry_start(B + "/embed2.html", 1),
        marker::entry_file(1, "/tmp/w/1/00001/Two Videos (1).mp4"),
        marker::entry_end(B + "/embed2.html", 1),
        marker::entry_start(B + "/embed2.html", 2),
        marker::entry_file(2, "/tmp/w/1/00002/Two Videos (2).mp4"),
        marker::entry_end(B + "/embed2.html", 2),
        marker::list_end(B + "/embed2.html"),
        marker::start(B + "/single.html"),
        marker::file(B + "/single.html", "/tmp/w/1/00003/Single Clip (1).mp4"),
        marker::end(B + "/single.html"),
    };
    // The error before the first start belongs to index 0. The end of an entry does not end the
    // page at index 1; it collects both files and is closed by the end of its list, and index 2
    // then starts as usual.
    EXPECT_EQ(ended_videos({B + "/gone/x.html", B + "/embed2.html", B + "/single.html"}, list_lines),
              (std::vector<std::string>{
                  "0:|ERROR: [generic] None: Unable to downloa",
                  "1:/tmp/w/1/00001/Two Videos (1).mp4,/tmp/w/1/00002/Two Videos (2).mp4|",
                  "2:/tmp/w/1/00003/Single Clip (1).mp4|",
              }));
    // The range takes elements 1 to 7, from the first entry's start to the end of the list, and
    // leaves out the error and the single page. The same lines must give index 0 when the page is
    // the only link.
    EXPECT_EQ(ended_videos({B + "/embed2.html"}, std::vector<std::string>(list_lines.begin() + 1, list_lines.begin() + 8)),
              (std::vector<std::string>{
                  "0:/tmp/w/1/00001/Two Videos (1).mp4,/tmp/w/1/00002/Two Videos (2).mp4|",
              }));
    // A feed given as one link, whose first post holds two videos: yt-dlp
    // names the posts by their own (smuggled) links, and the inner list ends
    // under its post's link, not the feed's.
    const std::string post1 = B + "/embed2.html#__youtubedl_smuggle=%7B%22force_videoid%22%3A+%22http%3A%2F%2F127.0.0.1"
                                  "%3A46321%2Fembed2.html%22%7D";
    // The part after the hash is added by the engine, so this text equals none of the links handed
    // to the tracker. It has to be taken as part of the feed that is open.
    const std::string post2 = B + "/single.html#__youtubedl_smuggle=%7B%22force_videoid%22%3A+%22http%3A%2F%2F127.0.0.1"
                                  "%3A46321%2Fsingle.html%22%7D";
    // With a single link, all three files belong to index 0. The end of the inner list must not
    // close it: the file of the second post comes later and would otherwise have no video to go
    // to. Only the end under the feed's own link does that.
    EXPECT_EQ(ended_videos({B + "/two_in_one.rss"},
                           {marker::entry_start(post1, 1), marker::entry_file(1, "1/00001/Two Videos (1).mp4"),
                            marker::entry_end(post1, 1), marker::entry_start(post1, 2),
                            marker::entry_file(2, "1/00002/Two Videos (2).mp4"), marker::entry_end(post1, 2),
                            marker::list_end(post1), marker::start(post2), marker::file(post2, "1/00003/Eins.mp4"),
                            marker::end(post2), marker::list_end(B + "/two_in_one.rss")}),
              (std::vector<std::string>{"0:1/00001/Two Videos (1).mp4,1/00002/Two Videos (2).mp4,1/00003/Eins.mp4|"}));
    // Videos of a list of posts start under their own links ("NA" when they
    // have none): they are still the list's.
    EXPECT_EQ(ended_videos({"liste", "danach"},
                           {marker::entry_start("post1", 1), marker::entry_file(1, "p1.mp4"), marker::entry_end("post1", 1),
                            R"([vt-start] {"playlist_index": 2, "id": "v2"})", marker::entry_file(2, "p2.mp4"),
                            marker::entry_end("post2", 2), marker::list_end("liste"), marker::start("danach"),
                            marker::end("danach")}),
              (std::vector<std::string>{"0:p1.mp4,p2.mp4|", "1:|"}));

    std::vector<std::string> seen;
    // Records the ended videos in order with their index and the beginning of their first error.
    // Files are left out, as the two trackers used with it are never told of one.
    auto note = [&](const std::vector<VideoTracker::Ended>& ended) {
        for (const auto& e : ended)
            seen.push_back(std::to_string(e.index) + ":|" + (e.errors.empty() ? "" : e.errors[0].substr(0, 40)));
    };

    // The first and the last link fail before they start; the process ends.
    VideoTracker edges({"x", "y", "z"});
    seen.clear();
    // Nothing has started yet, so the error is kept until it is clear whose it is. The start of y
    // then proves that x is over, and the call returns x with this error.
    edges.error("ERROR: x kaputt");
    note(edges.start("y"));
    note(edges.end("y"));
    edges.error("ERROR: z kaputt");
    // The end of the process settles what is still open. The second error came after y had ended,
    // so it goes to z, which never started.
    note(edges.finish());
    EXPECT_EQ(seen, (std::vector<std::string>{"0:|ERROR: x kaputt", "1:|", "2:|ERROR: z kaputt"}));

    // A cover the engine could not embed (with --ignore-errors it goes on and
    // names the file): that error goes with the file; an error of the page's
    // other video, after it, stays.
    const std::string cover_error = "ERROR: Unable to embed using ffprobe & ffmpeg;   Stream #1:0 -> #0:2 (copy)";
    // The cover error is dropped only once a file of the same video is named after it. For the
    // page at index 1 that clears the first entry's error, while the second entry reports an error
    // and no file, so the page ends with one file and one error.
    EXPECT_EQ(ended_videos({B + "/a.mp4", B + "/embed2.html"},
                           {marker::start(B + "/a.mp4"), cover_error, marker::file(B + "/a.mp4", "a.mp4"),
                            marker::end(B + "/a.mp4"), marker::entry_start(B + "/embed2.html", 1), cover_error,
                            marker::entry_file(1, "v1.mp4"), marker::entry_end(B + "/embed2.html", 1),
                            marker::entry_start(B + "/embed2.html", 2), "ERROR: unable to download video data",
                            marker::entry_end(B + "/embed2.html", 2), marker::list_end(B + "/embed2.html")}),
              (std::vector<std::string>{"0:a.mp4|", "1:v1.mp4|ERROR: unable to download video data"}));

    // Killed in the middle: the started video and those after it end without
    // a file.
    VideoTracker killed({"x", "y"});
    seen.clear();
    note(killed.start("x"));
    // Only x was started, and no end came. finish() still reports both links, each exactly once,
    // so the caller gets a result for every link it handed over.
    note(killed.finish());
    EXPECT_EQ(seen, (std::vector<std::string>{"0:|", "1:|"}));
}

TEST(OneEngineProcess, OnlyAVideoPickedOutOfItsPageGetsAProcessOfItsOwn) {
    DownloadRun run;
    run.source_url = "http://h/seite.html";
    // Every entry gets a place in the list, also those that do not need it. The place alone must
    // therefore not lead to a process of its own.
    auto entry = [](const char* link, std::optional<int> index) {
        VideoEntry e;
        e.webpage_url = link;
        e.playlist_index = index;
        return e;
    };
    // The third entry has the link of the analysed page itself. Fetching that link would bring the
    // whole page, so this entry has to be picked by its place.
    run.checked_entries = {entry("http://h/1", 1), entry("http://h/2", 2), entry("http://h/seite.html", 3),
                           entry("http://h/4", 4), entry("http://h/5", 5)};
    // Has to come before batches_of: it compares the links with the source and with each other and
    // marks the entries that must be picked by place. The batches rely on these marks.
    mark_shared_links(run.checked_entries, run.source_url);
    std::vector<std::string> got;
    for (const Batch& b : batches_of(run))
        got.push_back(std::to_string(b.first) + "+" + std::to_string(b.count) +
                      (b.playlist_item ? "#" + std::to_string(*b.playlist_item) : ""));
    // The first two entries share a process, the third gets one for place 3, and the last two
    // share another. The batches stay in list order and cover each entry once; entries on both
    // sides of the third are not joined.
    EXPECT_EQ(got, (std::vector<std::string>{"0+2", "2+1#3", "3+2"}));

    // A video's password is given to a whole process: videos with another
    // one (or none) go to a process of their own.
    run.checked_entries[3].video_password = "geheim";
    got.clear();
    for (const Batch& b : batches_of(run)) got.push_back(std::to_string(b.first) + "+" + std::to_string(b.count));
    EXPECT_EQ(got, (std::vector<std::string>{"0+2", "2+1", "3+1", "4+1"}));
}

TEST(Progress, ArithmeticAndTexts) {
    // gauge belongs to the whole run and percent to the one video. An empty gauge marks a report
    // from which no update may come.
    struct Case { const char* report; int pos, total; std::optional<int> gauge; const char* status; double percent; };
    // The gauge is the finished videos plus the share of the current one, divided by the total and
    // cut to a whole number. For video 2 of 4 at 42.3% that is (1 + 0.423) / 4, or 35.575 percent,
    // giving 35. An unreadable percentage counts as 0 but is shown as the engine wrote it, and
    // values outside 0 to 100 are passed on unclamped.
    const Case cases[] = {
        {R"({"status":"downloading","_percent_str":" 42.3%"})", 2, 4, 35, "Video 2 von 4 (T): 42.3%", 42.3},
        {R"({"status":"downloading"})", 3, 4, 50, "Video 3 von 4 (T): 0%", 0},
        {R"({"status":"downloading","_percent_str":"Unknown %"})", 2, 2, 50, "Video 2 von 2 (T): Unknown %", 0},
        {R"({"status":"downloading","_percent_str":"  N/A"})", 1, 2, 0, "Video 1 von 2 (T): N/A", 0},
        {R"({"status":"downloading","_percent_str":"150%"})", 1, 1, 150, "Video 1 von 1 (T): 150%", 150},
        {R"({"status":"downloading","_percent_str":"-20%"})", 1, 1, -20, "Video 1 von 1 (T): -20%", -20},
        // Each stream's "finished" comes before merging: the video is
        // finished only once its file is in place (finished_gauge).
        {R"({"status":"finished"})", 1, 1, std::nullopt, "", 0},
        {R"({"status":"error"})", 1, 1, std::nullopt, "", 0},
        {R"({"_percent_str":"5%"})", 1, 1, std::nullopt, "", 0},
    };
    RunEvent e;
    e.title = "T";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.report);
        auto u = progress_update(json::parse(c.report), c.pos, c.total);
        // Compares whether there is an update at all, and stops before either optional is read.
        // Reports without the downloading status give none and end the round at the next line.
        ASSERT_EQ(u.has_value(), c.gauge.has_value());
        if (!u) continue;
        e.kind = RunEvent::Kind::progress;
        e.position = c.pos;
        e.total = c.total;
        e.progress = *u;
        const StatusText t = run_event_status(e);
        EXPECT_EQ(t.gauge, *c.gauge);
        EXPECT_EQ(t.text.str(), c.status);
        EXPECT_EQ(t.kind, StatusKind::progress);
        EXPECT_EQ(t.position, c.pos);
        // Each position has a progress stream of its own, so the messages of one video can be told
        // apart from those of another.
        EXPECT_EQ(t.stream, video_progress(c.pos));
        EXPECT_DOUBLE_EQ(t.percent, c.percent);
    }
    // A finished video counts in full: 2 of 3 gives 66.67 percent, which is cut to 66, and the
    // last video of a run gives exactly 100.
    struct Done { int pos, total, gauge; const char* status; };
    for (const Done& d : {Done{1, 1, 100, "Video 1 von 1 fertig: T"}, Done{2, 3, 66, "Video 2 von 3 fertig: T"}}) {
        e.kind = RunEvent::Kind::finished;
        e.position = d.pos;
        e.total = d.total;
        // The gauge left over from the last progress report is replaced here, because the event
        // object is shared with the loop above.
        e.progress.gauge = finished_gauge(d.pos, d.total);
        const StatusText f = run_event_status(e);
        EXPECT_EQ(f.gauge, d.gauge);
        EXPECT_EQ(f.text.str(), d.status);
        EXPECT_EQ(f.kind, StatusKind::finished);
    }
}

// The program's folder as the package lays it out, with what an earlier
// version left in it: the program takes those very files. (That each
// choice of the window reaches the engine as meant: EngineChoices.)
TEST(Shell, TheProgramUsesWhatLiesBesideIt) {
    test::TempFolder d;
    // The program lies one folder below the root. The sound file belongs beside the program, while
    // settings, downloads and FFmpeg are expected in the root, one level higher.
    const fs::path exe = d.file(fs::path("programm") / "vintaro-downloader", "");
    const fs::path sound = d.file(fs::path("programm") / "fertig.wav");
    const fs::path settings = d.file("VT-Config.ini", "[settings]\nquality = 720p\n");
    d.file(fs::path("ffmpeg_bin") / ".ffmpeg_ready", "");
    const Startup s = prepare_startup(exe, "");
    // The paths are read only if start-up succeeded; the message shows the reason if it did not.
    ASSERT_TRUE(s.error.empty()) << s.error.str();
    const AppPaths& p = s.context.paths;
    // equivalent compares the files on disk, not the spelling of the paths, so a path that goes
    // through a parent folder is accepted as well. It needs existing files, so the third check
    // also shows that start-up has made the download folder.
    EXPECT_TRUE(fs::equivalent(p.CONFIG_FILE, settings));
    EXPECT_TRUE(fs::equivalent(p.SOUND_FILE, sound));
    EXPECT_TRUE(fs::equivalent(p.DEFAULT_DOWNLOAD_DIR, d.path / "downloads"));
    // The shared FFmpeg, once ready, is the one the engine is given.
    const RunChoices choices{p.DEFAULT_DOWNLOAD_DIR, QUALITIES[0], FORMATS[0], std::nullopt, ""};
    // Follows the paths from start-up through ffmpeg_place into the argument list, so a break at
    // any of these steps shows up as a missing or wrong option.
    const auto args = option_args(build_item_opts(choices, std::nullopt, ffmpeg_place(p)));
    const auto at = std::find(args.begin(), args.end(), "--ffmpeg-location");
    // Both checks guard the access to at[1]: the flag must be there, and a value must follow it.
    ASSERT_NE(at, args.end());
    ASSERT_NE(at + 1, args.end());
    EXPECT_TRUE(fs::equivalent(u8path_of(at[1]), d.path / "ffmpeg_bin"));
    // A program in the file system's root keeps its settings there, never
    // in whatever folder it was started from.
    EXPECT_EQ(compute_paths(fs::path("/vintaro-downloader")).CONFIG_FILE, fs::path("/VT-Config.ini"));
}

TEST(Shell, StartupCreatesTheDownloadFolder) {
    test::TempFolder d;
    // Only the folder is made, not the program file. Start-up derives its paths from the name it
    // is given and does not need the file to exist.
    fs::create_directories(d.path / "programm");
    const fs::path exe = d.path / "programm" / "vintaro-downloader";
    EXPECT_TRUE(prepare_startup(exe, "").error.empty());
    EXPECT_TRUE(fs::is_directory(d.path / "downloads"));
    std::ofstream(d.path / "downloads" / "alt.mp4") << "bleibt";
    // A second start meets a download folder that already has a file in it. This must count as
    // success and leave the content untouched.
    const Startup again = prepare_startup(exe, "");
    EXPECT_TRUE(again.error.empty());
    EXPECT_TRUE(fs::exists(d.path / "downloads" / "alt.mp4")) << "an existing folder is left alone";
    EXPECT_EQ(again.context.paths.ROOT_DIR, d.path);

    test::TempFolder blocked;
    fs::create_directories(blocked.path / "programm");
    blocked.file("downloads");  // a file where the folder belongs
    // The folder cannot be created where a file of that name already lies. Start-up has to report
    // this as an error text that names the full path, so that the user can find the obstacle.
    const std::string error = prepare_startup(blocked.path / "programm" / "vintaro-downloader", "").error.str();
    EXPECT_NE(error.find((blocked.path / "downloads").string()), std::string::npos) << error;
    EXPECT_EQ(error.rfind("Der Download-Ordner", 0), 0u) << error;
}

TEST(Shell, EngineBesideTheProgramThenOnThePath) {
    test::TempFolder d;
    fs::create_directories(d.path / "bin1");
    fs::create_directories(d.path / "bin2");
    fs::create_directories(d.path / "programm");
    // Windows: tests/windows/test_paths_win.cpp.
#ifndef _WIN32
    auto make_exe = [](const fs::path& p) {
        // A short script is enough, because the search looks only at name and permission and never
        // runs the file.
        std::ofstream(p) << "#!/bin/sh\n";
        fs::permissions(p, fs::perms::owner_all);
    };
    make_exe(d.path / "bin2" / "yt-dlp");
    // Stands earlier on the search path than the usable engine but lacks the execute permission.
    // The search has to pass over it and go on, not stop at the first matching name.
    std::ofstream(d.path / "bin1" / "yt-dlp") << "not executable";
    const std::string path_var = (d.path / "bin1").string() + ":" + (d.path / "bin2").string();
    EXPECT_EQ(locate_engine(d.path / "programm", path_var), d.path / "bin2" / "yt-dlp");
    // From here on both places have an engine, and the one beside the program wins over the search
    // path.
    make_exe(d.path / "programm" / "yt-dlp");
    EXPECT_EQ(locate_engine(d.path / "programm", path_var), d.path / "programm" / "yt-dlp");
    // The path variable holds two empty entries and a relative one, which a shell would resolve
    // against the current directory. None of them gives an engine here, and an empty path is the
    // answer for not found.
    EXPECT_EQ(locate_engine(d.path / "leer", "::relative/bin"), fs::path());
#endif
}

TEST(Shell, InvalidUtf8IsReplacedNotDropped) {
    EXPECT_EQ(sanitize_utf8("ä語😀"), "ä語😀");
    // The literal is split after the bad byte, because the b would otherwise be read as a further
    // hexadecimal digit. The three bytes EF BF BD are U+FFFD, the replacement character, and the
    // valid letters on both sides stay.
    EXPECT_EQ(sanitize_utf8("a\xff" "b"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(sanitize_utf8("\xC3"), "\xEF\xBF\xBD") << "truncated sequence";
    // These three bytes would decode to U+D800, which UTF-8 does not allow. Each byte is replaced
    // separately, so the result is three replacement characters and not one.
    EXPECT_EQ(sanitize_utf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD") << "surrogate";
}

}  // namespace
}  // namespace vt
