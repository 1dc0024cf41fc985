#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/gui_api.h"
#include "engine/logic/maker.h"
#include "engine/model/grid_eval.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/results.h"
#include "support/gui_recorder.h"
#include "tests/engine/engine_fixture.h"

namespace {

// A puzzle with one solution and no removable given (22 clues).
const char* kMinimal = "........8..3...4...9..2..6.....79.......612...6.5.2.7...8...5...1.....2.4.5.....3";
const char* kMinimalSolution =
    "621943758783615492594728361142879635357461289869532174238197546916354827475286913";
// A puzzle with one solution and 27 removable givens (34 clues).
const char* kEasy = ".5..83.17...1..4..3.4..56.8....3...9.9.8245....6....7...9....5...729..861.36.72.4";
const char* kEasySolution =
    "652483917978162435314975628825736149791824563436519872269348751547291386183657294";
// kEasy's solution without a deadly rectangle (r1c2, r1c9, r2c2, r2c9 hold 5 7 / 7 5):
// two solutions.
const char* kTwo = "6.248391.9.816243.314975628825736149791824563436519872269348751547291386183657294";
const char* kThirteen = "8.........59.......67..........3.265...4.6198......437...753916...891742...624583";
const char* kMany = "8.........95.......67..........2.485...4.3192......736...651947...732518...894263";  // 125

// Loads a puzzle text into the cube: givens as values, every other candidate open.
void load_cube(const std::string& text) {
  for (int c = 0; c < 81; c++)
    SUD[c / 9][c % 9] = static_cast<uint8_t>(text[c] >= '1' && text[c] <= '9' ? text[c] - '0' : 0);
  digits_to_cube();
}

int cand(int row, int col, int digit1) { return cand_index(row, col, digit1 - 1); }

std::vector<uint8_t> solution_digits(const char* text) {
  std::vector<uint8_t> d(81);
  for (int c = 0; c < 81; c++) d[c] = static_cast<uint8_t>(text[c] - '0');
  return d;
}

class GridEval : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    gui_record().clear();
    gui_record().on_log = nullptr;
    g_stop = 1;
    g_just_loaded = 0;
    g_batch_mode = 0;
    g_explorer_folder = 0;
    g_maker_rating = 0.0;
    std::memset(g_cube, 0, sizeof g_cube);
  }
};

TEST_F(GridEval, GridToMasks) {
  uint8_t cube[NCANDS] = {};
  cube[cand(0, 0, 5)] = CUBE_VALUE;
  cube[cand(0, 1, 1)] = CUBE_OPEN;
  cube[cand(0, 1, 5)] = CUBE_OPEN | CUBE_CAND_MARK;
  cube[cand(0, 2, 3)] = CUBE_VALUE | CUBE_OPEN;      // bad data: counts as open
  cube[cand(0, 3, 7)] = CUBE_VALUE | CUBE_CAND_MARK;  // not exactly 1: no value
  cube[cand(0, 3, 2)] = CUBE_OPEN;
  cube[cand(0, 5, 9)] = CUBE_VALUE;                   // a value wins over open digits
  cube[cand(0, 5, 4)] = CUBE_OPEN;
  grid_to_masks(cube);
  const struct {
    int cell, digit, mask;
  } expect[] = {{0, 5, 0}, {1, 0, 0x11}, {2, 0, 0x04}, {3, 0, 0x02}, {4, 0, 0}, {5, 9, 0}};
  for (const auto& e : expect) {
    SCOPED_TRACE(e.cell);
    EXPECT_EQ(g_bt_grid[e.cell], e.digit);
    EXPECT_EQ(g_bt_masks[e.cell], e.mask);
  }
  EXPECT_EQ(gui_record().count_logged("Solve:bad data\n"), 1);
  EXPECT_EQ(gui_record().logs[0].kind, 4);
}

