// The contradiction-chain searches on hard puzzles: one iteration searches one
// puzzle (after singles) the way the step solver's levels do, every target
// that is not the solution's digit at every level from 1 to 8, counting the
// chains without saving them. Reported: search time per puzzle and chains
// found per second, for whips, ribbons and two settings of permutation
// strings.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/puzzles.h"
#include "engine/logic/chain_search.h"
#include "engine/logic/chain_tables.h"
#include "engine/logic/perm_strings.h"
#include "engine/model/bit_tables.h"
#include "engine/model/protocol.h"
#include "engine/model/search_state.h"
#include "engine/view/engine_main.h"
#include "support/logic_oracle.h"

namespace {

constexpr int kMaxLevel = 8;

struct Puzzle {
  int16_t cells[81];
  uint8_t values[81];
  std::vector<uint8_t> solution;
};

void init_tables() {
  static bool done = false;
  if (!done) {
    install_engine_hooks();
    init_bit_tables();
    init_box_tables();
    init_search_tables();
    done = true;
  }
}

// The search grids of the first hard puzzles after singles.
const std::vector<Puzzle>& puzzles() {
  static std::vector<Puzzle> out;
  if (!out.empty()) return out;
  init_tables();
  g_stop = 0;
  for (const std::string& text : bench::load_puzzles("forum_hardest_1106.txt", 8)) {
    Puzzle p;
    p.solution = oracle::solution_of(text);
    if (p.solution.empty()) continue;
    for (int i = 0; i < 81; i++) {
      const char ch = text[i];
      const int v = ch >= '1' && ch <= '9' ? ch - '0' : 0;
      g_search_values[i] = static_cast<uint8_t>(v);
      g_search_cells[i] = 0;
    }
    for (int i = 0; i < 81; i++) {
      if (g_search_values[i]) continue;
      int mask = 0x1ff;
      for (int j = 0; j < 81; j++) {
        const bool peer = j / 9 == i / 9 || j % 9 == i % 9 || g_srch_cell_box[j] == g_srch_cell_box[i];
        if (peer && g_search_values[j]) mask &= ~(1 << (g_search_values[j] - 1));
      }
      g_search_cells[i] = static_cast<int16_t>(mask);
    }
    build_nodes(0);
    if (search_singles() < 0 || g_search_solved == 81) continue;
    std::copy(g_search_cells, g_search_cells + 81, p.cells);
    std::copy(g_search_values, g_search_values + 81, p.values);
    out.push_back(p);
  }
  return out;
}

enum Method { WHIP, RIBBON, STRING_NARROW, STRING_WIDE };

void set_method(int method) {
  g_set_size_mask = 0x7e;
  g_set_type_skip = 0;
  g_single_digit = 0;
  g_left_link_mode = 0;
  g_wide_fresh = 0;
  g_group_steps = method == WHIP || method == RIBBON;
  // The first two stages of the step solver's schedule.
  const bool wide = method == STRING_WIDE;
  g_perm_width = wide ? 3 : 2;
  g_perm_limit = wide ? 4 : 3;
  g_perm_floor = wide ? 3 : 2;
  g_perm_fanout = wide ? 2 : 1;
  g_perm_shrink = 1;
  g_perm_loose_sets = wide;
  g_perm_node_chain = 0;
  g_perm_reuse_sets = 0;
  g_perm_balance = 0;
}

int search(int method, int node, int level) {
  switch (method) {
    case WHIP: return search_whip(node, level, 1);
    case RIBBON: return search_ribbon(node, level, 1);
    default: return search_perm_string(node, level, 1);
  }
}

void BM_ChainSearch(benchmark::State& state) {
  const int method = static_cast<int>(state.range(0));
  const std::vector<Puzzle>& ps = puzzles();
  if (ps.empty()) {
    state.SkipWithError("no puzzles");
    return;
  }
  set_method(method);
  g_search_mode = 2;  // count only
  g_stop = 0;
  size_t next = 0;
  double chains = 0;
  for (auto _ : state) {
    const Puzzle& p = ps[next];
    next = (next + 1) % ps.size();
    std::copy(p.cells, p.cells + 81, g_search_cells);
    std::copy(p.values, p.values + 81, g_search_values);
    build_nodes(3);
    for (int level = 1; level <= kMaxLevel; level++)
      for (int k = 0; k < g_node_count; k++) {
        const int c = g_node_cand[k];
        if (p.solution[c / 9] == c % 9 + 1) continue;
        chains += search(method, k, level) != 0;
      }
  }
  g_stop = 1;
  state.counters["chains"] = benchmark::Counter(chains, benchmark::Counter::kIsRate);
  state.counters["chains/puzzle"] = benchmark::Counter(chains, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ChainSearch)
    ->Arg(WHIP)
    ->Arg(RIBBON)
    ->Arg(STRING_NARROW)
    ->Arg(STRING_WIDE)
    ->ArgName("method")
    ->Unit(benchmark::kMillisecond);

}  // namespace
