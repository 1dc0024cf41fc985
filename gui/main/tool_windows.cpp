#include "gui/main/tool_windows.h"

#include <wx/app.h>

#include <optional>

#include "engine/gui_api.h"
#include "engine/logic/step_history.h"
#include "engine/model/protocol.h"
#include "engine/model/record_clipboard.h"
#include "gui/main/engine_park.h"
#include "gui/main/handover.h"
#include "gui/main/routing.h"
#include "gui/main/sim_frame.h"
#include "gui/main/notify.h"
#include "gui/tools/navigator.h"
#include "gui/tools/outcome_dialog.h"
#include "gui/main/app.h"
#include "gui/main/menu_bar.h"
#include "gui/main/message_box.h"
#include "gui/tools/explorer_window.h"
#include "gui/tools/core/solver_report.h"
#include "gui/tools/solver_window.h"


#include <optional>
#include <cstring>
#include <string>

long tool_window_style() { return wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX; }

const char* explorer_name(int mode) { return mode == 1 ? "Puzzle File Explorer" : "Sudoku Methods Library"; }

namespace {

// The backup of the grid could not be written (failure: the file and the
// reason): whether the user opens the explorer of mode all the same.
bool open_without_backup(wxWindow* parent, int mode, const std::string& failure) {
  const std::string name = explorer_name(mode);
  const std::string text = "The grid could not be backed up (" + failure +
                           ").\n\nOnce another puzzle is loaded, Exit and Restore will not bring this grid back."
                           "\n\nOpen the " + name + " anyway?";
  return message_box(parent, path_to_wx(text), name,
                     wxYES_NO | wxNO_DEFAULT | wxICON_WARNING) == wxID_YES;
}

}  // namespace

void SimFrame::OnSolverWindow(wxCommandEvent& /*event*/) {
  if (route_stops(Route::kFrameSolverWindow)) return;
  if (g_solver_window_open && g_solver_window != nullptr) {
    // A window closed in this turn of the event loop waits for its deletion
    // with its flag still set: it goes now, so that its destructor cannot
    // clear the state of the window made next.
    if (!wxTheApp->IsScheduledForDestruction(g_solver_window)) {
      if (g_solver_window->IsIconized()) g_solver_window->Iconize(false);
      g_solver_window->Raise();
      return;
    }
    delete g_solver_window;
  }
  // The builder snapshots the grid and starts the step history afresh: with
  // the engine parked, or not at all while a long operation runs (the busy
  // line is logged).
  EnginePark park;
  if (!park) return;
  g_solver_window = new D_POP(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, tool_window_style(),
                              "x");
  g_solver_window->Show();
}

void SimFrame::OnExplorer(wxCommandEvent& event) {
  if (route_stops(Route::kFrameExplorer)) return;
  const int id = event.GetId();
  // A window closed in this turn of the event loop waits for its deletion: it
  // goes now, so that the next one starts on a clean state.
  if (g_explorer_window != nullptr && wxTheApp->IsScheduledForDestruction(g_explorer_window)) {
    delete g_explorer_window;
    g_explorer_window = nullptr;
  }
  const int mode = id == ID_OPEN_LIBRARY ? 2 : id == ID_EDIT_LIBRARY ? 3 : 1;
  // 1. A grid that is no record of a file (entered by hand, pasted) is
  // saved before the explorer works on records and their files. The methods
  // library's viewer writes nothing: it opens over such a grid as well, and
  // its restore brings the grid back in the buffer.
  const bool needs_record = mode != 2;
  if (g_explorer_mode == 0 && g_puzzle_index == -1 && needs_record) {
    message_box(this, "Please save the current puzzle first", "Explorer", wxOK | wxICON_ERROR);
    return;
  }
  // 2.
  if (g_explorer_mode != 0) {
    ask_switch_explorer(this, mode);
    return;
  }
  // The backup and the window's reads of the puzzle store run with the engine
  // parked; while a long operation runs nothing opens (the busy line is
  // logged).
  std::optional<EnginePark> park;
  park.emplace();
  if (!*park) return;
  // The work the engine took while the park waited (a load, a drag's
  // exchange) may have left the grid without a puzzle of the file.
  const auto refused_without_record = [&] {
    if (g_puzzle_index != -1 || !needs_record) return false;
    park.reset();
    message_box(this, "Please save the current puzzle first", "Explorer", wxOK | wxICON_ERROR);
    return true;
  };
  if (refused_without_record()) return;
  // 4. first: the current puzzle is kept for the restore on closing. A
  // backup that cannot be written (a full disk) is said before anything
  // the user could lose changes, and the explorer opens only when the user
  // wants it without.
  if (const std::string failure = backup_puzzle(); !failure.empty()) {
    park.reset();
    if (!open_without_backup(this, mode, failure)) return;
    park.emplace();
    if (!*park) return;
    // What the engine did while the box was shown: a grid no longer the one
    // remembered is backed up anew (a failure then is logged, the answer
    // stands), and one left without a puzzle of the file is refused as above.
    if (refused_without_record()) return;
    if (grid_as_backed_up() == 0) backup_puzzle();
  }
  // 3. The start state of the mode.
  const char* left = mode == 2 ? g_library_dir : g_explorer_start_dir;
  const char* right = mode == 1 ? g_explorer_start_dir : g_library_dir;
  static_assert(sizeof g_side_root_dir[0] >= GUI_PATH_SIZE, "a root holds any folder of the home");
  std::memcpy(g_side_root_dir[0], left, GUI_PATH_SIZE);
  std::memcpy(g_side_root_dir[1], right, GUI_PATH_SIZE);
  g_explorer_folder = mode == 1 ? 0 : mode == 2 ? 1 : 2;
  g_explorer_sample_library = mode == 2 ? 1 : 0;
  g_explorer_editable = mode == 2 ? 0 : 1;
  g_explorer_mode = mode;
  // 5.
  enable_save_menu(0);
  if (g_puzzle_combo != nullptr) g_puzzle_combo->Disable();
  // 6.
  g_explorer_window = new D_POP5(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                 tool_window_style(), "dialogBox");
  g_explorer_window->Show();
}