TEST_F(GridEval, CountSolutionsOfTheCube) {
  const struct {
    const char* puzzle;
    int limit, count;
  } cases[] = {
      {kEasy, 3, 1},      {kMinimal, 3, 1},  {kTwo, 3, 2},  {kThirteen, 3, 3},
      {kThirteen, 99, 13}, {kMany, 99, 99},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(std::string(t.puzzle) + " limit " + std::to_string(t.limit));
    load_cube(t.puzzle);
    apply_singles(0);  // the callers clear what the values exclude first
    EXPECT_EQ(count_solutions(t.limit, 0), t.count);
  }
  // The present candidates count: without a solution digit there is none, and
  // one candidate less in the rectangle leaves one solution.
  load_cube(kEasy);
  apply_singles(0);
  g_cube[cand(0, 0, 6)] = 0;
  EXPECT_EQ(count_solutions(3, 0), 0);
  load_cube(kTwo);
  apply_singles(0);
  g_cube[cand(0, 1, 7)] = 0;
  EXPECT_EQ(count_solutions(3, 0), 1);
  EXPECT_EQ(g_bt_grids[0][1], 5);

  // Open candidates that a value excludes are not counted on, and two equal
  // values in a house leave no solution.
  load_cube(kEasy);
  EXPECT_EQ(count_solutions(3, 0), 1);
  EXPECT_EQ(std::memcmp(g_bt_grids[0], solution_digits(kEasySolution).data(), 81), 0);
  g_cube[cand(3, 5, 9)] = CUBE_VALUE;  // r4c6: a second 9 in row 4
  for (int d = 1; d <= 8; d++) g_cube[cand(3, 5, d)] = 0;
  EXPECT_EQ(count_solutions(3, 0), 0);
}

TEST_F(GridEval, CountSolutions81RefusesImpossibleGrids) {
  std::vector<uint8_t> easy(81);
  for (int c = 0; c < 81; c++) easy[c] = static_cast<uint8_t>(kEasy[c] == '.' ? 0 : kEasy[c] - '0');
  auto with = [&](std::initializer_list<std::pair<int, int>> cells) {
    std::vector<uint8_t> d = easy;
    for (auto [cell, digit] : cells) d[cell] = static_cast<uint8_t>(digit);
    return d;
  };
  std::vector<uint8_t> no_digit(81, 0);
  for (int k = 1; k < 9; k++) no_digit[k] = static_cast<uint8_t>(k);  // row 1: 1..8
  no_digit[27] = 9;                                                    // r4c1: 9
  std::vector<uint8_t> one_digit = no_digit;
  one_digit[27] = 0;
  const struct {
    const char* name;
    std::vector<uint8_t> digits;
    int count;
  } cases[] = {
      {"unique", easy, 1},
      // Each added digit repeats one in its row, its column or its box only.
      {"two equal digits in a row", with({{32, 9}}), 0},
      {"two equal digits in a column", with({{45, 3}}), 0},
      {"two equal digits in a box", with({{27, 6}}), 0},
      {"a cell no digit fits", no_digit, 0},
      {"a cell one digit fits", one_digit, 2},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    EXPECT_EQ(count_solutions81(2, t.digits.data()), t.count);
  }
}

TEST_F(GridEval, EliminatePeers) {
  std::memset(g_cube, CUBE_OPEN, sizeof g_cube);
  g_cube[cand(4, 4, 5)] = CUBE_VALUE;
  g_cube[cand(4, 0, 5)] = CUBE_OPEN | CUBE_RED;
  g_cube[cand(8, 4, 5)] = CUBE_ELIMINATED;
  // 8 in the cell, 8 in the row, 7 left in the column, 4 more in the box.
  EXPECT_EQ(eliminate_peers(cand(4, 4, 5)), 27);
  EXPECT_EQ(g_cube[cand(4, 4, 5)], CUBE_VALUE);
  EXPECT_EQ(g_cube[cand(4, 0, 5)], 0);
  EXPECT_EQ(g_cube[cand(4, 4, 1)], 0);
  EXPECT_EQ(g_cube[cand(3, 3, 5)], 0);
  EXPECT_EQ(g_cube[cand(3, 3, 4)], CUBE_OPEN);
  EXPECT_EQ(g_cube[cand(0, 0, 5)], CUBE_OPEN);
  EXPECT_EQ(eliminate_peers(cand(4, 4, 5)), 0);
}

