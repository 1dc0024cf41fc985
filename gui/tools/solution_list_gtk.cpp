// The solution list's scrolling to a whole line, from GTK: wx can bring a
// position into view, but not the whole of a line that wraps, and GTK knows
// where a line stands only once it has laid out the list's new text.
#include <gtk/gtk.h>
#include <wx/textctrl.h>

#include "gui/tools/solver_window.h"

namespace {

// The line asked for, while it waits for the layout: the text view (held by
// a reference of its own, so that a window closed meanwhile leaves it valid)
// and the position in the text.
struct LineRequest {
  GtkTextView* view = nullptr;
  int position = 0;
  guint source = 0;
};
LineRequest g_line_request;

void drop_request() {
  if (g_line_request.source != 0) g_source_remove(g_line_request.source);
  if (g_line_request.view != nullptr) g_object_unref(g_line_request.view);
  g_line_request = LineRequest{};
}

// Scrolls the view by as little as it takes to show the whole line: its
// bottom up to the visible area's bottom edge, then its top down to the top
// edge (a line taller than the list shows its beginning).
void show_whole_line(GtkTextView* view, int position) {
  if (!gtk_widget_get_mapped(GTK_WIDGET(view))) return;
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(view);
  GtkTextIter at;
  gtk_text_buffer_get_iter_at_offset(buffer, &at, position);
  int top = 0, height = 0;
  gtk_text_view_get_line_yrange(view, &at, &top, &height);
  GdkRectangle shown{};
  gtk_text_view_get_visible_rect(view, &shown);
  if (height <= 0 || shown.height <= 0) return;
  int new_top = shown.y;
  if (top + height > new_top + shown.height) new_top = top + height - shown.height;
  if (top < new_top) new_top = top;
  if (new_top == shown.y) return;
  GtkAdjustment* adjustment = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(view));
  if (adjustment != nullptr)
    gtk_adjustment_set_value(adjustment, gtk_adjustment_get_value(adjustment) + (new_top - shown.y));
}

gboolean run_request(gpointer /*data*/) {
  g_line_request.source = 0;
  show_whole_line(g_line_request.view, g_line_request.position);
  drop_request();
  return G_SOURCE_REMOVE;
}

}  // namespace

void show_list_line_whole(wxTextCtrl* list, long position) {
  drop_request();
  GtkWidget* widget = list != nullptr ? list->GetConnectWidget() : nullptr;
  if (widget == nullptr || !GTK_IS_TEXT_VIEW(widget)) return;
  g_line_request.view = GTK_TEXT_VIEW(g_object_ref(widget));
  g_line_request.position = static_cast<int>(position);
  // After GTK's own idle work on the view (laying out the new text, and the
  // scroll wx asked for with ShowPosition), which runs at a higher priority.
  g_line_request.source = g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, run_request, nullptr, nullptr);
}

bool list_line_waiting() { return g_line_request.source != 0; }

void forget_list_line() { drop_request(); }
