// The GTK side of the keyboard: what wx does not report.
#include <gtk/gtk.h>
#include <wx/event.h>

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

bool opens_menu_bar(const wxKeyEvent& event) {
  GtkSettings* settings = gtk_settings_get_default();
  if (settings == nullptr) return false;
  // The desktop's key for the menu bar (F10 unless it chose another, or
  // none), as GTK's own menu bar reads it.
  gchar* accel = nullptr;
  g_object_get(settings, "gtk-menu-bar-accel", &accel, nullptr);
  if (accel == nullptr) return false;
  guint keyval = 0;
  GdkModifierType mods = static_cast<GdkModifierType>(0);
  gtk_accelerator_parse(accel, &keyval, &mods);
  g_free(accel);
  if (keyval == 0) return false;
  const int wanted = ((mods & GDK_SHIFT_MASK) ? wxMOD_SHIFT : 0) | ((mods & GDK_CONTROL_MASK) ? wxMOD_CONTROL : 0) |
                     ((mods & GDK_MOD1_MASK) ? wxMOD_ALT : 0);
  const int held = event.GetModifiers() & (wxMOD_SHIFT | wxMOD_CONTROL | wxMOD_ALT);
  return held == wanted && gdk_keyval_to_lower(event.GetRawKeyCode()) == gdk_keyval_to_lower(keyval);
}
