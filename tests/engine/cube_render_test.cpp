#include "engine/view/cube_render.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/gui_api.h"
#include "engine/model/defs.h"
#include "engine/model/grid.h"
#include "engine/model/grid_eval.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/results.h"
#include "engine/view/board.h"
#include "engine/view/fonts.h"
#include "engine/view/mouse.h"
#include "engine/view/palette.h"
#include "engine/view/raster.h"
#include "engine/view/view_control.h"
#include "engine/view/view_loop.h"
#include "engine/view/view_math.h"
#include "support/gui_recorder.h"
#include "tests/engine/engine_fixture.h"

namespace {

constexpr int BACKGROUND = 0xecead8;

int pixel(int x, int y) {
  const uint8_t* p = g_main_canvas + (y * CANVAS_W + x) * 3;
  return p[0] | (p[1] << 8) | (p[2] << 16);
}
int depth(int x, int y) { return g_zbuffer[y * CANVAS_W + x]; }

// Canvas position of a model point seen through the identity.
int col_of(int x) { return CANVAS_CX + x; }
int row_of(int y) { return CANVAS_CY - y; }

// Pixels of a colour outside the glyph scratch corner of the canvas.
int count_colour(int colour) {
  int n = 0;
  for (int y = 0; y < CANVAS_H; y++)
    for (int x = 0; x < CANVAS_W; x++)
      if ((x >= 32 || y >= 32) && pixel(x, y) == colour) n++;
  return n;
}

// Cell size 14 (pitch 56, half pitch 28, board 504): candidate (r, c, d) has
// its model centre at (56c - 224, 224 - 56r, 56d - 224); the back plane is at
// z = 252.
class CubeRender : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    prepare();
  }
  // The fixture's own starting point; a test that draws several cases puts
  // it back before each of them.
  void prepare() {
    gui_record().clear();
    g_cell_size = 14;
    set_geometry();
    g_background = BACKGROUND;
    make_palette();
    g_view3d = 0;
    g_view_flags = 5;
    g_style_flags = 0;
    g_view_options = 0;
    g_filter_digits = 0;
    g_tilt_sq = 0.0f;
    g_track_skew = 0;
    g_blink = 0;
    g_blink_used = 0;
    g_solution_count = 0;
    g_grid_status = 0;
    g_shadow_colour = 0x123456;
    g_click_highlight = 0;
    g_hover_cand = -1;
    g_cand_size3d = 8;
    g_explorer_folder = 0;
    g_defs.settings = 0;
    std::memset(g_cube, 0, sizeof g_cube);
    std::memset(g_result_flags, 0, NCANDS);
    std::memset(g_result_marks, 0, sizeof g_result_marks);
    std::memset(g_marked_cands, 0, sizeof g_marked_cands);
    std::memset(g_highlight_drawn, 0, sizeof g_highlight_drawn);
    std::memset(g_value_drawn, 0, sizeof g_value_drawn);
    std::memset(g_cand_colour_codes, 0, sizeof g_cand_colour_codes);
    std::memset(g_solution, 0, sizeof g_solution);
    rot_matrix(g_view_matrix, 0, 0, 0);
    set_draw_target(g_main_canvas, CANVAS_W);
    clear_canvas(g_main_canvas, g_zbuffer, BACKGROUND);
  }

  // The 3D view through the given angles (no perspective).
  void view_3d(float rx, float ry) {
    g_view3d = 1;
    g_view_flags = 4;
    g_tilt_sq = 1.0f;
    g_view_rx = rx;
    g_view_ry = ry;
    rot_matrix(g_view_matrix, rx, ry, 0);
    face_shades(0, 0);
  }

  static void load_fonts() {
    std::snprintf(g_home_dir, sizeof g_home_dir, "%s", VOREL_HOME_DIR);
    loadfont();
    g_home_dir[0] = 0;
  }
};

// ---- Boxes ------------------------------------------------------------------------

