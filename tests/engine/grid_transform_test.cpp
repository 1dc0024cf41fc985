/*
 * Checks that exchanging rows, columns, bands or stacks, and transposing, move everything tied to
 * a place in the grid. SetUp fills the cube, the per-cell arrays and three paths with recognisable
 * data and takes a snapshot. A test then transforms the globals, and expect_moved compares them
 * with the snapshot sent through a Mapping, which works out each new place independently of the
 * engine. Further tests cover the undo ring, the eliminations of real logic and the saved solver
 * steps. A test that alters the state after SetUp has to take a new snapshot before it compares
 * with it.
 */
#include "engine/view/grid_transform.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/gui_api.h"
#include "engine/logic/step_history.h"
#include "engine/model/aur_sets.h"
#include "engine/model/bit_tables.h"
#include "engine/model/grid.h"
#include "engine/model/grid_eval.h"
#include "engine/model/marks.h"
#include "engine/model/path_logic.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/model/results.h"
#include "engine/model/search_state.h"
#include "engine/model/undo.h"
#include "engine/view/mouse.h"
#include "support/gui_recorder.h"
#include "support/logic_oracle.h"
#include "tests/engine/engine_fixture.h"

namespace {

using Map = std::array<int, 9>;

// Where each row (column) goes when a drag spans lines a and b: the two
// lines of one band, or the whole bands.
Map line_map(int a, int b) {
  // Starts as the identity. Only pairs are exchanged, so the map is its own inverse.
  Map m{0, 1, 2, 3, 4, 5, 6, 7, 8};
  if (a == b) return m;
  if (a / 3 == b / 3) {
    std::swap(m[a], m[b]);
  } else {
    for (int t = 0; t < 3; t++) std::swap(m[3 * (a / 3) + t], m[3 * (b / 3) + t]);
  }
  return m;
}

// The expected move of a cell, a candidate or a set. With transpose set, the row and col maps are
// ignored.
struct Mapping {
  Map row, col;
  bool transpose = false;

  // The cell (r, c) goes to.
  std::pair<int, int> cell(int r, int c) const {
    return transpose ? std::make_pair(c, r) : std::make_pair(row[r], col[c]);
  }
  int cand(int c) const {
    // A candidate number is row * 81 + column * 9 + digit, and the digit stays the same in every
    // move.
    auto [r, cc] = cell(c / 81, c / 9 % 9);
    return r * 81 + cc * 9 + c % 9;
  }
  // Takes the sets below 324 only. Transposing turns a row set into the column set with the same
  // line and digit, and back: set 4 becomes 85 and 85 becomes 4.
  int set(int s) const {
    if (s < 81) {
      const int r = s / 9, d = s % 9;
      return transpose ? 81 + r * 9 + d : row[r] * 9 + d;
    }
    if (s < 162) {
      const int c = (s - 81) / 9, d = s % 9;
      return transpose ? c * 9 + d : 81 + col[c] * 9 + d;
    }
    if (s < 243) {
      auto [r, c] = cell((s - 162) / 9, (s - 162) % 9);
      return 162 + r * 9 + c;
    }
    const int b = (s - 243) / 9, d = (s - 243) % 9;
    // A box is followed by its top left cell. That cell may land off the corner, as when rows 4
    // and 6 are exchanged, but the divisions below still find its box. Transposed, box 1 starts at
    // (0, 3), goes to (3, 0) and becomes box 3.
    auto [r, c] = cell(3 * (b / 3), 3 * (b % 3));
    return 243 + (3 * (r / 3) + c / 3) * 9 + d;
  }
};

Mapping transposed() {
  Mapping m{line_map(0, 0), line_map(0, 0), true};
  return m;
}

// Includes the virtual sets, so a virtual set left behind by a transformation shows up in a
// comparison with mapped().
std::set<int> sets_of(const SetBits& b) {
  std::set<int> out;
  for (int s = 0; s < NSETS; s++)
    if (setbits_test(b, s)) out.insert(s);
  return out;
}

// Virtual sets have no place in the grid to move to, so they are left out of what is expected.
std::set<int> mapped(const std::set<int>& sets, const Mapping& m) {
  std::set<int> out;
  for (int s : sets)
    if (s < MAPPED_SETS) out.insert(m.set(s));
  return out;
}

class GridTransform : public EngineTest {
 protected:
  static constexpr int kPaths = 3;

