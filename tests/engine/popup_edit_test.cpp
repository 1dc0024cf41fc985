// The edits of the grid pop-up menu and the Assumptions menu.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/gui_api.h"
#include "engine/model/bit_tables.h"
#include "engine/model/cans.h"
#include "engine/model/defs.h"
#include "engine/model/edit_ops.h"
#include "engine/model/grid.h"
#include "engine/model/grid_eval.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/model/results.h"
#include "engine/model/undo.h"
#include "engine/view/mouse.h"
#include "engine/view/popup_edit.h"
#include "engine/view/view_control.h"
#include "support/gui_recorder.h"
#include "tests/engine/engine_fixture.h"

namespace {

// The givens read row by row, with '0' for an empty cell, so the first nine characters are row 1:
// 5, 3, two empty cells, 7 and four empty cells.
const char* kPuzzle = "530070000600195000098000060800060003400803001700020006060000280000419005000080079";

using Logs = std::vector<std::pair<std::string, int>>;

// Copies the recorded log lines into text and kind pairs, so one comparison checks wording, kind,
// count and order together; an unexpected extra line fails a case as surely as a missing one.
Logs logs() {
  Logs v;
  for (const auto& l : gui_record().logs) v.emplace_back(l.text, l.kind);
  return v;
}

// Every candidate open, one empty path, the flat board, candidates shown.
class PopupEdit : public EngineTest {
 protected:
  // The order counts: the bit tables and the open cube come before the candidate records, sets and
  // links that are made for that board. Table tests call this again for each case, so whatever a
  // case changes has to be put back here or by the case itself.
  void SetUp() override {
    EngineTest::SetUp();
    init_bit_tables();
    std::memset(g_cube, CUBE_OPEN, sizeof g_cube);
    make_cand_recs();
    make_sets();
    make_links();
    reset_edit_buffer();
    ASSERT_EQ(new_path(1), 1);
    // Aims the pointer at the store without clearing it, which is why the tests that plant
    // eliminations zero g_result_flag_store themselves.
    g_result_flags = g_result_flag_store;
    g_logic_mode = MODE_TRUTHS;
    g_command = 0;
    g_view3d = 0;
    g_style_flags = 0;
    g_defs.settings = 0;
    g_solution_count = 0;
    // With undo empty here, a test can read g_undo_depth as the number of states its own edits
    // stored.
    reset_undo(0);
    // Cleared last, so that lines logged by the set-up itself do not turn up in logs().
    gui_record().clear();
  }
  // Both words are globals that outlive the test; a game mode or hidden candidates left behind
  // would change how later tests behave.
  void TearDown() override {
    g_defs.settings = 0;
    g_style_flags = 0;
  }

  // Row, column and digit count from 0 while the log counts from 1, so hover(2, 3, 6) is reported
  // as r3c4=7. The candidate index is worked out from the same three numbers, which keeps the
  // hover globals in agreement.
  static void hover(int row, int col, int digit) {
    g_hover_row = row;
    g_hover_col = col;
    g_hover_digit = digit;
    g_hover_cand = cand_index(row, col, digit);
    g_hover_valid = 1;
  }

