// The status line on screen: a text of up to three lines, wrapped at the
// window's width and never cut with "…" (a longer text scrolls within the
// line's area), inside the window's status bar, where the screen readers'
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

private:
    void fit();

    wxStatusBar* bar_ = nullptr;
    wxScrolledWindow* scroller_ = nullptr;
    wxStaticText* line_ = nullptr;
};

}  // namespace vt
