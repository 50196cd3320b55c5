// The window on the screen it opens on, at whatever text size the test runs
// with (tests/CMakeLists.txt runs these on a 1366 x 768 screen under a window
// manager at 1, 1.5 and 2 times the text): the whole frame, borders and
// title too, within the work area with room for a taskbar, as wide as the
// screen offers up to about 1100 pixels at the normal text size, every
// control drawn, none over another, no label cut, the list showing many rows
// and the form its top at start, the controls at the bottom reached with Tab
// and then scrolled into view, and each row's outcome in view, and the
// longest status texts shown whole. A screenshot of the window at each text
// size goes into the test's output folder (VT_TEST_OUTPUT_DIR, else the
// working folder).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/display.h>
#include <wx/scrolwin.h>
#include <wx/uiaction.h>
#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

#include "jobs/texts/german.h"
#include "base/utf8.h"
#include "jobs/texts/engine_fetch_texts.h"
#include "jobs/texts/failures.h"
#include "tests/fixtures/fake_engine.h"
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

// The text size the test runs at: 1, 1.5 or 2 times the normal.
double text_scale(MainFrame* f) {
#ifdef __WXGTK__
    (void)f;
    const char* scale = std::getenv("GDK_DPI_SCALE");
    return scale ? std::atof(scale) : 1.0;
#else
    return f->GetDPIScaleFactor();
#endif
}

// Saves what the screen shows in `r` as a PNG file `name` in the test's
// output folder, for a person to look at.
void save_screenshot(const wxRect& r, const std::string& name) {
    const char* dir = std::getenv("VT_TEST_OUTPUT_DIR");
    const std::filesystem::path folder = dir && *dir ? std::filesystem::path(dir) : std::filesystem::current_path();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::string file = (folder / name).string();
#ifdef __WXGTK__
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), r.x, r.y, r.width, r.height);
    ASSERT_NE(shot, nullptr);
    GError* error = nullptr;
    const bool saved = gdk_pixbuf_save(shot, file.c_str(), "png", &error, nullptr);
    g_object_unref(shot);
    EXPECT_TRUE(saved) << file << ": " << (error ? error->message : "");
    if (error) g_error_free(error);
#else
    // No alpha channel: GDI leaves it empty, and the picture would be clear.
    wxBitmap shot(r.width, r.height, 24);
    {
        wxMemoryDC memory(shot);
        wxScreenDC screen;
        memory.Blit(0, 0, r.width, r.height, &screen, r.x, r.y);
    }
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    EXPECT_TRUE(shot.SaveFile(wx_path(std::filesystem::path(file)), wxBITMAP_TYPE_PNG)) << file;
#endif
    std::printf("screenshot: %s\n", file.c_str());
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

// Where `w` lies on the screen, as its parent places it: GTK reports the
// screen position of a control with a window of its own (the list) from
// before the content last scrolled until it draws it again.
wxRect placed_rect(wxWindow* w) { return wxRect(w->GetParent()->ClientToScreen(w->GetPosition()), w->GetSize()); }

