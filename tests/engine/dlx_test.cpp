#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/model/dlx.h"
#include "engine/model/dlx_memo.h"
#include "support/plain_dlx.h"
#include "tests/engine/engine_fixture.h"

namespace {

using Solution = std::vector<int>;

// Pulls every solution until null.
std::vector<Solution> all_solutions(DlxContext* ctx) {
  std::vector<Solution> out;
  int n = 0;
  while (int* s = dlx_next(ctx, &n)) out.emplace_back(s, s + n);
  return out;
}

// A matrix built from a table: rows[r] = multiplicity, cols[c] = multiplicity,
// entries as (row, column).
struct Matrix {
  std::vector<int> rows, cols;
  std::vector<std::pair<int, int>> entries;
};

DlxContext* build(const Matrix& m) {
  DlxContext* ctx = dlx_new(int(m.rows.size()), int(m.cols.size()));
  for (size_t r = 0; r < m.rows.size(); r++) EXPECT_EQ(dlx_decl_row(ctx, int(r), m.rows[r]), 0);
  for (size_t c = 0; c < m.cols.size(); c++) EXPECT_EQ(dlx_decl_col(ctx, int(c), m.cols[c]), 0);
  for (auto [r, c] : m.entries) EXPECT_EQ(dlx_decl_entry(ctx, r, c), 0);
  return ctx;
}

using Dlx = EngineTest;

TEST_F(Dlx, EdgeCasesOfTheEnumeration) {
  struct Case {
    const char* name;
    Matrix m;
    std::vector<Solution> expected;  // in enumeration order
  } cases[] = {
      {"no rows: one empty solution", {{}, {1, 1}, {}}, {{}}},
      {"row of multiplicity 2 over a, b, c: pairs in row order, no repeats",
       {{2}, {1, 1, 1}, {{0, 0}, {0, 1}, {0, 2}}},
       {{0, 1}, {0, 2}, {1, 2}}},
      {"a column of multiplicity 2 may be taken twice",
       {{2}, {2, 1, 1}, {{0, 0}, {0, 1}, {0, 2}}},
       {{0, 0}, {0, 1}, {0, 2}, {1, 2}}},
      {"a column covering two rows satisfies both",
       {{1, 1}, {1, 1, 1}, {{0, 0}, {1, 0}, {0, 1}, {1, 2}}},
       {{0}, {1, 2}}},
      {"branch on the row with the fewest entries, first of equal counts",
       // row 0 has three entries, row 1 two: branch on row 1 first
       {{1, 1}, {1, 1, 1, 1}, {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {1, 3}, {0, 3}}},
       {{2}, {3}}},
      {"no solution", {{1, 1}, {1}, {{0, 0}}}, {}},
  };
  for (auto& c : cases) {
    DlxContext* ctx = build(c.m);
    EXPECT_EQ(all_solutions(ctx), c.expected) << c.name;
    dlx_free(ctx);
  }
}

TEST_F(Dlx, RestartAfterNullAndAbandonGiveTheFirstSolutionAgain) {
  Matrix m{{2}, {1, 1, 1}, {{0, 0}, {0, 1}, {0, 2}}};
  DlxContext* ctx = build(m);
  auto first = all_solutions(ctx);
  ASSERT_EQ(first.size(), 3u);
  EXPECT_TRUE(dlx_can_declare(ctx));  // exhausted with nothing forced: declaring reopens
  EXPECT_EQ(all_solutions(ctx), first);
  int n = 0;
  ASSERT_NE(dlx_next(ctx, &n), nullptr);
  ASSERT_NE(dlx_next(ctx, &n), nullptr);
  EXPECT_FALSE(dlx_idle(ctx));
  EXPECT_EQ(dlx_abandon(ctx), 0);
  EXPECT_TRUE(dlx_idle(ctx));
  EXPECT_EQ(all_solutions(ctx), first);
  dlx_free(ctx);
}

// n + 1 pigeons into n holes, each pigeon and each hole exactly once: no
// solution, found only after trying every way to seat n of the pigeons.
Matrix pigeonhole(int n) {
  Matrix m;
  m.rows.assign(size_t(2 * n + 1), 1);  // pigeons 0 .. n, then holes
  for (int p = 0; p <= n; p++)
    for (int h = 0; h < n; h++) {
      const int c = int(m.cols.size());
      m.cols.push_back(1);
      m.entries.push_back({p, c});
      m.entries.push_back({n + 1 + h, c});
    }
  return m;
}

// The 4 x 4 grid of digits 1-4 (rows, columns and 2 x 2 boxes): 288 solutions.
Matrix shidoku() {
  Matrix m;
  m.rows.assign(64, 1);  // cell, row-digit, column-digit, box-digit
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++)
      for (int d = 0; d < 4; d++) {
        const int k = int(m.cols.size());
        m.cols.push_back(1);
        for (int row : {r * 4 + c, 16 + r * 4 + d, 32 + c * 4 + d, 48 + (r / 2 * 2 + c / 2) * 4 + d})
          m.entries.push_back({row, k});
      }
  return m;
}

