// Solution counting with limit 2 (the uniqueness test of the puzzle maker and
// the grid evaluation) over three puzzle sets; reports puzzles per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/support/puzzles.h"
#include "engine/model/backtrack.h"
#include "engine/model/grid_eval.h"

namespace {

using Digits = std::vector<uint8_t>;

// Turns each puzzle line into 81 cell values in text order, so cell c is row c / 9, column c % 9.
// It relies on every loaded line having at least 81 characters.
std::vector<Digits> load_digits(const char* name) {
  std::vector<Digits> out;
  for (const std::string& line : bench::load_puzzles(name)) {
    Digits d(81, 0);
    for (int c = 0; c < 81; c++) {
      // Any character outside '1' to '9', such as '.' or '0', leaves the cell at 0; '7' is stored
      // as the number 7.
      if (line[c] >= '1' && line[c] <= '9') d[c] = static_cast<uint8_t>(line[c] - '0');
    }
    out.push_back(std::move(d));
  }
  return out;
}

void count_set(benchmark::State& state, const char* name) {
  const std::vector<Digits> puzzles = load_digits(name);
  if (puzzles.empty()) {
    state.SkipWithError("puzzle set not found");
    return;
  }
  // Every puzzle of these sets has exactly one solution.
  for (const Digits& d : puzzles) {
    // Runs before the timed loop, so this check costs no measured time. A limit of 1 could not
    // tell a unique solution from several.
    if (count_solutions81(2, d.data()) != 1) {
      state.SkipWithError("a puzzle does not have exactly one solution");
      return;
    }
  }
  int64_t done = 0;
  for (auto _ : state) {
    int sum = 0;
    for (const Digits& d : puzzles) sum += count_solutions81(2, d.data());
    // Keeps the sum observable, so the compiler cannot drop the counting calls.
    benchmark::DoNotOptimize(sum);
    done += static_cast<int64_t>(puzzles.size());
  }
  // kIsRate divides the total by the elapsed time: 10 iterations over 1000 puzzles in 2 seconds
  // report 5000 per second.
  state.counters["puzzles"] =
      benchmark::Counter(static_cast<double>(done), benchmark::Counter::kIsRate);
  state.counters["set_size"] = static_cast<double>(puzzles.size());
}

void BM_Count17Clue(benchmark::State& state) { count_set(state, "17_clue.txt"); }
void BM_CountTop1465(benchmark::State& state) { count_set(state, "magictour_top1465.txt"); }
void BM_CountForumHardest(benchmark::State& state) {
  count_set(state, "forum_hardest_1905_11+.txt");
}

BENCHMARK(BM_Count17Clue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountTop1465)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountForumHardest)->Unit(benchmark::kMillisecond);

}  // namespace
