#include "ui/layout.h"

#include <algorithm>
#include <memory>

#include <wx/checklst.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>

#include "ui/platform.h"

namespace vt {

namespace {

struct WrappedLabel {
    wxStaticText* label;
    wxString text;   // the text on one line
    int width = -1;  // the width it is wrapped to
};

struct WrappedColumn {
    wxWindow* panel;
    wxSizer* column;
    int border;
    std::vector<WrappedLabel> labels;

    // The column's width follows the panel's whatever the labels' widths
    // (it is expanded up to the panel), so one layout tells the width to
    // wrap to; the panel's own layout that follows then places the labels
    // with the heights of their lines.
    void rewrap() {
        panel->Layout();
        const int width = std::max(column->GetSize().x - 2 * border, 1);
        for (WrappedLabel& l : labels) {
            if (l.width == width) continue;
            l.width = width;
            l.label->SetLabel(l.text);
            l.label->Wrap(width);
        }
    }
};

}  // namespace

void wrap_to_column(wxWindow* panel, wxSizer* column, int border, std::vector<wxStaticText*> labels) {
    auto wrapped = std::make_shared<WrappedColumn>(WrappedColumn{panel, column, border, {}});
    for (wxStaticText* label : labels) wrapped->labels.push_back({label, label->GetLabel()});
    panel->Bind(wxEVT_SIZE, [wrapped](wxSizeEvent& event) {
        wrapped->rewrap();
        event.Skip();  // the panel lays itself out again
    });
}

void show_rows(wxCheckListBox* list, int rows) {
    const int height = list->ClientToWindowSize(wxSize(0, rows * check_list_row_height(list))).y;
    list->SetMinSize(wxSize(list->GetMinSize().x, height));
}

void fit_to_content(wxTopLevelWindow* window, wxWindow* panel) {
    // Wrapped labels need fewer lines in a wider window, so the height that
    // holds the content follows from the width: first the width (the
    // window's, or wider where a row of controls needs it), then the height.
    wxSize client = window->GetClientSize();
    for (int pass = 0; pass < 3; ++pass) {
        panel->SetSize(client);
        panel->SendSizeEvent();
        const wxSize needed = panel->GetSizer()->GetMinSize();
        const wxSize fits(std::max(client.x, needed.x), std::max(client.y, needed.y));
        if (fits == client) break;
        client = fits;
    }
    window->SetClientSize(client);
    window->SetMinClientSize(client);
}

}  // namespace vt
