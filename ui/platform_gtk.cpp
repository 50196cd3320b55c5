// The native layer beneath wxGTK: label ties, accessible names, spoken
// status texts (ATK) and the completion sound (libcanberra).
#include "ui/platform.h"

#include <algorithm>
#include <canberra.h>
#include <deque>
#include <gtk/gtk.h>
#include <wx/checklst.h>
#include <wx/clntdata.h>
#include <wx/weakref.h>
#include <wx/filepicker.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>

namespace vt {

void tune_check_list(wxCheckListBox* list) {
    GtkTreeView* view = list->m_treeview;
    if (!view) return;
    // Fixed-height mode needs every column sized "fixed"; the text column
    // takes the remaining width.
    GList* columns = gtk_tree_view_get_columns(view);
    for (GList* c = columns; c; c = c->next) {
        auto* column = GTK_TREE_VIEW_COLUMN(c->data);
        gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
    }
    if (GList* last = g_list_last(columns)) gtk_tree_view_column_set_expand(GTK_TREE_VIEW_COLUMN(last->data), TRUE);
    g_list_free(columns);
    gtk_tree_view_set_fixed_height_mode(view, TRUE);
}

int check_list_row_height(wxCheckListBox* list) {
    // What the tree view measures for its first row, before there is one:
    // the tallest cell (the check box or a line of text) and the space
    // between rows.
    GtkTreeView* view = list->m_treeview;
    if (!view) return list->GetCharHeight();
    int height = 0;
    GList* columns = gtk_tree_view_get_columns(view);
    for (GList* c = columns; c; c = c->next) {
        GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(c->data));
        for (GList* r = cells; r; r = r->next) {
            auto* cell = GTK_CELL_RENDERER(r->data);
            // A line of text to measure; each row sets its own before it is drawn.
            if (GTK_IS_CELL_RENDERER_TEXT(cell)) g_object_set(cell, "text", "Xg", nullptr);
            int minimum = 0, natural = 0;
            gtk_cell_renderer_get_preferred_height(cell, GTK_WIDGET(view), &minimum, &natural);
            height = std::max(height, natural);
        }
        g_list_free(cells);
    }
    g_list_free(columns);
    int separator = 0;
    gtk_widget_style_get(GTK_WIDGET(view), "vertical-separator", &separator, nullptr);
    return std::max(height, list->GetCharHeight()) + separator;
}

int check_list_text_width(wxCheckListBox* list) {
    GtkTreeView* view = list->m_treeview;
    if (!view) return std::max(list->GetClientSize().x - check_list_row_height(list), 1);
    // The text column is the last; its cell has padding on either side. The
    // view's visible width bounds it where the column is wider than that.
    GdkRectangle visible;
    gtk_tree_view_get_visible_rect(view, &visible);
    int width = visible.width;
    GList* columns = gtk_tree_view_get_columns(view);
    for (GList* c = columns; c && c->next; c = c->next)
        width -= gtk_tree_view_column_get_width(GTK_TREE_VIEW_COLUMN(c->data));
    if (GList* last = g_list_last(columns)) {
        GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(last->data));
        for (GList* r = cells; r; r = r->next) {
            int xpad = 0, ypad = 0;
            gtk_cell_renderer_get_padding(GTK_CELL_RENDERER(r->data), &xpad, &ypad);
            width -= 2 * xpad;
        }
        g_list_free(cells);
    }
    g_list_free(columns);
    // The space the theme puts around cells.
    int separator = 0;
    gtk_widget_style_get(GTK_WIDGET(view), "horizontal-separator", &separator, nullptr);
    return std::max(width - separator - list->FromDIP(2), 1);
}

namespace {

// Escape on the toplevel GtkWindow while no widget has the focus: GTK would
// hand it to no widget, so wxWidgets never sees it. Taken from the "event"
// signal, which comes before wxWidgets' own handler of "key-press-event".
gboolean escape_without_focus(GtkWidget* widget, GdkEvent* event, gpointer data) {
    if (event->type != GDK_KEY_PRESS || event->key.keyval != GDK_KEY_Escape ||
        gtk_window_get_focus(GTK_WINDOW(widget)))
        return FALSE;
    (*static_cast<std::function<void()>*>(data))();
    return TRUE;
}

}  // namespace

void watch_escape_without_focus(wxWindow* frame, std::function<void()> on_escape) {
    GtkWidget* top = frame->GetHandle();
    if (!GTK_IS_WINDOW(top)) return;
    g_signal_connect_data(top, "event", G_CALLBACK(escape_without_focus),
                          new std::function<void()>(std::move(on_escape)),
                          [](gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); },
                          GConnectFlags(0));
}

// GTK's labels move the focus to their widget themselves (tie_label).
void watch_label_mnemonics(wxWindow*) {}

