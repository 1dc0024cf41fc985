// Where the keyboard goes, from GTK's and the X server's side (Xlib's names
// stay in this file).
#include "tests/gui/gtk_keyboard.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace guitest {

namespace {

// True when the X window is one of this program's.
bool own_window(Window w) {
  return w != None && gdk_x11_window_lookup_for_display(gdk_display_get_default(), w) != nullptr;
}

}  // namespace

bool keys_reach(GtkWidget* top) {
  if (top == nullptr || !GTK_IS_WINDOW(top) || !gtk_widget_get_mapped(top)) return false;
  if (gtk_window_has_toplevel_focus(GTK_WINDOW(top))) return true;
  // A modal window holds GTK's grab: the keys that reach any window of the
  // program go to it.
  GtkWidget* grab = gtk_window_group_get_current_grab(gtk_window_get_group(GTK_WINDOW(top)));
  if (grab == nullptr || gtk_widget_get_toplevel(grab) != top) return false;
  GdkDisplay* display = gdk_display_get_default();
  if (!GDK_IS_X11_DISPLAY(display)) return false;
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  Window focus = None;
  int revert = 0;
  XGetInputFocus(x, &focus, &revert);
  if (focus != PointerRoot && focus != DefaultRootWindow(x)) return own_window(focus);
  // The keyboard follows the pointer (also with the focus on the root window,
  // where it goes back when the window that had it closes): the top-level
  // window under it.
  Window root = None, child = None;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned int mask = 0;
  if (!XQueryPointer(x, DefaultRootWindow(x), &root, &child, &rx, &ry, &wx, &wy, &mask)) return false;
  return own_window(child);
}

}  // namespace guitest