TEST_F(GridEval, ApplySinglesPlacesOnlyTheKindsAsked) {
  // An open grid in which digit 1 of row 1 has one place left, r1c5.
  const struct {
    int kinds;
    bool placed;
  } cases[] = {{0, false}, {1, true}, {2, false}, {4, false}, {8, false}, {15, true}};
  for (const auto& t : cases) {
    SCOPED_TRACE(t.kinds);
    std::memset(g_cube, CUBE_OPEN, sizeof g_cube);
    for (int c = 0; c < 9; c++)
      if (c != 4) g_cube[cand(0, c, 1)] = 0;
    EXPECT_EQ(apply_singles(t.kinds), t.placed ? 1 : 0);
    EXPECT_EQ(g_cube[cand(0, 4, 1)], t.placed ? CUBE_VALUE : CUBE_OPEN);
    // The new value takes its digit from its column.
    EXPECT_EQ(g_cube[cand(5, 4, 1)], t.placed ? 0 : CUBE_OPEN);
    EXPECT_EQ(g_grid_check, 0);
    EXPECT_EQ(g_grid_status, t.placed ? 0 : GRID_NOTHING);
  }
}

TEST_F(GridEval, ApplySinglesStatus) {
  // The last empty cell has one candidate.
  load_cube(kEasySolution);
  g_cube[cand(8, 8, 4)] = CUBE_OPEN;
  EXPECT_EQ(apply_singles(0), 0);
  EXPECT_EQ(g_grid_status, GRID_NOTHING);
  EXPECT_EQ(g_cube[cand(8, 8, 4)], CUBE_OPEN);
  EXPECT_EQ(apply_singles(15), 1);
  EXPECT_EQ(g_cube[cand(8, 8, 4)], CUBE_VALUE);
  EXPECT_EQ(g_grid_status, GRID_SOLVED);
  EXPECT_EQ(g_grid_check, CHECK_SOLVED);

  // Two values in a row: invalid, and nothing is eliminated.
  load_cube(kEasy);
  g_cube[cand(0, 0, 5)] = CUBE_VALUE;
  EXPECT_EQ(apply_singles(0), 0);
  EXPECT_EQ(g_grid_check, CHECK_TWO_VALUES);
  EXPECT_EQ(g_grid_status, GRID_INVALID);
  EXPECT_EQ(g_cube[cand(0, 2, 5)], CUBE_OPEN);

  // A cell with neither a value nor a candidate.
  load_cube(kEasy);
  for (int d = 1; d <= 9; d++) g_cube[cand(0, 0, d)] = 0;
  apply_singles(0);
  EXPECT_EQ(g_grid_check, CHECK_EMPTY_SET);
  EXPECT_EQ(g_grid_status, GRID_INVALID);

  // All singles, repeated, solve the easy puzzle, and every value is right.
  load_cube(kEasy);
  int rounds = 0;
  while (apply_singles(15) && rounds < 100) rounds++;
  EXPECT_EQ(g_grid_status, GRID_SOLVED);
  for (int c = 0; c < 81; c++) EXPECT_EQ(g_cube[c * 9 + kEasySolution[c] - '1'], CUBE_VALUE) << c;
}

struct Logged {
  std::string text;
  int kind;
};

