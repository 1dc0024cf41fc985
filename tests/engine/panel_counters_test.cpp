// The main panel's counters through the engine's cycles: whatever the engine
// tells the GUI, the values are those of the labels it shows (a search's
// counters under the search labels, the logic view's under its own), and the
// logic view's labels come back once a search's figures no longer apply.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/gui_api.h"
#include "engine/logic/maker.h"
#include "engine/logic/step_history.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/results.h"
#include "engine/view/copy_texts.h"
#include "engine/view/engine_main.h"
#include "engine/view/paste_grid.h"
#include "engine/view/path_display.h"
#include "engine/view/view_control.h"
#include "engine/view/view_loop.h"
#include "support/gui_recorder.h"
#include "tests/engine/maker_support.h"
#include "tests/engine/solver_support.h"
#include "tests/support/panel_counters.h"

namespace {

// A puzzle whose solve takes steps of many kinds.
constexpr const char* kPuzzle = "4...3.......6..8..........1....5..9..8....6...7.2........1.27..5.3....4.9........";

std::string engine_pairs() {
  return counters::disagreements(counters::engine_labels(), counters::engine_values());
}

class PanelCounters : public solver::SolverFixture {
 protected:
  void SetUp() override {
    SolverFixture::SetUp();
    solver::load(kPuzzle);
    g_puzzle_count = 0;  // a load keeps the cube ("Restore puzzle no.")
    g_solver_window_open = 1;
    // The state of an idle engine: a rebuild of the loaded grid.
    g_command = CMD_REEVAL;
    rebuild_model(0);
    // Every time the engine tells the GUI that its counters changed, what it
    // tells belongs together.
    gui_record().on_callback = [this](int code, int) {
      if (code != CB_COUNTERS_CHANGED) return;
      told++;
      const std::string d = engine_pairs();
      if (!d.empty() && told_wrong.empty()) told_wrong = d;
    };
  }
  void TearDown() override {
    gui_record().on_callback = nullptr;
    SolverFixture::TearDown();
  }

  // A solve as the solver window's Solve button starts it, and the first
  // turns of the view loop after it.
  void solve() {
    g_command = CMD_SOLVE;
    rebuild_model(0);
    ASSERT_GT(g_step_total, 1) << solver::all_logs();
    poll();
  }
  // One turn of the interactive view loop, entered afresh.
  static int poll() {
    ViewTrackers t;
    view_loop_enter(VIEW_INTERACTIVE, t);
    return view_loop_poll(t);
  }

