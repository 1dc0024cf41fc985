#include "engine/logic/search_schedule.h"

#include <algorithm>

#include "engine/gui_api.h"
#include "engine/logic/chain_search.h"
#include "engine/logic/chain_tables.h"
#include "engine/logic/perm_strings.h"
#include "engine/logic/step_solver.h"
#include "engine/model/clocks.h"
#include "engine/model/defs.h"
#include "engine/model/engine_state.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/model/search_state.h"

SearcherFn g_searcher_override = nullptr;

namespace {
const EngineState kState{g_searcher_override};

constexpr int TOP_LEVEL = 30;  // the staged schedule's last level
// Sets of n nodes may take part for each bit n.
constexpr int SIZES_1_5 = 0x3E;
constexpr int SIZES_1_6 = 0x7E;
constexpr int SIZES_2_5 = 0x3C;
constexpr int SIZES_2_6 = 0x7C;
// Type skips: no cell sets; cell sets only.
constexpr int SKIP_CELLS = 1 << SET_N;
constexpr int SKIP_ALL_BUT_CELLS = (1 << SET_R) | (1 << SET_C) | (1 << SET_B);
// The temporary value of the box-line skip and the verbose log.
constexpr int TEMP_SWITCH = 2;

// Settings of one permutation-string run.
struct Run {
  char letter;
  int width, limit, floor, fanout;
  bool shrink, loose = false, reuse = false, node_chain = false;
};

// The permutation-string settings of a run, its letter and the set lists.
void set_run(const Run& r) {
  g_search_letter = r.letter;
  g_search_method = 3;
  g_perm_width = r.width;
  g_perm_limit = r.limit;
  g_perm_floor = r.floor;
  g_perm_fanout = r.fanout;
  g_perm_shrink = r.shrink;
  g_perm_loose_sets = r.loose;
  g_perm_reuse_sets = r.reuse;
  g_perm_node_chain = r.node_chain;
  g_perm_balance = 0;
  build_node_sets();
}

int call_searcher(int node, int level, int budget) {
  if (g_searcher_override) return g_searcher_override(node, level, budget);
  switch (g_search_method) {
    case 1: return search_whip(node, level, budget);
    case 2: return search_ribbon(node, level, budget);
    default: return search_perm_string(node, level, budget);
  }
}

// The temporary box-line and verbose switches off again.
void clear_temp_switches() {
  if (g_boxline_skip == TEMP_SWITCH) g_boxline_skip = 0;
  if (g_search_verbose == TEMP_SWITCH) g_search_verbose = 0;
}

bool full() { return g_path_count >= g_search_budget; }

// The stage after a walk that ended at level L; true when it rose, which
// restarts the schedule.
bool escalate(int L) {
  switch (g_search_stage) {
    case 0:
      if (L < 22) return false;
      g_search_stage = 1;
      return true;
    case 1:
      if (L < 19) {
        g_search_stage = 0;
        return false;
      }
      if (L < 28) return false;
      g_search_stage = 2;
      return true;
    default:
      if (L < 19)
        g_search_stage = 0;
      else if (L < 25)
        g_search_stage = 1;
      return false;
  }
}

// A restart after the stage rose drops the last path found.
void drop_last_path() {
  if (g_path_count > 0) g_path_count--;
  g_cur_path = g_path_count > 0 ? g_path_count - 1 : 0;
}

}  // namespace

int search_levels(int first, int last) {
  for (int level = first; level <= last; level++) {
    if (g_search_verbose && level > 10) {
      log_printf(g_level_log_kind | 1, "[%d]", level);
      g_level_log_kind = LOG_INPLACE;
    }
    bool found = false;
    for (int k = 0; k < g_node_count; k++) {
      const int cand = g_node_cand[k];
      if (!is_search_target(cand)) continue;
      const int remaining = g_search_budget - g_path_count;
      if (remaining < 0) return g_path_count;
      g_search_target = cand;
      search_clock_start();
      const int r = call_searcher(k, level, remaining);
      g_search_ticks += static_cast<double>(search_clock_ticks());
      if (g_stop) return g_path_count;
      if (r && !found) {
        found = true;
        last = r;
      }
      if (full()) return g_path_count;
    }
  }
  return g_path_count;
}