// No control lies over another, and none (as far as it is in view) under
// the status bar.
void expect_nothing_overlaps(MainFrame* f) {
    std::vector<wxWindow*> controls = {f->url_ctrl, f->weiter_btn, f->video_list, f->select_all_btn,
                                       f->select_none_btn, f->quality_choice, f->format_choice, f->output_picker,
                                       f->browser_choice, f->cookie_picker, f->download_btn, f->update_btn, f->gauge};
    for (wxWindow* k : f->quality_choice->GetParent()->GetChildren())
        if (dynamic_cast<wxStaticText*>(k) && k->IsShown()) controls.push_back(k);  // the options' labels and hints
    for (std::size_t i = 0; i < controls.size(); ++i)
        for (std::size_t j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(placed_rect(controls[i]).Intersects(placed_rect(controls[j])))
                << utf8(controls[i]->GetName()) << " " << rect_text(placed_rect(controls[i])) << " and "
                << utf8(controls[j]->GetName()) << " " << rect_text(placed_rect(controls[j]));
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
    for (int i = 1; i <= 40; ++i) rows.push_back(wxString::Format("Video %d", i));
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
        // The width the screen offers, up to what is well read.
        EXPECT_LE(frame.width, 1200);
        EXPECT_GE(frame.width, std::min(work.width, 1000));
    }
    EXPECT_LE(f->GetMinSize().x, work.width);
    EXPECT_LE(f->GetMinSize().y, work.height);
    // A taskbar the display does not report still finds room below.
    if (work == screen) {
        EXPECT_LE(frame.GetBottom() + 1, screen.GetBottom() + 1 - TASKBAR_RESERVE);
    }

    expect_every_control_drawn(f);
    expect_nothing_overlaps(f);

    // Half as high as the content needs, so that it scrolls at any text
    // size and on any screen: from the link field with Tab, as the user
    // goes, to "Download starten", which is then in view.
    f->SetMinSize(wxDefaultSize);
    const wxSize half(frame.width, f->download_btn->GetParent()->GetSizer()->GetMinSize().y / 2);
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
    keys.Char(mnemonic_key(Key::Link), wxMOD_ALT);
    ASSERT_TRUE(wait_until([&] { return wxWindow::FindFocus() == f->url_ctrl; }, std::chrono::seconds(5)));
    pump(std::chrono::milliseconds(200));
    EXPECT_TRUE(in_view(f, f->url_ctrl, screen)) << "link field at " << rect_text(f->url_ctrl->GetScreenRect());
    ASSERT_FALSE(in_view(f, f->cookie_picker, screen));
    keys.Char(mnemonic_key(Key::CookieFile), wxMOD_ALT);
    ASSERT_TRUE(wait_until([&] { return wxWindow::FindFocus() != f->url_ctrl; }, std::chrono::seconds(5)));
    pump(std::chrono::milliseconds(200));
    EXPECT_TRUE(in_view(f, f->cookie_picker, screen)) << "picker at " << rect_text(f->cookie_picker->GetScreenRect());
}

// Every static text in view shown whole: the text needs no more room than
// its rectangle has.
void expect_no_label_cut(wxWindow* w) {
    for (wxWindow* child : w->GetChildren()) {
        if (!child->IsShown() || child->IsTopLevel()) continue;
        if (auto* label = dynamic_cast<wxStaticText*>(child)) {
            SCOPED_TRACE(utf8(label->GetLabel()));
            const wxSize needs = label->GetBestSize();
            const wxSize has = label->GetSize();
            EXPECT_LE(needs.y, has.y);
            EXPECT_LE(needs.x, has.x);
#ifdef __WXGTK__
            // GTK's own layout of the text, as it draws it.
            int width = 0, height = 0;
            if (GTK_IS_LABEL(label->GetHandle())) {
                pango_layout_get_pixel_size(gtk_label_get_layout(GTK_LABEL(label->GetHandle())), &width, &height);
                EXPECT_LE(height, has.y);
            }
#endif
        }
        expect_no_label_cut(child);
    }
}