  // Tests with several cases call this again between them, so that a case does not start from the
  // grid the one before has moved.
  void SetUp() override {
    EngineTest::SetUp();
    init_bit_tables();
    init_box_tables();
    // A cube in which every candidate's byte tells it apart, some of them
    // marked as part of the current path.
    for (int c = 0; c < NCANDS; c++)
      g_cube[c] = static_cast<uint8_t>((c % 3 == 0 ? CUBE_OPEN : CUBE_ELIMINATED) | ((c % 7 == 0) ? CUBE_PATH : 0) |
                                       (c % 5 == 0 ? CUBE_RED : 0) | (c % 11 == 0 ? CUBE_UR_NODE : 0));
    for (int i = 0; i < 81; i++) {
      // This is no legal solution and need not be, since only the place of the bytes is compared.
      // Colour i and mark 200 - i differ from cell to cell, so a cell that lands in the wrong
      // place is noticed.
      g_solution[i] = static_cast<uint8_t>(i % 9 + 1);
      g_cell_colours[i] = static_cast<uint8_t>(i);
      g_game_marks[i] = static_cast<uint8_t>(200 - i);
    }
    // Three paths, each with truths and links spread over every kind of set
    // (the virtual sets too), and ordered as a chain of two of its truths
    // with a target.
    g_path_count = kPaths;
    for (int p = 0; p < kPaths; p++) {
      LogicPath& path = g_paths[p];
      std::memset(&path, 0, sizeof path);
      // Each path has its own pair of set vectors, the truths first and the links right behind
      // them.
      path.truth_offset = p * SETBITS_PAIR_BYTES;
      path.link_offset = path.truth_offset + static_cast<int>(sizeof(SetBits));
      path.base_index = path.link_index = PATH_LIST_INDEX;
      path.flags = PF_ORDERED | PF_STORED;
      path.ordered_count = 2;
      // The two ordered sets must be truths of the path. They are the 2nd and the 31st that the
      // loop below sets: 7 and 210 for path 0, 9 and 241 for path 1, 11 and 272 for path 2.
      path.ordered[0] = static_cast<int16_t>(p + 7 + p);
      path.ordered[1] = static_cast<int16_t>(p + 30 * (7 + p));
      path.chain_end = static_cast<int16_t>(100 + 97 * p);
      setbits_zero(*path_truths(p));
      setbits_zero(*path_links(p));
      for (int s = p; s < NSETS; s += 7 + p) setbits_set(*path_truths(p), s);
      for (int s = 2 * p + 1; s < NSETS; s += 5 + p) setbits_set(*path_links(p), s);
      // Set by hand because the strides above need not hit these two virtual sets, and the tests
      // rely on both being present before the move.
      setbits_set(*path_truths(p), 324);
      setbits_set(*path_links(p), 325);
    }
    // The path number, the set pointers and the mask pointer must all name the same path;
    // expect_moved reads the mask of path 1.
    g_cur_path = 1;
    point_at_path(1);
    g_cur_path_mask = g_paths[1].mask;
    g_aur_count = 1;
    g_aur_sets[0].rows[0] = 1;
    g_aur_sets[0].rows[1] = 4;
    g_aur_sets[0].cols[0] = 0;
    g_aur_sets[0].cols[1] = 7;
    g_logic_mode = MODE_TRUTHS;
    gui_record().clear();
    snapshot();
  }

  // The state before the transformation.
  void snapshot() {
    std::memcpy(cube_, g_cube, sizeof cube_);
    std::memcpy(solution_, g_solution, 81);
    std::memcpy(colours_, g_cell_colours, 81);
    std::memcpy(marks_, g_game_marks, 81);
    for (int p = 0; p < kPaths; p++) {
      truths_[p] = sets_of(*path_truths(p));
      links_[p] = sets_of(*path_links(p));
      ordered_[p] = {g_paths[p].ordered[0], g_paths[p].ordered[1]};
      ends_[p] = g_paths[p].chain_end;
    }
  }

