#include "engine/logic/maker.h"

#include <cstring>

#include "engine/gui_api.h"
#include "engine/logic/classifier.h"
#include "engine/logic/random_grid.h"
#include "engine/logic/step_solver.h"
#include "engine/model/clocks.h"
#include "engine/model/defs.h"
#include "engine/model/edit_ops.h"
#include "engine/model/engine_state.h"
#include "engine/model/grid.h"
#include "engine/model/grid_eval.h"
#include "engine/model/hooks.h"
#include "engine/model/marks.h"
#include "engine/model/path_logic.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/record_clipboard.h"
#include "engine/model/undo.h"
#include "platform/engine_thread.h"
#include "platform/model_lock.h"

int g_maker_mode;
int g_maker_rounds;
int g_maker_kept;
double g_maker_best = -1.0;
uint8_t g_maker_kept_digits[81];
int16_t g_maker_clue_list[81];
int g_maker_clue_count;
int16_t g_maker_open_list[729];
int g_maker_open_count;
uint8_t g_maker_solution[81];
double (*g_maker_rating_source)(const uint8_t* solution) = nullptr;

const int* g_sym_map = g_sym_rot.data();

namespace {
const EngineState kState{g_maker_best,        g_maker_clue_count, g_maker_clue_list,   g_maker_kept,
                          g_maker_kept_digits, g_maker_mode,       g_maker_open_count,  g_maker_open_list,
                          g_maker_rating_source, g_maker_rounds,   g_maker_solution,    g_sym_map};
}  // namespace

