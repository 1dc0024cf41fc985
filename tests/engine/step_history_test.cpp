#include "engine/logic/step_history.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/model/clipboard_texts.h"
#include "engine/model/edit_ops.h"
#include "engine/model/results.h"
#include "engine/model/hooks.h"
#include "engine/model/puzzle_file.h"
#include "engine/view/engine_main.h"
#include "platform/clock.h"
#include "platform/engine_thread.h"
#include "platform/model_lock.h"
#include "support/gui_recorder.h"
#include "tests/engine/solver_support.h"
#include "tests/support/engine_waits.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

using namespace solver;

namespace {

constexpr const char* kPuzzle = "4...3.......6..8..........1....5..9..8....6...7.2........1.27..5.3....4.9........";

class StepHistory : public SolverFixture {
 protected:
  void SetUp() override {
    SolverFixture::SetUp();
    load(kPuzzle);
    g_solver_window_open = 1;
    set_step_index(0);
    g_path_count = 0;
    new_path(1);
  }

  // Removes the k-th open candidate from the cube (a change of the grid).
  static void change_grid(int k) {
    for (int c = 0; c < NCANDS; c++) {
      if (g_cube[c] == CUBE_OPEN && k-- == 0) {
        g_cube[c] = CUBE_ELIMINATED;
        return;
      }
    }
  }

  // Path 0 (the current path) with the one truth, named.
  static void logic(int truth, const char* name) {
    setbits_zero(*g_cur_truths);
    setbits_zero(*g_cur_links);
    setbits_set(*g_cur_truths, truth);
    g_paths[g_cur_path].base_count = 1;
    name_logic(name);
  }

  static std::vector<uint8_t> cube() { return std::vector<uint8_t>(g_cube, g_cube + NCANDS); }
};

// ---- The compact elimination list ------------------------------------------------

struct ListCase {
  const char* what;
  std::vector<std::pair<int, uint8_t>> marks;  // candidate, mark
  int flags;
  const char* text;
  int count;
};

TEST_F(StepHistory, ElimListGroupsRowsColumnsAndCells) {
  oracle::load_puzzle(std::string(81, '.'));  // every candidate open
  using oracle::cand;
  const ListCase cases[] = {
      {"one elimination", {{cand(0, 1, 2), 1}}, 3, "r1c2<>3  ", 1},
      {"a row group", {{cand(0, 1, 2), 1}, {cand(0, 4, 2), 2}}, 3, "r1c25<>3  ", 2},
      {"a column group", {{cand(0, 2, 3), 1}, {cand(1, 2, 3), 1}}, 3, "r12c3<>4  ", 2},
      {"a cell group", {{cand(0, 1, 2), 1}, {cand(0, 1, 3), 1}}, 3, "r1c2<>34  ", 2},
      {"an assignment", {{cand(0, 1, 3), 4}}, 3, "r1c2=4  ", 1},
      {"eliminations, then assignments",
       {{cand(4, 4, 6), 4}, {cand(0, 1, 2), 1}},
       3,
       "r1c2<>3, r5c5=7  ",
       2},
      {"assignments left out", {{cand(4, 4, 6), 4}, {cand(0, 1, 2), 1}}, 1, "r1c2<>3  ", 1},
      // The largest group first; on a tie the lowest group number (the row
      // group of r1c1<>1 before its column and cell groups).
      {"largest group first",
       {{cand(0, 0, 0), 1}, {cand(3, 5, 8), 1}, {cand(4, 5, 8), 1}, {cand(5, 5, 8), 1}},
       3,
       "r456c6<>9, r1c1<>1  ",
       4},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.what);
    uint8_t marks[NCANDS] = {};
    for (auto [k, m] : c.marks) marks[k] = m;
    char out[ELIM_TEXT_SIZE];
    EXPECT_EQ(elim_list_text(marks, out, c.flags, sizeof out), c.count);
    EXPECT_STREQ(out, c.text);
  }

  // Candidates that are not open do not count.
  uint8_t marks[NCANDS] = {};
  marks[cand(0, 1, 2)] = 1;
  g_cube[cand(0, 1, 2)] = CUBE_ELIMINATED;
  char out[64];
  EXPECT_EQ(elim_list_text(marks, out, 3, sizeof out), 0);
  EXPECT_STREQ(out, "");
}