// A profile page of 40 videos on the screen the test runs on: at start the
// form shows its top, the first group's caption and the link field with
// the focus, and the list as many rows as the text size allows on that
// screen, counted by the list's own row height in the part of it in view.
TEST(WindowFit, TheListShowsManyRowsTheFormItsTop) {
    TempRoot root;
    FrameUnderTest t;
    MainFrame* f = t.frame;
    std::vector<wxString> rows;
    for (int i = 1; i <= 40; ++i) rows.push_back(wxString::Format("Video %d aus dem Profil", i));
    f->video_list->Append(wxArrayString(rows.size(), rows.data()));
    wait_until_settled(f);
    pump(std::chrono::milliseconds(200));

    const wxDisplay display(wxDisplay::GetFromWindow(f) == wxNOT_FOUND ? 0u
                                                                        : unsigned(wxDisplay::GetFromWindow(f)));
    const wxRect screen = display.GetGeometry();
    const double scale = text_scale(f);
    auto* panel = dynamic_cast<wxScrolledWindow*>(f->download_btn->GetParent());
    ASSERT_NE(panel, nullptr);
    const wxRect visible = wxRect(panel->ClientToScreen(wxPoint(0, 0)), panel->GetClientSize()).Intersect(screen);
    const wxRect list(f->video_list->ClientToScreen(wxPoint(0, 0)), f->video_list->GetClientSize());
    const int row_height = check_list_row_height(f->video_list);
    const int shown_rows = list.Intersect(visible).height / std::max(row_height, 1);
    const std::string where = "scale " + std::to_string(scale) + ", screen " + rect_text(screen) + ", window " +
                              rect_text(frame_rect(f)) + ", list " + rect_text(list) + ", rows of " +
                              std::to_string(row_height) + " px: " + std::to_string(shown_rows);
    SCOPED_TRACE(where);
    RecordProperty("rows", where);
    std::printf("%s\n", where.c_str());
    save_screenshot(frame_rect(f).Intersect(screen),
                    "window_fit_" + std::to_string(screen.width) + "x" + std::to_string(screen.height) + "_" +
                        std::to_string(int(scale * 100 + 0.5)) + ".png");

    struct Need {
        double scale;
        int rows;
    };
    const bool large_screen = screen.width >= 1920 && screen.height >= 1080;
    const Need needs[] = {{1.0, large_screen ? 12 : 8}, {1.5, 5}, {2.0, 3}};
    int needed = 3;
    for (const Need& n : needs)
        if (scale >= n.scale - 0.01) needed = n.rows;
    EXPECT_GE(shown_rows, needed);

    // Nothing scrolled: the caption above the link field in view too.
    int x = -1, y = -1;
    panel->GetViewStart(&x, &y);
    EXPECT_EQ(y, 0);
    wxWindow* link_group = f->url_ctrl->GetParent();
    EXPECT_TRUE(visible.Contains(link_group->GetScreenRect())) << "link group at " << rect_text(link_group->GetScreenRect());
    EXPECT_TRUE(in_view(f, f->url_ctrl, screen));
    EXPECT_EQ(wxWindow::FindFocus(), f->url_ctrl);
    expect_no_label_cut(panel);

    // Whichever hint the browser's choice makes relevant, no label is cut.
    f->browser_choice->SetSelection(1);
    wxCommandEvent chosen(wxEVT_CHOICE, f->browser_choice->GetId());
    chosen.SetEventObject(f->browser_choice);
    f->browser_choice->GetEventHandler()->ProcessEvent(chosen);
    ASSERT_TRUE(wait_until([&] { return f->browser_hint->IsShown(); }, std::chrono::seconds(5)));
    pump(std::chrono::milliseconds(200));
    expect_no_label_cut(panel);
}

// The longest texts the window says, in the maximised window: each shown
// whole in the status area, no line of it cut and nothing to scroll, while
// nothing overlaps and the job button with the focus stays in view; a
// short text then takes one line.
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
    for (const std::string& text : {"Fehler bei '" + title + "': " + failure.text, engine_missing_text().str()}) {
        SCOPED_TRACE(text);
        f->set_status(message_text(german(text)));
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
    // A short text again: the area one line high, the rest back to the
    // content.
    const std::string short_text = "Bereit.";
    f->set_status(message_text(german(short_text)));
    ASSERT_TRUE(wait_until([&] { return t.status() == short_text; })) << t.status();
    const int line = f->status_label->GetCharHeight();
    wait_until([&] { return area->GetClientSize().y < 2 * line; }, std::chrono::seconds(5));
    EXPECT_GE(area->GetClientSize().y, line);
    EXPECT_LT(area->GetClientSize().y, 2 * line);
}

#ifndef _WIN32
// Titles longer than a row (the stand-in engine's "long-titles"): after a
// run, the outcome at the end of each row is inside the list's visible
// width, the title shortened on screen as far as needed.
TEST(WindowFit, EachOutcomeIsInViewNothingOverlaps) {
    TempRoot root;
    FrameContext context = root.context;
    context.engine.exe = fake_engine_exe();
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
