// The classifier's share of a frame: the list of almost locked and almost
// hidden sets that every rebuild makes, and the naming of an evaluated logic
// (statistics, minimal cover for the rank, class tests). Grids are the
// candidate grids of the hard puzzles; the logics are the first k unsolved
// cells taken box by box, evaluated with automatic links before the clock runs.
// An evaluation costs thousands of classifications, so a run evaluates a few
// logics only (kLogicsPerRun) and classifies each of them for its share of the
// run's iterations.
//
// BM_Pattern classifies the logic of a named pattern on its position of the
// class tests: a finned fish, an ALS-XZ rule and a death blossom; the ALS
// logic is then named by the ALS test that a rank test calls for logic of
// cells, which searches the covers and chooses the best once per
// classification.
//
// BM_Rank classifies a rank 0, a rank 1 wing and a rank 2 logic, to be read
// as a ratio to BM_Pattern/finned_fish beside it.
//
// BM_NoMinCover/Classify classifies logics that have no minimal exact cover,
// whose rank the smallest cover group gives; BM_NoMinCover/MinGroupSize runs
// that group search alone on the same logics, as the classification calls
// it, so that the two read together give its share.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "bench/support/puzzles.h"
#include "engine/logic/als_classes.h"
#include "engine/logic/classifier.h"
#include "engine/model/als.h"
#include "engine/model/bit_tables.h"
#include "engine/model/cans.h"
#include "engine/model/cover_groups.h"
#include "engine/model/cover_logic.h"
#include "engine/model/path_logic.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/model/results.h"
#include "engine/view/engine_main.h"
#include "support/logic_oracle.h"
#include "support/pattern_finders.h"
#include "support/pattern_positions.h"

namespace {

void init_tables() {
  static bool done = false;
  if (!done) {
    install_engine_hooks();
    init_bit_tables();
    init_box_tables();
    done = true;
  }
}

// The puzzles whose candidate grids the engine numbers (at most MAX_CANS
// cans), read once.
const std::vector<std::string>& usable_puzzles() {
  static std::vector<std::string> out;
  static bool read = false;
  if (!read) {
    for (const std::string& p : bench::load_puzzles("forum_hardest_1106.txt", 100)) {
      oracle::load_puzzle(p);
      if (g_inode <= MAX_CANS) out.push_back(p);
    }
    read = true;
  }
  return out;
}

void BM_FindAllAls(benchmark::State& state) {
  init_tables();
  const std::vector<std::string>& puzzles = usable_puzzles();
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

// Loads the puzzle and evaluates its first k cells; true when the logic has a
// result to name.
bool evaluate_first_cells(const std::string& puzzle, int k) {
  oracle::load_puzzle(puzzle);
  find_all_als();
  oracle::make_path({first_cells(k), {}});
  g_stop = 0;
  return path_logic(0, 0) != PATH_FAILED && solve_path(0, SP_ZONES | SP_NO_VSET) != PATH_FAILED &&
         (g_elim_count > 0 || g_assign_count > 0);
}

// The puzzles whose first k cells make a logic with a result, at most
// kLogicsPerRun of them, found once for each k.
constexpr size_t kLogicsPerRun = 8;
const std::vector<std::string>& logic_puzzles(int k) {
  static std::map<int, std::vector<std::string>> found;
  auto it = found.find(k);
  if (it != found.end()) return it->second;
  std::vector<std::string>& out = found[k];
  for (const std::string& p : usable_puzzles()) {
    if (out.size() >= kLogicsPerRun) break;
    if (evaluate_first_cells(p, k)) out.push_back(p);
  }
  return out;
}

// Classifies an evaluated logic many times over (a classification changes
// nothing it reads). The run's iterations are shared out among the logics, so
// that it evaluates each of them once, outside the clock.
void BM_ClassifyLogic(benchmark::State& state) {
  init_tables();
  const int k = static_cast<int>(state.range(0));
  g_logic_mode = 0;
  const std::vector<std::string>& puzzles = logic_puzzles(k);
  if (puzzles.empty()) {
    state.SkipWithError("no logic with a result");
    return;
  }
  const int64_t share = std::max<int64_t>(1, static_cast<int64_t>(state.max_iterations) /
                                                 static_cast<int64_t>(puzzles.size()));
  size_t next = 0;
  int64_t runs = 0;
  int64_t named = 0, classified = 0;
  for (auto _ : state) {
    if (runs-- == 0) {
      state.PauseTiming();
      evaluate_first_cells(puzzles[next], k);
      next = (next + 1) % puzzles.size();
      runs = share - 1;
      state.ResumeTiming();
    }
    named += classify_logic(0, 99, CLASSIFY_SEARCH);
    classified++;
  }
  state.counters["names"] = benchmark::Counter(static_cast<double>(classified), benchmark::Counter::kIsRate);
  state.counters["named_share"] = classified ? static_cast<double>(named) / static_cast<double>(classified) : 0;
}
BENCHMARK(BM_ClassifyLogic)->Arg(5)->Arg(8)->Unit(benchmark::kMicrosecond);

// The position of a pattern of the class tests, with its logic evaluated;
// false when the position or the pattern is missing.
bool load_pattern(const patterns::PatternCase* cases, size_t n, const char* label, oracle::Logic (*find)()) {
  for (size_t i = 0; i < n; i++) {
    if (std::string(cases[i].label) != label) continue;
    if (!patterns::load_grid_text(cases[i].grid)) return false;
    find_all_als();
    const oracle::Logic lg = find();
    if (lg.truths.empty()) return false;
    oracle::make_path(lg);
    g_stop = 0;
    return eval_path(0, SP_ZONES) != PATH_FAILED;
  }
  return false;
}

void BM_Pattern(benchmark::State& state, const char* label, oracle::Logic (*find)(), bool als, const char* name) {
  init_tables();
  g_logic_mode = 0;
  const bool found = als ? load_pattern(patterns::kAlsPositions, std::size(patterns::kAlsPositions), label, find)
                         : load_pattern(patterns::kFishPositions, std::size(patterns::kFishPositions), label, find);
  if (!found) {
    state.SkipWithError("pattern not found");
    return;
  }
  int64_t runs = 0;
  for (auto _ : state) {
    classify_logic(0, 99, CLASSIFY_SEARCH);
    if (als) class_rank1_als_nn();
    runs++;
  }
  if (std::string(g_class_name) != name) state.SkipWithError((std::string("named ") + g_class_name).c_str());
  state.counters["names"] = benchmark::Counter(static_cast<double>(runs), benchmark::Counter::kIsRate);
  state.counters["covers"] = als ? g_cover_count : 0;
}
BENCHMARK_CAPTURE(BM_Pattern, finned_fish, "finned X-Wing", [] { return patterns::find_finned_rows(2, true); }, false,
                  "X-Wing, Finned, Rows")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Pattern, als_xz, "ALS and a cell", [] { return patterns::find_als_chain(2, 2, 2, 1); }, true,
                  "ALS-XZ Rule")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Pattern, death_blossom, "death blossom", [] { return patterns::find_death_blossom(2); }, true,
                  "Death Blossom")
    ->Unit(benchmark::kMicrosecond);

