// The engine's age: the age rule and the age hint at the end of failure
// texts.
#include <gtest/gtest.h>

#include "engine/ytdlp/locate.h"
#include "engine/ytdlp/ytdlp_output.h"
#include "jobs/engine_setup/engine_age.h"
#include "jobs/engine_setup/engine_update.h"
#include "jobs/texts/engine_texts.h"
#include "jobs/texts/engine_update_texts.h"
#include "ui/announce.h"

namespace vt {
namespace {

TEST(EngineAge, VersionsAndTheNinetyDayRule) {
    // A fixed day keeps the table independent of the clock. Counting back from it, 15 September is
    // 15 + 31 + 30 + 14 = 90 days ago and still passes; 14 September is 91 and is outdated.
    const CivilDate today{2026, 12, 14};
    struct Case {
        const char* why;
        const char* version_output;
        bool readable;
        // Compared only if the version is readable; in unreadable rows it is just a filler.
        bool outdated;
        // Null where no note is to be compared, which is so for each row that is not outdated.
        const char* note_date;  // DD.MM.YYYY
    };
    const Case cases[] = {
        {"Debian 12's release engine", "2023.03.04\n", true, true, "04.03.2023"},
        {"a nightly build, with its time", "2025.09.05.232909\r\n", true, true, "05.09.2025"},
        {"exactly 90 days old is not older than 90 days", "2026.09.15\n", true, false, nullptr},
        {"91 days old is", "2026.09.14\n", true, true, "14.09.2026"},
        {"across a leap day", "2024.02.29", true, true, "29.02.2024"},
        {"released today", "2026.12.14\n", true, false, nullptr},
        {"a date in the future (a wrong clock) is not old", "2027.01.01", true, false, nullptr},
        {"no output", "", false, false, nullptr},
        {"a text that is no version", "yt-dlp: command not found\n", false, false, nullptr},
        {"no such day", "2023.02.30", false, false, nullptr},
        {"a version with more parts", "2023.03.04.1", false, false, nullptr},
        {"a version of another scheme", "1.2.3\n", false, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Takes the raw output, line ending included. A nightly's six-digit fourth part is
        // accepted and leaves the date as it is, while the short fourth part in "2023.03.04.1"
        // makes the whole version unreadable.
        const std::optional<CivilDate> release = engine_release_date(c.version_output);
        // ASSERT and not EXPECT, because the lines below dereference the release; a mismatch ends
        // the whole test, later cases included.
        ASSERT_EQ(release.has_value(), c.readable);
        if (!release) continue;
        EXPECT_EQ(engine_outdated(*release, today), c.outdated);
        if (c.note_date) {
            // The note is handed only the release date, not today, so the age has to be judged
            // with engine_outdated first. The date is written with the day first and with leading
            // zeros: 2023.03.04 becomes 04.03.2023.
            EXPECT_EQ(engine_age_note(*release).str(),
                      std::string("Bereit. Hinweis: Das Modul yt-dlp ist vom ") + c.note_date +
                          " und damit älter als 90 Tage. Videoseiten ändern sich oft; mit Alt+M wird es "
                          "aktualisiert.");
        }
    }
}

// The hint needs two things at once: an outdated engine and a failure that a newer one might cure.
// The same unsupported link is hinted with outdated true and left alone with false, and a 404
// stays without a hint even if the engine's line asks to confirm the latest version.
TEST(EngineAge, FailuresOfAnOutdatedEngineSaySo) {
    const std::string hint = engine_age_hint();
    const std::string link = "https://x.com/i/status/123";
    struct Case {
        const char* why;
        std::string raw;
        bool engine_message;
        bool outdated;
        bool hinted;
    };
    const Case cases[] = {
        {"an unsupported link", "ERROR: Unsupported URL: " + link, true, true, true},
        {"a site the engine no longer reads",
         "ERROR: [vimeo] 76979871: Unable to extract info section; please report this issue on  "
         "https://github.com/yt-dlp/yt-dlp/issues?q= , filling out the appropriate issue template. Confirm you are "
         "on the latest version using  yt-dlp -U",
         true, true, true},
        {"Facebook's data", "ERROR: [facebook] 1: Cannot parse data; please report this issue", true, true, true},
        {"no formats", "ERROR: [twitter] 1: No video formats found!", true, true, true},
        {"a refused request", "ERROR: [twitter] 1: HTTP Error 400: Bad Request", true, true, true},
        {"only the engine's advice", "ERROR: [x] 1: KeyError('data'); Confirm you are on the latest version", true,
         true, true},
        {"a fresh engine says nothing of its age", "ERROR: Unsupported URL: " + link, true, false, false},
        {"a failure no update cures", "ERROR: [generic] 1: HTTP Error 404: Not Found", true, true, false},
        {"... also with the engine's plea to report it (2023.03.04)",
         "ERROR: [generic] Unable to download webpage: HTTP Error 404: Not Found (caused by <HTTPError 404: 'Not "
         "Found'>); please report this issue on  https://github.com/yt-dlp/yt-dlp/issues?q= , filling out the "
         "appropriate issue template. Confirm you are on the latest version using  yt-dlp -U",
         true, true, false},
        {"stale cookies are no matter of age",
         "ERROR: [twitter] 1: Error(s) while querying API: Could not authenticate you; please report this issue on  "
         "https://github.com/yt-dlp/yt-dlp/issues?q= , filling out the appropriate issue template. Confirm you are on "
         "the latest version using  yt-dlp -U",
         true, true, false},
        {"nor is DRM", "ERROR: [vimeo] 1: This video is DRM protected", true, true, false},
    };
    // Compared in full, to pin down how the German explanation and the hint are joined: the
    // explanation already ends in a full stop, so only a space comes between them.
    EXPECT_EQ(with_engine_age_hint(explain_failure("ERROR: Unsupported URL: " + link, link),
                                   "ERROR: Unsupported URL: " + link, true),
              "Dieser Link wird nicht unterstützt. Bitte den Link eines einzelnen Videos von Facebook, Twitter/X oder "
              "Vimeo einfügen; Listen lädt das Modul nur von Vimeo (Kanäle, Alben, Gruppen). " + hint);
    // This text has no full stop of its own, so one is added before the hint. The decision rests
    // on the raw line, passed as the second argument, and not on the text shown.
    EXPECT_EQ(with_engine_age_hint("Bad Request", "ERROR: HTTP Error 400: Bad Request", true),
              "Bad Request. " + hint)
        << "the hint is a sentence of its own";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const std::string shown = explain_failure(c.raw, link);
        // Both the shown text and the raw line go in: the first is what gets extended, the second
        // tells whether the failure is one of age.
        const std::string text = with_engine_age_hint(shown, c.raw, c.outdated);
        if (c.hinted) {
            // The engine's own text stays whole; the hint follows it.
            std::string kept = shown;
            while (!kept.empty() && (kept.back() == ' ' || kept.back() == '.')) kept.pop_back();
            // rfind with position 0 tests for a prefix. Trailing spaces and full stops were cut
            // from kept because the joining may change just those.
            EXPECT_EQ(text.rfind(kept, 0), 0u) << text;
            EXPECT_TRUE(text.ends_with(" " + hint)) << text;
            // First and last occurrence coincide only if the key is not repeated, so an
            // explanation that already names it must not get it a second time from the hint.
            EXPECT_EQ(text.find("Alt+M"), text.rfind("Alt+M")) << "the key named once: " << text;
        } else {
            // The whole text has to be unchanged, so that not even a full stop or space is added
            // when there is no hint.
            EXPECT_EQ(text, shown);
        }
    }
    // A failure found by the program itself, with no error line from the engine. Even with the
    // outdated flag set, the text must come without the hint.
    EngineResult own;
    own.failure = EngineFailure::invalid_answer;
    EXPECT_EQ(engine_failure(own, "/x/yt-dlp", link, true).text.find(hint), std::string::npos)
        << "our own texts are not the engine's";
}

TEST(StatusAnnouncer, ATextMarkedImportantIsImportant) {
    // Empty calls are enough, since the test only asks which notification would be raised and
    // announces nothing.
    const StatusAnnouncer announcer(AnnounceCalls{});
    EXPECT_EQ(announcer.notification_for(Speech::important).processing, NotificationProcessing::ImportantAll);
    EXPECT_EQ(announcer.notification_for(Speech::message).processing, NotificationProcessing::All);
}

}  // namespace
}  // namespace vt
