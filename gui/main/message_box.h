// The program's message boxes. Tests that cannot drive a native dialog under
// a bare X server answer it through the hook, which sees every box's caption
// and text first.
#pragma once

#include <wx/gdicmn.h>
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
// The box is at least as wide as its caption needs (caption_width), as far as
// the work area of its screen allows; its text breaks inside a word that is
// wider than a line (a path); it shows the icon of its style (wxICON_ERROR,
// wxICON_WARNING, wxICON_QUESTION, wxICON_INFORMATION), or none.
int message_box(wxWindow* parent, const wxString& text, const wxString& caption, long style);

// The width a window needs to show the caption whole in a window manager's
// title bar: the caption in a bold face of the desktop's font, and room for
// the bar's icon and buttons.
int caption_width(const wxString& caption);

// The part of the window's screen that windows may take (the first screen's
// without a window): the area boxes and the help window are kept within.
wxRect work_area(const wxWindow* window);
