// The chain text a solver step keeps describes that step's own logic: pasted
// back onto the step's grid through the notation it is written in (a chain
// through the ribbon paste, a set solution through the set-list paste), it
// gives the step's result. A text that another step or path left behind is
// never taken.
#include <gtest/gtest.h>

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
#include "engine/model/paths.h"
#include "engine/model/results.h"
#include "engine/model/notation.h"
#include "engine/model/search_state.h"
#include "tests/engine/solver_support.h"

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
