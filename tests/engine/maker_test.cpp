#include "engine/logic/maker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "engine/gui_api.h"
#include "engine/logic/chain_tables.h"
#include "engine/logic/random_grid.h"
#include "engine/logic/step_solver.h"
#include "engine/model/bit_tables.h"
#include "engine/model/defs.h"
#include "engine/model/grid.h"
#include "engine/model/grid_eval.h"
#include "engine/model/path_logic.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/undo.h"
#include "engine/view/board.h"
#include "engine/view/engine_main.h"
#include "engine/view/fonts.h"
#include "engine/view/palette.h"
#include "engine/view/path_display.h"
#include "engine/view/raster.h"
#include "engine/view/view_control.h"
#include "platform/clock.h"
#include "platform/engine_thread.h"
#include "support/gui_recorder.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/maker_support.h"
#include "tests/support/engine_waits.h"

using namespace maker_test;

namespace {

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// ---- Scripted ratings --------------------------------------------------------------------

// The ratings the maker gets, in order (the last one repeats), and what runs
// at each rating (index of the call) before it is answered.
std::vector<double> g_script;
int g_rated = 0;
std::function<void(int)> g_on_rate;

double scripted_rating(const uint8_t* /*solution*/) {
  const int i = g_rated++;
  if (g_on_rate) g_on_rate(i);
  if (g_script.empty()) return 0.0;
  return g_script[std::min<size_t>(static_cast<size_t>(i), g_script.size() - 1)];
}

// A shard of the uniqueness runs: options, seeds and runs.
struct Shard {
  const char* name;
  uint32_t options;
  uint32_t first_seed;
  int runs;           // in the normal build
  int sanitized_runs;
};

void PrintTo(const Shard& s, std::ostream* os) { *os << s.name; }

class PuzzleMaker : public EngineTest, public ::testing::WithParamInterface<Shard> {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    init_bit_tables();
    init_box_tables();
    init_search_tables();
    g_logic_mode = MODE_TRUTHS;
    g_batch_mode = 1;  // quiet unless a test asks for the display
    g_stop = 1;
    reset_edit_buffer();
    g_script.clear();
    g_rated = 0;
    g_on_rate = nullptr;
  }
  void TearDown() override {
    g_maker_rating_source = nullptr;
    g_on_rate = nullptr;
    g_stop = 1;
    g_batch_mode = 0;
  }
  // One run with these options from this seed; 1 when a stop ended it.
  static int make(uint32_t options, uint32_t seed) {
    g_maker_options = options;
    seed_maker(seed);
    return make_puzzle();
  }
  // One run whose ratings follow the script.
  static int make_scripted(uint32_t options, uint32_t seed, std::vector<double> script) {
    g_script = std::move(script);
    g_rated = 0;
    g_maker_rating_source = scripted_rating;
    return make(options, seed);
  }
  static int board_callbacks() {
    const GuiRecorder r = gui_record_snapshot();
    return static_cast<int>(std::count(r.callbacks.begin(), r.callbacks.end(), std::make_pair(int{CB_BOARD_READY}, 3)));
  }
};

// ---- The counter of the tests ------------------------------------------------------------------

TEST_F(PuzzleMaker, TheTestsOwnCounterAgreesWithTheSolutionCountsFile) {
  std::ifstream in(std::string(VOREL_TEST_DATA_DIR) + "/solution_counts.txt");
  ASSERT_TRUE(in);
  std::string line;
  int checked = 0;
  std::set<int> kinds;
  while (std::getline(in, line)) {
    const size_t colon = line.find(':');
    if (line.empty() || line[0] == '#' || colon == std::string::npos) continue;
    const int expected = std::stoi(line.substr(colon + 1));
    const Digits grid = digits_of(line.substr(0, 81));
    Digits first{};
    const int found = PlainCounter().count(grid, 2, &first);
    EXPECT_EQ(found, std::min(expected, 2)) << line;
    if (expected == 1) {
      const size_t second = line.find(':', colon + 1);
      ASSERT_NE(second, std::string::npos) << line;
      EXPECT_EQ(first, digits_of(line.substr(second + 1))) << line;
    }
    kinds.insert(std::min(expected, 2));
    checked++;
  }
  EXPECT_GT(checked, 30);
  EXPECT_EQ(kinds, (std::set<int>{0, 1, 2}));
  // A digit twice in a row has no solution; an empty grid has many.
  Digits twice{};
  twice[0] = twice[5] = 4;
  EXPECT_EQ(plain_count(twice), 0);
  EXPECT_EQ(plain_count(Digits{}), 2);
}