TEST_F(CubeRender, FlatBoxesTakeTheirCandidatesPlaceInTheCellAndTheSkew) {
  struct Case {
    int digit, skew;
    int col, row;  // canvas pixel of the box centre
  } cases[] = {
      {0, 0, 553, 347},  // digit 1: top left of the cell
      {4, 0, 569, 363},  // digit 5: the cell centre
      {8, 0, 585, 379},  // digit 9: bottom right
      {0, 1, 549, 351},  // skewed: the top row 4 left, the left column 4 down
      {4, 1, 569, 363},
      {8, 1, 589, 375},  // the bottom row 4 right, the right column 4 up
  };
  for (const Case& c : cases) {
    prepare();
    g_track_skew = c.skew;
    draw_cand_cube(2, 3, c.digit, 5, 5, 5, 0x204080, CUBE_GRID | CUBE_FLAT);
    EXPECT_EQ(pixel(c.col, c.row), 0x204080) << c.digit << " " << c.skew;
    EXPECT_EQ(pixel(c.col + 4, c.row + 4), 0x204080) << c.digit << " " << c.skew;
    EXPECT_EQ(pixel(c.col + 6, c.row), BACKGROUND) << c.digit << " " << c.skew;
    // The front face at the digit's depth minus the half-size.
    EXPECT_EQ(depth(c.col, c.row), 56 * c.digit - 224 - 5) << c.digit << " " << c.skew;
  }
  // Without CUBE_FLAT the box stays at the cell centre; in 3D CUBE_FLAT does
  // not move it.
  draw_cand_cube(2, 3, 0, 5, 5, 5, 0x00ff00, CUBE_GRID);
  EXPECT_EQ(pixel(569, 363), 0x00ff00);
  prepare();
  view_3d(0, 0);
  draw_cand_cube(2, 3, 0, 5, 5, 5, 0x00ff00, CUBE_GRID | CUBE_FLAT);
  EXPECT_EQ(pixel(569, 363), 0x00ff00);
  EXPECT_EQ(pixel(553, 347), BACKGROUND);
}

TEST_F(CubeRender, ModelPositionsAndGridRowsBeyondTheBoard) {
  // Without CUBE_GRID the arguments are the model position.
  draw_cand_cube(100, -50, 30, 3, 3, 3, 0x0000f0, 0);
  EXPECT_EQ(pixel(col_of(100), row_of(-50)), 0x0000f0);
  EXPECT_EQ(depth(col_of(100), row_of(-50)), 27);
  // With it, a row of 9 or more is a model y and a digit index of 9 or more a
  // model z.
  draw_cand_cube(300, 0, 260, 3, 3, 3, 0x00f000, CUBE_GRID);
  EXPECT_EQ(pixel(col_of(-224), row_of(300)), 0x00f000);
  EXPECT_EQ(depth(col_of(-224), row_of(300)), 257);
}

TEST_F(CubeRender, FacesAreShadedOnlyIn3DWithTheViewOption) {
  const int colour = 0x80c040;
  struct Case {
    bool in_3d;
    int options;
    int flags;
    bool shaded;
  } cases[] = {
      {true, 0x4, CUBE_GRID | CUBE_SHADED, true},
      {true, 0x0, CUBE_GRID | CUBE_SHADED, false},
      {true, 0x4, CUBE_GRID, false},
      {false, 0x4, CUBE_GRID | CUBE_SHADED, false},
  };
  for (const Case& c : cases) {
    prepare();
    if (c.in_3d) view_3d(0, 0);
    g_view_options = c.options;
    g_shade_front = 100;  // the face shades of the frame
    draw_cand_cube(4, 4, 0, 6, 6, 6, colour, c.flags);
    const int want = c.shaded ? (colour_blend(colour, 0x444444, 100) & ~3) | 3 : colour;
    EXPECT_EQ(pixel(CANVAS_CX, CANVAS_CY), want) << c.in_3d << " " << c.options << " " << c.flags;
  }
}

