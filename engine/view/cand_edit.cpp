#include "engine/view/cand_edit.h"

#include <algorithm>
#include <cstring>

#include "engine/gui_api.h"
#include "engine/logic/step_history.h"
#include "engine/model/defs.h"
#include "engine/model/edit_ops.h"
#include "engine/model/engine_state.h"
#include "engine/model/grid.h"
#include "engine/model/grid_eval.h"
#include "engine/model/marks.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/record_clipboard.h"
#include "engine/model/undo.h"
#include "engine/view/board.h"
#include "engine/view/palette.h"
#include "engine/view/path_display.h"
#include "engine/view/view_control.h"
#include "platform/engine_thread.h"
#include "platform/model_lock.h"

int g_edit_state_colours[3] = {0, EDIT_VALUE_COLOUR, EDIT_OPEN_COLOUR};

namespace {

// What the mode keeps of the surroundings it changes.
int g_saved_marker_style = 0;
int g_saved_track_skew = 0;
uint16_t g_saved_settings = 0;

const EngineState kState{g_edit_state_colours, g_saved_marker_style, g_saved_settings, g_saved_track_skew};

constexpr int KEY_ESC = 27;
constexpr int IDLE_SLEEP_MS = 1;
constexpr int BOARD_INSET = 60;

// The candidate drawn in the hover colour, or none (cand 0).
struct Hovered {
  int col = -1, row = -1, cand = 0;
  bool operator==(const Hovered&) const = default;
};

int state_colour(int col, int row, int cand) {
  const int state = g_cube[cand_index(row, col, cand - 1)] & CUBE_STATE_MASK;
  return g_edit_state_colours[std::min(state, 2)];
}

// One board image handed to the GUI; the mode goes on once it is drawn (and,
// with buttons, once the mouse buttons are up).
void present(bool buttons) { present_board_wait(buttons ? 1 : 0); }

// Every byte that is not a value opened, the values' peers removed, the
// grid shown and judged.
void add_candidates() {
  for (uint8_t& b : g_cube)
    if ((b & CUBE_STATE_MASK) != CUBE_VALUE) b |= CUBE_OPEN;
  apply_singles(0);
  draw_all_cells(0);
  present(true);
  eval_grid(9);
}

// A left click: the cell's value goes, then the candidate is switched.
void left_click(int col, int row, int cand) {
  bool value_removed = false;
  for (int d = 0; d < 9; d++) {
    uint8_t& b = g_cube[cand_index(row, col, d)];
    if ((b & CUBE_STATE_MASK) == CUBE_VALUE) {
      b = CUBE_ELIMINATED;
      value_removed = true;
    }
  }
  uint8_t& b = g_cube[cand_index(row, col, cand - 1)];
  b = cube_open(b) ? CUBE_ELIMINATED : CUBE_OPEN;
  draw_all_cells(value_removed ? 1 : 0);
  present(true);
}

// A right click: the cell emptied and the candidate placed, unless it was the
// value already.
void right_click(int col, int row, int cand) {
  const int c = cand_index(row, col, cand - 1);
  const bool was_value = (g_cube[c] & CUBE_STATE_MASK) == CUBE_VALUE;
  for (int d = 0; d < 9; d++) g_cube[cand_index(row, col, d)] = CUBE_ELIMINATED;
  if (!was_value) g_cube[c] = CUBE_VALUE;
  draw_all_cells(1);
  present(true);
}

// A digit key: all 81 candidates of the digit open when few of them are, else
// all gone (values of the digit included).
void switch_digit(int digit) {
  int open = 0;
  for (int cell = 0; cell < 81; cell++)
    if (g_cube[cell * 9 + digit] == CUBE_OPEN) open++;
  const uint8_t to = open <= EDIT_DIGIT_ON_LIMIT ? CUBE_OPEN : CUBE_ELIMINATED;
  for (int cell = 0; cell < 81; cell++) g_cube[cell * 9 + digit] = to;
  draw_all_cells(1);
  present(true);
}

// The hover highlight follows the mouse: the candidate left is drawn again in
// its state colour, the new one in the hover colour. False when the hit is
// not a candidate.
bool follow_hover(Hovered& last, const Hovered& now) {
  if (now.col < 0) {
    if (last.cand != 0) {
      draw_cell(last.col, last.row, last.cand, state_colour(last.col, last.row, last.cand));
      present(false);
      last = Hovered{};
    }
    return false;
  }
  if (now.cand < 1) {
    log_printf(2, "CAND=%d \n", now.cand);
    return false;
  }
  if (now.cand > 9) {
    log_text("CAND 9+\n", 1);
    return false;
  }
  if (now == last) return true;
  if (last.cand != 0) {
    draw_cell(last.col, last.row, last.cand, state_colour(last.col, last.row, last.cand));
    present(false);
  }
  draw_cell(now.col, now.row, now.cand, EDIT_HOVER_COLOUR);
  present(false);
  last = now;
  return true;
}

// What the mode found at its start, for an abort to put back.
struct Entry {
  int stored = 0;  // the start stored an undo state
  uint8_t cube[NCANDS];
  uint8_t game_marks[81];
  uint8_t solution[81];
  uint8_t cell_colours[81];
  int givens[9];
  uint32_t serial = 0;
};

void keep_entry(Entry& e) {
  std::memcpy(e.cube, g_cube, sizeof e.cube);
  std::memcpy(e.game_marks, g_game_marks, sizeof e.game_marks);
  std::memcpy(e.solution, g_solution, sizeof e.solution);
  std::memcpy(e.cell_colours, g_cell_colours, sizeof e.cell_colours);
  std::memcpy(e.givens, g_givens, sizeof e.givens);
  e.serial = g_state_serial;
}

// An abort: the grid and the logic as the mode found them, and the undo ring
// as before the mode's own undo state, so that Redo offers nothing new. The
// logic comes back from the ring's newest state (equal to the state at the
// start, whether the start stored it or found it stored); the grid comes
// back exactly, with the marks the ring does not compare.
void abort_edit(const Entry& e) {
  take_back_change(e.stored);
  std::memcpy(g_cube, e.cube, sizeof e.cube);
  std::memcpy(g_game_marks, e.game_marks, sizeof e.game_marks);
  std::memcpy(g_solution, e.solution, sizeof e.solution);
  std::memcpy(g_cell_colours, e.cell_colours, sizeof e.cell_colours);
  std::memcpy(g_givens, e.givens, sizeof e.givens);
  g_state_serial = e.serial;
}

enum class Exit { kStay, kLeave, kAbort };

// The three ways out by command word; the word is cleared.
Exit edit_command() {
  const int cmd = g_command;
  if (cmd & CMD_EDIT_ABORT) {
    g_command = 0;
    return Exit::kAbort;
  }
  if (cmd & CMD_EDIT_SAVE) {
    g_command = 0;
    eval_grid(9);
  } else if (cmd & CMD_EDIT_ADD_CANDS) {
    g_command = 0;
    add_candidates();
  } else {
    return Exit::kStay;
  }
  return Exit::kLeave;
}

// A key from the mailbox, when there is one.
Exit edit_key(bool* busy) {
  if (g_key == 0) return Exit::kStay;
  *busy = true;
  const int ch = edit_key_code(wait_key());
  if (ch >= '1' && ch <= '9') {
    switch_digit(ch - '1');
    return Exit::kStay;
  }
  if (ch == KEY_ESC) return Exit::kAbort;
  if (ch == 's') {
    eval_grid(9);
  } else if (ch == 'S') {
    add_candidates();
  } else {
    return Exit::kStay;
  }
  return Exit::kLeave;
}

}  // namespace

