// The rank tests of multi-digit logic of three or more truths: rank 0
// subsets, rings and loops, rank 1 wings and chains, rank 2 chains and ALS
// forms, and the band test of the truth candidates.
//
// The positions are opened from the solved grid (logic_oracle.h), so every
// row also checks that the logic removes no digit of the solution.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/logic/als_classes.h"
#include "engine/logic/classifier.h"
#include "engine/logic/fish.h"
#include "engine/logic/rank_classes.h"
#include "engine/logic/step_solver.h"
#include "engine/model/als.h"
#include "engine/model/aur_sets.h"
#include "engine/model/cover_logic.h"
#include "engine/model/path_logic.h"
#include "engine/model/results.h"
#include "support/gui_recorder.h"
#include "support/pattern_finders.h"
#include "support/pattern_positions.h"
#include "tests/engine/solver_support.h"

using oracle::bset;
using oracle::cand;
using oracle::cset;
using oracle::Logic;
using oracle::nset;
using oracle::OpenCell;
using oracle::rset;

namespace {

class RankClasses : public solver::SolverFixture {
 protected:
  void SetUp() override {
    SolverFixture::SetUp();
    g_logic_mode = 0;
    g_style_flags = 0;
    g_defs.settings = 0;
    g_solving = 0;
    g_path_filter = 0;
    g_aur_count = 0;
  }
  // Evaluates the logic as the path display does, then classifies it.
  static int classify(const Logic& lg, int flags = CLASSIFY_DISPLAY) {
    oracle::make_path(lg);
    if (eval_path(0, SP_ZONES) == PATH_FAILED) return -1;
    return classify_logic(0, 99, flags);
  }
  static std::string name() { return g_class_name; }
  // The statistics of the truths alone (no evaluation).
  static void stats_of(const Logic& lg) {
    oracle::make_path(lg);
    g_gstats.nbase = static_cast<int>(lg.truths.size());
    g_gstats.class_done = 0;
    get_gstats(0, CLASSIFY_SEARCH);
  }
};
using RankZeroLogic = RankClasses;
using RankOneLogic = RankClasses;
using RankTwoLogic = RankClasses;

// Eliminations or placements of the evaluated logic against the solved
// grid; empty when none.
std::string against_solved() {
  std::string out;
  for (int i = 0; i < std::min(g_elim_count, MAX_ELIM_LIST); i++) {
    const int c = g_elim_list[i];
    if (oracle::kSolved[c / 9] - '1' == c % 9) out += "removes " + oracle::describe({c});
  }
  for (int i = 0; i < std::min(g_assign_count, MAX_ASSIGN_LIST); i++) {
    const int c = g_assign_list[i];
    if (oracle::kSolved[c / 9] - '1' != c % 9) out += "places " + oracle::describe({c});
  }
  return out;
}

// One named logic on a position opened from the solved grid (digits 0-8).
struct NamedCase {
  const char* label;
  std::vector<OpenCell> cells;
  Logic logic;
  int rank;
  const char* name;
  uint32_t flags;  // class flag bits the name carries
};

void check_cases(const std::vector<NamedCase>& cases) {
  for (const NamedCase& c : cases) {
    SCOPED_TRACE(c.label);
    oracle::load_opened(c.cells);
    find_all_als();
    oracle::make_path(c.logic);
    ASSERT_NE(eval_path(0, SP_ZONES), PATH_FAILED);
    ASSERT_GT(g_elim_count + g_assign_count, 0);
    EXPECT_EQ(against_solved(), "");
    ASSERT_EQ(classify_logic(0, 99, CLASSIFY_DISPLAY), 1);
    EXPECT_EQ(g_gstats.rank, c.rank);
    EXPECT_EQ(std::string(g_class_name), c.name);
    EXPECT_EQ(static_cast<uint32_t>(g_class_flags), c.flags);
  }
}

// ---- Rank 0 ------------------------------------------------------------------------------

// Row 1 of the solved grid reads 5 3 4 6 7 8 9 1 2, row 4 8 5 9 7 6 1 4 2 3.
TEST_F(RankZeroLogic, NamesOfSubsetsRingsAndLoops) {
  const std::vector<NamedCase> cases = {
      // r1c1-r1c3 hold only 3, 4, 5; r1c4 loses its 3.
      {"naked triple",
       {{0, 0, {2, 3, 4}}, {0, 1, {2, 3, 4}}, {0, 2, {2, 3, 4}}, {0, 3, {2, 5}}},
       {{nset(0, 0), nset(0, 1), nset(0, 2)}, {rset(0, 2), rset(0, 3), rset(0, 4)}},
       0,
       "Naked Triple, Row",
       0},
      // Digits 3, 4, 5 of row 1 only in r1c1-r1c3, which lose their 8 and 9.
      {"hidden triple",
       {{0, 0, {2, 4, 7}}, {0, 1, {2, 3, 8}}, {0, 2, {3, 4, 7}}},
       {{rset(0, 2), rset(0, 3), rset(0, 4)}, {nset(0, 0), nset(0, 1), nset(0, 2)}},
       0,
       "Hidden Triple, Row",
       0},
      // Digit 6 of rows 1 and 2 in c1 and c4 only, and 9 of row 3 only in
      // r3c2, which loses its 1: three row truths of different rows.
      {"row truths of three rows",
       {{0, 0, {4, 5}}, {0, 3, {4, 5}}, {1, 0, {5, 0}}, {1, 3, {0, 5}}, {2, 1, {8, 0}}},
       {{rset(0, 5), rset(1, 5), rset(2, 8)}, {cset(0, 5), cset(3, 5), nset(2, 1)}},
       0,
       "Continuous All Row Loop",
       0},
      // Four bivalue cells in a rectangle: r1c1 {5,6}, r1c4 {6,7}, r4c4
      // {7,8}, r4c1 {8,5}; r1c6 loses its 6.
      {"XY-Ring",
       {{0, 0, {4, 5}}, {0, 3, {5, 6}}, {3, 3, {6, 7}}, {3, 0, {7, 4}}, {0, 5, {7, 5}}},
       {{nset(0, 0), nset(0, 3), nset(3, 3), nset(3, 0)}, {rset(0, 5), cset(3, 6), rset(3, 7), cset(0, 4)}},
       0,
       "XY-Ring, continuous",
       CLASS_XY_RING},
      // r1c1 {2,5,9} and r1c2 {2,3,9} in box 1 and row 1, r1c7 {5,9} in the
      // row, r2c3 {2,3} in the box: Sue De Coq; r1c8 loses its 5.
      {"Sue De Coq",
       {{0, 0, {4, 1, 8}}, {0, 1, {2, 8, 1}}, {0, 6, {4, 8}}, {1, 2, {1, 2}}, {0, 7, {0, 4}}},
       {{nset(0, 0), nset(0, 1), nset(0, 6), nset(1, 2)}, {rset(0, 4), rset(0, 8), bset(0, 1), bset(0, 2)}},
       0,
       "Sue De Coq",
       0},
  };
  check_cases(cases);
}

// Seven cells of one row are no naked subset: they go on to the later cell
// tests (here the ALS reading of the cells).
TEST_F(RankZeroLogic, SevenCellsOfARowAreNoNakedSubset) {
  // r1c1-r1c7 hold 3-9 (the row's digits but 1 and 2); r1c8 {1,3} loses 3.
  std::vector<OpenCell> cells;
  for (int c = 0; c < 7; c++) cells.push_back({0, c, {2, 3, 4, 5, 6, 7, 8}});
  cells.push_back({0, 7, {0, 2}});
  oracle::load_opened(cells);
  find_all_als();
  Logic lg;
  for (int c = 0; c < 7; c++) lg.truths.push_back(nset(0, c));
  for (int d = 2; d < 9; d++) lg.links.push_back(rset(0, d));
  oracle::make_path(lg);
  ASSERT_NE(eval_path(0, SP_ZONES), PATH_FAILED);
  ASSERT_GT(g_elim_count, 0);
  ASSERT_EQ(classify_logic(0, 99, CLASSIFY_DISPLAY), 1);
  EXPECT_EQ(g_gstats.rank, 0);
  EXPECT_EQ(name().rfind("Naked", 0), std::string::npos) << name();
  // Six of the cells are an ALS of the row and the seventh a plain cell; in
  // one row of three boxes no box is mixed, so no Sue De Coq.
  EXPECT_EQ(name(), "ALS-XZ Rule, double-link (Cell)");
  EXPECT_EQ(g_class_flags, CLASS_USES_ALS);
  EXPECT_GE(g_paths[0].als_cover, 0);
}

// ---- Rank 1 ------------------------------------------------------------------------------

// Pivot r1c1 {4,5}, pincers r1c5 {5,7} and r5c1 {4,7}; r5c5 loses its 7.
Logic load_xy_wing() {
  oracle::load_opened({{0, 0, {3, 4}}, {0, 4, {4, 6}}, {4, 0, {3, 6}}, {4, 4, {6, 4}}});
  find_all_als();
  return {{nset(0, 0), nset(0, 4), nset(4, 0)}, {rset(0, 4), cset(0, 3), cset(4, 6), rset(4, 6)}};
}

TEST_F(RankOneLogic, XyWing) {
  const Logic lg = load_xy_wing();
  ASSERT_EQ(classify(lg), 1);
  EXPECT_EQ(against_solved(), "");
  EXPECT_EQ(g_gstats.rank, 1);
  EXPECT_EQ(name(), "XY-Wing");
  EXPECT_EQ(static_cast<uint32_t>(g_class_flags), CLASS_XY_WING);
  EXPECT_EQ(g_paths[0].class_flags, static_cast<uint32_t>(CLASS_XY_WING));
}

// The fins a finned fish found belong to its own classification: a rank 1
// logic classified next, which never looks for fins, carries no fin flag.
TEST_F(RankOneLogic, FinsOfTheLogicBeforeDoNotReachTheNext) {
  const patterns::PatternCase* fish = nullptr;
  for (const patterns::PatternCase& c : patterns::kFishPositions)
    if (std::strcmp(c.label, "finned X-Wing") == 0) fish = &c;
  ASSERT_NE(fish, nullptr);
  ASSERT_TRUE(patterns::load_grid_text(fish->grid));
  const Logic finned = patterns::find_finned_rows(2, true);
  ASSERT_FALSE(finned.truths.empty());
  ASSERT_EQ(classify(finned), 1);
  ASSERT_TRUE(g_class_flags & CLASS_HAS_FINS) << name();
  ASSERT_EQ(g_gstats.has_fins, 1);

  const Logic wing = load_xy_wing();
  ASSERT_EQ(classify(wing), 1);
  EXPECT_EQ(name(), "XY-Wing");
  EXPECT_EQ(g_class_flags & CLASS_HAS_FINS, 0);
}

// ---- Rank 2 and the band test -------------------------------------------------------------

TEST_F(RankTwoLogic, BandTest) {
  struct Case {
    const char* label;
    std::vector<int> truths;
    int bits, result;
  } cases[] = {
      // rows 4-6, columns of two stacks; box 4 holds rows 4 and 6, box 5 row 5
      {"one band, one mixed box", {nset(3, 0), nset(4, 4), nset(5, 1)}, 1, 2},
      {"two bands and two stacks", {nset(0, 0), nset(4, 4), nset(5, 1)}, 0, 0},
      {"two mixed boxes", {nset(0, 0), nset(1, 1), nset(0, 4), nset(2, 5)}, 1, 1},
      {"other boxes in two rows", {nset(0, 0), nset(1, 1), nset(0, 4), nset(2, 7)}, 1, 1},
      {"one box row and stack", {nset(0, 0), nset(1, 1)}, 3, 0},
      // columns 1-2, rows of two bands: box 4 holds columns 1 and 2
      {"one stack, one mixed box", {nset(0, 0), nset(4, 1), nset(5, 0)}, 2, 2},
      // a row truth has no box: its slot holds row 1; box 1 is the mixed one
      {"a row truth beside a mixed box", {nset(0, 0), nset(1, 1), rset(0, 3)}, 1, 2},
      // two row truths of two rows make the slot without a box mixed too
      {"row truths of two rows", {nset(0, 0), nset(1, 1), rset(0, 3), rset(2, 3)}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The truths' cells open; row truths of digit 4 in row 1 of columns 4 and 5.
    std::vector<OpenCell> open;
    for (int t : c.truths) {
      if (t >= 162) open.push_back({(t - 162) / 9, (t - 162) % 9, {0, 1}});
      if (t < 81) {
        open.push_back({t / 9, 3, {0, t % 9}});
        open.push_back({t / 9, 4, {0, t % 9}});
      }
    }
    oracle::load_opened(open);
    stats_of({c.truths, {}});
    EXPECT_EQ(band_bits(), c.bits);
    EXPECT_EQ(oneshoot(), c.result);
    EXPECT_EQ(g_gstats.shoot_result, c.result);
    // once per classification: the stored result comes back
    g_gstats.shoot_bits = 0x7;
    g_gstats.shoot_result = 9;
    EXPECT_EQ(oneshoot(), 9);
  }
}

}  // namespace
