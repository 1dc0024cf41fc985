/*
 * Counts the solutions of a grid, applies singles, and reports whether a puzzle is unique and
 * minimal. Each count fills g_bt_grid and g_bt_masks, runs bt_search and takes the outcome from
 * its globals, so only the latest search can be read. eval_grid ties the parts together: it checks
 * the values, saves the cube, changes and counts it in place, reports, and puts the cube back.
 * report_grid relies on the solution grid of the count made just before it, then runs further
 * counts with one given left out at a time.
 */
#include "engine/model/grid_eval.h"

#include <cstdio>
#include <cstring>

#include "engine/gui_api.h"
#include "engine/model/edit_ops.h"
#include "engine/model/engine_state.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/results.h"

uint8_t g_snapshots[NSNAPSHOTS][NCANDS];

SharedWord<int> g_solution_count{0};
uint8_t g_solution[81];

SharedWord<int> g_grid_status{0};
int g_grid_check;

uint8_t g_maker_digits[81];
int g_removable_stamp[81];
// Not 0 at the start, so the zeroed stamps of a fresh program match no cell in the first run.
int g_removable_test = 7;
int g_nasa;
int g_maker_open;
double g_maker_rating;

uint8_t g_eval_backup[NCANDS];
int g_saved_solutions;

namespace {
const EngineState kState{g_eval_backup, g_grid_check, g_grid_status, g_maker_digits, g_maker_open,
                          g_maker_rating, g_nasa, g_removable_stamp, g_removable_test,
                          g_saved_solutions, g_snapshots, g_solution, g_solution_count};
}  // namespace

namespace {

// The nine candidates of each of the 324 constraint sets, in static order.
struct SetMembers {
  int16_t cands[NCSETS][9];
};

// Uses the same member formulas as make_static_sets, and the two have to agree.
constexpr SetMembers make_set_members() {
  SetMembers t{};
  for (int major = 0; major < 9; major++) {
    for (int minor = 0; minor < 9; minor++) {
      for (int k = 0; k < 9; k++) {
        t.cands[major * 9 + minor][k] = static_cast<int16_t>(cand_index(major, k, minor));
        t.cands[81 + major * 9 + minor][k] = static_cast<int16_t>(cand_index(k, major, minor));
        t.cands[162 + major * 9 + minor][k] = static_cast<int16_t>(cand_index(major, minor, k));
        const int r = (major / 3) * 3 + k / 3;
        const int c = (major % 3) * 3 + k % 3;
        t.cands[243 + major * 9 + minor][k] = static_cast<int16_t>(cand_index(r, c, minor));
      }
    }
  }
  return t;
}

constexpr SetMembers kSetMembers = make_set_members();

int bt_result() { return g_bt_incomplete ? BT_COUNT_UNKNOWN : g_bt_solutions; }

const char* eval_label(int type) {
  if (g_just_loaded) return "Load Grid";
  switch (type) {
    case 1: return "New";
    case 2: return "Paste Grid";
    case 3: return "Paste Puzzle";
    case 9: return "Edit Grid";
    default: return "Eval";
  }
}

}  // namespace

void save_snapshot(int slot) {
  if (slot < 0 || slot >= NSNAPSHOTS) return;
  std::memcpy(g_snapshots[slot], g_cube, NCANDS);
}

void restore_snapshot(int slot) {
  if (slot < 0 || slot >= NSNAPSHOTS) return;
  std::memcpy(g_cube, g_snapshots[slot], NCANDS);
}

