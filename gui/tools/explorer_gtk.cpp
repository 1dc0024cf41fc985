// The explorer lists' row height, from GTK: wx tells the rows of a list box
// only as a count per page, and GTK knows a row's height only once the list
// is realized and has laid out its first row.
#include <gtk/gtk.h>
#include <wx/listbox.h>

int list_row_pixels(wxListBox* list) {
  if (list == nullptr || list->GetCount() == 0 || list->m_treeview == nullptr) return 0;
  GtkWidget* widget = GTK_WIDGET(list->m_treeview);
  if (!gtk_widget_get_realized(widget)) return 0;
  GtkTreePath* path = gtk_tree_path_new_first();
  GdkRectangle r{};
  gtk_tree_view_get_background_area(list->m_treeview, path, nullptr, &r);
  gtk_tree_path_free(path);
  return r.height > 0 ? r.height : 0;
}