TEST_F(GridEval, EvalGridReports) {
  std::string fourteen(81, '.');
  for (int c = 0; c < 14; c++) fourteen[c * 5] = kEasySolution[c * 5];
  std::string invalid = kEasy;
  invalid[20] = '5';  // r3c3: a second 5 in box 1
  const struct {
    const char* name;
    std::string puzzle;
    int type;
    bool loaded, batch, explorer;
    std::vector<Logged> logs;
    int count;
    const char* solution;
  } cases[] = {
      {"minimal", kMinimal, 0, false, false, false, {{"Eval, minimal\n", 4}}, 1, kMinimalSolution},
      {"not minimal", kEasy, 0, false, false, false, {{"Eval\n", 4}}, 1, kEasySolution},
      {"just loaded", kMinimal, 3, true, false, false, {{"Load Grid, minimal\n", 4}}, 1, kMinimalSolution},
      {"pasted, 2", kTwo, 3, false, false, false, {{"Puzzle 2  Solutions\n", 3}}, 2, nullptr},
      {"pasted, 3+", kThirteen, 3, false, false, false, {{"Puzzle 3+ Solutions\n", 3}}, 3, nullptr},
      {"edited, 13", kThirteen, 9, false, false, false, {{"Puzzle 13  Solutions\n", 3}}, 13, nullptr},
      {"edited, 99+", kMany, 9, false, false, false, {{"Puzzle 99+ Solutions\n", 3}}, 99, nullptr},
      {"new, minimal", kMinimal, 1, false, false, false, {{"New puzzle 3.25, minimal\n", 4}}, 1,
       kMinimalSolution},
      {"new", kEasy, 1, false, false, false, {{"New puzzle 3.25\n", 4}}, 1, kEasySolution},
      {"new, several", kTwo, 1, false, false, false, {{"New puzzle 3.25\n", 3}}, 2, nullptr},
      {"new in batch", kMinimal, 1, false, true, false, {}, 1, kMinimalSolution},
      {"new beside the library", kMinimal, 1, false, false, true, {{"New puzzle 3.25, minimal\n", 4}},
       1, kMinimalSolution},
      {"beside the library", kMinimal, 0, false, false, true, {}, 1, kMinimalSolution},
      {"14 values", fourteen, 0, false, false, false, {}, 0, nullptr},
      {"invalid", invalid, 0, false, false, false, {{"Invalid grid\n", 3}}, 0, nullptr},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    gui_record().clear();
    load_cube(t.puzzle);
    uint8_t before[NCANDS];
    std::memcpy(before, g_cube, sizeof before);
    g_just_loaded = t.loaded;
    g_batch_mode = t.batch;
    g_explorer_folder = t.explorer;
    g_maker_rating = 3.25;
    g_solution_count = 5;
    g_grid_status = GRID_NOTHING;

    eval_grid(t.type);

    const GuiRecorder& r = gui_record();
    ASSERT_EQ(r.logs.size(), t.logs.size()) << r.all_logs();
    for (size_t i = 0; i < t.logs.size(); i++) {
      EXPECT_EQ(r.logs[i].text, t.logs[i].text);
      EXPECT_EQ(r.logs[i].kind, t.logs[i].kind);
    }
    EXPECT_EQ(g_solution_count, t.count);
    EXPECT_EQ(std::memcmp(g_cube, before, sizeof before), 0) << "the cube changed";
    if (t.name != std::string("14 values")) {
      EXPECT_EQ(g_stop, 1);
      EXPECT_EQ(g_grid_status, 0);
    }
    if (t.count > 0 && t.name != std::string("14 values")) {
      for (int c = 0; c < 81; c++) {
        const int want = t.solution ? t.solution[c] - '0' : 0;
        ASSERT_EQ(g_solution[c], want) << "cell " << c;
      }
    }
  }
  g_just_loaded = 0;
  g_batch_mode = 0;
  g_explorer_folder = 0;
}

TEST_F(GridEval, EvalGridCountsAndRemovableGivens) {
  load_cube(kEasy);
  eval_grid(0);
  EXPECT_EQ(g_nasa, 34);
  int stamped = 0;
  for (int c = 0; c < 81; c++) stamped += g_removable_stamp[c] == g_removable_test;
  EXPECT_EQ(stamped, 27);
  // Only the removable givens: removing any one keeps the solution unique.
  for (int c = 0; c < 81; c++) {
    if (kEasy[c] == '.') continue;
    std::vector<uint8_t> d(81);
    for (int k = 0; k < 81; k++) d[k] = static_cast<uint8_t>(kEasy[k] == '.' ? 0 : kEasy[k] - '0');
    d[c] = 0;
    EXPECT_EQ(count_solutions81(2, d.data()) == 1, g_removable_stamp[c] == g_removable_test) << c;
  }
}

TEST_F(GridEval, PastedGridWithOneSolutionOfItsOwn) {
  // The rectangle puzzle, with 7 taken out of r1c2: the grid as it stands has
  // one solution, the puzzle two.
  load_cube(kTwo);
  apply_singles(0);
  g_cube[cand(0, 1, 7)] = 0;
  eval_grid(2);
  const GuiRecorder& r = gui_record();
  ASSERT_EQ(r.logs.size(), 2u) << r.all_logs();
  EXPECT_EQ(r.logs[0].text, "Puzzle 2  Solutions\n");
  EXPECT_EQ(r.logs[1].text, "(grid has 1 solution!)\n");
  EXPECT_EQ(r.logs[1].kind, 0);
  EXPECT_EQ(g_solution_count, 2);
}

