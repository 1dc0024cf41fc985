#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/gui_api.h"
#include "engine/logic/classifier.h"
#include "engine/model/cover_groups.h"
#include "engine/model/defs.h"
#include "engine/model/protocol.h"
#include "engine/view/board.h"
#include "engine/view/diagram.h"
#include "engine/view/palette.h"
#include "engine/view/raster.h"
#include "engine/view/view_control.h"
#include "engine/view/view_math.h"
#include "tests/engine/engine_fixture.h"

namespace {

using Pixels = std::set<std::pair<int, int>>;

int colour_at(const uint8_t* buf, int width, int x, int y) {
  const uint8_t* p = buf + (y * width + x) * 3;
  return p[0] | (p[1] << 8) | (p[2] << 16);
}

// A small target of its own, cleared to 0.
struct SmallTarget {
  static constexpr int W = 18, H = 20;
  uint8_t buf[W * H * 3] = {};
  SmallTarget() { set_draw_target(buf, W); }
  int at(int x, int y) const { return colour_at(buf, W, x, y); }
  Pixels painted() const {
    Pixels out;
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++)
        if (at(x, y) != 0) out.insert({x, y});
    return out;
  }
  // The first rows as characters: '.' for 0, else the legend's letter ('?' unknown).
  std::vector<std::string> picture(int rows, const std::map<int, char>& legend) const {
    std::vector<std::string> out;
    for (int y = 0; y < rows; y++) {
      std::string line;
      for (int x = 0; x < W; x++) {
        const int c = at(x, y);
        auto it = legend.find(c);
        line += c == 0 ? '.' : it == legend.end() ? '?' : it->second;
      }
      out.push_back(line);
    }
    return out;
  }
};

// ---- Target primitives -------------------------------------------------------------

using RasterTarget = EngineTest;

