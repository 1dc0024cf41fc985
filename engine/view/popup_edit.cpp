#include "engine/view/popup_edit.h"

#include <cstring>

#include "engine/gui_api.h"
#include "engine/model/cans.h"
#include "engine/model/defs.h"
#include "engine/model/edit_ops.h"
#include "engine/model/grid.h"
#include "engine/model/grid_eval.h"
#include "engine/model/marks.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/model/record_clipboard.h"
#include "engine/model/results.h"
#include "engine/model/undo.h"
#include "engine/view/view_control.h"

namespace {

bool candidates_hidden() { return (g_style_flags & STYLE_HIDE_CANDS) != 0; }
// The flat board with the candidates hidden: the candidate edits stand aside.
bool pencil_board() { return !g_view3d && candidates_hidden(); }

bool game_mode() { return (g_defs.settings & PREF_GAME_MODE) && g_solution_count == 1; }

// The hovered candidate, or -1 when its fields are out of range.
int hovered() {
  const int row = g_hover_row, col = g_hover_col, digit = g_hover_digit;
  if (row < 0 || row > 8 || col < 0 || col > 8 || digit < 0 || digit > 8) return -1;
  return cand_index(row, col, digit);
}

bool hovered_open() {
  const int c = hovered();
  return c >= 0 && cube_open(g_cube[c]);
}

int solution_digit(int row, int col) { return g_solution[row * 9 + col]; }

// Calls f(candidate) for every marked candidate in column, row, digit order.
template <class F>
void for_marked_cands(F&& f) {
  for (int col = 0; col < 9; col++)
    for (int row = 0; row < 9; row++)
      for (int digit = 0; digit < 9; digit++) {
        const int c = cand_index(row, col, digit);
        if (g_marked_cands[c]) f(c);
      }
}

// A candidate removed from the grid with its result mark and its selection.
void remove_cand(int c) {
  g_cube[c] = CUBE_ELIMINATED;
  g_result_marks[c] = 0;
  g_marked_cands[c] = 0;
}

void set_colour(int cell, int colour) {
  g_cell_colours[cell] = static_cast<uint8_t>((g_cell_colours[cell] & 0xf0) | (colour & 0x0f));
}
int colour_of(int cell) { return g_cell_colours[cell] & 0x0f; }

// A hatch stroke over one cell: its colour, or the overlap colour where it
// meets another.
void hatch_cell(int cell, int colour) {
  const int now = colour_of(cell);
  set_colour(cell, now != 0 && now != colour ? HATCH_OVERLAP_COLOUR : colour);
}

}  // namespace

void assign_digit() {
  const int c = hovered();
  if (c < 0) return;
  if (!cube_open(g_cube[c])) {
    if (candidates_hidden()) log_text("Impossible Digit\n", 3);
    return;
  }
  push_undo(1, 1);
  // The cell's other bytes are left for the rebuild.
  g_cube[c] = CUBE_VALUE;
  drop_cand_sets(c);
  g_redraw = 1;
  g_command = CMD_REEVAL;
  const int row = g_hover_row, col = g_hover_col, digit = g_hover_digit;
  log_printf(1, "Assign r%dc%d=%d\n", row + 1, col + 1, digit + 1);
  if (game_mode() && digit + 1 != solution_digit(row, col)) log_text("Wrong Digit...\n", 3);
}

void remove_given() {
  const int c = hovered();
  if (c < 0) return;
  if (candidates_hidden()) {
    // A pencil edit: no undo state and no rebuild, so the title and the
    // marks follow the grid here (a value of a grid without givens taken).
    g_cube[c] = CUBE_OPEN;
    g_redraw = 1;
    grid_record_update();
    return;
  }
  if (cube_open(g_cube[c])) return;
  push_undo(1, 1);
  g_command = CMD_REEVAL;
  g_cube[c] = CUBE_OPEN;
}

