#include "engine/logic/step_solver.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "engine/gui_api.h"
#include "engine/logic/chain_search.h"
#include "engine/logic/chain_tables.h"
#include "engine/logic/classifier.h"
#include "engine/logic/perm_strings.h"
#include "engine/logic/search_schedule.h"
#include "engine/logic/step_history.h"
#include "engine/model/cans.h"
#include "engine/model/clocks.h"
#include "engine/model/cover_logic.h"
#include "engine/model/defs.h"
#include "engine/model/edit_ops.h"
#include "engine/model/engine_state.h"
#include "engine/model/grid.h"
#include "engine/model/grid_eval.h"
#include "engine/model/hooks.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/model/results.h"

PathSortKey g_path_order[MAX_LISTED_PATHS];
int g_listed_paths;
int g_found_paths;
double g_solve_time_ms;

int g_search_method;
int g_search_budget;
int g_level_min;
int g_level_max;
int g_search_target;
int g_trace_only;
int g_favor_rows;
int g_step_round;
int g_level_log_kind;
int g_log_singles;
int g_solver_opts;
int g_wing_found;
int g_solve_stopped;
double g_score_sums[3];
int g_rating_histogram[RATING_LEVELS];

namespace {
const EngineState kState{g_favor_rows,      g_found_paths,    g_level_log_kind,  g_level_max,
                         g_level_min,       g_listed_paths,   g_log_singles,     g_path_order,
                         g_rating_histogram, g_score_sums,    g_search_budget,   g_search_method,
                         g_search_target,   g_solve_time_ms,  g_solver_opts,     g_step_round,
                         g_trace_only,      g_wing_found,     g_solve_stopped};

constexpr int TYPE_ALL = 0;
constexpr int SKIP_CELLS = 1 << SET_N;
constexpr int SKIP_ALL_BUT_CELLS = (1 << SET_R) | (1 << SET_C) | (1 << SET_B);
constexpr int FIND_BUDGET = 100;
constexpr int AUTO_LEVEL_MAX = 35;
constexpr int AUTO_LAST_LEVEL = 30;

double ticks_to_ms(double ticks) { return g_ticks_per_ms ? ticks / g_ticks_per_ms : 0.0; }

// The search grid from the cube: a cell's open digits form its mask, a byte
// equal to 1 gives its value (and mask 0).
void load_search_grid() {
  for (int cell = 0; cell < 81; cell++) {
    int mask = 0, value = 0;
    for (int d = 0; d < 9; d++) {
      const uint8_t b = g_cube[cell * 9 + d];
      if ((b & CUBE_STATE_MASK) == CUBE_STATE_MASK) log_text("Solve:bad data\n", 4);
      if (b & CUBE_OPEN) mask |= 1 << d;
      if (b == CUBE_VALUE) value = d + 1;
    }
    g_search_cells[cell] = static_cast<int16_t>(value ? 0 : mask);
    g_search_values[cell] = static_cast<uint8_t>(value);
  }
  g_search_cube = g_cube;
}

void refused_grid() { log_printf(3, "Solver: more than %d open candidates\n", MAX_NODES); }

// Settings from the preference record and the method's option word.
void take_settings() {
  const Defs& d = g_defs;
  const int method = methodflag;
  const int mopt = g_solver_method_options;
  g_solver_opts = d.solver_options;
  const bool automatic = g_solver_opts & SOLVER_OPT_AUTO;

  switch (d.solver_select & 0xF) {
    case 1:
      g_set_type_skip = SKIP_CELLS;
      g_single_digit = 1;
      break;
    case 2:
      g_set_type_skip = SKIP_ALL_BUT_CELLS;
      g_single_digit = 0;
      break;
    case 3:
      g_set_type_skip = ~(g_solver_opts >> 8) & 0xF;
      g_single_digit = 0;
      break;
    default:
      g_set_type_skip = TYPE_ALL;
      g_single_digit = 0;
      break;
  }
  g_level_max = d.max_truths;
  g_level_min = std::max<int>(1, d.min_truths);
  g_perm_width = (mopt & METHOD_OPT_WIDTH) ? d.link_width : 0;
  g_perm_fanout = (mopt & METHOD_OPT_FANOUT) ? d.forward_width : 0;
  g_perm_limit = d.max_perms;
  g_perm_floor = d.min_perms;

  if (method == 1) {
    g_wide_fresh = !(mopt & METHOD_OPT_WIDE);
    g_left_link_mode = !(mopt & METHOD_OPT_LEFT);
  } else {
    g_wide_fresh = (mopt & METHOD_OPT_WIDE) != 0;
    g_left_link_mode = (mopt & METHOD_OPT_LEFT) != 0;
  }
  g_group_steps = (mopt & METHOD_OPT_GROUPS) != 0;
  g_perm_balance = 0;
  g_perm_shrink = 0;
  g_perm_loose_sets = 0;
  if (method == 3) {
    g_perm_balance = !(mopt & 0x4);
    g_perm_shrink = !(mopt & 0x8);
    g_perm_loose_sets = (mopt & 0x10) != 0;
  }

  const uint32_t mode = g_logic_mode;
  g_skip_single_sets = (mode & MODE_IGNORE_SINGLES) != 0;
  g_boxline_skip = (mode & MODE_IGNORE_BOXLINE) != 0;
  g_perm_reuse_sets = 0;
  g_perm_node_chain = 0;
  g_favor_rows = method == 0 && (d.favor & 0x7F8) != 0;
  g_set_size_mask = g_truth_size_mask;
  g_log_singles = (g_solver_opts & SOLVER_OPT_LOG_SINGLES) != 0;
  if (automatic) {
    g_set_type_skip = 0;
    g_single_digit = 0;
    g_level_max = AUTO_LEVEL_MAX;
    g_set_size_mask = method == 1 ? 0xFE : 0x7E;
  }
  g_search_letter = ' ';
  g_cur_path = 0;
  g_setbits_next = 0;
  g_path_count = 0;
  g_trace_only = 0;
  for (uint8_t b : g_cube)
    if (b & CUBE_CAND_MARK) g_trace_only = 1;
  g_path_filter = ((g_solver_opts & SOLVER_OPT_DROP_LARGE) && !automatic) ? 2 : 0;
}

void log_level(int level) {
  if (g_search_verbose && level > 10) {
    log_printf(g_level_log_kind | 1, "[%d]", level);
    g_level_log_kind = LOG_INPLACE;
  }
}

int run_searcher(int node, int level, int budget) {
  g_search_target = g_node_cand[node];
  search_clock_start();
  int r;
  switch (g_search_method) {
    case 1: r = search_whip(node, level, budget); break;
    case 2: r = search_ribbon(node, level, budget); break;
    default: r = search_perm_string(node, level, budget); break;
  }
  g_search_ticks += static_cast<double>(search_clock_ticks());
  return r;
}

// The chain method's find: every level of the range, every target, budget
// 100 a call; in automatic mode the walk ends soon after the first record.
int chain_find(bool automatic) {
  g_search_mode = 0x11;
  int last_result = 0;
  int first = automatic ? 1 : g_level_min;
  int last = g_level_max;
  bool recorded = false;
  for (int level = first; level <= last; level++) {
    log_level(level);
    for (int k = 0; k < g_node_count; k++) {
      if (!is_search_target(g_node_cand[k])) continue;
      last_result = run_searcher(k, level, FIND_BUDGET);
      if (g_stop) return last_result;
      if (automatic && last_result && !recorded) {
        recorded = true;
        last = std::min(AUTO_LAST_LEVEL, level + ((g_solver_method_options & METHOD_OPT_LEFT) ? 2 : 0));
      }
    }
  }
  return last_result;
}

// The chain method's search of one solve round: budget 1, the first search
// that records ends it.
int chain_round() {
  g_search_mode = 1;
  for (int level = 1; level <= g_level_max; level++) {
    log_level(level);
    for (int k = 0; k < g_node_count; k++) {
      if (!is_search_target(g_node_cand[k])) continue;
      const int r = run_searcher(k, level, 1);
      if (g_stop) return 0;
      if (r) return r;
    }
  }
  return 0;
}

// The path a native round applies: the first with the most assignments, or,
// when none assigns anything, the first with the lowest weight.
int choose_path() {
  if (g_path_count <= 1) return 0;
  for (int i = 0; i < g_path_count; i++) path_weight(i);
  int best = 0;
  for (int i = 1; i < g_path_count; i++)
    if (g_paths[i].assign_count > g_paths[best].assign_count) best = i;
  if (g_paths[best].assign_count > 0) return best;
  best = 0;
  for (int i = 1; i < g_path_count; i++)
    if (g_paths[i].weight < g_paths[best].weight) best = i;
  return best;
}

// The start shared by find and solve (after the grid check): the logic mode,
// the counters, the tables and the search grid.
void start_solver() {
  g_logic_mode.update([](uint32_t mode) {
    mode &= ~static_cast<uint32_t>(MODE_AUTO);
    if (!(mode & MODE_TRUTHS)) {
      mode &= ~static_cast<uint32_t>(MODE_CANDIDATES | MODE_COVER_GROUPS);
      mode |= MODE_TRUTHS;
    }
    return mode;
  });
  begin_user_operation();
  g_found_paths = 0;
  g_saved_count = 0;
  g_search_stage = 0;
  g_find_mode = 0;
  g_classify_off = 0;
  g_wing_found = 0;
  g_level_log_kind = 0;
  reset_edit_state();
  hook_show_search_counters();
  gui_callback(CB_COUNTERS_CHANGED, PANEL_VALUES);
  g_search_method = methodflag;
  init_search_tables();
  load_search_grid();
  g_solving = 1;
  g_search_verbose = (g_logic_mode & MODE_LOG_PATHS) && g_batch_mode == 0;
  take_settings();
}

int finish(int result) {
  g_find_mode = 0;
  if (g_boxline_skip == 2) g_boxline_skip = 0;
  if (g_search_verbose == 2) g_search_verbose = 0;
  g_solving = 0;
  g_stop = 1;
  return result;
}

int find_paths() {
  const bool automatic = g_solver_opts & SOLVER_OPT_AUTO;
  g_find_mode = 1;
  if (g_skip_single_sets) g_set_size_mask &= ~0x3;
  if (build_nodes(3) < 0) {
    refused_grid();
    return finish(0);
  }
  g_search_ticks = 0;
  int result;
  if (methodflag == 0) {
    if (!automatic) {
      if (g_solver_method_options & METHOD_OPT_GROUPS) g_search_verbose = 1;
      result = find_schedule();
    } else {
      result = staged_search(1);
    }
  } else {
    result = chain_find(automatic);
  }
  g_solve_time_ms = ticks_to_ms(g_search_ticks);
  list_found_paths();
  return finish(result);
}

// The solve after its start; returns the last round's search result.
int solve_grid() {
  const bool native = methodflag == 0;
  const int lists = methodflag == 3 ? 2 : 0;  // set lists only for permutation strings
  g_skip_single_sets = 0;
  if (build_nodes(3) < 0) {
    refused_grid();
    return finish(0);
  }
  if (g_solution_count != 1) log_text("Multi-solution puzzle\n", 4);

  const int remembered = g_step_shown;
  const uint32_t saved_mode = g_logic_mode.fetch_and(~static_cast<uint32_t>(MODE_IGNORE_SINGLES));
  g_search_letter = ' ';
  set_step_index(remembered);
  if (remembered == 0) save_step(0);
  // Running again, unless the user asked for a stop since the ask.
  begin_user_operation();
  g_search_mode = native ? 4 : 0;
  g_search_ticks = 0;
  g_path_count = 0;
  g_step_round = 0;
  g_single_pending = 0;
  g_cur_path = 0;
  hook_rebuild_model();

  int result = 0;
  auto history_full = [] { log_text("Step history full: the solve stops\n", 3); };
  // The end of a stopped solve.
  auto stopped = [&] {
    post_step("Exit...", 0, 1);
    log_text("Exit...\n", 1);
    g_solve_stopped = 1;
    result = 0;
  };
  auto solution = [&] {
    g_solve_time_ms = ticks_to_ms(g_search_ticks);
    post_step("Solution", PF_FINAL_STEP, 1);
    if (g_batch_mode) g_batch_mode |= 2;
  };
  // Singles on the search grid, written back into the cube; false when they
  // failed (the solve ends).
  auto singles = [&]() {
    search_clock_start();
    const int r = search_singles();
    g_search_ticks += static_cast<double>(search_clock_ticks());
    if (r < 0) {
      // A placement refuses while a stop is up: singles cut short by the
      // user's stop (one typed as the solve began, with singles waiting)
      // end the solve as a stop does, not as a failure.
      if (g_stop)
        stopped();
      else
        log_text("Fail at Singles\n", 4);
      return false;
    }
    return true;
  };

  do {
    // The first singles.
    const int before = g_search_solved;
    if (!singles()) break;
    if (g_search_solved != before) {
      if (!post_step("Singles...", PF_SINGLES_STEP, 0)) {
        history_full();
        break;
      }
      if (!search_grid_to_cube()) break;
      build_nodes(lists);
      hook_rebuild_model();
      if (g_search_solved == 81) {
        solution();
        break;
      }
    }

    for (int round = 0; round < MAX_SOLVE_ROUNDS; round++) {
      g_step_round = round;
      g_elim_count = 0;
      g_assign_count = 0;
      g_search_letter = ' ';
      g_path_count = 0;
      g_cur_path = 0;
      if (native) {
        result = staged_search(0);
      } else {
        result = chain_round();
      }
      g_solve_time_ms = ticks_to_ms(g_search_ticks);
      if (g_stop) {
        stopped();
        break;
      }
      if (result == 0 || g_path_count == 0) {
        post_step("No Path...", 0, 1);
        log_text("No Path \n", 4);
        result = 0;
        break;
      }

      // The path applied: it becomes current with its full result when it is
      // small enough, else its target alone.
      const int path = native ? choose_path() : 0;
      LogicPath& p = g_paths[path];
      g_cur_path = path;
      g_cur_path_mask = p.mask;
      clear_set_flags(0xffff);
      sets_to_lists(path, SF_SELECTED_LINK);
      const int target = p.chain_end;
      if (native) {
        const bool small = p.base_count < 10 || ((p.flags & PF_KIND_EXTRA) && p.base_count < 15 &&
                                                 !(p.flags & (PF_KIND_A | PF_KIND_B)));
        bool evaluated = false;
        if (small) {
          // g_stop is not cleared here: the round's check above saw it down,
          // and a stop raised since then must end this evaluation too.
          evaluated = solve_path(path, SP_ZONES | SP_NO_VSET) != PATH_FAILED && (g_elim_count || g_assign_count);
          if (g_stop) {
            stopped();
            break;
          }
        }
        if (!evaluated) {
          g_elim_count = 1;
          g_assign_count = 0;
          g_elim_list[0] = static_cast<int16_t>(target);
        }
      } else if (methodflag == 1) {
        g_elim_count = 1;
        g_assign_count = 0;
        g_elim_list[0] = static_cast<int16_t>(target);
        p.flags &= ~PF_HAS_ELIMS;
      }
      name_logic(g_path_names[path]);

      // The eliminations, kept before the post clears the result.
      int16_t elims[MAX_ELIM_LIST];
      const int nelim = std::clamp(g_elim_count, 0, MAX_ELIM_LIST);
      std::copy(g_elim_list, g_elim_list + nelim, elims);
      if (!post_step(nullptr, 0, 0)) {
        history_full();
        break;
      }

      g_single_pending = 0;
      if (nelim < 2 || methodflag == 1) {
        eliminate_node(target);
      } else {
        for (int i = 0; i < nelim; i++) eliminate_node(elims[i]);
      }

      if (g_single_pending) {
        g_single_pending = 0;
        g_search_letter = ' ';
        g_step_round = round + 1;
        if (!post_step("Singles...", PF_SINGLES_STEP, 0)) {
          history_full();
          break;
        }
        if (!singles()) break;
        if (!search_grid_to_cube()) break;
        if (g_log_singles) {
          char line[32];
          std::snprintf(line, sizeof line, "%3d Singles.. \n", round + 1);
          write_dumpfile(line, 0);
        }
      }
      build_nodes(lists);
      hook_rebuild_model();
      if (g_placed_count == 81) {
        solution();
        break;
      }
    }
  } while (false);

  goto_step(remembered);
  g_found_paths = g_saved_count;
  hook_rebuild_model();
  g_logic_mode = saved_mode;
  g_cur_path = 0;
  return finish(result);
}

}  // namespace