TEST_F(RasterTarget, LinePixelPatternsInEitherDirection) {
  struct Case {
    int x1, y1, x2, y2;
    Pixels want;
  } cases[] = {
      // shallow steps on e > 0, steep ones on e >= 0: not mirror images
      {0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
      {0, 0, 2, 4, {{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}}},
      {0, 0, 1, 3, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
      {0, 4, 4, 2, {{0, 4}, {1, 4}, {2, 3}, {3, 3}, {4, 2}}},
      {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {5, 3, 2, 3, {{2, 3}, {3, 3}, {4, 3}, {5, 3}}},
      {3, 3, 3, 3, {{3, 3}}},
      // both ends beyond the right edge: a vertical run in the last column
      {25, 1, 30, 4, {{17, 1}, {17, 2}, {17, 3}, {17, 4}}},
  };
  for (const Case& c : cases) {
    for (int reversed = 0; reversed < 2; reversed++) {
      SmallTarget t;
      if (reversed)
        draw_line(t.buf, c.x2, c.y2, c.x1, c.y1, SmallTarget::W, 0x0000ff);
      else
        draw_line(t.buf, c.x1, c.y1, c.x2, c.y2, SmallTarget::W, 0x0000ff);
      EXPECT_EQ(t.painted(), c.want) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2
                                     << (reversed ? " reversed" : "");
    }
  }
}

TEST_F(RasterTarget, ColourBytesAreBlueGreenRed) {
  SmallTarget t;
  put_pixel(1, 1, 0x123456);
  const uint8_t* p = t.buf + (1 * SmallTarget::W + 1) * 3;
  EXPECT_EQ(p[0], 0x56);
  EXPECT_EQ(p[1], 0x34);
  EXPECT_EQ(p[2], 0x12);
  put_pixel(2, 1, 0x10c060f3);  // bits above the colour do not reach the pixel
  EXPECT_EQ(t.at(2, 1), 0xc060f3);
  put_pixel(3, -1, 0xffffff);  // above the target: nothing
  EXPECT_EQ(t.painted(), (Pixels{{1, 1}, {2, 1}}));
}

TEST_F(RasterTarget, CanvasEdgesClipWithoutWrapping) {
  std::memset(g_main_canvas, 0, sizeof g_main_canvas);
  // Left of column 0 would land at the end of the row above.
  draw_line(g_main_canvas, -3, 5, 2, 5, CANVAS_W, 0xff0000);
  EXPECT_EQ(colour_at(g_main_canvas, CANVAS_W, 0, 5), 0xff0000);
  EXPECT_EQ(colour_at(g_main_canvas, CANVAS_W, 2, 5), 0xff0000);
  for (int x = CANVAS_W - 4; x < CANVAS_W; x++) EXPECT_EQ(colour_at(g_main_canvas, CANVAS_W, x, 4), 0) << x;
  // Past the bottom of the canvas nothing is written; the rows inside are.
  draw_line(g_main_canvas, 10, CANVAS_H - 3, 10, CANVAS_H + 40, CANVAS_W, 0x00ff00);
  EXPECT_EQ(colour_at(g_main_canvas, CANVAS_W, 10, CANVAS_H - 1), 0x00ff00);
  // Above the top: only the rows from 0 on.
  draw_line(g_main_canvas, 20, -30, 20, 1, CANVAS_W, 0x0000ff);
  EXPECT_EQ(colour_at(g_main_canvas, CANVAS_W, 20, 0), 0x0000ff);
  EXPECT_EQ(colour_at(g_main_canvas, CANVAS_W, 20, 1), 0x0000ff);
  // The board canvas is as many rows high as its width allows.
  draw_line(g_board_canvas, 0, 500, 0, 2000, 505, 0x0000ff);
  EXPECT_EQ(colour_at(g_board_canvas, 505, 0, 504), 0x0000ff);
}

TEST_F(RasterTarget, RectanglesFillOrderedRowsAndOutline) {
  SmallTarget a, b;
  set_draw_target(a.buf, SmallTarget::W);
  fill_rect(2, 5, 4, 3, 0x0000ff);
  set_draw_target(b.buf, SmallTarget::W);
  fill_rect(4, 3, 2, 5, 0x0000ff);
  EXPECT_EQ(a.painted(), b.painted());
  EXPECT_EQ(a.painted().size(), 9u);

  SmallTarget c;
  fill_rect(1, -4, 2, 1, 0x0000ff);  // the rows above the top are dropped
  EXPECT_EQ(c.painted(), (Pixels{{1, 0}, {2, 0}, {1, 1}, {2, 1}}));

  SmallTarget d;
  draw_rect(1, 4, 5, 1, 0x0000ff);
  EXPECT_EQ(d.picture(6, {{0x0000ff, '#'}}), (std::vector<std::string>{
                                                  "..................",
                                                  ".#####............",
                                                  ".#...#............",
                                                  ".#...#............",
                                                  ".#####............",
                                                  "..................",
                                              }));
}

TEST_F(RasterTarget, MarkerBoxes) {
  const std::map<int, char> legend = {
      {0x00aa00, 'B'}, {0x505053, 'd'}, {0xffffff, 'w'}, {0x606063, 'r'}};
  {
    SmallTarget t;
    marker_box(14, 13, 2, 1, 0x00aa00);  // corners in any order
    const std::vector<std::string> pic = t.picture(14, legend);
    const int insets[13] = {4, 2, 1, 1, 0, 0, 0, 0, 0, 1, 1, 2, 4};
    for (int k = 0; k < 13; k++) {
      const std::string& row = pic[1 + k];
      EXPECT_EQ(row.find('B'), static_cast<size_t>(2 + insets[k])) << k;
      EXPECT_EQ(row.rfind('B'), static_cast<size_t>(14 - insets[k])) << k;
    }
    EXPECT_EQ(pic[0], "..................");
  }
  {
    SmallTarget t;
    marker_box_small(0, 1, 12, 13, 0x00aa00);  // x1 held at 1
    const std::vector<std::string> pic = t.picture(13, legend);
    EXPECT_EQ(pic[1], "....BBBBBB........");
    EXPECT_EQ(pic[3], "..BBBBBBBBBB......");
    EXPECT_EQ(pic[4], ".BBBBBBBBBBB......");
    EXPECT_EQ(pic[8], ".BBBBBBBBBBB......");
    EXPECT_EQ(pic[9], "..BBBBBBBBBB......");
    EXPECT_EQ(pic[11], "....BBBBBB........");
    EXPECT_EQ(pic[12], "..................");
  }
  {
    SmallTarget t;
    marker_box_round(2, 1, 14, 13, 0x00aa00);
    EXPECT_EQ(t.picture(14, legend), (std::vector<std::string>{
                                         ".....rrrrrrr......",
                                         "....dBBBBBBBw.....",
                                         "...dBBBBBBBBBw....",
                                         "..dBBBBBBBBBBBw...",
                                         "..BBBBBBBBBBBBw...",
                                         "..BBBBBBBBBBBBw...",
                                         "..BBBBBBBBBBBBw...",
                                         "..BBBBBBBBBBBBw...",
                                         "..BBBBBBBBBBBBw...",
                                         "..dBBBBBBBBBBBw...",
                                         "...dBBBBBBBBBw....",
                                         "....dBBBBBBBw.....",
                                         ".....wwwwwww......",
                                         "..................",
                                     }));
  }
  {
    // At the top of the target: no rim row above; white past the edge skipped.
    SmallTarget t;
    marker_box_round(6, 0, 17, 12, 0x00aa00);
    const std::vector<std::string> pic = t.picture(12, legend);
    EXPECT_EQ(pic[0], "........dBBBBBBw..");
    EXPECT_EQ(pic[3], "......BBBBBBBBBBBw");
  }
  {
    SmallTarget t;
    marker_box_bevel(2, 1, 14, 13, 0x00aa00);
    EXPECT_EQ(t.picture(15, legend), (std::vector<std::string>{
                                         "..................",
                                         ".....dBBBBBw......",
                                         "...dBBBBBBBBBw....",
                                         "..dBBBBBBBBBBBw...",
                                         "..dBBBBBBBBBBBw...",
                                         ".dBBBBBBBBBBBBB...",
                                         ".dBBBBBBBBBBBBBw..",
                                         ".dBBBBBBBBBBBBBw..",
                                         ".dBBBBBBBBBBBBBw..",
                                         ".dBBBBBBBBBBBBBw..",
                                         "..dBBBBBBBBBBBww..",
                                         "..dBBBBBBBBBBBw...",
                                         "...dBBBBBBBBBw....",
                                         "....d.BBBBBww.....",
                                         "......wwwww.......",
                                     }));
  }
}

TEST_F(RasterTarget, BevelRingsSunkenRaisedAndNested) {
  {
    SmallTarget t;
    draw_bevel(5, 5, 4, 3, 2);  // ring 0: 4..10 x 4..9, ring 1 one further out
    EXPECT_EQ(t.at(7, 4), 0x808080);   // top
    EXPECT_EQ(t.at(4, 6), 0x808080);   // left
    EXPECT_EQ(t.at(10, 6), 0xeeeeee);  // right
    EXPECT_EQ(t.at(7, 9), 0xeeeeee);   // bottom
    EXPECT_EQ(t.at(10, 4), 0xeeeeee);  // the right side is drawn after the top
    EXPECT_EQ(t.at(4, 9), 0x808080);   // the left side last
    EXPECT_EQ(t.at(7, 3), 0xc0c0c0);   // ring 1 grows by 0x404040 ...
    EXPECT_EQ(t.at(11, 6), 0xfefefe);  // ... and 0x101010
    EXPECT_EQ(t.at(7, 2), 0);
  }
  {
    SmallTarget t;
    draw_bevel(5, 5, 4, 3, 3);  // three rings grow by 0x202020 and 0x080808
    EXPECT_EQ(t.at(7, 3), 0xa0a0a0);
    EXPECT_EQ(t.at(7, 2), 0xc0c0c0);
    EXPECT_EQ(t.at(12, 6), 0xfefefe);
  }
  {
    SmallTarget t;
    g_explorer_folder = 1;  // the library: raised
    draw_bevel(5, 5, 4, 3, 1);
    g_explorer_folder = 0;
    EXPECT_EQ(t.at(7, 4), 0xeeeeee);
    EXPECT_EQ(t.at(10, 6), 0x808080);
  }
  {
    // Cover-group editing with three groups: two raised copies up and to the
    // right, then the bevel itself, one ring fewer each.
    SmallTarget t;
    g_logic_mode = MODE_COVER_GROUPS;
    g_cover_group_count = 3;
    draw_bevel(4, 12, 2, 2, 2);
    EXPECT_EQ(t.at(4, 11), 0xeeeeee);  // the bevel, raised
    EXPECT_EQ(t.at(8, 7), 0xeeeeee);   // copy 1 at (+4, -4)
    EXPECT_EQ(t.at(12, 3), 0xeeeeee);  // copy 2 at (+8, -8)
    EXPECT_EQ(t.at(4, 10), 0);         // no second ring
    SmallTarget one;
    g_cover_group_count = 1;  // one group: no copies, all rings
    draw_bevel(4, 12, 2, 2, 2);
    EXPECT_EQ(one.at(4, 11), 0xeeeeee);
    EXPECT_EQ(one.at(4, 10), 0xfefefe);  // the second ring, raised
    EXPECT_EQ(one.at(8, 7), 0);
    g_logic_mode = MODE_TRUTHS;
  }
}

TEST_F(RasterTarget, CrossHair) {
  SmallTarget t;
  std::memset(t.buf, 0x55, sizeof t.buf);
  cross_hair(9, 9, 0);
  EXPECT_EQ(t.at(1, 9), 0x000000);
  EXPECT_EQ(t.at(17, 9), 0x000000);
  EXPECT_EQ(t.at(0, 9), 0x555555);
  EXPECT_EQ(t.at(9, 1), 0x000003);
  EXPECT_EQ(t.at(9, 17), 0x000003);
  EXPECT_EQ(t.at(9, 9), 0x000003);  // the vertical line is drawn last

  cross_hair(0, 0, 2);
  EXPECT_EQ(g_cross_x, 625);
  EXPECT_EQ(g_cross_y, 475);
  g_board_size = 504;
  g_view_left = 10;
  g_view_top = 40;
  g_display_x = 160;
  g_display_y = 0;
  cross_hair(300, 200, 1);
  EXPECT_EQ(g_cross_x, 300 + 10 - 504 - 160 + 685);
  EXPECT_EQ(g_cross_y, 200 + 40 - 504 - 0 + 535);
}

// ---- Depth primitives on the main canvas --------------------------------------------

class Raster : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    prepare();
  }
  // The fixture's own starting point; a test that draws several cases puts
  // it back before each of them.
  void prepare() {
    fill_canvas(0);
    std::fill(g_zbuffer, g_zbuffer + ZBUF_SIZE, Z_EMPTY);
    set_draw_target(g_main_canvas, CANVAS_W);
    rot_matrix(g_view_matrix, 0, 0, 0);
    g_view_flags = 0;
    g_style_flags = 0;
    g_view3d = 0;
    g_blend_weight = 0.9f;
    g_opacity = 0.9f;
  }
  static void fill_canvas(uint8_t byte) { std::memset(g_main_canvas, byte, sizeof g_main_canvas); }
  static int px(int x, int y) { return colour_at(g_main_canvas, CANVAS_W, x, y); }
  static int depth(int x, int y) { return g_zbuffer[y * CANVAS_W + x]; }
  static int painted_count() {
    int n = 0;
    for (int i = 0; i < ZBUF_SIZE; i++)
      if (g_main_canvas[3 * i] | g_main_canvas[3 * i + 1] | g_main_canvas[3 * i + 2]) n++;
    return n;
  }
};

TEST_F(Raster, ZLineDepthsTruncateTowardZero) {
  // Horizontal: depths 0, -3.33, -6.67, -10; no black end.
  draw_zline(10, 10, 0, 13, 10, -10, 0x112233);
  const int want_h[4] = {0, -3, -6, -10};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(depth(10 + i, 10), want_h[i]) << i;
    EXPECT_EQ(px(10 + i, 10), 0x112233) << i;
  }
  // Shallow, given either way round: the same pixels and depths from the
  // left end, and the last pixel black.
  for (int reversed = 0; reversed < 2; reversed++) {
    prepare();
    if (reversed)
      draw_zline(14, 22, 9, 10, 20, 0, 0x112233);
    else
      draw_zline(10, 20, 0, 14, 22, 9, 0x112233);
    const int xs[5] = {10, 11, 12, 13, 14}, ys[5] = {20, 20, 21, 21, 22}, zs[5] = {0, 2, 4, 6, 9};
    for (int i = 0; i < 5; i++) {
      EXPECT_EQ(depth(xs[i], ys[i]), zs[i]) << i;
      EXPECT_EQ(px(xs[i], ys[i]), i == 4 ? 0x000000 : 0x112233) << i;
    }
    EXPECT_EQ(depth(14, 22), 9);  // the black end writes its depth
  }
  // Steep: from the upper end, no black end.
  draw_zline(31, 13, -4, 30, 10, 5, 0x445566);
  const int want_s[4][3] = {{30, 10, 5}, {30, 11, 2}, {31, 12, -1}, {31, 13, -4}};
  for (const auto& w : want_s) {
    EXPECT_EQ(depth(w[0], w[1]), w[2]);
    EXPECT_EQ(px(w[0], w[1]), 0x445566);
  }
}