  int told = 0;
  std::string told_wrong;
};

TEST_F(PanelCounters, ASolveShowsTheSearchCountersUnderTheSearchLabels) {
  ASSERT_EQ(counters::layout_of(counters::engine_labels()), counters::kLogic);
  EXPECT_EQ(engine_pairs(), "");
  // Search figures of their own, so that no value can stand in for another.
  g_search_count = 71;
  g_duplicate_count = 72;
  g_reject_count = 73;
  g_subpath_count = 74;
  told = 0;
  solve();
  EXPECT_EQ(counters::layout_of(counters::engine_labels()), counters::kSearch);
  EXPECT_EQ(engine_pairs(), "");
  EXPECT_GT(told, 0);
  EXPECT_EQ(told_wrong, "");
  // While the window stays open the view loop keeps them.
  poll();
  EXPECT_EQ(counters::layout_of(counters::engine_labels()), counters::kSearch);
  EXPECT_EQ(engine_pairs(), "");
  EXPECT_EQ(g_panel_values[2], std::string("71"));
}

// After a solve, each way its figures stop applying brings the logic view's
// labels back, with the logic view's values.
TEST_F(PanelCounters, TheLogicViewComesBackWhenTheSearchFiguresNoLongerApply) {
  struct Case {
    const char* what;
    void (*act)();
  } cases[] = {
      {"an edit (a rebuild)",
       [] {
         int carried = 0;
         view_result_action(VL_REBUILD, &carried);
         rebuild_model(carried);
       }},
      {"a quiet rebuild (a step chosen in the solver's list)",
       [] {
         g_request = REQ_REBUILD;
         ViewTrackers t;
         const int result = view_loop_poll(t);
         int carried = 0;
         view_result_action(result, &carried);
         rebuild_model(carried);
       }},
      {"a pasted grid",
       [] {
         std::snprintf(g_paste_text, PASTE_TEXT_SIZE, "%s\n", kPuzzle);
         int carried = 0;
         view_result_action(VL_PASTE_GRID, &carried);
         rebuild_model(carried);
       }},
      {"pasted sets",
       [] {
         std::snprintf(g_paste_text, PASTE_TEXT_SIZE, "%s", "{5R1} {1c1}");
         int carried = 0;
         view_result_action(VL_PASTE_SETS, &carried);
         rebuild_model(carried);
       }},
      {"a load",
       [] {
         load_current_puzzle(false);
         rebuild_model(0);
       }},
      {"the solver window closed",
       [] {
         g_solver_window_open = 0;
         poll();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    solve();
    ASSERT_EQ(counters::layout_of(counters::engine_labels()), counters::kSearch);
    g_search_count = 71;  // a figure the logic view has nowhere
    told = 0;
    c.act();
    EXPECT_EQ(counters::layout_of(counters::engine_labels()), counters::kLogic);
    EXPECT_EQ(engine_pairs(), "");
    EXPECT_GT(told, 0) << "the GUI was not told";
    EXPECT_EQ(told_wrong, "");
    // And it stays so.
    poll();
    EXPECT_EQ(counters::layout_of(counters::engine_labels()), counters::kLogic);
    EXPECT_EQ(engine_pairs(), "");
  }
  g_paste_text[0] = 0;
}

// The maker keeps its own counters while it runs, from a start's figures (no
// figure of the last run under its labels); the logic view's follow.
TEST_F(PanelCounters, TheMakerShowsItsOwnCountersWhileItRunsThenTheLogicView) {
  solve();
  g_maker_options = 0;
  maker_test::seed_maker(5);
  // The figures a last run left.
  g_maker_rounds = 4321;
  g_maker_kept = 17;
  g_maker_best = 12.5;
  g_maker_open = 150;
  g_nasa = 22;
  int maker_told = 0;
  std::vector<std::string> first_figures;
  gui_record().on_callback = [&](int code, int) {
    if (code != CB_COUNTERS_CHANGED) return;
    if (counters::layout_of(counters::engine_labels()) == counters::kMaker && maker_told++ == 0)
      first_figures.assign(g_panel_values + 2, g_panel_values + 7);
    const std::string d = engine_pairs();
    if (!d.empty() && told_wrong.empty()) told_wrong = d;
  };
  int carried = 0;
  view_result_action(VL_NEW_PUZZLE, &carried);
  rebuild_model(carried);
  EXPECT_GT(maker_told, 0);
  // Loops, Grid no., Candidates, Assigned, Difficulty.
  EXPECT_EQ(first_figures, (std::vector<std::string>{"0", "0", "0", "0", "-1.00"}));
  EXPECT_EQ(told_wrong, "");
  EXPECT_EQ(counters::layout_of(counters::engine_labels()), counters::kLogic);
  EXPECT_EQ(engine_pairs(), "");
}

// ---- After a reload -------------------------------------------------------------------------

// A reload's rebuild tells the GUI the figures of the grid before the view
// has evaluated the loaded path; the first frame evaluates it. The display
// panel is played here as the engine speaks to it, in the engine's order: an
// announced change brings the texts at its call, a frame those it marks.
class CountersAfterAReload : public solver::SolverFixture {
 protected:
  // The sample library's XYZ-Wing file; its second puzzle's stored path
  // removes one candidate.
  static constexpr int kRow = 1;

  void SetUp() override {
    SolverFixture::SetUp();
    char folder[] = "/tmp/vorel_counters_XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    dir_ = folder;
    std::filesystem::copy_file(std::filesystem::path(VOREL_LIBRARY_SOURCE) / "05_Wings/02_XYZ-Wing.sud",
                               dir_ / "wings.sud");
    copy_field(g_pfile_dir, PFILE_DIR_SIZE, dir_.c_str());
    copy_field(g_pfile_name, PFILE_NAME_SIZE, "wings.sud");
    ASSERT_EQ(read_pfile_index(), 2);
    gui_record().on_callback = [this](int code, int which) {
      if (code == CB_COUNTERS_CHANGED && (which & PANEL_VALUES)) shown = counters::engine_values();
    };
    gui_record().on_view_image = [this] {
      if (g_panel_dirty & PANEL_VALUES) {
        shown = counters::engine_values();
        g_panel_dirty &= ~PANEL_VALUES;
      }
    };
    // The puzzle of the row on the board.
    post_reload(kRow, LOAD_PFILE);
    take_reload();
  }
  void TearDown() override {
    gui_record().on_callback = nullptr;
    gui_record().on_view_image = nullptr;
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    SolverFixture::TearDown();
  }

  // The first turn of the interactive view loop after a rebuild, with its
  // frame.
  static void first_turn() {
    ViewTrackers t;
    view_loop_enter(VIEW_INTERACTIVE, t);
    ASSERT_EQ(view_loop_poll(t), 0);
    ASSERT_TRUE(view_frame_due(t));
    view_frame(VIEW_INTERACTIVE, t);
  }
  // What the engine does with a load the GUI posted: the load, the rebuild,
  // the view loop's first turn.
  static void take_reload() {
    ASSERT_EQ(+g_reload, 1);
    load_current_puzzle(false);
    rebuild_model(0);
    first_turn();
  }

  std::filesystem::path dir_;
  std::vector<std::string> shown;
};

TEST_F(CountersAfterAReload, TheLastFiguresToldAreThoseOfTheStateShown) {
  struct Case {
    const char* what;
    void (*act)();
    int row;  // the puzzle it shows; -1 a pasted grid
  } cases[] = {
      // Load Puzzle, a pick in the puzzle list and the explorer all post it.
      {"the same puzzle loaded again", [] { post_reload(kRow, LOAD_PFILE); }, kRow},
      {"the previous puzzle", [] { go_previous(1); }, kRow - 1},
      {"the next puzzle", [] { go_next(1); }, kRow},
      {"the other puzzle of the list", [] { post_reload(0, LOAD_PFILE); }, 0},
      {"the row again", [] { post_reload(kRow, LOAD_PFILE); }, kRow},
      {"the program's own copy of the grid pasted",
       [] {
         grid_text(g_paste_text, 3);
         int carried = 0;
         view_result_action(VL_PASTE_GRID, &carried);
         rebuild_model(carried);
         first_turn();
       },
       -1},
  };
  ASSERT_EQ(g_elim_count, 1) << "the stored path of the row";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.act();
    if (c.row >= 0) {
      take_reload();
      EXPECT_EQ(g_puzzle_index, c.row);
    }
    EXPECT_EQ(counters::layout_of(counters::engine_labels()), counters::kLogic);
    EXPECT_EQ(engine_pairs(), "");
    EXPECT_EQ(shown, counters::engine_values());
    if (c.row == kRow) {
      EXPECT_EQ(shown[5], "1");
    }
  }
  g_paste_text[0] = 0;
}

}  // namespace
