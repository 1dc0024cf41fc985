// The chain text a solver step keeps describes that step's own logic: pasted
// back onto the step's grid through the notation it is written in (a chain
// through the ribbon paste, a set solution through the set-list paste), it
// gives the step's result. A text that another step or path left behind is
// never taken.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/logic/step_history.h"
#include "engine/logic/step_solver.h"
#include "engine/model/cans.h"
#include "engine/model/clipboard_texts.h"
#include "engine/model/edit_ops.h"
#include "engine/model/hooks.h"
#include "engine/model/paste_notation.h"
#include "engine/model/path_logic.h"
#include "engine/model/paths.h"
#include "engine/model/results.h"
#include "engine/model/notation.h"
#include "engine/model/search_state.h"
#include "engine/view/grid_transform.h"
#include "tests/engine/solver_support.h"
#include "tests/support/long_chains.h"

using namespace solver;

namespace {

constexpr const char* kHard = "4...3.......6..8..........1....5..9..8....6...7.2........1.27..5.3....4.9........";

// One recorded step, copied out of the history before anything else posts.
struct Step {
  StepStatus status;
  std::vector<uint8_t> before, after;  // the grid the step starts from, and the next slot's
  SetBits truths, links;
};

class StepChainText : public SolverFixture {
 protected:
  // The solver window open on the loaded puzzle, at its first step with a
  // new, empty path.
  static void open_at_first_step() {
    g_solver_window_open = 1;
    set_step_index(0);
    g_path_count = 0;
    new_path(1);
  }

  // Solves the loaded puzzle with the solver window open; its steps.
  static std::vector<Step> solve(int method) {
    methodflag = method;
    open_at_first_step();
    step_solver(1);
    std::vector<Step> steps;
    for (int i = 0; i < g_step_total; i++) {
      Step s;
      s.status = g_step_statuses[i];
      s.before.assign(g_step_grids[i], g_step_grids[i] + NCANDS);
      s.after.assign(g_step_grids[i + 1], g_step_grids[i + 1] + NCANDS);
      s.truths = g_step_logic[i][0];
      s.links = g_step_logic[i][1];
      steps.push_back(s);
    }
    return steps;
  }

  // The grid of a step back in the cube, the model rebuilt on it.
  static void show_grid(const std::vector<uint8_t>& grid) {
    std::memcpy(g_cube, grid.data(), NCANDS);
    hook_rebuild_model();
    g_logic_mode = MODE_TRUTHS;
  }

  // Path 0 evaluated as the path display evaluates a pasted or drawn path;
  // its compact result as a step's result text holds it.
  static std::string evaluate() {
    make_path_lists(0, 1);
    eval_path(0, 1);
    g_stop = 1;
    char text[ELIM_TEXT_SIZE];
    elim_list_text(g_result_flags, text, ELIM_LIST_ELIMS | ELIM_LIST_ASSIGNS, sizeof text);
    return std::string(text).substr(0, sizeof(StepStatus::result_text) - 1);
  }

  // A step's grid written cell by cell, separated by spaces: a single digit
  // is the cell's placed digit, more digits its open candidates.
  static std::vector<uint8_t> step_grid(const std::string& cells) {
    std::vector<uint8_t> grid(NCANDS, CUBE_ELIMINATED);
    size_t at = 0;
    for (int cell = 0; cell < 81; cell++) {
      const size_t end = std::min(cells.find(' ', at), cells.size());
      if (end <= at) return {};
      const uint8_t state = end - at == 1 ? CUBE_VALUE : CUBE_OPEN;
      for (size_t i = at; i < end; i++) grid[static_cast<size_t>(cell * 9 + cells[i] - '1')] = state;
      at = end + 1;
    }
    return at > cells.size() ? grid : std::vector<uint8_t>{};
  }

  static std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }

  // Path 0 linked anew as the view links it in the automatic mode; its
  // result.
  static std::string relinked() {
    g_stop = 0;
    make_path_lists(0, 1);
    path_logic(0, 1);
    return trimmed(evaluate());
  }

