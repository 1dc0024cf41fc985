/*
 * Turns a logic path into a matrix with truth sets as rows and link sets, or lone candidates, as
 * columns, then draws it, lets the mouse rearrange it and keeps one stored order to compare with.
 * build_diagram picks each row by how far it touches the rows before it, appends that row's
 * columns, and hands out letters once every row is in. draw_diagram then works from the shared
 * g_dgm arrays on each call: it applies a running drag first, recomputes the connecting spans,
 * draws the cells and compares the order with the stored one. The row and column moves use the
 * place just past the last row or column as a spare, so that place must exist in the arrays.
 */
#include "engine/view/diagram.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/gui_api.h"
#include "engine/logic/classifier.h"
#include "engine/model/cans.h"
#include "engine/model/cover_logic.h"
#include "engine/model/defs.h"
#include "engine/model/engine_state.h"
#include "engine/model/notation.h"
#include "engine/model/paths.h"
#include "engine/model/perms.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/results.h"
#include "engine/view/fonts.h"
#include "engine/view/mouse.h"
#include "engine/view/raster.h"

int g_dgm_rows = 0;
int g_dgm_cols = 0;
int16_t g_dgm_row_sets[DGM_ROOM];
int16_t g_dgm_col_sets[DGM_ROOM];
// By row, column and slot: a candidate index plus one, so that 0 can mean an empty slot. Slots
// fill from 0 up, so slot 0 alone tells whether a cell is occupied.
int16_t g_dgm_cells[DGM_ROOM][DGM_ROOM][DGM_SLOTS];
uint8_t g_dgm_letters[DGM_LETTERS];
uint8_t g_dgm_extents[DGM_ROOM][DGM_ROOM];
// Stamp of the current build. A set counts as placed when its entry in g_dgm_row_build equals
// this, so raising the number unplaces every set without clearing the array.
int g_dgm_build = 0;
int g_dgm_row_build[NSETS];
// The truths still to be arranged, in the path's order; their index here is not their row in the
// diagram.
int16_t g_dgm_truths[NSETS];
int g_dgm_truth_count = 0;

int g_dgm_row_h = 8;
int g_dgm_col_w = 8;
int g_dgm_drag = 0;
int g_dgm_pick_row = -1;
int g_dgm_pick_col = -1;
int g_dgm_target_row = -1;
int g_dgm_target_col = -1;
// The diagram as it was when the drag began. Every preview starts from this copy.
int16_t g_dgm_saved_cells[DGM_ROOM][DGM_ROOM][DGM_SLOTS];
int16_t g_dgm_saved_row_sets[DGM_ROOM];
int16_t g_dgm_saved_col_sets[DGM_ROOM];

