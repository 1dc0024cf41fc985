#include "engine/logic/search_schedule.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/logic/chain_tables.h"
#include "tests/engine/solver_support.h"

using namespace solver;

namespace {

// One call of the fake searcher.
struct Call {
  char letter;
  int level;
  int budget;
  int stage;
};

// The fake searcher: every call is recorded; where `succeeds` says so it
// records one path (as a searcher saving a chain would) and returns the level.
std::vector<Call> g_calls;
std::function<bool(char letter, int level)> g_succeeds;
std::function<void(char letter)> g_during;

int fake_searcher(int /*node*/, int level, int budget) {
  const char letter = static_cast<char>(g_search_letter);
  g_calls.push_back({letter, level, budget, g_search_stage});
  if (g_during) g_during(letter);
  if (g_succeeds && g_succeeds(letter, level)) {
    g_path_count++;
    return level;
  }
  return 0;
}

class SearchSchedule : public SolverFixture {
 protected:
  void SetUp() override {
    SolverFixture::SetUp();
    load("4...3.......6..8..........1....5..9..8....6...7.2........1.27..5.3....4.9........");
    for (int cell = 0; cell < 81; cell++) {
      int mask = 0, value = 0;
      for (int d = 0; d < 9; d++) {
        if (g_cube[cell * 9 + d] & CUBE_OPEN) mask |= 1 << d;
        if (g_cube[cell * 9 + d] == CUBE_VALUE) value = d + 1;
      }
      g_search_cells[cell] = static_cast<int16_t>(value ? 0 : mask);
      g_search_values[cell] = static_cast<uint8_t>(value);
    }
    ASSERT_GT(build_nodes(3), 20);
    g_calls.clear();
    g_succeeds = nullptr;
    g_during = nullptr;
    g_searcher_override = fake_searcher;
    g_defs.favor = 0;
    g_search_stage = 0;
    g_path_count = 0;
    g_stop = 0;
  }
  void TearDown() override {
    g_searcher_override = nullptr;
    g_succeeds = nullptr;
    g_during = nullptr;
    SolverFixture::TearDown();
  }

