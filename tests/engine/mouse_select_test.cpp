// The mouse on the board: hit tests, hover, the click logic, the double click,
// right button, wheel and drag, the image region, the game check, and the
// same operations made from a second thread while the engine thread runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/gui_api.h"
#include "engine/model/bit_tables.h"
#include "engine/model/cans.h"
#include "engine/model/cover_groups.h"
#include "engine/model/defs.h"
#include "engine/model/edit_ops.h"
#include "engine/model/grid.h"
#include "engine/model/grid_eval.h"
#include "engine/model/hooks.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/search_state.h"
#include "engine/model/undo.h"
#include "engine/view/board.h"
#include "engine/view/cube_render.h"
#include "engine/view/engine_main.h"
#include "engine/view/mouse.h"
#include "engine/view/popup_edit.h"
#include "engine/view/raster.h"
#include "engine/view/view_control.h"
#include "engine/view/view_loop.h"
#include "platform/clock.h"
#include "platform/engine_thread.h"
#include "support/gui_recorder.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/engine_waits.h"

namespace {

constexpr int kPitch = 56;  // cell size 14

std::vector<int> bits_of(const SetBits& b) {
  std::vector<int> v;
  for (int s = 0; s < NSETS; s++)
    if (setbits_test(b, s)) v.push_back(s);
  return v;
}

std::vector<int> marked_cands() {
  std::vector<int> v;
  for (int c = 0; c < NCANDS; c++)
    if (g_marked_cands[c]) v.push_back(c);
  return v;
}

std::vector<int> marked_cells() {
  std::vector<int> v;
  for (int i = 0; i < 81; i++)
    if (g_marked_cells[i]) v.push_back(i);
  return v;
}

std::vector<int> path_mask() {
  std::vector<int> v;
  for (int c = 0; c < NCANDS; c++)
    if ((g_cur_path_mask[c >> 5] >> (c & 31)) & 1) v.push_back(c);
  return v;
}

// The flat board with its corner at panel (0, 0), cell size 14, every
// candidate open, one empty path in truth editing.
class MouseSelect : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    init_bit_tables();
    std::memset(g_cube, CUBE_OPEN, sizeof g_cube);
    rebuild();
    std::memset(g_set_flags, 0, sizeof g_set_flags);
    reset_edit_buffer();
    ASSERT_EQ(new_path(1), 1);
    g_command = 0;
    g_logic_mode = MODE_TRUTHS;
    g_cell_size = 14;
    g_board_size = 504;
    g_display_x = 0;
    g_display_y = 0;
    g_view_left = 252 - 60;
    g_view_top = 252 - 60;
    g_view_flags = VIEW_FLAT_ONLY;
    g_view_flags_req = VIEW_FLAT_ONLY;
    g_view3d = 0;
    g_stop = 1;
    reset_undo(0);
    gui_record().clear();
  }

  static void rebuild() {
    make_cand_recs();
    make_sets();
    make_links();
  }

  // The mouse over a candidate's place in its cell.
  static void point_at(int row, int col, int digit) {
    g_mouse_x = col * kPitch + (digit % 3) * 19 + 9;
    g_mouse_y = row * kPitch + (digit / 3) * 19 + 9;
  }

  struct Click {
    int row, col, digit;
    int mods = 0;
    bool right = false;
  };

  static void click(const Click& k) {
    point_at(k.row, k.col, k.digit);
    g_modifiers = k.mods;
    if (k.right)
      mouse_right_down();
    else
      mouse_left_down();
  }
};

// ---- Hit tests ---------------------------------------------------------------------

TEST_F(MouseSelect, TheFlatBoardMapsPointsToCellsAndDigits) {
  struct Case {
    int x, y;  // board pixels
    int skew;
    int col, row, digit;
  } cases[] = {
      // 10 right and 40 down of the corner of r2c3: digit 3 * 2 + 0 + 1.
      {2 * kPitch + 10, 1 * kPitch + 40, 0, 2, 1, 7},
      {0, 0, 0, 0, 0, 1},
      {9 * kPitch - 1, 9 * kPitch - 1, 0, 8, 8, 9},
      {37, 20, 0, 0, 0, 5},  // 3 * 37 / 56 = 1, 3 * 20 / 56 = 1
      {38, 0, 0, 0, 0, 3},   // 3 * 38 / 56 = 2
      // Beside the board.
      {-1, 10, 0, -1, -1, 0},
      {10, -1, 0, -1, -1, 0},
      {9 * kPitch, 10, 0, -1, -1, 0},
      {10, 9 * kPitch, 0, -1, -1, 0},
      // The skewed layout: the point on digit 7's place moves back by its
      // skew (x - 4, y - 4) onto digit 4's place.
      {2, 38, 1, 0, 0, 4},
      {2, 38, 0, 0, 0, 7},
      // Moved out of its cell, the point is held to the cell's last place.
      {54, 2, 1, 0, 0, 3},
      {kPitch + 2, 2, 1, 1, 0, 1},  // digit 1 moves right and down, still digit 1
  };
  for (const Case& c : cases) {
    g_track_skew = c.skew;
    g_mouse_x = c.x;
    g_mouse_y = c.y;
    int col = 99, row = 99;
    EXPECT_EQ(hit_test_2d(&col, &row), c.digit) << c.x << "," << c.y << " skew " << c.skew;
    EXPECT_EQ(col, c.col) << c.x << "," << c.y;
    EXPECT_EQ(row, c.row) << c.x << "," << c.y;
  }
  g_track_skew = 0;
  // The layout values move the board on the panel.
  g_display_x = 30;
  g_view_left = 252 - 60 + 5;
  g_mouse_x = 25 + 10;  // board x = mx + 5 - 30
  g_mouse_y = 40;
  int col, row;
  EXPECT_EQ(hit_test_2d(&col, &row), 7);
  EXPECT_EQ(col, 0);
}

