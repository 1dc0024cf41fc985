// Path logic evaluation (automatic links, truth solving, link reduction) of a
// fixed list of logics on the hard puzzles: the first k unsolved cells in box
// order (k = 1 ... 12; nine or more cells fill a box and spill into the next,
// the heaviest kind of logic a click can make), the row sets of one digit
// (a fish), and the first 12 sets with two candidates each (a chain-like
// logic). Reports evaluations per second and the slowest single evaluation.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/puzzles.h"
#include "engine/model/bit_tables.h"
#include "engine/model/cans.h"
#include "engine/model/grid.h"
#include "engine/model/grid_eval.h"
#include "engine/model/path_logic.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/view/engine_main.h"
#include "tests/engine/logic_oracle.h"

namespace {

int open_digits(int r, int c) {
  int n = 0;
  for (int d = 0; d < 9; d++) n += (g_cube[r * 81 + c * 9 + d] & CUBE_OPEN) != 0;
  return n;
}

// The truths of logic `kind` on the current grid: 1-99 the cells of the
// first `kind` unsolved cells taken box by box; 0 the row sets of the first
// digit that is open in at least four rows (at most six of them); 100 + k the
// first k sets with exactly two candidates.
std::vector<int16_t> truths_of(int kind) {
  std::vector<int16_t> out;
  if (kind > 100) {
    for (int s = 0; s < NCSETS && static_cast<int>(out.size()) < kind - 100; s++)
      if (g_set_info[s].open_count == 2) out.push_back(static_cast<int16_t>(s));
    return out;
  }
  if (kind > 0) {
    for (int b = 0; b < 9 && static_cast<int>(out.size()) < kind; b++)
      for (int k = 0; k < 9 && static_cast<int>(out.size()) < kind; k++) {
        int r = b / 3 * 3 + k / 3, c = b % 3 * 3 + k % 3;
        if (open_digits(r, c) >= 2) out.push_back(static_cast<int16_t>(162 + r * 9 + c));
      }
    return out;
  }
  for (int d = 0; d < 9; d++) {
    out.clear();
    for (int r = 0; r < 9 && out.size() < 6; r++)
      if (g_set_info[r * 9 + d].open_count >= 2) out.push_back(static_cast<int16_t>(r * 9 + d));
    if (out.size() >= 4) return out;
  }
  return out;
}

void BM_PathLogic(benchmark::State& state) {
  static bool tables = false;
  if (!tables) {
    install_engine_hooks();
    init_bit_tables();
    init_box_tables();
    tables = true;
  }
  const int kind = static_cast<int>(state.range(0));
  std::vector<std::string> puzzles = bench::load_puzzles("forum_hardest_1106.txt", 100);
  if (puzzles.empty()) {
    state.SkipWithError("no puzzles");
    return;
  }
  g_logic_mode = 0;
  size_t next = 0;
  double slowest_ms = 0, truths_sum = 0;
  int64_t evaluations = 0, failed = 0, marked = 0;
  for (auto _ : state) {
    state.PauseTiming();
    oracle::load_puzzle(puzzles[next]);
    next = (next + 1) % puzzles.size();
    std::vector<int16_t> truths = truths_of(kind);
    oracle::make_path({std::vector<int>(truths.begin(), truths.end()), {}});
    g_stop = 0;
    state.ResumeTiming();
    auto t0 = std::chrono::steady_clock::now();
    int r = path_logic(0, 0);
    auto t1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(r);
    slowest_ms = std::max(slowest_ms, std::chrono::duration<double, std::milli>(t1 - t0).count());
    truths_sum += static_cast<double>(truths.size());
    evaluations++;
    if (r == PATH_FAILED) failed++;
    if (g_paths[0].flags & PF_MARKED_ONLY) marked++;
  }
  state.counters["evals"] = benchmark::Counter(static_cast<double>(evaluations), benchmark::Counter::kIsRate);
  state.counters["slowest_ms"] = slowest_ms;
  state.counters["truths"] = evaluations ? truths_sum / static_cast<double>(evaluations) : 0;
  state.counters["no_result"] = static_cast<double>(failed);
  state.counters["marked_only"] = static_cast<double>(marked);
}

// 0: row sets of one digit; 1-12: that many cells; 112: twelve two-candidate sets.
BENCHMARK(BM_PathLogic)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(0)
    ->Arg(6)
    ->Arg(112)
    ->Arg(9)
    ->Arg(12)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