  // The levels (in order, without repeats in a row) at which the letter ran.
  static std::vector<int> levels_of(char letter, size_t from = 0) {
    std::vector<int> out;
    for (size_t i = from; i < g_calls.size(); i++)
      if (g_calls[i].letter == letter && (out.empty() || out.back() != g_calls[i].level))
        out.push_back(g_calls[i].level);
    return out;
  }
  static size_t first_call(char letter) {
    for (size_t i = 0; i < g_calls.size(); i++)
      if (g_calls[i].letter == letter) return i;
    return g_calls.size();
  }
};

TEST_F(SearchSchedule, AboveLevelNineTheBudgetIsOne) {
  g_succeeds = [](char, int level) { return level >= 12; };
  EXPECT_EQ(staged_search(0), 1);
  ASSERT_FALSE(g_calls.empty());
  EXPECT_EQ(g_calls.back().level, 12);
  EXPECT_EQ(g_calls.back().budget, 1);
  for (const Call& c : g_calls) {
    EXPECT_EQ(c.letter, '.');
    EXPECT_EQ(c.budget, c.level > 9 ? 1 : 10) << c.level;
  }
  EXPECT_EQ(g_search_stage, 0);
  EXPECT_EQ(g_found_paths, 1);

  // Below level 10 a level fills the buffer up to the budget of 10.
  g_calls.clear();
  g_path_count = 0;
  g_succeeds = [](char, int level) { return level >= 4; };
  EXPECT_EQ(staged_search(0), 10);
  EXPECT_EQ(g_calls.back().level, 4);
  // With option bit 3 the budget is 100.
  g_calls.clear();
  g_path_count = 0;
  g_solver_method_options = 0x8;
  staged_search(0);
  EXPECT_EQ(g_calls.front().budget, 100);
}

TEST_F(SearchSchedule, LateFirstPathsEscalateTheStage) {
  // Stage 0 finds its first path at level 22: stage 1 starts again at level
  // 1 without it and finds at level 5, which sends the next call back to
  // stage 0.
  g_succeeds = [](char letter, int level) { return (letter == '.' && level >= 22) || (letter == 'x' && level >= 5); };
  EXPECT_EQ(staged_search(0), 10);
  const size_t x = first_call('x');
  ASSERT_LT(x, g_calls.size());
  EXPECT_EQ(g_calls[x - 1].level, 22);
  EXPECT_EQ(g_calls[x].level, 1);
  EXPECT_EQ(g_calls[x].budget, 10);  // the path found at level 22 was dropped
  EXPECT_EQ(levels_of('x'), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(g_search_stage, 0);

  // Stage 1 finding at level 20 keeps stage 1 for the next call, which
  // starts there.
  g_calls.clear();
  g_path_count = 0;
  g_search_stage = 0;
  g_succeeds = [](char letter, int level) { return (letter == '.' && level >= 22) || (letter == 'x' && level >= 20); };
  EXPECT_EQ(staged_search(0), 1);
  EXPECT_EQ(g_search_stage, 1);
  g_calls.clear();
  g_path_count = 0;
  staged_search(0);
  EXPECT_EQ(first_call('.'), g_calls.size());
  EXPECT_EQ(g_calls.front().letter, 'x');

  // Nothing found anywhere: stages 0, 1 and 2 each walk to level 30.
  g_calls.clear();
  g_path_count = 0;
  g_search_stage = 0;
  g_succeeds = nullptr;
  EXPECT_EQ(staged_search(0), 0);
  EXPECT_EQ(levels_of('.').back(), 30);
  EXPECT_EQ(levels_of('x').back(), 30);
  EXPECT_EQ(levels_of('y').back(), 30);
  EXPECT_EQ(g_search_stage, 2);
}

TEST_F(SearchSchedule, ALevelWithPathsIsCompleted) {
  // The 'a' run (Favor bit 0) finds at level 3; the '.' run of level 3 still
  // runs, level 4 does not.
  g_defs.favor = 1;
  g_succeeds = [](char letter, int level) { return letter == 'a' && level >= 3; };
  EXPECT_EQ(staged_search(0), 3);  // budget 3 while 'a' runs in a solve
  EXPECT_EQ(levels_of('a'), (std::vector<int>{3}));
  EXPECT_EQ(levels_of('.'), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(g_search_budget, 10);  // restored after the run

  // With option bit 4 two more levels run.
  g_calls.clear();
  g_path_count = 0;
  g_solver_method_options = 0x10;
  staged_search(0);
  EXPECT_EQ(levels_of('.'), (std::vector<int>{1, 2, 3, 4, 5}));

  // When finding, 'a' runs with the level's budget.
  g_calls.clear();
  g_path_count = 0;
  g_solver_method_options = 0;
  EXPECT_EQ(staged_search(1), 10);
}

TEST_F(SearchSchedule, SearchLevelsRunsNothingWhenFirstIsAboveLast) {
  g_path_count = 2;
  g_search_budget = 10;
  EXPECT_EQ(search_levels(5, 4), 2);
  EXPECT_TRUE(g_calls.empty());

  // A level with a success finishes and ends the walk; every target of it is
  // tried while the budget lasts.
  g_path_count = 0;
  g_search_budget = 1000;
  g_succeeds = [](char, int level) { return level == 2; };
  search_levels(1, 9);
  int targets = 0;
  for (int k = 0; k < g_node_count; k++) targets += is_search_target(g_node_cand[k]);
  EXPECT_EQ(g_path_count, targets);
  EXPECT_EQ(g_calls.back().level, 2);
  EXPECT_EQ(static_cast<int>(g_calls.size()), 2 * targets);
  // The target rule leaves out the solution's digits.
  for (int k = 0; k < g_node_count; k++) {
    if (g_solution[g_node_cand[k] / 9] == g_node_cand[k] % 9 + 1) {
      EXPECT_FALSE(is_search_target(g_node_cand[k]));
    }
  }
}

TEST_F(SearchSchedule, TemporarySwitchesAreClearedAfterAStop) {
  // The extended schedule's 'h' run switches the box-line skip and the
  // verbose log on while it runs; a stop during it leaves both off.
  g_solver_method_options = 0x4;
  g_boxline_skip = 0;
  g_search_verbose = 0;
  bool seen = false;
  g_during = [&](char letter) {
    if (letter != 'h') return;
    seen = true;
    EXPECT_EQ(g_boxline_skip, 2);
    EXPECT_EQ(g_search_verbose, 2);
    g_stop = 1;
  };
  staged_search(0);
  EXPECT_TRUE(seen);
  EXPECT_EQ(g_boxline_skip, 0);
  EXPECT_EQ(g_search_verbose, 0);
  EXPECT_EQ(levels_of('h'), (std::vector<int>{8}));

  // Without a stop: 'h' and 'c' take the place of 'x' from level 8 on, and
  // the switches that were on stay on.
  g_calls.clear();
  g_stop = 0;
  g_during = nullptr;
  g_boxline_skip = 1;
  g_search_stage = 1;
  g_succeeds = [](char letter, int level) { return letter == 'c' && level >= 9; };
  EXPECT_EQ(staged_search(0), 1);
  EXPECT_EQ(levels_of('x'), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(levels_of('h'), (std::vector<int>{8, 9}));
  EXPECT_EQ(levels_of('c'), (std::vector<int>{8, 9}));
  EXPECT_EQ(g_boxline_skip, 1);
  EXPECT_EQ(g_search_stage, 1);  // no escalation with option bit 2
}

TEST_F(SearchSchedule, TheFindScheduleWalksEveryLevel) {
  g_level_min = 0;
  g_level_max = 24;
  // Nothing found: stage 0 to level 24, then stage 1 from the first level.
  EXPECT_EQ(find_schedule(), 0);
  EXPECT_EQ(levels_of('.').front(), 1);
  EXPECT_EQ(levels_of('.').back(), 24);
  EXPECT_EQ(levels_of('x').front(), 1);
  EXPECT_EQ(levels_of('x').back(), 24);
  EXPECT_TRUE(levels_of('y').empty());
  EXPECT_EQ(g_calls.front().budget, 100);
  EXPECT_EQ(g_search_stage, 1);

  // With option bit 2: 'g' at every level, 'v' at 8-11, 'm' from 12, 'c'
  // from 16, no escalation.
  g_calls.clear();
  g_search_stage = 0;
  g_solver_method_options = 0x4;
  find_schedule();
  EXPECT_EQ(levels_of('g').size(), 24u);
  EXPECT_EQ(levels_of('v'), (std::vector<int>{8, 9, 10, 11}));
  EXPECT_EQ(levels_of('m').front(), 12);
  EXPECT_EQ(levels_of('c').front(), 16);
  EXPECT_EQ(g_search_stage, 0);

  // The buffer reaching the budget ends the walk.
  g_calls.clear();
  g_solver_method_options = 0;
  g_succeeds = [](char, int level) { return level >= 2; };
  EXPECT_EQ(find_schedule(), 100);
  EXPECT_EQ(g_calls.back().level, 2);
}

}  // namespace