void make_sample_grid(int letter) {
  if (letter != 'O' && letter != 'P') return;
  // The result is gathered in a copy, because the tests below still read g_cube as it was.
  uint8_t cube[NCANDS];
  for (int c = 0; c < NCANDS; c++) {
    const uint8_t b = g_cube[c];
    bool keep = (b & CUBE_PATH) != 0;
    if (letter == 'O' && cube_open(b) && (g_result_flags[c] & 3)) keep = true;
    cube[c] = keep ? b : 0;
  }
  // The current path's mask takes the path marks as they stand.
  marks_to_path(g_cur_path);
  // The open candidates of the current truths stay as they are.
  if (g_cur_truths) {
    for (int s = 0; s < NSETS; s++) {
      if (!setbits_test(*g_cur_truths, s)) continue;
      auto keep = [&](int m) {
        if (m >= 0 && m < NCANDS && cube_open(g_cube[m])) cube[m] = g_cube[m];
      };
      if (s < NCSETS) {
        for (int k = 0; k < 9; k++) keep(kSetMembers.cands[s][k]);
      } else {
        for_each_open_cand(s, keep);
      }
    }
  }
  std::memcpy(g_cube, cube, NCANDS);
}

void grid_to_masks(const uint8_t* cube) {
  for (int cell = 0; cell < 81; cell++) {
    const uint8_t* b = cube + cell * 9;
    uint16_t mask = 0;
    int value = 0;
    for (int d = 0; d < 9; d++) {
      if ((b[d] & CUBE_VALUE) && (b[d] & CUBE_OPEN)) log_text("Solve:bad data\n", 4);
      if (b[d] & CUBE_OPEN) mask = static_cast<uint16_t>(mask | (1u << d));
      if (b[d] == CUBE_VALUE) value = d + 1;
    }
    g_bt_grid[cell] = static_cast<uint8_t>(value);
    // A solved cell offers no candidates to the search. For an unsolved cell with digits 1 and 5
    // open the mask is 0x11.
    g_bt_masks[cell] = value ? 0 : mask;
  }
}

int count_solutions(int limit, int trace) {
  reset_bt();
  // The search starts from the candidates as they stand, so an elimination in the cube can lower
  // the count; count_solutions81 looks at the givens alone.
  grid_to_masks(g_cube);
  bt_search(1, limit, trace);
  return bt_result();
}

int count_solutions81(int limit, const uint8_t* digits) {
  reset_bt();
  uint16_t rows[9] = {}, cols[9] = {}, boxes[9] = {};
  for (int c = 0; c < 81; c++) {
    const int d = digits[c];
    g_bt_grid[c] = (d >= 1 && d <= 9) ? static_cast<uint8_t>(d) : 0;
    if (!g_bt_grid[c]) continue;
    const uint16_t bit = static_cast<uint16_t>(1u << (d - 1));
    const int r = c / 9, k = c % 9, b = box_of(r, k);
    rows[r] |= bit;
    cols[k] |= bit;
    boxes[b] |= bit;
  }
  for (int c = 0; c < 81; c++) {
    if (g_bt_grid[c]) {
      g_bt_masks[c] = 0;
      continue;
    }
    const int r = c / 9, k = c % 9;
    // The givens of all cells must be collected first, hence the two loops. With 1 and 2 in the
    // row, 3 in the column and 8 in the box the union is 0x087, and the mask 0x178 leaves 4, 5, 6,
    // 7 and 9.
    const uint16_t mask = static_cast<uint16_t>(~(rows[r] | cols[k] | boxes[box_of(r, k)]) & 0x1ff);
    if (!mask) return 0;
    g_bt_masks[c] = mask;
  }
  bt_search(1, limit, 0);
  return bt_result();
}

void backtrack_solutions(int limit, int save) {
  g_stop = 0;
  g_path_count = 1;
  const int count = count_solutions(limit, 0);
  g_solution_count = count < 0 ? 0 : count;
  if (save) {
    // One path without sets per solution grid.
    static const int16_t kNone[1] = {0};
    for (int i = 0; i < g_bt_solutions; i++) add_path(kNone, kNone, 0, 0, 0x1000000);
    log_printf(1, "Backtrack, Save %d\n", g_bt_solutions);
    g_saved_solutions = g_bt_solutions;
  }
  g_stop = 1;
}