// The same with one more row of multiplicity 2 over two columns of its own:
// the same solutions (each with both new columns), on the linked search.
Matrix with_pair_row(Matrix m) {
  const int r = int(m.rows.size()), c = int(m.cols.size());
  m.rows.push_back(2);
  m.cols.push_back(1);
  m.cols.push_back(1);
  m.entries.push_back({r, c});
  m.entries.push_back({r, c + 1});
  return m;
}

// A stop poll that answers "stop" at its `stop_at`-th call (0: never).
struct PollCount {
  int calls = 0;
  int stop_at = 0;
  static int poll(void* arg) {
    auto* p = static_cast<PollCount*>(arg);
    return ++p->calls == p->stop_at ? 1 : 0;
  }
};

// The poll is asked while the search tries its choices, not only when a
// solution comes, so it ends a search that finds nothing for a long time; a
// stopped search leaves the matrix as its forced choices left it, and a
// poll that never stops changes nothing.
TEST_F(Dlx, AStopPollEndsTheSearchAndLeavesTheMatrixWhole) {
  struct Case {
    const char* name;
    Matrix m;
    int forced;   // column forced first, -1 none
    int stop_at;  // the poll's call that stops
  } cases[] = {
      {"no solution, bitset search", pigeonhole(7), -1, 5},
      {"no solution, linked search", with_pair_row(pigeonhole(7)), -1, 5},
      {"stopped among the solutions, bitset search", shidoku(), -1, 2},
      {"stopped among the solutions, linked search", with_pair_row(shidoku()), -1, 2},
      {"forced, bitset search", shidoku(), 0, 1},
      {"forced, linked search", with_pair_row(shidoku()), 0, 1},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    DlxContext* ctx = build(c.m);
    if (c.forced >= 0) {
      ASSERT_EQ(dlx_force(ctx, c.forced), 0);
    }
    const std::vector<Solution> all = all_solutions(ctx);
    EXPECT_FALSE(dlx_stopped(ctx));

    PollCount never;
    ASSERT_EQ(dlx_set_stop_poll(ctx, PollCount::poll, &never), 0);
    EXPECT_EQ(all_solutions(ctx), all);
    EXPECT_FALSE(dlx_stopped(ctx));
    ASSERT_GT(never.calls, c.stop_at) << "the search is too short to stop";

    PollCount stop;
    stop.stop_at = c.stop_at;
    ASSERT_EQ(dlx_set_stop_poll(ctx, PollCount::poll, &stop), 0);
    const std::vector<Solution> before = all_solutions(ctx);
    EXPECT_TRUE(dlx_stopped(ctx));
    EXPECT_EQ(stop.calls, c.stop_at);
    EXPECT_TRUE(dlx_idle(ctx));
    EXPECT_EQ(dlx_can_declare(ctx), c.forced < 0 ? 1 : 0);
    // What came before the stop begins the whole enumeration, and is not all of it.
    EXPECT_TRUE(before.empty() || before.size() < all.size());
    EXPECT_TRUE(std::equal(before.begin(), before.end(), all.begin()));

    ASSERT_EQ(dlx_set_stop_poll(ctx, nullptr, nullptr), 0);
    EXPECT_EQ(all_solutions(ctx), all);
    EXPECT_FALSE(dlx_stopped(ctx));
    EXPECT_EQ(dlx_forced_count(ctx), c.forced >= 0 ? 1 : 0);
    dlx_free(ctx);
  }
}

// ---- Solutions as bitsets --------------------------------------------------------------

// A solution as dlx_each_bits hands it over: the bits of its columns and
// their number.
struct BitSolution {
  std::vector<uint32_t> bits;
  int count;
  bool operator==(const BitSolution&) const = default;
};

constexpr int kBitWords = 3;

// Column c stands for bit c, or for none from bit 96 on and for every
// seventh column (so that some solutions differ only in columns without a
// bit, and some bits stand for two columns).
std::vector<int16_t> bit_of_columns(int columns) {
  std::vector<int16_t> out(static_cast<size_t>(columns));
  for (int c = 0; c < columns; c++) out[size_t(c)] = int16_t(c % 7 == 6 || c >= 32 * kBitWords ? -1 : c % 90);
  return out;
}

