#include "gui/main/message_box.h"

#include <wx/dcscreen.h>
#include <wx/display.h>
#include <wx/font.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <string>

namespace {
MessageBoxHook& hook() {
  static MessageBoxHook h;
  return h;
}

// The box being shown: its title, the width it takes at least, and the icon
// of its style.
struct BoxFit {
  std::string title;
  int width;
  const char* icon;  // a name of the desktop's icon theme, or null
};

// The icon a style asks for, by the names GTK's icon themes give the four
// kinds of message; none without one.
const char* icon_name(long style) {
  if (style & wxICON_NONE) return nullptr;
  if (style & wxICON_ERROR) return "dialog-error";
  if (style & wxICON_WARNING) return "dialog-warning";
  if (style & wxICON_QUESTION) return "dialog-question";
  if (style & wxICON_INFORMATION) return "dialog-information";
  return nullptr;
}

// The label breaks a line inside a word where a word is wider than a line,
// and adds no hyphen there: a path or a file name shows its own characters
// alone. The label's own attributes (the bold of a primary text) stay.
void break_inside_words(GtkLabel* label) {
  gtk_label_set_line_wrap_mode(label, PANGO_WRAP_WORD_CHAR);
  PangoAttrList* own = gtk_label_get_attributes(label);
  PangoAttrList* attrs = own != nullptr ? pango_attr_list_copy(own) : pango_attr_list_new();
  pango_attr_list_insert(attrs, pango_attr_insert_hyphens_new(FALSE));
  gtk_label_set_attributes(label, attrs);
  pango_attr_list_unref(attrs);
}

// The library hands its text to a GTK message dialog as is, and GTK 3 draws
// no image for the dialog's kind of message. So the dialog gets:
// - text that breaks inside a word too (break_inside_words): GTK breaks
//   lines between words only, and a path or a long file name, one word
//   without spaces, made the box as wide as the word (2187 pixels for a name
//   of 260 letters), its buttons off the screen;
// - the icon of its style, in front of the text where GTK puts a dialog's
//   image;
// - the width of its caption (GTK makes a box as wide as its text and
//   buttons; a window manager draws the caption in the title bar beside its
//   buttons and cuts what does not fit).
void fit_box(GtkMessageDialog* dialog, const BoxFit& fit) {
  GtkWidget* area = gtk_message_dialog_get_message_area(dialog);
  GList* children = gtk_container_get_children(GTK_CONTAINER(area));
  for (GList* l = children; l != nullptr; l = l->next)
    if (GTK_IS_LABEL(l->data)) break_inside_words(GTK_LABEL(l->data));
  g_list_free(children);
  GtkWidget* row = gtk_widget_get_parent(area);
  if (fit.icon != nullptr && GTK_IS_BOX(row)) {
    GtkWidget* image = gtk_image_new_from_icon_name(fit.icon, GTK_ICON_SIZE_DIALOG);
    gtk_widget_set_valign(image, GTK_ALIGN_START);
    gtk_box_pack_start(GTK_BOX(row), image, FALSE, FALSE, 0);
    gtk_box_reorder_child(GTK_BOX(row), image, 0);
    gtk_widget_show(image);
  }
  int width = 0, height = 0;
  gtk_widget_get_size_request(GTK_WIDGET(dialog), &width, &height);
  if (width < fit.width) gtk_widget_set_size_request(GTK_WIDGET(dialog), fit.width, height);
}

// GTK takes in the dialog's style as it shows it, before it gives the dialog
// its size and place and makes its window: the box is fitted then, once, so
// that its window is made, placed and mapped as it is shown.
gboolean fit_shown_box(GSignalInvocationHint* /*hint*/, guint count, const GValue* values, gpointer data) {
  if (count < 1) return TRUE;
  auto* object = static_cast<GObject*>(g_value_get_object(&values[0]));
  if (object == nullptr || !GTK_IS_MESSAGE_DIALOG(object)) return TRUE;
  const auto* fit = static_cast<const BoxFit*>(data);
  const char* title = gtk_window_get_title(GTK_WINDOW(object));
  if (title == nullptr || fit->title != title) return TRUE;
  static const char kFitted[] = "vorel-box-fitted";
  if (g_object_get_data(object, kFitted) != nullptr) return TRUE;
  g_object_set_data(object, kFitted, GINT_TO_POINTER(1));
  fit_box(GTK_MESSAGE_DIALOG(object), *fit);
  return TRUE;
}

}  // namespace

wxRect work_area(const wxWindow* window) {
  const int index = window != nullptr ? wxDisplay::GetFromWindow(window) : wxNOT_FOUND;
  return wxDisplay(index != wxNOT_FOUND ? static_cast<unsigned>(index) : 0u).GetClientArea();
}

void set_message_box_hook(MessageBoxHook h) { hook() = std::move(h); }

int caption_width(const wxString& caption) {
  // Window managers draw titles in a bold face of about the desktop's size,
  // beside an icon and up to three buttons about as wide as the bar is high.
  wxScreenDC dc;
  dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).Bold());
  wxCoord text = 0, line = 0;
  dc.GetTextExtent(caption, &text, &line);
  const int button = line + 10;
  return text + 4 * button + 2 * line;
}

int message_box(wxWindow* parent, const wxString& text, const wxString& caption, long style) {
  if (hook()) {
    const int answer = hook()({caption.ToStdString(), text.ToStdString(), style});
    if (answer != 0) return answer;
  }
  wxMessageDialog dialog(parent, text, caption, style);
  // The caption's width, but never wider than the screen's work area.
  const int widest = work_area(parent).width;
  BoxFit fit{caption.utf8_string(), std::min(caption_width(caption), widest), icon_name(style)};
  const guint styled = g_signal_lookup("style-updated", GTK_TYPE_WIDGET);
  const gulong fitting = g_signal_add_emission_hook(styled, 0, fit_shown_box, &fit, nullptr);
  const int answer = dialog.ShowModal();
  g_signal_remove_emission_hook(styled, fitting);
  return answer;
}