namespace {

constexpr int PLAIN_ATTEMPTS = 5;    // attempts of a round
constexpr int PLAIN_DRAWS = 5;       // draws for an open candidate or a clue
constexpr int MOVE_TRIES = 6;        // tries of a move or a symmetric step
constexpr int OTHER_CELL_DRAWS = 3;  // draws for an open candidate off the clue's cell
constexpr int MIRROR_DIGIT_DRAWS = 3;
constexpr int RESTART_UNRATED = 800;   // rounds of a grid without a kept rating...
constexpr int RESTART_UNRAISED = 1600; // ...or with nothing kept above 0
// Rounds without a kept puzzle after which a plain run starts on a new grid
// whatever the grid's best: a walk can settle where every puzzle it meets
// rates below that best (made minimal, each added clue goes again) and never
// reach the target. Runs that reach it keep their next puzzle well within
// this. The run's best puzzle stays the result across the new grid.
constexpr int RESTART_STALLED = 3200;
constexpr int RATED_CLUES_MAX = 51;    // from here on a puzzle rates 0.0
constexpr int BOARD_CLUES_MAX = 48;    // the board is shown below this many clues
constexpr int SYMMETRIC_MOVE_CLUES = 44;
constexpr int PANEL_EVERY = 30;
constexpr int SLEEP_EVERY = 500;
constexpr int BOARD_EVERY = 80;
constexpr int PANEL_MAKER = 2;     // the counter panel's maker layout
constexpr int TOOLBAR_MAKER = 11;   // the maker's toolbar button
constexpr int MAKER_RUNNING_BITMAP = 2;  // "Accept Current Puzzle"
constexpr int MAKER_RUNNING_TIP = 2;

uint8_t& cube_at(int cell, int digit) { return g_cube[cell * 9 + digit]; }

// The clue digits and the two lists from the cube.
void fill_lists() {
  std::memset(g_maker_digits, 0, sizeof g_maker_digits);
  g_maker_clue_count = 0;
  g_maker_open_count = 0;
  for (int c = 0; c < NCANDS; c++) {
    const uint8_t b = g_cube[c];
    if (b == CUBE_VALUE) {
      g_maker_digits[c / 9] = static_cast<uint8_t>(c % 9 + 1);
      if (g_maker_clue_count < 81) g_maker_clue_list[g_maker_clue_count++] = static_cast<int16_t>(c);
    } else if (b & CUBE_OPEN) {
      g_maker_open_list[g_maker_open_count++] = static_cast<int16_t>(c);
    }
  }
}

// Counts the cube's clues and open candidates into g_nasa and g_maker_open.
void count_cube() {
  g_nasa = 0;
  g_maker_open = 0;
  for (int c = 0; c < NCANDS; c++) {
    if (g_cube[c] == CUBE_VALUE) g_nasa++;
    if (g_cube[c] & CUBE_OPEN) g_maker_open++;
  }
}

// The uniqueness tests; a unique puzzle's solution is kept for its rating.
bool keep_solution_if(int count) {
  if (count != 1) return false;
  std::memcpy(g_maker_solution, g_bt_grids[0], sizeof g_maker_solution);
  return true;
}
bool cube_unique() { return keep_solution_if(count_solutions(2, 0)); }
bool digits_unique() { return keep_solution_if(count_solutions81(2, g_maker_digits)); }

// The round's state, the one state of the undo ring, back in the cube.
void restore_round_state() {
  std::memcpy(g_cube, g_undo_grids[g_undo_first], NCANDS);
  std::memcpy(g_solution, g_undo_solutions[g_undo_first], sizeof g_solution);
}

int random_clue() { return g_maker_clue_list[random_below(static_cast<uint32_t>(g_maker_clue_count))]; }
int random_open() { return g_maker_open_list[random_below(static_cast<uint32_t>(g_maker_open_count))]; }
// An open candidate, drawn again (up to three draws in all) while it lies in
// the clue's cell.
int random_open_beside(int clue) {
  int o = random_open();
  for (int k = 1; k < OTHER_CELL_DRAWS && o / 9 == clue / 9; k++) o = random_open();
  return o;
}

// ---- Mode 0 ------------------------------------------------------------------------------

bool plain_attempt(int limit) {
  if (g_nasa < limit) {
    // Add a clue at an open candidate.
    for (int k = 0; k < PLAIN_DRAWS; k++) {
      const int c = static_cast<int>(random_below(NCANDS));
      if (!(g_cube[c] & CUBE_OPEN)) continue;
      set_clue(c, 1);
      reapply_clues();
      if (cube_unique()) return true;
      restore_round_state();
      break;
    }
  } else if (g_nasa > limit) {
    // Remove a clue.
    for (int k = 0; k < PLAIN_DRAWS; k++) {
      const int c = static_cast<int>(random_below(NCANDS));
      if (g_cube[c] != CUBE_VALUE) continue;
      set_clue(c, 2);
      reapply_clues();
      if (cube_unique()) return true;
      restore_round_state();
      break;
    }
  }
  // Move a clue to an open candidate.
  fill_lists();
  if (g_maker_clue_count == 0 || g_maker_open_count == 0) return false;
  for (int t = 0; t < MOVE_TRIES; t++) {
    const int c = random_clue();
    const int o = random_open_beside(c);
    const uint8_t c_digit = g_maker_digits[c / 9];
    const uint8_t o_before = g_maker_digits[o / 9];
    g_maker_digits[c / 9] = 0;
    g_maker_digits[o / 9] = static_cast<uint8_t>(o % 9 + 1);
    if (digits_unique()) {
      set_clue(c, 2);
      set_clue(o, 1);
      reapply_clues();
      return true;
    }
    g_maker_digits[o / 9] = o_before;
    g_maker_digits[c / 9] = c_digit;
  }
  return false;
}

// ---- Mode 1 ------------------------------------------------------------------------------

bool remove_pair() {
  for (int t = 0; t < MOVE_TRIES && g_maker_clue_count > 0; t++) {
    const int c = random_clue();
    const int cell = c / 9, m = g_sym_map[cell];
    const uint8_t c_digit = g_maker_digits[cell];
    if (m == cell) {
      g_maker_digits[cell] = 0;
      if (digits_unique()) {
        set_clue(c, 2);
        reapply_clues();
        return true;
      }
      g_maker_digits[cell] = c_digit;
      continue;
    }
    const uint8_t m_digit = g_maker_digits[m];
    if (m_digit == 0) {
      log_text("error3\n", 2);
      continue;
    }
    g_maker_digits[cell] = 0;
    g_maker_digits[m] = 0;
    if (digits_unique()) {
      set_clue(c, 2);
      set_clue(m * 9 + m_digit - 1, 2);
      reapply_clues();
      return true;
    }
    g_maker_digits[cell] = c_digit;
    g_maker_digits[m] = m_digit;
  }
  return false;
}

bool add_pair() {
  for (int t = 0; t < MOVE_TRIES && g_maker_open_count > 0; t++) {
    const int o = random_open();
    const int cell = o / 9, m = g_sym_map[cell];
    if (m == cell) {
      g_maker_digits[cell] = static_cast<uint8_t>(o % 9 + 1);
      if (digits_unique()) {
        set_clue(o, 1);
        reapply_clues();
        return true;
      }
      g_maker_digits[cell] = 0;
      continue;
    }
    if (g_maker_digits[m] != 0) {
      log_text("error2\n", 2);
      continue;
    }
    int m_digit = -1;
    for (int k = 0; k < MIRROR_DIGIT_DRAWS && m_digit < 0; k++) {
      const int d = static_cast<int>(random_below(9));
      if (cube_at(m, d) & CUBE_OPEN) m_digit = d;
    }
    if (m_digit < 0) return false;
    g_maker_digits[cell] = static_cast<uint8_t>(o % 9 + 1);
    g_maker_digits[m] = static_cast<uint8_t>(m_digit + 1);
    if (digits_unique()) {
      set_clue(o, 1);
      set_clue(m * 9 + m_digit, 1);
      reapply_clues();
      return true;
    }
    g_maker_digits[cell] = 0;
    g_maker_digits[m] = 0;
  }
  return false;
}

bool move_pair() {
  if (g_nasa >= SYMMETRIC_MOVE_CLUES || g_maker_clue_count <= 1 || g_maker_open_count <= 1) return false;
  for (int t = 0; t < MOVE_TRIES; t++) {
    const int c = random_clue();
    const int o = random_open_beside(c);
    const int cc = c / 9, mc = g_sym_map[cc], oc = o / 9, mo = g_sym_map[oc];
    if (cc == mc || oc == mo) return false;
    if (g_maker_digits[mc] == 0 || g_maker_digits[mo] != 0) return false;
    int mo_digit = -1;
    for (int d = 0; d < 9 && mo_digit < 0; d++)
      if (cube_at(mo, d) & CUBE_OPEN) mo_digit = d;
    if (mo_digit < 0) {
      log_text("bad here\n", 3);
      continue;
    }
    const uint8_t c_digit = g_maker_digits[cc], mc_digit = g_maker_digits[mc];
    g_maker_digits[cc] = 0;
    g_maker_digits[mc] = 0;
    g_maker_digits[oc] = static_cast<uint8_t>(o % 9 + 1);
    g_maker_digits[mo] = static_cast<uint8_t>(mo_digit + 1);
    if (digits_unique()) {
      set_clue(c, 2);
      set_clue(mc * 9 + mc_digit - 1, 2);
      set_clue(o, 1);
      set_clue(mo * 9 + mo_digit, 1);
      reapply_clues();
      return true;
    }
    g_maker_digits[cc] = c_digit;
    g_maker_digits[mc] = mc_digit;
    g_maker_digits[oc] = 0;
    g_maker_digits[mo] = 0;
  }
  return false;
}

bool symmetric_attempt() {
  fill_lists();
  return remove_pair() || add_pair() || move_pair();
}

// ---- Rating ------------------------------------------------------------------------------

// The rating of the cube's puzzle by whips, with its solution. The cube and
// g_solution go onto the undo ring and come back from it; the visualizer is
// held off meanwhile (the user's preference bit stays as it is).
double rate_current() {
  if (g_nasa >= RATED_CLUES_MAX) return 0.0;
  const int pos = g_undo_pos, first = g_undo_first, top = g_undo_top;
  const int depth = g_undo_depth, size = g_undo_size;
  const int slot = push_undo(0, 1) ? pos : (pos + UNDO_STATES - 1) % UNDO_STATES;
  const int solutions = g_solution_count;
  g_visualizer_held++;
  g_solution_count = 1;
  const double rating =
      g_maker_rating_source ? g_maker_rating_source(g_maker_solution) : rate_puzzle(0, g_maker_solution);
  g_visualizer_held--;
  std::memcpy(g_cube, g_undo_grids[slot], NCANDS);
  std::memcpy(g_solution, g_undo_solutions[slot], sizeof g_solution);
  g_undo_pos = pos;
  g_undo_first = first;
  g_undo_top = top;
  g_undo_depth = depth;
  g_undo_size = size;
  g_solution_count = solutions;
  return rating;
}

// ---- The run -----------------------------------------------------------------------------

// The values of the maker's counters, whose labels the run shows.
void show_panel_values() {
  hook_set_panel_values();
  gui_callback(CB_COUNTERS_CHANGED, PANEL_VALUES);
}

// A run keeps two bests. The walk on a grid compares each rated puzzle with
// the best of that grid and falls back to that grid's best puzzle; the run's
// best (g_maker_best, the puzzle in snapshot MAKER_SLOT) is the result, and a
// puzzle of a later grid replaces it only when it rates higher.
struct Run {
  int target = 0;
  int limit = MAKER_CLUE_LIMIT;
  bool minimal = false;
  bool batch = false;
  bool board_shown = false;
  int kept_round = 0;  // the round of the last kept puzzle, or of the new grid
  double grid_best = -1.0;       // the best rating kept on this grid
  uint8_t grid_best_cube[NCANDS]{};  // this grid's best puzzle
  // The run's best puzzle is this grid's: every puzzle the walk keeps
  // becomes the run's best too.
  bool best_on_grid = true;
};

// A new random grid, also at a restart.
void new_grid(Run& run, uint32_t options) {
  if (options & MAKER_SYMMETRIC) {
    run.limit = MAKER_SYMMETRIC_CLUE_LIMIT;
    g_maker_mode = 1;
  } else {
    run.limit = MAKER_CLUE_LIMIT;
  }
  while (make_random_grid() == 0) {
  }
  g_nasa = 81;
  run.kept_round = 0;
  run.grid_best = -1.0;
  std::memcpy(run.grid_best_cube, g_cube, NCANDS);
  // Until a puzzle is kept the run's result is the grid itself.
  run.best_on_grid = g_maker_best < 0;
  if (run.best_on_grid) save_snapshot(MAKER_SLOT);
  g_maker_rating = 0.0;
  const int count = count_solutions(2, 0);
  // A count cut short by a stop proves nothing about the grid.
  if (count != 1 && count != BT_COUNT_UNKNOWN) log_text("backtrack>1\n", 3);
  keep_solution_if(count);
}

// The board, when no board waits to be drawn and the puzzle is small enough.
bool show_board_if_free() {
  if (g_nasa >= BOARD_CLUES_MAX || g_board_pending != 0) return false;
  hook_show_maker_board();
  return true;
}

}  // namespace