// The first `limit` solutions of dlx_next, as bitsets.
std::vector<BitSolution> pulled_as_bits(DlxContext* ctx, const std::vector<int16_t>& bit, size_t limit) {
  std::vector<BitSolution> out;
  int n = 0;
  while (out.size() < limit) {
    int* s = dlx_next(ctx, &n);
    if (!s) break;
    BitSolution b{std::vector<uint32_t>(kBitWords, 0), n};
    for (int i = 0; i < n; i++)
      if (bit[size_t(s[i])] >= 0) b.bits[size_t(bit[size_t(s[i])] >> 5)] |= 1u << (bit[size_t(s[i])] & 31);
    out.push_back(b);
  }
  if (out.size() == limit) dlx_abandon(ctx);
  return out;
}

struct BitCollector {
  std::vector<BitSolution> got;
  size_t limit;
  static int visit(void* arg, const uint32_t* bits, int count) {
    auto* c = static_cast<BitCollector*>(arg);
    c->got.push_back({std::vector<uint32_t>(bits, bits + kBitWords), count});
    return c->got.size() >= c->limit ? 1 : 0;
  }
};

// A random matrix of multiplicity 1 that the bitset search takes: `rows`
// rows, entries with the given percentage, and a column of its own (a slack)
// for some rows.
Matrix random_bit_matrix(std::mt19937& rng, int rows, int columns, int percent) {
  Matrix m;
  m.rows.assign(size_t(rows), 1);
  m.cols.assign(size_t(columns), 1);
  for (int c = 0; c < columns; c++)
    for (int r = 0; r < rows; r++)
      if (int(rng() % 100) < percent) m.entries.push_back({r, c});
  for (int r = 0; r < rows; r++) {
    if (rng() % 3 != 0) continue;
    m.cols.push_back(1);
    m.entries.push_back({r, int(m.cols.size()) - 1});
  }
  return m;
}

// The memoised enumeration hands over exactly what dlx_next gives, in the
// same order, also with forced columns, with slack columns that end a
// solution, when a visit ends it early, and when its memo fills up.
TEST_F(Dlx, BitEnumerationGivesTheSolutionsOfDlxNextInTheirOrder) {
  std::mt19937 rng(4711);
  struct Case {
    std::string name;
    Matrix m;
    int forced;
    size_t limit;  // solutions compared (the visit ends the enumeration there)
    int memo_nodes;
  };
  std::vector<Case> cases = {
      {"shidoku", shidoku(), -1, 1000, DLX_MEMO_NODES},
      {"shidoku, forced", shidoku(), 5, 1000, DLX_MEMO_NODES},
      {"shidoku, ended by the visit", shidoku(), -1, 100, DLX_MEMO_NODES},
      {"pigeonhole: none", pigeonhole(7), -1, 10, DLX_MEMO_NODES},
      {"shidoku, memo of 3 nodes", shidoku(), -1, 1000, 3},
      {"no rows", {{}, {1, 1}, {}}, -1, 10, DLX_MEMO_NODES},
  };
  for (int i = 0; i < 60; i++) {
    const int rows = 2 + int(rng() % 30), columns = 2 + int(rng() % 90);
    cases.push_back({"random " + std::to_string(i), random_bit_matrix(rng, rows, columns, 4 + int(rng() % 12)),
                     i % 4 == 0 ? 0 : -1, 200000, i % 5 == 0 ? 50 : DLX_MEMO_NODES});
  }
  size_t compared = 0, big = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<int16_t> bit = bit_of_columns(int(c.m.cols.size()));
    DlxContext* ctx = build(c.m);
    bool forced = c.forced >= 0 && dlx_force(ctx, c.forced) == 0;
    const std::vector<BitSolution> expected = pulled_as_bits(ctx, bit, c.limit);
    dlx_free(ctx);

    ctx = build(c.m);
    if (forced) {
      ASSERT_EQ(dlx_force(ctx, c.forced), 0);
    }
    g_dlx_memo_nodes = c.memo_nodes;
    BitCollector got{{}, c.limit};
    const int r = dlx_each_bits(ctx, bit.data(), kBitWords, BitCollector::visit, &got);
    g_dlx_memo_nodes = DLX_MEMO_NODES;
    EXPECT_EQ(r, expected.size() == c.limit ? DLX_EACH_ENDED : DLX_EACH_DONE);
    ASSERT_EQ(got.got.size(), expected.size());
    EXPECT_TRUE(got.got == expected);
    EXPECT_TRUE(dlx_idle(ctx));
    // Pulled one by one afterwards: the matrix is as it was.
    EXPECT_TRUE(pulled_as_bits(ctx, bit, c.limit) == expected);
    dlx_free(ctx);
    compared += expected.size();
    if (expected.size() > 1000) big++;
  }
  EXPECT_GT(compared, 100000u);
  EXPECT_GT(big, 5u);
}