namespace {

// A visible GtkComboBox or GtkButton below `w` (a file chooser button shows
// one of the two, depending on its mode).
GtkWidget* find_visible(GtkWidget* w, GType type) {
    if (G_TYPE_CHECK_INSTANCE_TYPE(w, type) && gtk_widget_get_visible(w)) return w;
    if (!GTK_IS_CONTAINER(w)) return nullptr;
    GList* kids = gtk_container_get_children(GTK_CONTAINER(w));
    GtkWidget* found = nullptr;
    for (GList* k = kids; k && !found; k = k->next) found = find_visible(GTK_WIDGET(k->data), type);
    g_list_free(kids);
    return found;
}

// Alt+C on the cookie file's button must move the focus there, not open the
// file dialog as a click would.
gboolean focus_instead_of_click(GtkWidget* widget, gboolean, gpointer) {
    gtk_widget_grab_focus(widget);
    return TRUE;
}

// The widget inside `control` that takes the focus and that a label should
// point at.
GtkWidget* focus_widget(wxWindow* control) {
    if (auto* list = dynamic_cast<wxCheckListBox*>(control)) return GTK_WIDGET(list->m_treeview);
    if (auto* picker = dynamic_cast<wxPickerBase*>(control)) {
        GtkWidget* chooser = picker->GetPickerCtrl()->GetHandle();
        if (GtkWidget* combo = find_visible(chooser, GTK_TYPE_COMBO_BOX)) return combo;
        if (GtkWidget* button = find_visible(chooser, GTK_TYPE_BUTTON)) return button;
        return chooser;
    }
    return control->GetConnectWidget();
}

class TiedLabel : public wxStaticText {
public:
    TiedLabel(wxWindow* parent, const wxString& text) : wxStaticText(parent, wxID_ANY, text) {}
    wxWindow* control = nullptr;

protected:
    // wxWidgets ties a label to the next focusable sibling during idle time,
    // which for pickers is a container; point it at the real widget.
    void GTKWidgetDoSetMnemonic(GtkWidget* w) override {
        GtkWidget* target = control ? focus_widget(control) : w;
        if (target && GTK_IS_BUTTON(target) && !g_object_get_data(G_OBJECT(target), "vt-focus-only")) {
            g_signal_connect(target, "mnemonic-activate", G_CALLBACK(focus_instead_of_click), nullptr);
            g_object_set_data(G_OBJECT(target), "vt-focus-only", target);
        }
        wxStaticText::GTKWidgetDoSetMnemonic(target ? target : w);
    }
};

class CaptionedGroup : public wxStaticBox {
public:
    CaptionedGroup(wxWindow* parent, const wxString& caption) : wxStaticBox(parent, wxID_ANY, caption) {}

protected:
    bool GTKWidgetNeedsMnemonic() const override { return false; }
};

AtkObject* accessible_of(wxWindow* control) {
    GtkWidget* w = focus_widget(control);
    return w ? gtk_widget_get_accessible(w) : nullptr;
}

}  // namespace

wxStaticText* make_label(wxWindow* parent, const wxString& text) { return new TiedLabel(parent, text); }

void tie_label(wxStaticText* label, wxWindow* control) {
    if (auto* tied = dynamic_cast<TiedLabel*>(label)) tied->control = control;
}

wxStaticBox* make_group(wxWindow* parent, const wxString& caption) { return new CaptionedGroup(parent, caption); }

void describe_control(wxWindow* control, const wxString& description) {
    if (AtkObject* a = accessible_of(control)) atk_object_set_description(a, description.utf8_string().c_str());
}

void name_control(wxWindow* control, const wxString& name) {
    if (AtkObject* a = accessible_of(control)) atk_object_set_name(a, name.utf8_string().c_str());
}

namespace {

// A status text for assistive technology only: an info bar whose name is
// the text and never changes, and which says it is on screen (a screen
// reader passes over objects that do not).
AtkStateSet* note_state_set(AtkObject*) {
    AtkStateSet* set = atk_state_set_new();
    atk_state_set_add_state(set, ATK_STATE_VISIBLE);
    atk_state_set_add_state(set, ATK_STATE_SHOWING);
    return set;
}

void note_class_init(gpointer klass, gpointer) { ATK_OBJECT_CLASS(klass)->ref_state_set = note_state_set; }

GType note_type() {
    static const GType type = g_type_register_static_simple(ATK_TYPE_OBJECT, "VtStatusNote", sizeof(AtkObjectClass),
                                                            note_class_init, sizeof(AtkObject), nullptr, GTypeFlags(0));
    return type;
}

// A screen reader reads the name of the object an event came from only when
// it gets to that event. Had the status line itself announced its texts, two
// texts in quick succession would both be read with the newer text, and the
// older one lost. Each text is a note of its own instead, shown once. The
// accessibility bridge holds each announced note while a screen reader may
// still ask about it; the newest few are also held here, so that a late
// question about a recent text never finds it gone.
void announce(AtkObject* status_line, const char* utf8) {
    static std::deque<AtkObject*> recent;
    auto* note = ATK_OBJECT(g_object_new(note_type(), nullptr));
    atk_object_set_role(note, ATK_ROLE_INFO_BAR);
    atk_object_set_name(note, utf8);
    atk_object_set_parent(note, status_line);
    atk_object_notify_state_change(note, ATK_STATE_SHOWING, TRUE);
    recent.push_back(note);
    if (recent.size() > 16) {
        g_object_unref(recent.front());
        recent.pop_front();
    }
}

}  // namespace