namespace {

// How many cells each reference value entered in the build.
int g_letter_counts[DGM_LETTERS];

const EngineState kState{g_dgm_build,          g_dgm_cells,          g_dgm_col_sets,     g_dgm_col_w,
                          g_dgm_cols,           g_dgm_drag,           g_dgm_extents,      g_dgm_letters,
                          g_dgm_pick_col,       g_dgm_pick_row,       g_dgm_row_build,    g_dgm_row_h,
                          g_dgm_row_sets,       g_dgm_rows,           g_dgm_saved_cells,  g_dgm_saved_col_sets,
                          g_dgm_saved_row_sets, g_dgm_target_col,     g_dgm_target_row,   g_dgm_truth_count,
                          g_dgm_truths,         g_letter_counts};

constexpr int INK_BLACK = 0x000000;
constexpr int INK_3 = 0x000003;
constexpr int LARGE_CELL = 16;
constexpr int SMALL_CELL = 8;
// The most columns and rows drawn: large view, small view.
constexpr int SHOWN_COLS_LARGE = 42, SHOWN_ROWS_LARGE = 35;
constexpr int SHOWN_COLS_SMALL = 83, SHOWN_ROWS_SMALL = 70;
// The collapsed view's frame: the title box alone.
constexpr int COLLAPSED_COLS = -3, COLLAPSED_ROWS = -2;
constexpr int STATE_FONT = 4;
constexpr int BRACKET_FONT = 3;

bool path_ok(int path) { return g_path_count > 0 && path >= 0 && path < g_path_count && path < PATH_SLOTS; }
bool set_ok(int set) { return set >= 0 && set < NSETS; }
bool placed(int set) { return set_ok(set) && g_dgm_row_build[set] == g_dgm_build; }

// The row-digit, column-digit, cell and box-digit sets of a candidate.
void cand_sets(int cand, int out[4]) {
  // Undoes cand = r*81 + c*9 + d. Candidate 100 gives r = 1, c = 11 % 9 = 2, d = 1, so its sets
  // are 9 + 1 = 10, 81 + 18 + 1 = 100, 162 + 9 + 2 = 173 and 243 + box*9 + 1.
  const int r = cand / 81, c = (cand / 9) % 9, d = cand % 9;
  out[0] = r * 9 + d;
  out[1] = 81 + c * 9 + d;
  out[2] = 162 + r * 9 + c;
  out[3] = 243 + box_of(r, c) * 9 + d;
}

uint8_t letter_of(int ref) { return ref > 0 && ref < DGM_LETTERS ? g_dgm_letters[ref] : ' '; }
// The star marks a candidate entered only once in the diagram; it links nothing, so it does not
// count as a letter.
bool lettered(int ref) {
  const uint8_t ch = letter_of(ref);
  return ch != ' ' && ch != '*';
}

// ---- Rows ---------------------------------------------------------------------------------

// Adds to the reach the cans of every set of the candidate that has the link
// role.
void add_reach(CanSet& reach, int cand) {
  if (cand < 0 || cand >= NCANDS) return;
  int sets[4];
  cand_sets(cand, sets);
  for (int s : sets)
    if (g_set_roles[s] & ROLE_LINK)
      for (int w = 0; w < CAN_WORDS; w++) reach.w[w] |= g_set_cans[s].w[w];
}

// The cans of the set inside the reach.
int reach_score(int set, const CanSet& reach) {
  // Counts open candidates of the set whose can lies in the reach. A candidate with no valid can
  // index is passed over before can_has is asked.
  int n = 0;
  for_each_open_cand(set, [&](int cand) {
    const int can = g_can_index[cand];
    if (can >= 0 && can < MAX_CANS && can_has(reach, can)) n++;
  });
  return n;
}

// The unplaced truth with the most cans in the reach (at least one), the
// first on ties, but with tie_mark a later one of that ALS/AHS mark; -1 none.
int best_in_reach(const int16_t* truths, int n, const CanSet& reach, int tie_mark) {
  // The result is an index into truths, not a set number. With scores 2, 3, 3 the answer is index
  // 1; if the third truth carries the tie mark it is index 2. A score of 0 never wins, so -1 tells
  // the caller that nothing connects.
  int best = -1, best_score = 0;
  for (int i = 0; i < n; i++) {
    const int set = truths[i];
    if (placed(set)) continue;
    const int score = reach_score(set, reach);
    if (score == 0) continue;
    if (score > best_score) {
      best = i;
      best_score = score;
    } else if (score == best_score && tie_mark != 0 && set_ok(set) && g_als_set_marks[set] == tie_mark) {
      best = i;
    }
  }
  return best;
}

// ---- Columns -------------------------------------------------------------------------------

// The column of the id, appended when new; -1 when the columns are full.
int column_of(int id) {
  // Ids are either set numbers or DGM_CAND_COLUMN plus a candidate, so one search serves both
  // kinds. The -1 for a full table is passed up and makes the whole build fail.
  for (int c = 0; c < g_dgm_cols; c++)
    if (g_dgm_col_sets[c] == id) return c;
  if (g_dgm_cols >= DGM_MAX_COLS) return -1;
  g_dgm_col_sets[g_dgm_cols] = static_cast<int16_t>(id);
  return g_dgm_cols++;
}

// The candidate's reference into the first empty slot of the cell; when all
// three are taken it overwrites the third.
void put_ref(int row, int col, int cand) {
  int16_t* slots = g_dgm_cells[row][col];
  const int16_t ref = static_cast<int16_t>(cand + 1);
  int k = 0;
  while (k < DGM_SLOTS - 1 && slots[k] != 0) k++;
  slots[k] = ref;
  // Counts entries over all rows and columns; hand_out_letters later turns the totals into
  // letters, so every put_ref must come before it.
  g_letter_counts[cand + 1]++;
}

// Swaps two columns' ids and the references of their cells in the row.
void swap_in_row(int row, int a, int b) {
  // Only this row's cells are exchanged. That is enough because the columns being swapped were
  // just appended, so no earlier row has anything in them.
  std::swap(g_dgm_col_sets[a], g_dgm_col_sets[b]);
  for (int k = 0; k < DGM_SLOTS; k++) std::swap(g_dgm_cells[row][a][k], g_dgm_cells[row][b][k]);
}

// Row 0: the new columns (the first nine of them) whose link shares a can
// with the eliminations move to the front, in their order. A candidate column
// has no link and stays.
void front_elim_columns(int row, int first, int added) {
  const int last = first + std::min(added, 9);
  int front = first;
  for (int c = first; c < last; c++) {
    const int id = g_dgm_col_sets[c];
    // Link ids below NSETS can index g_set_cans; candidate column ids must be turned away before
    // that lookup.
    if (id < 0 || id >= NSETS || !can_meets(g_set_cans[id], g_set_cans[VSET2])) continue;
    // The columns moved forward keep their order, while those swapped out may not: for A B C D
    // with B and D meeting the eliminations, the steps give B A C D and then B D C A.
    if (c != front) swap_in_row(row, c, front);
    front++;
  }
}

// Later rows: the new columns (the last nine of them) in ascending order of
// the unplaced truths that see their first candidate, the first on ties.
void order_by_sight(int row, int first, int added) {
  struct Column {
    int score;
    int16_t id;
    int16_t refs[DGM_SLOTS];
  };
  // At most nine columns fit the local array, taken from the end of the new ones: with first = 4
  // and added = 12, count is 9 and start is 7, so columns 4 to 6 stay where they are.
  const int count = std::min(added, 9);
  const int start = first + added - count;
  Column cols[9];
  for (int i = 0; i < count; i++) {
    const int c = start + i;
    Column& col = cols[i];
    col.id = g_dgm_col_sets[c];
    std::memcpy(col.refs, g_dgm_cells[row][c], sizeof col.refs);
    col.score = 0;
    // Takes off the one added by put_ref. An empty slot gives -1, and the column keeps score 0.
    const int cand = col.refs[0] - 1;
    if (cand < 0 || cand >= NCANDS) continue;
    const CanSet& sight = g_cand_sight[cand];
    for (int t = 0; t < g_dgm_truth_count; t++) {
      const int set = g_dgm_truths[t];
      // The row's own truth is already stamped as placed when this runs, so only truths of later
      // rows add to the score.
      if (!placed(set) && set_ok(set) && can_meets(g_set_cans[set], sight)) col.score++;
    }
  }
  // Columns seen by more of the remaining truths end further right, next to the columns that later
  // rows will append. The stable sort keeps the order of arrival on ties.
  std::stable_sort(cols, cols + count, [](const Column& a, const Column& b) { return a.score < b.score; });
  for (int i = 0; i < count; i++) {
    g_dgm_col_sets[start + i] = cols[i].id;
    std::memcpy(g_dgm_cells[row][start + i], cols[i].refs, sizeof cols[i].refs);
  }
}

// ---- Letters --------------------------------------------------------------------------------

uint8_t next_letter(uint8_t ch) {
  // Jumps over the characters between the upper and lower case letters, so the 27th lettered
  // candidate gets 'a'. After 'z' the codes simply go on, and 0xff repeats rather than wrapping to
  // 0.
  if (ch == 'Z') return 'a';
  return ch == 0xff ? ch : static_cast<uint8_t>(ch + 1);
}

void hand_out_letters() {
  g_dgm_letters[0] = ' ';
  uint8_t next = 'A';
  // Letters follow the reference value, not the place in the diagram. Counts of 0, 2, 1, 3 for
  // references 1 to 4 give a blank, 'A', a star and 'B'.
  for (int v = 1; v < DGM_LETTERS; v++) {
    const int n = g_letter_counts[v];
    if (n == 0) {
      g_dgm_letters[v] = ' ';
    } else if (n == 1) {
      g_dgm_letters[v] = '*';
    } else {
      g_dgm_letters[v] = next;
      next = next_letter(next);
    }
  }
}

// ---- Moving rows and columns (through the spare row and column) -------------------------

void copy_row(int from, int to) {
  std::memcpy(g_dgm_cells[to], g_dgm_cells[from], sizeof g_dgm_cells[0]);
  g_dgm_row_sets[to] = g_dgm_row_sets[from];
}

void copy_column(int from, int to, int rows) {
  for (int r = 0; r < rows; r++) std::memcpy(g_dgm_cells[r][to], g_dgm_cells[r][from], sizeof g_dgm_cells[0][0]);
  g_dgm_col_sets[to] = g_dgm_col_sets[from];
}

// Row from goes to place to; the rows between shift by one toward the gap.
void move_row(int from, int to, int rows) {
  // Moving row 0 to place 2 in A B C D saves A in the spare, copies B and C up, and puts A back,
  // giving B C A D. The direction of each loop matters: every copy must read a row that has not
  // been overwritten yet.
  if (from == to) return;
  const int spare = rows;
  copy_row(from, spare);
  if (from < to)
    for (int r = from; r < to; r++) copy_row(r + 1, r);
  else
    for (int r = from; r > to; r--) copy_row(r - 1, r);
  copy_row(spare, to);
}

void move_column(int from, int to, int rows, int cols) {
  if (from == to) return;
  const int spare = cols;
  copy_column(from, spare, rows);
  if (from < to)
    for (int c = from; c < to; c++) copy_column(c + 1, c, rows);
  else
    for (int c = from; c > to; c--) copy_column(c - 1, c, rows);
  copy_column(spare, to, rows);
}

void swap_rows(int a, int b, int rows) {
  if (a == b) return;
  copy_row(a, rows);
  copy_row(b, a);
  copy_row(rows, b);
}

void swap_columns(int a, int b, int rows, int cols) {
  if (a == b) return;
  copy_column(a, cols, rows);
  copy_column(b, a, rows);
  copy_column(cols, b, rows);
}

// The counts are clamped before they serve as loop bounds or as the index of the spare row or
// column.
int current_rows() { return std::clamp(g_dgm_rows, 0, DGM_MAX); }
int current_cols() { return std::clamp(g_dgm_cols, 0, DGM_MAX_COLS); }

void save_for_drag() {
  std::memcpy(g_dgm_saved_cells, g_dgm_cells, sizeof g_dgm_cells);
  std::memcpy(g_dgm_saved_row_sets, g_dgm_row_sets, sizeof g_dgm_row_sets);
  std::memcpy(g_dgm_saved_col_sets, g_dgm_col_sets, sizeof g_dgm_col_sets);
}

void restore_from_drag() {
  std::memcpy(g_dgm_cells, g_dgm_saved_cells, sizeof g_dgm_cells);
  std::memcpy(g_dgm_row_sets, g_dgm_saved_row_sets, sizeof g_dgm_row_sets);
  std::memcpy(g_dgm_col_sets, g_dgm_saved_col_sets, sizeof g_dgm_col_sets);
}

// Clears the targets so that no label stays highlighted. The cells are not touched, so whatever
// the last preview produced remains.
void end_drag() {
  g_dgm_drag = 0;
  g_dgm_target_row = -1;
  g_dgm_target_col = -1;
}

// The drag's preview: the target cell follows the pointer, and the diagram
// as it was at the press gets the picked column and row moved to the target.
// Recomputed from the saved copy on every frame, so that coming back to the
// pressed cell undoes the move.
void drag_preview(int rows, int cols) {
  const int cw = g_dgm_col_w, rh = g_dgm_row_h;
  const int dx = g_mouse_x - DGM_MOUSE_X, dy = g_mouse_y - DGM_MOUSE_Y;
  // When the pointer is left or right of the columns, both targets keep their last values. Inside
  // them the offset is divided by the cell size, so dx = 40 with 16-pixel cells is column 2.
  if (dx >= 0 && dx < cols * cw) {
    g_dgm_target_col = dx / cw;
    g_dgm_target_row = dy > 0 && dy < rows * rh ? dy / rh : -1;
  }
  const int pr = g_dgm_pick_row, pc = g_dgm_pick_col, tr = g_dgm_target_row, tc = g_dgm_target_col;
  // Returning before the restore leaves the last valid preview on show, for example while the
  // pointer is above or below the rows and the target row is -1.
  if (tr < 0 || tr >= rows || tc < 0 || tc >= cols || pr < 0 || pr >= rows || pc < 0 || pc >= cols) return;
  // Must come before the moves, otherwise each frame would shift the already shifted diagram
  // again.
  restore_from_drag();
  move_column(pc, tc, rows, cols);
  move_row(pr, tr, rows);
}

// ---- Drawing -----------------------------------------------------------------------------------

int state_ink(int state) {
  if (state == 0) return DGM_STATE_INKS[0];
  if (state == 3) return DGM_STATE_INKS[3];
  return DGM_STATE_INKS[1];
}

void draw_cell(int r, int c, int X, int Y, bool large) {
  const int16_t* slots = g_dgm_cells[r][c];
  int refs = 0;
  for (int k = 0; k < DGM_SLOTS; k++) refs += slots[k] != 0;
  if (refs == 0) {
    // An empty cell between the first and last occupied ones of its row or column carries the
    // connecting line, and both lines cross where the spans do. The flags must be recomputed after
    // any move, or the lines would belong to the old arrangement.
    const uint8_t ext = g_dgm_extents[r][c];
    if (ext & DGM_ROW_SPAN) {
      if (large)
        draw_line(g_draw_buf, X - 4, Y + 9, X + 15, Y + 9, g_draw_width, DGM_LINE_COLOUR);
      else
        draw_line(g_draw_buf, X - 1, Y + 3, X + 6, Y + 3, g_draw_width, DGM_LINE_COLOUR);
    }
    if (ext & DGM_COL_SPAN) {
      if (large)
        draw_line(g_draw_buf, X + 5, Y + 1, X + 5, Y + 16, g_draw_width, DGM_LINE_COLOUR);
      else
        draw_line(g_draw_buf, X + 2, Y - 2, X + 2, Y + 5, g_draw_width, DGM_LINE_COLOUR);
    }
    if (!large) put_pixel(X + 2, Y + 3, INK_BLACK);
    return;
  }
  // An int rather than a byte, so that -1 can stand for no letter found in any slot.
  int letter = -1;
  for (int k = 0; k < DGM_SLOTS && letter < 0; k++)
    if (slots[k] != 0 && lettered(slots[k])) letter = letter_of(slots[k]);
  if (letter >= 0) {
    // One letter is all a cell shows; the ink tells how many candidates share it.
    const int ink = refs == 1 ? INK_3 : refs == 2 ? DGM_TWO_REFS_INK : DGM_THREE_REFS_INK;
    if (large)
      draw_glyph(letter, X + 1, Y + 2, ink, NO_PAPER, 3);
    else
      draw_glyph(letter, X, Y, ink, NO_PAPER, 0);
    return;
  }
  // Only candidates of one cell: a small box, its fill by the references.
  const int fill = g_dgm_drag ? DGM_BOX_DRAG_FILL : DGM_BOX_FILLS[refs];
  if (large) {
    fill_rect(X + 2, Y + 5, X + 8, Y + 12, fill);
    draw_rect(X + 1, Y + 5, X + 9, Y + 13, INK_3);
  } else {
    fill_rect(X + 1, Y + 2, X + 3, Y + 4, fill);
    draw_rect(X, Y + 1, X + 4, Y + 5, INK_3);
  }
}

// label_w is the width returned by drawing the first row's label, so that label has to be drawn
// before this is called.
void draw_column_labels(int x, int y, int label_w, int shown_cols, int cw, int ox, int oy) {
  for (int c = 0; c < shown_cols; c++) {
    const int id = g_dgm_col_sets[c];
    const bool cand_col = id >= DGM_CAND_COLUMN;
    const char* text = cand_col ? can_text(id - DGM_CAND_COLUMN, 4) : link_name_dig(static_cast<uint32_t>(id));
    const int ink = cand_col ? DGM_CAND_LABEL_INK : INK_BLACK;
    const int paper = c == g_dgm_target_col ? DGM_TARGET_COL_PAPER : NO_PAPER;
    draw_text_vertical(x + label_w + 4 + c * cw + ox, y + oy, text, ink, paper, 0);
  }
}

}  // namespace