// What it does not take it refuses before doing anything: a row of
// multiplicity 2, a hook, a depth limit, too many bit words, a search under
// way. The stop poll ends it as it ends dlx_next.
TEST_F(Dlx, BitEnumerationRefusesWhatItCannotTakeAndStops) {
  const std::vector<int16_t> bit = bit_of_columns(70);
  BitCollector got{{}, 1000000};
  {
    DlxContext* ctx = build(with_pair_row(shidoku()));
    EXPECT_EQ(dlx_each_bits(ctx, bit.data(), kBitWords, BitCollector::visit, &got), DLX_EACH_REFUSED);
    dlx_free(ctx);
  }
  {
    DlxContext* ctx = build(shidoku());
    EXPECT_EQ(dlx_each_bits(ctx, bit.data(), DLX_EACH_WORDS + 1, BitCollector::visit, &got), DLX_EACH_REFUSED);
    g_dlx_depth_limit = 20;
    EXPECT_EQ(dlx_each_bits(ctx, bit.data(), kBitWords, BitCollector::visit, &got), DLX_EACH_REFUSED);
    g_dlx_depth_limit = 0;
    int n = 0;
    ASSERT_NE(dlx_next(ctx, &n), nullptr);
    EXPECT_EQ(dlx_each_bits(ctx, bit.data(), kBitWords, BitCollector::visit, &got), DLX_EACH_REFUSED);
    EXPECT_EQ(dlx_abandon(ctx), 0);
    EXPECT_TRUE(got.got.empty());

    PollCount stop;
    stop.stop_at = 2;
    ASSERT_EQ(dlx_set_stop_poll(ctx, PollCount::poll, &stop), 0);
    EXPECT_EQ(dlx_each_bits(ctx, bit.data(), kBitWords, BitCollector::visit, &got), DLX_EACH_STOPPED);
    EXPECT_TRUE(dlx_stopped(ctx));
    EXPECT_EQ(stop.calls, 2);
    EXPECT_LT(got.got.size(), 288u);
    EXPECT_TRUE(dlx_idle(ctx));
    EXPECT_TRUE(dlx_can_declare(ctx));
    dlx_free(ctx);
  }
}

// The memo stays with the thread from one enumeration to the next while it
// is small; one that grew past DLX_MEMO_KEEP_BYTES is given back when its
// enumeration ends, run out or stopped, and the next enumeration starts on
// an empty memo with the same results.
TEST_F(Dlx, BitEnumerationGivesBackALargeMemoAtItsEnd) {
  // The poll watches the memo grow; it stops the search once the memo holds
  // more than the bound when asked to.
  struct Watch {
    size_t most = 0;
    bool stop_when_large = false;
    static int poll(void* arg) {
      auto* w = static_cast<Watch*>(arg);
      w->most = std::max(w->most, dlx_memo_bytes());
      return w->stop_when_large && w->most > DLX_MEMO_KEEP_BYTES ? 1 : 0;
    }
  };
  struct Case {
    const char* name;
    int holes;  // pigeonhole(holes): no solution, 2^holes states
    bool stop_when_large;
    int result;
    bool large;
  } cases[] = {
      {"small, run out", 10, false, DLX_EACH_DONE, false},
      {"large, run out", 15, false, DLX_EACH_DONE, true},
      {"small again", 12, false, DLX_EACH_DONE, false},
      {"large, stopped", 15, true, DLX_EACH_STOPPED, true},
  };
  const std::vector<int16_t> bit = bit_of_columns(240);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DlxContext* ctx = build(pigeonhole(c.holes));
    Watch watch;
    watch.stop_when_large = c.stop_when_large;
    ASSERT_EQ(dlx_set_stop_poll(ctx, Watch::poll, &watch), 0);
    BitCollector got{{}, 10};
    EXPECT_EQ(dlx_each_bits(ctx, bit.data(), kBitWords, BitCollector::visit, &got), c.result);
    EXPECT_TRUE(got.got.empty());
    EXPECT_EQ(watch.most > DLX_MEMO_KEEP_BYTES, c.large);
    if (c.large) {
      EXPECT_EQ(dlx_memo_bytes(), 0u);
    } else {
      EXPECT_GT(dlx_memo_bytes(), 0u);  // kept for the next one
      EXPECT_LE(dlx_memo_bytes(), DLX_MEMO_KEEP_BYTES);
    }
    dlx_free(ctx);
  }
  // After a memo was given back: the 288 grids of the shidoku, as dlx_next
  // gives them.
  const Matrix m = shidoku();
  const std::vector<int16_t> shidoku_bits = bit_of_columns(int(m.cols.size()));
  DlxContext* ctx = build(m);
  const std::vector<BitSolution> expected = pulled_as_bits(ctx, shidoku_bits, 1000);
  BitCollector got{{}, 1000};
  EXPECT_EQ(dlx_each_bits(ctx, shidoku_bits.data(), kBitWords, BitCollector::visit, &got), DLX_EACH_DONE);
  EXPECT_EQ(expected.size(), 288u);
  EXPECT_TRUE(got.got == expected);
  dlx_free(ctx);
}