TEST_F(CubeRender, ShadowsAndStemsReachTheBackPlaneIn3DOnly) {
  // Turned about y, the back plane point behind a digit-1 candidate lies
  // 0.479 * 476 pixels to the right of it.
  struct Case {
    bool in_3d;
    int style;
    int flags;
    bool shadow, stem;
  } cases[] = {
      {true, 0x200, CUBE_GRID | CUBE_SHADOW, true, false},
      {true, 0x000, CUBE_GRID | CUBE_SHADOW, false, false},
      {true, 0x200, CUBE_GRID, false, false},
      {true, 0x000, CUBE_GRID | CUBE_STEM, false, true},
      {false, 0x200, CUBE_GRID | CUBE_SHADOW | CUBE_STEM, false, false},
  };
  for (const Case& c : cases) {
    prepare();
    if (c.in_3d) {
      view_3d(0, 0.5f);
    } else {
      rot_matrix(g_view_matrix, 0, 0.5f, 0);  // the flat view through the same turn
    }
    g_draw_style = c.style;
    draw_cand_cube(4, 4, 0, 6, 6, 6, 0x00a000, c.flags);
    float centre[3], back[3];
    rotate_point(g_view_matrix, 0, 0, -224, centre);
    rotate_point(g_view_matrix, 0, 0, 252, back);
    const int bx = CANVAS_CX + trunc_to_int(back[0]), by = CANVAS_CY - trunc_to_int(back[1]);
    EXPECT_EQ(pixel(bx, by) == 0x123456, c.shadow) << c.flags << " " << c.style;
    const int mx = CANVAS_CX + trunc_to_int((centre[0] + back[0]) / 2);
    EXPECT_EQ(pixel(mx, CANVAS_CY) == 0x909090, c.stem) << c.flags << " " << c.style;
  }
}

TEST_F(CubeRender, BevelBoxesSpanTwoPositionsWithTheMargin) {
  // Cells (1, 1) and (1, 3) at digit 4: x from -168 to -56, widened by 4.
  draw_bevel_box(1, 1, 4, 1, 3, 4, 4, 0x0000c0, CUBE_GRID);
  EXPECT_EQ(pixel(col_of(-172), row_of(168)), 0x0000c0);
  EXPECT_EQ(pixel(col_of(-52), row_of(172)), 0x0000c0);
  EXPECT_EQ(pixel(col_of(-51), row_of(168)), BACKGROUND);
  EXPECT_EQ(pixel(col_of(-173), row_of(168)), BACKGROUND);
  EXPECT_EQ(depth(col_of(-100), row_of(168)), -4);
  // At cell size 9 an opaque box keeps one pixel off its left and top side;
  // a translucent one does not, unless it asks to.
  struct Case {
    int flags;
    bool inset;
  } cases[] = {{CUBE_GRID, true}, {CUBE_GRID | QUAD_BLEND, false}, {CUBE_GRID | QUAD_BLEND | CUBE_NO_INSET, true}};
  for (const Case& c : cases) {
    prepare();
    g_cell_size = 9;
    set_geometry();  // pitch 36, half 18, board 324: cell (0, 0) centred at (-144, 144)
    g_blend_weight = 0.0f;  // a translucent box shows its colour
    draw_bevel_box(0, 0, 0, 0, 0, 0, 3, 0x0000c0, c.flags);
    EXPECT_EQ(pixel(col_of(-147), row_of(144)) == 0x0000c0, !c.inset) << c.flags;
    EXPECT_EQ(pixel(col_of(-146), row_of(144)), 0x0000c0) << c.flags;
    EXPECT_EQ(pixel(col_of(-144), row_of(147)) == 0x0000c0, !c.inset) << c.flags;
    EXPECT_EQ(pixel(col_of(-144), row_of(146)), 0x0000c0) << c.flags;
    g_blend_weight = 0.9f;
  }
}

// ---- Digits -----------------------------------------------------------------------------

