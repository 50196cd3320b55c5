#include "ui/platform.h"

#if defined(__WXGTK__)

#include <canberra.h>
#include <gtk/gtk.h>
#include <wx/checklst.h>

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

}  // namespace vt

#else

namespace vt {
void tune_check_list(wxCheckListBox*) {}
bool play_sound_natively(const std::string&) { return false; }
}  // namespace vt

#endif
