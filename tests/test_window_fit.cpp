// The window on the screen it opens on, at whatever text size the test runs
// with (tests/CMakeLists.txt runs these on a 1366 x 768 screen at 1, 1.5 and
// 2 times the text): within the work area with room for a taskbar, every
// control drawn, the list three rows high at least, and the controls at the
// bottom reached with Tab and then scrolled into view.
#include <gtest/gtest.h>

#include <wx/display.h>
#include <wx/uiaction.h>

#include "tests/gui_support.h"
#include "ui/layout.h"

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
    pump(std::chrono::milliseconds(300));

    const wxDisplay display(wxDisplay::GetFromWindow(f) == wxNOT_FOUND ? 0u
                                                                        : unsigned(wxDisplay::GetFromWindow(f)));
    const wxRect screen = display.GetGeometry();
    const wxRect work = display.GetClientArea();
    const wxRect frame = f->GetRect();
    const std::string where = "screen " + rect_text(screen) + ", work area " + rect_text(work) + ", window " +
                              rect_text(frame) + ", list " + rect_text(f->video_list->GetRect());
    SCOPED_TRACE(where);
    RecordProperty("geometry", where);  // in the test's XML report
    EXPECT_TRUE(work.Contains(frame));
    EXPECT_LE(f->GetMinSize().x, work.width);
    EXPECT_LE(f->GetMinSize().y, work.height);
    // A taskbar the display does not report still finds room below.
    if (work == screen) {
        EXPECT_LE(frame.GetBottom() + 1, screen.GetBottom() + 1 - TASKBAR_RESERVE);
    }

    expect_every_control_drawn(f);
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

#ifndef _WIN32
    // Back at the top with Alt+L, then the cookie file's picker, the last
    // control above the button, by its mnemonic: GTK gives the focus to the
    // picker's inner button, which wxWidgets does not see. (Under wxMSW a
    // picker is made of wxWidgets' own windows; and a mnemonic simulated
    // under wine did not reach the window.)
    keys.Char('l', wxMOD_ALT);
    ASSERT_TRUE(wait_until([&] { return wxWindow::FindFocus() == f->url_ctrl; }, std::chrono::seconds(5)));
    pump(std::chrono::milliseconds(200));
    EXPECT_TRUE(in_view(f, f->url_ctrl, screen)) << "link field at " << rect_text(f->url_ctrl->GetScreenRect());
    ASSERT_FALSE(in_view(f, f->cookie_picker, screen));
    keys.Char('c', wxMOD_ALT);
    ASSERT_TRUE(wait_until([&] { return wxWindow::FindFocus() != f->url_ctrl; }, std::chrono::seconds(5)));
    pump(std::chrono::milliseconds(200));
    EXPECT_TRUE(in_view(f, f->cookie_picker, screen)) << "picker at " << rect_text(f->cookie_picker->GetScreenRect());
#endif
}

}  // namespace
}  // namespace vt::test