TEST_F(GridEval, BacktrackSolutions) {
  load_cube(kThirteen);
  apply_singles(0);
  g_stop = 1;
  g_path_count = 7;
  backtrack_solutions(100, 0);
  EXPECT_EQ(g_solution_count, 13);
  EXPECT_EQ(g_path_count, 1);
  EXPECT_EQ(g_stop, 1);
  EXPECT_TRUE(gui_record().logs.empty());

  backtrack_solutions(100, 1);
  EXPECT_EQ(gui_record().count_logged("Backtrack, Save 13\n"), 1);
  EXPECT_EQ(gui_record().logs[0].kind, 1);
  EXPECT_EQ(g_saved_solutions, 13);
  // One empty path per solution after the one the buffer is set to.
  ASSERT_EQ(g_path_count, 14);
  for (int p = 1; p < 14; p++) {
    EXPECT_EQ(g_paths[p].base_count, 0);
    EXPECT_TRUE(g_paths[p].flags & 0x1000000u);
  }

  // More solutions than are kept: the count ends at the last one kept.
  load_cube(kMany);
  apply_singles(0);
  backtrack_solutions(100, 0);
  EXPECT_EQ(g_solution_count, BT_MAXSOL);
}

TEST_F(GridEval, SampleGridAndSnapshots) {
  make_cand_recs();
  std::memset(g_cube, CUBE_OPEN, sizeof g_cube);
  g_cube[cand(0, 0, 1)] = CUBE_VALUE;
  g_cube[cand(4, 4, 2)] = CUBE_OPEN | CUBE_PATH;            // marked
  g_cube[cand(5, 5, 3)] = CUBE_ELIMINATED | CUBE_PATH;       // marked, not open
  g_cube[cand(6, 6, 4)] = CUBE_OPEN | CUBE_BLUE;            // eliminated by the result
  g_cube[cand(7, 7, 4)] = CUBE_OPEN;                        // assigned by the result
  g_cube[cand(2, 3, 8)] = CUBE_ELIMINATED;                  // in the truth, not open
  std::memset(g_result_flag_store, 0, sizeof g_result_flag_store);
  g_result_flags = g_result_flag_store;
  g_result_flags[cand(6, 6, 4)] = 3;
  g_result_flags[cand(7, 7, 4)] = 4;
  std::memset(&g_work_truths, 0, sizeof g_work_truths);
  g_work_truths.bytes[(9 * 2 + 7) >> 3] |= 1 << ((9 * 2 + 7) & 7);  // truth 8R3 (set 25)
  g_cur_truths = &g_work_truths;

  // The current path's mask disagrees with the marks before the sample.
  g_cur_path = 3;
  std::memset(g_paths[3].mask, 0xff, sizeof g_paths[3].mask);

  uint8_t original[NCANDS];
  std::memcpy(original, g_cube, sizeof original);
  save_snapshot(9);

  auto kept = [&](int letter) {
    std::vector<int> out;
    make_sample_grid(letter);
    for (int c = 0; c < NCANDS; c++) {
      if (g_cube[c]) {
        EXPECT_EQ(g_cube[c], original[c]) << c;
        out.push_back(c);
      }
    }
    restore_snapshot(9);
    EXPECT_EQ(std::memcmp(g_cube, original, sizeof original), 0);
    return out;
  };
  std::vector<int> truth_row;
  for (int c = 0; c < 9; c++)
    if (c != 3) truth_row.push_back(cand(2, c, 8));

  std::vector<int> expect_p = {cand(4, 4, 2), cand(5, 5, 3)};
  expect_p.insert(expect_p.end(), truth_row.begin(), truth_row.end());
  std::sort(expect_p.begin(), expect_p.end());
  EXPECT_EQ(kept('P'), expect_p);
  // The sample took the path's mask from the marks: exactly the two marked
  // candidates.
  std::vector<int> in_mask;
  for (int c = 0; c < NCANDS; c++)
    if ((g_paths[3].mask[c >> 5] >> (c & 31)) & 1) in_mask.push_back(c);
  EXPECT_EQ(in_mask, (std::vector<int>{cand(4, 4, 2), cand(5, 5, 3)}));

  std::vector<int> expect_o = expect_p;
  expect_o.push_back(cand(6, 6, 4));
  std::sort(expect_o.begin(), expect_o.end());
  EXPECT_EQ(kept('O'), expect_o);

  make_sample_grid('X');
  EXPECT_EQ(std::memcmp(g_cube, original, sizeof original), 0);
}

}  // namespace
