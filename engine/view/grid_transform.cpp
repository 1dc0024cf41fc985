#include "engine/view/grid_transform.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <utility>

#include "engine/gui_api.h"
#include "engine/logic/step_history.h"
#include "engine/model/aur_sets.h"
#include "engine/model/edit_ops.h"
#include "engine/model/engine_state.h"
#include "engine/model/grid.h"
#include "engine/model/grid_eval.h"
#include "engine/model/marks.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/record_clipboard.h"
#include "engine/model/search_state.h"
#include "engine/model/undo.h"
#include "engine/view/mouse.h"

uint16_t g_set_perm[MAPPED_SETS];
int g_step_replay = 0;

namespace {

const EngineState kState{g_set_perm, g_step_replay};

constexpr int ROW_SETS = 0;
constexpr int COL_SETS = 81;
constexpr int CELL_SETS = 162;
constexpr int BOX_SETS = 243;

void identity_perm() {
  for (int s = 0; s < MAPPED_SETS; s++) g_set_perm[s] = static_cast<uint16_t>(s);
}

void swap_perm(int a, int b) { std::swap(g_set_perm[a], g_set_perm[b]); }

int cand(int row, int col, int digit) { return row * 81 + col * 9 + digit; }

// The corners of every unique rectangle: a row (column) equal to a or b
// becomes the other one.
void swap_corner_values(uint8_t (&values)[2], int a, int b) {
  for (uint8_t& v : values) {
    if (v == a)
      v = static_cast<uint8_t>(b);
    else if (v == b)
      v = static_cast<uint8_t>(a);
  }
}

int aur_records() { return std::clamp(g_aur_count, 0, MAX_AURS); }

// The stored givens moved as the grid: move(digits) rearranges the 81.
template <class Move>
void move_givens(Move move) {
  uint8_t digits[81];
  givens_to_digits(digits);
  move(digits);
  givens_from_digits(digits);
}

void exchange_rows(int ra, int rb) {
  for (int c = 0; c < 9; c++)
    for (int d = 0; d < 9; d++) std::swap(g_cube[cand(ra, c, d)], g_cube[cand(rb, c, d)]);
  if (!g_step_replay) {
    move_givens([ra, rb](uint8_t* g) { std::swap_ranges(g + ra * 9, g + ra * 9 + 9, g + rb * 9); });
    for (int c = 0; c < 9; c++) {
      std::swap(g_solution[ra * 9 + c], g_solution[rb * 9 + c]);  // row-major
      std::swap(g_cell_colours[c * 9 + ra], g_cell_colours[c * 9 + rb]);  // column-major
      std::swap(g_game_marks[c * 9 + ra], g_game_marks[c * 9 + rb]);
    }
    for (int k = 0; k < aur_records(); k++) swap_corner_values(g_aur_sets[k].rows, ra, rb);
  }
  for (int d = 0; d < 9; d++) swap_perm(ROW_SETS + ra * 9 + d, ROW_SETS + rb * 9 + d);
  for (int c = 0; c < 9; c++) swap_perm(CELL_SETS + ra * 9 + c, CELL_SETS + rb * 9 + c);
}

void exchange_cols(int ca, int cb) {
  for (int r = 0; r < 9; r++)
    for (int d = 0; d < 9; d++) std::swap(g_cube[cand(r, ca, d)], g_cube[cand(r, cb, d)]);
  if (!g_step_replay) {
    move_givens([ca, cb](uint8_t* g) {
      for (int r = 0; r < 9; r++) std::swap(g[r * 9 + ca], g[r * 9 + cb]);
    });
    for (int r = 0; r < 9; r++) {
      std::swap(g_solution[r * 9 + ca], g_solution[r * 9 + cb]);
      std::swap(g_cell_colours[ca * 9 + r], g_cell_colours[cb * 9 + r]);
      std::swap(g_game_marks[ca * 9 + r], g_game_marks[cb * 9 + r]);
    }
    for (int k = 0; k < aur_records(); k++) swap_corner_values(g_aur_sets[k].cols, ca, cb);
  }
  for (int d = 0; d < 9; d++) swap_perm(COL_SETS + ca * 9 + d, COL_SETS + cb * 9 + d);
  for (int r = 0; r < 9; r++) swap_perm(CELL_SETS + r * 9 + ca, CELL_SETS + r * 9 + cb);
}

void exchange_box_sets(int box_a, int box_b) {
  for (int d = 0; d < 9; d++) swap_perm(BOX_SETS + box_a * 9 + d, BOX_SETS + box_b * 9 + d);
}

// Rows ra and rb, or, in different bands, their whole bands.
void exchange_row_lines(int ra, int rb) {
  const int band_a = ra / 3, band_b = rb / 3;
  if (band_a == band_b) {
    exchange_rows(ra, rb);
    return;
  }
  for (int t = 0; t < 3; t++) exchange_rows(3 * band_a + t, 3 * band_b + t);
  for (int j = 0; j < 3; j++) exchange_box_sets(3 * band_a + j, 3 * band_b + j);
}

void exchange_col_lines(int ca, int cb) {
  const int stack_a = ca / 3, stack_b = cb / 3;
  if (stack_a == stack_b) {
    exchange_cols(ca, cb);
    return;
  }
  for (int t = 0; t < 3; t++) exchange_cols(3 * stack_a + t, 3 * stack_b + t);
  for (int band = 0; band < 3; band++) exchange_box_sets(3 * band + stack_a, 3 * band + stack_b);
}

// A bitset through g_set_perm; the virtual sets' bits are dropped.
void remap_sets(SetBits& bits) {
  SetBits out;
  setbits_zero(out);
  for (int s = 0; s < MAPPED_SETS; s++)
    if (setbits_test(bits, s)) setbits_set(out, g_set_perm[s]);
  bits = out;
}

bool in_pool(const SetBits* bits) {
  const std::less<const SetBits*> before;
  return !before(bits, g_setbits_pool) && before(bits, g_setbits_pool + PATH_SLOTS * 2);
}

bool step_window_open() { return g_solver_window_open != 0; }

// A chain moved with the grid: its truths in their order through g_set_perm,
// and its end (the target candidate) to where its cell and digit go, so that
// it is linked anew as the same chain. A chain through a virtual set, which
// does not move, is no longer one.
void remap_chain(LogicPath& p) {
  if (!(p.flags & PF_ORDERED)) return;
  const int n = std::clamp<int>(p.ordered_count, 0, static_cast<int>(std::size(p.ordered)));
  for (int i = 0; i < n; i++) {
    if (p.ordered[i] < 0 || p.ordered[i] >= MAPPED_SETS) {
      p.flags &= ~PF_ORDERED;
      return;
    }
    p.ordered[i] = static_cast<int16_t>(g_set_perm[p.ordered[i]]);
  }
  if (p.chain_end >= 0 && p.chain_end < NCANDS) {
    const int row = p.chain_end / 81, col = p.chain_end / 9 % 9, digit = p.chain_end % 9;
    const int cell = g_set_perm[CELL_SETS + row * 9 + col] - CELL_SETS;
    p.chain_end = static_cast<int16_t>(cell * 9 + g_set_perm[ROW_SETS + row * 9 + digit] % 9);
  }
}

}  // namespace