// ---- Build ----------------------------------------------------------------------------------------

int diagram_rows(const int16_t* truths, int n, int row) {
  if (n <= 0) return 0;
  // The fallback when no unplaced truth touches the reach: the path's own order decides. With
  // everything placed it returns index 0.
  auto first_unplaced = [&] {
    for (int i = 0; i < n; i++)
      if (!placed(truths[i])) return i;
    return 0;
  };
  CanSet reach;
  if (row <= 0) {
    // The reach of the eliminations: set 325 holds every one, the list
    // records at most MAX_ELIM_LIST of them.
    const int held = count_cans(g_set_cans[VSET2]);
    // Without eliminations there is no reach to start from, so the first truth in the list opens
    // the diagram.
    if (held == 0) return 0;
    if (held != g_elim_count) log_text("vset killoff\n", 4);
    // Neither the can count nor the list count is relied on alone: with 5 cans held and 3 listed,
    // the mismatch is logged and 3 entries are read.
    const int listed = std::min(held, std::clamp(g_elim_count, 0, MAX_ELIM_LIST));
    can_clear(reach);
    for (int i = 0; i < listed; i++) add_reach(reach, g_elim_list[i]);
    const int best = best_in_reach(truths, n, reach, 0);
    return best >= 0 ? best : first_unplaced();
  }
  // The reach of the previous row, else of the rows before it.
  for (int k = std::min(row, current_rows() + 1) - 1; k >= 0; k--) {
    // For row 3 this tries row 2, then 1, then 0, and stops at the first whose links reach an
    // unplaced truth. It reads g_dgm_row_sets and g_dgm_rows, so the caller must have recorded the
    // earlier rows already.
    const int set = g_dgm_row_sets[k];
    can_clear(reach);
    for_each_open_cand(set, [&](int cand) { add_reach(reach, cand); });
    // On equal scores a truth with the same ALS/AHS mark as the row being followed is preferred,
    // which keeps such sets together; mark 0 turns this off.
    const int best = best_in_reach(truths, n, reach, set_ok(set) ? g_als_set_marks[set] : 0);
    if (best >= 0) return best;
  }
  return first_unplaced();
}