TEST_F(MouseSelect, The3DViewHitsTheNearestDrawnCentreWithinTenPixels) {
  g_view3d = 1;
  std::fill(std::begin(g_cand_centre_x), std::end(g_cand_centre_x), CENTRE_NOT_DRAWN);
  std::fill(std::begin(g_cand_centre_y), std::end(g_cand_centre_y), 0);
  auto put = [](int c, int x, int y) {
    g_cand_centre_x[c] = static_cast<int16_t>(x);
    g_cand_centre_y[c] = static_cast<int16_t>(y);
  };
  // Panel (252, 252) is the canvas centre (625, 475): 252 + 685 + 192 - 504
  // and 252 + 535 + 192 - 504; y grows upward from there.
  auto mouse_at = [](int xm, int ym) {
    g_mouse_x = 252 + xm;
    g_mouse_y = 252 - ym;
  };
  struct Case {
    const char* name;
    std::function<void()> centres;
    int xm, ym;
    int cand;  // -1 none
  } cases[] = {
      {"squared distance 98 hits", [&] { put(100, 7, 7); }, 0, 0, 100},
      {"squared distance 100 misses", [&] { put(100, 6, 8); }, 0, 0, -1},
      {"the nearest wins", [&] { put(10, 5, 5), put(700, 1, 1); }, 0, 0, 700},
      {"the first of two equal ones", [&] { put(300, 3, 0), put(200, -3, 0); }, 0, 0, 200},
      {"y grows upward", [&] { put(5, 0, 40); }, 0, 40, 5},
      {"nothing drawn", [] {}, 0, 0, -1},
      {"far outside the canvas", [&] { put(5, 0, 0); }, 32767, -32767, -1},
      {"far outside the other way", [&] { put(5, 0, 0); }, -32767 - 252, 32767, -1},
  };
  for (const Case& c : cases) {
    std::fill(std::begin(g_cand_centre_x), std::end(g_cand_centre_x), CENTRE_NOT_DRAWN);
    c.centres();
    mouse_at(c.xm, c.ym);
    int col = 99, row = 99;
    const int digit = hit_test_3d(&col, &row);
    if (c.cand < 0) {
      EXPECT_EQ(digit, -1) << c.name;
      EXPECT_EQ(col, -1) << c.name;
      EXPECT_EQ(row, -1) << c.name;
    } else {
      EXPECT_EQ(digit, c.cand % 9) << c.name;
      EXPECT_EQ(col, c.cand % 81 / 9) << c.name;
      EXPECT_EQ(row, c.cand / 81) << c.name;
    }
  }
}

TEST_F(MouseSelect, HoverKeepsTheCellsPatternAndAsksForAFrameOnlyForANewCandidate) {
  g_cube[cand_index(3, 4, 0)] = CUBE_ELIMINATED;
  g_cube[cand_index(3, 4, 8)] = CUBE_ELIMINATED;
  point_at(3, 4, 2);
  g_redraw = 0;
  EXPECT_EQ(update_hover(), 1);
  EXPECT_EQ(g_hover_valid, 1);
  EXPECT_EQ(g_hover_cand, cand_index(3, 4, 2));
  EXPECT_EQ(g_hover_row, 3);
  EXPECT_EQ(g_hover_col, 4);
  EXPECT_EQ(g_hover_digit, 2);
  EXPECT_EQ(g_hover_bits, 0x7fc & ~(4 << 0) & ~(4 << 8));
  EXPECT_EQ(cell_candidate_bits(), g_hover_bits);
  EXPECT_EQ(g_redraw, 1);
  g_redraw = 0;
  EXPECT_EQ(update_hover(), 1);
  EXPECT_EQ(g_redraw, 0);  // the same candidate again
  // A placed value lies above 0xffff.
  g_cube[cand_index(3, 4, 5)] = CUBE_VALUE;
  point_at(3, 4, 5);
  EXPECT_EQ(update_hover(), 1);
  EXPECT_EQ(g_hover_bits & ~0x7fc, 0x40000 << 5);
  EXPECT_GT(g_hover_bits, 0xffff);
  // Beside the board.
  g_mouse_x = -5;
  EXPECT_EQ(update_hover(), 0);
  EXPECT_EQ(g_hover_valid, 0);
  EXPECT_EQ(hover_path_set(nullptr), 0);
}

// ---- The click logic ---------------------------------------------------------------------

