#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/logic/step_solver.h"
#include "engine/model/edit_ops.h"
#include "platform/clock.h"
#include "tests/engine/solver_support.h"
#include "tests/engine/whip_oracle.h"

using namespace solver;

namespace {

using Rating = SolverFixture;

// A time-stamp counter that never moves.
uint64_t frozen_tsc() { return 12345; }

// The rating of a puzzle as loaded, run as a long operation.
double rate(const std::string& puzzle) {
  load(puzzle);
  const std::vector<uint8_t> solution = oracle::solution_of(puzzle);
  g_stop = 0;
  const double r = rate_puzzle(0, solution.data());
  g_stop = 1;
  return r;
}

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr size_t kSampleStride = 20;  // two of each set: a sanitizer is slow
#else
constexpr size_t kSampleStride = 8;
#endif

std::vector<std::string> sample() {
  std::vector<std::string> out;
  const std::vector<std::string> a = oracle::puzzles_of("magictour_top1465.txt", 40);
  const std::vector<std::string> b = oracle::puzzles_of("forum_hardest_1106.txt", 40);
  for (size_t i = 0; i < 40; i += kSampleStride) {
    out.push_back(a[i]);
    out.push_back(b[i]);
  }
  return out;
}

TEST_F(Rating, TheSameValueEveryTime) {
  const std::vector<std::string> puzzles = sample();
  // The first rating of a freshly started engine fills the search tables.
  g_search_tables_ready = 0;
  std::vector<double> forwards;
  for (const std::string& p : puzzles) {
    forwards.push_back(rate(p));
    EXPECT_EQ(g_set_size_mask, 0x3C);  // sets of 2 to 5 nodes, also the first time
  }
  bool rated = false;
  for (double r : forwards) rated = rated || r > 0.0;
  EXPECT_TRUE(rated);

  // A solve and a find in between, and a different clock.
  load(puzzles[2]);  // of the first set: a solve that runs to the end
  step_solver(1);
  load(puzzles[4 % puzzles.size()]);
  step_solver(0);
  g_ticks_per_ms = 200000;
  platform::set_tsc_source(frozen_tsc);

  // Backwards: no state carries from one rating to the next.
  for (size_t i = puzzles.size(); i-- > 0;) EXPECT_EQ(rate(puzzles[i]), forwards[i]) << puzzles[i];
  platform::set_tsc_source(nullptr);

  // The rating of the same grid twice in a row.
  load(puzzles[0]);
  const std::vector<uint8_t> solution = oracle::solution_of(puzzles[0]);
  g_stop = 0;
  const double once = rate_puzzle(0, solution.data());
  EXPECT_EQ(rate_puzzle(0, solution.data()), once);
}

TEST_F(Rating, LeavesTheGridTheEditBufferAndTheHistoryAlone) {
  const std::string puzzle = sample()[0];
  load(puzzle);
  // A history of one step and a buffer of two paths.
  g_solver_window_open = 1;
  set_step_index(0);
  g_path_count = 0;
  new_path(1);
  setbits_set(*g_cur_truths, 5);
  g_paths[0].base_count = 1;
  post_step("Some step", 0, 0);
  new_path(1);
  setbits_set(*g_cur_truths, 7);
  const std::vector<uint8_t> cube(g_cube, g_cube + NCANDS);
  const int paths = g_path_count, cur = g_cur_path, steps = g_step_total;
  const SetBits truths = *path_truths(1);
  StepStatus status0;
  std::memcpy(&status0, &g_step_statuses[0], sizeof status0);
  const std::vector<uint8_t> grid0(g_step_grids[0], g_step_grids[0] + NCANDS);

  const std::vector<uint8_t> solution = oracle::solution_of(puzzle);
  g_stop = 0;
  EXPECT_GT(rate_puzzle(0, solution.data()), 0.0);
  EXPECT_EQ(std::vector<uint8_t>(g_cube, g_cube + NCANDS), cube);
  EXPECT_EQ(g_path_count, paths);
  EXPECT_EQ(g_cur_path, cur);
  EXPECT_EQ(std::memcmp(path_truths(1), &truths, sizeof truths), 0);
  EXPECT_EQ(g_step_total, steps);
  EXPECT_EQ(std::memcmp(&g_step_statuses[0], &status0, sizeof status0), 0);
  EXPECT_EQ(std::vector<uint8_t>(g_step_grids[0], g_step_grids[0] + NCANDS), grid0);
}

TEST_F(Rating, FailuresAreUnratedAndSinglesRateZero) {
  struct Case {
    const char* what;
    std::string puzzle;
    int stop;
    double rating;
  };
  std::string two = oracle::kSolved;  // a unique rectangle opened: two solutions
  for (int cell : {1 * 9 + 7, 1 * 9 + 8, 6 * 9 + 7, 6 * 9 + 8}) two[cell] = '.';
  const std::string hard = sample()[0];
  const Case cases[] = {
      {"singles solve it", "000000010400000000020000000000050407008000300001090000300400200050100000000806000", 0, 0.0},
      {"two solutions", two, 0, RATING_UNRATED},
      {"a stop", hard, 1, RATING_UNRATED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    load(c.puzzle);
    std::vector<uint8_t> solution = oracle::solution_of(c.puzzle);
    if (solution.empty()) solution.assign(81, 1);
    g_stop = c.stop;
    EXPECT_EQ(rate_puzzle(0, solution.data()), c.rating);
  }
}

TEST_F(Rating, CountsItsOwnRounds) {
  // A round counter left high by a solve does not cut the rating short.
  const std::string puzzle = sample()[0];
  g_step_round = 0;
  const double fresh = rate(puzzle);
  EXPECT_GT(fresh, 0.0);
  g_step_round = 254;
  EXPECT_EQ(rate(puzzle), fresh);
  // The histogram's highest level is the rating; its entries are the levels.
  int highest = 0, count = 0;
  for (int level = 0; level < RATING_LEVELS; level++) {
    count += g_rating_histogram[level];
    if (g_rating_histogram[level]) highest = level;
  }
  EXPECT_EQ(highest, static_cast<int>(fresh));
  EXPECT_GT(count, 1);
  EXPECT_EQ(g_rating_histogram[0], 0);
}

// The rating against a whip rating of the test's own under the rating's
// rules: sets of 2 to 5 candidates, no set sharing a candidate with the target
// or an earlier set of the chain, and each set entered through a candidate
// that the forced candidate before it removes and nothing earlier did. The
// same ratings show that the whip search misses nothing its rules allow.
TEST_F(Rating, EqualsAnIndependentWhipRatingUnderItsRules) {
  const whips::Rules rules{2, 5, true, true};
  const whips::Rules shared_sets{2, 5, false, true};  // sets may share candidates
  const whips::Rules stale_links{2, 5, true, false};  // a left link may be removed already
  // Puzzles that whips without these rules solve with a whip one set shorter;
  // each owes the longer whip to one rule.
  const struct {
    const char* puzzle;
    double rating;
    int free_whips;
    whips::Rules without_it;
  } cases[] = {
      {".23....8.4....9..378....5......75.3.......215...61...7.6.5.1....42.3....9....4..8", 10, 9, shared_sets},
      {".234..7....6....2...913...4.......58.7....6..8....4.1.....9.....4.3.1.7....5..83.", 6, 5, stale_links},
      {".234...8.4.6..9.237.....5..2.5.3.84.....2.......8......815.........6..1.....4.3..", 5, 4, shared_sets},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.puzzle);
    const std::vector<uint8_t> solution = oracle::solution_of(c.puzzle);
    EXPECT_EQ(rate(c.puzzle), c.rating);
    EXPECT_EQ(whips::rating(c.puzzle, solution.data(), RATING_MAX_LEVEL, rules), c.rating);
    EXPECT_EQ(whips::rating(c.puzzle, solution.data(), RATING_MAX_LEVEL), c.free_whips);
    EXPECT_EQ(whips::rating(c.puzzle, solution.data(), RATING_MAX_LEVEL, c.without_it), c.free_whips);
  }

  // Puzzles of a hard set, with short whips and long ones.
  const std::vector<std::string> hard = oracle::puzzles_of("magictour_top1465.txt", 80);
  double highest = 0.0;
  for (size_t i = 0; i < hard.size(); i += kSampleStride) {
    SCOPED_TRACE(hard[i]);
    const std::vector<uint8_t> solution = oracle::solution_of(hard[i]);
    const double r = rate(hard[i]);
    EXPECT_EQ(r, whips::rating(hard[i], solution.data(), RATING_MAX_LEVEL, rules));
    highest = std::max(highest, r);
  }
  EXPECT_GE(highest, 10.0);
}

TEST_F(Rating, TopLevelsAverage) {
  struct Case {
    std::vector<std::pair<int, int>> counts;  // level, count
    int n;
    double mean;
  } cases[] = {
      {{{7, 2}, {5, 1}}, 3, 19.0 / 3},
      {{}, 3, 0.0},
      {{{7, 2}, {5, 1}}, 2, 7.0},
      {{{7, 2}, {5, 1}}, 10, 19.0 / 3},  // fewer values than asked for
      {{{31, 1}, {2, 1}}, 2, 16.5},      // level 31 has its own entry
      {{{4, 1}}, 0, 0.0},
  };
  for (const Case& c : cases) {
    int histogram[RATING_LEVELS] = {};
    for (auto [level, count] : c.counts) histogram[level] = count;
    EXPECT_DOUBLE_EQ(top_levels_average(histogram, c.n), c.mean);
  }
}

}  // namespace
