// "Transpose Grid", the window title after a load, and the main window's
// reopening of a puzzle after the explorer, in the real program.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/gui_api.h"
#include "engine/model/grid.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/record_clipboard.h"
#include "engine/view/engine_main.h"
#include "engine/view/palette.h"
#include "gui/main/app.h"
#include "gui/main/commands.h"
#include "gui/main/layout.h"
#include "gui/main/menu_bar.h"
#include "gui/main/reopen.h"
#include "gui/main/sim_frame.h"
#include "gui/main/sim_panel.h"
#include "tests/gui/app_harness.h"
#include "tests/gui/board_clicks.h"

namespace {

namespace fs = std::filesystem;
using guitest::AppRun;
using guitest::HomeCopy;
using guitest::log_contents;
using guitest::pump_until;

// The program with the engine idle, its frame on the screen.
using guitest::Started;

std::vector<uint8_t> cube_now() {
  auto park = guitest::park_for_test();
  if (!park) return {};
  return std::vector<uint8_t>(g_cube, g_cube + NCANDS);
}

// The cube's states without the mark bits.
std::vector<uint8_t> states(const std::vector<uint8_t>& cube) {
  std::vector<uint8_t> s(cube);
  for (uint8_t& b : s) b &= CUBE_STATE_MASK;
  return s;
}

std::vector<uint8_t> transposed(const std::vector<uint8_t>& cube) {
  std::vector<uint8_t> t(cube.size());
  for (int r = 0; r < 9; r++)
    for (int c = 0; c < 9; c++)
      for (int d = 0; d < 9; d++) t[c * 81 + r * 9 + d] = cube[r * 81 + c * 9 + d];
  return t;
}

std::string title() { return g_main_frame != nullptr ? g_main_frame->GetTitle().ToStdString() : ""; }

bool title_ends_with(const std::string& end) {
  return pump_until([&] {
    const std::string t = title();
    return t.size() >= end.size() && t.compare(t.size() - end.size(), end.size(), end) == 0;
  });
}

// The flat board's square on the screen.
xtest::Rect board_on_screen() {
  const int sixth = g_cell_pitch / 6;
  const wxPoint a = guitest::panel_to_screen(guitest::candidate_point(0, 0, 0));
  const wxPoint b = guitest::panel_to_screen(guitest::candidate_point(8, 8, 8));
  return {a.x - sixth - 1, a.y - sixth - 1, b.x - a.x + 2 * sixth + 2, b.y - a.y + 2 * sixth + 2};
}

// The board once the engine has drawn its last frame.
xtest::Capture steady_board() { return guitest::steady_capture(board_on_screen()); }

void move_pointer_away() {
  wxUIActionSimulator sim;
  sim.MouseMove(g_main_panel->ClientToScreen(wxPoint(300, 8)));
  guitest::sync_input();
}

// Loads record index of the current file through the engine and waits for
// the title the load gives.
bool load_record(int index) {
  {
    auto park = guitest::park_for_test();
    if (!park) return false;
    if (read_pfile_index() <= index) return false;
    post_reload(index, LOAD_PFILE);
  }
  return title_ends_with(std::string(g_pfile_name) + " - puzzle " + std::to_string(index + 1)) &&
         pump_until([] { return g_reload == 0 && g_stop == 1; });
}

TEST(GridTransform, TransposeGridFromTheMenuTransposesTheBoardAndUndoBringsItBack) {
  Started run;
  ASSERT_TRUE(run.start());
  ASSERT_TRUE(guitest::load_grid(guitest::kTestPuzzle));
  move_pointer_away();
  const std::vector<uint8_t> before = cube_now();
  ASSERT_EQ(before.size(), static_cast<size_t>(NCANDS));
  const xtest::Capture board_before = steady_board();

  guitest::CommandArrivals arrivals;
  ASSERT_TRUE(guitest::click_menu_item(arrivals, MENU_EXECUTE, ID_TRANSPOSE));
  ASSERT_TRUE(pump_until([&] { return states(cube_now()) == states(transposed(before)); }));
  move_pointer_away();
  const xtest::Capture board_transposed = steady_board();
  // The grid's values stand elsewhere now.
  EXPECT_GT(guitest::fraction_differing(board_before, board_transposed, 16), 0.01)
      << guitest::save_capture(board_transposed, "transposed");

  ASSERT_TRUE(guitest::click_menu_item(arrivals, MENU_EXECUTE, ID_UNDO));
  ASSERT_TRUE(pump_until([&] { return states(cube_now()) == states(before); }));
  move_pointer_away();
  const xtest::Capture board_undone = steady_board();
  EXPECT_LT(guitest::fraction_differing(board_before, board_undone, 16), 0.002)
      << guitest::save_capture(board_before, "before") << " " << guitest::save_capture(board_undone, "undone");
}

TEST(RecordClipboard, ALoadNamesTheFileAndThePuzzleInTheTitle) {
  Started run;
  ASSERT_TRUE(run.start());
  ASSERT_TRUE(load_record(1));
  EXPECT_NE(title().find("voreln.sud - puzzle 2"), std::string::npos) << title();
  ASSERT_TRUE(load_record(3));
  EXPECT_NE(title().find("voreln.sud - puzzle 4"), std::string::npos) << title();
}

TEST(RecordClipboard, ReopenBringsBackTheOriginalOrKeepsTheLastPuzzle) {
  Started run;
  ASSERT_TRUE(run.start());
  // The original: puzzle 1, backed up as the explorer's opening does.
  ASSERT_TRUE(load_record(0));
  const std::vector<uint8_t> original = states(cube_now());
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    backup_puzzle();
    ASSERT_EQ(haveorgiload, 1);
  }
  // Another puzzle meanwhile.
  ASSERT_TRUE(load_record(2));
  ASSERT_NE(states(cube_now()), original);

