// The status line on screen: a text wrapped at the window's width and never
// cut with "…", shown whole (the area grows from three lines to as many as
// MOST_LINES; a longer text scrolls within it), inside the window's status
// bar, where the screen readers'
// status bar keys (NVDA+End, JAWS Insert+Bild ab, Orca's) find the current
// text. The line covers the bar's own drawing, so the text is seen once.
#pragma once

#include <wx/frame.h>
#include <wx/scrolwin.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>

namespace vt {

class StatusArea {
public:
    // Makes the frame's status bar and the line in it, showing `initial`.
    StatusArea(wxFrame* frame, const wxString& initial);

    wxStatusBar* bar() const { return bar_; }
    wxStaticText* line() const { return line_; }
    // UI thread: shows the text from its first line on.
    void set_text(const wxString& text);

    static constexpr int VISIBLE_LINES = 3;
    static constexpr int MOST_LINES = 6;

private:
    void fit();
    // Makes the bar `lines` lines high; the window's content then takes
    // the rest of the window.
    void show_lines(int lines);

    wxFrame* frame_ = nullptr;
    wxStatusBar* bar_ = nullptr;
    int shown_lines_ = 0;
    bool fitting_ = false;
    wxScrolledWindow* scroller_ = nullptr;
    wxStaticText* line_ = nullptr;
};

}  // namespace vt
