#include "ui/status_area.h"

#include <algorithm>

#include <wx/settings.h>
#include <wx/textwrapper.h>

#include "ui/platform.h"

namespace vt {

namespace {

// Scrolls by the mouse wheel or its scroll bar, and is never a stop of Tab:
// the status line is read, not operated.
class LineScroller : public wxScrolledWindow {
public:
    explicit LineScroller(wxWindow* parent)
        : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL | wxBORDER_NONE) {}
    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }
    bool AcceptsFocusRecursively() const override { return false; }
};

// How many lines the text takes at `width`, wrapped at blanks as the
// toolkit's label wraps it.
class LineCounter : public wxTextWrapper {
public:
    int count(wxWindow* window, const wxString& text, int width) {
        lines_ = 0;
        Wrap(window, text, width);
        return std::max(lines_, 1);
    }

protected:
    void OnOutputLine(const wxString&) override { ++lines_; }
    void OnNewLine() override {}

private:
    int lines_ = 0;
};

}  // namespace

StatusArea::StatusArea(wxFrame* frame, const UserText& initial_text) : frame_(frame) {
    const wxString initial = wxString::FromUTF8(initial_text.str());
    // One field, no tooltips: the bar draws no text of its own.
    bar_ = frame->CreateStatusBar(1, wxSTB_SIZEGRIP | wxFULL_REPAINT_ON_RESIZE);
    scroller_ = new LineScroller(bar_);
    // No auto-resize: a long title in a status text must not re-layout the
    // window on every progress report; the area sizes the line itself.
    line_ = new wxStaticText(scroller_, wxID_ANY, initial, wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);
    wrap_label(line_);
    const int line_height = line_->GetCharHeight();
    scroller_->SetScrollRate(0, line_height);
    show_lines(FEWEST_LINES);
    // A window made lower (or higher) leaves the bar as wide as it was, and
    // the area's limit follows the window's height.
    frame_->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        if (frame_->GetSize().y != frame_height_) {
            frame_height_ = frame_->GetSize().y;
            fit();
        }
    });
    bar_->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        // The bar's field takes its new size in the bar's own handling of
        // the event, after this one.
        bar_->CallAfter([this] { fit(); });
        // The toolkit sizes the bar when it lays the window out, without a
        // size event for the window: the content must leave it that room,
        // or the bar covers the content's lowest controls.
        if (!fitting_) {
            fitting_ = true;
            frame_->Layout();
            fitting_ = false;
        }
    });
    fit();
}

int StatusArea::bar_height(int lines) const {
    return lines * line_->GetCharHeight() + 2 * bar_->GetBorderY() + bar_->FromDIP(6);
}

int StatusArea::most_lines() const {
    // Half of the window's height, which the bar's own changes leave as it
    // is; the content keeps the rest.
    const int room = frame_->GetSize().y / 2 - bar_height(0) - status_bar_added_height(bar_);
    return std::max(int(FEWEST_LINES), room / std::max(line_->GetCharHeight(), 1));
}

void StatusArea::show_lines(int lines) {
    if (lines == shown_lines_) return;
    shown_lines_ = lines;
    bar_->SetMinHeight(bar_height(lines));
    frame_->SendSizeEvent(wxSEND_EVENT_POST);
}

void StatusArea::set_text(const UserText& user_text) {
    const wxString text = wxString::FromUTF8(user_text.str());
    // The same text again changes nothing on screen; wrapping and laying it
    // out again for each of a quick run of them would keep the UI thread busy.
    if (text == line_->GetLabelText()) return;
    set_status_line(line_, bar_, text);
    fit();
    scroller_->Scroll(0, 0);
}

void StatusArea::fit() {
    wxRect field;
    if (!bar_->GetFieldRect(0, field)) return;
    // The bar spans the window's inside; while the toolkit gives it a new
    // height it reports another width for a moment, and the lines counted
    // at that width would make it higher still.
    field.width += frame_->GetClientSize().x - bar_->GetSize().x;
    // Its left edge in line with the controls above it.
    const int inset = bar_->FromDIP(6);
    field.x += inset;
    field.width = std::max(field.width - inset, 1);
    scroller_->SetSize(field);
    const int line_height = line_->GetCharHeight();
    const int visible = scroller_->GetClientSize().y;
    int width = scroller_->GetClientSize().x;
    int lines = LineCounter().count(line_, line_->GetLabelText(), width);
    // As many lines as the text needs, within limits; fit() runs again once
    // the bar has its new height.
    const int wanted = std::clamp(lines, int(FEWEST_LINES), most_lines());
    if (wanted != shown_lines_) show_lines(wanted);
    if (lines * line_height > visible) {
        // The scroll bar takes its part of the width.
        width = field.width - wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, scroller_);
        lines = LineCounter().count(line_, line_->GetLabelText(), width);
    }
    const wxPoint origin = scroller_->CalcScrolledPosition(wxPoint(0, 0));
    line_->SetSize(origin.x, origin.y, std::max(width, 1), lines * line_height);
    scroller_->SetVirtualSize(std::max(width, 1), lines * line_height);
}

}  // namespace vt
