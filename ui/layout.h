// Sizing the window to its content and to the screen whatever the toolkit's
// fonts, theme and DPI: hints that wrap to the width of their column, a list
// that shows a few rows at least, and a window that opens no larger than the
// work area of its display, its content scrolling when it needs more room.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/gdicmn.h>

class wxBoxSizer;
class wxCheckListBox;
class wxScrolledWindow;
class wxSizer;
class wxStaticText;
class wxTopLevelWindow;
class wxWindow;

namespace vt {

// Breaks each label's text into lines no wider than `column`, less `border`
// on either side, and again whenever `panel` (which holds the column)
// changes size; a row of the column that holds a label and its control
// puts the label above the control where the column is narrower than the
// two side by side: a static text is otherwise as wide as its text on one line,
// and a window narrower than that cuts it off. The width is the column's in
// the visible part of the panel, so that the labels never make a panel that
// scrolls scroll sideways.
void wrap_to_column(wxWindow* panel, wxSizer* column, int border, std::vector<wxStaticText*> labels);

// Makes the two parts of `body` (the main one first, which takes what
// width there is) stand side by side where the width of `panel` holds the
// main part at `main_width` beside the least width of the other, and one
// above the other where it does not, whenever the panel changes size. The
// panel's labels (wrap_to_column, called first) then wrap to the width
// their column gets.
void side_by_side_where_room(wxWindow* panel, wxBoxSizer* body, int main_width);

// Makes `list` at least `rows` rows high.
void show_rows(wxCheckListBox* list, int rows);

// Height a window keeps free for a taskbar that the display does not report
// (a work area as large as the whole screen: no window manager, an
// auto-hidden taskbar).
inline constexpr int TASKBAR_RESERVE = 48;

// Pure: the text of a row that shows `title` followed by `ending` (" – fertig")
// in `width` pixels, `measure` giving a UTF-8 text's width: the whole text
// where it fits, else the title cut short with "…" so that the ending is in
// view. The title keeps at least its first MIN_TITLE_CHARS characters (a
// shorter one stays whole), so that every row still names its video. Cut
// between characters only.
inline constexpr std::size_t MIN_TITLE_CHARS = 16;
std::string fit_row_text(const std::string& title, const std::string& ending, int width,
                         const std::function<int(const std::string&)>& measure);

struct WindowSizes {
    wxSize opening;  // the frame's size when it opens
    wxSize minimum;  // the frame's smallest size
};

// Pure: the frame's sizes for content that needs at least `content_min`
// (client size) and would like `content_wanted`, in a frame whose borders
// and title take `decoration`, on a display with `work_area` inside
// `screen`. Neither size exceeds the work area (less TASKBAR_RESERVE where
// the work area is the whole screen); where the content does not fit, the
// frame holds what it can and the content scrolls. `scrollbar` is the width
// of a vertical scroll bar, added where there is room so that scrolling up
// and down does not also need scrolling sideways.
WindowSizes window_sizes(wxSize content_min, wxSize content_wanted, wxSize decoration, const wxRect& work_area,
                         const wxRect& screen, int scrollbar);

// The width a window opens at where the screen has room: READING_PIXELS
// at the normal text size and DPI, or lines of READING_CHARS average
// characters of its font where that is wider (a larger text), so that a
// wide screen does not make the window wider than is well read.
inline constexpr int READING_PIXELS = 1100;
inline constexpr int READING_CHARS = 140;
int reading_width(wxWindow* window);

// Opens `window` at reading_width() and as high as the work area of the
// display it is on allows (the content's growing parts take the room),
// where the content of `panel` (its only child) fits, else at the size that
// holds the content, both within the work area (window_sizes); the window
// cannot be made smaller than the content needs, as far as the work area
// allows. The content opens scrolled to its top. The limits follow the
// window to a display of another DPI.
void fit_to_screen(wxTopLevelWindow* window, wxScrolledWindow* panel);

}  // namespace vt