void remap_path_sets() {
  const int paths = std::clamp(g_path_count, 0, PATH_SLOTS);
  for (int p = 0; p < paths; p++) {
    remap_sets(*path_truths(p));
    remap_sets(*path_links(p));
    remap_chain(g_paths[p]);
    mask_from_bases(p);
  }
  // The current logic may lie in the working pair (a loaded record's logic
  // before it became a path); it moves with the grid as the paths do. So does
  // the stored copy of "Swap path/base", which belongs to the live grid and
  // not to the steps a replay goes through.
  if (!in_pool(g_cur_truths)) remap_sets(*g_cur_truths);
  if (!in_pool(g_cur_links)) remap_sets(*g_cur_links);
  if (!g_step_replay) {
    remap_sets(g_swap_truths);
    remap_sets(g_swap_links);
  }
  marks_to_path(g_cur_path);
}

int morph_grid(int verbose) {
  const int r1 = g_hover_row, c1 = g_hover_col;
  const int r2 = g_drag_row, c2 = g_drag_col;
  auto on_board = [](int v) { return v >= 0 && v < 9; };
  if (!on_board(r1) || !on_board(c1) || !on_board(r2) || !on_board(c2)) return 0;

  char rows[24] = "", cols[24] = "";
  int changed = 0;
  if (r1 != r2) {
    identity_perm();
    exchange_row_lines(r1, r2);
    remap_path_sets();
    if (verbose) std::snprintf(rows, sizeof rows, "(r%d,r%d) ", r1 + 1, r2 + 1);
    changed = 1;
  }
  if (c1 != c2) {
    identity_perm();
    exchange_col_lines(c1, c2);
    remap_path_sets();
    if (verbose) std::snprintf(cols, sizeof cols, "(c%d,c%d) ", c1 + 1, c2 + 1);
    changed = 1;
  }
  if (verbose && changed && (g_logic_mode & MODE_MORE_DETAIL)) log_printf(1, "Morph %s%s\n", rows, cols);
  return changed;
}