// The rank tests on positions opened from the solved grid: a naked triple
// (rank 0), an XY-Wing (rank 1) and a rank 2 logic of two row truths and a
// cell whose rank the smallest cover group gives. Read beside finned_fish,
// which the rank tests never reach.
struct RankCase {
  std::vector<oracle::OpenCell> cells;
  oracle::Logic logic;
};

void BM_Rank(benchmark::State& state, RankCase (*make)(), const char* name) {
  init_tables();
  g_logic_mode = 0;
  const RankCase c = make();
  oracle::load_opened(c.cells);
  find_all_als();
  oracle::make_path(c.logic);
  g_stop = 0;
  if (eval_path(0, SP_ZONES) == PATH_FAILED) {
    state.SkipWithError("evaluation failed");
    return;
  }
  int64_t runs = 0;
  for (auto _ : state) {
    classify_logic(0, 99, CLASSIFY_SEARCH);
    runs++;
  }
  if (std::string(g_class_name) != name) state.SkipWithError((std::string("named ") + g_class_name).c_str());
  state.counters["names"] = benchmark::Counter(static_cast<double>(runs), benchmark::Counter::kIsRate);
}
using oracle::cset;
using oracle::nset;
using oracle::rset;
BENCHMARK_CAPTURE(BM_Rank, naked_triple,
                  [] {
                    return RankCase{{{0, 0, {2, 3, 4}}, {0, 1, {2, 3, 4}}, {0, 2, {2, 3, 4}}, {0, 3, {2, 5}}},
                                    {{nset(0, 0), nset(0, 1), nset(0, 2)}, {rset(0, 2), rset(0, 3), rset(0, 4)}}};
                  },
                  "Naked Triple, Row")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Rank, xy_wing,
                  [] {
                    return RankCase{{{0, 0, {3, 4}}, {0, 4, {4, 6}}, {4, 0, {3, 6}}, {4, 4, {6, 4}}},
                                    {{nset(0, 0), nset(0, 4), nset(4, 0)},
                                     {rset(0, 4), cset(0, 3), cset(4, 6), rset(4, 6)}}};
                  },
                  "XY-Wing")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Rank, rank2,
                  [] {
                    RankCase c{{{0, 0, {0, 1, 2}}, {0, 1, {0, 1, 4}}, {1, 2, {0, 5}}, {3, 3, {2, 3}}, {5, 7, {4, 5}},
                                {7, 4, {6, 7}}},
                               {{rset(0, 0), rset(0, 1), nset(3, 3)},
                                {nset(0, 0), oracle::bset(0, 0), cset(1, 1), cset(3, 2), cset(3, 3)}}};
                    const int far[] = {rset(5, 4), rset(5, 5), cset(7, 4), cset(7, 5), nset(5, 7),
                                       oracle::bset(5, 4), oracle::bset(5, 5), rset(7, 6), rset(7, 7)};
                    c.logic.links.insert(c.logic.links.end(), std::begin(far), std::end(far));
                    return c;
                  },
                  "Rank 2 Logic, reduced")
    ->Unit(benchmark::kMicrosecond);