TEST_F(Raster, ZLineDepthTest) {
  draw_zline(0, 5, 5, 9, 5, 5, 0x0000aa);
  draw_zline(0, 5, 5, 9, 5, 5, 0x0000bb);  // equal depth: the second wins
  EXPECT_EQ(px(4, 5), 0x0000bb);
  draw_zline(0, 5, 6, 9, 5, 6, 0x0000cc);  // farther: hidden
  EXPECT_EQ(px(4, 5), 0x0000bb);
  draw_zline(0, 5, 4, 9, 5, 4, 0x0000dd);  // nearer wins
  EXPECT_EQ(px(4, 5), 0x0000dd);
  EXPECT_EQ(depth(4, 5), 4);
  draw_zline(0, 7, 10000, 3, 7, 10000, 0x0000ee);  // the empty depth still passes "<="
  EXPECT_EQ(px(1, 7), 0x0000ee);
  draw_zline(0, 8, 10001, 3, 8, 10001, 0x0000ee);
  EXPECT_EQ(px(1, 8), 0);
}

TEST_F(Raster, DepthBoundsNeverWrapIntoTheNextRow) {
  draw_zline(-5, 0, 0, CANVAS_W + 10, 0, 0, 0xabcdef);
  EXPECT_EQ(px(0, 0), 0xabcdef);
  EXPECT_EQ(px(CANVAS_W - 1, 0), 0xabcdef);
  for (int x = 0; x < 12; x++) {
    EXPECT_EQ(px(x, 1), 0) << x;
    EXPECT_EQ(depth(x, 1), Z_EMPTY) << x;
  }
  draw_zspan(CANVAS_W - 3, 5, 0, CANVAS_W + 20, 5, 0, 0x123456);
  EXPECT_EQ(px(CANVAS_W - 1, 5), 0x123456);
  EXPECT_EQ(px(0, 6), 0);
  draw_zline(100, -3, 0, 100, CANVAS_H + 3, 0, 0x654321);  // rows above and below skipped
  EXPECT_EQ(px(100, 0), 0x654321);
  EXPECT_EQ(px(100, CANVAS_H - 1), 0x654321);
  EXPECT_EQ(painted_count(), CANVAS_W + 3 + CANVAS_H - 1);  // (100, 0) twice
}