int diagram_columns(int set, int row, int n) {
  if (row < 0 || row >= DGM_MAX) return -1;
  // Remembers where this row's new columns begin, since only those may be reordered without
  // disturbing earlier rows.
  const int before = g_dgm_cols;
  int16_t cands[MAX_CANS];
  const int count = set_open_cands(set, cands);
  for (int i = 0; i < count; i++) {
    const int cand = cands[i];
    if (cand < 0 || cand >= NCANDS) continue;
    int sets[4];
    cand_sets(cand, sets);
    bool entered = false;
    for (int s : sets) {
      // The row's own set is no column of its own, and only links selected for the path count. A
      // candidate in several selected links is entered once under each.
      if (s == set || !(g_set_flags[s] & SF_SELECTED_LINK)) continue;
      const int col = column_of(s);
      if (col < 0) return -1;
      put_ref(row, col, cand);
      entered = true;
    }
    // A candidate that no selected link covers gets a column of its own, so it still appears.
    // Another truth holding the same candidate finds that column again through its id.
    if (!entered) {
      const int col = column_of(DGM_CAND_COLUMN + cand);
      if (col < 0) return -1;
      put_ref(row, col, cand);
    }
  }
  const int added = g_dgm_cols - before;
  // Needs at least two new columns and a truth still to come: the last truth's row n - 1 and the
  // elimination row n keep their columns in order of arrival.
  if (added >= 2 && row <= n - 2) {
    if (row == 0)
      front_elim_columns(row, before, added);
    else
      order_by_sight(row, before, added);
  }
  return 0;
}