TEST_F(Dlx, ForcedColumnsLeadEverySolution) {
  // Rows 0, 1; column 0 covers row 0, columns 1 and 2 cover row 1, column 3 both.
  Matrix m{{1, 1}, {1, 1, 1, 1}, {{0, 0}, {1, 1}, {1, 2}, {0, 3}, {1, 3}}};
  DlxContext* ctx = build(m);
  ASSERT_EQ(dlx_force(ctx, 0), 0);
  EXPECT_FALSE(dlx_can_declare(ctx));
  EXPECT_EQ(dlx_force(ctx, 3), EINVAL);  // removed by the first forced choice
  EXPECT_EQ(all_solutions(ctx), (std::vector<Solution>{{0, 1}, {0, 2}}));
  EXPECT_FALSE(dlx_can_declare(ctx));  // still forced
  int list[4];
  EXPECT_EQ(dlx_forced_list(ctx, list), 1);
  EXPECT_EQ(list[0], 0);
  EXPECT_EQ(dlx_unforce(ctx), 0);
  EXPECT_TRUE(dlx_can_declare(ctx));
  EXPECT_EQ(dlx_unforce(ctx), ENOENT);
  EXPECT_EQ(all_solutions(ctx), (std::vector<Solution>{{0, 1}, {0, 2}, {3}}));
  dlx_free(ctx);
}

TEST_F(Dlx, StatusNumbers) {
  DlxContext* ctx = dlx_new(2, 3);
  EXPECT_EQ(dlx_decl_row(ctx, 2, 1), EINVAL);
  EXPECT_EQ(dlx_decl_row(ctx, -1, 1), EINVAL);
  EXPECT_EQ(dlx_decl_col(ctx, 3, 1), EINVAL);
  EXPECT_EQ(dlx_decl_row(ctx, 0, 0), EINVAL);  // a multiplicity below 1
  EXPECT_EQ(dlx_decl_row(ctx, 0, 1), 0);
  EXPECT_EQ(dlx_decl_row(ctx, 0, 1), EEXIST);
  EXPECT_EQ(dlx_decl_col(ctx, 0, 1), 0);
  EXPECT_EQ(dlx_decl_col(ctx, 0, 1), EEXIST);
  EXPECT_EQ(dlx_decl_entry(ctx, 1, 0), ENOENT);  // row 1 not declared
  EXPECT_EQ(dlx_decl_entry(ctx, 0, 1), ENOENT);  // column 1 not declared
  EXPECT_EQ(dlx_decl_entry(ctx, 0, 3), EINVAL);
  EXPECT_EQ(dlx_decl_entry(ctx, 0, 0), 0);
  EXPECT_EQ(dlx_decl_entry(ctx, 0, 0), EEXIST);
  EXPECT_EQ(dlx_force(ctx, 2), ENOENT);   // not declared
  EXPECT_EQ(dlx_force(ctx, 7), ENOENT);   // out of range
  EXPECT_EQ(dlx_decl_col(ctx, 1, 1), 0);
  EXPECT_EQ(dlx_force(ctx, 1), EINVAL);   // no entries
  EXPECT_EQ(dlx_row_declared(ctx, 0), 1);
  EXPECT_EQ(dlx_row_declared(ctx, 5), 0);
  EXPECT_EQ(dlx_entry_declared(ctx, 0, 0), 1);
  EXPECT_EQ(dlx_entry_declared(ctx, 9, 0), 0);
  int n = 0;
  ASSERT_NE(dlx_next(ctx, &n), nullptr);
  // While a search is under way nothing may be declared, forced or hooked.
  EXPECT_EQ(dlx_decl_row(ctx, 1, 1), EBUSY);
  EXPECT_EQ(dlx_force(ctx, 0), EBUSY);
  EXPECT_EQ(dlx_unforce(ctx), EBUSY);
  EXPECT_EQ(dlx_set_level_hook(ctx, nullptr, nullptr), EBUSY);
  EXPECT_EQ(dlx_next(ctx, &n), nullptr);
  EXPECT_EQ(dlx_decl_row(ctx, 1, 1), 0);
  dlx_free(ctx);

  // Multiplicities that would let the search go deeper than any stack can hold.
  ctx = dlx_new(1, 1);
  EXPECT_EQ(dlx_decl_row(ctx, 0, DLX_MAX_DEPTH + 1), 0);
  EXPECT_EQ(dlx_decl_col(ctx, 0, DLX_MAX_DEPTH + 1), ENOMEM);
  EXPECT_EQ(dlx_col_declared(ctx, 0), 0);
  dlx_free(ctx);
}