  // Game mode against a unique solution whose cell (row, col) holds digit.
  static void game_with(int row, int col, int digit) {
    g_defs.settings = PREF_GAME_MODE;
    g_solution_count = 1;
    // The 1 is filler for the other cells. Solution digits run from 1 to 9 whereas hover counts
    // from 0, so hover(2, 3, 6) agrees with game_with(2, 3, 7) and clashes with game_with(2, 3,
    // 2).
    std::memset(g_solution, 1, sizeof g_solution);
    g_solution[row * 9 + col] = static_cast<uint8_t>(digit);
  }
};

// Setting a digit that contradicts the unique solution, or clearing the one that belongs to it,
// still goes through as an edit; the warning is a second log line of kind 3.
TEST_F(PopupEdit, SetDigitAndClearCandidateLogAndWarnInGameMode) {
  struct Case {
    const char* name;
    std::function<void()> setup;
    std::function<void()> op;
    int cand;
    uint8_t byte;  // the candidate's byte after
    Logs logs;
    bool changed;  // an undo state and a re-evaluation
  } cases[] = {
      {"Set Digit", [] { hover(2, 3, 6); }, assign_digit, cand_index(2, 3, 6), CUBE_VALUE,
       {{"Assign r3c4=7\n", 1}}, true},
      {"Set Digit against solution 2",
       [] {
         hover(2, 3, 6);
         game_with(2, 3, 2);
       },
       assign_digit, cand_index(2, 3, 6), CUBE_VALUE, {{"Assign r3c4=7\n", 1}, {"Wrong Digit...\n", 3}}, true},
      {"Set Digit, the right one",
       [] {
         hover(2, 3, 6);
         game_with(2, 3, 7);
       },
       assign_digit, cand_index(2, 3, 6), CUBE_VALUE, {{"Assign r3c4=7\n", 1}}, true},
      {"Set Digit with two solutions warns of nothing",
       [] {
         hover(2, 3, 6);
         game_with(2, 3, 2);
         // Overrides the 1 that game_with has just stored. With two solutions no digit can be
         // called wrong, so placing 7 against a stored 2 logs the assignment alone.
         g_solution_count = 2;
       },
       assign_digit, cand_index(2, 3, 6), CUBE_VALUE, {{"Assign r3c4=7\n", 1}}, true},
      {"Set Digit on a removed candidate",
       [] {
         hover(2, 3, 6);
         g_cube[cand_index(2, 3, 6)] = CUBE_ELIMINATED;
       },
       assign_digit, cand_index(2, 3, 6), CUBE_ELIMINATED, {}, false},
      {"Set Digit on a removed candidate, candidates hidden",
       [] {
         hover(2, 3, 6);
         g_cube[cand_index(2, 3, 6)] = CUBE_ELIMINATED;
         // The closed candidate that is refused silently in the case above now gets a log line as
         // well; the cube and the undo depth still stay as they were.
         g_style_flags = STYLE_HIDE_CANDS;
       },
       assign_digit, cand_index(2, 3, 6), CUBE_ELIMINATED, {{"Impossible Digit\n", 3}}, false},
      {"Clear Candidate: the digit first", [] { hover(0, 1, 8); }, [] { clear_candidate(0); }, cand_index(0, 1, 8),
       CUBE_ELIMINATED, {{"Clear Candidate 9r1c2\n", 4}}, true},
      {"Clear Candidate of the solution",
       [] {
         hover(0, 1, 8);
         game_with(0, 1, 9);
       },
       [] { clear_candidate(0); }, cand_index(0, 1, 8), CUBE_ELIMINATED,
       {{"Clear Candidate 9r1c2\n", 4}, {"Wrong Candidate...\n", 3}}, true},
      {"Clear Candidate of another digit",
       [] {
         hover(0, 1, 8);
         game_with(0, 1, 3);
       },
       [] { clear_candidate(0); }, cand_index(0, 1, 8), CUBE_ELIMINATED, {{"Clear Candidate 9r1c2\n", 4}}, true},
      {"Clear Candidate, candidates hidden on the board",
       [] {
         hover(0, 1, 8);
         g_style_flags = STYLE_HIDE_CANDS;
       },
       [] { clear_candidate(0); }, cand_index(0, 1, 8), CUBE_OPEN, {}, false},
      {"Clear Candidate, candidates hidden in the cube",
       [] {
         hover(0, 1, 8);
         g_style_flags = STYLE_HIDE_CANDS;
         // Hidden candidates block the edit on the flat board alone: with g_view3d set, the same
         // style flag lets the candidate go.
         g_view3d = 1;
       },
       [] { clear_candidate(0); }, cand_index(0, 1, 8), CUBE_ELIMINATED, {{"Clear Candidate 9r1c2\n", 4}}, true},
      {"the candidate mark", [] { hover(0, 1, 8); }, [] { clear_candidate(1); }, cand_index(0, 1, 8),
       CUBE_OPEN | CUBE_CAND_MARK, {}, false},
  };
  for (const Case& c : cases) {
    // The framework runs SetUp once per test, so without this call one case's cube, log and undo
    // depth would carry over into the next.
    SetUp();
    c.setup();
    // Non-zero values are planted in both mark arrays, so the zeroes expected below show that the
    // edit cleared them.
    g_marked_cands[c.cand] = 1;
    g_result_marks[c.cand] = 2;
    c.op();
    EXPECT_EQ(g_cube[c.cand], c.byte) << c.name;
    EXPECT_EQ(logs(), c.logs) << c.name;
    EXPECT_EQ(g_undo_depth, c.changed ? 1 : 0) << c.name;
    EXPECT_EQ(g_command, c.changed ? CMD_REEVAL : 0) << c.name;
    // The byte alone would not do as a condition, because the refused Set Digit cases start out
    // eliminated too; c.changed singles out the real removals.
    if (c.byte == CUBE_ELIMINATED && c.changed) {
      EXPECT_EQ(g_marked_cands[c.cand], 0) << c.name;
      EXPECT_EQ(g_result_marks[c.cand], 0) << c.name;
    }
    TearDown();
  }
}

TEST_F(PopupEdit, APlacedDigitLeavesTheCurrentLogic) {
  const int c = cand_index(4, 4, 4);
  // Row sets are numbered row * 9 + digit, here 4 * 9 + 4 = 40. Box sets start at 243, and the
  // centre box is number 4 as well, giving 243 + 40 = 283. Both hold the candidate that is about
  // to be placed.
  setbits_set(*g_cur_truths, 4 * 9 + 4);        // its row set
  setbits_set(*g_cur_links, 243 + 4 * 9 + 4);   // its box set
  // By the same numbering 10 is 1 * 9 + 1, digit 2 in row 2, which does not contain r5c5 and so
  // has to survive.
  setbits_set(*g_cur_truths, 10);               // another set
  hover(4, 4, 4);
  g_redraw = 0;
  assign_digit();
  EXPECT_EQ(g_cube[c], CUBE_VALUE);
  EXPECT_EQ(g_cube[c + 1], CUBE_OPEN);  // the rest of the cell waits for the rebuild
  EXPECT_FALSE(setbits_test(*g_cur_truths, 4 * 9 + 4));
  EXPECT_FALSE(setbits_test(*g_cur_links, 243 + 4 * 9 + 4));
  EXPECT_TRUE(setbits_test(*g_cur_truths, 10));
  EXPECT_EQ(g_redraw, 1);
}

// The check that the cube really changed matters as much as the undo: an edit that did nothing
// would pass the comparison after undo_last by itself.
TEST_F(PopupEdit, EveryDestructiveEditCanBeUndone) {
  struct Case {
    const char* name;
    std::function<void()> setup;
    std::function<void()> op;
  } cases[] = {
      {"Set Digit", [] {}, assign_digit},
      {"Remove Given", [] { g_cube[cand_index(3, 3, 3)] = CUBE_VALUE; }, remove_given},
      {"Add Candidate", [] { g_cube[cand_index(3, 3, 3)] = CUBE_ELIMINATED; }, remove_given},
      {"Clear Candidate", [] {}, [] { clear_candidate(0); }},
      {"Clear Candidates", [] {}, [] { marked_cands_op(0); }},
      {"Toggle AUR Corners", [] {}, [] { marked_cands_op(2); }},
      {"Toggle in Virtual Set", [] {}, [] { vset_op(0); }},
      {"Build Virtual Set", [] {}, [] { vset_op(1); }},
      {"Clear the Virtual Set", [] { g_cube[40] |= CUBE_VSET; }, [] { vset_op(2); }},
      {"Clear AUR Corners", [] { g_cube[40] |= CUBE_UR_NODE; }, [] { vset_op(3); }},
      {"Clear Eliminations",
       [] {
         // One candidate has the plain flag and the other has both flags; the second still counts
         // once, so the expected result is 2.
         g_result_flags[cand_index(3, 3, 3)] = RESULT_ELIM;
         g_result_flags[100] = RESULT_ELIM | RESULT_INNER_ELIM;
       },
       [] { EXPECT_EQ(clear_eliminations(1), 2); }},
  };
  for (const Case& c : cases) {
    SetUp();
    std::memset(g_result_flag_store, 0, sizeof g_result_flag_store);
    hover(3, 3, 3);
    g_marked_cands[cand_index(3, 3, 3)] = 1;
    g_marked_cands[cand_index(7, 0, 2)] = 1;
    c.setup();
    uint8_t before[NCANDS];
    // Taken after the case's own setup, so the undo is compared with the board the edit saw and
    // not with the open cube of SetUp.
    std::memcpy(before, g_cube, sizeof before);
    c.op();
    EXPECT_EQ(g_undo_depth, 1) << c.name;
    EXPECT_EQ(g_command, CMD_REEVAL) << c.name;
    EXPECT_NE(std::memcmp(before, g_cube, sizeof before), 0) << c.name;
    undo_last();
    EXPECT_EQ(std::memcmp(before, g_cube, sizeof before), 0) << c.name;
  }
  // A pencil edit while candidates are hidden stores none.
  SetUp();
  g_style_flags = STYLE_HIDE_CANDS;
  // The result has to be exactly CUBE_OPEN, so the CUBE_BLUE bit goes together with the value.
  g_cube[cand_index(3, 3, 3)] = CUBE_VALUE | CUBE_BLUE;
  hover(3, 3, 3);
  remove_given();
  EXPECT_EQ(g_cube[cand_index(3, 3, 3)], CUBE_OPEN);
  EXPECT_EQ(g_undo_depth, 0);
  EXPECT_EQ(g_command, 0);
  // An open candidate has no given to remove.
  g_style_flags = 0;
  hover(3, 3, 4);
  remove_given();
  EXPECT_EQ(g_undo_depth, 0);
}

TEST_F(PopupEdit, TheMarkedCandidatesInColumnRowDigitOrder) {
  const int a = cand_index(8, 0, 1), b = cand_index(0, 1, 5), out = cand_index(4, 4, 4);
  // Only a starts with the node bit, so a single toggle has to move a and b in opposite
  // directions.
  g_cube[a] |= CUBE_UR_NODE;
  g_result_marks[a] = 1;
  // The hovered candidate must be open or the edits refuse, but it is not marked. Its exact byte
  // further down, CUBE_OPEN | CUBE_VSET, shows that the edits of the marked group passed it by.
  hover(5, 5, 5);
  // The steps run on one board with no SetUp between them, so the bytes and the depth are running
  // results: the depth goes 0, 0, 1, 1, 2. Moving or inserting a step changes the expectations of
  // those after it.
  struct Step {
    std::function<void()> op;
    uint8_t a_byte, b_byte;
    bool marks_stay;
    int depth;
  } steps[] = {
      {[] { marked_cands_op(1); }, CUBE_OPEN | CUBE_UR_NODE | CUBE_CAND_MARK, CUBE_OPEN | CUBE_CAND_MARK, true, 0},
      {[] { marked_cands_op(1); }, CUBE_OPEN | CUBE_UR_NODE, CUBE_OPEN, true, 0},  // twice: as before, no undo state
      {[] { marked_cands_op(2); }, CUBE_OPEN, CUBE_OPEN | CUBE_UR_NODE, true, 1},
      {[] { marked_cands_op(7); }, CUBE_OPEN, CUBE_OPEN | CUBE_UR_NODE, true, 1},  // no such type
      {[] { vset_op(1); }, CUBE_OPEN | CUBE_VSET, CUBE_OPEN | CUBE_UR_NODE | CUBE_VSET, false, 2},
  };
  for (const Step& s : steps) {
    // Selected anew for each step, because building the virtual set uses the selection up while
    // the toggles leave it in place.
    g_marked_cands[a] = g_marked_cands[b] = 1;
    s.op();
    EXPECT_EQ(g_cube[a], s.a_byte);
    EXPECT_EQ(g_cube[b], s.b_byte);
    EXPECT_EQ(g_marked_cands[a] != 0, s.marks_stay);
    EXPECT_EQ(g_marked_cands[b] != 0, s.marks_stay);
    EXPECT_EQ(g_cube[out], CUBE_OPEN);
    EXPECT_EQ(g_undo_depth, s.depth);
  }
  // The virtual set toggles the hovered candidate, and is cleared whole.
  vset_op(0);
  EXPECT_EQ(g_cube[cand_index(5, 5, 5)], CUBE_OPEN | CUBE_VSET);
  // Takes the set bit off marked and hovered candidates alike, but leaves the node bit on b, which
  // needs vset_op(3).
  vset_op(2);
  EXPECT_EQ(g_cube[a], CUBE_OPEN);
  EXPECT_EQ(g_cube[cand_index(5, 5, 5)], CUBE_OPEN);
  EXPECT_EQ(g_cube[b], CUBE_OPEN | CUBE_UR_NODE);
  vset_op(3);
  EXPECT_EQ(g_cube[b], CUBE_OPEN);
  // Clearing removes them, with their result marks and selection.
  g_marked_cands[a] = g_marked_cands[b] = 1;
  marked_cands_op(0);
  EXPECT_EQ(g_cube[a], CUBE_ELIMINATED);
  EXPECT_EQ(g_cube[b], CUBE_ELIMINATED);
  EXPECT_EQ(g_result_marks[a], 0);
  EXPECT_EQ(g_marked_cands[a], 0);
  EXPECT_EQ(g_marked_cands[b], 0);
  EXPECT_EQ(g_cube[out], CUBE_OPEN);
}

// Two separate reasons to refuse are tested, and the two flags say which of them applies to an
// edit. Clear Eliminations is not expected to refuse on the hidden board, nor the assumption edits
// over a closed candidate.
TEST_F(PopupEdit, CandidateEditsStandAsideOnTheHiddenBoardAndOffOpenCandidates) {
  struct Op {
    const char* name;
    std::function<void()> run;
    bool hidden_board;  // refused on the flat board with candidates hidden
    bool needs_open;    // refused when the hovered candidate is not open
  } ops[] = {
      {"Clear Candidate", [] { clear_candidate(0); }, true, true},
      {"the candidate mark", [] { clear_candidate(1); }, true, true},
      {"Clear Candidates", [] { marked_cands_op(0); }, true, true},
      {"Toggle Candidate Marks", [] { marked_cands_op(1); }, true, true},
      {"Toggle AUR Corners", [] { marked_cands_op(2); }, true, true},
      {"Toggle in Virtual Set", [] { vset_op(0); }, true, true},
      {"Build Virtual Set", [] { vset_op(1); }, true, true},
      {"Clear AUR Corners", [] { vset_op(3); }, true, true},
      {"Clear Eliminations", [] { EXPECT_EQ(clear_eliminations(1), 0); }, false, true},
      {"Remove All Assumptions", [] { assume_marked(9); }, true, false},
      {"Assume True", [] { assume_marked(1); }, true, false},
  };
  for (int hidden_board = 0; hidden_board < 2; hidden_board++)
    for (const Op& op : ops) {
      // The hidden pass leaves out Clear Eliminations and runs ten edits; the other pass leaves
      // out the two assumption edits and runs nine.
      if (hidden_board ? !op.hidden_board : !op.needs_open) continue;
      SetUp();
      std::memset(g_result_flag_store, 0, sizeof g_result_flag_store);
      // Gives the edits something to act on: a marked candidate, a node bit and an elimination.
      // With nothing planted, several of them would change nothing anyway and a missing refusal
      // would go unnoticed.
      g_marked_cands[7] = 1;
      g_cube[40] |= CUBE_UR_NODE;
      g_result_flags[cand_index(3, 3, 3)] = RESULT_ELIM;
      // One cause at a time: the hidden pass keeps the hovered candidate open, and the other pass
      // keeps the candidates shown.
      if (hidden_board)
        g_style_flags = STYLE_HIDE_CANDS;
      else
        g_cube[cand_index(3, 3, 3)] = CUBE_ELIMINATED;
      hover(3, 3, 3);
      uint8_t before[NCANDS];
      std::memcpy(before, g_cube, sizeof before);
      op.run();
      EXPECT_EQ(std::memcmp(before, g_cube, sizeof before), 0) << op.name << " hidden " << hidden_board;
      EXPECT_EQ(g_marked_cands[7], 1) << op.name << " hidden " << hidden_board;
      EXPECT_EQ(g_undo_depth, 0) << op.name << " hidden " << hidden_board;
      EXPECT_EQ(g_command, 0) << op.name << " hidden " << hidden_board;
    }
}

TEST_F(PopupEdit, ClearEliminationsCountsForTheMenuAndRemovesOnCommand) {
  std::memset(g_result_flag_store, 0, sizeof g_result_flag_store);
  g_result_flags[10] = RESULT_ELIM;
  g_result_flags[20] = RESULT_INNER_ELIM;
  g_result_flags[30] = RESULT_ASSIGN;  // not an elimination
  g_result_flags[40] = RESULT_ELIM;
  g_cube[40] = CUBE_ELIMINATED;  // not open any more
  // Not hovering one of them: nothing.
  hover(0, 0, 0);
  EXPECT_EQ(clear_eliminations(0), 0);
  EXPECT_EQ(g_command, 0);
  hover(0, 1, 1);  // candidate 10
  // Candidates 10 and 20 count, 30 and 40 do not. Called with 0 it returns the number and leaves
  // the cube and undo alone, yet it still sets CMD_REEVAL.
  EXPECT_EQ(clear_eliminations(0), 2);
  EXPECT_EQ(g_command, CMD_REEVAL);
  EXPECT_EQ(g_cube[10], CUBE_OPEN);
  EXPECT_EQ(g_undo_depth, 0);
  // The counting call has already set the command, so without this reset the check after the
  // clearing call would pass by itself.
  g_command = 0;
  g_marked_cands[20] = 1;
  EXPECT_EQ(clear_eliminations(1), 2);
  EXPECT_EQ(g_cube[10], CUBE_ELIMINATED);
  EXPECT_EQ(g_cube[20], CUBE_ELIMINATED);
  EXPECT_EQ(g_cube[30], CUBE_OPEN);
  EXPECT_EQ(g_marked_cands[20], 0);
  EXPECT_EQ(g_undo_depth, 1);
  EXPECT_EQ(g_command, CMD_REEVAL);
}

TEST_F(PopupEdit, CellColours) {
  // Cell arrays run down the columns, unlike the row * 9 + col of g_solution: r8c3 is 2 * 9 + 7 =
  // 25, not 65.
  auto row_col = [](int row, int col) { return col * 9 + row; };
  struct Case {
    const char* name;
    std::function<void()> setup;
    std::function<void()> op;
    std::vector<std::pair<int, uint8_t>> expect;  // cell, byte; every other cell stays 0
  } cases[] = {
      {"Mark Cell keeps the high bits",
       [&] {
         g_marked_cells[row_col(1, 1)] = 1;
         g_marked_cells[row_col(7, 2)] = 1;
         // The colour sits in the low four bits and the rest is kept, so marking 0x35 with 4 gives
         // 0x34 and unmarking it gives 0x30.
         g_cell_colours[row_col(7, 2)] = 0x35;
       },
       [] { mark_cells(4); }, {{row_col(1, 1), 4}, {row_col(7, 2), 0x34}}},
      {"Unmark Cells",
       [&] {
         g_marked_cells[row_col(7, 2)] = 1;
         g_cell_colours[row_col(7, 2)] = 0x35;
         g_cell_colours[row_col(0, 0)] = 2;
       },
       unmark_cells, {{row_col(7, 2), 0x30}, {row_col(0, 0), 2}}},
      {"Unmark This Color on an uncoloured cell",
       [&] {
         g_cell_colours[row_col(0, 0)] = 2;
         g_cell_colours[row_col(5, 5)] = 0x10;  // high bits only: no colour
         hover(5, 5, 0);
       },
       unmark_colour, {{row_col(0, 0), 2}, {row_col(5, 5), 0x10}}},
      {"Unmark This Color",
       [&] {
         g_cell_colours[row_col(0, 0)] = 2;
         // The hovered cell's colour picks the targets. Here the low bits are 2 as in r1c1, so
         // 0x42 becomes 0x40, while the 3 in r5c5 stays.
         g_cell_colours[row_col(8, 8)] = 0x42;
         g_cell_colours[row_col(4, 4)] = 3;
         hover(0, 0, 0);
       },
       unmark_colour, {{row_col(8, 8), 0x40}, {row_col(4, 4), 3}}},
  };
  for (const Case& c : cases) {
    SetUp();
    std::memset(g_cell_colours, 0, sizeof g_cell_colours);
    c.setup();
    c.op();
    uint8_t want[81] = {};
    // A cell that ends at 0 needs no entry: r1c1 goes from 2 to 0 in the last case and is covered
    // by the zeroed array.
    for (const auto& [cell, byte] : c.expect) want[cell] = byte;
    for (int i = 0; i < 81; i++) EXPECT_EQ(g_cell_colours[i], want[i]) << c.name << " cell " << i;
  }

  // Mark Hatchs 3 from r1c1 over a row that has colour-5 cells: 9 where it
  // meets them, 3 on the rest of its row, column and box.
  SetUp();
  std::memset(g_cell_colours, 0, sizeof g_cell_colours);
  g_cell_colours[row_col(0, 4)] = 5;
  g_cell_colours[row_col(0, 8)] = 0x25;
  g_cell_colours[row_col(2, 2)] = 3;  // the hatch's own colour stays
  g_cell_colours[row_col(6, 6)] = 5;  // outside the hatch
  g_marked_cells[row_col(0, 0)] = 1;
  mark_hatch(3);
  for (int row = 0; row < 9; row++)
    for (int col = 0; col < 9; col++) {
      const bool hatched = row == 0 || col == 0 || (row < 3 && col < 3);
      uint8_t want = hatched ? 3 : 0;
      if (row == 0 && col == 4) want = 9;
      if (row == 0 && col == 8) want = 0x29;
      if (row == 6 && col == 6) want = 5;
      EXPECT_EQ(g_cell_colours[row_col(row, col)], want) << "r" << row + 1 << "c" << col + 1;
    }
  // A second hatch of another colour over the first: 9 where they meet.
  std::memset(g_marked_cells, 0, sizeof g_marked_cells);
  g_marked_cells[row_col(8, 8)] = 1;
  mark_hatch(4);
  // The first hatch left 0x29 in r1c9 and 3 in r9c1, and both end with 9 in their low bits. r9c5
  // was empty and takes 4. r7c7 still had its 5 and now lies inside the hatched box.
  EXPECT_EQ(g_cell_colours[row_col(0, 8)], 0x29);
  EXPECT_EQ(g_cell_colours[row_col(8, 0)], 9);
  EXPECT_EQ(g_cell_colours[row_col(8, 4)], 4);
  EXPECT_EQ(g_cell_colours[row_col(6, 6)], 9);
}

TEST_F(PopupEdit, AssumptionsOfTheMarkedCandidates) {
  for (int i = 0; i < 81; i++) SUD[i / 9][i % 9] = static_cast<uint8_t>(kPuzzle[i] - '0');
  digits_to_cube();
  apply_singles(0);  // the values' peers go
  // The records, sets and links made by SetUp belong to the fully open cube, so they are made
  // again for the reduced one before init_cans runs.
  make_cand_recs();
  make_sets();
  make_links();
  init_cans();
  ASSERT_LE(g_inode, MAX_CANS);
  int a = -1, b = -1;
  for (int c = 0; c < NCANDS; c++)
    if (cube_open(g_cube[c])) {
      if (a < 0)
        a = c;
      else if (b < 0)
        b = c;
    }
  // The assumption sets are looked up through g_can_index; a raw cube index would test the wrong
  // member.
  auto assumed_true = [](int c) { return can_has(g_assume_true, g_can_index[c]); };
  auto assumed_false = [](int c) { return can_has(g_assume_false, g_can_index[c]); };
  // The steps build on one another. The flags read 2 while the assumptions are true, 1 while they
  // are false and 0 with none. Kind -1 after kind 1 moves both candidates from one set to the
  // other, so neither is assumed both ways.
  struct Step {
    int kind;
    bool a_true, a_false, b_true, b_false;
    int flags;
  } steps[] = {
      {1, true, false, true, false, 2},
      {-1, false, true, false, true, 1},
      {0, false, true, false, true, 1},  // "Don't Assume": the marks go, the assumptions stay
      {9, false, false, false, false, 0},
  };
  for (const Step& s : steps) {
    g_command = 0;
    // All four kinds empty the selection, kind 0 included, so it is made again for each step.
    g_marked_cands[a] = g_marked_cands[b] = 1;
    assume_marked(s.kind);
    EXPECT_EQ(assumed_true(a), s.a_true) << s.kind;
    EXPECT_EQ(assumed_false(a), s.a_false) << s.kind;
    EXPECT_EQ(assumed_true(b), s.b_true) << s.kind;
    EXPECT_EQ(assumed_false(b), s.b_false) << s.kind;
    EXPECT_EQ(g_assume_flags, s.flags) << s.kind;
    EXPECT_EQ(g_marked_cands[a], 0) << s.kind;
    EXPECT_EQ(g_marked_cands[b], 0) << s.kind;
    EXPECT_EQ(g_command, CMD_REEVAL) << s.kind;
  }
}

}  // namespace