void build_diagram(int path) {
  if (g_interface_level == 0) return;
  // Must happen before any row is chosen, as it makes all sets unplaced. The drag ends too, since
  // its saved copy belongs to the diagram being replaced.
  g_dgm_build++;
  end_drag();
  g_dgm_rows = g_dgm_cols = 0;
  g_dgm_truth_count = 0;
  if (!path_ok(path)) return;
  const LogicPath& p = g_paths[path];
  const bool ordered = (p.flags & PF_ORDERED) != 0;
  int n = std::clamp(static_cast<int>(p.base_count), 0, NSETS);
  // A diagram that does not fit is given up whole rather than cut short, and the counts of the
  // stored order are dropped with it.
  auto fail = [] {
    g_dgm_rows = g_dgm_cols = 0;
    g_diag_truth_count = g_diag_link_count = 0;
  };
  const int16_t* list;
  if (ordered) {
    // An ordered path is cut to the rows allowed, whereas an unordered one with too many truths
    // fails the build.
    n = std::min(n, DGM_ORDERED_ROWS);
    list = p.ordered;
  } else {
    if (n > DGM_MAX_TRUTHS) {
      fail();
      return;
    }
    list = path_base_list(path);
  }
  // The truths to place; an entry that names no set has no row.
  for (int i = 0; i < n; i++) {
    // Entries of the unordered list carry the set number in their low nine bits: 0x20a names set
    // 10. Entries of the ordered list are taken whole.
    const int set = ordered ? list[i] : list[i] & 0x1ff;
    if (set_ok(set)) g_dgm_truths[g_dgm_truth_count++] = static_cast<int16_t>(set);
  }
  n = g_dgm_truth_count;

  // Clears one row for each truth and one more for the eliminations.
  std::memset(g_dgm_cells, 0, sizeof g_dgm_cells[0] * static_cast<size_t>(n + 1));
  std::memset(g_letter_counts, 0, sizeof g_letter_counts);
  for (int i = 0; i < n; i++) {
    // diagram_rows returns a position in g_dgm_truths, hence the second lookup. An ordered path
    // skips the choice and keeps its sequence.
    const int set = ordered ? g_dgm_truths[i] : g_dgm_truths[diagram_rows(g_dgm_truths, n, i)];
    g_dgm_row_sets[i] = static_cast<int16_t>(set);
    // Stamped before the columns are made, because order_by_sight counts the truths that are not
    // placed yet. The index is in range since only valid sets entered g_dgm_truths.
    g_dgm_row_build[set] = g_dgm_build;
    g_dgm_rows = i + 1;  // the rows placed so far, for the reach of the next
    if (diagram_columns(set, i, n) < 0) {
      fail();
      return;
    }
  }
  int rows = n;
  // The elimination row.
  if (!(g_style_flags & STYLE_HIDE_DGM_ELIMS) && !can_empty(g_set_cans[VSET2])) {
    g_dgm_row_sets[n] = VSET2;
    if (diagram_columns(VSET2, n, n) < 0) {
      fail();
      return;
    }
    rows++;
  }
  g_dgm_rows = rows;
  // Has to wait until the elimination row is in as well, because a candidate's mark depends on its
  // total number of entries.
  hand_out_letters();
  // A cell whose first reference has no letter shows the first lettered one.
  for (int r = 0; r < rows; r++)
    for (int c = 0; c < g_dgm_cols; c++) {
      int16_t* slots = g_dgm_cells[r][c];
      // With slot 1 empty there is nothing to exchange. The swap matters beyond drawing, as the
      // letter counts at the end read slot 0 alone.
      if (slots[1] == 0 || lettered(slots[0])) continue;
      for (int k = 1; k < DGM_SLOTS; k++)
        if (slots[k] != 0 && lettered(slots[k])) {
          std::swap(slots[0], slots[k]);
          break;
        }
    }
}

