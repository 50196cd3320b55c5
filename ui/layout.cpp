#include "ui/layout.h"

#include <algorithm>
#include <memory>

#include <wx/checklst.h>
#include <wx/clntdata.h>
#include <wx/display.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>

#include "base/utf8.h"
#include "ui/platform.h"

namespace vt {

namespace {

struct WrappedLabel {
    wxStaticText* label;
    wxString text;   // the text on one line
    int width = -1;  // the width it is wrapped to
};

// Sizes each group box under `sizer` by what its sizer holds and its
// caption: a toolkit that measures a box by where its controls lie now (GTK)
// would keep it as wide as it was, a box beside another too wide for both.
void size_boxes_by_content(wxSizer* sizer) {
    if (auto* boxed = dynamic_cast<wxStaticBoxSizer*>(sizer)) {
        wxStaticBox* box = boxed->GetStaticBox();
        box->CacheBestSize(wxSize(box->GetTextExtent(box->GetLabelText()).x + 2 * box->GetCharWidth(),
                                  box->GetCharHeight()));
    }
    for (wxSizerItem* item : sizer->GetChildren())
        if (item->IsSizer()) size_boxes_by_content(item->GetSizer());
}

struct WrappedColumn : wxClientData {
    WrappedColumn(wxWindow* p, wxSizer* c, int b) : panel(p), column(c), border(b) {}
    wxWindow* panel;
    wxSizer* column;
    int border;
    std::vector<WrappedLabel> labels;
    // Where set (side_by_side_where_room): the two parts that stand side by
    // side where the panel is wide enough, else one above the other.
    wxBoxSizer* body = nullptr;
    int main_width = 0;
    bool busy = false;

    // Side by side where the panel holds the main part at `main_width` and
    // the side part at the least width its rows need (the wrapped labels
    // then take the side part's width, not the other way round).
    void arrange(int client_width) {
        if (!body || body->GetItemCount() != 2) return;
        wxSizerItem* main = body->GetItem(std::size_t(0));
        wxSizerItem* side = body->GetItem(std::size_t(1));
        side->CalcMin();
        const int main_border = (main->GetFlag() & wxLEFT ? main->GetBorder() : 0) +
                                (main->GetFlag() & wxRIGHT ? main->GetBorder() : 0);
        const int beside = main_width + main_border + side->GetMinSizeWithBorder().x;
        body->SetOrientation(client_width >= beside ? wxHORIZONTAL : wxVERTICAL);
    }