int eliminate_peers(int candidate) {
  if (candidate < 0 || candidate >= NCANDS) return 0;
  const int r = candidate / 81, c = (candidate / 9) % 9, d = candidate % 9;
  const int cells[4] = {162 + r * 9 + c, r * 9 + d, 81 + c * 9 + d, 243 + box_of(r, c) * 9 + d};
  int removed = 0;
  for (int set : cells) {
    for (int m : kSetMembers.cands[set]) {
      // A value byte is not open, so a placed candidate survives its own sets. A peer lying in two
      // of them is counted once, since it is no longer open at the second visit.
      if (cube_open(g_cube[m])) {
        g_cube[m] = CUBE_ELIMINATED;
        removed++;
      }
    }
  }
  return removed;
}

// Bits 0 to 3 of kinds allow placing in R, C, N and B sets; with 0 the call only checks the grid
// and clears the peers of its values. make_sets runs before any change, so the set records still
// describe the old grid afterwards.
int apply_singles(int kinds) {
  make_sets();
  g_grid_check = 0;
  g_grid_status = 0;
  int placed = 0;
  for (int kind = 0; kind < 4; kind++) {
    for (int i = 0; i < 81; i++) {
      const int16_t* members = kSetMembers.cands[kind * 81 + i];
      int values = 0, open = 0, last_open = -1;
      for (int k = 0; k < 9; k++) {
        const uint8_t b = g_cube[members[k]];
        if (b == CUBE_VALUE) values++;
        if (cube_open(b)) {
          open++;
          last_open = members[k];
        }
      }
      if (values >= 2) {
        g_grid_check = CHECK_TWO_VALUES;
      } else if (values == 0 && open == 0) {
        g_grid_check = CHECK_EMPTY_SET;
      } else if (values == 0 && open == 1 && (kinds & (1 << kind))) {
        g_cube[last_open] = CUBE_VALUE;  // later sets of the scan see it at once
        placed++;
      }
    }
  }
  int eliminated = 0;
  bool open_left = false;
  for (int c = 0; c < NCANDS && !open_left; c++) open_left = cube_open(g_cube[c]);
  if (g_grid_check) {
    g_grid_status = GRID_INVALID;
  } else if (!open_left) {
    g_grid_status = GRID_SOLVED;
  } else {
    int values = 0;
    for (int c = 0; c < NCANDS; c++) {
      if (g_cube[c] != CUBE_VALUE) continue;
      eliminated += eliminate_peers(c);
      values++;
    }
    // When something changed and the grid is not finished, no status is set and g_grid_status
    // stays 0.
    if (values == 81)
      g_grid_status = GRID_SOLVED;
    else if (!placed && !eliminated)
      g_grid_status = GRID_NOTHING;
  }
  if (g_grid_status == GRID_SOLVED) g_grid_check = CHECK_SOLVED;
  return (placed || eliminated) ? 1 : 0;
}

void eval_grid(int type) {
  g_solution_count = 0;
  int values = 0;
  for (int c = 0; c < NCANDS; c++) values += g_cube[c] & CUBE_VALUE;
  // With 14 values or fewer nothing is evaluated or reported, and the solution count stays 0.
  if (values <= 14) return;

  // apply_singles calls make_sets, which reads the static member lists filled here.
  make_cand_recs();
  for (int s = 0; s < NCSETS; s++) {
    int n = 0;
    for (int m : kSetMembers.cands[s]) n += g_cube[m] & CUBE_VALUE;
    if (n >= 2) {
      log_text("Invalid grid\n", 3);
      g_grid_status = 0;
      g_stop = 1;
      return;
    }
  }

  const char* label = eval_label(type);
  std::memcpy(g_eval_backup, g_cube, NCANDS);
  // The grid as it stands, with its present candidates.
  int grid_solutions = 0;
  // A grid with candidates removed can have one solution while its bare puzzle has several; this
  // count is kept for the extra line logged in that case.
  if (type == 2 || g_just_loaded) {
    apply_singles(0);
    grid_solutions = count_solutions(3, 0);
    std::memcpy(g_cube, g_eval_backup, NCANDS);
  }
  // The puzzle: its values with every other candidate open again.
  for (int c = 0; c < NCANDS; c++) {
    if (g_cube[c] != CUBE_VALUE) g_cube[c] |= CUBE_OPEN;
  }
  apply_singles(0);
  // A limit of 3 is enough to tell none, one, two and more apart; type 9 counts up to BT_MAXSOL.
  const int limit = type == 9 ? BT_MAXSOL : 3;
  const int count = count_solutions(limit, 0);
  // A count cut short by a stop request is no result: nothing is reported.
  if (count != BT_COUNT_UNKNOWN) {
    g_solution_count = count;
    // Has to come before the cube is put back, because report_grid counts the open candidates of
    // the reduced puzzle from g_cube.
    report_grid(label, count, limit);
    if (count > 1 && grid_solutions == 1) log_text("(grid has 1 solution!)\n", 0);
  }
  std::memcpy(g_cube, g_eval_backup, NCANDS);
  g_stop = 1;
  g_grid_status = 0;
}