TEST_F(MouseSelect, ClickSequencesFormSetsAndMarks) {
  const int r1c1d5 = cand_index(0, 0, 4), r1c7d5 = cand_index(0, 6, 4);
  struct Case {
    const char* name;
    uint32_t mode;
    int link_choice;
    std::vector<Click> clicks;
    std::vector<int> truths, links, cands, cells;
    int pick_row, pick_col, pick_digit;
    int command;
    std::vector<int> mask;  // the current path's candidates
  } cases[] = {
      {"same row and digit: the row set", MODE_TRUTHS, 0, {{0, 0, 4}, {0, 6, 4}}, {4}, {}, {}, {}, -1, -1, -1,
       CMD_REEVAL, {}},
      {"same column and digit: the column set", MODE_TRUTHS, 0, {{0, 0, 4}, {3, 0, 4}}, {81 + 4}, {}, {}, {}, -1,
       -1, -1, CMD_REEVAL, {}},
      {"same cell: the cell set", MODE_TRUTHS, 0, {{0, 0, 4}, {0, 0, 1}}, {162}, {}, {}, {}, -1, -1, -1,
       CMD_REEVAL, {}},
      {"same digit elsewhere: the box of the first", MODE_TRUTHS, 0, {{0, 0, 4}, {1, 1, 4}}, {243 + 4}, {}, {}, {},
       -1, -1, -1, CMD_REEVAL, {}},
      {"with Alt the box of the first, which r1c7 is not in", MODE_TRUTHS, 0,
       {{0, 0, 4, MOD_ALT}, {0, 6, 4, MOD_ALT}}, {}, {}, {r1c7d5}, {}, 0, 6, 4, 0, {}},
      {"with Alt the same cell still forms the cell set", MODE_TRUTHS, 0, {{0, 0, 4, MOD_ALT}, {0, 0, 7, MOD_ALT}},
       {162}, {}, {}, {}, -1, -1, -1, CMD_REEVAL, {}},
      {"no common set: the second becomes the anchor", MODE_TRUTHS, 0, {{0, 0, 4}, {1, 2, 3}}, {}, {}, {
       cand_index(1, 2, 3)}, {}, 1, 2, 3, 0, {}},
      {"the same candidate twice leaves nothing", MODE_TRUTHS, 0, {{0, 0, 4}, {0, 0, 4}}, {}, {}, {}, {}, -1, -1, -1,
       0, {}},
      {"twice in candidate editing toggles the candidate", MODE_CANDIDATES, 0, {{0, 0, 4}, {0, 0, 4}}, {}, {}, {},
       {}, -1, -1, -1, CMD_REEVAL, {r1c1d5}},
      {"no sets in the cover-group mode", MODE_COVER_GROUPS, 0, {{0, 0, 4}, {0, 6, 4}}, {}, {}, {r1c7d5}, {}, 0, 6,
       4, 0, {}},
      {"Control grows the selection", MODE_TRUTHS, 0,
       {{0, 0, 4}, {1, 1, 2, MOD_CONTROL}, {4, 4, 0, MOD_CONTROL}}, {}, {},
       {r1c1d5, cand_index(1, 1, 2), cand_index(4, 4, 0)}, {}, 4, 4, 0, 0, {}},
      {"Control on a marked candidate takes it out", MODE_TRUTHS, 0,
       {{0, 0, 4}, {1, 1, 2, MOD_CONTROL}, {0, 0, 4, MOD_CONTROL}}, {}, {}, {cand_index(1, 1, 2)}, {}, 0, 0, 4, 0,
       {}},
      {"a plain click on a marked one clears all", MODE_TRUTHS, 0,
       {{0, 0, 4, MOD_CONTROL}, {1, 1, 2, MOD_CONTROL}, {0, 0, 4}}, {}, {}, {}, {}, -1, 1, 2, 0, {}},
      {"Shift marks the cell", MODE_TRUTHS, 0, {{2, 3, 0, MOD_SHIFT}}, {}, {}, {}, {3 * 9 + 2}, 2, 3, 0, 0, {}},
      {"two marked: no set is formed", MODE_TRUTHS, 0, {{0, 0, 4, MOD_CONTROL}, {5, 5, 5, MOD_CONTROL}, {0, 6, 4}},
       {}, {}, {r1c7d5}, {}, 0, 6, 4, 0, {}},
      {"a right click marks and keeps the selection", MODE_TRUTHS, 0,
       {{0, 0, 4, MOD_CONTROL}, {1, 1, 2, MOD_CONTROL}, {0, 0, 4, 0, true}}, {}, {},
       {r1c1d5, cand_index(1, 1, 2)}, {}, 1, 1, 2, 0, {}},
      {"a right click on an unmarked one starts afresh", MODE_TRUTHS, 0, {{0, 0, 4}, {2, 3, 6, 0, true}}, {}, {},
       {cand_index(2, 3, 6)}, {}, 2, 3, 6, 0, {}},
  };
  for (const Case& c : cases) {
    SetUp();
    g_logic_mode = c.mode;
    g_link_choice = c.link_choice;
    for (const Click& k : c.clicks) click(k);
    EXPECT_EQ(bits_of(*g_cur_truths), c.truths) << c.name;
    EXPECT_EQ(bits_of(*g_cur_links), c.links) << c.name;
    EXPECT_EQ(marked_cands(), c.cands) << c.name;
    EXPECT_EQ(marked_cells(), c.cells) << c.name;
    EXPECT_EQ(g_pick_row, c.pick_row) << c.name;
    if (c.pick_row >= 0) {
      EXPECT_EQ(g_pick_col, c.pick_col) << c.name;
      EXPECT_EQ(g_pick_digit, c.pick_digit) << c.name;
    }
    EXPECT_EQ(g_command, c.command) << c.name;
    EXPECT_EQ(path_mask(), c.mask) << c.name;
    // A set formed, or a candidate toggled, can be undone.
    EXPECT_EQ(g_undo_depth, c.command == CMD_REEVAL ? 1 : 0) << c.name;
  }
}

TEST_F(MouseSelect, WithTheLinkChoiceTwoClicksFormALink) {
  // A truth first: column 1, digit 5.
  click({0, 0, 4});
  click({3, 0, 4});
  ASSERT_EQ(bits_of(*g_cur_truths), std::vector<int>{81 + 4});
  // Then the row set through r1c1, which shares a candidate with the truth.
  g_link_choice = 1;
  click({0, 0, 4});
  click({0, 6, 4});
  EXPECT_EQ(bits_of(*g_cur_truths), std::vector<int>{81 + 4});
  EXPECT_EQ(bits_of(*g_cur_links), std::vector<int>{4});
  EXPECT_EQ(g_undo_depth, 2);
}

TEST_F(MouseSelect, ARightClickOpensTheMenuWithTheCubeByteWhileTheCandidateIsHighlighted) {
  g_cube[cand_index(2, 3, 6)] = CUBE_OPEN | CUBE_BLUE | CUBE_CAND_MARK;
  int highlight_in_menu = -1;
  gui_record().on_grid_menu = [&](int) { highlight_in_menu = g_click_highlight; };
  click({2, 3, 6, 0, true});
  EXPECT_TRUE(gui_record().called("show_grid_menu(0x4a)"));
  EXPECT_EQ(highlight_in_menu, 1);
  EXPECT_EQ(g_click_highlight, 0);
  EXPECT_EQ(g_click_button, 2);
  EXPECT_EQ(g_last_click_cand, cand_index(2, 3, 6));
  // A left click highlights and restarts the blink, without a menu.
  gui_record().clear();
  g_click_pending = 0;
  click({4, 4, 4});
  EXPECT_FALSE(gui_record().called("show_grid_menu"));
  EXPECT_EQ(g_click_highlight, 1);
  EXPECT_EQ(g_click_button, 1);
  EXPECT_EQ(g_click_pending, 1);
}

