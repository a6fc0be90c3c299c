/*
 * Puts the GTK tree view behind a wxListBox into fixed-height mode, then fills it.
 */
#include "gui/long_list.h"

#include <gtk/gtk.h>
#include <wx/listbox.h>

namespace gui {

void FillLongList(wxListBox* list, const wxArrayString& items) {
  GtkTreeView* view = list->m_treeview;
  // A list filled before already has the mode, so a refill goes straight to Set.
  if (view != nullptr && !gtk_tree_view_get_fixed_height_mode(view)) {
    // Fixed-height rows need columns of fixed sizing.
    for (int i = 0; GtkTreeViewColumn* column = gtk_tree_view_get_column(view, i); ++i)
      gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
    gtk_tree_view_set_fixed_height_mode(view, TRUE);
  }
  list->Set(items);
}

}  // namespace gui