// ---- Every made puzzle has exactly one solution -------------------------------------------------

// While a rating runs: the clue count of the rated puzzle, and whether the
// solution handed to the rating is the puzzle's one solution.
struct RatingRecord {
  int clues;
  bool true_solution;
};
std::vector<RatingRecord> g_ratings_seen;

double checked_rating(const uint8_t* solution) {
  const Digits clues = clues_of_cube();
  Digits first{};
  const bool unique = PlainCounter().count(clues, 2, &first) == 1;
  g_ratings_seen.push_back({clue_count(clues), unique && std::equal(first.begin(), first.end(), solution)});
  return rate_puzzle(0, solution);
}

TEST_P(PuzzleMaker, EveryMadePuzzleHasExactlyOneSolution) {
  const Shard& s = GetParam();
  const bool symmetric = s.options & MAKER_SYMMETRIC;
  const bool minimal = (s.options & MAKER_MINIMAL) && !symmetric;
  const int limit = symmetric ? MAKER_SYMMETRIC_CLUE_LIMIT : MAKER_CLUE_LIMIT;
  const int runs = kSanitized ? s.sanitized_runs : s.runs;
  g_maker_rating_source = checked_rating;
  for (int i = 0; i < runs; i++) {
    const uint32_t seed = s.first_seed + static_cast<uint32_t>(i);
    SCOPED_TRACE(testing::Message() << s.name << " seed " << seed);
    g_ratings_seen.clear();
    const int stopped = make(s.options, seed);
    EXPECT_EQ(stopped, 0);
    EXPECT_EQ(g_stop, 1);
    const Digits puzzle = clues_of_cube();
    ASSERT_EQ(plain_count(puzzle), 1);
    EXPECT_EQ(g_solution_count, 1);
    const int clues = clue_count(puzzle);
    EXPECT_EQ(g_nasa, clues);
    // The run reached its target: the puzzle was rated, with at most the
    // limit and one more clues.
    EXPECT_LE(clues, limit + 1);
    EXPECT_GE(g_maker_best, 0.0);
    for (const RatingRecord& r : g_ratings_seen) {
      ASSERT_LE(r.clues, limit + 1);
      ASSERT_TRUE(r.true_solution);
    }
    if (symmetric) {
      for (int cell = 0; cell < 81; cell++)
        ASSERT_EQ(puzzle[cell] != 0, puzzle[80 - cell] != 0) << "cell " << cell;
    }
    if (minimal) {
      for (int cell = 0; cell < 81; cell++) {
        if (!puzzle[cell]) continue;
        Digits less = puzzle;
        less[cell] = 0;
        ASSERT_EQ(plain_count(less), 2) << "clue of cell " << cell << " can go";
      }
    }
    // What is made is evaluated as a new grid: its solution in g_solution.
    Digits solution{};
    PlainCounter().count(puzzle, 1, &solution);
    EXPECT_TRUE(std::equal(solution.begin(), solution.end(), g_solution));
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, PuzzleMaker,
                         ::testing::Values(Shard{"plain_a", 0, 1, 60, 4}, Shard{"plain_b", 0, 1001, 60, 3},
                                           Shard{"minimal_a", MAKER_MINIMAL, 2001, 50, 3},
                                           Shard{"minimal_b", MAKER_MINIMAL, 3001, 50, 3},
                                           Shard{"symmetric_a", MAKER_SYMMETRIC, 4001, 50, 3},
                                           Shard{"symmetric_b", MAKER_SYMMETRIC, 5001, 50, 3},
                                           Shard{"target_2", 2, 6001, 15, 1},
                                           Shard{"minimal_target_1", MAKER_MINIMAL | 1, 7001, 15, 1}),
                         [](const ::testing::TestParamInfo<Shard>& info) { return std::string(info.param.name); });

TEST_F(PuzzleMaker, PuzzlesOfManySeedsAreAllDifferentAndEveryCellIsAClueInSome) {
  const int runs = kSanitized ? 25 : 300;
  std::set<Digits> made;
  std::array<int, 81> clue_cells{};
  for (int i = 0; i < runs; i++) {
    make(0, 9001 + static_cast<uint32_t>(i));
    const Digits p = clues_of_cube();
    EXPECT_TRUE(made.insert(p).second) << "seed " << 9001 + i << " made a puzzle made before";
    for (int cell = 0; cell < 81; cell++) clue_cells[cell] += p[cell] != 0;
  }
  if (!kSanitized) {
    for (int cell = 0; cell < 81; cell++) EXPECT_GT(clue_cells[cell], 0) << "cell " << cell;
  }
}

// ---- The rating rule, with scripted ratings ------------------------------------------------------

TEST_F(PuzzleMaker, BelowTargetFiveARatingAboveTheTargetIsRejectedAndOneAtTheTargetEndsTheRun) {
  EXPECT_EQ(make_scripted(3, 11, {4.0, 3.0, 1.0}), 0);
  EXPECT_EQ(g_rated, 2);
  EXPECT_EQ(g_maker_kept, 1);
  EXPECT_EQ(g_maker_best, 3.0);
  EXPECT_EQ(g_maker_rating, 3.0);
}

TEST_F(PuzzleMaker, FromTargetFiveEveryRatingAtLeastTheBestIsKeptUntilTheTarget) {
  Digits last_rated{};
  g_on_rate = [&](int) { last_rated = clues_of_cube(); };
  EXPECT_EQ(make_scripted(10, 12, {2.0, 1.0, 5.0, 5.0, 4.0, 12.0, 3.0}), 0);
  EXPECT_EQ(g_rated, 6);
  EXPECT_EQ(g_maker_kept, 4);  // 2, 5, 5 and 12
  EXPECT_EQ(g_maker_best, 12.0);
  // The puzzle rated 12 is the result, evaluated as a new grid.
  EXPECT_EQ(clues_of_cube(), last_rated);
  EXPECT_EQ(plain_count(last_rated), 1);
  EXPECT_EQ(g_solution_count, 1);
}

// How far the puzzles rated after the first one stray from it: the most
// cells in which one of them differs from the first.
int stray_from_first_kept(double later_rating) {
  Digits first{};
  int most = 0;
  g_on_rate = [&](int i) {
    const Digits p = clues_of_cube();
    if (i == 0) {
      first = p;
      return;
    }
    int differ = 0;
    for (int cell = 0; cell < 81; cell++) differ += p[cell] != first[cell];
    most = std::max(most, differ);
    if (i >= 60) g_stop = 1;
  };
  g_script = {6.0, later_rating};
  g_rated = 0;
  g_maker_rating_source = scripted_rating;
  g_maker_options = 10;
  seed_maker(13);
  make_puzzle();
  g_on_rate = nullptr;
  return most;
}

TEST_F(PuzzleMaker, ARatingBelowAThirdOfTheBestSendsTheMakerBackToTheBestPuzzle) {
  // 1.9 < 0.335 x 6: after every rating the maker goes back to the best
  // puzzle, so every later one is a move or two away from it.
  EXPECT_LE(stray_from_first_kept(1.9), 6);
  EXPECT_EQ(g_maker_kept, 1);
  // 2.1 is rejected as well, but the maker walks on from the rejected puzzle.
  EXPECT_GT(stray_from_first_kept(2.1), 10);
  EXPECT_EQ(g_maker_kept, 1);
  // Either way the result is the best puzzle.
  EXPECT_EQ(g_maker_best, 6.0);
}

TEST_F(PuzzleMaker, AnUnratedPuzzleIsNeverKeptAndARunWithNothingRatedRestarts) {
  // Every rating fails. Nothing is kept, the target 0 is never reached, and
  // after 800 rounds without a rating the maker starts on a new grid.
  std::vector<int> rounds;
  bool restarted = false;
  g_on_rate = [&](int) {
    rounds.push_back(g_maker_rounds);
    if (rounds.size() > 1 && rounds.back() < rounds[rounds.size() - 2]) restarted = true;
    if ((restarted && g_maker_rounds > 30) || rounds.size() > 5000) g_stop = 1;
  };
  EXPECT_EQ(make_scripted(0, 14, {RATING_UNRATED}), 1);
  EXPECT_TRUE(restarted);
  // The last rating before the restart came late in the first 800 rounds.
  EXPECT_GT(*std::max_element(rounds.begin(), rounds.end()), 700);
  EXPECT_LE(*std::max_element(rounds.begin(), rounds.end()), 801);
  EXPECT_EQ(g_maker_kept, 0);
  EXPECT_EQ(g_maker_best, -1.0);
  // Stopped with nothing kept since the restart: the new full grid.
  EXPECT_EQ(clue_count(clues_of_cube()), 81);

  // With a target of 5 or more an unrated puzzle is not kept either, though
  // -1 is not below the best at the start.
  g_on_rate = [](int i) {
    if (i >= 20) g_stop = 1;
  };
  EXPECT_EQ(make_scripted(10, 15, {RATING_UNRATED}), 1);
  EXPECT_EQ(g_maker_kept, 0);
  EXPECT_EQ(g_maker_best, -1.0);
}

// ---- Restarts -----------------------------------------------------------------------------------

void display_setup() {
  std::snprintf(g_home_dir, sizeof g_home_dir, "%s", VOREL_HOME_DIR);
  loadfont();
  g_home_dir[0] = 0;
  g_background = 0xecead8;
  g_cell_size = 14;
  set_geometry();
  make_palette();
  g_batch_mode = 0;
  g_board_pending = 0;
}

// A run scripted grid by grid: the ratings of its first grid, then those of
// the grid it restarts on (in turn, the last one repeating), with every rated
// puzzle recorded.
struct GridScript {
  GridScript(std::vector<double> first_grid, std::vector<double> new_grid, int ratings_on_new_grid)
      : first(std::move(first_grid)), later(std::move(new_grid)), later_ratings(ratings_on_new_grid) {}
  std::vector<double> first, later;
  int later_ratings;      // ratings on the new grid before the stop
  int first_kept = -1;    // the round of the first rating
  int restarted_at = -1;  // the round of the last rating before the new grid
  int last_round = -1;
  struct Rated {
    bool later;
    double rating;
    Digits puzzle;
  };
  std::vector<Rated> rated;
};
GridScript* g_grid_script = nullptr;

double grid_scripted_rating(const uint8_t* /*solution*/) {
  GridScript& s = *g_grid_script;
  if (s.first_kept < 0) s.first_kept = g_maker_rounds;
  if (s.restarted_at < 0 && g_maker_rounds < s.last_round) s.restarted_at = s.last_round;
  s.last_round = g_maker_rounds;
  const bool later = s.restarted_at >= 0;
  int n = 0;
  for (const GridScript::Rated& r : s.rated) n += r.later == later;
  const std::vector<double>& script = later ? s.later : s.first;
  const double rating = script[std::min<size_t>(static_cast<size_t>(n), script.size() - 1)];
  s.rated.push_back({later, rating, clues_of_cube()});
  if ((later && n + 1 >= s.later_ratings) || g_maker_rounds > s.first_kept + 3500) g_stop = 1;
  return rating;
}

// A plain run whose walk keeps nothing for thousands of rounds starts on a new
// grid, counted from its last kept puzzle; one that keeps nothing above 0 for
// 1600 rounds does so as well; a run that keeps puzzles now and then, and a
// symmetric run, go on. Across a new grid the run keeps its best puzzle: a
// stop gives it, and the counters show its rating, until a puzzle of the new
// grid rates higher.
TEST_F(PuzzleMaker, ARunStartsOnANewGridWhenItsWalkStallsAndKeepsItsBestPuzzle) {
  display_setup();
  struct Case {
    const char* name;
    uint32_t options;  // target 10: a rating at the grid's best is kept
    GridScript script;
    // The new grid comes after restart_after and by restart_by rounds (-1:
    // none), counted from the first rating, or with from_start from the start.
    int restart_after, restart_by;
    bool from_start;
    bool result_later;              // the result: the last puzzle rated so on that grid
    double result;
  } cases[] = {
      {"plain, 2 then below, stopped on the new grid", 10, {{2.0, 1.0}, {1.0}, 1}, 2400, 3200, false, false, 2.0},
      {"minimal, 2 then below, stopped on the new grid", MAKER_MINIMAL | 10, {{2.0, 1.0}, {1.0}, 1}, 2400, 3200,
       false, false, 2.0},
      {"plain, 2 then below, the same 2 on the new grid", 10, {{2.0, 1.0}, {2.0}, 3}, 2400, 3200, false, false, 2.0},
      {"plain, 2 then below, higher on the new grid", 10, {{2.0, 1.0}, {1.0, 3.0, 2.5}, 3}, 2400, 3200, false, true,
       3.0},
      {"plain, nothing kept above 0", 10, {{0.0}, {0.0}, 2}, 1500, 1601, true, false, 0.0},
      {"plain, every rating at the best", 10, {{2.0}, {2.0}, 1}, -1, -1, false, false, 2.0},
      {"symmetric, 2 then below", MAKER_SYMMETRIC | 10, {{2.0, 1.0}, {1.0}, 1}, -1, -1, false, false, 2.0},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    gui_record().clear();
    g_grid_script = &c.script;
    g_maker_rating_source = grid_scripted_rating;
    g_maker_options = c.options;
    seed_maker(18);
    EXPECT_EQ(make_puzzle(), 1);
    g_grid_script = nullptr;
    const GridScript& s = c.script;
    ASSERT_GE(s.first_kept, 0);
    if (c.restart_after >= 0) {
      // The last rating before the new grid came late in the stretch.
      const int base = c.from_start ? 0 : s.first_kept;
      EXPECT_GT(s.restarted_at, base + c.restart_after);
      EXPECT_LE(s.restarted_at, base + c.restart_by);
      ASSERT_EQ(static_cast<int>(std::count_if(s.rated.begin(), s.rated.end(),
                                               [](const GridScript::Rated& r) { return r.later; })),
                s.later_ratings);
    } else {
      EXPECT_EQ(s.restarted_at, -1);  // and stopped well past the stretch
      EXPECT_GT(s.last_round, s.first_kept + 3500);
    }
    const auto result = std::find_if(s.rated.rbegin(), s.rated.rend(), [&](const GridScript::Rated& r) {
      return r.later == c.result_later && r.rating == c.result;
    });
    ASSERT_NE(result, s.rated.rend());
    EXPECT_TRUE(clues_of_cube() == result->puzzle);
    EXPECT_EQ(plain_count(clues_of_cube()), 1);
    EXPECT_EQ(g_maker_best, c.result);
    EXPECT_EQ(g_maker_rating, c.result);
    char best[16];
    std::snprintf(best, sizeof best, "%4.2f", c.result);
    EXPECT_STREQ(g_panel_values[6], best);
    char made[32];
    std::snprintf(made, sizeof made, "New puzzle %4.2f", c.result);
    EXPECT_TRUE(gui_record_snapshot().logged(made));
  }
}

// A seed with which a minimal run to 4 walked for millions of rounds at a best
// of 2 (the puzzle made minimal again after each added clue, rated 1): it
// reaches its target on a later grid.
TEST_F(PuzzleMaker, ASeedThatStalledBelowItsTargetReachesIt) {
  static int rounds_before, last_round;
  rounds_before = last_round = 0;
  g_maker_rating_source = [](const uint8_t* solution) {
    if (g_maker_rounds < last_round) rounds_before += last_round;
    last_round = g_maker_rounds;
    if (rounds_before + g_maker_rounds > 20000) g_stop = 1;  // ran away: end it
    return rate_puzzle(0, solution);
  };
  EXPECT_EQ(make(MAKER_MINIMAL | 4, 54010), 0);
  EXPECT_LE(rounds_before + g_maker_rounds, 20000);
  EXPECT_GT(rounds_before, 3200);  // on a new grid
  EXPECT_GE(g_maker_best, 4.0);
  EXPECT_EQ(plain_count(clues_of_cube()), 1);
}

TEST_F(PuzzleMaker, AStopBeforeAnythingIsKeptLeavesTheFullRandomGrid) {
  // Stopped at the first rating, which the target 0 rejects.
  g_on_rate = [](int) { g_stop = 1; };
  EXPECT_EQ(make_scripted(0, 16, {1.0}), 1);
  EXPECT_EQ(clue_count(clues_of_cube()), 81);
  EXPECT_EQ(g_nasa, 81);
  EXPECT_EQ(g_maker_kept, 0);
  EXPECT_EQ(g_stop, 1);

  // Stopped at once: the stop comes with the seed, before the first round.
  struct StopAtOnce {
    static uint64_t tsc() {
      g_stop = 1;
      return 17 + 13;
    }
  };
  for (uint32_t options : {0u, static_cast<uint32_t>(MAKER_MINIMAL)}) {
    g_maker_options = options;
    platform::set_tsc_source(StopAtOnce::tsc);
    g_maker_rating_source = nullptr;
    EXPECT_EQ(make_puzzle(), 1);
    EXPECT_EQ(g_maker_rounds, 0);
    const Digits p = clues_of_cube();
    EXPECT_EQ(plain_count(p), 1);
    if (options == 0) {
      EXPECT_EQ(clue_count(p), 81);
    } else {
      // The full grid made minimal at the finish.
      EXPECT_LT(clue_count(p), 40);
      for (int cell = 0; cell < 81; cell++) {
        if (!p[cell]) continue;
        Digits less = p;
        less[cell] = 0;
        EXPECT_EQ(plain_count(less), 2) << cell;
      }
    }
  }
}

// ---- make_minimal and set_clue ---------------------------------------------------------------------

// The cube as the maker keeps it: the clues, and every candidate they leave open.
void load_clues(const Digits& d) {
  for (int i = 0; i < 81; i++) SUD[i / 9][i % 9] = d[i];
  digits_to_cube();
  reapply_clues();
  g_nasa = clue_count(d);
}

TEST_F(PuzzleMaker, SetClueAndReapplyKeepTheCubeOfTheClues) {
  const Digits d = digits_of("530070000600195000098000060800060003400803001700020006060000280000419005000080079");
  load_clues(d);
  uint8_t before[NCANDS];
  std::memcpy(before, g_cube, NCANDS);
  // A clue taken out and the rest re-applied: the cube of the other clues.
  const int c = cand_index(0, 0, 4);  // the 5 of r1c1
  set_clue(c, 2);
  reapply_clues();
  Digits less = d;
  less[0] = 0;
  uint8_t expected[NCANDS];
  load_clues(less);
  std::memcpy(expected, g_cube, NCANDS);
  load_clues(d);
  set_clue(c, 2);
  reapply_clues();
  EXPECT_EQ(std::memcmp(g_cube, expected, NCANDS), 0);
  // Put back: the cube as it was.
  set_clue(c, 1);
  EXPECT_EQ(std::memcmp(g_cube, before, NCANDS), 0);
  // 81 clues: solved.
  g_grid_status = 0;
  Digits full{};
  PlainCounter().count(d, 1, &full);
  load_clues(full);
  EXPECT_EQ(g_grid_status, GRID_SOLVED);
}

TEST_F(PuzzleMaker, MakeMinimalRemovesWhatCanGoAndNothingFromAMinimalPuzzle) {
  // A puzzle with a clue too many: the digit of r1c1 follows from the others.
  Digits d = digits_of("530070000600195000098000060800060003400803001700020006060000280000419005000080079");
  seed_random(21);
  load_clues(d);
  const int removed = make_minimal();
  EXPECT_GT(removed, 0);
  const Digits p = clues_of_cube();
  EXPECT_EQ(clue_count(p), clue_count(d) - removed);
  EXPECT_EQ(g_nasa, clue_count(p));
  ASSERT_EQ(plain_count(p), 1);

  // Now minimal: nothing goes and the cube stays as it is.
  uint8_t before[NCANDS];
  std::memcpy(before, g_cube, NCANDS);
  gui_record().clear();
  EXPECT_EQ(make_minimal(), 0);
  EXPECT_EQ(std::memcmp(g_cube, before, NCANDS), 0);
  EXPECT_EQ(g_nasa, clue_count(p));
  EXPECT_FALSE(gui_record().logged("nones!=g_nasa"));

  // A count out of step is reported; the actual clues count.
  g_nasa = 3;
  make_minimal();
  EXPECT_TRUE(gui_record().logged("nones!=g_nasa\n"));
}

// ---- Rating with the solution -------------------------------------------------------------------

double both_ways(const uint8_t* solution) {
  // The clues and their singles, as the backtracker leaves them after a
  // uniqueness test of the puzzle, against the puzzle's solution.
  uint8_t cube[NCANDS];
  std::memcpy(cube, g_cube, NCANDS);
  EXPECT_EQ(count_solutions(2, 0), 1);
  uint8_t partial[81];
  std::memcpy(partial, g_bt_grid, 81);
  const double by_grid = rate_puzzle(0, partial);
  EXPECT_EQ(std::memcmp(g_cube, cube, NCANDS), 0);
  const double by_solution = rate_puzzle(0, solution);
  EXPECT_EQ(by_grid, by_solution);
  g_rated++;
  if (g_rated >= (kSanitized ? 3 : 12)) g_stop = 1;
  return by_solution;
}

TEST_F(PuzzleMaker, RatingWithTheSolutionGivesTheRatingOfTheClueGrid) {
  int hard = 0;
  for (uint32_t seed : {31u, 32u}) {
    g_rated = 0;
    g_maker_rating_source = both_ways;
    make(10, seed);
    hard += g_maker_best > 1.0;
  }
  EXPECT_GT(hard, 0);  // the sample holds puzzles that need whips
}

// ---- What the user sees and sets during a run -----------------------------------------------------

// The maker outside the batch loop, with the fonts and palette its board is
// painted with.
TEST_F(PuzzleMaker, TheBoardIsShownOnceAKeptPuzzleIsSmallAndNoBoardIsPending) {
  display_setup();
  // Ten kept puzzles; the GUI never draws the first board: one board.
  EXPECT_EQ(make_scripted(10, 41, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), 0);
  EXPECT_EQ(g_maker_kept, 10);
  EXPECT_EQ(board_callbacks(), 1);
  EXPECT_EQ(g_board_pending, 1);

  // A GUI that has drawn each board before the next rating: every kept
  // puzzle is shown (and now and then one before the first was kept).
  gui_record().clear();
  g_on_rate = [](int) { g_board_pending = 0; };
  EXPECT_EQ(make_scripted(10, 41, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), 0);
  EXPECT_GE(board_callbacks(), 10);

  // In batch mode nothing is shown.
  gui_record().clear();
  g_batch_mode = 1;
  EXPECT_EQ(make_scripted(10, 41, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), 0);
  EXPECT_EQ(board_callbacks(), 0);
}

TEST_F(PuzzleMaker, TheToolbarAndCountersFollowARunOutsideTheBatchLoopOnly) {
  display_setup();
  make_scripted(5, 42, {5});
  GuiRecorder r = gui_record_snapshot();
  // The maker button shows its "Accept Current Puzzle" picture while the
  // run lasts, and the level's picture again at its end.
  const auto running = std::find(r.calls.begin(), r.calls.end(), "set_toolbar_icon(11,2,2)");
  const auto level = std::find(r.calls.begin(), r.calls.end(), "update_maker_icon()");
  EXPECT_TRUE(running < level && level != r.calls.end());
  EXPECT_EQ(std::count(r.calls.begin(), r.calls.end(), "update_maker_icon()"), 1);
  EXPECT_TRUE(r.logged("New puzzle 5.00\n"));
  const auto counters = std::count(r.callbacks.begin(), r.callbacks.end(),
                                   std::make_pair(int{CB_COUNTERS_CHANGED}, int{PANEL_VALUES}));
  EXPECT_GT(counters, 0);

  gui_record().clear();
  g_batch_mode = 1;
  make_scripted(5, 42, {5});
  r = gui_record_snapshot();
  EXPECT_FALSE(r.called("set_toolbar_icon"));
  EXPECT_FALSE(r.called("update_maker_icon"));
  EXPECT_TRUE(r.callbacks.empty());
  EXPECT_FALSE(r.logged("New puzzle"));
}

TEST_F(PuzzleMaker, AChangeOfTheUsersWordsDuringARunStandsAfterIt) {
  display_setup();
  // The user hides the values, picks a digit filter and turns the
  // visualizer on while the maker runs.
  const int style = STYLE_HIDE_VALUES | STYLE_SHADOWS;
  const int filter = 2 | (1 << (5 + 4));  // Hide filter on digit 4
  const uint16_t settings = PREF_VISUALIZER | PREF_SHOW_AXIS;
  g_style_flags = 0;
  g_filter_digits = 0;
  g_defs.settings = 0;
  bool visualizer_during_rating = true;
  g_on_rate = [&](int i) {
    if (i == 0) {
      g_style_flags = style;
      g_filter_digits = filter;
      g_defs.settings = settings;
    } else {
      visualizer_during_rating = visualizer_on();
    }
    g_board_pending = 0;  // the GUI has drawn the board
  };
  EXPECT_EQ(make_scripted(10, 43, {1, 2, 10}), 0);
  EXPECT_EQ(g_style_flags, style);
  EXPECT_EQ(g_filter_digits, filter);
  EXPECT_EQ(g_defs.settings, settings);
  EXPECT_FALSE(visualizer_during_rating);
  EXPECT_TRUE(visualizer_on());

  // The last board shows the made puzzle with its values and without the
  // filter, which the user's words would hide.
  ASSERT_GE(board_callbacks(), 2);
  const int w = g_board_width;
  std::vector<uint8_t> shown(g_board_image, g_board_image + w * w * 3);
  auto painted = [&](int draw_style, int draw_filter) {
    g_draw_style = draw_style;
    g_draw_filter = draw_filter;
    select_canvas(1);
    paint_cells(1);
    paint_board();
    select_canvas(0);
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * w * 3);
    for (int i = 0; i < w * w; i++) {
      rgb[i * 3] = g_board_canvas[i * 3 + 2];
      rgb[i * 3 + 1] = g_board_canvas[i * 3 + 1];
      rgb[i * 3 + 2] = g_board_canvas[i * 3];
    }
    return rgb;
  };
  EXPECT_TRUE(painted(style & ~STYLE_HIDE_VALUES, 0) == shown);
  EXPECT_FALSE(painted(style, filter) == shown);
}