TEST_F(Dlx, DeclareAllStopsAtTheFirstFailure) {
  DlxContext* ctx = dlx_new(2, 2);
  const uint32_t decls[] = {0x10000, 0x10001, 0x20000, 0x20001};
  const uint32_t entries[] = {0x00000, 0x10001, 0x10001, 0x00001};
  EXPECT_EQ(dlx_declare_all(ctx, 4, 3, decls, entries), EEXIST);
  EXPECT_EQ(dlx_entry_declared(ctx, 0, 1), 0);  // after the failure: not declared
  EXPECT_EQ(dlx_row_count(ctx), 2);
  EXPECT_EQ(dlx_col_count(ctx), 2);
  EXPECT_EQ(all_solutions(ctx), (std::vector<Solution>{{0, 1}}));
  const uint32_t bad[] = {0x30000};
  EXPECT_EQ(dlx_declare_all(ctx, 1, 0, bad, nullptr), EINVAL);
  dlx_free(ctx);
}

TEST_F(Dlx, DepthLimitCutsLongerSolutions) {
  // Row 0 (multiplicity 2) is covered by two of columns 0, 1, 2, and column 2
  // (multiplicity 2) may be taken twice: every solution has two choices.
  Matrix m{{2}, {1, 1, 2}, {{0, 0}, {0, 1}, {0, 2}}};
  DlxContext* ctx = build(m);
  auto all = all_solutions(ctx);
  EXPECT_EQ(all, (std::vector<Solution>{{0, 1}, {0, 2}, {1, 2}, {2, 2}}));
  g_dlx_depth_limit = 1;
  EXPECT_TRUE(all_solutions(ctx).empty());
  g_dlx_depth_limit = 2;
  EXPECT_EQ(all_solutions(ctx), all);
  g_dlx_depth_limit = 0;
  dlx_free(ctx);
}

TEST_F(Dlx, SearchDeeperThanTheColumnsFitsItsStacks) {
  // One column of multiplicity 40 covers a row of multiplicity 40: forty
  // choices from a matrix of one column.
  DlxContext* ctx = dlx_new(1, 1);
  ASSERT_EQ(dlx_decl_row(ctx, 0, 40), 0);
  ASSERT_EQ(dlx_decl_col(ctx, 0, 40), 0);
  ASSERT_EQ(dlx_decl_entry(ctx, 0, 0), 0);
  auto sols = all_solutions(ctx);
  ASSERT_EQ(sols.size(), 1u);
  EXPECT_EQ(sols[0], Solution(40, 0));
  dlx_free(ctx);
}