  static bool is_set_solution(const std::string& text) { return text.find(" Truths = {") != std::string::npos; }

  // Pastes the text through the notation it is written in; false when the
  // paste stores nothing.
  static bool paste(const std::string& text) {
    return is_set_solution(text) ? paste_sets_text(text.c_str(), 0) == 1 : paste_ribbon_text(text.c_str()) == 1;
  }

  static bool same_sets(const SetBits& a, const SetBits& b) {
    for (int s = 0; s < VSET; s++)
      if (setbits_test(a, s) != setbits_test(b, s)) return false;
    return true;
  }
};

// ---- Every step of a solve -------------------------------------------------------------

struct SolveCase {
  const char* what;
  int puzzle;  // -1 the hard puzzle, else its line in the top list
  int method;  // 0 native, 1 whips, 2 ribbons, 3 permutation strings
};

TEST_F(StepChainText, EveryStepsChainPastesBackToItsOwnResult) {
  const std::vector<std::string> top = oracle::puzzles_of("magictour_top1465.txt", 5);
  ASSERT_EQ(top.size(), 5u);
  const SolveCase cases[] = {
      {"native, the hard puzzle", -1, 0}, {"native, top 2", 1, 0},  {"native, top 3", 2, 0},
      {"native, top 4", 3, 0},           {"native, top 5", 4, 0},   {"whips, top 4", 3, 1},
      {"whips, top 5", 4, 1},            {"ribbons, the hard puzzle", -1, 2},
      {"permutation strings, top 2", 1, 3},
  };
  for (const SolveCase& c : cases) {
    SCOPED_TRACE(c.what);
    load(c.puzzle < 0 ? kHard : top[static_cast<size_t>(c.puzzle)]);
    const std::vector<Step> steps = solve(c.method);
    ASSERT_GT(steps.size(), 2u);
    EXPECT_EQ(steps.back().status.status_bits, 2) << steps.back().status.status_line;  // solved

    int checked = 0;
    for (size_t i = 0; i < steps.size(); i++) {
      const Step& s = steps[i];
      const std::string text = s.status.chain_text;
      SCOPED_TRACE(std::to_string(i) + ". " + s.status.status_line + " " + text);
      // One line, as the solution list and the dump file print it.
      EXPECT_EQ(text.find('\n'), std::string::npos);
      if (s.status.status_bits & 1) {
        EXPECT_EQ(text, "Single assignments");
        continue;
      }
      if (s.status.status_bits & 2) {
        EXPECT_EQ(text, "");  // the final grid has no logic of its own
        continue;
      }
      ASSERT_GT(s.status.truths, 0);
      checked++;

      // Pasted on the step's grid: the step's truths, and its result.
      show_grid(s.before);
      ASSERT_TRUE(paste(text)) << gui_record_snapshot().all_logs();
      EXPECT_TRUE(same_sets(*path_truths(0), s.truths));
      const std::string result = evaluate();
      // Whips eliminate only their target, a part of what their truths give;
      // the other methods apply the whole result of their logic.
      if (c.method != 1) {
        EXPECT_EQ(result, s.status.result_text);
      }
      // Every candidate the step removed, the pasted logic removes.
      for (int k = 0; k < NCANDS; k++) {
        if ((s.before[k] & CUBE_OPEN) && !(s.after[k] & CUBE_OPEN)) {
          EXPECT_TRUE(g_result_flags[k] & (RESULT_ELIM | RESULT_INNER_ELIM)) << "candidate " << k;
        }
      }
    }
    EXPECT_GT(checked, 3);
  }
}

