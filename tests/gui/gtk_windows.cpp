#include "tests/gui/gtk_windows.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <functional>

namespace guitest {

namespace {

void each_widget(GtkWidget* w, const std::function<void(GtkWidget*)>& visit) {
  visit(w);
  if (!GTK_IS_CONTAINER(w)) return;
  // forall: the internal children too (a dialog's button box, its labels).
  std::vector<GtkWidget*> children;
  gtk_container_forall(
      GTK_CONTAINER(w),
      [](GtkWidget* child, gpointer data) { static_cast<std::vector<GtkWidget*>*>(data)->push_back(child); },
      &children);
  for (GtkWidget* child : children) each_widget(child, visit);
}

// A widget's rectangle on the screen, from its place in its top-level window.
xtest::Rect on_screen(GtkWidget* w, GtkWidget* top) {
  int x = 0, y = 0;
  gtk_widget_translate_coordinates(w, top, 0, 0, &x, &y);
  int ox = 0, oy = 0;
  if (GdkWindow* window = gtk_widget_get_window(top); window != nullptr) gdk_window_get_origin(window, &ox, &oy);
  return {ox + x, oy + y, gtk_widget_get_allocated_width(w), gtk_widget_get_allocated_height(w)};
}

bool title_begins(GtkWidget* w, const std::string& prefix) {
  if (!GTK_IS_WINDOW(w)) return false;
  const char* title = gtk_window_get_title(GTK_WINDOW(w));
  return title != nullptr && std::string(title).rfind(prefix, 0) == 0;
}

}  // namespace

bool window_settled(GtkWidget* top, xtest::Rect& out) {
  if (top == nullptr || !gtk_widget_get_mapped(top)) return false;
  GdkWindow* w = gtk_widget_get_window(top);
  if (w == nullptr || !GDK_IS_X11_WINDOW(w)) return false;
  // The server's MapNotify has come back.
  if ((gdk_window_get_state(w) & GDK_WINDOW_STATE_WITHDRAWN) != 0) return false;
  xtest::Rect x;
  if (!xtest::window_rect(gdk_x11_window_get_xid(w), x)) return false;
  GtkAllocation a;
  gtk_widget_get_allocation(top, &a);
  if (x.width != gdk_window_get_width(w) || x.height != gdk_window_get_height(w) || a.width != x.width ||
      a.height != x.height)
    return false;
  out = x;
  return true;
}

bool rect_within(const xtest::Rect& inner, const xtest::Rect& outer) {
  return inner.width > 0 && inner.height > 0 && inner.x >= outer.x && inner.y >= outer.y &&
         inner.x + inner.width <= outer.x + outer.width && inner.y + inner.height <= outer.y + outer.height;
}

xtest::Rect work_area_of(GtkWidget* top) {
  GdkDisplay* display = gtk_widget_get_display(top);
  GdkWindow* w = gtk_widget_get_window(top);
  GdkMonitor* monitor = w != nullptr ? gdk_display_get_monitor_at_window(display, w)
                                     : gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  GdkRectangle r{};
  if (monitor != nullptr) gdk_monitor_get_workarea(monitor, &r);
  return {r.x, r.y, r.width, r.height};
}

std::vector<xtest::Rect> button_rects(GtkWidget* top) {
  std::vector<xtest::Rect> out;
  each_widget(top, [&](GtkWidget* w) {
    if (GTK_IS_BUTTON(w) && gtk_widget_get_mapped(w)) out.push_back(on_screen(w, top));
  });
  return out;
}

std::vector<std::string> shown_icons(GtkWidget* top) {
  std::vector<std::string> out;
  each_widget(top, [&](GtkWidget* w) {
    if (!GTK_IS_IMAGE(w) || !gtk_widget_get_mapped(w)) return;
    const gchar* name = nullptr;
    if (gtk_image_get_storage_type(GTK_IMAGE(w)) == GTK_IMAGE_ICON_NAME)
      gtk_image_get_icon_name(GTK_IMAGE(w), &name, nullptr);
    out.push_back(name != nullptr ? name : "(not by name)");
  });
  return out;
}

// The glyphs that the shown labels draw beyond their characters: a hyphen
// that GTK adds at the end of a line where it breaks inside a word. A line
// of plain letters draws a glyph a character, or fewer where letters join.
int added_glyphs(GtkWidget* top) {
  int added = 0;
  each_widget(top, [&](GtkWidget* w) {
    if (!GTK_IS_LABEL(w) || !gtk_widget_get_mapped(w)) return;
    PangoLayoutIter* it = pango_layout_get_iter(gtk_label_get_layout(GTK_LABEL(w)));
    int glyphs = 0, chars = 0;
    do {
      if (PangoLayoutRun* run = pango_layout_iter_get_run_readonly(it); run != nullptr) {
        glyphs += run->glyphs->num_glyphs;
        chars += run->item->num_chars;
      } else {  // the end of a line
        if (glyphs > chars) added += glyphs - chars;
        glyphs = chars = 0;
      }
    } while (pango_layout_iter_next_run(it));
    if (glyphs > chars) added += glyphs - chars;
    pango_layout_iter_free(it);
  });
  return added;
}

// ---- Widths at the map -----------------------------------------------------------------------------

struct MapWidthsAccess {
  // GDK has taken in every configure event the server sent before the map
  // event: the width of its window is the one the server mapped.
  static gboolean on_map_event(GSignalInvocationHint* /*hint*/, guint count, const GValue* values, gpointer data) {
    if (count < 1) return TRUE;
    auto* self = static_cast<MapWidths*>(data);
    auto* w = static_cast<GtkWidget*>(g_value_get_object(&values[0]));
    if (w != nullptr && title_begins(w, self->prefix_) && gtk_widget_get_window(w) != nullptr)
      self->widths_.push_back(gdk_window_get_width(gtk_widget_get_window(w)));
    return TRUE;
  }
};

MapWidths::MapWidths(std::string prefix) : prefix_(std::move(prefix)) {
  signal_ = g_signal_lookup("map-event", GTK_TYPE_WIDGET);
  hook_ = g_signal_add_emission_hook(signal_, 0, MapWidthsAccess::on_map_event, this, nullptr);
}

MapWidths::~MapWidths() { g_signal_remove_emission_hook(signal_, hook_); }

}  // namespace guitest