  // Everything moved as m says.
  void expect_moved(const Mapping& m) {
    // Looks from the old place to the new one. As m sends no two candidates to the same place, the
    // loop covers the whole cube.
    for (int c = 0; c < NCANDS; c++) ASSERT_EQ(g_cube[m.cand(c)], cube_[c]) << "candidate " << c;
    for (int r = 0; r < 9; r++) {
      for (int c = 0; c < 9; c++) {
        auto [r2, c2] = m.cell(r, c);
        EXPECT_EQ(g_solution[r2 * 9 + c2], solution_[r * 9 + c]) << r << c;  // row-major
        EXPECT_EQ(g_cell_colours[c2 * 9 + r2], colours_[c * 9 + r]) << r << c;  // column-major
        EXPECT_EQ(g_game_marks[c2 * 9 + r2], marks_[c * 9 + r]) << r << c;
      }
    }
    for (int p = 0; p < kPaths; p++) {
      EXPECT_EQ(sets_of(*path_truths(p)), mapped(truths_[p], m)) << "path " << p;
      EXPECT_EQ(sets_of(*path_links(p)), mapped(links_[p], m)) << "path " << p;
      // A chain moves in its order, with its target.
      EXPECT_TRUE(g_paths[p].flags & PF_ORDERED);
      EXPECT_EQ(g_paths[p].ordered_count, 2);
      EXPECT_EQ(g_paths[p].ordered[0], m.set(ordered_[p][0])) << "path " << p;
      EXPECT_EQ(g_paths[p].ordered[1], m.set(ordered_[p][1])) << "path " << p;
      EXPECT_EQ(g_paths[p].chain_end, m.cand(ends_[p])) << "path " << p;
    }
    // The current path's mask is the moved marks.
    for (int c = 0; c < NCANDS; c++) {
      // The mask holds 32 candidates a word: candidate 100 is bit 4 of word 3.
      const bool in_mask = (g_paths[1].mask[c >> 5] >> (c & 31)) & 1;
      EXPECT_EQ(in_mask, (g_cube[c] & CUBE_PATH) != 0) << c;
    }
  }

  // Sets where the drag began and where it ended, counted from 0, in the globals that the morph
  // takes them from.
  void drag(int from_row, int from_col, int to_row, int to_col) {
    g_drag_row = from_row;
    g_drag_col = from_col;
    g_hover_row = to_row;
    g_hover_col = to_col;
  }