void report_grid(const char* label, int solutions, int limit) {
  g_nasa = 0;
  g_maker_open = 0;
  for (int c = 0; c < NCANDS; c++) {
    if (g_cube[c] == CUBE_VALUE) g_nasa++;
    if (cube_open(g_cube[c])) g_maker_open++;
  }

  char text[160];
  int kind;
  int removable = 0;
  bool minimal = false;
  if (solutions == 1) {
    std::memcpy(g_bt_grid, g_bt_grids[0], 81);
    // Saved before the removal tests below start searches of their own.
    std::memcpy(g_solution, g_bt_grids[0], 81);
    // The givens, those found removable last time first.
    std::memset(g_maker_digits, 0, sizeof g_maker_digits);
    for (int c = 0; c < NCANDS; c++) {
      if (g_cube[c] == CUBE_VALUE) g_maker_digits[c / 9] = static_cast<uint8_t>(c % 9 + 1);
    }
    int cells[81];
    int n = 0;
    for (int pass = 0; pass < 2; pass++) {
      for (int cell = 0; cell < 81; cell++) {
        if (!g_maker_digits[cell]) continue;
        // Pass 0 takes the cells stamped by the last run, pass 1 all others, so every given lands
        // in cells once.
        if ((g_removable_stamp[cell] == g_removable_test) == (pass == 0)) cells[n++] = cell;
      }
    }
    // Raised only after the sorting above, so this run's stamps are new and older ones no longer
    // match next time.
    g_removable_test++;
    bool unknown = false;
    for (int i = 0; i < n && removable < 83; i++) {
      const int cell = cells[i];
      const uint8_t d = g_maker_digits[cell];
      g_maker_digits[cell] = 0;
      const int count = count_solutions81(2, g_maker_digits);
      if (count == 1) {
        removable++;
        g_removable_stamp[cell] = g_removable_test;
      } else if (count == BT_COUNT_UNKNOWN) {
        unknown = true;
      }
      // The given goes back after its test, so each one is tried alone against all the others; two
      // removable givens need not be removable together.
      g_maker_digits[cell] = d;
    }
    // A test cut short proves nothing, so the puzzle is not called minimal then.
    minimal = removable == 0 && !unknown;
    std::snprintf(text, sizeof text, minimal ? "%s, minimal\n" : "%s\n", label);
    kind = 4;
  } else {
    // Reaching the limit means there may be more: 3 solutions at limit 3 are shown as 3+.
    std::snprintf(text, sizeof text, "Puzzle %d%c Solutions\n", solutions,
                  solutions >= limit ? '+' : ' ');
    std::memset(g_solution, 0, sizeof g_solution);
    kind = 3;
  }

  if (std::strcmp(label, "New") == 0) {
    // Only the message is dropped here; the counts, the solution and the stamps are already
    // updated.
    if (g_batch_mode) return;
    std::snprintf(text, sizeof text, minimal ? "New puzzle %4.2f, minimal\n" : "New puzzle %4.2f\n",
                  g_maker_rating);
  } else if (g_explorer_folder) {
    return;
  }
  log_text(text, kind);
}