TEST_F(StepHistory, ElimListWrapsLongListsAndStaysInItsBuffer) {
  oracle::load_puzzle(std::string(81, '.'));
  uint8_t marks[NCANDS] = {};
  // One elimination in each cell of the first row and the first column, of
  // different digits: no two share a group.
  for (int i = 0; i < 9; i++) marks[oracle::cand(0, i, i)] = 1;
  for (int i = 1; i < 9; i++) marks[oracle::cand(i, 0, i % 8 + 1)] = 1;
  marks[oracle::cand(8, 8, 0)] = 4;
  char out[ELIM_TEXT_SIZE];
  EXPECT_EQ(elim_list_text(marks, out, 7, sizeof out), 18);
  const std::string text = out;
  ASSERT_EQ(text.back(), '\n');
  // Every line but the last ends after more than 65 characters (the groups
  // here are 9 characters long); the next starts with five spaces.
  size_t start = 0;
  std::vector<std::string> lines;
  for (size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', start)) {
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0].size(), 72u) << text;
  for (size_t i = 1; i < lines.size(); i++) EXPECT_EQ(lines[i].rfind("     ", 0), 0u) << lines[i];
  // More than five eliminations: the assignment starts a line of its own.
  EXPECT_EQ(lines.back(), "     r9c9=1  ");
  EXPECT_EQ(text.find(','), text.find("r1c1<>1") + 7);

  // Without wrapping one line; a small buffer takes what fits.
  EXPECT_EQ(elim_list_text(marks, out, 3, sizeof out), 18);
  EXPECT_EQ(std::string(out).find('\n'), std::string::npos);
  char small[12];
  std::memset(small, 'x', sizeof small);
  EXPECT_EQ(elim_list_text(marks, small, 3, sizeof small), 18);
  EXPECT_EQ(std::strlen(small), sizeof small - 1);
}

// ---- The history --------------------------------------------------------------------

TEST_F(StepHistory, ThreePostedStepsAreBrowsedBackAndForth) {
  std::vector<std::vector<uint8_t>> grids;
  for (int i = 0; i < 3; i++) {
    change_grid(i);
    logic(oracle::nset(i, i), ("Step " + std::to_string(i)).c_str());
    grids.push_back(cube());
    ASSERT_TRUE(post_step(nullptr, 0, 0));
  }
  EXPECT_EQ(g_step_cursor, 3);
  EXPECT_EQ(g_step_last, 3);
  EXPECT_EQ(g_step_total, 3);
  EXPECT_EQ(g_path_count, 1);  // the post restarts the edit buffer
  EXPECT_EQ(g_paths[0].base_count, 0);
  change_grid(5);
  const std::vector<uint8_t> present = cube();

  prev_solver_step();
  prev_solver_step();
  EXPECT_EQ(g_step_shown, 1);
  EXPECT_EQ(cube(), grids[1]);
  EXPECT_TRUE(setbits_test(*g_cur_truths, oracle::nset(1, 1)));
  EXPECT_EQ(g_cur_path, 0);
  EXPECT_STREQ(g_step_status.status_line, "path[1] Step 1. ");
  EXPECT_EQ(same_as_step_logic(2), 1);

  next_solver_step();
  EXPECT_EQ(g_step_shown, 2);
  EXPECT_EQ(cube(), grids[2]);
  EXPECT_TRUE(setbits_test(*g_cur_truths, oracle::nset(2, 2)));

  // The grid after the last step (saved by the first step back), no logic,
  // an empty status.
  goto_step(3);
  EXPECT_EQ(g_step_shown, 3);
  EXPECT_EQ(cube(), present);
  SetBits none{};
  EXPECT_EQ(std::memcmp(g_cur_truths, &none, sizeof none), 0);
  EXPECT_EQ(g_step_status.status_line[0], 0);
  EXPECT_EQ(g_paths[0].base_count, 0);
  EXPECT_TRUE(gui_record_snapshot().called("solver_report(1,0)"));

  // At step 0 a step back does nothing.
  goto_step(0);
  EXPECT_EQ(cube(), grids[0]);
  prev_solver_step();
  EXPECT_EQ(g_step_shown, 0);
  EXPECT_EQ(cube(), grids[0]);

  // Posting while step 1 is shown drops the steps after it.
  goto_step(1);
  logic(oracle::rset(4, 4), "Other");
  ASSERT_TRUE(post_step(nullptr, 0, 0));
  EXPECT_EQ(g_step_total, 2);
  EXPECT_EQ(g_step_last, 2);
  EXPECT_STREQ(g_step_statuses[1].status_line, "path[1] Other. ");

  // The fetched logic compares the same way.
  g_step_cursor = 1;
  fetch_step_logic();
  EXPECT_EQ(same_as_fetched_logic(1), 0);  // path 0 was emptied by the post
  setbits_set(*g_cur_truths, oracle::rset(4, 4));
  EXPECT_EQ(same_as_fetched_logic(1), 1);
}