  uint8_t cube_[NCANDS];
  uint8_t solution_[81], colours_[81], marks_[81];
  std::set<int> truths_[kPaths], links_[kPaths];
  std::array<int, 2> ordered_[kPaths];
  int ends_[kPaths];
};

// The messages name the line the drag ended on first and count from 1, so a drag from row index 1
// to 6 reads (r7,r2). A direction in which the drag did not leave its line is not mentioned.
TEST_F(GridTransform, DragsExchangeRowsBandsColumnsAndStacks) {
  struct Case {
    const char* name;
    int from_row, from_col, to_row, to_col;
    const char* message;
  } cases[] = {
      {"row 2 to row 7: bands 1 and 3", 1, 4, 6, 4, "Morph (r7,r2) \n"},
      {"row 4 to row 6: the two rows", 3, 4, 5, 4, "Morph (r6,r4) \n"},
      {"column 2 to column 7: stacks 1 and 3", 2, 1, 2, 6, "Morph (c7,c2) \n"},
      {"column 6 to column 4: the two columns", 2, 5, 2, 3, "Morph (c4,c6) \n"},
      {"r1c1 to r9c9: both halves", 0, 0, 8, 8, "Morph (r9,r1) (c9,c1) \n"},
      {"r5c2 to r6c3: two rows and two columns", 4, 1, 5, 2, "Morph (r6,r5) (c3,c2) \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // SetUp has reset the mode, and the message is logged only with MODE_MORE_DETAIL.
    g_logic_mode = MODE_TRUTHS | MODE_MORE_DETAIL;
    drag(c.from_row, c.from_col, c.to_row, c.to_col);
    ASSERT_EQ(morph_grid(1), 1);
    const Mapping m{line_map(c.from_row, c.to_row), line_map(c.from_col, c.to_col)};
    expect_moved(m);
    EXPECT_TRUE(gui_record_snapshot().logged(c.message)) << gui_record_snapshot().all_logs();
    // The rectangle's corners move with their rows and columns.
    EXPECT_EQ(g_aur_sets[0].rows[0], m.row[1]);
    EXPECT_EQ(g_aur_sets[0].rows[1], m.row[4]);
    EXPECT_EQ(g_aur_sets[0].cols[0], m.col[0]);
    EXPECT_EQ(g_aur_sets[0].cols[1], m.col[7]);
  }
}

TEST_F(GridTransform, ADragThatEndsWhereItBeganChangesNothingAndKeepsTheUndoRing) {
  g_path_count = 1;
  g_logic_mode = MODE_TRUTHS | MODE_MORE_DETAIL;
  push_undo(1, 1);
  // Flipped before the second push and flipped back after it, so the pushes see different grids
  // and the cube ends as it began.
  g_cube[0] ^= CUBE_OPEN;
  push_undo(1, 1);
  g_cube[0] ^= CUBE_OPEN;
  snapshot();
  const int depth = g_undo_depth;
  // With an empty ring the checks for an unchanged depth would prove nothing.
  ASSERT_GT(depth, 0);
  drag(3, 5, 3, 5);
  EXPECT_EQ(morph_drag(), 0);
  EXPECT_EQ(0, std::memcmp(g_cube, cube_, NCANDS));
  EXPECT_EQ(sets_of(*path_truths(0)), truths_[0]);
  EXPECT_TRUE(g_paths[0].flags & PF_ORDERED);
  EXPECT_EQ(g_undo_depth, depth);
  EXPECT_FALSE(gui_record_snapshot().logged("Morph"));
  // Without MODE_MORE_DETAIL a morph says nothing.
  g_logic_mode = MODE_TRUTHS;
  // Rows 4 and 5 lie in one band, so this drag does change the grid.
  drag(3, 5, 4, 5);
  EXPECT_EQ(morph_drag(), 1);
  EXPECT_FALSE(gui_record_snapshot().logged("Morph"));
  // A single path without the solver window keeps its undo states.
  EXPECT_EQ(g_undo_depth, depth);
}

// SetUp leaves three paths, which is what makes the morph drop the undo states here. The GUI must
// be told as well, so that it no longer offers Undo.
TEST_F(GridTransform, AMorphOfManyPathsEmptiesTheUndoRing) {
  push_undo(1, 1);
  g_cube[0] ^= CUBE_OPEN;
  push_undo(1, 1);
  ASSERT_GT(g_undo_depth, 0);
  drag(0, 0, 1, 0);
  EXPECT_EQ(morph_drag(), 1);
  EXPECT_EQ(g_undo_depth, 0);
  EXPECT_TRUE(gui_record_snapshot().called("enable_undo(0)"));
}

TEST_F(GridTransform, TransposingMovesEverythingAndTwiceGivesItBack) {
  transpose_grid();
  expect_moved(transposed());
  // The rectangle's rows 1 and 4 become its columns, and its columns 0 and 7 become its rows.
  EXPECT_EQ(g_aur_sets[0].rows[0], 0);
  EXPECT_EQ(g_aur_sets[0].rows[1], 7);
  EXPECT_EQ(g_aur_sets[0].cols[0], 1);
  EXPECT_EQ(g_aur_sets[0].cols[1], 4);

  transpose_grid();
  // The snapshot still holds the grid from before the first transposition, so the state is
  // compared with it directly and not through a Mapping.
  EXPECT_EQ(0, std::memcmp(g_cube, cube_, NCANDS));
  EXPECT_EQ(0, std::memcmp(g_solution, solution_, 81));
  EXPECT_EQ(0, std::memcmp(g_cell_colours, colours_, 81));
  EXPECT_EQ(0, std::memcmp(g_game_marks, marks_, 81));
  for (int p = 0; p < kPaths; p++) {
    std::set<int> truths = truths_[p], links = links_[p];
    truths.erase(324);  // the virtual sets are dropped
    links.erase(325);
    EXPECT_EQ(sets_of(*path_truths(p)), truths);
    EXPECT_EQ(sets_of(*path_links(p)), links);
  }
}

TEST_F(GridTransform, TheWorkingPairAndTheSwapCopyMoveWithTheGrid) {
  // A loaded record's logic lies in the working pair until it becomes a path.
  g_path_count = 0;
  g_cur_truths = &g_work_truths;
  g_cur_links = &g_work_links;
  setbits_zero(g_work_truths);
  setbits_zero(g_work_links);
  setbits_zero(g_swap_truths);
  setbits_zero(g_swap_links);
  // Each of the four vectors holds a different kind of set, so one transposition covers row to
  // column, cell, box and column to row.
  setbits_set(g_work_truths, oracle::rset(0, 4));
  setbits_set(g_work_links, oracle::nset(2, 7));
  setbits_set(g_swap_truths, oracle::bset(1, 3));
  setbits_set(g_swap_links, oracle::cset(5, 0));
  transpose_grid();
  EXPECT_EQ(sets_of(g_work_truths), std::set<int>{oracle::cset(0, 4)});
  EXPECT_EQ(sets_of(g_work_links), std::set<int>{oracle::nset(7, 2)});
  EXPECT_EQ(sets_of(g_swap_truths), std::set<int>{oracle::bset(3, 3)});
  EXPECT_EQ(sets_of(g_swap_links), std::set<int>{oracle::rset(5, 0)});
  // The sets are changed in place; the current pointer must still lead to the working pair.
  EXPECT_EQ(g_cur_truths, &g_work_truths);
}

TEST_F(GridTransform, TransposeAllIsOneUndoStepOrEmptiesTheRing) {
  // One path: the transposed grid is one change that Undo takes back.
  g_path_count = 1;
  g_cur_path = 0;
  point_at_path(0);
  g_cur_path_mask = g_paths[0].mask;
  g_logic_mode = MODE_TRUTHS | MODE_MORE_DETAIL;
  snapshot();
  // The command is both returned and left in g_command.
  EXPECT_EQ(transpose_all(), CMD_REEVAL | CMD_NO_AUTO);
  EXPECT_EQ(g_command, CMD_REEVAL | CMD_NO_AUTO);
  EXPECT_TRUE(gui_record_snapshot().logged("Tranpose grid\n"));
  ASSERT_EQ(g_cube[transposed().cand(5)], cube_[5]);
  EXPECT_EQ(g_undo_depth, 1);
  undo_last();
  EXPECT_EQ(0, std::memcmp(g_cube, cube_, NCANDS));
  EXPECT_EQ(0, std::memcmp(g_cell_colours, colours_, 81));
  // truths_[0] still contains the virtual set 324, which a transposition drops. Undo therefore has
  // to bring back the saved sets; transposing a second time would not pass.
  EXPECT_EQ(sets_of(*g_cur_truths), truths_[0]);

  // Several paths: the ring is emptied.
  SetUp();
  g_logic_mode = MODE_TRUTHS;
  push_undo(1, 1);
  EXPECT_EQ(transpose_all(), CMD_REEVAL | CMD_NO_AUTO);
  EXPECT_EQ(g_undo_depth, 0);
  EXPECT_FALSE(gui_record_snapshot().logged("Tranpose grid"));
}

// The same logic before and after a transformation eliminates the same
// candidates, moved.
TEST_F(GridTransform, ARealLogicKeepsItsEliminations) {
  struct Case {
    const char* name;
    oracle::Logic (*finder)();
    bool transpose;
  } cases[] = {
      {"X-Wing, transposed", oracle::find_xwing, true},
      {"locked candidates, bands exchanged", oracle::find_locked, false},
      {"naked pair, bands exchanged", oracle::find_naked_pair, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    oracle::Logic logic;
    // Takes the first puzzle in which the finder gets a result; the assertion after the loop fails
    // if there is none.
    for (const std::string& p : oracle::puzzles_of("magictour_top1465.txt", 200)) {
      oracle::load_puzzle(p);
      logic = c.finder();
      if (!logic.truths.empty()) break;
    }
    ASSERT_FALSE(logic.truths.empty());
    // The path gets the truths alone, with an empty list of links.
    oracle::make_path({logic.truths, {}});
    g_cur_path = 0;
    g_stop = 0;
    ASSERT_NE(path_logic(0, 0), PATH_FAILED);
    std::set<int> before;
    // The first g_inode entries of g_can_cand are the candidates of the evaluated logic; those
    // flagged RESULT_ELIM are its eliminations.
    for (int k = 0; k < g_inode; k++)
      if (g_result_flags[g_can_cand[k]] & RESULT_ELIM) before.insert(g_can_cand[k]);
    // Two empty sets would compare equal and hide a logic that eliminates nothing.
    ASSERT_FALSE(before.empty());

    Mapping m = transposed();
    if (c.transpose) {
      transpose_grid();
    } else {
      // From row 2 to row 8 in the same column: bands 1 and 3 are exchanged and the columns stay.
      drag(1, 4, 7, 4);
      ASSERT_EQ(morph_grid(0), 1);
      m = Mapping{line_map(1, 7), line_map(4, 4)};
    }
    // The records derived from the cube still describe the grid before the move, so they are made
    // again before the logic is evaluated.
    oracle::rebuild();
    // The path's lists from its moved sets, as the evaluation of a frame
    // makes them.
    g_logic_mode = MODE_TRUTHS;
    make_path_lists(0, 1);
    // The flags of the first run sit at the old candidate numbers. Left in place, they could be
    // taken for eliminations of the second run.
    std::memset(g_result_flags, 0, NCANDS);
    g_stop = 0;
    ASSERT_NE(path_logic(0, 0), PATH_FAILED);
    std::set<int> after, expect;
    for (int k = 0; k < g_inode; k++)
      if (g_result_flags[g_can_cand[k]] & RESULT_ELIM) after.insert(g_can_cand[k]);
    for (int cand : before) expect.insert(m.cand(cand));
    EXPECT_EQ(after, expect);
  }
}

// With the solver window open every saved step, and the grid after the last
// one, shows the transformed grid and logic.
TEST_F(GridTransform, SavedSolverStepsAreTransformedToo) {
  g_solver_window_open = 1;
  g_path_count = 1;
  g_cur_path = 0;
  point_at_path(0);
  g_cur_path_mask = g_paths[0].mask;
  set_step_index(0);
  constexpr int kSteps = 3;
  // One grid more than there are steps, for the one that follows the last step.
  uint8_t grids[kSteps + 1][NCANDS];
  std::set<int> truths[kSteps];
  for (int i = 0; i <= kSteps; i++) {
    for (int c = 0; c < NCANDS; c++) g_cube[c] = static_cast<uint8_t>((c + i) % 3 == 0 ? CUBE_OPEN : 0);
    std::memcpy(grids[i], g_cube, NCANDS);
    setbits_zero(*g_cur_truths);
    setbits_zero(*g_cur_links);
    // Every step gets its own sets, chain and target, so a step that was skipped or mixed up with
    // another is noticed. Step 0 has truths 2 and 257 and target 40.
    if (i < kSteps) {
      setbits_set(*g_cur_truths, oracle::rset(i, 2));
      setbits_set(*g_cur_truths, oracle::bset(i + 1, 5));
      setbits_set(*g_cur_links, oracle::nset(i, 8));
      truths[i] = sets_of(*g_cur_truths);
      g_paths[0].flags = PF_ORDERED;
      g_paths[0].ordered_count = 2;
      g_paths[0].ordered[0] = static_cast<int16_t>(oracle::rset(i, 2));
      g_paths[0].ordered[1] = static_cast<int16_t>(oracle::bset(i + 1, 5));
      g_paths[0].chain_end = static_cast<int16_t>(40 + i);
      ASSERT_TRUE(save_step(1));
    } else {
      ASSERT_TRUE(save_step(0));  // the grid after the last step
    }
  }
  // The grid after the last step is saved but not counted as a step.
  ASSERT_EQ(g_step_total, kSteps);
  // The transformation has to visit all saved steps; starting from a middle one shows whether it
  // comes back to the step that was shown.
  goto_step(1);
  g_step_shown = 1;

  transpose_all();
  const Mapping m = transposed();
  EXPECT_EQ(g_step_total, kSteps);
  EXPECT_EQ(g_step_shown, 1);
  // Unlike the single path without the solver window, this leaves no undo state.
  EXPECT_EQ(g_undo_depth, 0);
  for (int i = 0; i <= kSteps; i++) {
    SCOPED_TRACE(i);
    goto_step(i);
    for (int c = 0; c < NCANDS; c++) ASSERT_EQ(g_cube[m.cand(c)], grids[i][c]) << c;
    if (i < kSteps) {
      EXPECT_EQ(sets_of(*g_cur_truths), mapped(truths[i], m));
      // The link is the cell in row i and column 8, so it is expected at row 8 and column i.
      EXPECT_EQ(sets_of(*g_cur_links), std::set<int>{m.set(oracle::nset(i, 8))});
      // Each step's chain moved in its order, with its target.
      EXPECT_TRUE(g_paths[0].flags & PF_ORDERED);
      EXPECT_EQ(g_paths[0].ordered[0], m.set(oracle::rset(i, 2)));
      EXPECT_EQ(g_paths[0].ordered[1], m.set(oracle::bset(i + 1, 5)));
      EXPECT_EQ(g_paths[0].chain_end, m.cand(40 + i));
    }
  }
  // A drag's morph is replayed the same way.
  goto_step(0);
  drag(0, 0, 0, 8);
  EXPECT_EQ(morph_drag(), 1);
  // From column 1 to column 9: stacks 1 and 3 are exchanged.
  const Mapping both{line_map(0, 0), line_map(0, 8)};
  goto_step(2);
  // The saved grids are from before both changes, so the transposition is applied first and the
  // exchange second. r1c2, for example, goes to r2c1 and then to r2c7.
  for (int c = 0; c < NCANDS; c++) ASSERT_EQ(g_cube[both.cand(m.cand(c))], grids[2][c]) << c;
}

}  // namespace
