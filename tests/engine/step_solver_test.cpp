#include "engine/logic/step_solver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/logic/chain_tables.h"
#include "engine/logic/step_history.h"
#include "engine/model/edit_ops.h"
#include "engine/model/results.h"
#include "tests/engine/solver_support.h"

using namespace solver;

namespace {

constexpr const char* kHard = "4...3.......6..8..........1....5..9..8....6...7.2........1.27..5.3....4.9........";
constexpr const char* kSinglesOnly =
    "000000010400000000020000000000050407008000300001090000300400200050100000000806000";

// Sharded sets of real puzzles; the other tests do not use the parameter.
class StepSolver : public SolverFixture, public ::testing::WithParamInterface<int> {
 protected:
  static std::vector<uint8_t> cube() { return std::vector<uint8_t>(g_cube, g_cube + NCANDS); }

  // The status lines of the steps of the history, in order.
  static std::vector<std::string> step_lines() {
    std::vector<std::string> out;
    for (int i = 0; i < g_step_total; i++) out.push_back(g_step_statuses[i].status_line);
    return out;
  }
  static bool any_line_has(const std::string& text) {
    for (const std::string& line : step_lines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  static bool logged_kind(const std::string& text, int kind) {
    for (const auto& l : gui_record_snapshot().logs)
      if (l.text.find(text) != std::string::npos && (l.kind & 0xf) == kind) return true;
    return false;
  }
  static void expect_idle() {
    EXPECT_EQ(g_solving, 0);
    EXPECT_EQ(g_stop, 1);
  }
};

// ---- The Parts' own checks ------------------------------------------------------------

TEST_F(StepSolver, AFullGridReturnsAtOnce) {
  load(oracle::kSolved);
  gui_record().clear();
  g_solver_window_open = 1;
  g_stop = 0;
  EXPECT_EQ(step_solver(1), 0);
  EXPECT_EQ(g_stop, 1);
  EXPECT_EQ(g_step_total, 0);
  EXPECT_TRUE(gui_record_snapshot().logs.empty());
}

TEST_F(StepSolver, APuzzleOfSinglesPostsSinglesAndSolution) {
  load(kSinglesOnly);
  const std::vector<uint8_t> solution = oracle::solution_of(kSinglesOnly);
  g_solver_window_open = 1;
  const std::vector<uint8_t> start = cube();
  EXPECT_EQ(step_solver(1), 0);
  expect_idle();
  ASSERT_EQ(g_step_total, 2);
  EXPECT_STREQ(g_step_statuses[0].status_line, "path[1] Singles.... ");
  EXPECT_STREQ(g_step_statuses[0].chain_text, "Single assignments");
  EXPECT_EQ(g_step_statuses[0].status_bits, 1);
  EXPECT_STREQ(g_step_statuses[1].status_line, "path[0] Solution. ");
  EXPECT_EQ(g_step_statuses[1].status_bits, 2);
  // Step 0 is the puzzle, the slot after the last step the solved grid; the
  // solve ends showing the step shown before it (step 0).
  EXPECT_EQ(std::vector<uint8_t>(g_step_grids[0], g_step_grids[0] + NCANDS), start);
  EXPECT_EQ(contradiction(g_step_grids[2], solution), "");
  int values = 0;
  for (uint8_t b : g_step_grids[2]) values += b == CUBE_VALUE;
  EXPECT_EQ(values, 81);
  EXPECT_EQ(g_step_shown, 0);
  EXPECT_EQ(cube(), start);

  // The rating of a puzzle that singles solve is 0.0.
  g_stop = 0;
  EXPECT_EQ(rate_puzzle(0, solution.data()), 0.0);

  // With the window closed the grid stays solved.
  g_solver_window_open = 0;
  load(kSinglesOnly);
  step_solver(1);
  std::string digits;
  for (uint8_t d : solution) digits += static_cast<char>('0' + d);
  EXPECT_EQ(solver::values(), digits);
}

TEST_F(StepSolver, AMultiSolutionPuzzleIsStillSolved) {
  // The solved grid with a unique rectangle of 4 and 8 opened (two
  // solutions) and two more cells that singles fill.
  std::string puzzle = oracle::kSolved;
  for (int cell : {1 * 9 + 7, 1 * 9 + 8, 6 * 9 + 7, 6 * 9 + 8, 4 * 9 + 4, 0 * 9 + 0}) puzzle[cell] = '.';
  load(puzzle);
  ASSERT_EQ(g_solution_count, 2);
  g_solver_window_open = 1;
  set_step_index(0);
  step_solver(1);
  expect_idle();
  EXPECT_TRUE(logged_kind("Multi-solution puzzle\n", 4));
  EXPECT_FALSE(logged("Fail at Singles"));
  // The solve ran: singles placed the two cells, no path found the rest.
  EXPECT_EQ(step_lines(), (std::vector<std::string>{"path[1] Singles.... ", "path[0] No Path.... "}));
  EXPECT_EQ(g_step_grids[2][4 * 81 + 4 * 9 + 4], CUBE_VALUE);  // r5c5 = 5
  EXPECT_TRUE(logged_kind("No Path \n", 4));
}

TEST_F(StepSolver, FindListsTheFoundPathsInKeyOrder) {
  // Permutation strings outside automatic mode keep every string of levels
  // 1 to 8.
  load_after_singles(kHard);
  methodflag = 3;
  g_defs.solver_options &= static_cast<uint16_t>(~SOLVER_OPT_AUTO);
  g_defs.min_truths = 1;
  g_defs.max_truths = 8;
  g_truth_size_mask = 0x7E;
  step_solver(0);
  expect_idle();
  ASSERT_GT(g_path_count, 1);
  EXPECT_EQ(g_found_paths, g_path_count);
  EXPECT_EQ(g_listed_paths, std::min(g_path_count, MAX_LISTED_PATHS));
  std::vector<int> seen;
  for (int i = 0; i < g_listed_paths; i++) {
    const PathSortKey& e = g_path_order[i];
    seen.push_back(e.index);
    EXPECT_EQ(static_cast<int>(e.key >> PATH_KEY_BASE_SHIFT), g_paths[e.index].base_count);
    EXPECT_EQ(e.chain_end, g_paths[e.index].chain_end);
    if (i > 0) {
      EXPECT_FALSE(path_key_less(e, g_path_order[i - 1])) << i;
    }
  }
  std::sort(seen.begin(), seen.end());
  for (int i = 0; i < g_listed_paths; i++) EXPECT_EQ(seen[i], i);
  EXPECT_EQ(g_cur_path, g_path_order[0].index);
  // Every found string names a candidate that is not the solution's.
  const std::vector<uint8_t> solution = oracle::solution_of(kHard);
  for (int i = 0; i < g_path_count; i++) {
    const int target = g_paths[i].chain_end;
    EXPECT_NE(solution[target / 9], target % 9 + 1) << i;
  }

  // Of more than a hundred paths the first hundred are listed.
  g_path_count = 150;
  for (int i = 0; i < 150; i++) {
    g_paths[i].base_count = static_cast<int16_t>(150 - i);
    g_paths[i].weight = 0;
    g_path_names[i][0] = 0;
  }
  list_found_paths();
  EXPECT_EQ(g_found_paths, 150);
  EXPECT_EQ(g_listed_paths, MAX_LISTED_PATHS);
  EXPECT_EQ(g_path_order[0].index, 99);
  EXPECT_EQ(g_path_order[99].index, 0);
}

TEST_F(StepSolver, OnePathIsNotSorted) {
  g_path_count = 1;
  g_cur_path = 0;
  g_paths[0].base_count = 3;
  g_paths[0].chain_end = 17;
  std::strcpy(g_path_names[0], "xy-Wing");
  list_found_paths();
  EXPECT_EQ(g_listed_paths, 1);
  EXPECT_EQ(g_cur_path, 0);
  EXPECT_EQ(g_path_order[0].index, 0);
  EXPECT_EQ(g_path_order[0].key, (uint64_t{3} << PATH_KEY_BASE_SHIFT) | ('X' << 8) | 'Y');
}

// ---- Mended faults ------------------------------------------------------------------------

TEST_F(StepSolver, ListingKeysKeepTheBaseCountFirst) {
  // Weights that spread by more than 1023 and base counts of 64 and more
  // still sort by base count first.
  struct P {
    int base, weight;
    const char* name;
  } paths[] = {{3, 0, "b"}, {2, 2000, "a"}, {70, -50, "c"}, {64, 5, "d"}, {2, 1999, "a"}};
  g_path_count = 5;
  for (int i = 0; i < 5; i++) {
    g_paths[i].base_count = static_cast<int16_t>(paths[i].base);
    g_paths[i].weight = paths[i].weight;
    g_paths[i].chain_end = static_cast<int16_t>(i);
    std::strcpy(g_path_names[i], paths[i].name);
  }
  list_found_paths();
  std::vector<int> order;
  for (int i = 0; i < 5; i++) order.push_back(g_path_order[i].index);
  EXPECT_EQ(order, (std::vector<int>{4, 1, 0, 3, 2}));
  EXPECT_EQ(g_cur_path, 4);
}

TEST_F(StepSolver, WriteBackLeavesTheGridAsItWasOnAnEmptyCell) {
  load(kHard);
  for (int cell = 0; cell < 81; cell++) {
    int mask = 0, value = 0;
    for (int d = 0; d < 9; d++) {
      if (g_cube[cell * 9 + d] & CUBE_OPEN) mask |= 1 << d;
      if (g_cube[cell * 9 + d] == CUBE_VALUE) value = d + 1;
    }
    g_search_cells[cell] = static_cast<int16_t>(value ? 0 : mask);
    g_search_values[cell] = static_cast<uint8_t>(value);
  }
  g_search_cells[80] = 0;  // empty, with no digit left
  ASSERT_EQ(g_search_values[80], 0);
  const std::vector<uint8_t> before = cube();
  EXPECT_FALSE(search_grid_to_cube());
  EXPECT_EQ(cube(), before);
  EXPECT_TRUE(logged_kind("xa_to_g99=0\n", 3));

  // A whole grid is written back.
  g_search_cells[80] = 0x3;
  EXPECT_TRUE(search_grid_to_cube());
  EXPECT_EQ(g_cube[80 * 9 + 0], CUBE_OPEN);
  EXPECT_EQ(g_cube[80 * 9 + 2], CUBE_ELIMINATED);
}

TEST_F(StepSolver, AContradictionInTheSinglesEndsTheSolve) {
  using oracle::cand;
  // The three kinds of contradiction the singles report, made in the cube of
  // a real puzzle whose first singles place nothing.
  struct Case {
    const char* what;
    void (*make)();
  } cases[] = {
      {"a cell with no digit left",
       [] {
         for (int d = 0; d < 9; d++) g_cube[cand(0, 1, d)] = CUBE_ELIMINATED;
       }},
      {"a house with no place for a digit",
       [] {
         for (int c = 0; c < 9; c++)
           if (g_cube[cand(0, c, 1)] == CUBE_OPEN) g_cube[cand(0, c, 1)] = CUBE_ELIMINATED;
       }},
      {"two digits forced into one cell",
       [] {
         // Digits 2 and 6 of row 1 only in r1c2, which keeps a third digit.
         for (int c = 0; c < 9; c++) {
           if (c == 1) continue;
           if (g_cube[cand(0, c, 1)] == CUBE_OPEN) g_cube[cand(0, c, 1)] = CUBE_ELIMINATED;
           if (g_cube[cand(0, c, 5)] == CUBE_OPEN) g_cube[cand(0, c, 5)] = CUBE_ELIMINATED;
         }
         g_cube[cand(0, 1, 1)] = CUBE_OPEN;
         g_cube[cand(0, 1, 5)] = CUBE_OPEN;
         g_cube[cand(0, 1, 6)] = CUBE_OPEN;
       }},
  };
  const std::vector<uint8_t> solution = oracle::solution_of(kHard);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gui_record().clear();
    load(kHard);
    c.make();
    oracle::rebuild();
    const std::vector<uint8_t> broken = cube();
    g_solver_window_open = 1;
    set_step_index(0);
    EXPECT_EQ(step_solver(1), 0);
    expect_idle();
    EXPECT_TRUE(logged_kind("Fail at Singles\n", 4));
    EXPECT_FALSE(any_line_has("Singles..."));
    EXPECT_EQ(cube(), broken);
    g_solver_window_open = 0;
    g_stop = 0;
    EXPECT_EQ(rate_puzzle(0, solution.data()), RATING_UNRATED);
  }
}

TEST_F(StepSolver, AContradictionMetInTheMiddleOfASolve) {
  // A wrong digit placed where the singles see no contradiction at once: the
  // puzzle has no solution, every candidate is a target, and the solve meets
  // the contradiction after some steps.
  const std::string base = kHard;
  const std::vector<uint8_t> solution = oracle::solution_of(base);
  bool tried = false;
  for (int cell = 0; cell < 81 && !tried; cell++) {
    if (base[cell] != '.') continue;
    for (int d = 1; d <= 9 && !tried; d++) {
      if (d == solution[cell]) continue;
      std::string puzzle = base;
      puzzle[cell] = static_cast<char>('0' + d);
      load(puzzle);
      if (g_cube[cell * 9 + d - 1] != CUBE_VALUE || g_solution_count != 0) continue;
      // The first singles must not see it.
      for (int k = 0; k < 81; k++) {
        int mask = 0, value = 0;
        for (int x = 0; x < 9; x++) {
          if (g_cube[k * 9 + x] & CUBE_OPEN) mask |= 1 << x;
          if (g_cube[k * 9 + x] == CUBE_VALUE) value = x + 1;
        }
        g_search_cells[k] = static_cast<int16_t>(value ? 0 : mask);
        g_search_values[k] = static_cast<uint8_t>(value);
      }
      g_stop = 0;
      const bool seen_at_once = search_singles() < 0;
      g_stop = 1;
      if (seen_at_once) continue;
      tried = true;
      gui_record().clear();
      g_solver_window_open = 1;
      set_step_index(0);
      step_solver(1);
      expect_idle();
      EXPECT_TRUE(logged_kind("Multi-solution puzzle\n", 4));
      EXPECT_TRUE(logged("Fail at Singles\n") || logged("No Path \n")) << all_logs();
      EXPECT_GE(g_step_total, 2);
      // The grids keep every given: nothing was erased on the way.
      for (int s = 0; s < g_step_total; s++) {
        for (int k = 0; k < 81; k++) {
          EXPECT_TRUE(puzzle[k] == '.' || g_step_grids[s][k * 9 + puzzle[k] - '1'] == CUBE_VALUE) << s << " " << k;
        }
      }
      // With the window closed the solve ends on the grid it failed on.
      gui_record().clear();
      load(puzzle);
      g_solver_window_open = 0;
      step_solver(1);
      expect_idle();
      for (int k = 0; k < 81; k++) {
        EXPECT_TRUE(puzzle[k] == '.' || g_cube[k * 9 + puzzle[k] - '1'] == CUBE_VALUE) << k;
      }
    }
  }
  EXPECT_TRUE(tried);
}

TEST_F(StepSolver, AGridOfTooManyCandidatesIsRefused) {
  load(std::string(81, '.'));
  ASSERT_GT(g_inode, MAX_NODES);
  g_solver_window_open = 1;
  set_step_index(0);
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    gui_record().clear();
    EXPECT_EQ(step_solver(mode), 0);
    expect_idle();
    EXPECT_TRUE(logged_kind("more than 320 open candidates", 3));
    EXPECT_EQ(g_step_total, 0);
    EXPECT_EQ(g_path_count, 0);
  }
  gui_record().clear();
  g_solution_count = 1;  // as if it had one solution
  const std::vector<uint8_t> digits(81, 1);
  g_stop = 0;
  EXPECT_EQ(rate_puzzle(0, digits.data()), RATING_UNRATED);
  EXPECT_TRUE(logged_kind("more than 320 open candidates", 3));
}

TEST_F(StepSolver, AFullHistoryStopsTheSolve) {
  load(kHard);
  g_solver_window_open = 1;
  // One slot left before the history is full.
  set_step_index(MAX_STEPS - 2);
  step_solver(1);
  expect_idle();
  EXPECT_TRUE(logged_kind("Step history full", 3));
  EXPECT_LE(g_step_cursor, MAX_STEPS - 1);
  EXPECT_EQ(g_step_total, MAX_STEPS - 1);
}

TEST_F(StepSolver, TheFirstFoundPathComesOutWhole) {
  // The same find with the solver window closed and open.
  struct Found {
    std::vector<int16_t> ordered;
    int base, links, end, letter, count;
    std::string name, chain, result;
  };
  auto find = [](int window) {
    load(kHard);
    g_solver_window_open = window;
    set_step_index(0);
    step_solver(0);
    const LogicPath& p = g_paths[0];
    return Found{std::vector<int16_t>(p.ordered, p.ordered + p.ordered_count),
                 p.base_count,
                 p.link_count,
                 p.chain_end,
                 p.search_letter,
                 g_path_count,
                 g_path_names[0],
                 g_path_chain_texts[0],
                 g_path_result_texts[0]};
  };
  const Found closed = find(0);
  EXPECT_EQ(g_step_total, 0);
  EXPECT_GT(closed.count, 0);
  EXPECT_EQ(closed.count, g_saved_count);
  EXPECT_EQ(g_listed_paths, std::min(closed.count, MAX_LISTED_PATHS));
  EXPECT_GT(closed.base, 0);
  EXPECT_FALSE(closed.chain.empty());
  EXPECT_FALSE(closed.result.empty());

  const Found open = find(1);
  EXPECT_EQ(open.count, closed.count);
  EXPECT_EQ(open.ordered, closed.ordered);
  EXPECT_EQ(open.base, closed.base);
  EXPECT_EQ(open.links, closed.links);
  EXPECT_EQ(open.end, closed.end);
  EXPECT_EQ(open.letter, closed.letter);
  EXPECT_EQ(open.name, closed.name);
  EXPECT_EQ(open.chain, closed.chain);
  EXPECT_EQ(open.result, closed.result);
  // Step 0 records it.
  EXPECT_EQ(g_step_total, 1);
  EXPECT_EQ(std::string(g_step_statuses[0].chain_text), closed.chain);
  EXPECT_EQ(g_step_statuses[0].truths, closed.base);
}

// ---- Soundness over real puzzles ---------------------------------------------------------

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
constexpr int kShards = 12;
// Puzzles per shard in the sample: enough to meet every kind of step, few
// enough that a shard takes a few seconds (a single puzzle under a sanitizer).
// The full sets are a long sweep, run on request.
constexpr size_t kPerShard = kSanitized ? 1 : 3;

// An evenly spaced sample of both sets (every puzzle with VOREL_FULL_SETS=1),
// dealt to the shards.
std::vector<std::string> shard_puzzles(int shard) {
  static std::vector<std::string> all = [] {
    std::vector<std::string> v = oracle::puzzles_of("magictour_top1465.txt", 100000);
    for (const std::string& p : oracle::puzzles_of("forum_hardest_1106.txt", 100000)) v.push_back(p);
    return v;
  }();
  const char* full = std::getenv("VOREL_FULL_SETS");
  const bool every = full != nullptr && full[0] == '1';
  const size_t step = every ? 1 : std::max<size_t>(1, all.size() / (kShards * kPerShard));
  std::vector<std::string> sample;
  for (size_t i = 0; i < all.size() && (every || sample.size() < kShards * kPerShard); i += step)
    sample.push_back(all[i]);
  std::vector<std::string> out;
  for (size_t i = static_cast<size_t>(shard); i < sample.size(); i += kShards) out.push_back(sample[i]);
  return out;
}

TEST_P(StepSolver, SolvesRealPuzzlesSoundly) {
  const std::vector<std::string> puzzles = shard_puzzles(GetParam());
  ASSERT_FALSE(puzzles.empty());
  int solved = 0, no_path = 0;
  for (const std::string& puzzle : puzzles) {
    SCOPED_TRACE(puzzle);
    const std::vector<uint8_t> solution = oracle::solution_of(puzzle);
    ASSERT_EQ(solution.size(), 81u);
    gui_record().clear();
    load(puzzle);
    g_solver_window_open = 1;
    set_step_index(0);
    step_solver(1);
    ASSERT_EQ(g_solving, 0);
    ASSERT_FALSE(logged("Fail at Singles"));
    // Every step's grid, and the grid after the last, keeps the solution.
    for (int s = 0; s <= g_step_total && s < MAX_STEPS; s++)
      ASSERT_EQ(contradiction(g_step_grids[s], solution), "") << "step " << s;
    ASSERT_GT(g_step_total, 0);
    const std::string last = g_step_statuses[g_step_total - 1].status_line;
    if (last.find("Solution") != std::string::npos) {
      solved++;
      int values = 0;
      for (uint8_t b : g_step_grids[g_step_total]) values += b == CUBE_VALUE;
      EXPECT_EQ(values, 81);
    } else {
      EXPECT_NE(last.find("No Path..."), std::string::npos) << last;
      no_path++;
    }
  }
  std::printf("shard %d: %zu puzzles, %d solved, %d with no path\n", GetParam(), puzzles.size(), solved, no_path);
}

// Puzzles for the finds: evenly spaced puzzles of the first set, two a shard
// (one under a sanitizer). Every puzzle of that set has a path at its start;
// most of the second set's have none that the automatic schedule reaches.
std::vector<std::string> find_puzzles(int shard) {
  static const std::vector<std::string> all = oracle::puzzles_of("magictour_top1465.txt", 100000);
  const size_t per_shard = kSanitized ? 1 : 2;
  const size_t step = std::max<size_t>(1, all.size() / (kShards * per_shard));
  std::vector<std::string> out;
  for (size_t k = 0; k < per_shard; k++) {
    const size_t i = (k * kShards + static_cast<size_t>(shard)) * step;
    if (i < all.size()) out.push_back(all[i]);
  }
  return out;
}

TEST_P(StepSolver, FoundPathsKeepTheSolution) {
  // A find: no found path eliminates a digit of the solution or assigns
  // another.
  const std::vector<std::string> puzzles = find_puzzles(GetParam());
  ASSERT_FALSE(puzzles.empty());
  for (const std::string& puzzle : puzzles) {
    SCOPED_TRACE(puzzle);
    const std::vector<uint8_t> solution = oracle::solution_of(puzzle);
    load(puzzle);
    step_solver(0);
    ASSERT_GT(g_path_count, 0);
    for (int c = 0; c < NCANDS; c++) {
      const bool digit = solution[c / 9] == c % 9 + 1;
      EXPECT_EQ(g_result_marks[c] & (digit ? 3 : 4), 0) << c;
    }
    for (int i = 0; i < g_path_count; i++) {
      const int end = g_paths[i].chain_end;
      EXPECT_NE(solution[end / 9], end % 9 + 1) << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, StepSolver, ::testing::Range(0, kShards));

}  // namespace
