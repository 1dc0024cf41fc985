#include "gui/main/clipboard.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/msgdlg.h>

#include <cstring>
#include <string>

#include "engine/gui_api.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/view/copy_texts.h"
#include "engine/view/path_draw.h"
#include "gui/main/engine_park.h"
#include "gui/main/latin1.h"
#include "gui/main/message_box.h"
#include "gui/main/sim_frame.h"

namespace {

void focus_main_frame() {
  if (g_main_frame != nullptr) g_main_frame->SetFocus();
}

std::string clipboard_buffer() { return std::string(g_cb_text, strnlen(g_cb_text, sizeof g_cb_text)); }

// Puts the text on the system clipboard as plain text; false (logged) when
// the clipboard cannot be opened or refuses it.
bool put_on_clipboard(const std::string& text) {
  if (!wxTheClipboard->Open()) {
    log_text(kCantOpenClipboard, 3);
    return false;
  }
  wxTheClipboard->Clear();
  const bool put = wxTheClipboard->SetData(new wxTextDataObject(from_latin1(text)));
  wxTheClipboard->Close();
  if (!put) log_text(kCantOpenClipboard, 3);
  return put;
}

// Builds a text with the engine parked and puts it on the clipboard; false
// when nothing was produced (logged with failed) or the clipboard failed.
template <class Build>
bool copy_built_text(Build build, const char* failed) {
  std::string text;
  {
    EnginePark park;
    if (!park) return false;
    add_cb(nullptr, 0);
    build();
    text = clipboard_buffer();
  }
  if (text.empty()) {
    log_text(failed, 3);
    return false;
  }
  return put_on_clipboard(text);
}

// Truth editing: the other edit modes off, the automatic mode as it was.
void truth_editing() {
  g_logic_mode.update([](uint32_t mode) {
    return (mode & ~static_cast<uint32_t>(MODE_TRUTHS | MODE_CANDIDATES | MODE_COVER_GROUPS)) | MODE_TRUTHS;
  });
}

}  // namespace

void copy_logic_to_clipboard(int kind) {
  const bool copied = copy_built_text(
      [kind] {
        switch (kind) {
          case 1:
          case 2:
            // The sets the view collected when it last drew the current path.
            if (g_path_count != 0) copy_set_solution(g_cur_path, g_view_sets, g_view_set_count, kind == 2 ? 1 : 0);
            break;
          case 3:
            copy_set_matrix();
            break;
          case 5:
          case 6:
          case 7:
            copy_logic_diagram(kind - 5);
            break;
          default:
            break;
        }
      },
      kClipboardFailedLogic);
  if (copied) {
    if (kind == 1) log_text("Copy set solution\n", 1);
    if (kind == 3) log_text("Copy set matrix\n", 1);
    if (kind >= 5 && kind <= 7) log_text("Copy logic diagram\n", 1);
  }
  focus_main_frame();
}

int copy_puzzle_to_clipboard(int kind) {
  const bool copied = copy_built_text([kind] { copy_grid_text(0, kind); }, kClipboardFailedPuzzle);
  if (copied) {
    if (kind == 1) log_text("Copy 81 digit puzzle\n", 0);
    if (kind == 2) log_text("Copy PM grid\n", 0);
    if (kind == 3) log_text("Copy PM grid & puzzle\n", 0);
  }
  focus_main_frame();
  return 0;
}

int paste_clipboard(int mode) {
  // 1-2. The clipboard's plain text, as Latin-1: a character outside it
  // becomes a blank, which every reader skips as layout.
  bool have_text = false;
  wxString typed;
  if (wxTheClipboard->Open()) {
    if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || wxTheClipboard->IsSupported(wxDF_TEXT)) {
      wxTextDataObject data;
      have_text = wxTheClipboard->GetData(data);
      if (have_text) typed = data.GetText();
    }
    wxTheClipboard->Close();
  }
  if (!have_text) {
    truth_editing();
    focus_main_frame();
    return 0;
  }
  const std::string text = to_latin1(typed, ' ');
  const int n = static_cast<int>(text.size());
  int result = 0;
  if (mode != 0 && n + 1 <= PASTE_PUZZLE_MIN) {
    // 3.
    log_text(kBadPuzzleFormat, 3);
  } else if (n > PASTE_TEXT_MAX) {
    // 4.
    log_text(kPasteTooLong, 3);
  } else if ((mode == 0 || mode == 1) &&
             message_box(nullptr, from_latin1(text), kPasteCaption, wxOK | wxCANCEL | wxDIALOG_NO_PARENT) != wxID_OK) {
    // 6.
    log_text(kPasteCancel, 1);
  } else if (EnginePark park; park) {
    // 5. With the engine standing: it may still be reading the last paste.
    std::memset(g_paste_text, 0, sizeof g_paste_text);
    std::memcpy(g_paste_text, text.data(), text.size());
    g_paste_text[sizeof g_paste_text - 1] = 0;
    result = n + 1;
    // 7.
    truth_editing();
  }
  focus_main_frame();
  return result;
}
