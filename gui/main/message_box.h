// The program's message boxes. Tests that cannot drive a native dialog under
// a bare X server answer it through the hook, which sees every box's caption
// and text first.
#pragma once

#include <wx/string.h>

#include <functional>
#include <string>

class wxWindow;

struct MessageBoxCall {
  std::string caption;
  std::string text;
  long style;
};

// Returns the answer to give (wxID_OK, wxID_CANCEL, ...), or 0 to show the box.
using MessageBoxHook = std::function<int(const MessageBoxCall&)>;
void set_message_box_hook(MessageBoxHook hook);

// A modal message box; parent null with wxDIALOG_NO_PARENT in style gives a
// box without parent. The answer: wxID_OK, wxID_CANCEL, wxID_YES or wxID_NO.
int message_box(wxWindow* parent, const wxString& text, const wxString& caption, long style);