// Ink pixels of a glyph within a w x h area, drawn on a target of its own.
int glyph_ink(int code, int font, int w, int h) {
  static uint8_t buf[40 * 40 * 3];
  std::memset(buf, 0, sizeof buf);
  uint8_t* saved = g_draw_buf;
  const int saved_w = g_draw_width;
  set_draw_target(buf, 40);
  draw_glyph(code, 0, 0, 0xffffff, NO_PAPER, font);
  int n = 0;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) n += buf[(y * 40 + x) * 3] != 0;
  set_draw_target(saved, saved_w);
  return n;
}

int glyph_advance(int code, int font) {
  static uint8_t buf[40 * 40 * 3];
  uint8_t* saved = g_draw_buf;
  const int saved_w = g_draw_width;
  set_draw_target(buf, 40);
  const int w = draw_glyph(code, 0, 0, 0xffffff, NO_PAPER, font);
  set_draw_target(saved, saved_w);
  return w;
}

TEST_F(CubeRender, DigitsBecomePointsInTheirInk) {
  load_fonts();
  ASSERT_GT(glyph_ink('5', 1, 8, 14), 10);
  g_value_font = 4;
  struct Case {
    int flags;
    int ink;
    int points;
  } cases[] = {
      {DIGIT_UPRIGHT, 0x202020, glyph_ink('5', 1, 8, 14)},
      {DIGIT_UPRIGHT | DIGIT_RED, 0xb00000, glyph_ink('5', 1, 8, 14)},
      {DIGIT_IN_CELL, 0x202020, glyph_ink('5', 1, 8, 14)},
      {DIGIT_VALUE, 0x202020, glyph_ink('5', 4, glyph_advance('5', 4), 29)},
      {DIGIT_LAID, 3, 0},  // laid flat: 3D only
  };
  for (const Case& c : cases) {
    prepare();
    // Whatever the scratch corner held before does not turn into points.
    fill_rect(0, 0, 40, 40, 0xffffff);
    draw_digit3d(4, 4, 4, 7, 0x00ff00, c.flags);
    EXPECT_EQ(count_colour(c.ink), c.points) << c.flags;
    EXPECT_EQ(g_draw_buf, g_main_canvas);
  }
  // Upright: glyph row 0 at y + 7, column 0 at x - 4 (candidate 4, 4, 4 at
  // the origin, depth 0).
  prepare();
  draw_digit3d(4, 4, 4, 7, 0, DIGIT_UPRIGHT);
  bool inside = true;
  for (int y = 0; y < CANVAS_H; y++)
    for (int x = 32; x < CANVAS_W; x++)
      if (pixel(x, y) == 0x202020)
        inside = inside && x >= CANVAS_CX - 4 && x < CANVAS_CX + 4 && y >= CANVAS_CY - 7 && y < CANVAS_CY + 7 &&
                 depth(x, y) == 0;
  EXPECT_TRUE(inside);
  // Laid flat in 3D: the glyph of font 2 seen at a slant (neighbouring points
  // may fall on one pixel).
  prepare();
  view_3d(-0.6f, 0.3f);
  draw_digit3d(4, 4, 4, 7, 0, DIGIT_LAID);
  const int laid = glyph_ink('5', 2, 7, 14);
  EXPECT_GT(count_colour(3), laid / 2);
  EXPECT_LE(count_colour(3), laid);
}

