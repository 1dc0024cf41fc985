// The GTK side of the menus: what wx does not reach.
#include <gtk/gtk.h>

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/menuitem.h>

#include "gui/main/menu_bar.h"
#include "gui/main/sim_frame.h"

namespace {

// After the library's own handler, which looked the help up by the id.
void on_entry_selected(GtkWidget* /*widget*/, gpointer data) {
  const auto* item = static_cast<const wxMenuItem*>(data);
  if (g_main_frame != nullptr && item->IsEnabled()) g_main_frame->DoGiveHelp(item->GetHelp(), true);
}

}  // namespace

void show_menu_item_picture(wxMenuItem* item) {
  if (item == nullptr) return;
  GtkWidget* widget = item->GetMenuItem();
  if (widget == nullptr || !GTK_IS_IMAGE_MENU_ITEM(widget)) return;
  // The image menu item is the only GTK 3 menu item with a picture; GTK
  // deprecates it but still draws it.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_image_menu_item_set_always_show_image(GTK_IMAGE_MENU_ITEM(widget), TRUE);
  G_GNUC_END_IGNORE_DEPRECATIONS
}

void bold_menu_title(wxMenu* menu) {
  if (menu == nullptr || menu->GetTitle().empty() || menu->m_menu == nullptr) return;
  // The library puts a titled menu's title in its first item.
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu->m_menu));
  GtkWidget* first = children != nullptr ? GTK_WIDGET(children->data) : nullptr;
  g_list_free(children);
  if (first == nullptr || !GTK_IS_MENU_ITEM(first)) return;
  GtkWidget* label = gtk_bin_get_child(GTK_BIN(first));
  if (label == nullptr || !GTK_IS_LABEL(label)) return;
  PangoAttrList* attributes = pango_attr_list_new();
  pango_attr_list_insert(attributes, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
  gtk_label_set_attributes(GTK_LABEL(label), attributes);
  pango_attr_list_unref(attributes);
}

void fit_menu_bar(wxMenuBar* bar) {
  if (bar == nullptr) return;
  GtkWidget* widget = static_cast<GtkWidget*>(bar->GetHandle());
  if (widget == nullptr || !GTK_IS_WIDGET(widget)) return;
  // A GTK menu bar never gets narrower than its titles: with the theme's
  // spacing the eleven long titles would keep the smallest frame (700 pixels)
  // from its size. The titles of this bar stand a little closer.
  static GtkCssProvider* provider = nullptr;
  if (provider == nullptr) {
    provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, "menubar.vorel-menu-bar > menuitem { padding-left: 6px; padding-right: 6px; }",
                                    -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  gtk_style_context_add_class(gtk_widget_get_style_context(widget), "vorel-menu-bar");
}

void show_own_help_when_selected(wxMenuItem* item) {
  if (item == nullptr) return;
  GtkWidget* widget = item->GetMenuItem();
  if (widget == nullptr || !GTK_IS_MENU_ITEM(widget)) return;
  g_signal_connect(widget, "select", G_CALLBACK(on_entry_selected), item);
}

void mark_menu_item(wxMenuItem* item, int rgb) {
  if (item == nullptr) return;
  GtkWidget* widget = item->GetMenuItem();
  if (widget == nullptr || !GTK_IS_MENU_ITEM(widget)) return;
  // The label in bold.
  GtkWidget* label = gtk_bin_get_child(GTK_BIN(widget));
  if (label != nullptr && GTK_IS_LABEL(label)) {
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
    gtk_label_set_attributes(GTK_LABEL(label), attributes);
    pango_attr_list_unref(attributes);
  }
  // Its own background and black text, except while it is highlighted,
  // when the theme's highlight shows which item the keys are on.
  char css[160];
  g_snprintf(css, sizeof css,
             "menuitem:not(:hover) { background-color: #%06x; } menuitem:not(:hover) label { color: #000000; }",
             rgb & 0xffffff);
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css, -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(provider),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  if (label != nullptr)
    gtk_style_context_add_provider(gtk_widget_get_style_context(label), GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
}