TEST_F(Dlx, HooksPruneLevelsAndColumns) {
  Matrix one{{1}, {1, 1, 1}, {{0, 0}, {0, 1}, {0, 2}}};
  DlxContext* ctx = build(one);
  auto root_pruner = [](void*, int level, const int*) { return level == 0 ? 0 : 1; };
  ASSERT_EQ(dlx_set_level_hook(ctx, root_pruner, nullptr), 0);
  EXPECT_TRUE(all_solutions(ctx).empty());
  auto no_column_two = [](void*, int level, const int* chosen) {
    return level == 0 || chosen[level - 1] != 2 ? 1 : 0;
  };
  ASSERT_EQ(dlx_set_level_hook(ctx, no_column_two, nullptr), 0);
  EXPECT_EQ(all_solutions(ctx), (std::vector<Solution>{{0}, {1}}));
  dlx_free(ctx);

  // Row 1 (two entries) is branched first; after column 3 the tracked row 0
  // offers columns 0 and 1.
  Matrix two{{1, 1}, {1, 1, 1, 1}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {0, 2}}};
  ctx = build(two);
  EXPECT_EQ(all_solutions(ctx), (std::vector<Solution>{{2}, {3, 0}, {3, 1}}));
  // The column hook removes column 1 below the root; it also tries to
  // re-enter dlx_next, which must refuse.
  struct Arg {
    DlxContext* ctx;
    int calls, reentered;
  } arg{ctx, 0, 0};
  auto drop1 = [](void* a, int, const int*, int column) {
    auto* p = static_cast<Arg*>(a);
    p->calls++;
    int n;
    if (dlx_next(p->ctx, &n)) p->reentered++;
    return column == 1 ? 0 : 1;
  };
  ASSERT_EQ(dlx_set_col_hook(ctx, drop1, &arg), 0);
  EXPECT_EQ(all_solutions(ctx), (std::vector<Solution>{{2}, {3, 0}}));
  EXPECT_GT(arg.calls, 0);
  EXPECT_EQ(arg.reentered, 0);
  // The removals were undone: without the hook every solution is back.
  ASSERT_EQ(dlx_set_col_hook(ctx, nullptr, nullptr), 0);
  EXPECT_EQ(all_solutions(ctx).size(), 3u);
  ASSERT_EQ(dlx_reset(ctx), 0);  // forgets declarations and hooks
  EXPECT_EQ(dlx_row_count(ctx), 0);
  EXPECT_EQ(all_solutions(ctx), std::vector<Solution>{Solution{}});
  dlx_free(ctx);
}

TEST_F(Dlx, HookMayRemoveMoreColumnsThanThereAreRows) {
  // Two rows, seven columns: after column 0 the hook removes five columns
  // at one level, more than the matrix has rows.
  Matrix m{{1, 1}, {1, 1, 1, 1, 1, 1, 1}, {{0, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}}};
  DlxContext* ctx = build(m);
  auto keep_six = [](void*, int, const int*, int column) { return column == 6 ? 1 : 0; };
  ASSERT_EQ(dlx_set_col_hook(ctx, keep_six, nullptr), 0);
  EXPECT_EQ(all_solutions(ctx), (std::vector<Solution>{{0, 6}}));
  dlx_free(ctx);
}

TEST_F(Dlx, ResetKeepsTheContextsOwnCapacities) {
  DlxContext* small = dlx_new(2, 2);
  DlxContext* big = dlx_new(50, 50);  // the globals now say 50 x 50
  ASSERT_EQ(g_dlx_rows, 50);
  ASSERT_EQ(dlx_reset(small), 0);
  EXPECT_EQ(dlx_decl_row(small, 10, 1), EINVAL);
  EXPECT_EQ(dlx_decl_col(small, 10, 1), EINVAL);
  EXPECT_EQ(dlx_decl_row(small, 1, 1), 0);
  dlx_free(big);
  dlx_free(small);
}

// Every way to pick x_c (0..mult_c, 0 for a column without entries) such that
// every row is covered exactly its multiplicity.
std::set<std::multiset<int>> brute_force(const Matrix& m) {
  int nc = int(m.cols.size());
  std::vector<std::vector<int>> rows_of(nc);
  for (auto [r, c] : m.entries) rows_of[c].push_back(r);
  std::set<std::multiset<int>> out;
  std::vector<int> x(nc, 0);
  for (;;) {
    std::vector<int> cover(m.rows.size(), 0);
    for (int c = 0; c < nc; c++)
      for (int r : rows_of[c]) cover[r] += x[c];
    if (cover == m.rows) {
      std::multiset<int> s;
      for (int c = 0; c < nc; c++)
        for (int k = 0; k < x[c]; k++) s.insert(c);
      out.insert(s);
    }
    int c = 0;
    while (c < nc) {
      int top = rows_of[c].empty() ? 0 : m.cols[c];
      if (x[c] < top) {
        x[c]++;
        break;
      }
      x[c] = 0;
      c++;
    }
    if (c == nc) break;
  }
  return out;
}