TEST_F(Raster, TranslucentAndOpaqueSpans) {
  fill_canvas(200);  // every byte 200
  blend_zspan(10, 3, 0, 12, 3, 0, 0x0064ff, 1.0f);  // weight 1 keeps the old pixel
  EXPECT_EQ(px(11, 3), 0xc8c8c8);
  blend_zspan(10, 4, 0, 12, 4, 0, 0x0064ff, 0.0f);  // weight 0 writes the colour
  EXPECT_EQ(px(11, 4), 0x0064ff);
  // Weight 0.8 keeps 204/256 of the difference, rounded down:
  // 0xff + floor((200 - 255) * 204 / 256) = 211, 0x64 + floor(100 * 204 / 256) = 179.
  blend_zspan(10, 5, 7, 12, 5, 7, 0x0064ff, 0.8f);
  EXPECT_EQ(px(10, 5), (0 + (200 * 204 >> 8)) << 16 | 179 << 8 | 211);
  EXPECT_EQ(depth(10, 5), Z_EMPTY);  // translucent spans leave the depth
  g_zbuffer[6 * CANVAS_W + 11] = 7;
  blend_zspan(10, 6, 7, 12, 6, 7, 0x000000, 0.0f);  // equal depth is not drawn
  EXPECT_EQ(px(11, 6), 0xc8c8c8);
  EXPECT_EQ(px(10, 6), 0);
  blend_zspan(12, 7, 0, 10, 7, 0, 0x000000, 0.0f);  // x1 > x2: nothing
  EXPECT_EQ(px(11, 7), 0xc8c8c8);

  draw_zspan(20, 8, 0, 23, 8, -10, 0x010203);
  EXPECT_EQ(depth(20, 8), 0);
  EXPECT_EQ(depth(21, 8), -3);
  EXPECT_EQ(depth(22, 8), -6);
  EXPECT_EQ(depth(23, 8), -10);
  draw_zspan(20, 8, -3, 23, 8, -3, 0x0a0b0c);  // "<": only where strictly nearer
  EXPECT_EQ(px(20, 8), 0x0a0b0c);
  EXPECT_EQ(px(21, 8), 0x010203);
  draw_zspan(30, 8, 4, 30, 8, 99, 0x0a0b0c);  // a single point takes z1
  EXPECT_EQ(depth(30, 8), 4);

  // blend_zline: the zline's pixels blended 230/256, no depth written.
  fill_canvas(0);
  blend_zline(40, 9, 0, 43, 9, 0, 0x0000ff);
  EXPECT_EQ(px(41, 9), 0x0000ff + ((0 - 255) * 230 >> 8));
  EXPECT_EQ(depth(41, 9), Z_EMPTY);
}