int staged_search(int find) {
  const int opt = g_solver_method_options;
  const bool extended = opt & METHOD_OPT_GROUPS;
  const bool big = opt & METHOD_OPT_WIDE;
  const bool two_more = opt & METHOD_OPT_LEFT;
  const bool native = methodflag == 0;
  const int favor = g_defs.favor;
  g_search_mode = 0xD;

  for (;;) {
    int budget = big ? 100 : 10;
    int stop_level = TOP_LEVEL;
    bool stop_set = false;
    int L = 1;
    for (int level = 1; level <= stop_level; level++) {
      L = level;
      if (level > 9) budget = 1;
      g_search_budget = budget;
      g_single_digit = 0;
      g_set_type_skip = 0;
      // After each run: the first paths fix the stop level; a stop or a full
      // buffer leaves the walk.
      auto leave = [&]() {
        if (!stop_set && g_path_count > 0) {
          stop_set = true;
          stop_level = std::min(TOP_LEVEL, level + (two_more ? 2 : 0));
        }
        return g_stop || full();
      };
      auto run_levels = [&](int first, int last) { search_levels(first, last); };

      if (level == 3 && g_favor_rows && native) {
        g_set_size_mask = SIZES_1_6;
        g_search_budget = 100;
        set_run({'r', 3, 4, 3, 2, true, true});
        run_levels(level, level);
        if (leave()) break;
      }
      if (level >= 2 && (favor & 2) && native) {
        g_set_size_mask = SIZES_2_5;
        g_set_type_skip = SKIP_CELLS;
        g_single_digit = 1;
        g_search_budget = 100;
        const int hi = std::min((two_more && level == stop_level) ? level + 2 : level, 6);
        if (!find) g_search_budget = 3;
        set_run({'f', 3, 4, 1, 2, false, false, false, true});
        run_levels(level, hi);
        g_single_digit = 0;
        g_set_type_skip = 0;
        g_perm_node_chain = 0;
        g_search_budget = find ? budget : 100;
        if (leave()) break;
      }
      if (level >= 3 && (favor & 1) && native) {
        const int saved = g_search_budget;
        g_set_size_mask = SIZES_2_5;
        g_set_type_skip = SKIP_ALL_BUT_CELLS;
        if (!find) g_search_budget = 3;
        set_run({'a', 3, 4, 1, 2, true, false, true});
        run_levels(level, level);
        g_set_type_skip = 0;
        g_perm_reuse_sets = 0;
        g_search_budget = saved;
        if (leave()) break;
      }
      if (level >= 3 && (favor & 4)) {
        const int saved = g_search_budget;
        const int saved_filter = g_path_filter;
        g_set_size_mask = SIZES_2_6;
        g_search_letter = 'o';
        g_search_method = 2;
        g_group_steps = 1;
        g_left_link_mode = 0;
        g_wide_fresh = 0;
        g_path_filter |= 1;
        if (!find) g_search_budget = 3;
        build_node_sets();
        run_levels(level, level);
        g_path_filter = saved_filter;
        g_search_budget = saved;
        if (leave()) break;
      }
      if (g_search_stage == 0) {
        if (!big) {
          g_set_size_mask = SIZES_1_5;
          set_run({'.', 2, 2, 1, 1, true});
        } else if (level == 3 || level == 4) {
          g_set_size_mask = SIZES_1_6;
          set_run({'.', 3, 4, 3, 2, true, true});
        } else {
          g_set_size_mask = SIZES_1_5;
          set_run({'.', 2, 3, 1, 1, true});
        }
        run_levels(level, level);
        if (leave()) break;
      }
      const bool wide_branch = level >= 8 && extended;
      if (g_search_stage == 1 && !wide_branch) {
        g_set_size_mask = SIZES_1_5;
        set_run({'x', 2, 4, 2, 2, true});
        run_levels(level, level);
        if (leave()) break;
      }
      if (g_search_stage == 2 && !wide_branch) {
        g_set_size_mask = SIZES_2_5;
        set_run({'y', 2, 4, 3, 2, true});
        run_levels(level, level);
        if (leave()) break;
      }
      if (wide_branch) {
        if (!g_boxline_skip) g_boxline_skip = TEMP_SWITCH;
        if (!g_search_verbose) g_search_verbose = TEMP_SWITCH;
        g_set_size_mask = SIZES_2_5;
        g_search_budget = 1;
        set_run({'h', level > 12 ? 3 : 2, level + 2, level / 14 + 1, 2, true});
        run_levels(level, level);
        bool out = leave();
        if (!out && level <= 19) {
          g_set_type_skip = SKIP_ALL_BUT_CELLS;
          g_search_budget = 1;
          set_run({'c', 3, 88, 6, 2, true});
          run_levels(level, level);
          g_set_type_skip = 0;
          out = leave();
        }
        clear_temp_switches();
        if (out) break;
      }
    }
    clear_temp_switches();
    g_single_digit = 0;
    g_set_type_skip = 0;
    if (g_stop || extended) return g_path_count;
    if (!escalate(L)) break;
    drop_last_path();
  }
  g_found_paths = g_path_count;
  return g_path_count;
}