// The values and open candidates of a grid, counted here.
std::pair<int, int> counts_of(const uint8_t* grid) {
  int values = 0, cands = 0;
  for (int k = 0; k < NCANDS; k++) {
    if (grid[k] == CUBE_VALUE)
      values++;
    else if (cube_open(grid[k]))
      cands++;
  }
  return {values, cands};
}

std::pair<int, int> counts_of_slot(int i) { return {g_step_statuses[i].placed, g_step_statuses[i].open_cands}; }

// Each slot's status carries its own index and the counts of the grid kept
// with it, whatever the live status or the engine's counters held: the steps
// posted while the engine's counters lag behind the grid (a change not yet
// renumbered), the grid after a final step (once numbered as that step),
// and the grid after an applied path.
TEST_F(StepHistory, EachSlotCarriesItsOwnIndexAndTheCountsOfItsGrid) {
  for (int i = 0; i < 3; i++) {
    change_grid(i);  // g_inode still counts the grid before
    logic(oracle::nset(i, i), ("Step " + std::to_string(i)).c_str());
    ASSERT_TRUE(post_step(nullptr, 0, 0));
  }
  change_grid(4);
  ASSERT_TRUE(post_step("Solution", PF_FINAL_STEP, 1));
  ASSERT_EQ(g_step_total, 4);
  for (int i = 0; i <= 4; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(g_step_statuses[i].step_index, i);
    EXPECT_EQ(counts_of_slot(i), counts_of(g_step_grids[i]));
  }
  // The grid after the final step is a grid, not that step again.
  EXPECT_EQ(g_step_statuses[4].status_line[0], 0);
  EXPECT_EQ(g_step_statuses[4].status_bits, 0);

  // A path applied while step 1 is shown: step 1 is the path, step 2 the
  // grid it leaves, counted after the change.
  goto_step(1);
  oracle::rebuild();
  g_path_count = 1;
  g_cur_path = 0;
  std::memset(g_result_flags, 0, NCANDS);
  g_result_flags[g_can_cand[0]] = RESULT_ELIM;
  const std::pair<int, int> before = counts_of(g_cube);
  apply_path_step(0);
  EXPECT_EQ(g_step_total, 2);
  EXPECT_EQ(g_step_shown, 2);
  EXPECT_EQ(counts_of_slot(1), before);
  EXPECT_EQ(g_step_statuses[2].step_index, 2);
  EXPECT_EQ(counts_of_slot(2), std::make_pair(before.first, before.second - 1));
  EXPECT_EQ(std::memcmp(g_step_grids[2], g_cube, NCANDS), 0);

  // Saved again at the last step (the first step back), the slot keeps its
  // own index and counts, whatever status is live.
  g_step_status.step_index = 1;
  g_step_status.open_cands = 999;
  prev_solver_step();
  EXPECT_EQ(g_step_statuses[2].step_index, 2);
  EXPECT_EQ(counts_of_slot(2), counts_of(g_step_grids[2]));
}

// A find's first path, posted as step 0 of an empty history: the grid after
// it is the grid as it stands (the find applied nothing), not a grid an
// earlier solve left in that slot; showing the list's last line keeps it.
TEST_F(StepHistory, AFindsFirstPathLeavesThePresentGridAfterIt) {
  // An earlier history on another grid.
  for (int i = 0; i < 3; i++) {
    change_grid(i);
    logic(oracle::nset(i, i), "Earlier");
    ASSERT_TRUE(post_step(nullptr, 0, 0));
  }
  ASSERT_TRUE(save_grid_step());
  // A new grid, and a find's first path in it.
  load("7.8...3.....2.1...5.........4.....263...8.......1...9..9.6....4....7.5...........");
  set_step_index(0);
  ASSERT_TRUE(save_grid_step());
  const std::vector<uint8_t> present = cube();
  logic(oracle::nset(0, 0), "Found");
  post_first_found_path(0);
  EXPECT_EQ(g_step_total, 1);
  EXPECT_EQ(g_step_shown, 0);
  EXPECT_EQ(std::vector<uint8_t>(g_step_grids[1], g_step_grids[1] + NCANDS), present);
  EXPECT_EQ(g_step_statuses[1].step_index, 1);
  EXPECT_EQ(counts_of_slot(1), counts_of(present.data()));
  goto_step(1);
  EXPECT_EQ(cube(), present);
}