void refresh_solver_window() {
  if (!g_solver_window_open) return;
  // The history starts afresh with the loaded grid as step 0, without the
  // Found and Time of a run on the grid before it.
  auto restart_history = [] { restart_step_history(); };
  if (!on_gui_thread()) {
    restart_history();
    // The list is formatted here, under the engine's hold, and handed over.
    run_on_gui([] {
      if (solver_window_live()) g_solver_window->ShowSettings();
    });
    solver_report(0, 0);
    run_on_gui([] {
      if (solver_window_live()) g_solver_window->Refresh();
    });
    return;
  }
  with_engine_parked(restart_history, EnginePark::kQuery);
  if (!solver_window_live()) return;
  g_solver_window->ShowSettings();
  solver_report(0, 0);
  g_solver_window->Refresh();
}

void solver_window_ready() {
  if (!g_solver_window_open) return;
  // The start labels come back; Apply Path follows its rule, as every report
  // sets it.
  if (on_gui_thread()) {
    bool apply = false;
    with_engine_parked([&apply] { apply = solver_apply_allowed(); }, EnginePark::kQuery);
    if (solver_window_live()) g_solver_window->SetSearchButtons(1, apply);
    return;
  }
  // The engine's thread reads the shown step and the rule under its lock.
  const int step = g_step_shown;
  const bool apply = solver_apply_allowed();
  run_on_gui([step, apply] {
    if (solver_window_live()) g_solver_window->SetSearchButtonsAt(1, apply, step);
  });
}

void refresh_tool_windows() {
  if (g_navigator_open) refresh_navigator();
  if (g_solver_window_open) refresh_solver_window();
}

// ---- The navigator ---------------------------------------------------------------------------

namespace {

void close_navigator_for_exit() {
  if (!g_navigator_open) return;
  g_navigator_open = 0;
  if (g_navigator_window != nullptr) g_navigator_window->Close(true);
}

}  // namespace

void open_navigator(wxWindow* parent) {
  if (g_navigator_open && g_navigator_window != nullptr) {
    if (!wxTheApp->IsScheduledForDestruction(g_navigator_window)) {
      if (g_navigator_window->IsIconized()) g_navigator_window->Iconize(false);
      g_navigator_window->Raise();
      return;
    }
  }
  // One closed in this turn of the event loop goes now, so that its
  // destructor cannot clear the state of the one made next.
  if (g_navigator_window != nullptr) delete g_navigator_window;
  g_navigator_open = 1;
  set_tool_window_closer(CLOSE_NAVIGATOR, close_navigator_for_exit);
  g_navigator_window =
      new D_POP6(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, tool_window_style(), "dialogBox");
  g_navigator_window->Show();
}

void refresh_navigator() {
  if (!g_navigator_open) return;
  if (!on_gui_thread()) {
    // The engine's thread holds the model: the settings are copied here.
    const NavSettings settings = nav_settings_now();
    run_on_gui([settings] {
      if (!g_navigator_open || g_navigator_ready != 1 || g_navigator_window == nullptr) return;
      g_navigator_window->ShowSettings(settings);
      g_navigator_window->Refresh();
    });
    return;
  }
  if (g_navigator_ready != 1 || g_navigator_window == nullptr) return;
  g_navigator_window->SettingsToControls();
  g_navigator_window->Refresh();
}

// ---- The outcome dialog ------------------------------------------------------------------------

int run_outcome_dialog(int kind) {
  g_outcome_kind = kind;
  g_dialog_answer = 0;
  auto* dialog = new D_POP8(nullptr, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                            outcome_dialog_style(), "l");
  const int result = dialog->ShowModal();
  dialog->Destroy();
  return result;
}

void run_outcome_dialog_on(wxWindow* parent) {
  auto* dialog = new D_POP8(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                            outcome_dialog_style(), "l");
  g_dialog_answer = dialog->ShowModal();
  dialog->Destroy();
}