    // The labels wrap to the width the column has in the visible part of
    // the panel (a layout at the panel's client size tells it, whatever the
    // labels' present widths: their least width is let go first); the
    // panel is then laid out again with the heights of the new lines, which
    // may make it scroll. Laid out at its whole content's size instead, a
    // group box, which GTK sizes by the lines its labels have now, would
    // keep the panel as wide as the longest line ever was.
    void rewrap() {
        if (busy) return;  // a scroll bar that comes or goes sizes the panel again
        // wxMSW sizes the panel already while the window is being built (the
        // frame lays out its only child when the status bar is made), before
        // the panel has its sizer.
        if (!panel->GetSizer()) return;
        busy = true;
        const wxSize client = panel->GetClientSize();
        for (WrappedLabel& l : labels) l.label->SetMinSize(wxSize(1, wxDefaultCoord));
        size_boxes_by_content(panel->GetSizer());
        // The column's rows (a label and its control) at their narrowest
        // first, so that the column beside another part is no wider than its
        // widest label or control; then side by side where the column is
        // wide enough for both.
        std::vector<wxBoxSizer*> rows;
        for (wxSizerItem* item : column->GetChildren())
            if (auto* row = dynamic_cast<wxBoxSizer*>(item->GetSizer()); row && row->GetItemCount() == 2) rows.push_back(row);
        for (wxBoxSizer* row : rows) row->SetOrientation(wxVERTICAL);
        arrange(client.x);
        panel->GetSizer()->SetDimension(wxPoint(0, 0), client);
        if (!rows.empty()) {
            const int room = column->GetSize().x;
            for (wxBoxSizer* row : rows) {
                row->SetOrientation(wxHORIZONTAL);
                if (row->CalcMin().x > room) row->SetOrientation(wxVERTICAL);
            }
            panel->GetSizer()->SetDimension(wxPoint(0, 0), client);
        }
        const int width = std::max(column->GetSize().x - 2 * border, 1);
        for (WrappedLabel& l : labels) {
            if (l.width != width) {
                l.width = width;
                l.label->SetLabel(l.text);
                l.label->Wrap(width);
            }
            // As wide as the lines it was wrapped to (a label is otherwise
            // as wide as its text on one line), however long that line.
            l.label->SetMinSize(wxSize(width, wxDefaultCoord));
        }
        panel->FitInside();
        panel->Layout();
        busy = false;
    }
};

}  // namespace

void wrap_to_column(wxWindow* panel, wxSizer* column, int border, std::vector<wxStaticText*> labels) {
    // The panel owns it.
    auto* wrapped = new WrappedColumn(panel, column, border);
    panel->SetClientObject(wrapped);
    for (wxStaticText* label : labels) wrapped->labels.push_back({label, label->GetLabel()});
    panel->Bind(wxEVT_SIZE, [wrapped](wxSizeEvent& event) {
        wrapped->rewrap();
        event.Skip();  // the panel lays itself out again
    });
}

void side_by_side_where_room(wxWindow* panel, wxBoxSizer* body, int main_width) {
    if (auto* wrapped = dynamic_cast<WrappedColumn*>(panel->GetClientObject())) {
        wrapped->body = body;
        wrapped->main_width = main_width;
    }
}

namespace {

// Wraps the labels of `panel` (wrap_to_column) to its present size at once:
// the size must be measured with the labels wrapped, and not every toolkit
// delivers a size event to a window not yet shown before it is asked.
void rewrap_now(wxWindow* panel) {
    if (auto* wrapped = dynamic_cast<WrappedColumn*>(panel->GetClientObject())) wrapped->rewrap();
}

}  // namespace

void show_rows(wxCheckListBox* list, int rows) {
    const int height = list->ClientToWindowSize(wxSize(0, rows * check_list_row_height(list))).y;
    list->SetMinSize(wxSize(list->GetMinSize().x, height));
}

std::string fit_row_text(const std::string& title, const std::string& ending, int width,
                         const std::function<int(const std::string&)>& measure) {
    if (measure(title + ending) <= width) return title + ending;
    // Where each character of the title begins, as a reader hears one: a
    // cut never parts a letter from its accent.
    const std::vector<std::size_t> starts = grapheme_starts(title);
    static const std::string ellipsis = "\u2026";
    auto cut = [&](std::size_t chars) {
        std::string kept = title.substr(0, chars < starts.size() ? starts[chars] : title.size());
        while (!kept.empty() && kept.back() == ' ') kept.pop_back();
        return kept + ellipsis + ending;
    };
    // Every row keeps enough of its title to tell it from the others, also
    // where a long outcome then runs past the list's width.
    if (starts.size() <= MIN_TITLE_CHARS) return title + ending;
    // The most characters that fit; widths grow with the characters kept.
    std::size_t low = MIN_TITLE_CHARS, high = starts.size();
    while (low < high) {
        const std::size_t mid = (low + high + 1) / 2;
        if (measure(cut(mid)) <= width)
            low = mid;
        else
            high = mid - 1;
    }
    return cut(low);
}

WindowSizes window_sizes(wxSize content_min, wxSize content_wanted, wxSize decoration, const wxRect& work_area,
                         const wxRect& screen, int scrollbar) {
    wxSize room = work_area.GetSize();
    if (work_area == screen) room.y -= TASKBAR_RESERVE;
    room.x = std::max(room.x, 1);
    room.y = std::max(room.y, 1);

    const wxSize wanted(std::max(content_wanted.x, content_min.x), std::max(content_wanted.y, content_min.y));
    wxSize opening(std::min(wanted.x + decoration.x, room.x), std::min(wanted.y + decoration.y, room.y));
    // Content taller than the frame scrolls; its scroll bar then takes
    // width the content needed.
    if (opening.y - decoration.y < content_min.y)
        opening.x = std::min(std::max(opening.x, content_min.x + decoration.x + scrollbar), room.x);
    const wxSize minimum(std::min(content_min.x + decoration.x, opening.x),
                         std::min(content_min.y + decoration.y, opening.y));
    return {opening, minimum};
}

namespace {

// The display the window is on, else the one under the mouse (a window not
// yet shown may have no place yet), else the first.
wxDisplay display_of(wxWindow* window) {
    int index = wxDisplay::GetFromWindow(window);
    if (index == wxNOT_FOUND) index = wxDisplay::GetFromPoint(wxGetMousePosition());
    return wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index));
}