// ---- On the engine thread ----------------------------------------------------------------------

std::atomic<uint64_t> g_fake_ms{1000};
uint64_t fake_ms() { return g_fake_ms += 10; }

int count_calls(const std::string& call) {
  const GuiRecorder r = gui_record_snapshot();
  return static_cast<int>(std::count(r.calls.begin(), r.calls.end(), call));
}

TEST_F(PuzzleMaker, WhileARunLastsAParkIsRefusedAndAStopEndsItWithTheBestPuzzle) {
  platform::set_ms_source(fake_ms);  // no 400 real ms of calibration
  seed_maker(0);  // a fixed time-stamp counter: the same seed for every run
  g_puzzle_count = 0;
  g_batch_mode = 0;
  g_maker_options = 20;  // a target that is not reached: the run lasts until stopped
  ASSERT_EQ(start_engine(0), 0);
  const auto wait_until = [](auto pred) {
    const auto t0 = std::chrono::steady_clock::now();
    while (!pred()) {
      if (std::chrono::steady_clock::now() - t0 > std::chrono::seconds(60)) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  };
  ASSERT_TRUE(wait_until([] { return count_calls("sync_menus(1)") >= 1; }));
  ASSERT_TRUE(park_engine_idle());
  g_grid_status = 0;
  g_request = REQ_NEW_PUZZLE;
  resume_engine();
  // Some hundred rounds on (the counters are refreshed every 30 rounds and
  // at every kept puzzle), past the maker's first sleeps.
  const std::pair<int, int> values{CB_COUNTERS_CHANGED, PANEL_VALUES};
  ASSERT_TRUE(wait_until([&] {
    const GuiRecorder r = gui_record_snapshot();
    return std::count(r.callbacks.begin(), r.callbacks.end(), values) >= 20;
  }));
  EXPECT_FALSE(park_engine(ENGINE_PARK_WAIT_MS));
  // The request word is clear: the run is still one the user asked for,
  // which the GUI's stop controls stop at once.
  EXPECT_EQ(g_request, 0);
  EXPECT_TRUE(user_operation_asked());
  GuiRecorder r = gui_record_snapshot();
  ASSERT_FALSE(r.logs.empty());
  EXPECT_EQ(r.logs.back().text, ENGINE_BUSY_TEXT);
  EXPECT_EQ(r.logs.back().kind, 3);

  // The maker button pressed again: the run ends with the best puzzle, which
  // the engine shows as a new grid.
  const int rebuilt = count_calls("sync_menus(1)");
  g_stop = 1;
  ASSERT_TRUE(wait_until([&] { return count_calls("sync_menus(1)") > rebuilt; }));
  ASSERT_TRUE(park_engine_idle());
  const Digits p = clues_of_cube();
  EXPECT_EQ(plain_count(p), 1);
  EXPECT_LE(clue_count(p), MAKER_CLUE_LIMIT + 1);
  EXPECT_GT(g_maker_best, 0.0);
  EXPECT_FALSE(user_operation_asked()) << "the ended run still counts as asked for";
  r = gui_record_snapshot();
  EXPECT_TRUE(r.logged("New puzzle"));
  resume_engine();
  EXPECT_TRUE(close_engine(TEST_WAIT_MS));
  platform::set_ms_source(nullptr);
}

}  // namespace
