// The logic tools a click starts, on the logics a user builds over the hard
// puzzles of the path-logic benchmark: the first k unsolved cells in box order
// (k = 2 ... 12), the row sets of one digit (a fish) and the first 12 sets
// with two candidates each. "*Find All Eliminations" starts from the truths;
// "*Remove Unused Links", "*Convert Truths to Links" and "*Find Cover Groups"
// from the truths with the links the automatic evaluation chose (made before
// the clock runs). BM_Reference is the automatic evaluation itself on the
// same logics, the yardstick the tools are read against. Each run reports the
// median and the slowest single tool run.
//
// BM_CoverGroupStop: the cover-group search on a logic far too wide to finish
// (twelve cells with every link they touch, up to ten links more than the
// truths); a second thread raises the stop a few milliseconds into the search
// and the run reports how long the search takes to end after it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/puzzles.h"
#include "engine/model/bit_tables.h"
#include "engine/model/cans.h"
#include "engine/model/cover_groups.h"
#include "engine/model/grid.h"
#include "engine/model/logic_tools.h"
#include "engine/model/path_logic.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/model/undo.h"
#include "engine/view/engine_main.h"
#include "support/logic_oracle.h"

namespace {

using Clock = std::chrono::steady_clock;

void init_tables() {
  static bool done = false;
  if (!done) {
    install_engine_hooks();
    init_bit_tables();
    init_box_tables();
    done = true;
  }
}

int open_digits(int r, int c) {
  int n = 0;
  for (int d = 0; d < 9; d++) n += (g_cube[r * 81 + c * 9 + d] & CUBE_OPEN) != 0;
  return n;
}

// The truths of logic `kind` on the current grid (as in the path-logic
// benchmark): 1-99 the first `kind` unsolved cells box by box; 0 the row sets
// of the first digit open in at least four rows (at most six); 100 + k the
// first k sets with exactly two candidates.
std::vector<int> truths_of(int kind) {
  std::vector<int> out;
  if (kind > 100) {
    for (int s = 0; s < NCSETS && static_cast<int>(out.size()) < kind - 100; s++)
      if (g_set_info[s].open_count == 2) out.push_back(s);
    return out;
  }
  if (kind > 0) {
    for (int b = 0; b < 9 && static_cast<int>(out.size()) < kind; b++)
      for (int k = 0; k < 9 && static_cast<int>(out.size()) < kind; k++) {
        int r = b / 3 * 3 + k / 3, c = b % 3 * 3 + k % 3;
        if (open_digits(r, c) >= 2) out.push_back(162 + r * 9 + c);
      }
    return out;
  }
  for (int d = 0; d < 9; d++) {
    out.clear();
    for (int r = 0; r < 9 && out.size() < 6; r++)
      if (g_set_info[r * 9 + d].open_count >= 2) out.push_back(r * 9 + d);
    if (out.size() >= 4) return out;
  }
  return out;
}

const std::vector<std::string>& puzzles() {
  static const std::vector<std::string> all = bench::load_puzzles("forum_hardest_1106.txt", 100);
  return all;
}

// What runs under the clock.
enum Tool { REFERENCE, ALL_ELIMS, REMOVE_LINKS, CONVERT_TRUTHS, COVER_GROUPS };

// Loads the next puzzle and builds the logic the tool starts from.
void prepare(int kind, Tool tool, size_t index) {
  oracle::load_puzzle(puzzles()[index]);
  oracle::make_path({truths_of(kind), {}});
  reset_undo(0);
  g_logic_mode = tool == COVER_GROUPS ? MODE_COVER_GROUPS : MODE_TRUTHS;
  g_modifiers = 0;
  if (tool == REMOVE_LINKS || tool == CONVERT_TRUTHS || tool == COVER_GROUPS) {
    // The links the automatic evaluation chose, as the path display leaves
    // them.
    g_stop = 0;
    path_logic(0, 0);
    g_stop = 1;
  }
}

void run(Tool tool) {
  switch (tool) {
    case REFERENCE:
      g_stop = 0;
      benchmark::DoNotOptimize(path_logic(0, 0));
      g_stop = 1;
      break;
    case ALL_ELIMS: logic_tools(TOOL_ALL_ELIMS); break;
    case REMOVE_LINKS: logic_tools(TOOL_REMOVE_LINKS); break;
    case CONVERT_TRUTHS: logic_tools(TOOL_CONVERT_TRUTHS); break;
    case COVER_GROUPS: logic_tools(TOOL_COVER_GROUPS); break;
  }
}

void BM_Tool(benchmark::State& state, Tool tool) {
  init_tables();
  const int kind = static_cast<int>(state.range(0));
  if (puzzles().empty()) {
    state.SkipWithError("no puzzles");
    return;
  }
  size_t next = 0;
  std::vector<double> ms;
  double truths = 0;
  for (auto _ : state) {
    state.PauseTiming();
    prepare(kind, tool, next);
    next = (next + 1) % puzzles().size();
    truths += g_paths[0].base_count;
    state.ResumeTiming();
    const auto t0 = Clock::now();
    run(tool);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms.empty() ? 0 : ms[ms.size() / 2];
  state.counters["slowest_ms"] = ms.empty() ? 0 : ms.back();
  state.counters["truths"] = ms.empty() ? 0 : truths / static_cast<double>(ms.size());
}

// 2-12: that many cells; 0: row sets of one digit; 112: twelve two-candidate sets.
#define LOGICS ->Arg(2)->Arg(4)->Arg(6)->Arg(0)->Arg(9)->Arg(112)->Arg(12)->Unit(benchmark::kMillisecond)
BENCHMARK_CAPTURE(BM_Tool, Reference, REFERENCE) LOGICS;
BENCHMARK_CAPTURE(BM_Tool, FindAllEliminations, ALL_ELIMS) LOGICS;
BENCHMARK_CAPTURE(BM_Tool, RemoveUnusedLinks, REMOVE_LINKS) LOGICS;
BENCHMARK_CAPTURE(BM_Tool, ConvertTruthsToLinks, CONVERT_TRUTHS) LOGICS;
BENCHMARK_CAPTURE(BM_Tool, FindCoverGroups, COVER_GROUPS) LOGICS;

void BM_CoverGroupStop(benchmark::State& state) {
  init_tables();
  if (puzzles().empty()) {
    state.SkipWithError("no puzzles");
    return;
  }
  const auto delay = std::chrono::milliseconds(state.range(0));
  size_t next = 0;
  std::vector<double> latency;
  int64_t finished_first = 0;
  for (auto _ : state) {
    state.PauseTiming();
    oracle::load_puzzle(puzzles()[next]);
    next = (next + 1) % puzzles().size();
    const std::vector<int> truths = truths_of(12);
    oracle::make_path({truths, oracle::all_links(truths)});
    std::atomic<bool> started{false};
    Clock::time_point stopped_at;
    std::thread stopper([&] {
      while (!started.load()) std::this_thread::yield();
      std::this_thread::sleep_for(delay);
      stopped_at = Clock::now();
      g_stop = 1;
    });
    g_stop = 0;
    state.ResumeTiming();
    started = true;
    find_cover_groups(0, 2, 0, 10);
    const Clock::time_point ended = Clock::now();
    state.PauseTiming();
    stopper.join();
    if (ended < stopped_at)
      finished_first++;
    else
      latency.push_back(std::chrono::duration<double, std::milli>(ended - stopped_at).count());
    g_stop = 1;
    state.ResumeTiming();
  }
  std::sort(latency.begin(), latency.end());
  state.counters["median_stop_ms"] = latency.empty() ? 0 : latency[latency.size() / 2];
  state.counters["slowest_stop_ms"] = latency.empty() ? 0 : latency.back();
  state.counters["ended_before_stop"] = static_cast<double>(finished_first);
}
BENCHMARK(BM_CoverGroupStop)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