TEST_F(Raster, EdgeWalkFollowsTheZLineWithinItsBudget) {
  int xs[16], ys[16], zs[16];
  EXPECT_EQ(edge_walk(xs, ys, zs, 0, 0, 0, 4, 2, 8, 0), 0);
  EXPECT_EQ(edge_walk(xs, ys, zs, 3, 3, 7, 3, 3, 7, 5), 1);
  EXPECT_EQ(xs[0], 3);
  EXPECT_EQ(zs[0], 7);
  EXPECT_EQ(edge_walk(xs, ys, zs, 4, 2, 8, 0, 0, 0, 1), 1);  // the first point always
  EXPECT_EQ(xs[0], 0);                                       // from the left end
  EXPECT_EQ(edge_walk(xs, ys, zs, 0, 0, 0, 4, 2, 8, 4), 3);  // at most max - 1
  const int n = edge_walk(xs, ys, zs, 0, 0, 0, 4, 2, 8, 16);
  ASSERT_EQ(n, 5);
  const int want[5][3] = {{0, 0, 0}, {1, 0, 2}, {2, 1, 4}, {3, 1, 6}, {4, 2, 8}};
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(xs[i], want[i][0]);
    EXPECT_EQ(ys[i], want[i][1]);
    EXPECT_EQ(zs[i], want[i][2]);
  }
}

