// Path logic evaluation (automatic links, truth solving, link reduction): the
// time of one click, per kind of logic, over the hard puzzle sets. The kinds:
// the first k unsolved cells in box order (k = 1 ... 12; nine or more cells
// fill a box and spill into the next, the heaviest kind of logic a click can
// make), the row sets of one digit (a fish), and the first 12 sets with two
// candidates each (chains and loops of strong links).
//
// Each benchmark evaluates every puzzle of its sample once and reports the
// median, the 99th percentile and the slowest evaluation, in wall time
// (`median_ms`, `p99_ms`, `max_ms`) and in the thread's CPU time
// (`cpu_median_ms`, `cpu_p99_ms`, `cpu_max_ms`, steadier on a busy machine),
// and which puzzle of the sample was the slowest (`slowest`, by CPU time),
// with the process's resident size before and after that evaluation
// (`slowest_rss_before_mib`, `slowest_rss_after_mib`: what a click keeps of
// the memory it took).
// Every evaluation counts, also those whose link reduction meets the ring's
// limit of 4194302 arrangements ("DLX too big", no result): a user waits for
// them as for any other. They are also counted apart (`capped`,
// `capped_max_ms`).
//
// Samples: 100 puzzles spread over each set; the whole sets with
// VOREL_BENCH_FULL=1; 20 puzzles in a smoke pass.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "bench/support/puzzles.h"
#include "engine/model/bit_tables.h"
#include "engine/model/cans.h"
#include "engine/model/clocks.h"
#include "engine/model/cover_logic.h"
#include "engine/model/grid.h"
#include "engine/model/grid_eval.h"
#include "engine/model/path_logic.h"
#include "engine/model/paths.h"
#include "engine/model/perms.h"
#include "engine/model/protocol.h"
#include "engine/view/engine_main.h"
#include "platform/memory.h"
#include "support/gui_recorder.h"
#include "support/logic_oracle.h"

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

const char* const kSets[] = {"magictour_top1465.txt", "forum_hardest_1106.txt"};