TEST_F(StepHistory, StatusLinesOfPostedAndAppliedSteps) {
  // A whip of four truths.
  methodflag = 1;
  g_cur_path = 0;
  LogicPath& p = g_paths[0];
  p.base_count = 4;
  p.solve_counts[1] = 3;
  p.search_letter = 'x';
  name_logic("Whip[4]");
  // The chain text the search wrote for the path's four truths.
  for (int k = 0; k < 4; k++) setbits_set(*g_cur_truths, oracle::rset(k, 4));
  std::strcpy(g_path_chain_texts[0], "r1c1 <> 5 = chain");
  g_path_chain_sets[0] = *g_cur_truths;
  fill_step_status(0, 7);
  EXPECT_STREQ(g_step_status.status_line, "whip[4] Whip[4]. ");
  EXPECT_STREQ(g_step_status.chain_text, "r1c1 <> 5 = chain");
  EXPECT_EQ(g_step_status.truths, 4);
  EXPECT_EQ(g_step_status.reduced_links, 3);
  EXPECT_EQ(g_step_status.step_index, 7);
  EXPECT_EQ(g_step_status.search_letter, 'x');
  EXPECT_EQ(g_step_status.placed, g_placed_count);
  EXPECT_EQ(g_step_status.open_cands, g_inode);
  fill_step_status(0, -1);
  EXPECT_EQ(g_step_status.step_index, 7);

  // Singles and final steps count one truth and none.
  p.flags = PF_SINGLES_STEP;
  fill_step_status(0, 0);
  EXPECT_EQ(g_step_status.status_bits, 1);
  EXPECT_EQ(g_step_status.truths, 1);
  p.flags = PF_FINAL_STEP;
  fill_step_status(0, 0);
  EXPECT_EQ(g_step_status.status_bits, 2);
  EXPECT_EQ(g_step_status.truths, 0);

  // "Apply Path" on a path past the listed ones.
  methodflag = 0;
  g_path_count = 151;
  g_cur_path = 150;
  g_paths[150].base_count = 7;
  g_paths[150].flags = 0;
  std::memset(g_result_flags, 0, NCANDS);
  apply_path_step(0);
  EXPECT_STREQ(g_step_statuses[0].status_line, "path[7] *** ");
  EXPECT_STREQ(g_step_statuses[0].chain_text, " *** ");
  EXPECT_STREQ(g_step_statuses[0].result_text, " *** ");
  EXPECT_EQ(g_step_total, 1);
  EXPECT_EQ(g_path_count, 1);

  // A listed path takes its name and chain text; its result text is what it
  // applies, not the text its record kept from another path.
  g_path_count = 3;
  g_cur_path = 2;
  g_paths[2].base_count = 2;
  std::strcpy(g_path_names[2], "X-Wing");
  std::strcpy(g_path_chain_texts[2], "chain of 2");
  std::strcpy(g_path_result_texts[2], "r9c789<>5");
  std::memset(g_result_flags, 0, NCANDS);
  g_result_flags[g_can_cand[0]] = RESULT_ELIM;
  char applied[ELIM_TEXT_SIZE];
  elim_list_text(g_result_flags, applied, ELIM_LIST_ELIMS | ELIM_LIST_ASSIGNS, sizeof applied);
  ASSERT_NE(std::string(applied).find("<>"), std::string::npos) << applied;
  apply_path_step(0);
  EXPECT_STREQ(g_step_statuses[1].status_line, "path[2] X-Wing. ");
  EXPECT_STREQ(g_step_statuses[1].chain_text, "chain of 2");
  EXPECT_STREQ(g_step_statuses[1].result_text, applied);
}

TEST_F(StepHistory, ResultsAreCommittedToTheGrid) {
  // Two candidates of the grid's cans: one eliminated, one assigned.
  const int gone = g_can_cand[0];
  const int placed = g_can_cand[g_inode - 1];
  std::memset(g_result_flags, 0, NCANDS);
  g_result_flags[gone] = RESULT_ELIM;
  g_result_flags[placed] = RESULT_ASSIGN;
  g_elim_count = 1;
  g_assign_count = 1;
  apply_result();
  EXPECT_EQ(g_cube[gone], CUBE_ELIMINATED);
  EXPECT_EQ(g_cube[placed], CUBE_VALUE);
  EXPECT_EQ(g_elim_count, 0);
  EXPECT_EQ(g_assign_count, 0);

  // Apply Path from the accumulated marks records the grid before the change.
  oracle::rebuild();
  const int next = g_can_cand[0];
  std::memset(g_result_marks, 0, NCANDS);
  g_result_marks[next] = 2;
  const std::vector<uint8_t> before = cube();
  g_path_count = 1;
  g_cur_path = 0;
  apply_path_step(1);
  EXPECT_EQ(g_cube[next], CUBE_ELIMINATED);
  EXPECT_EQ(std::vector<uint8_t>(g_step_grids[0], g_step_grids[0] + NCANDS), before);
  EXPECT_EQ(g_result_marks[next], 0);
}