// The client size the content needs at a width of `client.x`: wrapped
// labels need fewer lines in a wider window, so first the width (the
// window's, or wider where a row of controls needs it), then the height.
wxSize content_size(wxScrolledWindow* panel, wxSize client) {
    for (int pass = 0; pass < 3; ++pass) {
        panel->SetSize(client);
        panel->SendSizeEvent();
        rewrap_now(panel);
        const wxSize needed = panel->GetSizer()->GetMinSize();
        const wxSize fits(std::max(client.x, needed.x), std::max(client.y, needed.y));
        if (fits == client) break;
        client = fits;
    }
    return client;
}

// The window's sizes for a client area of `wanted` where the content fits
// in it, else as large as the content needs, within the work area.
WindowSizes sizes_for(wxTopLevelWindow* window, wxScrolledWindow* panel, wxSize wanted) {
    const wxDisplay display = display_of(window);
    const wxSize decoration = window->GetSize() - window->GetClientSize();
    const int scrollbar = std::max(wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, window), 0);
    // The least the content needs at the width it would get.
    const wxRect work = display.GetClientArea();
    const int width = std::max(std::min(wanted.x, work.width - decoration.x), 1);
    // The window may be made as narrow as the content's narrowest
    // arrangement (the options below the list) and as low as the content
    // needs at the width it opens at; narrower than that, it scrolls.
    const int narrowest = content_size(panel, wxSize(1, 1)).x;
    const wxSize needed = content_size(panel, wxSize(width, 1));
    const wxSize content = content_size(panel, wxSize(width, std::max(wanted.y, needed.y)));
    return window_sizes(wxSize(std::min(narrowest, needed.x), needed.y), content, decoration, work,
                        display.GetGeometry(), scrollbar);
}

// The room a window opens in: the work area, less room for a taskbar the
// display does not report.
wxRect room_of(const wxDisplay& display) {
    wxRect work = display.GetClientArea();
    if (work == display.GetGeometry()) work.height = std::max(work.height - TASKBAR_RESERVE, 1);
    return work;
}

// Places the window in the middle of `room`, all of it inside where it fits.
// A window manager places a window without a position of its own where it
// likes, from the size the window has at that moment: before wxWidgets has
// given it its size, that was half off the screen.
void centre_in(wxTopLevelWindow* window, const wxRect& room) {
    const wxSize size = window->GetSize();
    window->Move(room.x + std::max((room.width - size.x) / 2, 0), room.y + std::max((room.height - size.y) / 2, 0));
}

// Moves the window, where it sticks out of the work area, as far as needed
// to lie inside it.
void keep_inside(wxTopLevelWindow* window, const wxRect& work) {
    wxRect r = window->GetRect();
    const wxRect inside(std::clamp(r.x, work.x, std::max(work.x, work.GetRight() + 1 - r.width)),
                        std::clamp(r.y, work.y, std::max(work.y, work.GetBottom() + 1 - r.height)), r.width,
                        r.height);
    if (inside.GetPosition() != r.GetPosition()) window->Move(inside.GetPosition());
}

// Scrolls `panel` as far as needed to show `r` (in its client coordinates)
// whole, its top left first where it is larger than the view.
void scroll_into_view(wxScrolledWindow* panel, const wxRect& r) {
    const wxSize view = panel->GetClientSize();
    auto distance = [](int start, int size, int room) {
        if (start < 0) return start;
        if (start + size > room) return std::min(start + size - room, start);
        return 0;
    };
    const int dx = distance(r.x, r.width, view.x);
    const int dy = distance(r.y, r.height, view.y);
    if (dx == 0 && dy == 0) return;
    int per_x = 0, per_y = 0, x = 0, y = 0;
    panel->GetScrollPixelsPerUnit(&per_x, &per_y);
    panel->GetViewStart(&x, &y);
    // Whole scroll units, rounded away from zero so that the control ends
    // up inside the view.
    auto units = [](int d, int per) { return per <= 0 ? 0 : d > 0 ? (d + per - 1) / per : -((-d + per - 1) / per); };
    panel->Scroll(x + units(dx, per_x), y + units(dy, per_y));
}

}  // namespace