// The search grid written back into the cube. A cell with neither a value
// nor a candidate leaves the cube as it is: false.
bool search_grid_to_cube() {
  for (int cell = 0; cell < 81; cell++) {
    if (!g_search_values[cell] && !(g_search_cells[cell] & 0x1ff)) {
      log_text("xa_to_g99=0\n", 3);
      return false;
    }
  }
  std::memset(g_cube, 0, NCANDS);
  for (int cell = 0; cell < 81; cell++) {
    if (g_search_values[cell]) g_cube[cell * 9 + g_search_values[cell] - 1] = CUBE_VALUE;
    for (int d = 0; d < 9; d++)
      if ((g_search_cells[cell] >> d) & 1) g_cube[cell * 9 + d] = CUBE_OPEN;
  }
  return true;
}

// The found paths in list order: base count first, then the weight above the
// lowest, then the first two letters of the name.
void list_found_paths() {
  g_found_paths = g_path_count;
  g_listed_paths = std::min(g_path_count, MAX_LISTED_PATHS);
  if (g_listed_paths <= 0) return;
  int w0 = g_paths[0].weight;
  for (int i = 1; i < g_listed_paths; i++) w0 = std::min(w0, g_paths[i].weight);
  for (int i = 0; i < g_listed_paths; i++) {
    const LogicPath& p = g_paths[i];
    const uint64_t spread = std::min<uint64_t>(static_cast<uint64_t>(static_cast<int64_t>(p.weight) - w0),
                                               PATH_KEY_WEIGHT_MAX);
    const auto up = [](char c) { return static_cast<uint64_t>(std::toupper(static_cast<unsigned char>(c))); };
    const char* name = g_path_names[i];
    const uint64_t first = up(name[0]);
    const uint64_t second = name[0] ? up(name[1]) : 0;
    PathSortKey& e = g_path_order[i];
    e.key = (static_cast<uint64_t>(std::max<int>(p.base_count, 0)) << PATH_KEY_BASE_SHIFT) |
            (spread << PATH_KEY_WEIGHT_SHIFT) | (first << 8) | second;
    e.index = static_cast<int16_t>(i);
    e.chain_end = p.chain_end;
  }
  if (g_listed_paths > 1) {
    sort_path_keys(g_path_order, g_listed_paths);
    g_cur_path = g_path_order[0].index;
    g_cur_path_mask = g_paths[g_cur_path].mask;
    point_at_path(g_cur_path);
  }
}

