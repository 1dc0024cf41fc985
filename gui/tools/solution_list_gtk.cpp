// The solution list's scroll position across a rebuild, from GTK. A rebuild
// replaces the whole text, and wx then asks GTK to scroll to the caret; GTK
// lays out a text view's lines lazily and carries out such a scroll only once
// it has, which on a busy machine can be well after the rebuild. The list is
// therefore settled from the frames that follow: its scroll position back
// where it was, and the shown step's whole line in view.
#include <gtk/gtk.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "gui/tools/solver_window.h"

namespace {

// At most this many frames a settle waits for a layout that holds still.
constexpr int kMostFrames = 120;

// The settle under way: the text view (held by a reference of its own, so
// that a window closed meanwhile leaves it valid), the scroll position, the
// line's position in the text (-1: none), the view's tick callback, the
// frames seen and the frames in a row that found the list settled.
struct Settle {
  GtkTextView* view = nullptr;
  int top = 0;
  int line = -1;
  guint tick = 0;
  int frames = 0;
  int steady = 0;
};
Settle g_settle;

void drop_settle() {
  if (g_settle.tick != 0) gtk_widget_remove_tick_callback(GTK_WIDGET(g_settle.view), g_settle.tick);
  if (g_settle.view != nullptr) g_object_unref(g_settle.view);
  g_settle = Settle{};
}

// GTK's own scroll that brings a mark at the position in view, replacing one
// that still waits for the layout (wx's to the caret after a rebuild): GTK
// keeps one such scroll. It keeps a mark of its own.
void scroll_onscreen(GtkTextView* view, const GtkTextIter& at) {
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(view);
  GtkTextMark* mark = gtk_text_buffer_create_mark(buffer, nullptr, &at, TRUE);
  gtk_text_view_scroll_mark_onscreen(view, mark);
  gtk_text_buffer_delete_mark(buffer, mark);
}

GtkTextView* text_view_of(wxTextCtrl* list) {
  GtkWidget* widget = list != nullptr ? list->GetConnectWidget() : nullptr;
  return widget != nullptr && GTK_IS_TEXT_VIEW(widget) ? GTK_TEXT_VIEW(widget) : nullptr;
}

// The scroll position the list should stand at now: the one asked for, as
// far as the text reaches, then moved by as little as it takes to show the
// whole line: its bottom up to the visible area's bottom edge, then its top
// down to the top edge (a line taller than the list shows its beginning).
int wanted_top(const Settle& s, GtkAdjustment* adjustment, const GdkRectangle& shown) {
  const double most = gtk_adjustment_get_upper(adjustment) - gtk_adjustment_get_page_size(adjustment);
  int top = static_cast<int>(std::max(0.0, std::min<double>(s.top, most)));
  if (s.line < 0) return top;
  GtkTextIter at;
  gtk_text_buffer_get_iter_at_offset(gtk_text_view_get_buffer(s.view), &at, s.line);
  int line_top = 0, height = 0;
  gtk_text_view_get_line_yrange(s.view, &at, &line_top, &height);
  if (height <= 0) return top;
  if (line_top + height > top + shown.height) top = line_top + height - shown.height;
  if (line_top < top) top = line_top;
  return top;
}

// Once a frame, before its layout: the list to where it should stand, from
// the layout of the frames before. The settle ends when two frames in a row
// (a layout between them) find it there.
gboolean on_frame(GtkWidget* /*widget*/, GdkFrameClock* /*clock*/, gpointer /*data*/) {
  Settle& s = g_settle;
  s.frames++;
  GtkAdjustment* adjustment = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(s.view));
  GdkRectangle shown{};
  gtk_text_view_get_visible_rect(s.view, &shown);
  if (adjustment != nullptr && shown.height > 0) {
    // The visible area's top in the text is the adjustment's value.
    const int top = wanted_top(s, adjustment, shown);
    if (top != shown.y) {
      gtk_adjustment_set_value(adjustment, top);
      s.steady = 0;
    } else {
      s.steady++;
    }
  }
  if (s.steady < 2 && s.frames < kMostFrames) return G_SOURCE_CONTINUE;
  // A scroll still waiting for the layout would move the settled list: it
  // becomes one to a place in the middle of what the list shows, which it
  // finds in view.
  GtkTextIter middle;
  gtk_text_view_get_iter_at_location(s.view, &middle, 0, shown.y + shown.height / 2);
  scroll_onscreen(s.view, middle);
  s.tick = 0;  // removed by the return
  drop_settle();
  return G_SOURCE_REMOVE;
}

}  // namespace

int list_scroll_position(wxTextCtrl* list) {
  if (g_settle.tick != 0) return g_settle.top;
  GtkTextView* view = text_view_of(list);
  if (view == nullptr) return 0;
  GdkRectangle shown{};
  gtk_text_view_get_visible_rect(view, &shown);
  return shown.y;
}

void settle_list(wxTextCtrl* list, int top, long line, long caret) {
  drop_settle();
  GtkTextView* view = text_view_of(list);
  if (view == nullptr) return;
  // Meanwhile wx's scroll to the caret (the top of the text after the new
  // text) becomes one to the line, or to the caret the rebuild placed.
  GtkTextIter at;
  gtk_text_buffer_get_iter_at_offset(gtk_text_view_get_buffer(view), &at, static_cast<int>(line >= 0 ? line : caret));
  scroll_onscreen(view, at);

  g_settle.view = GTK_TEXT_VIEW(g_object_ref(view));
  g_settle.top = top;
  g_settle.line = static_cast<int>(line);
  g_settle.tick = gtk_widget_add_tick_callback(GTK_WIDGET(view), on_frame, nullptr, nullptr);
}

void wrap_list_only(wxTextCtrl* list) {
  GtkWidget* outer = list != nullptr ? static_cast<GtkWidget*>(list->GetHandle()) : nullptr;
  if (outer == nullptr || !GTK_IS_SCROLLED_WINDOW(outer)) return;
  GtkPolicyType vertical = GTK_POLICY_AUTOMATIC;
  gtk_scrolled_window_get_policy(GTK_SCROLLED_WINDOW(outer), nullptr, &vertical);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(outer), GTK_POLICY_NEVER, vertical);
  // A word longer than the list's width breaks between its characters.
  if (GtkTextView* view = text_view_of(list)) gtk_text_view_set_wrap_mode(view, GTK_WRAP_WORD_CHAR);
}

bool list_line_settling() { return g_settle.tick != 0 && g_settle.line >= 0; }

bool list_settled() { return g_settle.tick == 0; }

void forget_list_settle() { drop_settle(); }
