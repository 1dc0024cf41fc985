/*
 * Picks caption, text and icon by the kind of delete, shows one OK/Cancel box and returns the
 * answer; the delete itself is left to the caller.
 */
#include "gui/tools/explorer_confirm.h"

#include "gui/main/message_box.h"
#include "gui/tools/explorer_window.h"

#include <wx/msgdlg.h>

bool confirm_delete(int kind) {
  wxString caption = "Delete Puzzle(s)";
  wxString text = "Delete ?";
  long style = wxOK | wxCANCEL;
  const wxString remains = "The current puzzle will remain in the edit buffer.";
  switch (kind) {
    case 1:
      text = "Deleting the current puzzle from this file ...\n\n" + remains + wxString(' ', 8) + "\n\nDelete?";
      // Added to the OK and Cancel bits, so the buttons stay.
      style |= wxICON_EXCLAMATION;
      break;
    case 2:
      caption = "Delete File";
      text = "This file contains the current puzzle ...\n\n" + remains + wxString(' ', 14) + "\n\nDelete?";
      style |= wxICON_EXCLAMATION;
      break;
    case 3:
      caption = "Delete Directory";
      text = "Deleting directory containing current puzzle ...\n\n" + remains + wxString(' ', 18);
      style |= wxICON_EXCLAMATION;
      break;
    default:
      break;
  }
  // Any result but wxID_OK counts as no, and explorer_delete_entry then returns with the entry
  // untouched.
  return message_box(g_explorer_window, text, caption, style) == wxID_OK;
}