TEST_F(Raster, OpaqueQuadsFillAndKeepTheFirstAtEqualDepth) {
  int x[4] = {0, 0, 0, 0}, y[4] = {0, 0, 0, 0}, z[4] = {5, 5, 5, 5};
  fill_quad(100, 100, x, y, z, 0x00ff00, 0);  // degenerate: one pixel
  EXPECT_EQ(painted_count(), 1);
  EXPECT_EQ(px(100, 100), 0x00ff00);
  EXPECT_EQ(depth(100, 100), 5);

  prepare();
  int sx[4] = {0, 10, 10, 0}, sy[4] = {0, 0, -10, -10}, sz[4] = {50, 50, 50, 50};
  fill_quad(200, 200, sx, sy, sz, 0x0000ff, 0);  // y upward: rows 200..210
  EXPECT_EQ(sx[1], 210);  // the lists now hold canvas positions
  EXPECT_EQ(sy[2], 210);
  EXPECT_EQ(painted_count(), 121);
  EXPECT_EQ(px(205, 210), 0x0000ff);
  EXPECT_EQ(depth(205, 205), 50);
  int tx[4] = {5, 15, 15, 5}, ty[4] = {0, 0, -10, -10}, tz[4] = {50, 50, 50, 50};
  fill_quad(200, 200, tx, ty, tz, 0xff0000, 0);  // same depth: the first stays
  EXPECT_EQ(px(208, 205), 0x0000ff);
  EXPECT_EQ(px(213, 205), 0xff0000);
  int ux[4] = {5, 15, 15, 5}, uy[4] = {0, 0, -10, -10}, uz[4] = {49, 49, 49, 49};
  fill_quad(200, 200, ux, uy, uz, 0xffff00, 0);  // nearer wins
  EXPECT_EQ(px(208, 205), 0xffff00);
}

TEST_F(Raster, QuadEdgesAndTheirColours) {
  struct Case {
    int colour, flags, edge;
  } cases[] = {
      {0x808080, QUAD_EDGES, 0x717171},  // darkened by 30/256: 128 - 15
      {0x00ff40, QUAD_EDGES, 0x00e138},  // 255 + floor(-29.9) = 225, 64 + floor(-7.5) = 56
      {0xe0e000, QUAD_EDGES, 0xa0a0a0},
      {0xe0e0e0, QUAD_EDGES, 0xa0a0a0},
      {0x00e0e0, QUAD_EDGES, 0xa0a0a0},
      {0x123456, QUAD_EDGES | QUAD_EDGES_DARK, 0x000000},
      {3, QUAD_EDGES | QUAD_EDGES_DARK, 0x808080},
      {0x123456, QUAD_EDGES | QUAD_EDGES_DARK | QUAD_EDGES_SAME, 0x123456},
  };
  for (const Case& c : cases) {
    prepare();
    fill_canvas(0x11);
    int x[4] = {0, 6, 6, 0}, y[4] = {0, 0, -6, -6}, z[4] = {20, 20, 20, 20};
    fill_quad(50, 50, x, y, z, c.colour, c.flags);
    // The fill never covers its own edges at equal depth.
    EXPECT_EQ(px(53, 50), c.edge) << std::hex << c.colour;
    EXPECT_EQ(px(50, 53), c.edge) << std::hex << c.colour;
    EXPECT_EQ(px(53, 53), c.colour & 0xffffff) << std::hex << c.colour;
  }
}

TEST_F(Raster, TranslucentQuadBlendsWithoutDepth) {
  fill_canvas(200);
  g_blend_weight = 0.5f;
  int x[4] = {0, 4, 4, 0}, y[4] = {0, 0, -4, -4}, z[4] = {9, 9, 9, 9};
  fill_quad(300, 300, x, y, z, 0x000000, QUAD_BLEND);
  EXPECT_EQ(px(302, 302), 0x646464);  // half of 200
  EXPECT_EQ(depth(302, 302), Z_EMPTY);
}

TEST_F(Raster, QuadEdgesShareOneBudget) {
  // A tall quad: the right edge takes most of the 2400 points, the bottom edge
  // gets one and the left edge none, so only the right column is filled below
  // the top row.
  int x[4] = {0, 1, 1, 0}, y[4] = {0, 0, -2000, -2000}, z[4] = {0, 0, 0, 0};
  fill_quad(600, 0, x, y, z, 0x0000ff, 0);
  EXPECT_EQ(px(600, 0), 0x0000ff);
  EXPECT_EQ(px(601, 0), 0x0000ff);
  EXPECT_EQ(px(600, 500), 0);
  EXPECT_EQ(px(601, 500), 0x0000ff);
  EXPECT_EQ(px(601, CANVAS_H - 1), 0x0000ff);
}

// A board canvas texel at (u, v); with g_board_size 504 and the identity view
// it shows at canvas pixel (u + 373, v + 223).
void set_texel(int u, int v, int b, int g, int r) {
  uint8_t* p = g_board_canvas + (v * 505 + u) * 3;
  p[0] = static_cast<uint8_t>(b);
  p[1] = static_cast<uint8_t>(g);
  p[2] = static_cast<uint8_t>(r);
}

