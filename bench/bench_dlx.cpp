// Sudoku through the exact-cover core beside a plain dancing-links solver
// (support/plain_dlx.h), timed in the same run and on the same puzzles.
// The core gets 324 constraint rows of multiplicity 1 (row-digit,
// column-digit, cell, box-digit) and one column per candidate that is open or
// given; the givens are forced. Each benchmark times the whole set through
// the core, then through the reference, every iteration, and reports both
// times per puzzle and their ratio: `speedup` is reference time / core time.
//
// Sets: magictour_top1465 (whole), 17_clue and forum_hardest_1905_11+ (an even
// sample of 2000 each; the whole sets with VOREL_BENCH_FULL=1). A set that
// cannot be found is skipped. Limits: 1 (the first solution) and 2 (the
// uniqueness count).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/puzzles.h"
#include "engine/model/dlx.h"
#include "support/plain_dlx.h"

namespace {

struct Count {
  int solutions;
  std::string grid;  // the first solution, 81 digits
};

// Counts the solutions of one puzzle up to limit through the core.
Count core_count(const std::string& line, int limit) {
  DlxContext* ctx = dlx_new(324, 729);
  int col_cand[729];
  int n = 0;
  for (int cell = 0; cell < 81; cell++) {
    char ch = line[size_t(cell)];
    int given = (ch >= '1' && ch <= '9') ? ch - '1' : -1;
    for (int d = 0; d < 9; d++) {
      if (given >= 0 && d != given) continue;
      col_cand[n++] = cell * 9 + d;
    }
  }
  for (int r = 0; r < 324; r++) dlx_decl_row(ctx, r, 1);
  for (int k = 0; k < n; k++) {
    int c = col_cand[k];
    int row = c / 81, col = (c / 9) % 9, d = c % 9, box = (row / 3) * 3 + col / 3;
    dlx_decl_col(ctx, k, 1);
    dlx_decl_entry(ctx, row * 9 + d, k);
    dlx_decl_entry(ctx, 81 + col * 9 + d, k);
    dlx_decl_entry(ctx, 162 + row * 9 + col, k);
    dlx_decl_entry(ctx, 243 + box * 9 + d, k);
  }
  Count out{0, {}};
  bool ok = true;
  for (int k = 0; k < n && ok; k++) {
    int cell = col_cand[k] / 9;
    if (line[size_t(cell)] >= '1' && line[size_t(cell)] <= '9' && dlx_force(ctx, k) != 0) ok = false;
  }
  int count = 0;
  while (ok && out.solutions < limit) {
    int* sol = dlx_next(ctx, &count);
    if (!sol) break;
    if (out.solutions++ == 0) {
      out.grid.assign(81, '0');
      for (int i = 0; i < count; i++) {
        int c = col_cand[sol[i]];
        out.grid[size_t(c / 9)] = char('1' + c % 9);
      }
    }
  }
  dlx_free(ctx);
  return out;
}

Count reference_count(const std::string& line, int limit) {
  plain_dlx::Sudoku s(line);
  Count out;
  out.solutions = static_cast<int>(s.count(limit));
  out.grid = out.solutions ? s.grid() : std::string();
  return out;
}

const char* const kSets[] = {"magictour_top1465.txt", "17_clue.txt", "forum_hardest_1905_11+.txt"};

void BM_CoreVsReference(benchmark::State& state) {
  const char* file = kSets[state.range(0)];
  const int limit = static_cast<int>(state.range(1));
  state.SetLabel(file);
  const std::vector<std::string> puzzles = bench::load_sample(file, 2000);
  if (puzzles.empty()) {
    state.SkipWithError("puzzle set not found: skipped");
    return;
  }
  for (const std::string& p : puzzles) {
    Count a = core_count(p, limit), b = reference_count(p, limit);
    if (a.solutions != b.solutions || a.solutions == 0 || a.grid != b.grid) {
      state.SkipWithError("the core and the reference disagree");
      return;
    }
  }
  using Clock = std::chrono::steady_clock;
  double core_s = 0, ref_s = 0;
  for (auto _ : state) {
    int sum = 0;
    auto t0 = Clock::now();
    for (const std::string& p : puzzles) sum += core_count(p, limit).solutions;
    auto t1 = Clock::now();
    for (const std::string& p : puzzles) sum += reference_count(p, limit).solutions;
    auto t2 = Clock::now();
    benchmark::DoNotOptimize(sum);
    double core = std::chrono::duration<double>(t1 - t0).count();
    core_s += core;
    ref_s += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(core);
  }
  const double per = 1e6 / (double(state.iterations()) * double(puzzles.size()));
  state.counters["puzzles"] = double(puzzles.size());
  state.counters["core_us"] = core_s * per;
  state.counters["ref_us"] = ref_s * per;
  state.counters["speedup"] = core_s > 0 ? ref_s / core_s : 0;
}

}  // namespace

// Arguments: set (0 magictour_top1465, 1 17_clue, 2 forum_hardest_1905_11+), limit.
BENCHMARK(BM_CoreVsReference)
    ->ArgNames({"set", "limit"})
    ->ArgsProduct({{0, 1, 2}, {2, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