void clear_candidate(int mode) {
  if (pencil_board() || !hovered_open()) return;
  const int c = hovered();
  if (mode == 1) {
    g_cube[c] ^= CUBE_CAND_MARK;
    g_redraw = 1;
    return;
  }
  push_undo(1, 1);
  remove_cand(c);
  const int row = g_hover_row, col = g_hover_col, digit = g_hover_digit;
  log_printf(4, "Clear Candidate %dr%dc%d\n", digit + 1, row + 1, col + 1);
  if (game_mode() && digit + 1 == solution_digit(row, col)) log_text("Wrong Candidate...\n", 3);
  g_command = CMD_REEVAL;
}

void marked_cands_op(int type) {
  if (type < 0 || type > 2 || pencil_board() || !hovered_open()) return;
  if (type != 1) push_undo(1, 1);
  for_marked_cands([type](int c) {
    if (type == 0)
      remove_cand(c);
    else if (type == 1)
      g_cube[c] ^= CUBE_CAND_MARK;
    else
      g_cube[c] ^= CUBE_UR_NODE;
  });
  if (type == 1)
    g_redraw = 1;
  else
    g_command = CMD_REEVAL;
}

void vset_op(int type) {
  if (type < 0 || type > 3 || pencil_board() || !hovered_open()) return;
  push_undo(1, 1);
  if (type == 0) {
    g_cube[hovered()] ^= CUBE_VSET;
  } else if (type == 3) {
    for (uint8_t& b : g_cube) b &= static_cast<uint8_t>(~CUBE_UR_NODE);
  } else {
    for (uint8_t& b : g_cube) b &= static_cast<uint8_t>(~CUBE_VSET);
    if (type == 1)
      for_marked_cands([](int c) {
        g_cube[c] |= CUBE_VSET;
        g_marked_cands[c] = 0;
      });
  }
  g_command = CMD_REEVAL;
}

int clear_eliminations(int apply) {
  constexpr uint8_t ELIMINATED = RESULT_ELIM | RESULT_INNER_ELIM;
  if (!hovered_open() || !(g_result_flags[hovered()] & ELIMINATED)) return 0;
  if (apply) push_undo(1, 1);
  int count = 0;
  for (int c = 0; c < NCANDS; c++) {
    if (!cube_open(g_cube[c]) || !(g_result_flags[c] & ELIMINATED)) continue;
    count++;
    if (apply) remove_cand(c);
  }
  g_command = CMD_REEVAL;
  return count;
}

void mark_cells(int colour) {
  for (int cell = 0; cell < 81; cell++)
    if (g_marked_cells[cell]) set_colour(cell, colour);
  g_redraw = 1;
}

void unmark_cells() { mark_cells(0); }

void unmark_colour() {
  const int row = g_hover_row, col = g_hover_col;
  if (row < 0 || row > 8 || col < 0 || col > 8) return;
  const int k = colour_of(col * 9 + row);
  if (k == 0) return;
  for (int cell = 0; cell < 81; cell++)
    if (colour_of(cell) == k) set_colour(cell, 0);
  g_redraw = 1;
}

void mark_hatch(int colour) {
  for (int cell = 0; cell < 81; cell++) {
    if (!g_marked_cells[cell]) continue;
    const int col = cell / 9, row = cell % 9;
    const int box_col = col / 3 * 3, box_row = row / 3 * 3;
    for (int i = 0; i < 9; i++) {
      hatch_cell(i * 9 + row, colour);  // the row
      hatch_cell(col * 9 + i, colour);  // the column
      hatch_cell((box_col + i % 3) * 9 + box_row + i / 3, colour);
    }
  }
  g_redraw = 1;
}

void assume_marked(int kind) {
  if (pencil_board()) return;
  if (kind == 9) {
    clear_assumptions();
    std::memset(g_marked_cands, 0, sizeof g_marked_cands);
  } else {
    // Kind 0 only lets the marks go; an assumption already made stays.
    for_marked_cands([kind](int c) {
      if (kind != 0) set_assume(c, kind);
      g_marked_cands[c] = 0;
    });
  }
  g_command = CMD_REEVAL;
}