TEST_F(StepHistory, AFullHistoryRefusesAndKeepsTheLastGrid) {
  int refused_at = -1;
  for (int i = 0; i < MAX_STEPS + 40; i++) {
    change_grid(i % 3);
    logic(oracle::nset(0, i % 9), "Step");
    if (!post_step(nullptr, 0, 0)) {
      refused_at = i;
      break;
    }
  }
  // Slots 0..254 hold steps; slot 255 stays for the grid after the last.
  EXPECT_EQ(refused_at, MAX_STEPS - 1);
  EXPECT_EQ(g_step_cursor, MAX_STEPS - 1);
  EXPECT_EQ(g_step_total, MAX_STEPS - 1);
  EXPECT_TRUE(save_step(0));
  EXPECT_EQ(std::vector<uint8_t>(g_step_grids[MAX_STEPS - 1], g_step_grids[MAX_STEPS - 1] + NCANDS), cube());
  goto_step(MAX_STEPS + 10);
  EXPECT_EQ(g_step_shown, MAX_STEPS - 1);
  set_step_index(MAX_STEPS + 5);
  EXPECT_EQ(g_step_cursor, MAX_STEPS - 1);
  EXPECT_FALSE(save_step(1));
}

// A grid changed outside the solver (an edit, singles, undo or redo) becomes
// the shown step: the steps after it no longer follow from the grid and go,
// and the last run's Found and Time, found in another grid, are cleared. A
// shown last step whose grid the rebuild's own singles changed only takes
// the grid. An earlier step shown, or a grid the same as the step's, stays.
TEST_F(StepHistory, AGridChangedOutsideTheSolverBecomesTheShownStep) {
  struct Case {
    const char* what;
    int shown;      // the step shown (3: the grid after the last step)
    bool change;    // the grid changes
    bool outside;   // told as a change outside the solver
    int total;      // the history's last step afterwards
    bool saved;     // the shown step's slot took the grid
    bool cleared;   // Found and Time cleared
  } cases[] = {
      {"an edit while step 1 is shown", 1, true, true, 1, true, true},
      {"an edit of the grid after the last step", 3, true, true, 3, true, true},
      {"the rebuild's singles after the last step", 3, true, false, 3, true, false},
      {"the rebuild's singles while step 1 is shown", 1, true, false, 3, false, false},
      {"no change", 1, false, false, 3, false, false},
  };
  const std::vector<uint8_t> start = cube();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::memcpy(g_cube, start.data(), NCANDS);
    set_step_index(0);
    for (int i = 0; i < 3; i++) {
      change_grid(i);
      logic(oracle::nset(i, i), "Step");
      ASSERT_TRUE(post_step(nullptr, 0, 0));
    }
    ASSERT_TRUE(save_grid_step());
    goto_step(c.shown);
    g_found_paths = 7;
    g_solve_time_ms = 12.5;
    const std::vector<uint8_t> slot(g_step_grids[c.shown], g_step_grids[c.shown] + NCANDS);
    if (c.change) change_grid(9);
    EXPECT_EQ(grid_left_shown_step(), c.change);
    gui_record().clear();
    keep_shown_step_present(c.outside);
    EXPECT_EQ(g_step_total, c.total);
    EXPECT_EQ(g_step_shown, c.shown);
    EXPECT_EQ(std::memcmp(g_step_grids[c.shown], c.saved ? cube().data() : slot.data(), NCANDS), 0);
    EXPECT_EQ(gui_record_snapshot().called("solver_report(0,0)"), c.saved);
    if (c.saved) {
      EXPECT_EQ(g_step_statuses[c.shown].step_index, c.shown);
      EXPECT_EQ(counts_of_slot(c.shown), counts_of(g_cube));
      EXPECT_EQ(g_step_statuses[c.shown].status_line[0], 0);
    }
    EXPECT_EQ(g_found_paths, c.cleared ? 0 : 7);
    EXPECT_EQ(g_solve_time_ms, c.cleared ? 0 : 12.5);
  }

  // A new grid starts the history afresh, and clears Found and Time also
  // while the window is closed, so that it opens without them.
  g_found_paths = 7;
  g_solve_time_ms = 12.5;
  restart_step_history();
  EXPECT_EQ(g_step_total, 0);
  EXPECT_EQ(counts_of_slot(0), counts_of(g_cube));
  EXPECT_EQ(g_found_paths, 0);
  g_solver_window_open = 0;
  g_found_paths = 7;
  g_solve_time_ms = 12.5;
  restart_step_history();
  EXPECT_EQ(g_found_paths, 0);
  EXPECT_EQ(g_solve_time_ms, 0);
  change_grid(0);
  EXPECT_FALSE(grid_left_shown_step());
}

