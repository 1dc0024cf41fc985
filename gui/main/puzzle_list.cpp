// The puzzle list refill that the engine and the explorer call: the current
// file's index is read again (per mode), and while the explorer is open its
// current list is refilled too.
//
// Threads: the engine calls it on its own thread, holding the model lock: the
// index is read there, and the explorer's list is refilled on the GUI thread,
// where the window is first checked again. On the GUI thread the index is read
// with the engine parked.
//
// The rows of the main window's own list (g_puzzle_combo) and its selection
// come with the main window's puzzle-file commands.
#include "engine/gui_api.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "gui/main/engine_park.h"
#include "gui/main/handover.h"
#include "gui/tools/explorer_window.h"

namespace {

// Modes 1 and 9 take the index as it stands; the others read it again, mode 2
// taking the file's stored current puzzle and mode 13 selecting the new-case
// row.
void read_index(int mode) {
  if (mode == 1 || mode == 9) return;
  const int n = read_pfile_index();
  if (mode == 2) g_puzzle_index = g_case_num;
  if (mode == 13) g_puzzle_sel = n;
}

int explorer_current(int mode) { return mode == 5 ? static_cast<int>(g_puzzle_sel) : static_cast<int>(g_puzzle_index); }

}  // namespace

void refresh_puzzle_list(int mode) {
  // Mode 9 (the previous or next puzzle) leaves the lists alone while the
  // explorer is open.
  if (mode == 9 && g_explorer_mode != 0) return;
  if (!on_gui_thread()) {
    read_index(mode);
    if (g_explorer_mode != 0 && mode <= 12) {
      const int current = explorer_current(mode);
      run_on_gui([current] {
        if (explorer_live()) fill_puzzle_list(current, 1);
      });
    }
    return;
  }
  EnginePark park;
  if (!park) return;
  read_index(mode);
  if (g_explorer_mode != 0 && mode <= 12 && explorer_live()) fill_puzzle_list(explorer_current(mode), 1);
}