TEST_F(Raster, WallTexelsByMaterial) {
  g_board_size = 504;
  g_board_width = 505;
  g_shade_level = 205;
  g_background = 0x102030;
  fill_canvas(200);
  set_texel(0, 0, 0x10, 0x20, 0x30);  // material 0: blended by the weight
  set_texel(1, 0, 0x41, 0x80, 0xc0);  // 1: blended by the shade level
  set_texel(2, 0, 0x42, 0x80, 0xc0);  // 2: a hole, never drawn
  set_texel(3, 0, 0x43, 0x11, 0x22);  // 3: solid, writes depth
  fill_span3d(373, 223, 7, 376, 223, 7, 0.5f);
  auto blend = [](int t, int old, int h) { return t + ((old - t) * h >> 8); };
  EXPECT_EQ(px(373, 223), blend(0x30, 200, 128) << 16 | blend(0x20, 200, 128) << 8 | blend(0x10, 200, 128));
  EXPECT_EQ(px(374, 223), blend(0xc0, 200, 205) << 16 | blend(0x80, 200, 205) << 8 | blend(0x41, 200, 205));
  EXPECT_EQ(px(375, 223), 0xc8c8c8);
  EXPECT_EQ(px(376, 223), 0x221143);
  EXPECT_EQ(depth(373, 223), Z_EMPTY);
  EXPECT_EQ(depth(374, 223), Z_EMPTY);
  EXPECT_EQ(depth(376, 223), 7);

  // Below a weight of 0.1 material 1 blends toward the background instead.
  fill_canvas(200);
  fill_span3d(374, 223, 7, 374, 223, 7, 0.05f);
  EXPECT_EQ(px(374, 223),
            blend(0xc0, 0x10, 205) << 16 | blend(0x80, 0x20, 205) << 8 | blend(0x41, 0x30, 205));

  // Left of the board: the outside texel 0xa05090, material 0.
  fill_canvas(0);
  fill_span3d(372, 223, 0, 372, 223, 0, 0.0f);
  EXPECT_EQ(px(372, 223), 0xa05090);
  // Nearer pixels hide the wall.
  g_zbuffer[223 * CANVAS_W + 376] = 3;
  fill_canvas(0);
  fill_span3d(376, 223, 7, 376, 223, 7, 0.5f);
  EXPECT_EQ(px(376, 223), 0);
}

TEST_F(Raster, WallDepthsUseAFloatSlope) {
  g_board_size = 504;
  g_board_width = 505;
  for (int u = 0; u < 20; u++) set_texel(u, 1, 0x03, 0x40, 0x50);
  fill_span3d(373, 224, 0, 383, 224, -7, 0.9f);
  const int want[11] = {0, 0, -1, -2, -2, -3, -4, -4, -5, -6, -7};  // -0.7 per pixel
  for (int i = 0; i <= 10; i++) EXPECT_EQ(depth(373 + i, 224), want[i]) << i;
}

TEST_F(Raster, Quad3dWallPlaneAndPerspective) {
  g_wall_depth = 255;
  float a[3] = {-1, 1, 0}, b[3] = {1, 1, 0}, c[3] = {1, -1, 0}, d[3] = {-1, -1, 0};
  draw_quad3d(a, b, c, d, 0x123456, QUAD_WALL);
  EXPECT_EQ(a[2], -255);  // moved onto the front wall plane, in place
  EXPECT_EQ(d[2], -255);
  g_view_flags = 0x8;
  draw_quad3d(a, b, c, d, 0x123456, QUAD_WALL);
  EXPECT_EQ(c[2], 255);

  // Perspective only in 3D with style bit 0x10: at z' = 1000 a corner at
  // x = 100 lands at 0.8 of it.
  auto right_edge = [](int view3d, int style) {
    std::fill(g_zbuffer, g_zbuffer + ZBUF_SIZE, Z_EMPTY);
    std::memset(g_main_canvas, 0, sizeof g_main_canvas);
    g_view3d = view3d;
    g_draw_style = style;
    float p[3] = {-100, 100, 1000}, q[3] = {100, 100, 1000}, r[3] = {100, -100, 1000}, s[3] = {-100, -100, 1000};
    draw_quad3d(p, q, r, s, 0x00ff00, 0);
    int x = CANVAS_CX;
    while (colour_at(g_main_canvas, CANVAS_W, x + 1, CANVAS_CY) == 0x00ff00) x++;
    return x;
  };
  EXPECT_EQ(right_edge(0, 0), 725);
  EXPECT_EQ(right_edge(1, 0x10), 705);
  EXPECT_EQ(right_edge(0, 0x10), 725);
}