TEST_F(StepHistory, NothingIsKeptWhileTheWindowIsClosed) {
  g_solver_window_open = 0;
  logic(oracle::nset(0, 0), "Step");
  const std::vector<uint8_t> before = cube();
  EXPECT_TRUE(post_step(nullptr, 0, 0));
  EXPECT_EQ(g_step_total, 0);
  EXPECT_EQ(g_step_cursor, 0);
  change_grid(0);
  const std::vector<uint8_t> after = cube();
  goto_step(0);
  prev_solver_step();
  next_solver_step();
  load_step(0);
  EXPECT_EQ(cube(), after);
  EXPECT_NE(cube(), before);
  EXPECT_FALSE(gui_record_snapshot().called("solver_report(1"));
}

// ---- Browsing from the GUI thread while the engine solves ---------------------------

std::atomic<uint64_t> g_fake_ms{1000};
uint64_t fake_ms() { return g_fake_ms += 10; }

TEST_F(StepHistory, BrowsingIsRefusedWhileASolveRuns) {
  // The engine thread starts on the puzzle's cube (no puzzle file to load)
  // with the solver window open.
  platform::set_ms_source(fake_ms);
  oracle::load_puzzle(kPuzzle);
  g_puzzle_count = 0;
  g_puzzle_index = 0;
  g_solver_window_open = 1;
  g_engine_hooks = EngineHooks{};
  // The solve stands at its first call to the GUI until a step button has
  // been refused: however late a busy machine lets this thread look, the
  // solve is still running when it does.
  std::atomic<int> refused{0};
  {
    std::lock_guard<std::mutex> lock(gui_record_mutex());
    gui_record().on_call = [&refused](const std::string&) {
      if (!platform::on_engine_thread() || g_solving != 1) return;
      while (refused == 0 && !platform::engine_quit_requested())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
  }
  // Whatever the test's end, the engine goes before the hook's counter.
  const OnScopeExit close_first([] {
    platform::resume_engine_thread();
    close_engine(TEST_WAIT_MS);
    std::lock_guard<std::mutex> lock(gui_record_mutex());
    gui_record().on_call = nullptr;
  });
  ASSERT_EQ(start_engine(ENGINE_HEAD_START_MS), 0);
  ASSERT_TRUE(park_engine_idle());
  resume_engine();

  // The window's "Solve Puzzle" button while the engine is idle.
  g_command = CMD_SOLVE;
  ASSERT_TRUE(wait_until([] { return g_solving == 1; }));
  // The window's step buttons park the engine first: refused while it
  // solves, and a park that succeeds finds the solve over.
  while (g_solving == 1) {
    if (park_engine(ENGINE_PARK_WAIT_MS)) {
      EXPECT_EQ(g_solving, 0);
      EXPECT_NE(g_stop, 0);
      resume_engine();
      break;
    }
    refused++;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_GT(refused, 0);
  EXPECT_TRUE(gui_record_snapshot().logged(ENGINE_BUSY_TEXT));

  // Parked after the solve: the history is browsed.
  ASSERT_TRUE(park_engine_idle());
  ASSERT_GT(g_step_total, 2);
  const int last = g_step_total;
  goto_step(last);
  prev_solver_step();
  EXPECT_EQ(g_step_shown, last - 1);
  prev_solver_step();
  next_solver_step();
  EXPECT_EQ(g_step_shown, last - 1);
  fetch_step_logic();
  EXPECT_EQ(same_as_fetched_logic(2), 1);
  goto_step(0);
  EXPECT_EQ(g_step_shown, 0);
  resume_engine();

  EXPECT_TRUE(close_engine(TEST_WAIT_MS));
  platform::set_ms_source(nullptr);
}

}  // namespace
