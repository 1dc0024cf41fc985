// The step solver and the whip rating on the puzzle sets: about a hundred
// puzzles of each set (a few in a smoke pass), the preferences of the default
// record the build makes, the native method in automatic mode.
//
// BM_Solve reports per set the solve time per puzzle (median, 90th
// percentile, slowest) and, beside it, the reference: the backtracker's time
// to count the solutions of the same puzzles (solve_ratio = solve median /
// reference median), and the classifier's share of the solve time (the time
// spent naming the paths the searches save, classify_share). BM_Rate reports
// the rating time per puzzle (median, slowest; rate_ratio to the same
// reference), the levels of the ratings (level_N counters) and how many
// stayed unrated. BM_StopLatency raises the stop flag from a second thread at
// a random moment of a find, a solve and a rating and reports the worst time
// until the call returned. A call that runs past a cap (5 s, 2 s in a smoke
// pass) is stopped and counted as capped: a puzzle without a unique solution
// leaves the solver searching every level of every stage at its last round.
// Puzzles the solver refuses (more open candidates than its tables hold) are
// counted apart (refused). A set missing from the data folder is skipped.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/puzzles.h"
#include "engine/gui_api.h"
#include "engine/logic/chain_tables.h"
#include "engine/logic/classifier.h"
#include "engine/logic/step_history.h"
#include "engine/logic/step_solver.h"
#include "engine/model/bit_tables.h"
#include "engine/model/clocks.h"
#include "engine/model/defs.h"
#include "engine/model/grid_eval.h"
#include "engine/model/hooks.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/view/engine_main.h"
#include "support/logic_oracle.h"

namespace {

const char* const kSets[] = {"17_clue.txt", "magictour_top1465.txt", "forum_hardest_1905_11+.txt",
                             "forum_hardest_1106.txt", "serg_benchmark.txt"};
constexpr size_t kPerSet = 100;
constexpr size_t kSmokePerSet = 3;

using Clock = std::chrono::steady_clock;
double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

void setup() {
  static bool done = false;
  if (done) return;
  install_engine_hooks();
  init_bit_tables();
  init_box_tables();
  init_search_tables();
  calibrate_clock();
  // The default preference record of the home folder.
  const std::string path = std::string(VOREL_HOME_DIR) + "/vorelbak.dfs";
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd >= 0) {
    uint8_t bytes[DEFS_SIZE] = {};
    if (::read(fd, bytes, sizeof bytes) == DEFS_SIZE) defs_from_bytes(g_defs, bytes);
    ::close(fd);
  }
  g_defs.solver_options |= SOLVER_OPT_AUTO;
  methodflag = 0;
  g_solver_method_options = g_defs.method_options[0];
  g_solver_window_open = 0;
  g_logic_mode = MODE_TRUTHS;
  done = true;
}

struct Puzzle {
  std::string text;
  std::vector<uint8_t> solution;
};

// The set's puzzles with their solution (81 zeros for a puzzle without a
// unique one, which the rating leaves unrated).
std::vector<Puzzle> puzzles_of(int set) {
  setup();
  std::vector<Puzzle> out;
  const size_t limit = bench::smoke() ? kSmokePerSet : kPerSet;
  for (const std::string& text : bench::load_puzzles(kSets[set], limit)) {
    Puzzle p{text, oracle::solution_of(text)};
    if (p.solution.size() != 81) p.solution.assign(81, 0);
    out.push_back(std::move(p));
  }
  return out;
}

// The puzzle in the cube as the engine loads it, evaluated.
void load(const Puzzle& p) {
  oracle::load_puzzle(p.text);
  g_stop = 1;
  eval_grid(0);
  oracle::rebuild();
  reset_edit_buffer();
  g_stop = 1;
}

// Runs the call with a watchdog that raises the stop flag once it has taken
// cap_ms; returns its time, and whether the watchdog stopped it.
constexpr double kCapMs = 5000;
constexpr double kSmokeCapMs = 2000;
double cap_ms() { return bench::smoke() ? kSmokeCapMs : kCapMs; }