void set_clue(int candidate, int state) {
  if (candidate < 0 || candidate >= NCANDS || (state != 1 && state != 2)) return;
  const int r = candidate / 81, c = (candidate / 9) % 9, d = candidate % 9;
  const uint8_t v = state == 1 ? CUBE_ELIMINATED : CUBE_OPEN;
  const int box = (r / 3) * 27 + (c / 3) * 3;
  for (int k = 0; k < 9; k++) {
    g_cube[cand_index(r, c, k)] = v;
    g_cube[cand_index(r, k, d)] = v;
    g_cube[cand_index(k, c, d)] = v;
    const int cell = box + (k / 3) * 9 + k % 3;
    g_cube[cell * 9 + d] = v;
  }
  g_cube[candidate] = state == 1 ? CUBE_VALUE : CUBE_OPEN;
}

void reapply_clues() {
  int clues = 0;
  for (int c = 0; c < NCANDS; c++) {
    if (g_cube[c] != CUBE_VALUE) continue;
    eliminate_peers(c);
    clues++;
  }
  if (clues == 81) g_grid_status = GRID_SOLVED;
}

void clear_als_highlight() {
  std::memset(g_als_cell_marks, 0, sizeof g_als_cell_marks);
  std::memset(g_als_set_marks, 0, sizeof g_als_set_marks);
}