TEST_F(CubeRender, AGlyphRowThatEndsEarlyLeavesNoStrayPoints) {
  // Font 1 of a home folder of its own: '1' has two ink pixels in each of
  // its first rows, each row ending after them (the rest of the row is not
  // drawn).
  char tmpl[] = "/tmp/vorel-cube-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string home = tmpl;
  ASSERT_EQ(mkdir((home + "/" + FONT_FOLDER).c_str(), 0755), 0);
  const int w = g_fonts[1].glyph_width, h = g_fonts[1].glyph_height;
  std::vector<uint8_t> file(SFO_GLYPHS_OFFSET + static_cast<size_t>(font_bytes(1)), GLYPH_PAPER);
  for (int r = 0; r < 10; r++) {
    uint8_t* row = &file[SFO_GLYPHS_OFFSET + ('1' * h + r) * w];
    row[0] = row[1] = GLYPH_INK;
    row[2] = GLYPH_END;
  }
  const std::string path = home + "/" + FONT_FOLDER + "/" + g_fonts[1].name;
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(file.data(), 1, file.size(), f), file.size());
  std::fclose(f);
  std::snprintf(g_home_dir, sizeof g_home_dir, "%s", home.c_str());
  loadfont();
  g_home_dir[0] = 0;
  std::filesystem::remove_all(home);

  fill_rect(0, 0, 40, 40, 0xffffff);  // what an earlier frame left in the corner
  draw_digit3d(4, 4, 0, 7, 0, DIGIT_UPRIGHT);
  EXPECT_EQ(count_colour(0x202020), 20);
}

TEST_F(CubeRender, ADigitOnTheBackPlaneIsDrawnOncePerCell) {
  load_fonts();
  const int ink = glyph_ink('1', 1, 8, 14);
  draw_digit3d(2, 2, 0, 7, 0, DIGIT_BACK | DIGIT_UPRIGHT);
  EXPECT_EQ(count_colour(0x202020), ink);
  EXPECT_EQ(g_value_drawn[2 * 9 + 2], 1);
  // On the back plane, behind the last digit.
  for (int y = 0; y < CANVAS_H; y++)
    for (int x = 32; x < CANVAS_W; x++)
      if (pixel(x, y) == 0x202020) {
        ASSERT_EQ(depth(x, y), 252);
      }
  // A second call for the same cell, even for another digit, draws nothing.
  clear_canvas(g_main_canvas, g_zbuffer, BACKGROUND);
  draw_digit3d(2, 2, 5, 7, 0, DIGIT_BACK | DIGIT_UPRIGHT);
  EXPECT_EQ(count_colour(0x202020), 0);
  draw_digit3d(2, 3, 5, 7, 0, DIGIT_BACK | DIGIT_UPRIGHT);
  EXPECT_GT(count_colour(0x202020), 0);
}

// ---- Candidates ---------------------------------------------------------------------------

TEST_F(CubeRender, OpenCandidatesRecordTheirCentresAndPlacedValuesDoNot) {
  view_3d(0, 0);
  g_draw_style = 0x2 | 0x20;  // cube style, large values
  for (int i = 0; i < NCANDS; i++) g_cube[i] = CUBE_ELIMINATED;
  g_cube[cand_index(2, 3, 4)] = CUBE_OPEN;
  g_cube[cand_index(5, 5, 0)] = CUBE_VALUE;
  g_cand_centre_x[0] = 1;
  draw_candidates();
  EXPECT_EQ(g_cand_centre_x[cand_index(2, 3, 4)], -56);
  EXPECT_EQ(g_cand_centre_y[cand_index(2, 3, 4)], 112);
  EXPECT_EQ(g_cand_centre_x[cand_index(5, 5, 0)], CENTRE_NOT_DRAWN);
  EXPECT_EQ(g_cand_centre_x[0], CENTRE_NOT_DRAWN);
  // The open candidate's tile (blended) and the value's tile are there.
  EXPECT_NE(pixel(col_of(-56), row_of(112)), BACKGROUND);
  EXPECT_NE(pixel(col_of(56) + 10, row_of(-56)), BACKGROUND);
  EXPECT_EQ(pixel(col_of(200), row_of(200)), BACKGROUND);

  // The flat view draws no candidates and keeps the records as they were.
  prepare();
  g_cube[cand_index(2, 3, 4)] = CUBE_OPEN;
  g_draw_style = 0x2;
  g_cand_centre_x[7] = 123;
  draw_candidates();
  EXPECT_EQ(g_cand_centre_x[7], 123);
  EXPECT_EQ(count_colour(BACKGROUND), CANVAS_W * CANVAS_H - 32 * 32);
}