TEST_F(Dlx, AgreesWithBruteForceOnRandomMatrices) {
  std::mt19937 rng(12345);
  int with_solutions = 0;
  for (int trial = 0; trial < 400; trial++) {
    Matrix m;
    int nr = 1 + int(rng() % 4), nc = 1 + int(rng() % 6);
    for (int r = 0; r < nr; r++) m.rows.push_back(1 + int(rng() % 3 == 0));
    for (int c = 0; c < nc; c++) m.cols.push_back(1 + int(rng() % 3 == 0));
    for (int r = 0; r < nr; r++)
      for (int c = 0; c < nc; c++)
        if (rng() % 2) m.entries.push_back({r, c});
    DlxContext* ctx = build(m);
    bool forced = false;
    if (trial % 5 == 0 && nc > 0 && dlx_force(ctx, int(rng() % nc)) == 0) forced = true;
    auto sols = all_solutions(ctx);
    std::set<std::multiset<int>> got;
    for (auto& s : sols) got.insert(std::multiset<int>(s.begin(), s.end()));
    EXPECT_EQ(got.size(), sols.size()) << "trial " << trial << ": a solution came twice";
    auto expected = brute_force(m);
    if (forced) {
      // Keep the brute-force solutions that contain the forced column.
      int list[1];
      dlx_forced_list(ctx, list);
      std::set<std::multiset<int>> keep;
      for (auto& s : expected)
        if (s.count(list[0])) keep.insert(s);
      expected = keep;
    }
    EXPECT_EQ(got, expected) << "trial " << trial;
    if (!expected.empty()) with_solutions++;
    dlx_free(ctx);
  }
  EXPECT_GT(with_solutions, 50);
}

// Sudoku through the core: 324 constraint rows, one column per candidate of
// an empty cell and per given (forced). Returns the number of solutions up to
// limit and the first one as 81 digits.
int core_sudoku(const std::string& puzzle, int limit, std::string* first) {
  DlxContext* ctx = dlx_new(324, 729);
  std::vector<int> cand_of;
  for (int r = 0; r < 324; r++) EXPECT_EQ(dlx_decl_row(ctx, r, 1), 0);
  for (int cell = 0; cell < 81; cell++) {
    char ch = puzzle[size_t(cell)];
    int given = (ch >= '1' && ch <= '9') ? ch - '1' : -1;
    for (int d = 0; d < 9; d++) {
      if (given >= 0 && d != given) continue;
      int k = int(cand_of.size()), row = cell / 9, col = cell % 9, box = row / 3 * 3 + col / 3;
      cand_of.push_back(cell * 9 + d);
      EXPECT_EQ(dlx_decl_col(ctx, k, 1), 0);
      for (int c : {row * 9 + d, 81 + col * 9 + d, 162 + cell, 243 + box * 9 + d})
        EXPECT_EQ(dlx_decl_entry(ctx, c, k), 0);
    }
  }
  bool ok = true;
  for (int k = 0; k < int(cand_of.size()) && ok; k++) {
    char ch = puzzle[size_t(cand_of[size_t(k)] / 9)];
    if (ch >= '1' && ch <= '9' && dlx_force(ctx, k) != 0) ok = false;
  }
  int found = 0, n = 0;
  while (ok && found < limit) {
    int* sol = dlx_next(ctx, &n);
    if (!sol) break;
    if (found++ == 0 && first) {
      first->assign(81, '0');
      for (int i = 0; i < n; i++) (*first)[size_t(cand_of[size_t(sol[i])] / 9)] = char('1' + cand_of[size_t(sol[i])] % 9);
    }
  }
  dlx_free(ctx);
  return found;
}

TEST_F(Dlx, AgreesWithThePlainSolverOnThePuzzleSets) {
  int compared = 0;
  for (const char* name : {"magictour_top1465.txt", "forum_hardest_1106.txt", "solution_counts.txt"}) {
    std::ifstream in(std::string(VOREL_TEST_DATA_DIR) + "/" + name);
    ASSERT_TRUE(in) << name;
    std::string line;
    int index = 0;
    while (std::getline(in, line)) {
      if (line.size() < 81 || line[0] == '#') continue;
      SCOPED_TRACE(std::string(name) + " #" + std::to_string(index++));
      const std::string puzzle = line.substr(0, 81);
      std::string core_grid;
      const int core = core_sudoku(puzzle, 2, &core_grid);
      plain_dlx::Sudoku reference(puzzle);
      const int plain = int(reference.count(2));
      ASSERT_EQ(core, plain);
      if (core == 1) {
        ASSERT_EQ(core_grid, reference.grid());
      }
      // solution_counts.txt: puzzle:count[:solution]
      if (line.size() > 82 && line[81] == ':') {
        size_t colon = line.find(':', 82);
        long count = std::stol(line.substr(82, colon == std::string::npos ? std::string::npos : colon - 82));
        EXPECT_EQ(core, int(std::min(count, 2L)));
        if (count == 1 && colon != std::string::npos) {
          EXPECT_EQ(core_grid, line.substr(colon + 1, 81));
        }
      }
      compared++;
    }
  }
  EXPECT_EQ(compared, 1465 + 375 + 43);
}

}  // namespace