double thread_cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double mib(size_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

double percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t i = static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

void start_engine_tables() {
  static bool tables = false;
  if (!tables) {
    install_engine_hooks();
    init_bit_tables();
    init_box_tables();
    // As the engine thread starts: the clock measured while the permutation
    // ring is mapped. Then the rest of the ring, as a start with time enough
    // leaves it: the resident sizes before and after a click differ by what
    // the click itself keeps, not by ring pages it touched first.
    calibrate_clock(prepare_perm_ring);
    while (prepare_perm_ring()) {
    }
    tables = true;
  }
}

void BM_PathLogic(benchmark::State& state) {
  start_engine_tables();
  const char* file = kSets[state.range(0)];
  const int kind = static_cast<int>(state.range(1));
  state.SetLabel(file);
  const std::vector<std::string> puzzles = bench::load_sample(file, 100);
  if (puzzles.empty()) {
    state.SkipWithError("puzzle set not found: skipped");
    return;
  }
  g_logic_mode = 0;
  std::vector<double> times, cpu_times, capped_times;
  double truths_sum = 0, slowest = -1, slowest_rss_before = 0, slowest_rss_after = 0;
  int64_t failed = 0, marked = 0;
  for (auto _ : state) {
    double total = 0;
    for (size_t i = 0; i < puzzles.size(); i++) {
      oracle::load_puzzle(puzzles[i]);
      std::vector<int16_t> truths = truths_of(kind);
      oracle::make_path({std::vector<int>(truths.begin(), truths.end()), {}});
      g_stop = 0;
      gui_record().clear();
      const double rss_before = mib(platform::resident_bytes());
      const double c0 = thread_cpu_ms();
      auto t0 = std::chrono::steady_clock::now();
      int r = path_logic(0, 0);
      auto t1 = std::chrono::steady_clock::now();
      const double cpu = thread_cpu_ms() - c0;
      benchmark::DoNotOptimize(r);
      const double ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
      total += ms;
      if (gui_record().count_logged("DLX too big\n") > 0) capped_times.push_back(ms);
      if (cpu_times.empty() || cpu > *std::max_element(cpu_times.begin(), cpu_times.end())) {
        slowest = static_cast<double>(i);
        slowest_rss_before = rss_before;
        slowest_rss_after = mib(platform::resident_bytes());
      }
      times.push_back(ms);
      cpu_times.push_back(cpu);
      truths_sum += static_cast<double>(truths.size());
      if (r == PATH_FAILED) failed++;
      if (g_paths[0].flags & PF_MARKED_ONLY) marked++;
    }
    state.SetIterationTime(total / 1000);
  }
  g_stop = 1;
  const double n = static_cast<double>(times.size());
  state.counters["evals"] = n;
  state.counters["median_ms"] = percentile(times, 0.5);
  state.counters["p99_ms"] = percentile(times, 0.99);
  state.counters["max_ms"] = times.empty() ? 0 : *std::max_element(times.begin(), times.end());
  state.counters["cpu_median_ms"] = percentile(cpu_times, 0.5);
  state.counters["cpu_p99_ms"] = percentile(cpu_times, 0.99);
  state.counters["cpu_max_ms"] = cpu_times.empty() ? 0 : *std::max_element(cpu_times.begin(), cpu_times.end());
  state.counters["slowest"] = slowest;
  state.counters["slowest_rss_before_mib"] = slowest_rss_before;
  state.counters["slowest_rss_after_mib"] = slowest_rss_after;
  state.counters["truths"] = n > 0 ? truths_sum / n : 0;
  state.counters["no_result"] = static_cast<double>(failed);
  state.counters["marked_only"] = static_cast<double>(marked);
  state.counters["capped"] = static_cast<double>(capped_times.size());
  state.counters["capped_max_ms"] =
      capped_times.empty() ? 0 : *std::max_element(capped_times.begin(), capped_times.end());
}

// Arguments: set (0 magictour_top1465, 1 forum_hardest_1106), kind (0 fish;
// 1-12 cells; 112 twelve two-candidate sets). One pass over the sample each.
BENCHMARK(BM_PathLogic)
    ->ArgNames({"set", "kind"})
    ->ArgsProduct({{0, 1}, {1, 2, 4, 6, 9, 12, 0, 112}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The slowest click of the sets above (magictour_top1465 #238, 12 cells: its
// link reduction enumerates 4194303 arrangements and meets the ring's limit),
// with the truth solvings' memoised enumeration (memo:1) and, as the
// reference beside it, their one-by-one loop (memo:0). Thread CPU time per
// evaluation; both give the same result. With the process's resident size
// before the first evaluation and after the last (`rss_before_mib`,
// `rss_after_mib`).
void BM_CappedClick(benchmark::State& state) {
  if (bench::smoke()) {
    state.SkipWithError("smoke pass: skipped (seconds of enumeration)");
    return;
  }
  start_engine_tables();
  const std::vector<std::string> puzzles = bench::load_puzzles("magictour_top1465.txt", 239);
  if (puzzles.size() < 239) {
    state.SkipWithError("puzzle set not found: skipped");
    return;
  }
  g_logic_mode = 0;
  g_solution_memo = static_cast<int>(state.range(0));
  double cpu_total = 0;
  int64_t evals = 0, capped = 0;
  double rss_before = -1, rss_after = 0;
  for (auto _ : state) {
    if (rss_before < 0) rss_before = mib(platform::resident_bytes());
    oracle::load_puzzle(puzzles[238]);
    std::vector<int16_t> truths = truths_of(12);
    oracle::make_path({std::vector<int>(truths.begin(), truths.end()), {}});
    g_stop = 0;
    gui_record().clear();
    const double c0 = thread_cpu_ms();
    const int r = path_logic(0, 0);
    const double cpu = thread_cpu_ms() - c0;
    benchmark::DoNotOptimize(r);
    state.SetIterationTime(cpu / 1000);
    cpu_total += cpu;
    evals++;
    if (gui_record().count_logged("DLX too big\n") > 0) capped++;
    rss_after = mib(platform::resident_bytes());
  }
  g_solution_memo = 1;
  g_stop = 1;
  state.counters["cpu_ms"] = evals ? cpu_total / static_cast<double>(evals) : 0;
  state.counters["capped"] = static_cast<double>(capped);
  state.counters["rss_before_mib"] = rss_before;
  state.counters["rss_after_mib"] = rss_after;
}

BENCHMARK(BM_CappedClick)->ArgName("memo")->Arg(1)->Arg(0)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
