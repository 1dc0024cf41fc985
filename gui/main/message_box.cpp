#include "gui/main/message_box.h"

#include <wx/dcscreen.h>
#include <wx/font.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>

#include <gtk/gtk.h>

#include <string>

namespace {
MessageBoxHook& hook() {
  static MessageBoxHook h;
  return h;
}

// The box being shown: its title and the width it takes at least.
struct BoxWidth {
  std::string title;
  int width;
};

// GTK makes a message box as wide as its text and buttons; a window manager
// draws the caption in the title bar beside its buttons and cuts what does
// not fit. Once the box's window exists, and before GTK gives it its size and
// shows it, it is given the width of its caption.
gboolean widen_box(GSignalInvocationHint* /*hint*/, guint count, const GValue* values, gpointer data) {
  if (count < 1) return TRUE;
  auto* object = static_cast<GObject*>(g_value_get_object(&values[0]));
  if (object == nullptr || !GTK_IS_MESSAGE_DIALOG(object)) return TRUE;
  const auto* box = static_cast<const BoxWidth*>(data);
  const char* title = gtk_window_get_title(GTK_WINDOW(object));
  if (title == nullptr || box->title != title) return TRUE;
  int width = 0, height = 0;
  gtk_widget_get_size_request(GTK_WIDGET(object), &width, &height);
  if (width < box->width) gtk_widget_set_size_request(GTK_WIDGET(object), box->width, height);
  return TRUE;
}

}  // namespace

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
  BoxWidth need{caption.utf8_string(), caption_width(caption)};
  const guint realize = g_signal_lookup("realize", GTK_TYPE_WIDGET);
  const gulong widen = g_signal_add_emission_hook(realize, 0, widen_box, &need, nullptr);
  const int answer = dialog.ShowModal();
  g_signal_remove_emission_hook(realize, widen);
  return answer;
}