void clear_score_sums() {
  for (double& s : g_score_sums) s = 0.0;
}

bool is_search_target(int cand) {
  if (cand < 0 || cand >= NCANDS) return false;
  const int cell = cand / 9, digit = cand % 9;
  if (!((g_search_cells[cell] >> digit) & 1)) return false;
  if (g_solution[cell] == digit + 1) return false;
  if (g_trace_only && !(g_cube[cand] & CUBE_CAND_MARK)) return false;
  return true;
}

int step_solver(int mode) {
  g_solve_stopped = 0;
  if (g_placed_count == 81) {
    g_stop = 1;
    return 0;
  }
  start_solver();
  return mode == 0 ? find_paths() : solve_grid();
}

// ---- Rating -------------------------------------------------------------------------

double rate_puzzle(int /*first*/, const uint8_t* solution) {
  std::fill(std::begin(g_rating_histogram), std::end(g_rating_histogram), 0);
  if (g_solution_count != 1 || solution == nullptr) return RATING_UNRATED;
  init_search_tables();  // first: the first filling sets a size mask of its own
  g_wide_fresh = 0;
  g_left_link_mode = 0;
  g_group_steps = 0;
  g_single_digit = 0;
  g_set_type_skip = 0;
  g_set_size_mask = 0x3C;
  g_search_mode = 2;  // count only: nothing is saved, the cube is not touched

  // The search grid, as the solver loads it, after singles.
  for (int cell = 0; cell < 81; cell++) {
    int mask = 0, value = 0;
    for (int d = 0; d < 9; d++) {
      const uint8_t b = g_cube[cell * 9 + d];
      if (b & CUBE_OPEN) mask |= 1 << d;
      if (b == CUBE_VALUE) value = d + 1;
    }
    g_search_cells[cell] = static_cast<int16_t>(value ? 0 : mask);
    g_search_values[cell] = static_cast<uint8_t>(value);
  }
  if (build_nodes(0) < 0) {
    refused_grid();
    return RATING_UNRATED;
  }
  const int before = g_search_solved;
  if (search_singles() < 0) return RATING_UNRATED;
  if (g_search_solved == 81) return 0.0;
  if (g_search_solved != before) build_nodes(0);

  // Whether the candidate is a target: open, and not the solution's digit.
  auto target = [&](int cand) {
    const int cell = cand / 9, digit = cand % 9;
    return ((g_search_cells[cell] >> digit) & 1) && solution[cell] != digit + 1;
  };
  for (int round = 0;; round++) {
    int found = -1, level = 0;
    for (level = 1; level <= RATING_MAX_LEVEL && found < 0; level++) {
      for (int k = 0; k < g_node_count; k++) {
        if (!target(g_node_cand[k])) continue;
        const int r = search_whip(k, level, 1);
        if (g_stop) return RATING_UNRATED;
        if (r) {
          found = k;
          break;
        }
      }
    }
    if (found < 0) return RATING_UNRATED;
    level--;  // the level of the success
    g_rating_histogram[std::min(level, RATING_LEVELS - 1)]++;
    g_single_pending = 0;
    eliminate_node(g_node_cand[found]);
    if (g_single_pending) {
      g_single_pending = 0;
      if (search_singles() < 0) return RATING_UNRATED;
      build_nodes(0);
    }
    bool open = false;
    for (int cell = 0; cell < 81 && !open; cell++) open = (g_search_cells[cell] & 0x1ff) != 0;
    if (!open || g_search_solved == 81 || round + 1 > 254) break;
  }
  for (int level = RATING_LEVELS - 1; level > 0; level--)
    if (g_rating_histogram[level]) return level;
  return 0.0;
}

double top_levels_average(const int* histogram, int n) {
  if (histogram == nullptr || n <= 0) return 0.0;
  int taken = 0;
  double sum = 0.0;
  for (int level = RATING_LEVELS - 1; level >= 1 && taken < n; level--) {
    for (int k = 0; k < histogram[level] && taken < n; k++) {
      sum += level;
      taken++;
    }
  }
  return taken ? sum / taken : 0.0;
}
