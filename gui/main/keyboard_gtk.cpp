// The GTK side of the keyboard: what wx does not report.
#include <gdk/gdk.h>

#include "gui/main/input.h"

bool super_key_held() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return false;
  GdkKeymap* keymap = gdk_keymap_get_for_display(display);
  if (keymap == nullptr) return false;
  // The keymap follows the keyboard's state as the display reports it: the
  // logo keys are Mod4 on X servers.
  const guint state = gdk_keymap_get_modifier_state(keymap);
  return (state & (GDK_MOD4_MASK | GDK_SUPER_MASK)) != 0;
}
