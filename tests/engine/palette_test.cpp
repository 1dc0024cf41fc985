#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "engine/gui_api.h"
#include "engine/model/defs.h"
#include "engine/model/grid.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/view/board.h"
#include "engine/view/fonts.h"
#include "engine/view/palette.h"
#include "engine/view/raster.h"
#include "engine/view/view_math.h"
#include "platform/engine_thread.h"
#include "support/gui_recorder.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/engine_waits.h"

namespace {

using Palette = EngineTest;

TEST_F(Palette, ChannelArithmetic) {
  EXPECT_EQ(colour_diff(0x102030, 0x202020), 0x000010);
  EXPECT_EQ(colour_diff(0xecead8, 0x080808), 0xe4e2d0);
  EXPECT_EQ(colour_diff(0x04ff10, 0x080808), 0x00f708);  // each channel stops at 0
  // Lightening toward white by (205 - 100) / 256.
  EXPECT_EQ(colour_blend(0xffffff, 0xff3939, 105), 0xff8a8a);
  // A tint toward 0xe0ddd4: red falls (a < b), and the lower channel's carry
  // raises green from 0xc0 to 0xc1.
  EXPECT_EQ(colour_blend(0xe0ddd4, 0xff3939, 212), 0xe5c1b9);
  EXPECT_EQ(colour_blend(0xe0ddd4, 0x000000, 212), 0xb9b7af);
  EXPECT_EQ(colour_blend(0x123456, 0x654321, 256), 0x123456);
  EXPECT_EQ(colour_blend(0x123456, 0x654321, 0), 0x654321);
}

TEST_F(Palette, ShadeLevelRange) {
  const struct {
    int in, out;
  } cases[] = {{129, 205}, {231, 205}, {130, 130}, {230, 230}, {-5, 205}};
  for (const auto& c : cases) {
    g_shade_level = c.in;
    make_palette();
    EXPECT_EQ(g_shade_level, c.out) << c.in;
    EXPECT_EQ(g_digit_light[1], colour_blend(0xffffff, 0xff3939, c.out - 100)) << c.in;
  }
}

TEST_F(Palette, NormalAndCandidateEditingSchemes) {
  g_shade_level = 205;
  g_background = 0xecead8;
  g_cand_edit_on = 0;
  make_palette();
  EXPECT_EQ(g_chequer_light, 0xecead8);
  EXPECT_EQ(g_background_dark, 0xe4e2d0);
  EXPECT_EQ(g_chequer_dark, 0xe4e2d0);
  EXPECT_EQ(g_cell_line_colour, 0xc0c0cc);
  EXPECT_EQ(g_box_line_colour, 0x90909c);
  EXPECT_EQ(g_value_ink, 0x606063);
  EXPECT_EQ(g_cand_default_colour, 3);
  EXPECT_EQ(static_cast<const int*>(g_code_colour_table), g_code_colours);
  EXPECT_EQ(g_digit_light[0], 0x686868);  // black lightened: 255 * 105 / 256 = 104
  EXPECT_EQ(g_digit_light[1], 0xff8a8a);
  EXPECT_EQ(g_digit_dark[1], 0xe5c1b9);
  EXPECT_EQ(g_digit_dark[8], colour_blend(0xe0ddd4, 0xbd7bfd, 212));
  const int outlines[6] = {0xe7a2b9, 0xa2e7b9, 0xa2bbe5, 0xe7bb89, 0x9c9c99, 0x939391};
  for (int i = 0; i < 6; i++) EXPECT_EQ(g_set_outline_colours[i], outlines[i]);

  g_background = 0xecead7;  // the two low bits are cleared in the light chequer
  make_palette();
  EXPECT_EQ(g_chequer_light, 0xecead4);

  // Candidate editing: a grey scheme; the dark background stays as it was.
  g_background = 0xecead8;
  g_background_dark = 0x111111;
  g_cand_edit_on = 1;
  make_palette();
  EXPECT_EQ(g_chequer_light, 0xecead8);
  EXPECT_EQ(g_chequer_dark, 0xecead8 - 0x0a0a0c);
  EXPECT_EQ(g_cell_line_colour, 0xc0c0c0);
  EXPECT_EQ(g_box_line_colour, 0xc0c0c0);
  EXPECT_EQ(g_background_dark, 0x111111);
  g_cand_edit_on = 0;
}

TEST_F(Palette, GeometryFromTheCellSize) {
  const struct {
    int cell, pitch, half, board, width, wall;
  } cases[] = {{14, 56, 28, 504, 505, 255}, {12, 48, 24, 432, 433, 219}, {11, 44, 22, 396, 397, 201}};
  for (const auto& c : cases) {
    g_cell_size = c.cell;
    g_redraw = 0;
    set_geometry();
    EXPECT_EQ(g_cell_pitch, c.pitch);
    EXPECT_EQ(g_half_pitch, c.half);
    EXPECT_EQ(g_board_size, c.board);
    EXPECT_EQ(g_board_width, c.width);
    EXPECT_EQ(g_wall_depth, c.wall);
    EXPECT_EQ(g_redraw, 1);
    float q[4][3];
    copy_wall_quad(0, q);  // the z = -1 face
    EXPECT_EQ(q[0][0], -c.board / 2.0f);
    EXPECT_EQ(q[0][1], c.board / 2.0f);
    EXPECT_EQ(q[0][2], -static_cast<float>(c.wall));
    copy_wall_quad(6, q);  // z = +1
    EXPECT_EQ(q[2][2], static_cast<float>(c.wall));
  }
  g_defs.settings = 0;
  set_geometry();
  EXPECT_EQ(g_value_font, 4);
  g_defs.settings = PREF_SIZE_A;
  set_geometry();
  EXPECT_EQ(g_value_font, 5);
  // The grid size shown: a stored size larger than the one that fits the
  // screen (in its layout) is drawn at the fitting one, with its font.
  const struct {
    uint16_t settings;
    int fits_full, fits_compact;
    int font;
  } shown[] = {
      {0, 2, 0, 5},                        // 504 stored, 396 fits
      {0, 1, 3, 4},                        // 504 stored, 432 fits
      {PREF_COMPACT, 2, 0, 4},             // the compact layout fits at 504
      {PREF_COMPACT, 0, 3, 5},             // and at 360 only
      {PREF_SIZE_A | PREF_SIZE_B, 0, 0, 5},  // 360 stored: smaller than any that fits
  };
  for (const auto& c : shown) {
    SCOPED_TRACE(c.settings);
    g_defs.settings = c.settings;
    g_fitting_grid_size[0] = c.fits_full;
    g_fitting_grid_size[1] = c.fits_compact;
    set_geometry();
    EXPECT_EQ(g_value_font, c.font);
  }
  g_fitting_grid_size[0] = 0;
  g_fitting_grid_size[1] = 0;
  g_defs.settings = 0;
  g_cell_size = 14;
}

TEST_F(Palette, ColourRamps) {
  make_colour_ramps(3);
  EXPECT_EQ(g_colour_ramp[127], 0xdd0000);
  EXPECT_EQ(g_colour_ramp[0], 0x0006dd);
  EXPECT_EQ(g_colour_ramp[64], 0x06dd00);
  EXPECT_EQ(g_colour_ramp[63], 0x00dd00);
  EXPECT_EQ(g_colour_ramp[95], 0xdedd00);  // yellow: 256 * 222 / 256 = 222 red

  const struct {
    int type, index, value;
  } cases[] = {
      {0, 0, 0x1010100},  {0, 15, 0x1010100 - 0xf000}, {0, 16, 0x1000100}, {0, 47, 0x1000000 + 0x7800},
      {0, 64, 0x1010000}, {0, 127, 0x100 - 0xf0},      {1, 0, 0xff0000},   {1, 33, 0xffff00 - 0x80000},
      {1, 127, 0xff - 0xf8}, {2, 1, 0x840400},         {2, 64, 0xfc00},    {2, 127, 0x8000 - 0x7c00 + 0xfc - 0x7c},
      {4, 32, 0x1008000},  {4, 96, 0x8100},
  };
  for (const auto& c : cases) {
    make_colour_ramps(c.type);
    EXPECT_EQ(g_colour_ramp[c.index], c.value) << c.type << " " << c.index;
  }
  make_colour_ramps(3);
  make_colour_ramps(5);  // other types leave the ramp alone
  make_colour_ramps(-1);
  EXPECT_EQ(g_colour_ramp[127], 0xdd0000);
}

TEST_F(Palette, SegmentBar) {
  g_board_size = 504;
  progress_bar_on(3, 7);
  EXPECT_EQ(g_bar_shown, 1);
  EXPECT_EQ(g_bar_colour, 3);
  EXPECT_EQ(g_bar_segments, 7);
  EXPECT_EQ(g_bar_segment_width, 72);
  EXPECT_EQ(g_bar_width, 505);
  progress_bar_on(2, 10);  // 504 / 10 = 50: the bar is 501 wide
  EXPECT_EQ(g_bar_width, 501);
  progress_bar_set(4);
  EXPECT_EQ(g_bar_filled, 5);
  progress_bar_off();
  EXPECT_EQ(g_bar_shown, 0);
  progress_bar_on(1, 0);  // no segments: an empty bar, no division by zero
  EXPECT_EQ(g_bar_segment_width, 0);
  EXPECT_EQ(g_bar_width, 1);
}

TEST_F(Palette, ColourCodesFromResultMarks) {
  std::memset(g_result_marks, 0, NCANDS);
  std::memset(g_cand_colour_codes, 7, NCANDS);
  g_result_marks[0] = 4 | 2;
  g_result_marks[1] = 2;
  g_result_marks[2] = 1;
  g_result_marks[3] = 2 | 1;
  g_result_marks[4] = 0x10;
  flag_colour_codes();
  EXPECT_EQ(g_cand_colour_codes[0], 4);
  EXPECT_EQ(g_cand_colour_codes[1], 3);
  EXPECT_EQ(g_cand_colour_codes[2], 5);
  EXPECT_EQ(g_cand_colour_codes[3], 3);
  EXPECT_EQ(g_cand_colour_codes[4], 7);  // other bits: the code stays
  EXPECT_EQ(g_cand_colour_codes[5], 7);
}

TEST_F(Palette, PrintColoursSwapAndRestore) {
  g_explorer_folder = 0;
  g_background = 0xecead8;
  g_background_dark = 0xe4e2d0;
  g_chequer_light = 0xecead8;
  g_chequer_dark = 0xe4e2d0;
  g_board_colour = 0x050a07;
  print_colours(1);
  EXPECT_EQ(g_background, 0x050a04);
  EXPECT_EQ(g_board_colour, 0x050a04);
  EXPECT_EQ(g_chequer_light, 0x050a04);
  EXPECT_EQ(g_background_dark, 0xfd02fc);  // each byte less 8, wrapping on its own
  EXPECT_EQ(g_chequer_dark, 0xfd02fc);
  EXPECT_EQ(g_saved_colours[4], 0x050a04);
  EXPECT_EQ(g_saved_colours[5], 0xfd02fc);
  print_colours(0);
  EXPECT_EQ(g_background, 0xecead8);
  EXPECT_EQ(g_background_dark, 0xe4e2d0);
  EXPECT_EQ(g_chequer_light, 0xecead8);
  EXPECT_EQ(g_chequer_dark, 0xe4e2d0);
  EXPECT_EQ(g_board_colour, 0x050a04);  // keeps the new value

  // In the library the background itself is the print background.
  g_explorer_folder = 1;
  print_colours(1);
  EXPECT_EQ(g_board_colour, 0xecead8);
  EXPECT_EQ(g_background_dark, 0xe4e2d0);
  print_colours(0);
  g_explorer_folder = 0;
}

TEST_F(Palette, WaitKeyTakesTheKeyAndEndsOnQuit) {
  g_key = 0;
  std::thread gui([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    g_key = 'q';
  });
  EXPECT_EQ(wait_key(), 'q');
  EXPECT_EQ(g_key, 0);
  gui.join();

  // An engine waiting for a key leaves when the program closes.
  static std::atomic<int> got{-1};
  ASSERT_TRUE(platform::start_engine_thread([] { got = wait_key(); }, 0));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(platform::close_engine_thread(TEST_WAIT_MS));
  EXPECT_EQ(got, 0);
}

TEST_F(Palette, ViewStartUpLoadsFontsAndTargetsTheMainCanvas) {
  std::snprintf(g_home_dir, sizeof g_home_dir, "%s", VOREL_HOME_DIR);
  gui_record().clear();
  g_shade_level = 999;
  uint8_t other[30];
  set_draw_target(other, 10);
  view_init();
  g_home_dir[0] = 0;
  EXPECT_TRUE(gui_record().logs.empty()) << gui_record().all_logs();
  EXPECT_EQ(g_draw_buf, g_main_canvas);
  EXPECT_EQ(g_draw_width, CANVAS_W);
  EXPECT_EQ(g_board_x, 0);
  EXPECT_EQ(g_board_y, 0);
  EXPECT_EQ(g_shade_level, 205);  // the palette was made
  EXPECT_GT(draw_text(0, 0, "123", 0xffffff, NO_PAPER, 4), 0);
  // The board canvas framed in green: the square of the board's side.
  const auto board_px = [](int x, int y) {
    const uint8_t* p = g_board_canvas + (y * 505 + x) * 3;
    return p[0] | (p[1] << 8) | (p[2] << 16);
  };
  EXPECT_EQ(board_px(0, 0), 0x00ff00);
  EXPECT_EQ(board_px(504, 300), 0x00ff00);
  EXPECT_EQ(board_px(300, 504), 0x00ff00);
  EXPECT_EQ(board_px(1, 1), 0);
}

// The GUI thread rebuilds the palette and the geometry while the engine draws
// the walls and reads the palette (checked for races under ThreadSanitizer).
TEST_F(Palette, RebuildsWhileTheEngineDraws) {
  std::atomic<bool> run{true};
  std::thread gui([&] {
    for (int i = 0; run; i++) {
      g_cell_size = (i & 1) ? 12 : 14;
      set_geometry();
      g_shade_level = 130 + i % 100;
      make_palette();
    }
  });
  rot_matrix(g_view_matrix, -1.225f, -0.5f, 0);
  g_opacity = 0.5f;
  for (int frame = 0; frame < 20; frame++) {
    std::fill(g_zbuffer, g_zbuffer + ZBUF_SIZE, Z_EMPTY);
    float q[4][3];
    copy_wall_quad(0, q);
    draw_quad3d(q[0], q[1], q[2], q[3], 0x876543, QUAD_WALL);
    draw_back_walls(0);
    make_palette();
    const int bound = g_board_width;
    EXPECT_LE(bound, BOARD_CANVAS_MAX);
  }
  run = false;
  gui.join();
  g_cell_size = 14;
  set_geometry();
}

}  // namespace