// ---- Extents and comparison ---------------------------------------------------------------------

void compute_diagram_extents() {
  const int rows = current_rows(), cols = current_cols();
  // The flags below are only ever added, so the old ones must go first.
  std::memset(g_dgm_extents, 0, sizeof g_dgm_extents);
  for (int r = 0; r < rows; r++) {
    int first = -1, last = -1;
    for (int c = 0; c < cols; c++)
      if (g_dgm_cells[r][c][0] != 0) {
        if (first < 0) first = c;
        last = c;
      }
    if (first < 0) continue;
    // Cells in columns 1 and 4 mark columns 1 to 4 as spanned, with the first flag on 1 and the
    // last flag on 4. A single occupied cell gets both end flags.
    for (int c = first; c <= last; c++) g_dgm_extents[r][c] |= DGM_ROW_SPAN;
    g_dgm_extents[r][first] |= DGM_ROW_FIRST;
    g_dgm_extents[r][last] |= DGM_ROW_LAST;
  }
  for (int c = 0; c < cols; c++) {
    int first = -1, last = -1;
    for (int r = 0; r < rows; r++)
      if (g_dgm_cells[r][c][0] != 0) {
        if (first < 0) first = r;
        last = r;
      }
    if (first < 0) continue;
    for (int r = first; r <= last; r++) g_dgm_extents[r][c] |= DGM_COL_SPAN;
    g_dgm_extents[first][c] |= DGM_COL_FIRST;
    g_dgm_extents[last][c] |= DGM_COL_LAST;
  }
}