int find_schedule() {
  const int opt = g_solver_method_options;
  const bool extended = opt & METHOD_OPT_GROUPS;
  const int favor = g_defs.favor;
  const int choice = g_defs.solver_select & 0xF;
  // The user's set sizes, types and single-digit choice.
  const int sizes = g_set_size_mask, skip = g_set_type_skip, single = g_single_digit;
  auto user_settings = [&]() {
    g_set_size_mask = sizes;
    g_set_type_skip = skip;
    g_single_digit = single;
  };
  g_search_mode = 0xD;
  g_search_budget = 100;
  const int first = std::max(1, g_level_min);

  for (;;) {
    int L = first;
    for (int level = first; level <= g_level_max; level++) {
      L = level;
      if (extended) {
        set_run({'g', 2, 2, 1, 1, true});
        search_levels(level, level);
        if (g_stop) return g_path_count;
        if (full()) break;
        if (level >= 8 && level <= 11) {
          set_run({'v', 3, 33, 3, 2, true});
          search_levels(level, level);
          if (g_stop) return g_path_count;
          if (full()) break;
        }
        if (level >= 12) {
          set_run({'m', 3, 33, 3, 3, true});
          search_levels(level, level);
          if (g_stop) return g_path_count;
          if (full()) break;
        }
        if (level >= 16) {
          set_run({'c', 3, 188, 12, 2, true});
          search_levels(level, level);
          if (g_stop) return g_path_count;
          if (full()) break;
        }
        continue;
      }
      if (level == 3 && g_favor_rows) {
        set_run({'r', 3, 4, 3, 2, true, true});
        search_levels(level, level);
        if (g_stop) return g_path_count;
        if (full()) break;
      }
      if ((favor & 1) && !(skip & SKIP_CELLS)) {
        g_set_size_mask = SIZES_2_5;
        g_set_type_skip = SKIP_ALL_BUT_CELLS;
        g_single_digit = 0;
        set_run({'a', 3, 4, 1, 2, true, false, true});
        search_levels(level, level);
        g_perm_reuse_sets = 0;
        user_settings();
        build_node_sets();
        if (g_stop) return g_path_count;
        if (full()) break;
      }
      if ((favor & 2) && choice != 2 && level >= 2 && level <= 6) {
        g_single_digit = 1;
        set_run({'f', 3, 4, 1, 2, false, false, false, true});
        search_levels(level, level);
        g_perm_node_chain = 0;
        g_single_digit = single;
        if (g_stop) return g_path_count;
        if (full()) break;
      }
      switch (g_search_stage) {
        case 0:
          if (level <= 4)
            set_run({'.', 3, 4, 3, 2, true, true});
          else
            set_run({'.', 2, 3, 2, 1, true});
          break;
        case 1: set_run({'x', 2, 4, 2, 2, true}); break;
        default: set_run({'y', 2, 4, 3, 2, true}); break;
      }
      search_levels(level, level);
      if (g_stop) return g_path_count;
      if (full()) break;
    }
    if (extended || !escalate(L)) break;
    drop_last_path();
  }
  return g_path_count;
}
