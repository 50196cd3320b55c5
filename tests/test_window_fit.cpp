// The window on the screen it opens on, at whatever text size the test runs
// with (tests/CMakeLists.txt runs these on a 1366 x 768 screen under a window
// manager at 1, 1.5 and 2 times the text): the whole frame, borders and
// title too, within the work area with room for a taskbar, no wider than
// 800 pixels at the normal text size, every control drawn, none over
// another, the list three rows high at least, the controls at the bottom
// reached with Tab and then scrolled into view, and each row's outcome in
// view, and the longest status texts shown whole.
#include <gtest/gtest.h>

#include <cstdlib>

#include <wx/display.h>
#include <wx/scrolwin.h>
#include <wx/uiaction.h>
#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

#include "base/utf8.h"
#include "jobs/texts/engine_fetch_texts.h"
#include "jobs/texts/failures.h"
#include "tests/gui_support.h"
#include "ui/layout.h"
#include "ui/platform.h"

namespace vt::test {
namespace {

std::string rect_text(const wxRect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

void expect_every_control_drawn(wxWindow* w) {
    for (wxWindow* child : w->GetChildren()) {
        if (!child->IsShown() || child->IsTopLevel()) continue;
        const wxSize size = child->GetSize();
        EXPECT_GT(size.x, 0) << utf8(child->GetClassInfo()->GetClassName()) << " " << utf8(child->GetLabel());
        EXPECT_GT(size.y, 0) << utf8(child->GetClassInfo()->GetClassName()) << " " << utf8(child->GetLabel());
        expect_every_control_drawn(child);
    }
}

// The frame on the screen, with the borders and the title the window manager
// gave it, as the display server has it.
wxRect frame_rect(MainFrame* f) {
#ifdef __WXGTK__
    GdkRectangle r;
    gdk_window_get_frame_extents(gtk_widget_get_window(f->GetHandle()), &r);
    return wxRect(r.x, r.y, r.width, r.height);
#else
    return f->GetRect();
#endif
}

// Whether the text is shown at its normal size (100 %).
bool normal_text_size(MainFrame* f) {
#ifdef __WXGTK__
    (void)f;
    const char* scale = std::getenv("GDK_DPI_SCALE");
    return !scale || std::atof(scale) == 1.0;
#else
    return f->GetDPIScaleFactor() == 1.0;
#endif
}

// The window once the window manager has shown, decorated and placed it.
void wait_until_settled(MainFrame* f) {
    ASSERT_TRUE(wait_until([&] { return f->IsShownOnScreen(); }, std::chrono::seconds(10)));
    wxRect last;
    int still = 0;
    wait_until([&] {
        const wxRect now = frame_rect(f);
        still = now == last ? still + 1 : 0;
        last = now;
        pump(std::chrono::milliseconds(50));
        return still >= 6;
    }, std::chrono::seconds(10));
}

// No control lies over another, and none (as far as it is in view) under
// the status bar.
void expect_nothing_overlaps(MainFrame* f) {
    std::vector<wxWindow*> controls = {f->url_ctrl, f->weiter_btn, f->video_list, f->select_all_btn,
                                       f->select_none_btn, f->quality_choice, f->format_choice, f->output_picker,
                                       f->browser_choice, f->cookie_picker, f->download_btn, f->update_btn, f->gauge};
    for (wxWindow* k : f->quality_choice->GetParent()->GetChildren())
        if (dynamic_cast<wxStaticText*>(k)) controls.push_back(k);  // the labels and hints of the options
    for (std::size_t i = 0; i < controls.size(); ++i)
        for (std::size_t j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(controls[i]->GetScreenRect().Intersects(controls[j]->GetScreenRect()))
                << utf8(controls[i]->GetName()) << " " << rect_text(controls[i]->GetScreenRect()) << " and "
                << utf8(controls[j]->GetName()) << " " << rect_text(controls[j]->GetScreenRect());
    wxWindow* panel = f->download_btn->GetParent();
    const wxRect visible(panel->ClientToScreen(wxPoint(0, 0)), panel->GetClientSize());
    EXPECT_FALSE(visible.Intersects(f->status_bar->GetScreenRect()))
        << "content " << rect_text(visible) << ", status bar " << rect_text(f->status_bar->GetScreenRect());
}

// The part of `w` the user sees: inside the scrolled panel's visible area
// and on the screen.
bool in_view(MainFrame* f, wxWindow* w, const wxRect& screen) {
    wxWindow* panel = f->download_btn->GetParent();
    const wxRect visible(panel->ClientToScreen(wxPoint(0, 0)), panel->GetClientSize());
    const wxRect r = w->GetScreenRect();
    return visible.Contains(r) && screen.Contains(r);
}

TEST(WindowFit, WithinTheScreenEveryControlDrawnAndInReach) {
    TempRoot root;
    FrameUnderTest t;
    MainFrame* f = t.frame;
    std::vector<wxString> rows;
    for (int i = 1; i <= 12; ++i) rows.push_back(wxString::Format("Video %d", i));
    f->video_list->Append(wxArrayString(rows.size(), rows.data()));
    f->download_btn->Enable();
    wait_until_settled(f);

    const wxDisplay display(wxDisplay::GetFromWindow(f) == wxNOT_FOUND ? 0u
                                                                        : unsigned(wxDisplay::GetFromWindow(f)));
    const wxRect screen = display.GetGeometry();
    const wxRect work = display.GetClientArea();
    const wxRect frame = frame_rect(f);
    const std::string where = "screen " + rect_text(screen) + ", work area " + rect_text(work) + ", window " +
                              rect_text(frame) + ", list " + rect_text(f->video_list->GetRect());
    SCOPED_TRACE(where);
    RecordProperty("geometry", where);  // in the test's XML report
    EXPECT_TRUE(work.Contains(frame));
    if (normal_text_size(f)) {
        EXPECT_LE(frame.width, 800);
    }
    EXPECT_LE(f->GetMinSize().x, work.width);
    EXPECT_LE(f->GetMinSize().y, work.height);
    // A taskbar the display does not report still finds room below.
    if (work == screen) {
        EXPECT_LE(frame.GetBottom() + 1, screen.GetBottom() + 1 - TASKBAR_RESERVE);
    }

    expect_every_control_drawn(f);
    expect_nothing_overlaps(f);
    EXPECT_GE(f->video_list->GetCountPerPage(), 3);

    // Half as high, whatever the content needs, so that it scrolls at any
    // text size: from the link field with Tab, as the user goes, to
    // "Download starten", which is then in view.
    f->SetMinSize(wxDefaultSize);
    const wxSize half(frame.width, frame.height / 2);
    f->SetSize(half);
    ASSERT_TRUE(wait_until([&] { return f->GetSize() == half; }, std::chrono::seconds(5)));
    pump(std::chrono::milliseconds(200));
    f->Raise();
    f->url_ctrl->SetFocus();
    ASSERT_TRUE(wait_until([&] { return wxWindow::FindFocus() == f->url_ctrl; }, std::chrono::seconds(5)));
    wxUIActionSimulator keys;
    int presses = 0;
    while (wxWindow::FindFocus() != f->download_btn && presses < 30) {
        keys.Char(WXK_TAB);
        ++presses;
        pump(std::chrono::milliseconds(60));
    }
    ASSERT_EQ(wxWindow::FindFocus(), f->download_btn) << presses << " presses of Tab";
    // Every picker was passed on the way.
    pump(std::chrono::milliseconds(200));
    EXPECT_TRUE(in_view(f, f->download_btn, screen)) << "button at " << rect_text(f->download_btn->GetScreenRect());

    // Back at the top with Alt+L, then the cookie file's picker, the last
    // control above the button, by its mnemonic: GTK gives the focus to the
    // picker's inner button, which wxWidgets does not see.
    keys.Char('l', wxMOD_ALT);
    ASSERT_TRUE(wait_until([&] { return wxWindow::FindFocus() == f->url_ctrl; }, std::chrono::seconds(5)));
    pump(std::chrono::milliseconds(200));
    EXPECT_TRUE(in_view(f, f->url_ctrl, screen)) << "link field at " << rect_text(f->url_ctrl->GetScreenRect());
    ASSERT_FALSE(in_view(f, f->cookie_picker, screen));
    keys.Char('c', wxMOD_ALT);
    ASSERT_TRUE(wait_until([&] { return wxWindow::FindFocus() != f->url_ctrl; }, std::chrono::seconds(5)));
    pump(std::chrono::milliseconds(200));
    EXPECT_TRUE(in_view(f, f->cookie_picker, screen)) << "picker at " << rect_text(f->cookie_picker->GetScreenRect());
}

// The longest texts the window says, in the maximised window: each shown
// whole in the status area, no line of it cut and nothing to scroll, while
// nothing overlaps and the job button with the focus stays in view.
TEST(WindowFit, TheLongestStatusTextsAreShownWhole) {
    TempRoot root;
    FrameUnderTest t;
    MainFrame* f = t.frame;
    wait_until_settled(f);
    f->Maximize();
    wait_until_settled(f);
    const wxDisplay display(wxDisplay::GetFromWindow(f) == wxNOT_FOUND ? 0u
                                                                        : unsigned(wxDisplay::GetFromWindow(f)));
    const wxRect screen = display.GetGeometry();
    f->download_btn->Enable();
    f->download_btn->SetFocus();
    ASSERT_TRUE(wait_until([&] { return wxWindow::FindFocus() == f->download_btn; }, std::chrono::seconds(5)));

    // A video of 300 characters' title that failed with the longest
    // sentence and next step a failure has (a Facebook page without its
    // video, from an outdated engine), as the run says it.
    std::string title;
    for (int i = 1; title.size() < 300; ++i) title += (i > 1 ? " Titelwort" : "Titelwort") + std::to_string(i);
    const std::string facebook =
        "ERROR: [facebook] 1234567890: Cannot parse data; please report this issue on  "
        "https://github.com/yt-dlp/yt-dlp/issues?q= , filling out the appropriate issue template. Confirm you are "
        "on the latest version using  yt-dlp -U";
    const FailureText failure =
        engine_line_failure(facebook, "https://www.facebook.com/watch/?v=1234567890", true);
    ASSERT_NE(failure.text.find("Alt+M"), std::string::npos) << failure.text;
    auto* area = dynamic_cast<wxScrolledWindow*>(f->status_label->GetParent());
    ASSERT_NE(area, nullptr);
    for (const std::string& text : {"Fehler bei '" + title + "': " + failure.text, engine_missing_text()}) {
        SCOPED_TRACE(text);
        f->set_status(text);
        ASSERT_TRUE(wait_until([&] { return t.status() == text; })) << t.status();
        // The area grows once the window has laid itself out again.
        wait_until([&] { return area->GetVirtualSize().y <= area->GetClientSize().y; }, std::chrono::seconds(5));
        pump();
        const wxRect line = f->status_label->GetRect();
        EXPECT_TRUE(wxRect(area->GetClientSize()).Contains(line))
            << "line " << rect_text(line) << " in an area of " << rect_text(wxRect(area->GetClientSize()));
        EXPECT_LE(area->GetVirtualSize().y, area->GetClientSize().y) << "nothing to scroll";
#ifdef __WXGTK__
        // GTK's own wrapping of the text needs no more than the line's height.
        int width = 0, height = 0;
        pango_layout_get_pixel_size(gtk_label_get_layout(GTK_LABEL(f->status_label->GetHandle())), &width, &height);
        EXPECT_LE(height, line.height);
        EXPECT_LE(width, line.width);
#endif
        EXPECT_TRUE(screen.Contains(f->status_bar->GetScreenRect()));
        expect_nothing_overlaps(f);
        EXPECT_TRUE(in_view(f, f->download_btn, screen)) << "button at " << rect_text(f->download_btn->GetScreenRect());
    }
}

#ifndef _WIN32
// Titles longer than a row (the stand-in engine's "long-titles"): after a
// run, the outcome at the end of each row is inside the list's visible
// width, the title shortened on screen as far as needed.
TEST(WindowFit, EachOutcomeIsInViewNothingOverlaps) {
    TempRoot root;
    FrameContext context = root.context;
    context.engine.exe = std::filesystem::path(VT_SOURCE_DIR) / "tests" / "fixtures" / "fake_yt_dlp.sh";
    context.engine.env["VT_FAKE_MODE"] = "long-titles";
    FrameUnderTest t(context);
    MainFrame* f = t.frame;
    wait_until_settled(f);
    f->output_picker->SetPath(wx_path(root.root / "ziel"));
    f->url_ctrl->SetValue("http://127.0.0.1:9/liste");
    t.click(f->weiter_btn);
    ASSERT_TRUE(wait_until([&] { return f->download_btn->IsEnabled(); })) << t.status();
    t.click(f->download_btn);
    ASSERT_TRUE(wait_until([&] { return t.status().rfind("Download abgeschlossen.", 0) == 0; })) << t.status();
    pump(std::chrono::milliseconds(300));
    const int width = check_list_text_width(f->video_list);
    ASSERT_EQ(f->video_list->GetCount(), 3u);
    for (unsigned i = 0; i < 3; ++i) {
        const std::string row = utf8(f->video_list->GetString(i));
        SCOPED_TRACE(row);
        const std::string ending = " \u2013 fertig";
        EXPECT_TRUE(row.size() > ending.size() && row.compare(row.size() - ending.size(), ending.size(), ending) == 0);
        EXPECT_LE(f->video_list->GetTextExtent(f->video_list->GetString(i)).x, width);
    }
    EXPECT_EQ(utf8(f->video_list->GetString(2)), "C \u2013 fertig") << "a short title stays whole";
    expect_nothing_overlaps(f);
}
#endif

}  // namespace
}  // namespace vt::test