TEST_F(MouseSelect, WithCandidatesHiddenALeftClickPutsPencilMarks) {
  g_style_flags = STYLE_HIDE_CANDS;
  const int c = cand_index(4, 5, 2);
  struct Step {
    int mods;
    uint8_t byte;
  } steps[] = {
      {0, CUBE_OPEN | CUBE_BLUE},
      {MOD_SHIFT, CUBE_OPEN | CUBE_RED},  // red, and the blue goes
      {MOD_SHIFT, CUBE_OPEN},
      {MOD_SHIFT, CUBE_OPEN | CUBE_RED},
      {0, CUBE_OPEN | CUBE_BLUE},  // blue, and the red goes
      {0, CUBE_OPEN},
  };
  for (const Step& s : steps) {
    click({4, 5, 2, s.mods});
    EXPECT_EQ(g_cube[c], s.byte);
  }
  EXPECT_TRUE(marked_cands().empty());
  EXPECT_TRUE(marked_cells().empty());
  // A cell with a value takes no pencil marks: the click marks the cell (its
  // candidates count as not open).
  g_cube[cand_index(6, 6, 0)] = CUBE_VALUE;
  const uint8_t before = g_cube[cand_index(6, 6, 3)];
  click({6, 6, 3});
  EXPECT_EQ(g_cube[cand_index(6, 6, 3)], before);
  EXPECT_EQ(marked_cells(), std::vector<int>{6 * 9 + 6});
  EXPECT_EQ(g_pick_digit, -1);
  g_style_flags = 0;
}

TEST_F(MouseSelect, PickModeStopsBesideTheGridSolvingAndTheRegion) {
  // The select-candidate mode takes the click as its pick.
  g_select_mode = 1;
  click({1, 2, 3});
  EXPECT_EQ(g_select_mode, 2);
  EXPECT_EQ(gui_record().cursors, std::vector<int>{0});
  EXPECT_EQ(g_hover_cand, cand_index(1, 2, 3));
  EXPECT_TRUE(marked_cands().empty());
  g_select_mode = 0;

  // A click stops a running operation.
  g_stop = 0;
  click({1, 2, 3});
  EXPECT_EQ(g_stop, 1);
  EXPECT_EQ(marked_cands(), std::vector<int>{cand_index(1, 2, 3)});

  // Beside the grid the selection goes.
  g_marked_cells[5] = 1;
  g_mouse_x = 9 * kPitch + 3;
  g_mouse_y = 10;
  mouse_left_down();
  EXPECT_TRUE(marked_cands().empty());
  EXPECT_TRUE(marked_cells().empty());
  EXPECT_EQ(g_pick_row, -2);
  EXPECT_EQ(g_hover_valid, 0);
  EXPECT_EQ(g_click_highlight, 0);

  // Nothing while a solve runs.
  g_solving = 1;
  click({1, 2, 3});
  EXPECT_TRUE(marked_cands().empty());
  g_solving = 0;

  // The region mode: a left click starts the next rectangle at the last
  // corner, a right click ends the mode.
  g_layout_base_x = 7;
  g_layout_base_y = 8;
  g_region_mode = 1;
  g_region_x1 = 300;
  g_region_y1 = 310;
  g_mouse_x = 20;
  g_mouse_y = 30;
  mouse_left_down();
  EXPECT_EQ(g_region_x0, 300);
  EXPECT_EQ(g_region_y0, 310);
  EXPECT_EQ(g_region_x1, 20 + 7 + 93);
  EXPECT_EQ(g_region_y1, 30 + 8 + 104);
  EXPECT_TRUE(marked_cands().empty());
  g_view_flags = 0;  // the right button reaches the click logic from the cube too
  g_rotation_point = {-1000, -1000};
  mouse_right_down();
  EXPECT_EQ(g_region_mode, 0);
  EXPECT_FALSE(gui_record().called("show_grid_menu"));
}

// ---- Double click, right button, view switch ----------------------------------------------

TEST_F(MouseSelect, ADoubleClickFlipsTheLinkChoiceOutsideCandidateAndAutomaticEditing) {
  for (int i = 0; i < 2; i++) {
    gui_record().clear();
    g_redraw = 0;
    point_at(0, 0, 0);
    mouse_left_dclick();
    EXPECT_EQ(g_link_choice, i == 0 ? 1 : 0);
    EXPECT_EQ(gui_record().cursors, std::vector<int>{0});
    EXPECT_EQ(g_redraw, 1);
    EXPECT_TRUE(marked_cands().empty());
  }
  for (uint32_t mode : {static_cast<uint32_t>(MODE_CANDIDATES), MODE_TRUTHS | MODE_AUTO}) {
    SetUp();
    g_logic_mode = mode;
    point_at(7, 1, 8);
    mouse_left_dclick();
    EXPECT_EQ(g_link_choice, 0) << mode;
    EXPECT_EQ(marked_cands(), std::vector<int>{cand_index(7, 1, 8)}) << mode;
    EXPECT_EQ(g_click_pending, 1) << mode;
  }
  // The left button's release asks for a frame.
  g_redraw = 0;
  mouse_left_up();
  EXPECT_EQ(g_redraw, 1);
}

