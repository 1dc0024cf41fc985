#include "gui/main/commands.h"

#include <wx/textdlg.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "engine/gui_api.h"
#include "engine/model/defs.h"
#include "engine/logic/step_history.h"
#include "engine/model/edit_ops.h"
#include "engine/model/grid_eval.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/undo.h"
#include "engine/view/engine_main.h"
#include "engine/view/grid_transform.h"
#include "engine/view/mouse.h"
#include "engine/view/popup_edit.h"
#include "engine/view/view_loop.h"
#include "gui/main/clipboard.h"
#include "gui/main/engine_park.h"
#include "gui/main/handover.h"
#include "gui/main/images.h"
#include "gui/main/menu_bar.h"
#include "gui/main/routing.h"
#include "gui/main/sim_frame.h"
#include "platform/model_lock.h"
#include "platform/web_launch.h"

namespace {

// The wait of Apply for a stopped operation looks at the engine this often.
constexpr int kStopPollMs = 5;

// The stop handshake of a control that starts or changes a long operation:
// while one runs (g_stop 0), or one was asked for and has not begun, the
// control only stops it; the engine drops requests stored meanwhile. A
// frame's own evaluation of its path is no operation to stop. False when it
// only stopped.
bool engine_idle_or_stop() { return !start_control_stops_operation(); }

// An operation stopped by the stop controls' stop (turns: the engine's view
// turns counted before it), and the engine parked once it is back in its
// view loop: the stop is raised again should the operation clear it as it
// goes on (never over a frame's own evaluation of its path, which is no
// operation), and the engine is given what it hands to the GUI meanwhile,
// as the close path does. Null, with the busy line in the log, when the
// engine does not come back within ENGINE_CLOSE_WAIT_MS.
std::unique_ptr<EnginePark> park_after_stop(uint32_t turns) {
  // The GUI thread holds the engine already (a handler that parked it).
  if (platform::model_held()) return std::make_unique<EnginePark>(EnginePark::kQuery);
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(ENGINE_CLOSE_WAIT_MS);
  for (;;) {
    if (g_stop == 0 && g_frame_evaluating == 0) g_stop = 1;
    if (g_view_turns != turns) {
      auto park = std::make_unique<EnginePark>(EnginePark::kQuery);
      if (*park) return park;
    }
    if (Clock::now() >= deadline) break;
    gui_handover().drain();
    std::this_thread::sleep_for(std::chrono::milliseconds(kStopPollMs));
  }
  log_text(ENGINE_BUSY_TEXT, 3);
  return nullptr;
}

// Undo and Redo store their request first and stop a running operation.
void request_and_stop(int request) {
  g_request = request;
  stop_long_operation();
}

// The engine's command that reads a paste of the id's kind.
int paste_command(int id) {
  switch (id) {
    case ID_PASTE_GRID:
      return CMD_PASTE_GRID;
    case ID_PASTE_SETS:
      return CMD_PASTE_SETS;
    case ID_PASTE_RIBBON:
      return CMD_PASTE_RIBBON;
    case ID_PASTE_NRCZT:
      return CMD_PASTE_NRCZT;
    case ID_PASTE_EUREKA:
      return CMD_PASTE_EUREKA;
    case ID_PASTE_EUREKA_ASIS:
      return CMD_PASTE_EUREKA_ASIS;
    case ID_ADD_EUREKA:
      return CMD_ADD_EUREKA;
    case ID_ADD_EUREKA_ASIS:
      return CMD_ADD_EUREKA_ASIS;
    default:
      return CMD_NICE_LOOP;
  }
}

void clear_user_marks(int bits) {
  g_clear_mark_bits = bits;
  g_request = REQ_CLEAR_USER_MARKS;
}

// A text of the preference record (Latin-1, possibly without its zero).
std::string record_text(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

}  // namespace

// ---- The command table ------------------------------------------------------------------------

void SimFrame::OnCommand(wxCommandEvent& event) {
  if (route_stops(Route::kFrameCommand)) return;
  // Before the engine thread runs its loop nothing happens, not even the tail.
  if (g_engine_running == 0) return;

  switch (event.GetId()) {
    case ID_STOP:
      stop_long_operation();
      break;
    case ID_RESTORE_ORIGINAL:
      g_request = REQ_RESTORE_ORIGINAL;
      break;
    case ID_REMOVE_LINKS:
      g_request = REQ_REMOVE_LINKS;
      break;
    case ID_ALL_ELIMS:
      g_request = REQ_ALL_ELIMS;
      break;
    case ID_EDIT_GROUP:
      end_cover_group_edit(REQ_EDIT_GROUP);
      break;
    case ID_EDIT_ALL_GROUPS:
      end_cover_group_edit(REQ_EDIT_ALL_GROUPS);
      break;
    case ID_RETURN_TO_EDIT:
      end_cover_group_edit(REQ_END_GROUP_EDIT);
      break;
    case ID_CONVERT_TRUTHS:
      g_command = CMD_CONVERT_TRUTHS;
      break;
    case ID_BASE_COVER:
      g_request = REQ_BASE_COVER;
      break;
    case ID_BACKTRACK:
      g_command = CMD_BACKTRACK;
      break;
    case ID_BACKTRACK_SAVE:
      g_command = CMD_BACKTRACK_SAVE;
      break;
    case ID_QUICK_EDIT:
      g_command = CMD_QUICK_EDIT;
      break;
    case ID_CLEAR_AND_EDIT:
      g_command = CMD_NEW_EDIT;
      break;
    case ID_EDITOR_SAVE:
      g_command = CMD_EDIT_SAVE;
      break;
    case ID_EDITOR_ABORT:
      g_command = CMD_EDIT_ABORT;
      break;
    case ID_EDITOR_ADD:
      g_command = CMD_EDIT_ADD_CANDS;
      break;
    case ID_APPLY: {
      // Nothing while the solver window shows its own steps.
      if (g_solver_window_open) break;
      // While an operation runs, or one asked for is about to begin, it is
      // stopped with the stop controls' stop, and its result is written in
      // once the engine has left it; the engine then gets no rebuild. A
      // frame's own evaluation of its path is no operation: it is waited out.
      const uint32_t turns = g_view_turns;
      const bool running = stop_long_operation();
      std::unique_ptr<EnginePark> park = running ? park_after_stop(turns) : std::make_unique<EnginePark>();
      if (!park || !*park) break;
      // The grid before the change becomes an undo state, then the current
      // result is written into the grid.
      push_undo(1, 1);
      apply_result();
      if (!running) g_request = REQ_REBUILD;
      break;
    }
    case ID_STOP_ONLY:
      request_stop();
      g_stop = 1;
      break;
    case ID_SINGLES:
      g_request = REQ_SINGLES;
      break;
    case ID_BATCH:
      if (engine_idle_or_stop()) post_user_request(REQ_BATCH);
      break;
    case ID_COPY_SOLUTION:
      copy_logic_to_clipboard(1);
      break;
    case ID_COPY_SOLUTION_LONG:
      copy_logic_to_clipboard(2);
      break;
    case ID_COPY_SOLUTION_OTHER:  // no route reaches it
      copy_logic_to_clipboard(3);
      break;
    case ID_COPY_DIAGRAM_NRC:
    case ID_COPY_DIAGRAM_RCN:
    case ID_COPY_DIAGRAM_SYMBOLS:
      copy_logic_to_clipboard(5 + event.GetId() - ID_COPY_DIAGRAM_NRC);
      break;
    case ID_TRANSPOSE:
      // transpose_all asks for the re-evaluation itself.
      if (EnginePark park; park) transpose_all();
      break;
    case ID_NEW_PATH:
      // The new path asks for its own evaluation (CMD_REEVAL).
      if (EnginePark park; park) new_path(1);
      break;
    case ID_REEVAL:
      if (engine_idle_or_stop()) g_command = CMD_REEVAL;
      break;
    case ID_PASTE_GRID:
    case ID_PASTE_SETS:
    case ID_PASTE_RIBBON:
    case ID_PASTE_NRCZT:
    case ID_PASTE_EUREKA:
    case ID_PASTE_EUREKA_ASIS:
    case ID_ADD_EUREKA:
    case ID_ADD_EUREKA_ASIS:
    case ID_PASTE_NICE_LOOP:
      // The command only for a text the paste took.
      if (paste_clipboard(0) != 0) g_command = paste_command(event.GetId());
      break;
    case ID_COPY_PUZZLE:
    case ID_COPY_PM_GRID:
    case ID_COPY_PM_AND_PUZZLE:
      copy_puzzle_to_clipboard(1 + event.GetId() - ID_COPY_PUZZLE);
      break;
    case ID_SAVE_IMAGE_BORDER:
    case ID_SELECT_REGION:
    case ID_LAST_REGION:
    case ID_SAVE_IMAGE:
      // A missing images folder is asked for first; without one nothing
      // more happens.
      if (!images_folder_ready(this)) break;
      if (event.GetId() == ID_SELECT_REGION) {
        // The region is set with the mouse and saved at the next right press.
        if (EnginePark park; park) start_rubber_band();
      } else {
        save_grid_image(this, event.GetId() == ID_SAVE_IMAGE ? 2 : event.GetId() == ID_SAVE_IMAGE_BORDER ? 3 : 4);
      }
      break;
    case ID_REMOVE_ASSUMPTIONS:
      if (EnginePark park; park) {
        assume_marked(9);
        enable_remove_assumptions(0);
      }
      break;
    case ID_TOGGLE_ASSUMES:
      g_command = CMD_TOGGLE_ASSUMES;
      enable_remove_assumptions(1);
      break;
    case ID_ASSUME_TRUE:
    case ID_ASSUME_FALSE:
    case ID_DONT_ASSUME:
      if (EnginePark park; park) {
        assume_marked(event.GetId() == ID_ASSUME_TRUE ? 1 : event.GetId() == ID_ASSUME_FALSE ? -1 : 0);
        enable_remove_assumptions(1);
      }
      break;
    case ID_CLEANUP_BUFFER:
      g_request = REQ_CLEANUP_BUFFER;
      break;
    case ID_GOTO_URL:
      open_puzzle_url();
      break;
    case ID_SET_BROWSER:
      edit_browser_setting(this);
      break;
    case ID_SWAP_PATH_BASE:
      if (EnginePark park; park) {
        swap_path_base();
        g_redraw = 1;
        g_command = CMD_REEVAL;
      }
      break;
    case ID_CLEAR_CELL_COLOURS:
      g_request = REQ_CLEAR_CELL_COLOURS;
      break;
    case ID_CLEAR_ALL_MARKS:
      clear_user_marks(12);
      break;
    case ID_CLEAR_RED_MARKS:
      clear_user_marks(4);
      break;
    case ID_CLEAR_BLUE_MARKS:
      clear_user_marks(8);
      break;
    case ID_CLEAR_CAND_MARKS:
      g_request = REQ_CLEAR_CAND_MARKS;
      break;
    case ID_NEW_PUZZLE:
      // While the batch loop runs the button only ends its reports.
      if (g_batch_mode != 0) {
        g_batch_mode = 0;
        break;
      }
      if (engine_idle_or_stop()) {
        g_grid_status = 0;
        post_user_request(REQ_NEW_PUZZLE);
      }
      break;
    case ID_UNDO:
      request_and_stop(REQ_UNDO);
      break;
    case ID_REDO:
      request_and_stop(REQ_REDO);
      break;
    default:
      break;
  }

  // The tail of every row, and of an id without one: the click marks go
  // (parked as a query: skipped quietly while an operation runs), and the
  // keyboard goes back to the main frame.
  if (EnginePark park(EnginePark::kQuery); park) clear_marks(3);
  SetFocus();
}

// ---- The browser ------------------------------------------------------------------------------

void edit_browser_setting(wxWindow* parent) {
  const std::string start = (g_defs.settings & PREF_BROWSER) ? record_text(g_defs.browser, sizeof g_defs.browser)
                                                              : std::string(platform::kDesktopOpener);
  wxTextEntryDialog dialog(parent, kBrowserMessage, kBrowserCaption, wxString(start.c_str(), wxConvISO8859_1),
                           wxOK | wxCANCEL);
  dialog.SetSize(wxSize(400, dialog.GetSize().y));
  if (dialog.ShowModal() != wxID_OK) return;
  const wxString answer = dialog.GetValue();
  if (answer.length() > static_cast<size_t>(BROWSER_PATH_MAX)) {
    log_text(kBrowserTooLong, 3);
    return;
  }
  // The record keeps 8-bit text: a name it cannot hold is not stored.
  const wxScopedCharBuffer bytes = answer.mb_str(wxConvISO8859_1);
  if (!answer.empty() && bytes.length() == 0) return;
  std::memset(g_defs.browser, 0, sizeof g_defs.browser);
  std::memcpy(g_defs.browser, bytes.data(), bytes.length());
  g_defs.settings |= PREF_BROWSER;
}

// ---- The web address --------------------------------------------------------------------------

int open_puzzle_url() {
  // A load rewrites the address: it is copied with the engine parked.
  char address[PUZZLE_URL_SIZE] = {};
  {
    EnginePark park;
    if (!park) return 0;
    std::memcpy(address, g_puzzle_url, sizeof address - 1);
  }
  std::string checked;
  switch (platform::check_web_address(address, checked)) {
    case platform::WebAddressCheck::kNone:
      log_text(kNoUrl, 3);
      return 0;
    case platform::WebAddressCheck::kInvalid:
      log_text(kInvalidUrl, 3);
      return 0;
    case platform::WebAddressCheck::kUsable:
      break;
  }
  const std::string browser = (g_defs.settings & PREF_BROWSER)
                                  ? platform::latin1_to_utf8(record_text(g_defs.browser, sizeof g_defs.browser))
                                  : std::string(platform::kDesktopOpener);
  if (platform::launch_program(browser, checked)) return 1;
  // The browser could not be started (a name not on the path, a file that
  // is no program): said, with the address it was to open.
  log_text(("Goto URL failed: " + browser + " could not be started for " + checked + "\n").c_str(), 3);
  return 0;
}
