// The status line on screen: a text wrapped at the window's width and never
// cut with "…", shown whole: the area is as many lines high as the text
// needs, one for a short text, up to half of the window's height, so that
// the controls above keep the other half (only a text longer than that scrolls
// within it). It sits inside the window's status bar, where the screen
// readers' status bar keys (NVDA+End, JAWS Insert+Bild ab, Orca's) find the
// current text; it is no stop of Tab, so each text is spoken once, by its
// announcement. The line covers the bar's own drawing, so the text is seen
// once.
#pragma once

#include <wx/frame.h>
#include <wx/scrolwin.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>

#include "base/user_text.h"

namespace vt {

class StatusArea {
public:
    // Makes the frame's status bar and the line in it, showing `initial`.
    StatusArea(wxFrame* frame, const UserText& initial);

    wxStatusBar* bar() const { return bar_; }
    wxStaticText* line() const { return line_; }
    // UI thread: shows the text from its first line on.
    void set_text(const UserText& text);

    static constexpr int FEWEST_LINES = 1;

private:
    void fit();
    // The lines the area may take in the window as it is now.
    int most_lines() const;
    // Makes the bar `lines` lines high; the window's content then takes
    // the rest of the window.
    void show_lines(int lines);
    // The bar's height for `lines` lines of text.
    int bar_height(int lines) const;

    wxFrame* frame_ = nullptr;
    wxStatusBar* bar_ = nullptr;
    int shown_lines_ = 0;
    int frame_height_ = -1;  // the frame's height when fit() last ran for it
    bool fitting_ = false;
    wxScrolledWindow* scroller_ = nullptr;
    wxStaticText* line_ = nullptr;
};

}  // namespace vt
