#include "gui/main/message_box.h"

#include <wx/msgdlg.h>

namespace {
MessageBoxHook& hook() {
  static MessageBoxHook h;
  return h;
}
}  // namespace

void set_message_box_hook(MessageBoxHook h) { hook() = std::move(h); }

int message_box(wxWindow* parent, const wxString& text, const wxString& caption, long style) {
  if (hook()) {
    const int answer = hook()({caption.ToStdString(), text.ToStdString(), style});
    if (answer != 0) return answer;
  }
  wxMessageDialog dialog(parent, text, caption, style);
  return dialog.ShowModal();
}