void wrap_label(wxStaticText* label) {
    if (GTK_IS_LABEL(label->GetHandle())) {
        gtk_label_set_line_wrap(GTK_LABEL(label->GetHandle()), TRUE);
        gtk_label_set_line_wrap_mode(GTK_LABEL(label->GetHandle()), PANGO_WRAP_WORD);
    }
}

void set_status_line(wxStaticText* status_line, wxStatusBar* bar, const wxString& text) {
    status_line->SetLabelText(text);
    // The line is an info bar, where a screen reader's user finds the
    // current text.
    if (AtkObject* a = gtk_widget_get_accessible(status_line->GetHandle()))
        if (atk_object_get_role(a) != ATK_ROLE_INFO_BAR) atk_object_set_role(a, ATK_ROLE_INFO_BAR);
    // The bar shows nothing of its own (the line inside it shows the text);
    // assistive technology finds the text as the status bar's name.
    if (!bar) return;
    if (AtkObject* a = gtk_widget_get_accessible(bar->GetHandle())) {
        if (atk_object_get_role(a) != ATK_ROLE_STATUSBAR) atk_object_set_role(a, ATK_ROLE_STATUSBAR);
        atk_object_set_name(a, text.utf8_string().c_str());
    }
}

void announce_status(wxStaticText* status_line, const wxString& text, Speech) {
    if (AtkObject* a = gtk_widget_get_accessible(status_line->GetHandle())) announce(a, text.utf8_string().c_str());
}

// Orca's flood limit needs both rules of StatusPacing's defaults.
StatusPacing status_pacing() { return {}; }
int status_bar_added_height(wxStatusBar*) { return 0; }

bool play_sound_natively(const std::string& utf8_path) {
    // wxSound in this build speaks only OSS (/dev/dsp), which current Linux
    // desktops do not have; libcanberra goes through PulseAudio, PipeWire or
    // ALSA. Its context plays asynchronously and lives for the program.
    static ca_context* context = [] {
        ca_context* c = nullptr;
        if (ca_context_create(&c) != CA_SUCCESS) return static_cast<ca_context*>(nullptr);
        ca_context_change_props(c, CA_PROP_APPLICATION_NAME, "Vintaro-Downloader", nullptr);
        return c;
    }();
    if (!context) return true;  // no sound system: silent, as every failure
    ca_context_cancel(context, 1);
    ca_context_play(context, 1, CA_PROP_MEDIA_FILENAME, utf8_path.c_str(), CA_PROP_EVENT_DESCRIPTION,
                    "Download abgeschlossen", CA_PROP_CANBERRA_CACHE_CONTROL, "never", nullptr);
    return true;
}

namespace {

struct FocusWatch {
    wxWeakRef<wxWindow> area;
    std::function<void(const wxRect&)> on_focus;
};

// GtkWindow's "set-focus", after the focus moved to `widget`.
void on_set_focus(GtkWindow*, GtkWidget* widget, gpointer data) {
    auto* watch = static_cast<FocusWatch*>(data);
    wxWindow* area = watch->area.get();
    if (!widget || !area || area->IsBeingDeleted()) return;
    GtkWidget* area_widget = area->GetHandle();
    if (!area_widget || !gtk_widget_is_ancestor(widget, area_widget)) return;
    int x = 0, y = 0;
    if (!gtk_widget_translate_coordinates(widget, area_widget, 0, 0, &x, &y)) return;
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    watch->on_focus(wxRect(x, y, allocation.width, allocation.height));
}

}  // namespace

void watch_native_focus(wxWindow* area, std::function<void(const wxRect&)> on_focus) {
    GtkWidget* top = gtk_widget_get_toplevel(area->GetHandle());
    if (!GTK_IS_WINDOW(top)) return;
    g_signal_connect_data(top, "set-focus", G_CALLBACK(on_set_focus), new FocusWatch{area, std::move(on_focus)},
                          [](gpointer data, GClosure*) { delete static_cast<FocusWatch*>(data); }, G_CONNECT_AFTER);
}

}  // namespace vt
