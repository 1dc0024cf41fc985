// Sudoku through the exact-cover core: 324 constraint rows of multiplicity 1
// (row-digit, column-digit, cell, box-digit), one column per candidate that
// is open or given; the givens are forced and the first solution is taken.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/support/puzzles.h"
#include "engine/model/dlx.h"

namespace {

struct Solved {
  int count;
  bool ok;
};

// Solves one puzzle line; the result is checked against the givens and the rules.
Solved solve_line(DlxContext* ctx, const std::string& line, char* out) {
  int col_cand[729];
  int n = 0;
  for (int cell = 0; cell < 81; cell++) {
    char ch = line[cell];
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
  bool ok = true;
  for (int k = 0; k < n; k++) {
    int cell = col_cand[k] / 9;
    if (line[cell] >= '1' && line[cell] <= '9' && dlx_force(ctx, k) != 0) ok = false;
  }
  int count = 0;
  int* sol = ok ? dlx_next(ctx, &count) : nullptr;
  if (!sol) return {0, false};
  std::memset(out, '0', 81);
  for (int i = 0; i < count; i++) {
    int c = col_cand[sol[i]];
    out[c / 9] = char('1' + c % 9);
  }
  return {count, count == 81};
}

bool valid(const char* grid, const std::string& puzzle) {
  for (int i = 0; i < 81; i++)
    if (puzzle[i] >= '1' && puzzle[i] <= '9' && puzzle[i] != grid[i]) return false;
  for (int u = 0; u < 9; u++) {
    int rows = 0, cols = 0, boxes = 0;
    for (int k = 0; k < 9; k++) {
      rows |= 1 << (grid[u * 9 + k] - '1');
      cols |= 1 << (grid[k * 9 + u] - '1');
      int r = (u / 3) * 3 + k / 3, c = (u % 3) * 3 + k % 3;
      boxes |= 1 << (grid[r * 9 + c] - '1');
    }
    if (rows != 0x1ff || cols != 0x1ff || boxes != 0x1ff) return false;
  }
  return true;
}

void run(benchmark::State& state, const char* file, bool reuse) {
  std::vector<std::string> puzzles = bench::load_puzzles(file);
  if (puzzles.empty()) {
    state.SkipWithError("puzzle file not found");
    return;
  }
  char grid[81];
  for (const auto& p : puzzles) {
    DlxContext* ctx = dlx_new(324, 729);
    Solved s = solve_line(ctx, p, grid);
    dlx_free(ctx);
    if (!s.ok || !valid(grid, p)) {
      state.SkipWithError("wrong solution");
      return;
    }
  }
  DlxContext* shared = reuse ? dlx_new(324, 729) : nullptr;
  for (auto _ : state) {
    for (const auto& p : puzzles) {
      DlxContext* ctx = shared;
      if (shared)
        dlx_reset(shared);
      else
        ctx = dlx_new(324, 729);
      Solved s = solve_line(ctx, p, grid);
      benchmark::DoNotOptimize(s);
      if (!shared) dlx_free(ctx);
    }
  }
  if (shared) dlx_free(shared);
  state.counters["puzzles"] = benchmark::Counter(
      double(state.iterations()) * double(puzzles.size()), benchmark::Counter::kIsRate);
}

void BM_DlxTop1465(benchmark::State& state) { run(state, "magictour_top1465.txt", false); }
void BM_DlxForumHardest1106(benchmark::State& state) { run(state, "forum_hardest_1106.txt", false); }
void BM_DlxTop1465Reused(benchmark::State& state) { run(state, "magictour_top1465.txt", true); }
void BM_DlxForumHardest1106Reused(benchmark::State& state) {
  run(state, "forum_hardest_1106.txt", true);
}

}  // namespace

BENCHMARK(BM_DlxTop1465)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DlxForumHardest1106)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DlxTop1465Reused)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DlxForumHardest1106Reused)->Unit(benchmark::kMillisecond);