void transpose_grid() {
  for (int i = 0; i < 9; i++) {
    for (int j = i + 1; j < 9; j++) {
      for (int d = 0; d < 9; d++) std::swap(g_cube[cand(i, j, d)], g_cube[cand(j, i, d)]);
      // A transpose swaps the same two places of a row-major and of a
      // column-major array.
      if (!g_step_replay) {
        std::swap(g_cell_colours[i * 9 + j], g_cell_colours[j * 9 + i]);
        std::swap(g_solution[i * 9 + j], g_solution[j * 9 + i]);
        std::swap(g_game_marks[i * 9 + j], g_game_marks[j * 9 + i]);
      }
    }
  }
  if (!g_step_replay) {
    for (int k = 0; k < aur_records(); k++) {
      AurSet& a = g_aur_sets[k];
      std::swap(a.rows, a.cols);
    }
    move_givens([](uint8_t* g) {
      for (int i = 0; i < 9; i++)
        for (int j = i + 1; j < 9; j++) std::swap(g[i * 9 + j], g[j * 9 + i]);
    });
  }
  for (int r = 0; r < 9; r++) {
    for (int d = 0; d < 9; d++) {
      g_set_perm[ROW_SETS + r * 9 + d] = static_cast<uint16_t>(COL_SETS + r * 9 + d);
      g_set_perm[COL_SETS + r * 9 + d] = static_cast<uint16_t>(ROW_SETS + r * 9 + d);
    }
    for (int c = 0; c < 9; c++) g_set_perm[CELL_SETS + r * 9 + c] = static_cast<uint16_t>(CELL_SETS + c * 9 + r);
  }
  for (int a = 0; a < 3; a++)
    for (int b = 0; b < 3; b++)
      for (int d = 0; d < 9; d++)
        g_set_perm[BOX_SETS + (3 * a + b) * 9 + d] = static_cast<uint16_t>(BOX_SETS + (3 * b + a) * 9 + d);
  remap_path_sets();
}

void morph_steps(int kind) {
  if (!step_window_open() || g_step_total <= 0) return;
  const int path_count = g_path_count;
  const LogicPath path0 = g_paths[0];
  SetBits* const cur_truths = g_cur_truths;
  SetBits* const cur_links = g_cur_links;
  uint32_t* const cur_mask = g_cur_path_mask;
  const SetBits truths = *g_cur_truths;
  const SetBits links = *g_cur_links;
  const int cur_path = g_cur_path;
  const int cursor = g_step_cursor;
  const int shown = g_step_shown;

  auto transform = [kind] {
    if (kind == 1)
      transpose_grid();
    else
      morph_grid(0);
  };
  g_step_replay = 1;
  g_path_count = 1;
  const int total = std::min<int>(g_step_total, MAX_STEPS);
  for (int i = 0; i < total; i++) {
    goto_step(i);
    transform();
    save_step(0);
  }
  // The grid after the last step is shown from the slot after it: it moves
  // too, or going to the end of the list would show the grid untransformed.
  if (total < MAX_STEPS) {
    goto_step(total);
    transform();
    std::memcpy(g_step_grids[total], g_cube, NCANDS);
    g_step_path_flags[total] &= ~PF_ORDERED;
  }

  g_path_count = path_count;
  g_paths[0] = path0;
  g_cur_truths = cur_truths;
  g_cur_links = cur_links;
  g_cur_path_mask = cur_mask;
  *g_cur_truths = truths;
  *g_cur_links = links;
  g_cur_path = cur_path;
  g_step_cursor = cursor;
  g_step_shown = shown;
  g_step_replay = 0;
  goto_step(g_step_shown);
  marks_to_path(g_cur_path);
}

int morph_drag() {
  g_step_replay = 0;
  if (morph_grid(1) == 0) return 0;
  // The moved grid is no record of the puzzle file.
  detach_from_record();
  if (step_window_open()) morph_steps(0);
  if (g_path_count > 1 || step_window_open()) reset_undo(1);
  return 1;
}

int transpose_all() {
  g_step_replay = 0;
  if (!step_window_open()) push_undo(1, 1);
  transpose_grid();
  // The transposed grid is no record of the puzzle file.
  detach_from_record();
  if (step_window_open()) morph_steps(1);
  if (g_logic_mode & MODE_MORE_DETAIL) log_text("Tranpose grid\n", 1);
  if (g_path_count > 1 || step_window_open()) reset_undo(1);
  const int command = CMD_REEVAL | CMD_NO_AUTO;
  g_command = command;
  return command;
}