int edit_key_code(int ch) {
  if (ch == 13 || ch == 10) return (g_modifiers & MOD_SHIFT) ? 'S' : 's';
  if (ch >= '1' && ch <= '9') return ch;
  if (ch == KEY_ESC) return KEY_ESC;
  return 0;
}

int cand_edit_hit(int* col, int* row) { return cand_edit_hit_at(g_mouse_x, g_mouse_y, col, row); }

int cand_edit_hit_at(int panel_x, int panel_y, int* col, int* row) {
  const int pitch = 4 * g_cell_size;
  const int half = g_board_size / 2;
  const int x = panel_x + g_view_left - half - g_display_x + BOARD_INSET;
  const int y = panel_y + g_view_top - half - g_display_y + BOARD_INSET;
  const int c = pitch > 0 && x >= 0 && x / pitch <= 8 ? x / pitch : -1;
  const int r = pitch > 0 && y >= 0 && y / pitch <= 8 ? y / pitch : -1;
  if (c < 0 || r < 0) {
    *col = *row = -1;
    return 0;
  }
  *col = c;
  *row = r;
  const int sx = std::min(3 * (x - c * pitch) / pitch, 2);
  const int sy = std::min(3 * (y - r * pitch) / pitch, 2);
  return 3 * sy + sx + 1;
}

