// The sets panel: four mini-grids of the set types, and the presentation that
// draws it before the frame goes to the GUI.
#include "engine/view/sets_panel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "engine/gui_api.h"
#include "engine/view/fonts.h"
#include "engine/view/path_draw.h"
#include "engine/view/raster.h"
#include "engine/view/view_control.h"
#include "support/gui_recorder.h"
#include "support/logic_oracle.h"
#include "tests/engine/engine_fixture.h"

using namespace oracle;

namespace {

constexpr int BACKGROUND = 0xecead8;
constexpr int CANVAS = 0x0a0b0c;  // what the panel leaves alone
constexpr int X = 100, Y = 120;

int pixel(int x, int y) {
  const uint8_t* p = g_main_canvas + (y * CANVAS_W + x) * 3;
  return p[0] | (p[1] << 8) | (p[2] << 16);
}

// Pixels of a colour in a rectangle of the canvas (inclusive).
int count_in(int colour, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y <= y1; y++)
    for (int x = x0; x <= x1; x++) n += pixel(x, y) == colour;
  return n;
}

class SetsPanel : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    gui_record().clear();
    std::snprintf(g_home_dir, sizeof g_home_dir, "%s", VOREL_HOME_DIR);
    loadfont();
    g_home_dir[0] = 0;
    g_background = BACKGROUND;
    set_draw_target(g_main_canvas, CANVAS_W);
    clear_canvas(g_main_canvas, g_zbuffer, CANVAS);
  }

  // The top-left pixel of the square of set s in the panel at (x, y).
  static std::pair<int, int> square(int s, int x = X, int y = Y) {
    const int k = s / 81, i = (s % 81) / 9, j = s % 9;
    const int yk = y + SETS_PANEL_GRID_STEP * k;
    if (k == 2) return {x + 7 * j, yk + 7 * i};
    return {x + 7 * i, yk + 7 * j};
  }
};

TEST_F(SetsPanel, WithNoSetInUseTheGridsShowOnlyTheChequer) {
  draw_sets_panel(X, Y);
  for (int k = 0; k < 4; k++) {
    SCOPED_TRACE(k);
    const int yk = Y + 82 * k;
    for (int i = 0; i < 9; i++)
      for (int j = 0; j < 9; j++) {
        const int px = X + 7 * i, py = yk + 7 * j;
        const int chequer = (i / 3) % 2 == (j / 3) % 2 ? BACKGROUND : 0xe4e2d7;
        ASSERT_EQ(count_in(chequer, px, py, px + 5, py + 5), 36) << i << " " << j;
        // The dark grid shows between the squares.
        ASSERT_EQ(pixel(px + 6, py + 6), 0x606060);
      }
    // 63 pixels of grid and the light right and bottom sides.
    EXPECT_EQ(pixel(X - 1, yk - 1), 0x606060);
    EXPECT_EQ(pixel(X + 62, yk + 62), 0x606060);
    EXPECT_EQ(count_in(0x999999, X + 63, yk, X + 63, yk + 63), 64);
    EXPECT_EQ(count_in(0x999999, X, yk + 63, X + 63, yk + 63), 64);
    EXPECT_EQ(pixel(X + 64, yk + 30), CANVAS);
    EXPECT_EQ(pixel(X - 2, yk + 30), CANVAS);
    // The label above the grid, in its ink.
    EXPECT_GT(count_in(g_sets_panel_inks[k], X, yk - 12, X + 70, yk - 5), 10);
  }
  // Between the grids, and nothing below the last, which ends 309 pixels below y.
  EXPECT_EQ(count_in(CANVAS, X - 2, Y + 64, X + 70, Y + 64), 73);
  EXPECT_EQ(pixel(X + 30, Y + 309), 0x999999);
  EXPECT_EQ(count_in(CANVAS, X - 2, Y + 310, X + 70, Y + 330), 73 * 21);
  // The title.
  EXPECT_GT(count_in(0x000003, X + 8, Y - 26, X + 40, Y - 18), 10);
}

TEST_F(SetsPanel, ASetInUseTakesItsTypesColourAtItsPlace) {
  // A row set: its row across and its digit down; a cell set: its column
  // across and its row down.
  const struct {
    int set, colour;
  } used[] = {{rset(2, 5), 0xc04080}, {cset(3, 7), 0x309060}, {nset(2, 5), 0x4080c0}, {bset(4, 1), 0xaf8073}};
  for (const auto& u : used) g_sets_in_use[u.set] = 1;
  draw_sets_panel(X, Y);
  for (const auto& u : used) {
    SCOPED_TRACE(u.set);
    const auto [x, y] = square(u.set);
    EXPECT_EQ(count_in(u.colour, x, y, x + 5, y + 5), 36);
  }
  EXPECT_EQ(square(rset(2, 5)), std::make_pair(X + 14, Y + 35));
  EXPECT_EQ(square(nset(2, 5)), std::make_pair(X + 35, Y + 164 + 14));
  // The cell set's transposed place keeps the chequer.
  EXPECT_EQ(count_in(0x4080c0, X, Y + 164, X + 62, Y + 164 + 62), 36);
}

TEST_F(SetsPanel, ThePresentationWithSetsDrawsThePanelFirstAndCountsTheFrame) {
  g_sets_in_use[rset(0, 0)] = 1;
  const int frames = g_sets_frames;
  present_view_sets(0, 1);
  const auto [x, y] = square(rset(0, 0), SETS_PANEL_X, SETS_PANEL_Y);
  EXPECT_EQ(pixel(x, y), 0xc04080);
  EXPECT_EQ(g_sets_frames, frames + 1);
  EXPECT_EQ(gui_record().view_images, 1);

  clear_canvas(g_main_canvas, g_zbuffer, CANVAS);
  present_view_sets(1, 0);
  EXPECT_EQ(pixel(x, y), CANVAS);
  EXPECT_EQ(g_sets_frames, frames + 2);
  EXPECT_EQ(gui_record().view_images, 2);
}

}  // namespace