TEST_F(MouseSelect, TheRightButtonInTheCubeSwitchesTheMouseRotation) {
  g_view_flags = 0;  // the 3D view
  g_view3d = 1;
  std::fill(std::begin(g_cand_centre_x), std::end(g_cand_centre_x), CENTRE_NOT_DRAWN);
  g_rotation_point = {100, 200};
  // Squared distance 29 from the remembered point: the rotation goes on, no
  // menu.
  g_mouse_x = 105;
  g_mouse_y = 202;
  mouse_right_down();
  EXPECT_EQ(g_mouse_rotation, 1);
  EXPECT_EQ(g_click_button, 0);
  // While it is on, a right click ends it where the mouse is, and moves the
  // cross-hair there.
  g_mouse_x = 300;
  g_mouse_y = 150;
  mouse_right_down();
  EXPECT_EQ(g_mouse_rotation, 0);
  EXPECT_EQ(g_rotation_point.x, 300);
  EXPECT_EQ(g_rotation_point.y, 150);
  EXPECT_EQ(g_cross_x, 300 + 192 - 504 + 685);
  EXPECT_EQ(g_cross_y, 150 + 192 - 504 + 535);
  EXPECT_FALSE(gui_record().called("show_grid_menu"));
  // Squared distance 34: a click with the menu, on candidate 7 drawn at the
  // canvas centre (panel 252, 252).
  g_cand_centre_x[7] = 0;
  g_cand_centre_y[7] = 0;
  g_mouse_x = 252;
  g_mouse_y = 252;
  g_rotation_point = {252 + 5, 252 + 3};
  mouse_right_down();
  EXPECT_EQ(g_mouse_rotation, 0);
  EXPECT_EQ(g_click_button, 2);
  EXPECT_TRUE(gui_record().called("show_grid_menu(0x2)"));
  // The flat board only: always the menu.
  gui_record().clear();
  g_view_flags = VIEW_FLAT_ONLY;
  g_view3d = 0;
  g_rotation_point = {0, 0};
  point_at(0, 0, 0);
  g_mouse_x = 0;
  g_mouse_y = 0;
  mouse_right_down();
  EXPECT_EQ(g_mouse_rotation, 0);
  EXPECT_TRUE(gui_record().called("show_grid_menu(0x2)"));
}

TEST_F(MouseSelect, ARightDoubleClickSwitchesBetweenTheBoardAndTheCube) {
  struct Case {
    int req_before;
    uint16_t settings;
    int req_after, view3d, rotation;
    float angle_after;
  } cases[] = {
      {VIEW_FLAT_ONLY | VIEW_FRAME, 0, VIEW_FRAME, 1, 1, 0.5f},
      {VIEW_FLAT_ONLY, PREF_FREEZE_3D, 0, 1, 0, 0.5f},
      {VIEW_FRAME, 0, VIEW_FLAT_ONLY | VIEW_FRAME, 0, 0, 0.0f},
      {0, PREF_FREEZE_3D, VIEW_FLAT_ONLY, 0, 0, 0.5f},  // the angles stay
  };
  for (const Case& c : cases) {
    gui_record().clear();
    g_view_flags_req = c.req_before;
    g_defs.settings = c.settings;
    g_view_rx = g_view_ry = 0.5f;
    // On the way to the cube the rotation was off; on the way back it was on.
    g_mouse_rotation = (c.req_before & VIEW_FLAT_ONLY) ? 0 : 1;
    g_redraw = 0;
    toggle_view_3d();
    EXPECT_EQ(g_view_flags_req, c.req_after) << c.req_before;
    EXPECT_EQ(g_view3d, c.view3d) << c.req_before;
    EXPECT_EQ(g_mouse_rotation, c.rotation) << c.req_before;
    EXPECT_EQ(g_view_rx, c.angle_after) << c.req_before;
    EXPECT_EQ(g_view_ry, c.angle_after) << c.req_before;
    EXPECT_TRUE(gui_record().called("update_layout()")) << c.req_before;
    EXPECT_EQ(g_redraw, 1) << c.req_before;
  }
  g_defs.settings = 0;
}

// ---- Wheel and drag -------------------------------------------------------------------------------