  reopen_puzzle(1);
  EXPECT_TRUE(title_ends_with("voreln.sud - puzzle 1")) << title();
  EXPECT_TRUE(pump_until([&] { return states(cube_now()) == original; }));
  EXPECT_EQ(g_puzzle_index, 0);
  EXPECT_EQ(g_explorer_folder, 0);
  EXPECT_TRUE(pump_until([] { return g_reload == 0 && g_stop == 1; }));

  // The backup is used once: a second reopen finds none and loads no older
  // backup file over the grid.
  ASSERT_TRUE(load_record(1));
  const std::vector<uint8_t> second = states(cube_now());
  ASSERT_NE(second, original);
  reopen_puzzle(1);
  EXPECT_TRUE(pump_until([] { return log_contents().find(NO_ORIG_PUZZLE_TEXT) != std::string::npos; }));
  // A load asked for after all would have run by the time the engine idles.
  EXPECT_TRUE(guitest::wait_engine_idle());
  EXPECT_EQ(g_reload, 0);
  EXPECT_EQ(states(cube_now()), second);

  // Without restore the puzzle loaded last stays, grid and all.
  ASSERT_TRUE(load_record(3));
  const std::vector<uint8_t> last = states(cube_now());
  reopen_puzzle(0);
  EXPECT_TRUE(title_ends_with("voreln.sud - puzzle 4")) << title();
  EXPECT_TRUE(guitest::wait_engine_idle());
  EXPECT_EQ(states(cube_now()), last);
  EXPECT_EQ(g_puzzle_index, 3);
}

TEST(RecordClipboard, ReopenAfterTheOriginalsFileWasDeletedBringsBackItsGridInTheBuffer) {
  Started run;
  ASSERT_TRUE(run.start());
  ASSERT_TRUE(guitest::load_grid(guitest::kTestPuzzle));
  // The original lives in a file of its own, which goes while the explorer
  // is open.
  const fs::path folder = fs::path(run.home.path()) / "puzzle";
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    std::snprintf(g_pfile_dir, sizeof g_pfile_dir, "%s", folder.c_str());
    std::snprintf(g_pfile_name, sizeof g_pfile_name, "gone.sud");
    ASSERT_EQ(new_pfile(folder.c_str(), "gone.sud"), 1);
    ASSERT_EQ(save_puzzle(-1, "soon gone"), 1);
  }
  ASSERT_TRUE(load_record(0));
  const std::vector<uint8_t> original = states(cube_now());
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    backup_puzzle();
    ASSERT_EQ(haveorgiload, 1);
    std::snprintf(g_pfile_name, sizeof g_pfile_name, "voreln.sud");
  }
  ASSERT_TRUE(load_record(1));
  ASSERT_NE(states(cube_now()), original);
  fs::remove(folder / "gone.sud");
  auto count_restores = [] {
    const std::string log = log_contents();
    size_t n = 0;
    for (size_t at = log.find("Restore puzzle no."); at != std::string::npos; at = log.find("Restore puzzle no.", at + 1))
      n++;
    return n;
  };
  const size_t restores = count_restores();

  reopen_puzzle(1);
  EXPECT_TRUE(title_ends_with("voreln.sud <in buffer>")) << title();
  EXPECT_TRUE(pump_until([&] { return states(cube_now()) == original; }));
  EXPECT_EQ(g_puzzle_index, -1);
  EXPECT_EQ(count_restores(), restores);
}

}  // namespace