int make_minimal() {
  int16_t clues[81];
  int n = 0;
  for (int c = 0; c < NCANDS && n < 81; c++)
    if (g_cube[c] == CUBE_VALUE) clues[n++] = static_cast<int16_t>(c);
  if (n != g_nasa) log_text("nones!=g_nasa\n", 3);
  int removed = 0;
  for (int left = n; left > 0; left--) {
    const uint32_t i = random_below(static_cast<uint32_t>(left));
    const int c = clues[i];
    clues[i] = clues[left - 1];
    set_clue(c, 2);
    reapply_clues();
    if (count_solutions(2, 0) == 1) {
      removed++;
      g_nasa--;
    } else {
      set_clue(c, 1);
    }
  }
  return removed;
}

void reset_maker_figures() {
  g_maker_rounds = 0;
  g_maker_kept = 0;
  g_maker_best = -1.0;
  g_maker_rating = 0.0;
  g_nasa = 0;
  g_maker_open = 0;
}

int make_puzzle() {
  Run run;
  const uint32_t options = g_maker_options;  // read once for the whole run
  run.target = static_cast<int>(options & MAKER_TARGET_MASK);
  run.batch = g_batch_mode != 0;

  // Start. The board canvas is the drawing target, in the flat view; the
  // maker's board is drawn without the digit filter, through the painter's
  // own copy of the filter word (the user's filter stays as it is).
  hook_flat_board_view(1);
  // A stop asked for since the ask (Escape, the button again) stops the run
  // as it begins: it ends with its best, the complete grid.
  begin_user_operation();
  clear_cand_colours();
  for (uint8_t& b : g_cube) b &= static_cast<uint8_t>(~CUBE_CAND_MARK);
  std::memset(g_cell_colours, 0, sizeof g_cell_colours);
  clear_als_highlight();
  clear_all_logic(0);
  // The figures before the labels: the maker's labels never stand over the
  // last run's figures.
  reset_maker_figures();
  if (!run.batch) {
    set_toolbar_icon(TOOLBAR_MAKER, MAKER_RUNNING_BITMAP, MAKER_RUNNING_TIP);
    hook_set_panel_labels(PANEL_MAKER);
  }
  g_path_count = 1;
  g_cur_path = 0;
  g_board_pending = 0;

  // The generator from the time-stamp counter: the second reading replaces
  // the first.
  const uint64_t ticks = trace_clock_ticks();
  set_random_state(static_cast<uint32_t>(ticks), static_cast<uint32_t>(ticks >> 32));
  seed_random(static_cast<int>(static_cast<uint32_t>(trace_clock_ticks())));
  g_maker_mode = 0;
  run.minimal = (options & MAKER_MINIMAL) != 0 && !(options & MAKER_SYMMETRIC);
  new_grid(run, options);

  int stopped = 0;
  int rounds = 0;
  for (;;) {
    g_maker_rounds = rounds;
    if (g_stop) {
      stopped = 1;
      break;
    }
    // A plain run that has kept nothing for long starts on a new grid. (Here
    // rather than beside the other restarts, which only a changed puzzle
    // reaches: no stretch of rounds escapes this one.)
    if (g_maker_mode == 0 && rounds - run.kept_round > RESTART_STALLED) {
      new_grid(run, options);
      rounds = 0;
      continue;
    }
    // The round's state is the undo ring's only state: every failed move
    // comes back to it.
    reset_undo(0);
    push_undo(0, 1);

    bool changed = false;
    for (int attempt = 0; attempt < PLAIN_ATTEMPTS && !changed; attempt++)
      changed = g_maker_mode == 0 ? plain_attempt(run.limit) : symmetric_attempt();

    bool next_round_now = false;  // the round ends without its end steps
    if (changed) {
      count_cube();
      if (std::memcmp(g_maker_digits, g_maker_kept_digits, sizeof g_maker_digits) == 0) {
        next_round_now = true;
      } else if (g_maker_mode == 0 && ((rounds > RESTART_UNRATED && run.grid_best < 0) ||
                                       (rounds > RESTART_UNRAISED && run.grid_best <= 0))) {
        new_grid(run, options);
        rounds = 0;
        continue;
      } else if (g_nasa > run.limit + 1) {
        next_round_now = true;
      } else {
        if (run.minimal) make_minimal();
        const double rating = rate_current();
        g_maker_rating = rating;
        // A puzzle that could not be rated is never kept, and never reaches
        // the target.
        const bool rejected = rating == RATING_UNRATED || (run.target < 5 && rating > run.target) ||
                              rating < run.grid_best;
        if (rejected) {
          if (rating != RATING_UNRATED && rating < MAKER_FALL_BACK * run.grid_best)
            std::memcpy(g_cube, run.grid_best_cube, NCANDS);
        } else {
          run.grid_best = rating;
          std::memcpy(run.grid_best_cube, g_cube, NCANDS);
          if (run.best_on_grid || rating > g_maker_best) {
            run.best_on_grid = true;
            g_maker_best = rating;
            save_snapshot(MAKER_SLOT);
          }
          g_maker_kept++;
          run.kept_round = rounds;
          std::memcpy(g_maker_kept_digits, g_maker_digits, sizeof g_maker_kept_digits);
          if (!run.batch) {
            show_panel_values();
            if (show_board_if_free()) run.board_shown = true;
          }
          if (rating >= run.target) break;
        }
      }
    }

    if (!next_round_now) {
      // The round's end.
      if (g_stop) {
        stopped = 1;
        break;
      }
      if (!run.batch) {
        if (rounds % PANEL_EVERY == 0) show_panel_values();
        if (rounds % SLEEP_EVERY == 0) engine_sleep(1);
        if (rounds % BOARD_EVERY == 0 && !run.board_shown) show_board_if_free();
      }
    }
    rounds++;
  }

  // The search is over: the evaluation of its best puzzle below is no longer
  // the run that a stop control stops at once.
  g_new_puzzle_run = 0;
  // Finish: the best puzzle, evaluated as a new grid.
  restore_snapshot(MAKER_SLOT);
  g_maker_rating = g_maker_best;
  count_cube();
  if (run.minimal) make_minimal();
  g_grid_status = 0;
  eval_grid(1);
  // The made puzzle is the one "Restore Original Puzzle" brings back, and no
  // record of the puzzle file; a grid that fixes no one solution (a stop
  // before a puzzle was kept) has no givens, never those of the puzzle shown
  // before.
  if (g_solution_count == 1)
    pack_givens();
  else
    clear_givens();
  detach_from_record();
  g_stop = 1;
  if (!run.batch) update_maker_icon();
  hook_flat_board_view(0);
  hook_reset_view_state();
  return stopped;
}
