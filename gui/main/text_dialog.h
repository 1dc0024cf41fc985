// The library's text-entry dialog as the program's questions use it: modal on
// parent (null: the library picks the application's top window), at the default position, OK and Cancel.
#pragma once

#include <wx/textdlg.h>

// True on OK, with the entered text in answer.
inline bool ask_text(wxWindow* parent, const wxString& message, const wxString& caption, const wxString& value,
                     wxString* answer) {
  wxTextEntryDialog dialog(parent, message, caption, value, wxOK | wxCANCEL);
  if (dialog.ShowModal() != wxID_OK) return false;
  *answer = dialog.GetValue();
  return true;
}