TEST_F(MouseSelect, TheWheelStepsPathsPuzzlesOrCoverGroups) {
  struct Case {
    const char* name;
    std::function<void()> setup;
    int delta;
    int result;
    int path_step;      // after
    int cover_group;    // after
    int reload;         // 1 when a reload was posted
    int puzzle_index;   // the index posted
    bool used;          // g_stop and g_redraw raised
  } cases[] = {
      {"the node-path scan takes a forward step", [] { g_path_step = 99; }, -120, 1, 1, 0, 0, 0, false},
      {"and a backward one", [] { g_path_step = 99; }, 120, 1, -1, 0, 0, 0, false},
      // Backward at group 0 goes to the value of all groups.
      {"cover groups backward from the first",
       [] {
         g_logic_mode = MODE_COVER_GROUPS;
         g_cover_group_count = 4;
       },
       120, 1, 0, 4, 0, 0, true},
      {"cover groups forward",
       [] {
         g_logic_mode = MODE_COVER_GROUPS;
         g_cover_group_count = 4;
       },
       -120, 1, 0, 1, 0, 0, true},
      {"cover groups forward past all groups",
       [] {
         g_logic_mode = MODE_COVER_GROUPS;
         g_cover_group_count = 4;
         g_cover_group = 4;
       },
       -120, 1, 0, 0, 0, 0, true},
      {"Shift forward: the next puzzle",
       [] {
         g_modifiers = MOD_SHIFT;
         g_puzzle_count = 5;
         g_puzzle_index = 2;
       },
       -120, 1, 0, 0, 1, 3, true},
      {"Shift backward: the previous puzzle",
       [] {
         g_modifiers = MOD_SHIFT;
         g_puzzle_count = 5;
         g_puzzle_index = 0;
       },
       120, 1, 0, 0, 1, 4, true},
      {"Shift right after a load is swallowed",
       [] {
         g_modifiers = MOD_SHIFT;
         g_puzzle_count = 5;
         g_puzzle_index = 2;
         g_just_loaded = 1;
       },
       -120, 1, 0, 0, 0, 2, false},
      {"Shift with one puzzle steps the paths",
       [] {
         g_modifiers = MOD_SHIFT;
         g_puzzle_count = 1;
         g_path_count = 3;
       },
       120, 1, -1, 0, 0, 0, true},
      {"paths forward", [] { g_path_count = 3; }, -120, 1, 1, 0, 0, 0, true},
      {"a step still pending lets the wheel go", [] {
         g_path_count = 3;
         g_path_step = -1;
       },
       -120, 0, -1, 0, 0, 0, false},
      {"one path: nothing to step", [] { g_path_count = 1; }, -120, 0, 0, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SetUp();
    g_path_step = 0;
    g_cover_group = 0;
    g_cover_group_count = 0;
    g_modifiers = 0;
    g_reload = 0;
    g_puzzle_index = 0;
    g_reload_index = 0;
    g_just_loaded = 0;
    g_stop = 0;
    g_redraw = 0;
    c.setup();
    EXPECT_EQ(mouse_wheel(c.delta), c.result) << c.name;
    EXPECT_EQ(g_path_step, c.path_step) << c.name;
    EXPECT_EQ(g_cover_group, c.cover_group) << c.name;
    EXPECT_EQ(g_reload, c.reload) << c.name;
    EXPECT_EQ(c.reload ? g_reload_index.load() : g_puzzle_index.load(), c.puzzle_index) << c.name;
    // A wheel put to use stops what runs and asks for a frame; the node-path
    // scan and the swallowed step leave both alone.
    EXPECT_EQ(g_stop, c.used ? 1 : 0) << c.name;
    EXPECT_EQ(g_redraw, c.used ? 1 : 0) << c.name;
  }
  g_just_loaded = 0;
}

TEST_F(MouseSelect, ADragRemembersItsStartAndTheViewLoopEndsItWhereTheMouseIs) {
  g_cube[cand_index(0, 0, 0)] = CUBE_ELIMINATED;  // a state the undo ring can hold
  push_undo(1, 1);
  g_cube[cand_index(0, 0, 0)] = CUBE_OPEN;
  const int depth = g_undo_depth;
  point_at(1, 7, 4);
  mouse_drag(1);
  EXPECT_EQ(g_drag_state, 1);
  EXPECT_EQ(g_drag_row, 1);
  EXPECT_EQ(g_drag_col, 7);
  EXPECT_EQ(g_drag_digit, 4);
  EXPECT_EQ(g_hover_cand, cand_index(1, 7, 4));
  EXPECT_EQ(g_undo_depth, depth + 1);  // the untransformed grid can come back
  // A second press while the drag runs changes nothing.
  point_at(2, 2, 2);
  mouse_drag(1);
  EXPECT_EQ(g_drag_row, 1);
  EXPECT_EQ(g_undo_depth, depth + 1);
  // The release; the view loop's step then ends the drag over r6c3.
  mouse_drag(0);
  EXPECT_EQ(g_drag_state, 2);
  point_at(5, 2, 0);
  g_modifiers = 0;
  EXPECT_EQ(morph_drag_step(), VL_ESCAPE);
  EXPECT_EQ(g_drag_state, 0);
  EXPECT_EQ(g_hover_cand, cand_index(5, 2, 0));
  EXPECT_EQ(g_command, CMD_REEVAL | CMD_NO_AUTO);
  // A release without a drag leaves no drag.
  mouse_drag(0);
  EXPECT_EQ(g_drag_state, 0);
  // Beside the grid no drag starts, and the selection goes.
  g_marked_cands[3] = 1;
  g_mouse_x = -40;
  mouse_drag(1);
  EXPECT_EQ(g_drag_state, 0);
  EXPECT_EQ(g_hover_valid, 0);
  EXPECT_TRUE(marked_cands().empty());
  // Nor in the select-candidate mode.
  g_select_mode = 1;
  point_at(3, 3, 3);
  mouse_drag(1);
  EXPECT_EQ(g_drag_state, 0);
  EXPECT_EQ(g_hover_cand, cand_index(3, 3, 3));
  g_select_mode = 0;
}

// ---- Image regions and far points ----------------------------------------------------------------------

TEST_F(MouseSelect, TheRubberBandStartsAtTheMouseAndFollowsIt) {
  g_layout_base_x = -20;
  g_layout_base_y = 16;
  g_mouse_x = 100;
  g_mouse_y = 50;
  start_rubber_band();
  EXPECT_EQ(g_region_mode, 1);
  EXPECT_EQ(g_region_x0, 100 - 20 + 93);
  EXPECT_EQ(g_region_y0, 50 + 16 + 104);
  set_draw_target(g_main_canvas, CANVAS_W);
  g_mouse_x = 300;
  g_mouse_y = 200;
  draw_rubber_band();
  EXPECT_EQ(g_region_x1, 300 - 20 + 93);
  EXPECT_EQ(g_region_y1, 200 + 16 + 104);
  auto px = [](int x, int y) {
    const uint8_t* p = g_main_canvas + (y * CANVAS_W + x) * 3;
    return p[0] | p[1] << 8 | p[2] << 16;
  };
  EXPECT_EQ(px(173, 170), RUBBER_BAND_COLOUR);
  EXPECT_EQ(px(373, 320), RUBBER_BAND_COLOUR);
  EXPECT_EQ(px(250, 320), RUBBER_BAND_COLOUR);
  EXPECT_EQ(px(173, 250), RUBBER_BAND_COLOUR);
}

// Points far outside the canvas, as an X server reports them while the
// pointer is held outside the window: the band and the cross-hair draw only
// what lies on the buffer, and nothing outside it (the sanitizer build sees
// every byte written).
TEST_F(MouseSelect, FarPointsDrawOnlyInsideTheBuffers) {
  struct Target {
    const char* name;
    uint8_t* buffer;
    int width, rows;
  } targets[] = {
      {"main canvas", g_main_canvas, CANVAS_W, CANVAS_H},
      {"board canvas", g_board_canvas, BOARD_CANVAS_MAX, BOARD_CANVAS_MAX},
  };
  const int far[] = {-32768, -5000, -1, 600, 1250, 32767};
  for (const Target& t : targets) {
    set_draw_target(t.buffer, t.width);
    for (int a : far)
      for (int b : far) {
        const size_t bytes = static_cast<size_t>(t.width) * t.rows * 3;
        std::memset(t.buffer, 0xff, bytes);
        g_layout_base_x = -93;
        g_layout_base_y = -104;
        g_region_x0 = a;
        g_region_y0 = b;
        g_mouse_x = b;
        g_mouse_y = a;
        draw_rubber_band();
        // Every pixel drawn lies on an edge of the rectangle (the columns
        // beyond the right edge are drawn on the last column).
        const int xs[2] = {std::min(a, t.width - 1), std::min(b, t.width - 1)};
        const int ys[2] = {b, a};
        for (int y = 0; y < t.rows; y++)
          for (int x = 0; x < t.width; x++) {
            const uint8_t* p = t.buffer + (static_cast<size_t>(y) * t.width + x) * 3;
            if (p[0] == 0xff && p[1] == 0xff && p[2] == 0xff) continue;
            const bool on_edge = x == xs[0] || x == xs[1] || y == ys[0] || y == ys[1];
            ASSERT_TRUE(on_edge) << t.name << " " << a << "," << b << " at " << x << "," << y;
          }
        // The cross-hair placed at and drawn from a far panel point.
        cross_hair(a, b, 1);
        cross_hair(g_cross_x, g_cross_y, 0);
      }
  }
  set_draw_target(g_main_canvas, CANVAS_W);
}

// ---- Marks and queries ------------------------------------------------------------------------------------

TEST_F(MouseSelect, MarkQueriesCountAndFindTheMarks) {
  g_marked_cands[10] = 1;
  g_marked_cands[400] = 1;
  g_marked_cells[3 * 9 + 2] = 1;
  EXPECT_EQ(count_marked_cands(), 2);
  EXPECT_EQ(count_marked_cells(), 1);
  EXPECT_EQ(nth_marked_cand(0), 10);
  EXPECT_EQ(nth_marked_cand(1), 400);
  EXPECT_EQ(nth_marked_cand(2), -1);
  EXPECT_EQ(nth_marked_cell(0), 29);
  EXPECT_EQ(nth_marked_cell(1), -1);
  EXPECT_EQ(mark_state(0, 1, 1), 3);  // candidate 10
  EXPECT_EQ(mark_state(2, 3, 8), 2);  // r3c4 is marked
  EXPECT_EQ(mark_state(2, 4, 8), 0);
  EXPECT_EQ(mark_state(9, 0, 0), 0);
  clear_marks(2);  // bit 0 clear: nothing
  EXPECT_EQ(count_marked_cands(), 2);
  clear_marks(3);
  EXPECT_EQ(count_marked_cands() + count_marked_cells(), 0);

  EXPECT_EQ(count_colour_cells(0), 81);
  g_cell_colours[5] = 3;
  g_cell_colours[6] = 0x13;  // the whole byte counts
  EXPECT_EQ(count_colour_cells(3), 1);
  EXPECT_EQ(count_colour_cells(0x13), 1);
  EXPECT_EQ(count_colour_cells(0), 79);

  // Pairs in the open candidates of a set.
  g_cube[cand_index(0, 8, 4)] = CUBE_ELIMINATED;
  rebuild();
  EXPECT_EQ(set_has_pair(4, cand_index(0, 0, 4), cand_index(0, 6, 4)), 1);
  EXPECT_EQ(set_has_pair(4, cand_index(0, 0, 4), cand_index(0, 8, 4)), 0);  // not open
  EXPECT_EQ(set_has_pair(4, cand_index(0, 0, 4), cand_index(1, 0, 4)), 0);  // not in the set
  EXPECT_EQ(set_has_pair(325, 0, 1), 0);
  EXPECT_EQ(set_has_pair(-1, 0, 1), 0);
}

TEST_F(MouseSelect, CopyBlockCopiesTheRectangleThatLiesInBothBuffers) {
  uint8_t src[4 * 3 * 3], dst[5 * 4 * 3];
  for (size_t i = 0; i < sizeof src; i++) src[i] = static_cast<uint8_t>(i + 1);
  std::memset(dst, 0, sizeof dst);
  copy_block(dst, 5, 4, 3, 2, src, 4, 3, 1, 1, 3, 3);  // clipped to 2 x 2
  auto d = [&](int x, int y) { return dst[(y * 5 + x) * 3]; };
  auto s = [&](int x, int y) { return src[(y * 4 + x) * 3]; };
  EXPECT_EQ(d(3, 2), s(1, 1));
  EXPECT_EQ(d(4, 2), s(2, 1));
  EXPECT_EQ(d(3, 3), s(1, 2));
  EXPECT_EQ(d(4, 3), s(2, 2));
  int touched = 0;
  for (uint8_t b : dst) touched += b != 0;
  EXPECT_EQ(touched, 4 * 3);
  copy_block(dst, 5, 4, -INT_MAX, INT_MAX, src, 4, 3, 0, 0, 4, 3);  // nowhere
  touched = 0;
  for (uint8_t b : dst) touched += b != 0;
  EXPECT_EQ(touched, 4 * 3);
}

// ---- The game check ------------------------------------------------------------------------------------------

TEST_F(MouseSelect, TheGameCheckMarksLostAndWrongDigitsOnlyAgainstAUniqueSolution) {
  for (int i = 0; i < 81; i++) g_solution[i] = static_cast<uint8_t>(1 + (i * 4 + i / 9) % 9);
  const int s_r2c3 = g_solution[1 * 9 + 2], s_r5c5 = g_solution[4 * 9 + 4];
  auto fill = [&] {
    std::memset(g_cube, CUBE_OPEN, sizeof g_cube);
    g_cube[cand_index(1, 2, s_r2c3 - 1)] = CUBE_ELIMINATED;        // lost
    const int wrong = s_r5c5 % 9;                                // another digit
    for (int d = 0; d < 9; d++) g_cube[cand_index(4, 4, d)] = CUBE_ELIMINATED;
    g_cube[cand_index(4, 4, wrong)] = CUBE_VALUE;                 // and the solution's lost too
    g_cube[cand_index(7, 7, g_solution[7 * 9 + 7] - 1)] = CUBE_VALUE;  // right
  };
  struct Case {
    const char* name;
    int solutions;
    uint16_t settings;
    uint8_t r2c3, r5c5, r8c8, other;
    int errors;
    int result;
  } cases[] = {
      {"game mode", 1, PREF_GAME_MODE, 'F', 0x87, 0, 0, 'F' | 0x87, 'F' | 0x87},
      {"no game mode: the marks are cleared", 1, 0, 0, 0, 0, 0, 0, 0},
      {"two solutions: the marks stay", 2, PREF_GAME_MODE, 0x55, 0x55, 0x55, 0x55, 0x33, 17},
      {"none known: the marks stay", 0, PREF_GAME_MODE, 0x55, 0x55, 0x55, 0x55, 0x33, 17},
  };
  for (const Case& c : cases) {
    fill();
    std::memset(g_game_marks, 0x55, sizeof g_game_marks);
    g_game_errors = 0x33;
    g_solution_count = c.solutions;
    g_defs.settings = c.settings;
    g_redraw = 0;
    EXPECT_EQ(check_game(17), c.result) << c.name;
    EXPECT_EQ(g_game_marks[2 * 9 + 1], c.r2c3) << c.name;
    EXPECT_EQ(g_game_marks[4 * 9 + 4], c.r5c5) << c.name;
    EXPECT_EQ(g_game_marks[7 * 9 + 7], c.r8c8) << c.name;
    EXPECT_EQ(g_game_marks[0], c.other) << c.name;
    EXPECT_EQ(g_game_errors, c.errors) << c.name;
    EXPECT_EQ(g_redraw, c.errors != 0 && c.solutions == 1 ? 1 : 0) << c.name;
  }
  g_defs.settings = 0;
  g_solution_count = 0;
}

// ---- From the GUI thread while the engine thread runs ---------------------------------------------------------------

const char* kPuzzle = "530070000600195000098000060800060003400803001700020006060000280000419005000080079";

// A millisecond clock that runs fast: the engine's clock calibration does
// not wait 400 real milliseconds.
std::atomic<uint64_t> g_fake_ms{1000};
uint64_t fake_ms() { return g_fake_ms += 50; }

// A GUI handler's direct call: the engine parked at a release point, the
// model lock held meanwhile.
template <class F>
void parked(F&& f) {
  ASSERT_TRUE(park_engine_idle());
  f();
  resume_engine();
}

int rebuilds() {
  const GuiRecorder r = gui_record_snapshot();
  return static_cast<int>(std::count(r.calls.begin(), r.calls.end(), "sync_menus(1)"));
}

// The GUI moving the mouse beside the board while it lives: the engine draws
// frames after it. The GUI thread stores the position of a click itself, so
// the mover stands still (is gone) while a click is made.
class MouseMover {
 public:
  MouseMover()
      : thread_([this] {
          for (int i = 0; moving_.load(); i++) {
            g_mouse_x = 600 + i % 50;
            g_mouse_y = 600;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
        }) {}
  ~MouseMover() {
    moving_ = false;
    thread_.join();
  }

 private:
  std::atomic<bool> moving_{true};
  std::thread thread_;
};

TEST_F(MouseSelect, ClicksAndEditsFromTheGuiThreadWhileTheEngineRuns) {
  platform::set_ms_source(fake_ms);
  for (int i = 0; i < 81; i++) SUD[i / 9][i % 9] = static_cast<uint8_t>(kPuzzle[i] - '0');
  digits_to_cube();
  g_puzzle_count = 0;
  g_puzzle_index = 0;
  g_engine_hooks = EngineHooks{};
  ASSERT_EQ(start_engine(0), 0);
  ASSERT_TRUE(wait_until([] { return g_stop == 1 && rebuilds() > 0; }));

  // Two open candidates of a row set of row 1: that set becomes a truth, and
  // the engine re-evaluates.
  int before = rebuilds();
  int row_set = -1;
  parked([&] {
    for (int s = 0; s < 9 && row_set < 0; s++)
      if (g_set_info[s].open_count >= 2) row_set = s;
    ASSERT_GE(row_set, 0);
    for (int k = 0; k < 2; k++) {
      const int c = g_set_info[row_set].open_cands[k];
      point_at(c / 81, c / 9 % 9, c % 9);
      mouse_left_down();
    }
    EXPECT_EQ(g_command, CMD_REEVAL);
  });
  {
    MouseMover mover;
    ASSERT_TRUE(wait_until([&] { return rebuilds() > before; }));
  }
  parked([&] { EXPECT_EQ(bits_of(*g_cur_truths), std::vector<int>{row_set}); });

  // A pop-up edit on the hovered candidate: the first open candidate placed.
  before = rebuilds();
  int placed = -1;
  parked([&] {
    for (int c = 0; c < NCANDS && placed < 0; c++)
      if (cube_open(g_cube[c])) placed = c;
    point_at(placed / 81, placed / 9 % 9, placed % 9);
    ASSERT_EQ(update_hover(), 1);
    assign_digit();
  });
  {
    // Another rebuild may end between the count and the edit, so wait for the
    // placed digit itself, looked at with the engine parked.
    MouseMover mover;
    ASSERT_TRUE(wait_until([&] {
      bool done = false;
      if (rebuilds() > before) parked([&] { done = SUD[placed / 81][placed / 9 % 9] == placed % 9 + 1; });
      return done;
    }));
  }
  char text[40];
  std::snprintf(text, sizeof text, "Assign r%dc%d=%d\n", placed / 81 + 1, placed / 9 % 9 + 1, placed % 9 + 1);
  EXPECT_TRUE(gui_record_snapshot().logged(text));

  // A right click opens the menu while the engine stands.
  parked([] {
    point_at(8, 0, 1);
    mouse_right_down();
  });
  EXPECT_TRUE(gui_record_snapshot().called("show_grid_menu("));

  EXPECT_TRUE(close_engine(TEST_WAIT_MS));
  platform::set_ms_source(nullptr);
}

}  // namespace
