// The questions the engine asks the user: bad sets in a pasted list, the
// overwrite of an exported image, and the puzzle number of the first load.
// Each is shown on the GUI thread; called from the engine thread, the engine
// waits for the answer with the model lock released (and takes the cancel
// answer when the program closes meanwhile).
#include <wx/msgdlg.h>

#include <cstdio>
#include <string>
#include <utility>

#include "engine/gui_api.h"
#include "engine/model/puzzle_file.h"
#include "gui/main/app.h"
#include "gui/main/engine_calls.h"
#include "gui/main/engine_dialogs.h"
#include "gui/main/handover.h"
#include "gui/main/message_box.h"
#include "gui/main/text_dialog.h"

int confirm_bad_sets(int count) {
  return ask_gui<int>(
      [count] {
        char text[160];
        std::snprintf(text, sizeof text, kBadSetsText, count);
        const int answer = message_box(nullptr, text, kBadSetsCaption, wxOK | wxCANCEL | wxDIALOG_NO_PARENT);
        return answer == wxID_OK ? 0 : 1;
      },
      1);
}

int confirm_overwrite(const char* path, const char* target) {
  const std::string file = path != nullptr ? path : "";
  const std::string led_to = target != nullptr ? target : "";
  return ask_gui<int>(
      [file, led_to] {
        // A link names the file it leads to, which is the one replaced.
        const wxString text = led_to.empty()
                                  ? wxString::Format(kOverwriteText, path_to_wx(file))
                                  : wxString::Format(kOverwriteLinkText, path_to_wx(file), path_to_wx(led_to));
        const int answer = message_box(nullptr, text, kOverwriteCaption, wxOK | wxCANCEL | wxDIALOG_NO_PARENT);
        return answer == wxID_OK ? 1 : 0;
      },
      0);
}

int case_number_answer(const std::string& text, int count) {
  // Leading decimal digits; anything else reads as 0.
  long long n = 0;
  for (size_t i = 0; i < text.size() && text[i] >= '0' && text[i] <= '9'; i++) {
    n = n * 10 + (text[i] - '0');
    if (n > count) break;  // out of range already
  }
  // Counted from 1.
  if (n != 0) n--;
  if (n < 0 || n >= count) n = 0;
  return static_cast<int>(n);
}

void ask_case_number() {
  // The dialog on the GUI thread; its answer is taken on the calling thread,
  // which holds the engine's model.
  std::pair<bool, std::string> answer = ask_gui<std::pair<bool, std::string>>(
      [] {
        wxString typed;
        if (!ask_text(nullptr, kCaseNumberMessage, kCaseNumberCaption, "0", &typed)) return std::make_pair(false, std::string());
        std::string text = typed.ToStdString(wxConvISO8859_1);
        // The number's text area holds as much as an image name.
        if (text.size() > static_cast<size_t>(CASE_NUMBER_TEXT_MAX)) text.resize(CASE_NUMBER_TEXT_MAX);
        return std::make_pair(true, text);
      },
      std::make_pair(false, std::string()));
  if (!answer.first) return;
  const int n = case_number_answer(answer.second, g_puzzle_count);
  g_case_num = n;
  g_puzzle_index = n;
  g_puzzle_sel = n;
  log_printf(1, kLoadingCase, n);
  refresh_puzzle_list(0);
}
