// The classifier's share of a frame: the list of almost locked and almost
// hidden sets that every rebuild makes, and the naming of an evaluated logic
// (statistics, minimal cover for the rank, class tests). Grids are the
// candidate grids of the hard puzzles; the logics are the first k unsolved
// cells taken box by box, evaluated with automatic links before the clock runs.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/puzzles.h"
#include "engine/logic/classifier.h"
#include "engine/model/als.h"
#include "engine/model/bit_tables.h"
#include "engine/model/cans.h"
#include "engine/model/cover_logic.h"
#include "engine/model/path_logic.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/model/results.h"
#include "tests/engine/logic_oracle.h"

namespace {

void init_tables() {
  static bool done = false;
  if (!done) {
    init_bit_tables();
    init_box_tables();
    done = true;
  }
}

// The puzzles whose candidate grids the engine numbers (at most MAX_CANS cans).
std::vector<std::string> usable_puzzles() {
  std::vector<std::string> out;
  for (const std::string& p : bench::load_puzzles("forum_hardest_1106.txt", 100)) {
    oracle::load_puzzle(p);
    if (g_inode <= MAX_CANS) out.push_back(p);
  }
  return out;
}

void BM_FindAllAls(benchmark::State& state) {
  init_tables();
  std::vector<std::string> puzzles = usable_puzzles();
  if (puzzles.empty()) {
    state.SkipWithError("no puzzles");
    return;
  }
  size_t next = 0;
  double entries = 0;
  int64_t lists = 0;
  for (auto _ : state) {
    state.PauseTiming();
    oracle::load_puzzle(puzzles[next]);
    next = (next + 1) % puzzles.size();
    state.ResumeTiming();
    int n = find_all_als();
    benchmark::DoNotOptimize(n);
    entries += n;
    lists++;
  }
  state.counters["lists"] = benchmark::Counter(static_cast<double>(lists), benchmark::Counter::kIsRate);
  state.counters["entries"] = lists ? entries / static_cast<double>(lists) : 0;
}
BENCHMARK(BM_FindAllAls)->Unit(benchmark::kMicrosecond);

// The first k unsolved cells taken box by box.
std::vector<int> first_cells(int k) {
  std::vector<int> out;
  for (int b = 0; b < 9 && static_cast<int>(out.size()) < k; b++)
    for (int i = 0; i < 9 && static_cast<int>(out.size()) < k; i++) {
      int r = b / 3 * 3 + i / 3, c = b % 3 * 3 + i % 3;
      if (oracle::digits_of(r, c).size() >= 2) out.push_back(oracle::nset(r, c));
    }
  return out;
}

// Classifies one evaluated logic per puzzle many times over (a classification
// changes nothing it reads), moving to the next puzzle every 64 runs.
void BM_ClassifyLogic(benchmark::State& state) {
  init_tables();
  const int k = static_cast<int>(state.range(0));
  std::vector<std::string> puzzles = usable_puzzles();
  g_logic_mode = 0;
  size_t next = 0;
  int runs = 0;
  int64_t named = 0, classified = 0;
  bool ready = false;
  for (auto _ : state) {
    if (!ready || ++runs == 64) {
      state.PauseTiming();
      ready = false;
      for (size_t tries = 0; tries < puzzles.size() && !ready; tries++) {
        oracle::load_puzzle(puzzles[next]);
        next = (next + 1) % puzzles.size();
        find_all_als();
        oracle::make_path({first_cells(k), {}});
        g_stop = 0;
        ready = path_logic(0, 0) != PATH_FAILED && solve_path(0, SP_ZONES | SP_NO_VSET) != PATH_FAILED &&
                (g_elim_count > 0 || g_assign_count > 0);
      }
      runs = 0;
      state.ResumeTiming();
      if (!ready) {
        state.SkipWithError("no logic with a result");
        return;
      }
    }
    named += classify_logic(0, 99, CLASSIFY_SEARCH);
    classified++;
  }
  state.counters["names"] = benchmark::Counter(static_cast<double>(classified), benchmark::Counter::kIsRate);
  state.counters["named_share"] = classified ? static_cast<double>(named) / static_cast<double>(classified) : 0;
}
BENCHMARK(BM_ClassifyLogic)->Arg(5)->Arg(8)->Unit(benchmark::kMicrosecond);

}  // namespace