// Chains of ten truths and more, as the native solve wrote them on the top
// list's puzzles: the solve applies their target alone, without evaluating
// them. Pasted back on the step's grid, the truths of some are too many to link
// in full (their links are only marked), and the target that heads the text
// joins the linking; others prove more than their target (the help says so),
// and all they prove is true in the puzzle's solution.
TEST_F(StepChainText, ALongChainPastesBackToItsTargetOrToMoreThatIsTrue) {
  struct Row {
    const char* what;
    const char* puzzle;
    const char* grid;    // the step's grid, cell by cell: a placed digit, or the open candidates
    const char* text;    // the step's chain text
    const char* result;  // the step's result
    const char* pasted;  // what the pasted chain shows
  };
  const char* kTop77 = "7.....4...2..7..8...3..8..9...5..3...6..2..9...1..7..6...3..9...3..4..6...9..1..5";
  const char* kTop132 = ".1..3..6.8..................63.9....7..8..4......1.5...9.....1.2..7........5..7..";
  const char* kTop197 = "2..7..1......5..9...1..4..3......8......4..6...9..6..27..5..6...5..7..3...6..3..1";
  const Row rows[] = {
      {"top 77, step 13", kTop77,
       kTop77Step13Grid,
       kTop77Step13Chain,
       "r5c1<>8", "r5c1<>8"},
      {"top 77, step 17", kTop77,
       "7 1589 568 269 13569 2359 4 125 123 159 2 456 149 7 345 156 8 13 1456 145 3 1246 156 8 2567 257 9 "
       "2489 4789 2478 5 1689 69 3 1247 12478 35 6 457 18 2 34 1578 9 1478 234589 4589 1 489 39 7 258 245 6 "
       "12568 1578 25678 3 568 256 9 1247 12478 1258 3 2578 2789 4 259 1278 6 1278 2468 478 9 2678 68 1 278 3 5",
       "r1c5 <> 5 =  3c5{r1,-,r6} - r5c6{n3,-,n4} - r2c6{n4,n5,n3} - r2c9{n3,-,n1} - 1r1{c89,c5,c2} - "
       "9b1{a2,-,a4} - r2c4{n9,n1,n4} - 4c3{r2,r5,r4} - 4r6{c12,c4,c8} - 5c8{r6,r1,r3} - r3c2{n5,n1,n4} - "
       "r3c1{n4,n15,n6} - 6c3{r12,-,r7} - 2c3{r7,r4,r8} - 7c3{r8,r47,r5} - r5c9{n7,n14,n8} - "
       "r5c4{n8,-,n1} - 1r4{c5,c9,c8} - 7c8{r4,r3,r7} - r8c9{n7,n128,-}",
       "r1c5<>5", "r1c5<>5"},
      {"top 77, step 22", kTop77,
       "7 1589 68 269 1369 2359 4 125 123 159 2 456 149 7 345 156 8 13 1456 145 3 124 156 8 267 257 9 "
       "2489 4789 247 5 1689 69 3 1247 12478 35 6 457 18 2 34 1578 9 1478 234589 4589 1 489 39 7 258 245 6 "
       "12568 178 25678 3 568 256 9 1247 12478 1258 3 2578 2789 4 259 1278 6 1278 2468 478 9 2678 68 1 278 3 5",
       "r2c3 <> 5 =  5c2{r13,-,r6} - r5c1{n5,-,n3} - r5c6{n3,-,n4} - r2c6{n4,n5,n3} - r2c9{n3,-,n1} - "
       "r2c1{n1,n5,n9} - 9c2{r1,r6,r4} - 4c2{r4,r6,r39} : 4c3{r2,r5,r4} : 7b4{a3,a2,a6} : "
       "r5c9{n7,n14,n8} : r6c7{n8,n5,n2} : 2r4{c89,c3,c1} : 2r9{c1,c7,c4} : 7c4{r9,-,r8} : "
       "8c4{r8,r59,r6} : 8r4{c5,c129,-}",
       "r2c3<>5", "r2c3<>5"},
      {"top 77, step 14", kTop77,
       "7 1589 568 1269 13569 2359 4 125 123 159 2 456 149 7 345 156 8 13 1456 145 3 1246 156 8 12567 1257 9 "
       "2489 4789 2478 5 1689 69 3 1247 12478 35 6 457 18 2 34 1578 9 1478 234589 4589 1 489 39 7 258 245 6 "
       "12568 1578 25678 3 568 256 9 1247 12478 1258 3 2578 2789 4 259 1278 6 1278 2468 478 9 2678 68 1 278 3 5",
       "r3c7 <> 1 =  r2c9{n1,-,n3} - r1c9{n3,n1,n2} - r1c8{n2,n1,n5} - r2c7{n5,n1,n6} - r2c3{n6,-,n45} : "
       "r3c2{n45,n1,n45} : r3c1{n45,n1,n6} : r3c5{n6,n1,n5} - r2c6{n5,n3,n4} - r5c6{n4,-,n3} - "
       "r5c1{n3,-,n5} - 5r8{c1,c3,c6} - 9r8{c6,-,c4} - 7c4{r8,-,r9} - r9c2{n7,n4,n8} - r6c2{n8,n45,n9} - "
       "r6c5{n9,n3,-}",
       "r3c7<>1", "r3c78<>1"},
      {"top 132, step 30", kTop132,
       kTop132Step30Grid,
       kTop132Step30Chain,
       "r5c5<>2", "r5c56<>2, r5c3<>9, r6c8<>9"},
      {"top 132, step 28", kTop132,
       "459 1 2459 249 3 2458 289 6 7 8 23457 24569 12469 2457 2456 1239 2345 123459 369 23457 2469 12469 2457 "
       "24568 12389 2458 1234589 15 6 3 24 9 2457 128 278 28 7 25 1259 8 256 236 4 39 1369 49 248 2489 236 1 "
       "2367 5 2379 236 456 9 7 236 2468 2346 268 1 2458 2 3458 14568 7 468 19 3689 34589 34589 136 348 1468 5 "
       "2468 19 7 2348 23489",
       "r2c4 <> 4 =  4r4{c4,-,c6} - 5r4{c6,-,c1} - 1c1{r4,-,r9} - 1c3{r89,-,r5} - 1b6{a6,-,a1} - "
       "1r2{c7,c4,c9} - 1r3{c79,-,c4} - 9c4{r3,r2,r1} - r1c1{n9,n5,n4} - r7c1{n4,n5,n6} - 6c4{r7,r23,r6} - "
       "3c4{r6,-,r7} - r7c6{n3,n46,n2} - r7c7{n2,n6,n8} - r1c7{n8,n9,n2} - r1c3{n2,n49,n5} - "
       "5c2{r23,r5,r8} - 3b7{a5,a7,a8} - 4c2{r9,r238,r6} - 8c2{r6,r89,-}",
       "r2c4<>4", "r23c4<>4"},
      {"top 197, step 25", kTop197,
       "2 34689 3458 7 369 89 1 48 456 3468 3468 378 123 5 128 24 9 467 589 679 1 289 26 4 257 2578 3 346 "
       "1346 2457 1239 1239 57 8 14 4579 138 1238 2578 12389 4 57 39 6 579 3458 13478 9 138 138 6 3457 1457 2 "
       "7 13489 348 5 189 1289 6 24 48 14 5 248 6 7 128 249 3 489 89 289 6 4 289 3 57 57 1",
       "r5c1 <> 3 =  r5c7{n3,-,n9} - 9r4{c9,-,c45} : 3r4{c45,c12,c45} : 2r4{c45,-,c3} : 2r5{c23,-,c4} : "
       "1r5{c4,c1,c2} : 8r5{c2,c14,c3} : r8c3{n8,n2,n4} : r8c7{n4,n9,n2} : 2r2{c7,c4,c6} : 2r7{c6,c8,-}",
       "r5c1<>3", "r5c12<>3"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const std::vector<uint8_t> solution = oracle::solution_of(r.puzzle);
    ASSERT_EQ(solution.size(), 81u);
    const std::vector<uint8_t> grid = step_grid(r.grid);
    ASSERT_EQ(grid.size(), static_cast<size_t>(NCANDS));
    const std::string text = r.text;
    const int target = oracle::cand(text[1] - '1', text[3] - '1', text[8] - '1');
    for (const bool nrczt : {false, true}) {
      SCOPED_TRACE(nrczt ? "nrczt" : "ribbon");
      show_grid(grid);
      ASSERT_EQ(nrczt ? paste_nrczt_text(r.text) : paste_ribbon_text(r.text), 1) << all_logs();
      EXPECT_EQ(trimmed(evaluate()), r.pasted);
      EXPECT_TRUE(g_result_flags[target] & RESULT_ELIM) << r.result;
      for (int k = 0; k < NCANDS; k++) {
        const bool solution_digit = solution[static_cast<size_t>(k / 9)] == k % 9 + 1;
        if (g_result_flags[k] & (RESULT_ELIM | RESULT_INNER_ELIM)) {
          EXPECT_FALSE(solution_digit) << "candidate " << k << " removed";
        }
        if (g_result_flags[k] & RESULT_ASSIGN) {
          EXPECT_TRUE(solution_digit) << "candidate " << k << " placed";
        }
      }
    }
  }
}

// The grid of step 13 of the native solve of top 77, and the long chain the
// solve wrote for it.
constexpr const char* kStep13Grid =
    "7 1589 568 1269 13569 2359 4 125 123 159 2 456 149 7 345 156 8 13 1456 145 3 1246 156 8 12567 1257 9 "
    "2489 4789 2478 5 1689 69 3 1247 12478 358 6 457 18 2 34 1578 9 1478 234589 4589 1 489 39 7 258 245 6 "
    "12568 1578 25678 3 568 256 9 1247 12478 1258 3 2578 2789 4 259 1278 6 1278 2468 478 9 2678 68 1 278 3 5";
constexpr const char* kStep13Chain =
    "r5c1 <> 8 =  3c1{r5,-,r6} - 3c5{r6,-,r1} - 3c6{r12,-,r5} - 4b5{a6,-,a7} - 8b5{a7,a4,a2} - "
    "1c5{r4,r1,r3} - r2c4{n1,n4,n9} - 9r1{c456,-,c2} - r6c2{n9,n48,n5} - r3c2{n5,n1,n4} - "
    "r4c2{n4,n89,n7} - r9c2{n7,n4,n8} - 8r7{c123,c5,c9} - 4r7{c9,-,c8} - 7c8{r7,r4,r3} - "
    "5c8{r3,r6,r1} - 5b2{a23,a8,a6} - r2c1{n5,n9,n1} - r2c7{n1,n5,n6} - r2c3{n6,n45,-}";

// Two long chains of one grid (top 77, steps 13 and 14 of the native solve),
// each pasted and posted as a step: the first, shown again from the history
// after the second took the edit buffer, is linked anew (as a switch to the
// automatic mode links it) with its own target and proves it.
TEST_F(StepChainText, ALongChainShownAgainFromTheHistoryLinksWithItsOwnTarget) {
  const std::vector<uint8_t> grid = step_grid(kStep13Grid);
  ASSERT_EQ(grid.size(), static_cast<size_t>(NCANDS));
  const char* chains[2] = {
      kStep13Chain,
      "r3c7 <> 1 =  r2c9{n1,-,n3} - r1c9{n3,n1,n2} - r1c8{n2,n1,n5} - r2c7{n5,n1,n6} - r2c3{n6,-,n45} : "
      "r3c2{n45,n1,n45} : r3c1{n45,n1,n6} : r3c5{n6,n1,n5} - r2c6{n5,n3,n4} - r5c6{n4,-,n3} - "
      "r5c1{n3,-,n5} - 5r8{c1,c3,c6} - 9r8{c6,-,c4} - 7c4{r8,-,r9} - r9c2{n7,n4,n8} - r6c2{n8,n45,n9} - "
      "r6c5{n9,n3,-}",
  };
  show_grid(grid);
  open_at_first_step();
  std::string results[2];
  for (int i = 0; i < 2; i++) {
    ASSERT_EQ(paste_ribbon_text(chains[i]), 1) << all_logs();
    if (i == 0) {
      ASSERT_TRUE(g_paths[0].flags & PF_MARKED_ONLY);
    }
    results[i] = trimmed(evaluate());
    ASSERT_TRUE(post_step(nullptr, 0, 0));
  }
  EXPECT_EQ(results[0], "r5c1<>8");
  goto_step(0);
  ASSERT_TRUE(same_sets(*path_truths(0), g_step_logic[0][0]));
  EXPECT_EQ(relinked(), results[0]);
}

// A long chain moved with the grid keeps its order and its target: pasted,
// then transposed with the grid, and linked anew as in the automatic mode, it
// proves the transposed target.
TEST_F(StepChainText, ATransposedLongChainLinksWithItsMovedTarget) {
  show_grid(step_grid(kStep13Grid));
  ASSERT_EQ(paste_ribbon_text(kStep13Chain), 1) << all_logs();
  ASSERT_TRUE(g_paths[0].flags & PF_MARKED_ONLY);
  ASSERT_EQ(relinked(), "r5c1<>8");
  transpose_grid();
  hook_rebuild_model();
  EXPECT_TRUE(g_paths[0].flags & PF_ORDERED);
  EXPECT_EQ(relinked(), "r1c5<>8");
}

// A solve that finds no path for the rest: its last step carries no text.
TEST_F(StepChainText, TheNoPathStepCarriesNoText) {
  // The solved grid with a unique rectangle of 4 and 8 opened (two
  // solutions) and two more cells that singles fill.
  std::string puzzle = oracle::kSolved;
  for (int cell : {1 * 9 + 7, 1 * 9 + 8, 6 * 9 + 7, 6 * 9 + 8, 4 * 9 + 4, 0 * 9 + 0}) puzzle[cell] = '.';
  load(puzzle);
  const std::vector<Step> steps = solve(0);
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_STREQ(steps[0].status.chain_text, "Single assignments");
  EXPECT_STREQ(steps[1].status.status_line, "path[0] No Path.... ");
  EXPECT_STREQ(steps[1].status.chain_text, "");
}

// ---- Logic that no chain search wrote --------------------------------------------------

// The user draws each step's logic of a solve as a path of their own and
// applies it: the step's text is the set solution of the drawn truths and
// links (not the chain the solve left, nor the slot's emptied text), and it
// pastes back to the same truths, links and result.
TEST_F(StepChainText, AnAppliedPathOfTheUsersCarriesItsSetSolution) {
  load(kHard);
  const std::vector<Step> steps = solve(0);
  ASSERT_NE(g_found_chain_text[0], 0);  // the last chain of the solve is still there
  int checked = 0;
  for (size_t i = 0; i < steps.size(); i++) {
    const Step& s = steps[i];
    if (s.status.status_bits != 0 || s.status.truths == 0) continue;
    SCOPED_TRACE(std::to_string(i) + ". " + s.status.status_line);
    show_grid(s.before);
    set_step_index(0);
    g_path_count = 0;
    new_path(1);
    *g_cur_truths = s.truths;
    *g_cur_links = s.links;
    const std::string drawn = evaluate();
    ASSERT_FALSE(drawn.empty());
    // The record's result text is left from another path.
    std::strcpy(g_path_result_texts[0], "r9c789<>5");
    apply_path_step(0);

    EXPECT_STREQ(g_step_statuses[0].result_text, s.status.result_text);
    const std::string text = g_step_statuses[0].chain_text;
    ASSERT_TRUE(is_set_solution(text)) << text;
    EXPECT_EQ(text.find('\n'), std::string::npos) << text;
    show_grid(s.before);
    ASSERT_TRUE(paste_sets_text(text.c_str(), 0)) << text;
    EXPECT_TRUE(same_sets(*path_truths(0), s.truths)) << text;
    SetBits links = s.links;
    for (int k = 0; k < VSET; k++)
      if (setbits_test(s.truths, k)) setbits_clear(links, k);
    EXPECT_TRUE(same_sets(*path_links(0), links)) << text;
    EXPECT_EQ(evaluate(), drawn) << text;
    checked++;
  }
  EXPECT_GT(checked, 10);
}

// A record that held another chain before: its text is not the new path's.
TEST_F(StepChainText, AChainTextIsTakenOnlyForTheTruthsItWasWrittenFor) {
  load(kHard);
  open_at_first_step();
  // Path 0's record keeps a chain of row 7's 5s; the path now holds the
  // cell r1c2 instead.
  std::strcpy(g_path_chain_texts[0], "r9c9 <> 5 =  5r7{c89,-,-}");
  std::strcpy(g_found_chain_text, "r9c9 <> 5 =  5r7{c89,-,-}");
  setbits_zero(g_path_chain_sets[0]);
  setbits_set(g_path_chain_sets[0], oracle::rset(6, 4));
  setbits_set(*g_cur_truths, oracle::nset(0, 1));
  make_path_lists(0, 1);
  name_logic("Cell");
  fill_step_status(0, 0);
  EXPECT_EQ(std::string(g_step_status.chain_text).find("5r7"), std::string::npos) << g_step_status.chain_text;
  EXPECT_NE(std::string(g_step_status.chain_text).find("1 Truths = {1N2}"), std::string::npos)
      << g_step_status.chain_text;

  // With the chain's own truths back the chain is its text.
  setbits_zero(*g_cur_truths);
  setbits_set(*g_cur_truths, oracle::rset(6, 4));
  fill_step_status(0, 0);
  EXPECT_STREQ(g_step_status.chain_text, "r9c9 <> 5 =  5r7{c89,-,-}");
}

// A found chain's text stands for its truths with the links the search's
// evaluation gave them: a link added or taken away by hand makes the path
// other logic, whose text is its set solution; with the chain's own links
// back the chain's text is taken again.
TEST_F(StepChainText, AChainTextIsTakenOnlyForTheLinksItWasWrittenFor) {
  load(kHard);
  open_at_first_step();
  step_solver(0);  // a find: its first path is step 0
  ASSERT_GT(g_path_count, 0);
  const std::string chain = g_path_chain_texts[0];
  ASSERT_FALSE(chain.empty());
  ASSERT_FALSE(is_set_solution(chain)) << chain;
  g_cur_path = 0;
  point_at_path(0);
  fill_step_status(0, 0);
  ASSERT_EQ(g_step_status.chain_text, chain);

  const SetBits truths = *path_truths(0), links = *path_links(0);
  int own_link = -1, other = -1;
  for (int s = 0; s < VSET; s++) {
    if (setbits_test(links, s) && own_link < 0) own_link = s;
    if (!setbits_test(links, s) && !setbits_test(truths, s) && set_open_count(s) > 0 && other < 0) other = s;
  }
  ASSERT_GE(own_link, 0);
  ASSERT_GE(other, 0);
  struct Edit {
    const char* what;
    int set;
    bool add;
  } edits[] = {{"a link added", other, true}, {"one of its links taken away", own_link, false}};
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.what);
    if (e.add)
      setbits_set(*path_links(0), e.set);
    else
      setbits_clear(*path_links(0), e.set);
    fill_step_status(0, 0);
    const std::string text = g_step_status.chain_text;
    EXPECT_TRUE(is_set_solution(text)) << text;
    const std::string links_part = text.substr(text.find(" Links = {") + 1);
    EXPECT_EQ(links_part.find(link_name_dig(static_cast<uint32_t>(e.set))) != std::string::npos, e.add) << text;
    *path_links(0) = links;
    fill_step_status(0, 0);
    EXPECT_EQ(g_step_status.chain_text, chain);
  }
}

}  // namespace
