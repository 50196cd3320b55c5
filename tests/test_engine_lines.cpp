// The one reading of the engine's lines: every real line of the table lands
// on its own row's kind (no earlier row shadows it), whatever the engine's
// age; and what the line alone cannot tell.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "jobs/engine_lines.h"

namespace vt {
namespace {

// A link of the site the line names, so that the line is read as it would
// be for a video of that site.
std::string link_for(const LineRow& row, const std::string& line) {
    // Checked before the site tags, so a row meant for a profile link gets one even if its line
    // starts with "[twitter", which would otherwise give the link of a single post.
    if (row.when == LineRow::When::profile_link) return "https://x.com/nasa";
    if (line.find("[twitter") != std::string::npos) return "https://x.com/nasa/status/1234";
    if (line.find("[facebook") != std::string::npos) return "https://www.facebook.com/nasa/videos/1234/";
    if (line.find("[vimeo") != std::string::npos) return "https://vimeo.com/1234";
    // A line with none of the three tags, such as one from [generic], gets a neutral link, so that
    // the link itself does not suggest a known site.
    return "https://example.org/video";
}

// Rows are read through classify_engine_line, not compared with themselves: if an earlier row also
// matches a line, that row's kind comes back and the comparison fails.
TEST(EngineLines, EveryRealLineOfTheTableIsReadAsItsRowsKind) {
    // The engine versions a line may be quoted from. A row with a line from another version fails
    // until that version is added here.
    const std::set<std::string> versions{"2023.03.04", "2025.04.30", "2026.08.19"};
    // Collects kinds, not rows, since several rows may share one. The closing loop counts from 0
    // up to LineKind::unknown, so unknown has to stay the last enumerator and the values before it
    // must have no gaps.
    std::set<LineKind> with_lines;
    for (const LineRow& row : engine_line_rows()) {
        EXPECT_FALSE(row.lines.empty()) << "a row without the line it is for";
        for (const RealLine& real : row.lines) {
            SCOPED_TRACE(real.line);
            EXPECT_TRUE(versions.count(real.version)) << real.version;
            // The kind must be the same for a fresh and an outdated engine; age may only change
            // the advice that goes with it.
            for (bool outdated : {false, true})
                EXPECT_EQ(classify_engine_line(real.line, {link_for(row, real.line), outdated, false}).kind, row.kind);
            // Inserted per line and not per row, so a row without lines does not count as covering
            // its kind.
            with_lines.insert(row.kind);
        }
    }
    // Every kind but the unknown one has a real line.
    for (int k = 0; k < static_cast<int>(LineKind::unknown); ++k)
        EXPECT_TRUE(with_lines.count(static_cast<LineKind>(k))) << "kind " << k << " has no row";
}

TEST(EngineLines, WhatTheLineAloneCannotTell) {
    struct Case {
        const char* why;
        std::string line;
        // Cases give only the leading members they need; the rest keep their defaults. {vimeo,
        // true} is a Vimeo link with an outdated engine.
        LineContext context;
        LineKind kind;
        bool newer_engine;
        Step step;
    };
    const std::string vimeo = "https://vimeo.com/1234";
    // Shared by the last two cases: the same line and kind give renew_engine or none, depending on
    // the context alone.
    const std::string tls =
        "ERROR: [vimeo] 1234: This request has been blocked due to its TLS fingerprint. Install a required "
        "impersonation dependency if possible";
    const Case cases[] = {
        {"a word of the link does not decide", "ERROR: [generic] Something new: https://example.org/ffmpeg",
         {"https://example.org/ffmpeg"}, LineKind::unknown, false, Step::none},
        {"the engine's plea for a bug report: a newer engine may help an old one",
         "ERROR: [vimeo] 1234: Something new; please report this issue on ... Confirm you are on the latest version "
         "using  yt-dlp -U",
         {vimeo, true}, LineKind::unknown, true, Step::none},
        {"... but not where the network is the cause",
         "ERROR: [vimeo] 1234: Unable to download webpage: [Errno -2] Name or service not known; please report this "
         "issue on ... Confirm you are on the latest version using  yt-dlp -U",
         {vimeo, true}, LineKind::no_connection, false, Step::check_connection},
        {"an account page is no matter of the engine's age", "ERROR: Unsupported URL: https://x.com/nasa",
         {"https://x.com/nasa", true}, LineKind::profile_page, false, Step::paste_post_link},
        {"a sentence after the id is no bare reason of X", "ERROR: [twitter] 1234: Something else went wrong",
         {"https://x.com/nasa/status/1234"}, LineKind::unknown, false, Step::none},
        {"a bare word from another site is no reason of X", "ERROR: [vimeo] 1234: Suspended", {vimeo},
         LineKind::unknown, false, Step::none},
        {"the standalone build that Alt+M fetches passes Vimeo's TLS wall", tls, {vimeo, false, true, false, true},
         LineKind::vimeo_tls_block, false, Step::renew_engine},
        {"where the release has no such build, renewing cannot help", tls, {vimeo, false, false, false, false},
         LineKind::vimeo_tls_block, false, Step::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // One reading gives all three answers, and EXPECT lets a case report each wrong one.
        const EngineLine read = classify_engine_line(c.line, c.context);
        EXPECT_EQ(read.kind, c.kind);
        EXPECT_EQ(read.newer_engine_may_help, c.newer_engine);
        EXPECT_EQ(read.next.step, c.step);
    }
}

}  // namespace
}  // namespace vt