int reading_width(wxWindow* window) {
    // Where the toolkit scales text without scaling pixels (GTK's text
    // size), the characters count; where both scale (Windows' DPI), both
    // agree up to the font's own width.
    return std::max(window->FromDIP(READING_PIXELS), READING_CHARS * window->GetCharWidth());
}

void fit_to_screen(wxTopLevelWindow* window, wxScrolledWindow* panel) {
    // As wide as a line is well read, as high as the room: the list takes
    // what the other controls leave.
    const wxRect room = room_of(display_of(window));
    const WindowSizes sizes = sizes_for(window, panel, wxSize(reading_width(window), room.height));
    window->SetMinSize(sizes.minimum);
    window->SetSize(sizes.opening);
    panel->SetSize(window->GetClientSize());
    panel->SendSizeEvent();
    centre_in(window, room);
    // The borders and title a window manager adds are known only once the
    // window is shown, and it may place the window before the window has its
    // size (where it was larger than the room with them, GTK showed it first
    // as small as its borders, in the middle of the screen): until the
    // window lies in the work area at its full size, it is made to,
    // lower where the room's height did not leave space for the borders.
    // The content opens at its top, whatever was scrolled into view while
    // the window was being sized.
    auto placed = std::make_shared<bool>(false);
    auto target = std::make_shared<wxSize>(sizes.opening);
    auto place = [window, placed, target] {
        if (*placed || window->IsMaximized() || window->IsFullScreen()) return;
        const wxRect work = room_of(display_of(window));
        const wxSize now = window->GetSize();
        const wxSize inside(std::min(now.x, work.width), std::min(now.y, work.height));
        if (inside != now) {
            window->SetMinSize(wxSize(std::min(window->GetMinSize().x, inside.x - (now.x - window->GetClientSize().x)),
                                      std::min(window->GetMinSize().y, inside.y - (now.y - window->GetClientSize().y))));
            window->SetSize(inside);
            *target = inside;
        }
        keep_inside(window, work);
        // Until then the window manager may still give it another size (a
        // window manager that rounds it gives it a few pixels less).
        const int slack = window->GetCharHeight();
        if (now.x >= target->x - slack && now.y >= target->y - slack && work.Contains(window->GetRect()))
            *placed = true;
    };
    window->Bind(wxEVT_SHOW, [window, panel, place](wxShowEvent& event) {
        event.Skip();
        if (event.IsShown()) window->CallAfter([panel, place] {
            place();
            panel->Scroll(0, 0);
        });
    });
    window->Bind(wxEVT_SIZE, [window, placed, place](wxSizeEvent& event) {
        event.Skip();
        if (!*placed) window->CallAfter(place);
    });

    // wxWidgets scrolls a control that takes the focus into view; the parts
    // of composite native controls it does not see, this does.
    watch_native_focus(panel, [panel](const wxRect& r) { scroll_into_view(panel, r); });
    // A panel made lower (a status text that takes more lines, a lower
    // window) keeps the control with the focus in view.
    panel->Bind(wxEVT_SIZE, [panel](wxSizeEvent& event) {
        event.Skip();
        panel->CallAfter([panel] {
            wxWindow* focus = wxWindow::FindFocus();
            if (!focus || focus == panel || !panel->IsDescendant(focus)) return;
            scroll_into_view(panel, wxRect(panel->ScreenToClient(focus->GetScreenPosition()), focus->GetSize()));
        });
    });

    // On a display of another DPI the fonts and so the content's least size
    // change; the window keeps its size there, only its limits follow.
    window->Bind(wxEVT_DPI_CHANGED, [window, panel](wxDPIChangedEvent& event) {
        event.Skip();
        window->CallAfter([window, panel] {
            const wxSize client = window->GetClientSize();
            const WindowSizes sizes = sizes_for(window, panel, client);
            window->SetMinSize(sizes.minimum);
            panel->SetSize(client);
            panel->SendSizeEvent();
        });
    });
}

}  // namespace vt