template <class F>
std::pair<double, bool> timed(F call) {
  std::atomic<bool> done{false}, fired{false};
  const auto t0 = Clock::now();
  std::thread watchdog([&] {
    while (!done) {
      if (ms_since(t0) > cap_ms()) {
        fired = true;
        g_stop = 1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  call();
  const double ms = ms_since(t0);
  done = true;
  watchdog.join();
  return {ms, fired.load()};
}

bool refused() {
  int open = 0;
  for (uint8_t b : g_cube) open += (b & CUBE_OPEN) != 0;
  return open > MAX_NODES;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
double percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

// The reference: the backtracker counting the solutions of each puzzle.
double reference_median(const std::vector<Puzzle>& ps) {
  std::vector<double> times;
  for (const Puzzle& p : ps) {
    uint8_t digits[81];
    for (int i = 0; i < 81; i++) digits[i] = p.text[i] >= '1' && p.text[i] <= '9' ? p.text[i] - '0' : 0;
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(count_solutions81(2, digits));
    times.push_back(ms_since(t0));
  }
  return median(times);
}

// The classifier's time within the solves: the hook through which the
// searches name the paths they save, timed.
double g_classify_ms = 0;
void timed_classify(int path) {
  const auto t0 = Clock::now();
  classify_logic(path, 99, CLASSIFY_SEARCH);
  g_classify_ms += ms_since(t0);
}

void BM_Solve(benchmark::State& state) {
  const std::vector<Puzzle> ps = puzzles_of(static_cast<int>(state.range(0)));
  if (ps.empty()) {
    state.SkipWithError("set not in the data folder: skipped");
    return;
  }
  std::vector<double> times;
  int solved = 0, refusals = 0, capped = 0;
  const EngineHooks hooks = g_engine_hooks;
  g_engine_hooks.classify_found_logic = timed_classify;
  for (auto _ : state) {
    times.clear();
    g_classify_ms = 0;
    solved = refusals = capped = 0;
    for (const Puzzle& p : ps) {
      load(p);
      if (refused()) {
        refusals++;
        continue;
      }
      const auto [ms, stopped] = timed([] { step_solver(1); });
      times.push_back(ms);
      capped += stopped;
      int values = 0;
      for (uint8_t b : g_cube) values += b == CUBE_VALUE;
      solved += values == 81;
    }
  }
  g_engine_hooks = hooks;
  double total = 0;
  for (double t : times) total += t;
  const double ref = reference_median(ps);
  state.counters["classify_share"] = total > 0 ? g_classify_ms / total : 0;
  state.counters["puzzles"] = static_cast<double>(ps.size());
  state.counters["refused"] = refusals;
  state.counters["capped"] = capped;
  state.counters["solved"] = solved;
  state.counters["solve_median_ms"] = median(times);
  state.counters["solve_p90_ms"] = percentile(times, 0.9);
  state.counters["solve_max_ms"] = times.empty() ? 0 : *std::max_element(times.begin(), times.end());
  state.counters["reference_median_ms"] = ref;
  state.counters["solve_ratio"] = ref > 0 ? median(times) / ref : 0;
}

void BM_Rate(benchmark::State& state) {
  const std::vector<Puzzle> ps = puzzles_of(static_cast<int>(state.range(0)));
  if (ps.empty()) {
    state.SkipWithError("set not in the data folder: skipped");
    return;
  }
  std::vector<double> times;
  int levels[RATING_LEVELS] = {};
  int unrated = 0, refusals = 0, capped = 0;
  for (auto _ : state) {
    times.clear();
    std::fill(std::begin(levels), std::end(levels), 0);
    unrated = refusals = capped = 0;
    for (const Puzzle& p : ps) {
      load(p);
      if (refused()) {
        refusals++;
        continue;
      }
      g_stop = 0;
      double r = 0;
      const auto [ms, stopped] = timed([&] { r = rate_puzzle(0, p.solution.data()); });
      times.push_back(ms);
      capped += stopped;
      g_stop = 1;
      if (r < 0)
        unrated++;
      else
        levels[std::min(static_cast<int>(r), RATING_LEVELS - 1)]++;
    }
  }
  const double ref = reference_median(ps);
  state.counters["refused"] = refusals;
  state.counters["unrated"] = unrated;
  state.counters["capped"] = capped;
  state.counters["rate_median_ms"] = median(times);
  state.counters["rate_max_ms"] = times.empty() ? 0 : *std::max_element(times.begin(), times.end());
  state.counters["rate_ratio"] = ref > 0 ? median(times) / ref : 0;
  for (int l = 0; l < RATING_LEVELS; l++)
    if (levels[l]) state.counters["level_" + std::to_string(l)] = levels[l];
}

// The worst time from a stop to the return of a find (0), solve (1) or
// rating (2), the stop raised after a random delay of up to the call's own
// length.
void BM_StopLatency(benchmark::State& state) {
  std::vector<Puzzle> ps = puzzles_of(static_cast<int>(state.range(0)));
  if (ps.empty()) {
    state.SkipWithError("set not in the data folder: skipped");
    return;
  }
  ps.resize(std::min<size_t>(ps.size(), bench::smoke() ? 1 : 10));
  std::mt19937 random(12345);
  double worst[3] = {};
  int stopped = 0;
  for (auto _ : state) {
    for (const Puzzle& p : ps) {
      for (int kind = 0; kind < 3; kind++) {
        load(p);
        if (refused()) continue;
        // The call's own length first, then the same call stopped.
        auto call = [&] {
          if (kind == 2) {
            rate_puzzle(0, p.solution.data());
          } else {
            step_solver(kind);
          }
        };
        g_stop = 0;
        const double length = timed(call).first;
        load(p);
        const int delay_us = static_cast<int>(random() % static_cast<unsigned>(std::max(1.0, length * 1000)));
        std::atomic<bool> raised{false}, over{false};
        Clock::time_point raised_at;
        if (kind == 2) g_stop = 0;
        std::thread stopper([&] {
          // A find or solve clears the stop flag as it starts: wait for it.
          while (kind != 2 && g_solving == 0 && !over) std::this_thread::sleep_for(std::chrono::microseconds(20));
          std::this_thread::sleep_for(std::chrono::microseconds(delay_us));
          raised_at = Clock::now();
          raised = true;
          g_stop = 1;
        });
        call();
        const Clock::time_point returned = Clock::now();
        over = true;
        stopper.join();
        if (raised && raised_at < returned) {
          worst[kind] = std::max(worst[kind], std::chrono::duration<double, std::milli>(returned - raised_at).count());
          stopped++;
        }
      }
    }
  }
  state.counters["stops"] = stopped;
  state.counters["find_stop_ms"] = worst[0];
  state.counters["solve_stop_ms"] = worst[1];
  state.counters["rate_stop_ms"] = worst[2];
}

void sets(benchmark::internal::Benchmark* b) {
  for (int i = 0; i < static_cast<int>(std::size(kSets)); i++) b->Arg(i);
  b->ArgName("set")->Iterations(1)->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_Solve)->Apply(sets);
BENCHMARK(BM_Rate)->Apply(sets);
BENCHMARK(BM_StopLatency)->Apply(sets);

}  // namespace
