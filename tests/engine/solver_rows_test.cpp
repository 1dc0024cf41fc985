// The solver window's list after a solve: showing a row, and every rebuild
// that follows without a change of the grid, keeps the whole solve (its
// rows, their texts, Found and Time), also where the rebuild places singles
// of its own ("Always Solve Singles"). Only a change the user makes outside
// the solver drops the steps after the shown one.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/logic/step_history.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/view/engine_main.h"
#include "engine/view/view_loop.h"
#include "tests/engine/solver_support.h"

namespace {

// A puzzle whose solve shows singles rows between its steps.
constexpr const char* kPuzzle = "4...3.......6..8..........1....5..9..8....6...7.2........1.27..5.3....4.9........";

class SolverRows : public solver::SolverFixture {
 protected:
  // The puzzle loaded and solved with the window open, the settings' singles
  // on or off.
  void solve(bool always_singles) {
    solver::load(kPuzzle);
    g_puzzle_count = 0;  // a load keeps the cube ("Restore puzzle no.")
    if (always_singles)
      g_defs.settings |= PREF_ALWAYS_SINGLES;
    else
      g_defs.settings &= static_cast<uint16_t>(~PREF_ALWAYS_SINGLES);
    g_solver_window_open = 1;
    g_command = CMD_REEVAL;
    rebuild_model(0);
    g_command = CMD_SOLVE;
    rebuild_model(0);
    g_command = 0;
  }

  // A rebuild as the view loop asks for it without a change of the grid
  // (a row chosen, a key while the selection is pending).
  static void quiet_rebuild() {
    g_request = REQ_REBUILD;
    ViewTrackers t;
    view_loop_enter(VIEW_INTERACTIVE, t);
    const int result = view_loop_poll(t);
    int carried = 0;
    view_result_action(result, &carried);
    rebuild_model(carried);
  }

  // A row of the list chosen, as the solver window's click hands it over.
  static void show_row(int n) {
    goto_step(n);
    fetch_step_logic();
    g_step_selection_pending = 1;
    quiet_rebuild();
  }

  static std::vector<std::string> row_texts() {
    std::vector<std::string> texts;
    for (int i = 0; i < g_step_total; i++) texts.emplace_back(g_step_statuses[i].status_line);
    return texts;
  }
};

TEST_F(SolverRows, ShowingAnyRowAndRebuildingTwiceKeepsTheWholeSolve) {
  for (const bool singles : {true, false}) {
    SCOPED_TRACE(singles ? "Always Solve Singles" : "singles only on request");
    solve(singles);
    const int total = g_step_total;
    ASSERT_GT(total, 10) << solver::all_logs();
    const std::vector<std::string> texts = row_texts();
    const int found = g_found_paths;
    const double time_ms = g_solve_time_ms;
    ASSERT_GT(found, 0);
    int singles_rows = 0;
    for (int n = 0; n < total; n++) {
      SCOPED_TRACE("row " + std::to_string(n) + ": " + texts[n]);
      if (texts[n].find("Singles") != std::string::npos) singles_rows++;
      show_row(n);
      quiet_rebuild();
      quiet_rebuild();
      ASSERT_EQ(g_step_total, total);
      EXPECT_EQ(g_step_shown, n);
      EXPECT_EQ(row_texts(), texts);
      EXPECT_EQ(g_found_paths, found);
      EXPECT_EQ(g_solve_time_ms, time_ms);
    }
    if (singles) {
      EXPECT_GT(singles_rows, 0) << "no singles row was shown";
    }
  }
}

// After the rebuild's own singles, a change of the user's is still one: the
// steps after the shown row go, with Found and Time.
TEST_F(SolverRows, AnEditAfterTheRebuildsOwnSinglesDropsTheLaterSteps) {
  solve(true);
  const int total = g_step_total;
  ASSERT_GT(total, 10);
  int row = -1;
  for (int n = 0; n < total && row < 0; n++)
    if (std::strstr(g_step_statuses[n].status_line, "Singles") != nullptr) row = n;
  ASSERT_GE(row, 0) << "no singles row";
  show_row(row);
  quiet_rebuild();
  ASSERT_EQ(g_step_total, total);
  // An open candidate of the grid taken out by hand.
  int k = 0;
  while (k < NCANDS && (g_cube[k] & CUBE_STATE_MASK) != CUBE_OPEN) k++;
  ASSERT_LT(k, NCANDS);
  g_cube[k] = static_cast<uint8_t>((g_cube[k] & ~CUBE_STATE_MASK) | CUBE_ELIMINATED);
  rebuild_model(0);
  EXPECT_EQ(g_step_total, row);
  EXPECT_EQ(g_found_paths, 0);
  EXPECT_EQ(g_solve_time_ms, 0);
}

}  // namespace