void compare_diagram() {
  const int rows = g_dgm_rows, cols = g_dgm_cols;
  // Different sizes cannot hold the same sets, and the loops below need both lists to be equally
  // long.
  if (rows != g_diag_truth_count || cols != g_diag_link_count) {
    g_diag_state = 0;
    return;
  }
  if (rows > DIAG_MAX_SETS || cols > DIAG_MAX_SETS) {
    // The state from before is kept here, since no comparison took place.
    log_text("Cmp diagram too big\n", 3);
    return;
  }
  bool same_order = true, same_sets = true;
  for (int k = 0; k < rows; k++) {
    same_order = same_order && g_dgm_row_sets[k] == g_diag_truths[k];
    same_sets = same_sets && std::find(g_dgm_row_sets, g_dgm_row_sets + rows, g_diag_truths[k]) != g_dgm_row_sets + rows;
  }
  for (int k = 0; k < cols; k++) {
    same_order = same_order && g_dgm_col_sets[k] == g_diag_links[k];
    same_sets = same_sets && std::find(g_dgm_col_sets, g_dgm_col_sets + cols, g_diag_links[k]) != g_dgm_col_sets + cols;
  }
  // State 3 means the same order, 1 the same sets in another order, and 0 different sets. Rows 3 7
  // 5 against stored 3 5 7, with equal columns, give 1.
  g_diag_state = !same_sets ? 0 : same_order ? 3 : 1;
}

// ---- Drawing ----------------------------------------------------------------------------------------

void draw_diagram(int x, int y) {
  if (g_interface_level == 0) return;
  const int mode = g_diagram_switch;
  const bool collapsed = mode == 0, large = mode == 2;
  // Kept in globals because diagram_mouse and drag_preview divide pointer offsets by the size last
  // drawn.
  g_dgm_row_h = g_dgm_col_w = large ? LARGE_CELL : SMALL_CELL;
  const int cw = g_dgm_col_w, rh = g_dgm_row_h;
  const int rows = current_rows(), cols = current_cols();

  // Comes before the extents and all drawing, as it rearranges the cells and labels they read.
  if (g_dgm_drag) drag_preview(rows, cols);

  const int shown_cols = collapsed ? 0 : std::min(cols, large ? SHOWN_COLS_LARGE : SHOWN_COLS_SMALL);
  const int shown_rows = collapsed ? 0 : std::min(rows, large ? SHOWN_ROWS_LARGE : SHOWN_ROWS_SMALL);
  compute_diagram_extents();
  const int ox = large ? 3 : 0, oy = large ? 5 : 0;
  if (collapsed)
    draw_box_frame(COLLAPSED_COLS, COLLAPSED_ROWS, x, y);
  else
    draw_box_frame(shown_cols, shown_rows, x, y);

  for (int r = 0; r < shown_rows; r++) {
    const int Y = y + 30 + r * rh;
    if (Y > DGM_LAST_ROW_TOP) return;
    char label[32];
    std::snprintf(label, sizeof label, "%s %2d", set_name_dig(static_cast<uint32_t>(g_dgm_row_sets[r])),
                  DGM_ROW_LABEL_NUMBER);
    const int paper = r == g_dgm_target_row ? DGM_TARGET_ROW_PAPER : NO_PAPER;
    const int label_w = draw_text(x, Y + oy, label, INK_BLACK, paper, 0) + 4;
    // Drawn once, as soon as the width of the first row label is known.
    if (r == 0) draw_column_labels(x, y, label_w, shown_cols, cw, ox, oy);
    for (int c = 0; c < shown_cols; c++) draw_cell(r, c, x + 40 + c * cw, Y, large);
  }

  // An empty diagram is not compared, so the state stays as it was.
  if (rows > 0 || cols > 0) compare_diagram();
  const int state = g_diag_state;
  draw_glyph('*', x + 10, y + 2, state_ink(state), NO_PAPER, STATE_FONT);
  if (g_diagram_unsaved && state != 0) {
    draw_glyph('[', x, y + 4, INK_3, NO_PAPER, BRACKET_FONT);
    draw_glyph(']', x + 20, y + 4, INK_3, NO_PAPER, BRACKET_FONT);
  }
}

// ---- Mouse --------------------------------------------------------------------------------------------

