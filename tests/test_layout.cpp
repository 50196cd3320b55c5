// The window's sizes for a display, as a table: it opens within the work
// area, keeps room for a taskbar the display does not report, and scrolls
// its content where the content does not fit. A list row's outcome stays in
// view, its title shortened on screen.
#include <gtest/gtest.h>

#include "ui/layout.h"

namespace vt {
namespace {

// Expected sizes are compared exactly. Two limits shape them: the work area, and, where it equals
// the whole screen, a height 48 px smaller. So 768 becomes 720 with no taskbar reported, while the
// 728 left by a reported one is used in full.
TEST(WindowSizes, WithinTheWorkAreaWhateverTheContentNeeds) {
    const wxRect laptop(0, 0, 1366, 768);
    const wxRect laptop_with_panel(0, 0, 1366, 728);  // a 40 px taskbar the display reports
    const wxRect second_screen(1366, 0, 1280, 1024);
    struct Case {
        // The expected sizes include the decoration: in the third row 640 + 30 gives the opening
        // height 670, and 600 + 30 the minimum 630. The rows fill these members by position, so
        // their order counts.
        wxSize content_min, content_wanted, decoration;
        wxRect work, screen;
        wxSize opening, minimum;
        const char* why;
    };
    // The scroll bar adds to the opening width only where the least height does not fit: 900 over
    // 720 widens 1000 to 1015, but 1360 + 15 is cut to the 1366 of the work area. In the first row
    // 683 still fits into 720, so the width stays at 720.
    const std::vector<Case> cases = {
        {{700, 683}, {720, 733}, {0, 0}, laptop, laptop, {720, 720}, {700, 683},
         "default text, no window manager: 48 px stay free"},
        {{700, 683}, {720, 733}, {0, 37}, laptop_with_panel, laptop, {720, 728}, {700, 720},
         "the taskbar the display reports is room enough"},
        {{700, 600}, {720, 640}, {10, 30}, second_screen, second_screen, {730, 670}, {710, 630},
         "content that fits opens as it wants"},
        {{1000, 900}, {1000, 960}, {0, 0}, laptop, laptop, {1015, 720}, {1000, 720},
         "1.5 times the text: scrolls up and down, room for the scroll bar"},
        {{1360, 1100}, {1360, 1160}, {0, 0}, laptop, laptop, {1366, 720}, {1360, 720},
         "twice the text: no room for the scroll bar, it scrolls sideways too"},
        {{1500, 1100}, {1500, 1160}, {16, 39}, laptop_with_panel, laptop, {1366, 728}, {1366, 728},
         "wider than the screen: the minimum is the work area"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The last argument is the scroll bar's width, a plain 15 here so that the table holds
        // under every desktop theme.
        const WindowSizes s = window_sizes(c.content_min, c.content_wanted, c.decoration, c.work, c.screen, 15);
        EXPECT_EQ(s.opening, c.opening) << s.opening.x << "x" << s.opening.y;
        EXPECT_EQ(s.minimum, c.minimum) << s.minimum.x << "x" << s.minimum.y;
    }
}

TEST(RowText, TheEndingStaysInViewTheTitleIsCut) {
    // Ten pixels a character, whatever its bytes.
    auto measure = [](const std::string& s) {
        int chars = 0;
        // A UTF-8 continuation byte has the top bits 10 and is not counted, so the two bytes of
        // "ü" make one character. A combining accent has a lead byte of its own and counts as one
        // more.
        for (unsigned char c : s) chars += (c & 0xC0) != 0x80;
        return 10 * chars;
    };
    struct Case {
        const char* title;
        const char* ending;
        int width;
        const char* shown;
        bool within;  // the row fits the width
        const char* why;
    };
    // " – fertig" takes 90 px. Of 270 that leaves 180: 17 characters of the title and the
    // ellipsis. Of 260 it leaves 170, where the 16th character is the blank that goes.
    const Case cases[] = {
        {"Kurz", " \u2013 fertig", 200, "Kurz \u2013 fertig", true, "fits: whole"},
        {"Ein sehr langer Videotitel", " \u2013 fertig", 270, "Ein sehr langer V\u2026 \u2013 fertig", true,
         "cut to the width"},
        {"Ein sehr langer Videotitel", " \u2013 fertig", 260, "Ein sehr langer\u2026 \u2013 fertig", true,
         "a blank before the cut goes"},
        {"Grüße aus Köln am Rhein", " \u2013 fertig", 270, "Grüße aus Köln am\u2026 \u2013 fertig", true,
         "cut between characters, not bytes"},
        {"Ein sehr langer Cafe\u0301titel", " \u2013 fertig", 300, "Ein sehr langer Caf\u2026 \u2013 fertig", true,
         "never between a letter and its combining accent"},
        {"Ein sehr langer Videotitel", " \u2013 Fehler: Die Datei ist weg.", 100,
         "Ein sehr langer\u2026 \u2013 Fehler: Die Datei ist weg.", false,
         "an ending wider than the row: the title keeps its first characters"},
        {"Titel", " \u2013 Fehler: Die Datei ist weg.", 100, "Titel \u2013 Fehler: Die Datei ist weg.", false,
         "a short title stays whole"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const std::string shown = fit_row_text(c.title, c.ending, c.width, measure);
        EXPECT_EQ(shown, c.shown);
        // An ending wider than the row cannot fit, so there only the exact text is checked.
        if (c.within) {
            EXPECT_LE(measure(shown), c.width);
        }
    }
}

}  // namespace
}  // namespace vt