TEST_F(CubeRender, MarkedCandidatesAreHighlightedOncePerFrameInBlinkPhaseZero) {
  view_3d(0, 0);
  g_draw_style = 0x2;
  const int i = cand_index(2, 3, 4);
  g_cube[i] = CUBE_OPEN;
  g_marked_cands[i] = 1;
  struct Case {
    int blink;
    uint8_t already;
    bool drawn;
  } cases[] = {{0, 0, true}, {1, 0, false}, {0, 1, false}};
  for (const Case& c : cases) {
    clear_canvas(g_main_canvas, g_zbuffer, BACKGROUND);
    g_blink = c.blink;
    g_highlight_drawn[i] = c.already;
    draw_candidates();
    EXPECT_EQ(g_highlight_drawn[i], c.drawn || c.already ? 1 : 0) << c.blink;
    // The white cube (half-size 13) reaches past the candidate's tile.
    EXPECT_EQ(pixel(col_of(-56) + 11, row_of(112)) != BACKGROUND, c.drawn) << c.blink << " " << int{c.already};
  }
}

TEST_F(CubeRender, EliminatedSolutionDigitsBlinkGreyWhileASolutionIsKnown) {
  view_3d(0, 0);
  const int i = cand_index(2, 3, 4);  // digit 5 in r3c4
  g_cube[i] = CUBE_OPEN;
  g_result_flags[i] = RESULT_ELIM;
  struct Case {
    int solutions;
    int solution_digit;
    int blink;
    int colour;
    int code;
    int used;
  } cases[] = {
      {1, 5, 0, 0x808080, 9, 1},
      {1, 5, 1, 0xff8003, 2, 1},
      {1, 6, 0, 0xff8003, 2, 0},  // not the solution digit
      {0, 5, 0, 0xff8003, 2, 0},  // no solution known
  };
  for (const Case& c : cases) {
    clear_canvas(g_main_canvas, g_zbuffer, BACKGROUND);
    g_cand_colour_codes[i] = 0;
    g_blink_used = 0;
    g_solution_count = c.solutions;
    g_solution[2 * 9 + 3] = static_cast<uint8_t>(c.solution_digit);
    g_blink = c.blink;
    draw_marked_cands();
    EXPECT_EQ(pixel(col_of(-56), row_of(112)), c.colour) << c.solution_digit << " " << c.blink;
    EXPECT_EQ(g_cand_colour_codes[i], c.code) << c.solution_digit << " " << c.blink;
    EXPECT_EQ(g_blink_used, c.used) << c.solution_digit << " " << c.blink;
    EXPECT_FLOAT_EQ(g_blend_weight, 0.9f);
  }
  // Drawn as part of a path set: left alone.
  clear_canvas(g_main_canvas, g_zbuffer, BACKGROUND);
  g_cand_colour_codes[i] = 0;
  g_result_flags[i] = RESULT_ELIM | RESULT_IN_PATH_SET;
  draw_marked_cands();
  EXPECT_EQ(pixel(col_of(-56), row_of(112)), BACKGROUND);
  EXPECT_EQ(g_cand_colour_codes[i], 0);
  // The flat view only sets the colour code; a code already set stays.
  prepare();
  g_cube[i] = CUBE_OPEN;
  g_result_flags[i] = RESULT_INNER_ELIM;
  g_cand_colour_codes[i] = 7;
  draw_marked_cands();
  EXPECT_EQ(g_cand_colour_codes[i], 7);
  EXPECT_EQ(count_colour(0xff8003), 0);
  g_cand_colour_codes[i] = 0;
  draw_marked_cands();
  EXPECT_EQ(g_cand_colour_codes[i], 2);
}

