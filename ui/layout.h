// Sizing the window to its content whatever the toolkit's fonts and theme:
// hints that wrap to the width of their column, a list that shows a few rows
// at least, and the window's opening size.
#pragma once

#include <vector>

class wxCheckListBox;
class wxSizer;
class wxStaticText;
class wxTopLevelWindow;
class wxWindow;

namespace vt {

// Breaks each label's text into lines no wider than `column`, less `border`
// on either side, and again whenever `panel` (which holds the column)
// changes size: a static text is otherwise as wide as its text on one line,
// and a window narrower than that cuts it off.
void wrap_to_column(wxWindow* panel, wxSizer* column, int border, std::vector<wxStaticText*> labels);

// Makes `list` at least `rows` rows high.
void show_rows(wxCheckListBox* list, int rows);

// Opens `window` at its current size where the content of `panel` (its only
// child) fits, else at the smallest size that holds it; the window cannot be
// made smaller than that afterwards.
void fit_to_content(wxTopLevelWindow* window, wxWindow* panel);

}  // namespace vt