TEST_F(Raster, ModelPoints) {
  put_point3d(10.7f, -3.2f, 4.9f, 0x0000ff);  // column 635, row 478, depth 4
  EXPECT_EQ(px(635, 478), 0x0000ff);
  EXPECT_EQ(depth(635, 478), 4);
  put_point3d(10.7f, -3.2f, 5.9f, 0x00ff00);  // 5 < 4 + 2: drawn, depth raised to 5
  EXPECT_EQ(px(635, 478), 0x00ff00);
  EXPECT_EQ(depth(635, 478), 5);
  put_point3d(10.7f, -3.2f, 7.0f, 0xff0000);  // 7 is not below 5 + 2
  EXPECT_EQ(px(635, 478), 0x00ff00);
  put_point3d(700, 0, 0, 0xff0000);  // column 1325: off the canvas, not wrapped
  EXPECT_EQ(px(75, 476), 0);
  EXPECT_EQ(painted_count(), 1);

  g_view_flags = 0x10;  // perspective
  draw_line3d(0, 10, 1000, 100, 10, 1000, 0x0000ff);
  EXPECT_EQ(px(705, 467), 0x0000ff);  // 625 + 80, 475 - 8
  EXPECT_EQ(px(706, 467), 0);
}

TEST_F(Raster, DiagramBoxFrame) {
  fill_canvas(0xff);
  g_dgm_col_w = 8;
  g_dgm_row_h = 8;
  draw_box_frame(2, 1, 100, 100);  // inner rectangle 96..170 x 96..152
  const int dark = 0xaa + ((0xff - 0xaa) * 204 >> 8);
  EXPECT_EQ(px(120, 96), dark * 0x010101);
  EXPECT_EQ(px(120, 151), dark * 0x010101);
  EXPECT_EQ(px(120, 152), 0xffffff);  // the last row stays light
  EXPECT_EQ(px(120, 95), 0xeeeeee);
  EXPECT_EQ(px(95, 120), 0xeeeeee);
  EXPECT_EQ(px(171, 120), 0x808080);
  EXPECT_EQ(px(120, 153), 0x808080);
  EXPECT_EQ(px(120, 94), 0xfefefe);
  EXPECT_EQ(px(172, 120), 0xc0c0c0);
  EXPECT_EQ(depth(120, 95), 0);
  EXPECT_EQ(depth(120, 120), Z_EMPTY);

  // Large cells: paper, and ALS bands per row while style bit 0x100 is set.
  prepare();
  g_dgm_col_w = 16;
  g_dgm_row_h = 16;
  g_draw_style = 0x100;
  g_digit_dark[2] = 0x123456;
  g_dgm_row_sets[0] = 5;
  g_dgm_row_sets[1] = 6;
  g_dgm_row_sets[2] = 325;
  g_als_set_marks[5] = 2;
  g_als_set_marks[6] = 0;
  g_als_set_marks[325] = 12;  // beyond the tints: paper
  draw_box_frame(4, 3, 100, 100);  // right = 96 + 64 + 58 = 218, bottom = 96 + 48 + 48 = 192
  EXPECT_EQ(px(100, 100), 0xe0ddd4);
  EXPECT_EQ(px(139, 132), 0x123456);  // band of row 0 from (139, 132) to (204, 147)
  EXPECT_EQ(px(204, 147), 0x123456);
  EXPECT_EQ(px(205, 140), 0xe0ddd4);
  EXPECT_EQ(px(150, 150), 0xe0ddd4);  // row 1: no highlight
  EXPECT_EQ(px(150, 170), 0xe0ddd4);
  EXPECT_EQ(px(219, 150), 0x808080);
}

TEST_F(Raster, FaceShadesFromTheViewAndLight) {
  g_view_rx = 0;
  g_view_ry = 0;
  face_shades(0, 0);
  EXPECT_EQ(g_shade_front, 255);
  EXPECT_EQ(g_shade_back, 0);
  EXPECT_EQ(g_shade_left, 0);
  EXPECT_EQ(g_shade_right, 0);
  EXPECT_EQ(g_shade_bottom, 74);  // 255 |cos(4 / pi)|
  EXPECT_EQ(g_shade_top, 74);
  g_view_rx = 0.5f;
  g_view_ry = 0.3f;
  face_shades(0.1f, 0.2f);  // a = 0.6, b = 0.5
  EXPECT_EQ(g_shade_back, 69);
  EXPECT_EQ(g_shade_front, 184);
  EXPECT_EQ(g_shade_left, 122);
  EXPECT_EQ(g_shade_right, 122);
  EXPECT_EQ(g_shade_bottom, 253);
  EXPECT_EQ(g_shade_top, 220);
}

TEST_F(Raster, BackWallsDrawFromCopies) {
  set_wall_geometry(252, 255);
  float before[7][4][3];
  std::memcpy(before, g_wall_quads, sizeof before);
  g_view_flags = 0x8;
  draw_back_walls(QUAD_WALL);  // moves each drawn copy onto the back plane
  EXPECT_EQ(std::memcmp(before, g_wall_quads, sizeof before), 0);
  EXPECT_EQ(g_wall_quads[0][0][2], -255);
  EXPECT_EQ(g_wall_quads[1][0][0], 252);
}

}  // namespace
