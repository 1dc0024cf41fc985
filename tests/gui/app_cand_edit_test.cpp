// The candidate editing mode in the real program: the display panel answers
// every board the mode hands over, the toolbar goes off and on again with it,
// and the grid and the undo ring come back whole from an abort.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/menu.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/gui_api.h"
#include "engine/model/grid.h"
#include "engine/model/protocol.h"
#include "engine/model/undo.h"
#include "engine/view/cand_edit.h"
#include "engine/view/palette.h"
#include "gui/main/commands.h"
#include "gui/main/bmp_but.h"
#include "gui/main/handover.h"
#include "gui/main/layout.h"
#include "gui/main/sim_frame.h"
#include "gui/main/sim_panel.h"
#include "gui/main/toolbar.h"
#include "tests/gui/app_harness.h"

namespace {

using guitest::AppRun;
using guitest::HomeCopy;
using guitest::log_contents;
using guitest::pump_until;

// The program with the engine idle, its frame on the screen.
using guitest::Started;

// The cube, read with the engine parked.
bool read_cube(std::vector<uint8_t>* out) {
  auto park = guitest::park_for_test();
  if (!park) return false;
  out->assign(g_cube, g_cube + NCANDS);
  return true;
}

// Digit 5 in all 81 cells in one state, read with the engine parked.
int digit5_state() {
  std::vector<uint8_t> cube;
  if (!read_cube(&cube)) return -1;
  for (int cell = 1; cell < 81; cell++)
    if (cube[cell * 9 + 4] != cube[4]) return -1;
  return cube[4];
}

int toolbar_buttons_enabled() {
  int n = 0;
  for (int i = 0; i < 20; i++) n += g_toolbar_buttons[i]->IsEnabled();
  return n;
}

// Pixels of the open candidates' colour where the panel shows the board.
int open_pixels_on_screen() {
  const BoardCorner at = board_origin();
  const xtest::Rect p = guitest::screen_rect_of_client(g_main_panel);
  const int w = g_board_width;
  const xtest::Capture board = guitest::capture({p.x + at.x, p.y + at.y, w, w});
  return guitest::count_near(board, EDIT_OPEN_COLOUR, 0);
}

TEST(CandEdit, TheRealPanelAnswersEveryBoardOfTheEditingMode) {
  Started run;
  ASSERT_TRUE(run.start());
  ASSERT_TRUE(pump_until([] { return g_stop == 1; }));
  std::vector<uint8_t> before;
  ASSERT_TRUE(read_cube(&before));
  ASSERT_GT(toolbar_buttons_enabled(), 0);
  const int depth = g_undo_depth;
  ASSERT_EQ(g_redo_enabled, 0);

  // "Quick Edit Current Puzzle": the mode runs and the toolbar goes off. A
  // command stored just as the view loop starts again is cleared by it: the
  // user gives it again.
  ASSERT_TRUE(pump_until([] {
    if (g_cand_edit_on == 0) g_command = CMD_QUICK_EDIT;
    return g_cand_edit_on == 1;
  }));
  ASSERT_TRUE(pump_until([] { return toolbar_buttons_enabled() == 0; }));

  // Each digit key hands over a new board, which the mode shows only once the
  // panel has drawn the one before: the digit goes all on or all off, and
  // the next key all the other way.
  g_key = '5';
  int first = -1;
  ASSERT_TRUE(pump_until([&] { return (first = digit5_state()) >= 0; }));
  g_key = '5';
  ASSERT_TRUE(pump_until([&] {
    const int s = digit5_state();
    return s >= 0 && s != first;
  }));
  if (first == CUBE_OPEN) {
    g_key = '5';
    ASSERT_TRUE(pump_until([] { return digit5_state() == CUBE_OPEN; }));
  }
  // The board on the screen shows the open candidates in their colour.
  EXPECT_TRUE(pump_until([] { return open_pixels_on_screen() > 0; }));

  // Esc: the grid as it was, the toolbar back (every button of the mask;
  // Apply and Undo as the result and the undo ring leave them).
  g_key = 27;
  ASSERT_TRUE(pump_until([] { return g_cand_edit_on == 0; }));
  ASSERT_TRUE(pump_until([] {
    int others = 0;
    for (int i = 0; i < 20; i++)
      if (i != TB_APPLY && i != TB_UNDO) others += g_toolbar_buttons[i]->IsEnabled();
    return others == 18 && g_toolbar_buttons[TB_UNDO]->IsEnabled() == (g_undo_enabled != 0);
  }));
  std::vector<uint8_t> after;
  ASSERT_TRUE(pump_until([&] { return g_stop == 1 && read_cube(&after) && after == before; }));

  // The undo ring as before the mode: nothing to redo, the same depth, and
  // Redo off on the toolbar and in the menu.
  EXPECT_EQ(g_redo_enabled, 0);
  EXPECT_EQ(g_undo_depth, depth);
  wxMenuBar* bar = g_main_frame->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(pump_until([&] { return !g_toolbar_buttons[TB_REDO]->IsEnabled() && !bar->IsEnabled(ID_REDO); }));
  // A Redo given all the same (twice: a request stored as the engine enters
  // its view loop is dropped by it) leaves the grid as it is.
  for (int i = 0; i < 2; i++) {
    guitest::send_menu_command(ID_REDO);
    ASSERT_TRUE(pump_until([] { return g_request == 0 && g_stop == 1; }));
  }
  ASSERT_TRUE(pump_until([&] { return read_cube(&after); }));
  EXPECT_EQ(after, before);
  EXPECT_EQ(g_undo_depth, depth);
}

}  // namespace