TEST_F(CubeRender, EliminationZonesTurnLightInCellsWithAValue) {
  view_3d(0, 0);
  g_draw_style = 0x8;
  const int a = cand_index(2, 3, 4), b = cand_index(6, 6, 4);
  g_cube[a] = CUBE_ELIMINATED;
  g_cube[b] = CUBE_ELIMINATED;
  g_cube[cand_index(6, 6, 0)] = CUBE_VALUE;
  g_result_flags[a] = RESULT_ELIM;
  g_result_flags[b] = RESULT_ELIM;
  draw_marked_cands();
  // The zone cubes are translucent with weight 0.94: the colour shows a little.
  const int zone_a = pixel(col_of(-56), row_of(112)), zone_b = pixel(col_of(112), row_of(-112));
  EXPECT_NE(zone_a, BACKGROUND);
  EXPECT_NE(zone_b, BACKGROUND);
  EXPECT_NE(zone_a, zone_b);
  EXPECT_LT(zone_a & 0xff, zone_b & 0xff);  // 0xe0e000 has no blue, 0xe0e0e0 has
}

// ---- Board --------------------------------------------------------------------------------

TEST_F(CubeRender, TheFlatBoardFrameHasItsBevelTilesAndInnerLines) {
  g_background_dark = 0xd0d0d0;
  g_cell_line_colour = 0xc0c0c0;
  g_box_line_colour = 0x909090;
  draw_board_frame();
  // Sunken bevel: the first ring one pixel outside the board square.
  EXPECT_EQ(pixel(624 - 252 - 1, 400), 0x808080);
  EXPECT_EQ(pixel(625 + 252 + 1, 400), 0xeeeeee);
  // Tiles: boxes of equal row and column parity in the background colour.
  EXPECT_EQ(pixel(col_of(-224), row_of(224)), BACKGROUND);
  EXPECT_EQ(pixel(col_of(-56), row_of(224)), 0xd0d0d0);
  EXPECT_EQ(pixel(col_of(-56), row_of(56)), BACKGROUND);
  EXPECT_EQ(depth(col_of(-56), row_of(56)), 253);
  // Lines at 56 j - 252 in front of the back plane; no outer lines in 2D.
  EXPECT_EQ(pixel(col_of(-196), row_of(100)), 0xc0c0c0);
  EXPECT_EQ(pixel(col_of(-84), row_of(100)), 0x909090);
  EXPECT_EQ(pixel(col_of(100), row_of(84)), 0x909090);
  EXPECT_EQ(depth(col_of(-196), row_of(100)), 251);
  EXPECT_EQ(pixel(col_of(-252), row_of(100)), BACKGROUND);

  // The frame switched off, or the "no frame" bit: nothing at all.
  for (int flags : {0x1, 0xd}) {
    prepare();
    g_view_flags = flags;
    draw_board_frame();
    EXPECT_EQ(count_colour(BACKGROUND), CANVAS_W * CANVAS_H - 32 * 32) << flags;
  }
}

TEST_F(CubeRender, The3DBoardFrameHasOuterLinesAndATopWall) {
  view_3d(0, 0);
  g_draw_style = 0x400;
  draw_board_frame();
  EXPECT_EQ(pixel(col_of(-252), row_of(100)), 0xa0a0a0);
  EXPECT_EQ(pixel(col_of(-196), row_of(100)), 0xd0d0d0);
  EXPECT_EQ(pixel(col_of(-84), row_of(100)), 0xa0a0a0);
  // No bevel in 3D.
  EXPECT_EQ(pixel(624 - 252 - 1, 400), BACKGROUND);
  // Seen from the front the top wall is an edge-on line at y = 253.
  EXPECT_NE(pixel(col_of(0), row_of(253)), BACKGROUND);
}

TEST_F(CubeRender, PrintColoursPaintTheTilesAndAreRestored) {
  g_board_colour = 0xc8c8c8;
  g_defs.settings = PREF_CUSTOM_GRID_COLOUR;
  const int dark_before = g_background_dark;
  draw_board_frame();
  EXPECT_EQ(pixel(col_of(-224), row_of(224)), 0xc8c8c8);
  EXPECT_EQ(pixel(col_of(-56), row_of(224)), 0xc0c0c0);
  EXPECT_EQ(g_background, BACKGROUND);
  EXPECT_EQ(g_background_dark, dark_before);
}

}  // namespace