// Logics without a minimal exact cover, as a user draws them: the first k
// cells (k = 4 ... 12) with links they touch, thinned out (in a fixed
// shuffled order) until no exact cover of the truth candidates is left while
// every candidate is still held by a link. Kept when the logic still has a
// result and at least as many links as truths; at most kLogicsPerRun, found
// once.
struct NoCoverLogic {
  std::string puzzle;
  oracle::Logic logic;
};

// Loads the puzzle and evaluates the logic as drawn; true with a result.
bool evaluate_drawn(const NoCoverLogic& l) {
  oracle::load_puzzle(l.puzzle);
  find_all_als();
  oracle::make_path(l.logic);
  g_stop = 0;
  return eval_path(0, SP_ZONES) != PATH_FAILED && (g_elim_count > 0 || g_assign_count > 0);
}

bool thin_out(oracle::Logic& lg) {
  std::vector<int> target;
  for (int t : lg.truths)
    for (int c : oracle::members(t)) target.push_back(c);
  auto held = [&](const std::vector<int>& links) {
    for (int c : target) {
      bool in = false;
      for (int l : links)
        for (int m : oracle::members(l)) in = in || m == c;
      if (!in) return false;
    }
    return true;
  };
  uint32_t seed = 12345;
  for (int tries = 0; tries < 200 && lg.links.size() > lg.truths.size(); tries++) {
    seed = seed * 1103515245u + 12345u;
    std::vector<int> fewer = lg.links;
    fewer.erase(fewer.begin() + (seed >> 8) % fewer.size());
    if (!held(fewer)) continue;
    lg.links = fewer;
    oracle::make_path(lg);
    if (path_min_cover(0, 99) == 0) return true;
  }
  return false;
}

const std::vector<NoCoverLogic>& no_cover_logics() {
  static std::vector<NoCoverLogic> out;
  static bool found = false;
  if (found) return out;
  found = true;
  for (int k = 4; k <= 12 && out.size() < kLogicsPerRun; k++)
    for (const std::string& p : usable_puzzles()) {
      if (out.size() >= kLogicsPerRun) break;
      oracle::load_puzzle(p);
      NoCoverLogic l{p, {first_cells(k), {}}};
      l.logic.links = oracle::all_links(l.logic.truths);
      if (!thin_out(l.logic) || l.logic.links.size() < l.logic.truths.size()) continue;
      if (!evaluate_drawn(l)) continue;
      classify_logic(0, 99, CLASSIFY_SEARCH);
      if (g_gstats.no_min_cover) out.push_back(l);
    }
  return out;
}

void BM_NoMinCover(benchmark::State& state, bool group_search_only) {
  init_tables();
  g_logic_mode = 0;
  const std::vector<NoCoverLogic>& logics = no_cover_logics();
  if (logics.empty()) {
    state.SkipWithError("no logic without a minimal cover");
    return;
  }
  const int64_t share = std::max<int64_t>(1, static_cast<int64_t>(state.max_iterations) /
                                                 static_cast<int64_t>(logics.size()));
  size_t next = 0;
  int64_t runs = 0, done = 0;
  double ranks = 0;
  for (auto _ : state) {
    if (runs-- == 0) {
      state.PauseTiming();
      evaluate_drawn(logics[next]);
      // The statistics the group search reads.
      classify_logic(0, 99, CLASSIFY_SEARCH);
      next = (next + 1) % logics.size();
      runs = share - 1;
      state.ResumeTiming();
    }
    if (group_search_only) {
      const ClassStats& g = g_gstats;
      g_stop = 0;
      benchmark::DoNotOptimize(min_group_size(0, g.truth_cans, g.span_list, g.nlspan, 0, g.nspan - g.nbase));
    } else {
      classify_logic(0, 99, CLASSIFY_SEARCH);
    }
    ranks += g_paths[0].rank;
    done++;
  }
  state.counters["runs"] = benchmark::Counter(static_cast<double>(done), benchmark::Counter::kIsRate);
  state.counters["logics"] = static_cast<double>(logics.size());
  state.counters["mean_rank"] = done ? ranks / static_cast<double>(done) : 0;
}
BENCHMARK_CAPTURE(BM_NoMinCover, Classify, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NoMinCover, MinGroupSize, true)->Unit(benchmark::kMicrosecond);

}  // namespace
