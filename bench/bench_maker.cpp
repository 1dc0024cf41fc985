// The puzzle maker on one core, with fixed seeds (the time-stamp counter the
// maker seeds itself from is replaced): target 0 in mode 0 with and without
// minimal puzzles, target 3, and symmetric puzzles.
//
// The reference runs in the same program: the plain minimal-puzzle
// generator of bench/support/plain_minimal.h. BM_Reference reports its
// minimal puzzles per second; every speed figure of the maker is given as a
// ratio to it, measured once per run (ratio = maker puzzles per second /
// reference puzzles per second).
//
// BM_Maker reports per case: puzzles per second and their ratio, the clue
// counts of the made puzzles (clues_N), their ratings (level_N), rounds per
// puzzle (of the last grid: a restart counts from 0 again), ratings per
// puzzle and the share of the time spent rating. BM_UniquenessTests times
// the maker's uniqueness test (the backtracker with limit 2) on the made
// puzzles and on each of them with one clue taken away, against the
// reference's counter on the same grids.
//
// VOREL_BENCH_SMOKE=1: a few puzzles per case.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "bench/support/plain_minimal.h"
#include "bench/support/puzzles.h"
#include "engine/logic/chain_tables.h"
#include "engine/logic/maker.h"
#include "engine/logic/step_solver.h"
#include "engine/model/bit_tables.h"
#include "engine/model/defs.h"
#include "engine/model/grid.h"
#include "engine/model/grid_eval.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/view/engine_main.h"
#include "platform/clock.h"

namespace {

using Clock = std::chrono::steady_clock;
double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

int puzzles_per_case() { return bench::smoke() ? 3 : 40; }
int reference_puzzles() { return bench::smoke() ? 5 : 300; }

uint64_t g_tsc = 0;
uint64_t fixed_tsc() { return g_tsc; }

void setup() {
  static bool done = false;
  if (done) return;
  install_engine_hooks();
  init_bit_tables();
  init_box_tables();
  init_search_tables();
  g_logic_mode = MODE_TRUTHS;
  g_batch_mode = 1;  // no display, no log
  reset_edit_buffer();
  platform::set_tsc_source(fixed_tsc);
  done = true;
}

// The reference's rate, measured once per run.
double reference_rate() {
  static double rate = 0.0;
  if (rate > 0.0) return rate;
  const int n = reference_puzzles();
  const auto t0 = Clock::now();
  int clues = 0;
  for (int i = 0; i < n; i++) {
    const plain::Grid p = plain::minimal_puzzle(static_cast<uint64_t>(i) + 1);
    for (uint8_t d : p) clues += d != 0;
  }
  benchmark::DoNotOptimize(clues);
  rate = n / seconds_since(t0);
  return rate;
}

void BM_Reference(benchmark::State& state) {
  int64_t made = 0;
  long tests = 0;
  std::map<int, int> clues;
  double spent = 0.0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int i = 0; i < puzzles_per_case(); i++) {
      const plain::Grid p = plain::minimal_puzzle(static_cast<uint64_t>(i) + 1000, &tests);
      int n = 0;
      for (uint8_t d : p) n += d != 0;
      clues[n]++;
      made++;
    }
    spent += seconds_since(t0);
  }
  state.counters["puzzles_per_s"] = made / spent;
  state.counters["tests_per_puzzle"] = static_cast<double>(tests) / static_cast<double>(made);
  for (const auto& [n, count] : clues) state.counters["clues_" + std::to_string(n)] = count;
}

// The rating as the maker calls it, timed.
double g_rating_seconds = 0.0;
int g_ratings = 0;
double timed_rating(const uint8_t* solution) {
  const auto t0 = Clock::now();
  const double r = rate_puzzle(0, solution);
  g_rating_seconds += seconds_since(t0);
  g_ratings++;
  return r;
}

plain::Grid cube_clues() {
  plain::Grid d{};
  for (int c = 0; c < NCANDS; c++)
    if (g_cube[c] == CUBE_VALUE) d[c / 9] = static_cast<uint8_t>(c % 9 + 1);
  return d;
}

void maker_case(benchmark::State& state, uint32_t options) {
  setup();
  const double reference = reference_rate();
  g_maker_rating_source = timed_rating;
  g_maker_options = options;
  int64_t made = 0;
  long rounds = 0;
  std::map<int, int> clues, levels;
  double spent = 0.0;
  g_rating_seconds = 0.0;
  g_ratings = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int i = 0; i < puzzles_per_case(); i++) {
      g_tsc = static_cast<uint64_t>(i) + 1 + 13;  // seed i + 1
      make_puzzle();
      rounds += g_maker_rounds;
      clues[g_nasa]++;
      levels[static_cast<int>(g_maker_best)]++;
      made++;
    }
    spent += seconds_since(t0);
  }
  g_maker_rating_source = nullptr;
  const double rate = made / spent;
  state.counters["puzzles_per_s"] = rate;
  state.counters["ratio"] = rate / reference;
  state.counters["rounds_per_puzzle"] = static_cast<double>(rounds) / static_cast<double>(made);
  state.counters["ratings_per_puzzle"] = static_cast<double>(g_ratings) / static_cast<double>(made);
  state.counters["rating_share"] = g_rating_seconds / spent;
  for (const auto& [n, count] : clues) state.counters["clues_" + std::to_string(n)] = count;
  for (const auto& [n, count] : levels) state.counters["level_" + std::to_string(n)] = count;
}

void BM_MakerTarget0(benchmark::State& state) { maker_case(state, 0); }
void BM_MakerTarget0Minimal(benchmark::State& state) { maker_case(state, MAKER_MINIMAL); }
void BM_MakerTarget3(benchmark::State& state) { maker_case(state, 3); }
void BM_MakerSymmetric(benchmark::State& state) { maker_case(state, MAKER_SYMMETRIC); }

// The uniqueness test on the grids the maker tests: the made puzzles (unique)
// and each of them with one clue taken away (mostly not).
void BM_UniquenessTests(benchmark::State& state) {
  setup();
  std::vector<plain::Grid> made;
  g_maker_options = 0;
  for (int i = 0; i < puzzles_per_case(); i++) {
    g_tsc = static_cast<uint64_t>(i) + 1 + 13;
    make_puzzle();
    made.push_back(cube_clues());
  }
  std::vector<plain::Grid> grids;
  for (const plain::Grid& p : made) {
    grids.push_back(p);
    for (int cell = 0; cell < 81; cell++) {
      if (!p[cell]) continue;
      plain::Grid less = p;
      less[cell] = 0;
      grids.push_back(less);
    }
  }
  plain::Counter reference;
  double engine_s = 0.0, reference_s = 0.0;
  int64_t tests = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    int sum = 0;
    for (const plain::Grid& g : grids) sum += count_solutions81(2, g.data());
    engine_s += seconds_since(t0);
    t0 = Clock::now();
    for (const plain::Grid& g : grids) sum -= reference.count(g, 2);
    reference_s += seconds_since(t0);
    benchmark::DoNotOptimize(sum);
    tests += static_cast<int64_t>(grids.size());
  }
  state.counters["tests_per_s"] = tests / engine_s;
  state.counters["reference_tests_per_s"] = tests / reference_s;
  state.counters["ratio"] = reference_s / engine_s;
}

BENCHMARK(BM_Reference)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MakerTarget0)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MakerTarget0Minimal)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MakerTarget3)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MakerSymmetric)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_UniquenessTests)->Unit(benchmark::kMillisecond);

}  // namespace