int diagram_mouse(int release) {
  // The last preview already stands in the live arrays, so ending the drag is all it takes to keep
  // it.
  if (release) {
    // The rearranged diagram stays.
    end_drag();
    return DGM_MOUSE_NONE;
  }
  if (g_interface_level == 0 || (g_defs.settings & PREF_COMPACT)) return DGM_MOUSE_NONE;
  if (g_mouse_rotation) return DGM_MOUSE_NONE;
  const int mx = g_mouse_x, my = g_mouse_y;
  // Tested before the collapsed check, so that a collapsed diagram can still be opened by its
  // toggle.
  if (mx > DGM_TOGGLE_X0 && mx < DGM_MOUSE_X && my > DGM_TOGGLE_Y0 && my < DGM_MOUSE_Y) return DGM_MOUSE_TOGGLE;
  if (g_diagram_switch == 0) return DGM_MOUSE_NONE;
  const int cw = g_dgm_col_w, rh = g_dgm_row_h;
  // Both sizes are divisors below.
  if (cw <= 0 || rh <= 0) return DGM_MOUSE_NONE;
  const int dx = mx - DGM_MOUSE_X, dy = my - DGM_MOUSE_Y;
  if (dx < 0 || dx >= current_cols() * cw) return DGM_MOUSE_NONE;
  if (dy < 0 || dy >= current_rows() * rh) {
    g_dgm_target_row = g_dgm_pick_row = -1;
    return DGM_MOUSE_NONE;
  }
  // Pick and target start equal, so nothing moves until the pointer reaches another cell. With
  // 16-pixel cells, dx = 35 and dy = 20 pick column 2 and row 1.
  g_dgm_pick_row = g_dgm_target_row = dy / rh;
  g_dgm_pick_col = g_dgm_target_col = dx / cw;
  g_dgm_drag = 1;
  save_for_drag();
  return DGM_MOUSE_DRAG;
}

// ---- Stored diagram ---------------------------------------------------------------------------------

int store_diagram() {
  const int rows = current_rows(), cols = current_cols();
  if (rows > DIAG_MAX_SETS || cols > DIAG_MAX_SETS) {
    log_text("Save diagram too big\n", 3);
    return 0;
  }
  g_diag_truth_count = rows;
  g_diag_link_count = cols;
  // Only the ids are stored. The cells need no copy, because reorder_diagram moves them along with
  // their rows and columns.
  std::memcpy(g_diag_truths, g_dgm_row_sets, sizeof g_diag_truths[0] * static_cast<size_t>(rows));
  std::memcpy(g_diag_links, g_dgm_col_sets, sizeof g_diag_links[0] * static_cast<size_t>(cols));
  g_diag_state = 3;
  g_diagram_unsaved = 1;
  return 1;
}

// With apply = 0 this only tests whether the stored order can be reached, changing and logging
// nothing; with apply set it performs the swaps.
int reorder_diagram(int apply) {
  if (g_diag_state == 0) return 0;
  const int rows = current_rows(), cols = current_cols();
  if (g_diag_truth_count != rows || g_diag_link_count != cols || rows > DIAG_MAX_SETS || cols > DIAG_MAX_SETS) {
    if (apply) log_text("Diagram out of date.\n", 3);
    return 0;
  }
  for (int k = 0; k < rows; k++) {
    // When applying, places before k are final, so the search starts at k: 7 3 5 with stored 3 5 7
    // becomes 3 7 5, then 3 5 7. A test run moves nothing and must search the whole list.
    const int16_t* found = std::find(g_dgm_row_sets + (apply ? k : 0), g_dgm_row_sets + rows, g_diag_truths[k]);
    if (found == g_dgm_row_sets + rows) {
      if (apply) log_text("Base sets are different.\n", 3);
      return 0;
    }
    if (apply) swap_rows(static_cast<int>(found - g_dgm_row_sets), k, rows);
  }
  for (int k = 0; k < cols; k++) {
    const int16_t* found = std::find(g_dgm_col_sets + (apply ? k : 0), g_dgm_col_sets + cols, g_diag_links[k]);
    if (found == g_dgm_col_sets + cols) {
      if (apply) log_text("Cover sets are different.\n", 3);
      return 0;
    }
    if (apply) swap_columns(static_cast<int>(found - g_dgm_col_sets), k, rows, cols);
  }
  if (apply) {
    // The swaps moved cells, so the spans no longer fit until they are rebuilt.
    compute_diagram_extents();
    g_diagram_unsaved = 0;
    g_redraw = 1;
  }
  return 1;
}

int retrieve_diagram() {
  // Tests first because the applying pass swaps as it goes; a set missing halfway would otherwise
  // leave the diagram partly rearranged.
  if (reorder_diagram(0) != 1) return 0;
  return reorder_diagram(1);
}

// ---- Letter counts --------------------------------------------------------------------------------------

int count_row_letter(int ch, int row) {
  if (row < 0 || row >= current_rows()) return 0;
  int n = 0;
  for (int c = 0; c < current_cols(); c++) {
    const int ref = g_dgm_cells[row][c][0];
    // The cast lets a letter code above 0x7f match even if the caller passed it as a negative
    // char. Only the cell's first reference is looked at.
    n += ref != 0 && letter_of(ref) == static_cast<uint8_t>(ch);
  }
  return n;
}

int count_col_letter(int ch, int col) {
  if (col < 0 || col >= current_cols()) return 0;
  int n = 0;
  for (int r = 0; r < current_rows(); r++) {
    const int ref = g_dgm_cells[r][col][0];
    n += ref != 0 && letter_of(ref) == static_cast<uint8_t>(ch);
  }
  return n;
}