void cand_edit_mode(int on) {
  if (on) {
    g_cand_edit_on = 1;
    g_saved_marker_style = g_cand_marker_style;
    g_cand_marker_style = 0;
    g_saved_track_skew = g_track_skew;
    g_track_skew = 0;
    g_saved_settings = g_defs.settings;
    g_defs.settings &= static_cast<uint16_t>(~PREF_SIZE_A);
    disable_toolbar_buttons(EDIT_TOOLBAR_MASK);
    enable_top_menus(0xfff, EDIT_TOP_MENUS);
  } else {
    g_cand_edit_on = 0;
    enable_toolbar_buttons(EDIT_TOOLBAR_MASK);
    // The mask turns Undo on whatever the undo ring holds, and the GUI kept
    // Undo and Redo off while the mode ran: both show the ring's state again.
    enable_undo(g_undo_enabled);
    enable_redo(g_redo_enabled);
    path_changed();
    enable_top_menus(0xfff, 0xfff);
    g_defs.settings = g_saved_settings;
    g_track_skew = g_saved_track_skew;
    g_cand_marker_style = g_saved_marker_style;
  }
  enable_cand_edit_menu(on);
  select_canvas(on);
  make_palette();
  g_redraw = 1;
}

void cand_edit(int clear) {
  g_edit_state_colours[0] = ((g_background >> 1) + g_background_dark) >> 1;
  // The presses from here on that the GUI gives the mode are its clicks.
  uint32_t presses_seen = g_mouse_presses.load(std::memory_order_acquire);
  cand_edit_mode(1);
  Entry entry;
  keep_entry(entry);
  // The undo state of the change the mode makes (an abort takes it back).
  // A new grid is entered by hand: it has no givens (the cleared puzzle's
  // would be restored over it, and its copies would carry them), and it is
  // another puzzle than the record loaded from here on (a save into that
  // record asks first), until an abort brings the puzzle back.
  if (clear) {
    entry.stored = clear_all_logic(0);
    std::memset(g_cube, 0, sizeof g_cube);
    clear_givens();
  } else {
    entry.stored = push_undo(1, 1);
  }
  paint_cells(1);
  draw_all_cells(1);
  present(false);

  g_mouse_buttons = 0;
  Hovered last;
  bool aborted = false;
  for (;;) {
    if (platform::engine_quit_requested()) break;
    bool busy = false;
    Hovered now;
    now.cand = cand_edit_hit(&now.col, &now.row);
    follow_hover(last, now);
    // Each press is a click of its own, at its own place, in order, and
    // every press that came is taken before a key or a command: a quick one
    // whose button is up again before this turn looks (while the turn drew
    // the hover, or on a busy machine) is a click all the same. A press made
    // while another button was held is none (a click acts once the buttons
    // are up), nor are the buttons held alone.
    int buttons = 0, press_x = 0, press_y = 0;
    while (take_press(&presses_seen, &press_x, &press_y, &buttons)) {
      if ((buttons & MOUSE_PRESS_TO_EDITOR) == 0) continue;
      buttons &= ~MOUSE_PRESS_TO_EDITOR;
      if (buttons != MOUSE_LEFT && buttons != MOUSE_RIGHT) continue;
      Hovered at;
      at.cand = cand_edit_hit_at(press_x, press_y, &at.col, &at.row);
      if (at.col < 0 || at.row < 0 || at.cand < 1 || at.cand > 9) continue;
      if (buttons == MOUSE_LEFT)
        left_click(at.col, at.row, at.cand);
      else
        right_click(at.col, at.row, at.cand);
      busy = true;
    }
    Exit exit = edit_command();
    if (exit == Exit::kStay) exit = edit_key(&busy);
    if (exit == Exit::kAbort) {
      abort_edit(entry);
      aborted = true;
    }
    if (exit != Exit::kStay) break;
    // A whole board drawn again has lost the hover highlight: the next turn
    // draws it anew. A turn with nothing to do sleeps.
    if (busy)
      last = Hovered{};
    else
      engine_sleep(IDLE_SLEEP_MS);
  }

  paint_cells(1);
  cand_edit_mode(0);
  // A grid cleared and entered anew is a new puzzle: the solver's history
  // starts again from it, and, as a pasted one, it is no record of the
  // puzzle file.
  if (clear && !aborted) {
    restart_step_history();
    detach_from_record();
  }
  clean_busets();
  draw_board_canvas(0);
  present_board();
  g_command = CMD_REEVAL;
}
