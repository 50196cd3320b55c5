#include "ui/platform.h"

#if defined(__WXGTK__)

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

}  // namespace vt

#else

namespace vt {
void tune_check_list(wxCheckListBox*) {}
}  // namespace vt

#endif
