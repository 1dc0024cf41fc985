#include "engine/view/path_draw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/gui_api.h"
#include "engine/logic/fish.h"
#include "engine/model/aur_sets.h"
#include "engine/model/cover_logic.h"
#include "engine/model/defs.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/results.h"
#include "engine/view/board.h"
#include "engine/view/cube_render.h"
#include "engine/view/mouse.h"
#include "engine/view/palette.h"
#include "engine/view/path_display.h"
#include "engine/view/raster.h"
#include "engine/view/view_control.h"
#include "engine/view/view_loop.h"
#include "engine/view/view_math.h"
#include "support/gui_recorder.h"
#include "support/logic_oracle.h"
#include "tests/engine/engine_fixture.h"

using namespace oracle;

namespace {

constexpr int BACKGROUND = 0xecead8;
constexpr int COLOUR = 0x123457;

int pixel(int x, int y) {
  const uint8_t* p = g_main_canvas + (y * CANVAS_W + x) * 3;
  return p[0] | (p[1] << 8) | (p[2] << 16);
}
int red(int c) { return (c >> 16) & 0xff; }
int green(int c) { return (c >> 8) & 0xff; }
int blue(int c) { return c & 0xff; }

// Cell size 14 (pitch 56, half pitch 28, board 504, back plane 252):
// candidate (r, c, d) has its model centre at (56c - 224, 224 - 56r,
// 56d - 224); in the flat view it moves 16 pixels per step of its 3 x 3 place
// in the cell.
struct Px {
  int x, y;
};
Px flat_px(float r, float c, int d) {
  const float x = 56 * c - 224 + (g_glyph_col[d + 1] - 1) * 16;
  const float y = 224 - 56 * r - (g_glyph_row[d + 1] - 1) * 16;
  return {CANVAS_CX + static_cast<int>(x), CANVAS_CY - static_cast<int>(y)};
}
// The screen point of a model point under the current view matrix.
Px view_px(float x, float y, float z) {
  float p[3];
  rotate_point(g_view_matrix, x, y, z, p);
  return {CANVAS_CX + trunc_to_int(p[0]), CANVAS_CY - trunc_to_int(p[1])};
}
Px cand_view_px(float r, float c, int d) { return view_px(56 * c - 224, 224 - 56 * r, 56.0f * d - 224); }

// A grey blend of the background: every channel darker, none below the grey.
bool greyed(int c) {
  return red(c) < red(BACKGROUND) && green(c) < green(BACKGROUND) && blue(c) < blue(BACKGROUND) && red(c) > 0x80 &&
         green(c) > 0x80 && blue(c) > 0x80;
}

class PathDraw : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    gui_record().clear();
    init_bit_tables();
    init_box_tables();
    g_cell_size = 14;
    set_geometry();
    g_background = BACKGROUND;
    make_palette();
    make_colour_ramps(3);
    g_view3d = 0;
    g_view_flags = 5;
    g_tilt_sq = 0.0f;
    g_style_flags = 0;
    g_view_options = 0;
    g_logic_mode = MODE_TRUTHS;
    g_vset_truths = 0;
    g_aur_count = 0;
    g_track_skew = 0;
    g_chain_ramp = 0;
    g_path_dimmed = 0;
    g_route_choice = 1;
    g_set_size3d = 6;
    g_cand_size3d = 8;
    g_bar_size3d = 18;
    g_blink = 1;
    g_drag_state = 0;
    g_solution_count = 0;
    g_logic_view_bits = 0;
    g_view_extra_bits = 0;
    g_defs.settings = 0;
    g_blend_weight = 0.9f;
    clear_assume_sets();
    reset_edit_buffer();
    clear_track_grid();
    clear_set_drawn_2d();
    std::memset(g_result_flags, 0, NCANDS);
    std::memset(g_cand_colour_codes, 0, sizeof g_cand_colour_codes);
    std::memset(g_highlight_drawn, 0, sizeof g_highlight_drawn);
    std::memset(g_marked_cands, 0, sizeof g_marked_cands);
    rot_matrix(g_view_matrix, 0, 0, 0);
    set_draw_target(g_main_canvas, CANVAS_W);
    clear_canvas(g_main_canvas, g_zbuffer, BACKGROUND);
  }

  void view_3d(float rx, float ry) {
    g_view3d = 1;
    g_view_flags = 4;
    g_tilt_sq = 1.0f;
    rot_matrix(g_view_matrix, rx, ry, 0);
    face_shades(0, 0);
  }
};

// Row 1: digit 1 open in columns 2 and 5; column 5: digit 1 open in rows 1
// and 6; r3c3 holds digits 2 and 4.
void load_fixture() { load_opened({{0, 1, {0, 5}}, {0, 4, {0, 6}}, {5, 4, {0, 7}}, {2, 2, {1, 3}}}); }
const int TRUTH = rset(0, 0);  // 1R1
const int LINK = cset(4, 0);   // 1c5

// ---- The occupancy grid ------------------------------------------------------------------

TEST_F(PathDraw, MarkTrackLineFillsARunAndLowersItsNeighbours) {
  struct Case {
    int c1, r1, d1, c2, r2, d2, kind;
    int line;            // grid row (kind 0x100) or column (0x200)
    int from, to;        // the run
    bool before, after;  // a neighbour inside the grid to lower
  } cases[] = {
      {1, 2, 0, 3, 2, 2, SET_KIND_ROW, 18 + 0, 9, 33, true, true},   // sub row of d2, columns from d1 to d2
      {3, 2, 2, 1, 2, 0, SET_KIND_ROW, 18 + 2, 9, 33, true, true},   // the run may go backwards
      {0, 4, 0, 8, 4, 8, SET_KIND_ROW, 36 + 6, 0, 80, false, false},  // the whole line: no neighbours
      {4, 1, 3, 4, 7, 4, SET_KIND_COL, 36 + 3, 9 + 5, 63 + 4, true, true},
      {4, 8, 0, 4, 0, 6, SET_KIND_COL, 36 + 2, 8, 74, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    clear_track_grid();
    mark_track_line(c.c1, c.r1, c.d1, c.c2, c.r2, c.d2, c.kind);
    auto at = [&](int i) { return c.kind == SET_KIND_ROW ? g_track_grid[c.line][i] : g_track_grid[i][c.line]; };
    int marked = 0;
    for (int r = 0; r < TRACK_GRID_SIZE; r++)
      for (int k = 0; k < TRACK_GRID_SIZE; k++) marked += g_track_grid[r][k] != 0;
    for (int i = c.from; i <= c.to; i++) EXPECT_EQ(at(i), 2) << i;
    if (c.before) {
      EXPECT_EQ(at(c.from - 1), -1);
    }
    if (c.after) {
      EXPECT_EQ(at(c.to + 1), -1);
    }
    EXPECT_EQ(marked, c.to - c.from + 1 + c.before + c.after);
  }
  // Positions beyond the grid are clamped; other kinds mark nothing.
  clear_track_grid();
  mark_track_line(-3, 20, 0, 12, 20, 8, SET_KIND_ROW);
  EXPECT_EQ(g_track_grid[80][0], 2);
  EXPECT_EQ(g_track_grid[80][80], 2);
  clear_track_grid();
  mark_track_line(0, 0, 0, 8, 0, 0, SET_KIND_BOX);
  mark_track_line(0, 0, 0, 8, 0, 0, SET_KIND_CELL);
  for (auto& row : g_track_grid)
    for (int8_t v : row) EXPECT_EQ(v, 0);
}

TEST_F(PathDraw, ABoxBarTakesTheLessOccupiedRoute) {
  // From r1c1 to r2c2 (digit 1): along row 1 first (route A) or down column 1
  // first (route B).
  const Px route_a = {CANVAS_CX - 196, CANVAS_CY - 224};
  const Px route_b = {CANVAS_CX - 224, CANVAS_CY - 196};
  struct Case {
    const char* what;
    int choice;
    bool row_taken;  // a track along row 1 makes route A the busier one
    bool takes_b;
  } cases[] = {
      {"free grid", 1, false, false},
      {"row 1 taken", 1, true, true},
      {"no route choice", 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear_canvas(g_main_canvas, g_zbuffer, BACKGROUND);
    clear_track_grid();
    if (c.row_taken) mark_track_line(0, 0, 0, 1, 0, 0, SET_KIND_ROW);
    g_route_choice = c.choice;
    draw_set_bar(0, 0, 0, 1, 1, 0, 4, COLOUR, 0, SET_KIND_BOX);
    EXPECT_EQ(pixel(route_a.x, route_a.y) == COLOUR, !c.takes_b);
    EXPECT_EQ(pixel(route_b.x, route_b.y) == COLOUR, c.takes_b);
    EXPECT_FLOAT_EQ(g_blend_weight, 0.9f);
  }
}

// ---- Sets --------------------------------------------------------------------------------------

TEST_F(PathDraw, DrawSetOfTheTruthFilter) {
  load_fixture();
  // A set without candidates draws nothing.
  draw_set(rset(1, 0), 3, 6, 0);
  for (int y = 0; y < CANVAS_H; y += 7)
    for (int x = 0; x < CANVAS_W; x += 7) ASSERT_EQ(pixel(x, y), BACKGROUND);
  EXPECT_FLOAT_EQ(g_blend_weight, 0.9f);

  // A row set: a bar through the digit's places, in the row colour, or dark
  // when emphasised; the bar styles of the 3D view come back afterwards.
  g_draw_style = 0x380200;
  const Px mid = flat_px(0, 2.5f, 0);
  draw_set(TRUTH, 3, 6, 0);
  const int coloured = pixel(mid.x, mid.y);
  EXPECT_EQ(g_draw_style, 0x380200);
  EXPECT_FLOAT_EQ(g_blend_weight, 0.9f);
  clear_canvas(g_main_canvas, g_zbuffer, BACKGROUND);
  draw_set(TRUTH, 3, 6, 1);
  const int plain = pixel(mid.x, mid.y);
  EXPECT_LT(green(coloured), green(BACKGROUND) - 20);  // 0xf04080 over the background
  EXPECT_GT(red(coloured), green(coloured));
  EXPECT_LT(red(plain), red(coloured) - 20);            // 0x202020 over it
  EXPECT_EQ(pixel(mid.x, mid.y + 12), BACKGROUND);       // a thin bar on the digit's line

  // A cell set in the flat view: a box over the middle of its cell.
  clear_canvas(g_main_canvas, g_zbuffer, BACKGROUND);
  draw_set(nset(2, 2), 3, 6, 0);
  const int cell = pixel(CANVAS_CX - 112, CANVAS_CY - 112);
  EXPECT_GT(blue(cell), red(cell));  // 0x4080f0
  EXPECT_NE(cell, BACKGROUND);
  EXPECT_EQ(pixel(CANVAS_CX - 112 + 20, CANVAS_CY - 112), BACKGROUND);

  // In 3D every candidate of the set is a grey cube that records its centre.
  clear_canvas(g_main_canvas, g_zbuffer, BACKGROUND);
  view_3d(-0.4f, 0.3f);
  std::fill(g_cand_centre_x, g_cand_centre_x + NCANDS, CENTRE_NOT_DRAWN);
  draw_set(TRUTH, 3, 6, 0);
  for (int col : {1, 4}) {
    const Px p = cand_view_px(0, static_cast<float>(col), 0);
    EXPECT_EQ(pixel(p.x, p.y), 0x909090) << col;
    EXPECT_NE(g_cand_centre_x[cand(0, col, 0)], CENTRE_NOT_DRAWN);
  }
}

TEST_F(PathDraw, TruthBarColours) {
  load_fixture();
  make_path({{TRUTH}, {}});
  const Px mid = flat_px(0, 2.5f, 0);
  struct Case {
    const char* what;
    int order, count, ramp;
    uint32_t dimmed;
    uint16_t set_flags;
    int colour;
  } cases[] = {
      {"row truth", -1, 1, 0, 0, 0, 0xc04080},
      {"marked set", -1, 1, 0, 0, 0x100, 0x202020},
      {"dimmed path", -1, 1, 0, 0x80000000u, 0x100, 0x303030},
      {"chain of 13, first", 0, 13, 1, 0, 0, 0x202020},
      {"chain of 13, sixth", 5, 13, 1, 0, 0, g_colour_ramp[5 * 127 / 12] | 3},
      {"chain of 12, first", 0, 12, 1, 0, 0, g_colour_ramp[0] | 3},
      {"chain of 12, last", 11, 12, 1, 0, 0, g_colour_ramp[127] | 3},
      {"chain without the ramp", 5, 13, 0, 0, 0, 0xc04080},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear_canvas(g_main_canvas, g_zbuffer, BACKGROUND);
    g_chain_ramp = c.ramp;
    g_path_dimmed = c.dimmed;
    g_set_flags[TRUTH] = c.set_flags;
    draw_path_set(0, TRUTH, c.order, c.count, 1);
    EXPECT_EQ(pixel(mid.x, mid.y), c.colour & 0xffffff);
    // The bar runs from the first candidate's place to the last one's.
    EXPECT_EQ(pixel(flat_px(0, 0.5f, 0).x, mid.y), BACKGROUND);
    EXPECT_EQ(pixel(flat_px(0, 4.5f, 0).x, mid.y), BACKGROUND);
  }
  // Without draw nothing is drawn.
  clear_canvas(g_main_canvas, g_zbuffer, BACKGROUND);
  draw_path_set(0, TRUTH, -1, 1, 0);
  EXPECT_EQ(pixel(mid.x, mid.y), BACKGROUND);
}

TEST_F(PathDraw, VirtualSetBarOnlyWhileTheVirtualSetIsInForce) {
  load_fixture();
  g_cube[cand(0, 1, 0)] |= CUBE_VSET;
  g_cube[cand(0, 4, 0)] |= CUBE_VSET;
  rebuild();
  ASSERT_EQ(g_vset_count, 2);
  make_path({{VSET}, {}});
  const Px mid = flat_px(0, 2.5f, 0);
  struct Case {
    int truths, status;
    uint32_t mode;
    int colour;  // -1: no bar
  } cases[] = {
      {1, 1, MODE_TRUTHS | MODE_APPLY_VS, 0x000000},
      {1, 0, MODE_TRUTHS | MODE_APPLY_VS, 0x909090},
      {1, 1, MODE_TRUTHS, -1},
      {0, 1, MODE_TRUTHS | MODE_APPLY_VS, -1},
  };
  for (const Case& c : cases) {
    clear_canvas(g_main_canvas, g_zbuffer, BACKGROUND);
    g_vset_truths = static_cast<uint16_t>(c.truths);
    g_vset_status = c.status;
    g_logic_mode = c.mode;
    draw_path_set(0, VSET, -1, 1, 1);
    EXPECT_EQ(pixel(mid.x, mid.y), c.colour < 0 ? BACKGROUND : c.colour) << c.status << c.mode;
  }
}

TEST_F(PathDraw, TruthCandidatesTakeTheirColourCodes) {
  load_fixture();
  make_path({{TRUTH}, {}});
  const int a = cand(0, 1, 0), b = cand(0, 4, 0);
  struct Case {
    const char* what;
    uint8_t result;
    bool fins;
    uint8_t code;
  } cases[] = {
      {"plain", 0, false, 1},
      {"cannibal", RESULT_ELIM | RESULT_INNER_ELIM, false, 3},
      {"assigned", RESULT_ASSIGN, false, 4},
      {"assigned and eliminated", RESULT_ASSIGN | RESULT_INNER_ELIM, false, 3},
      {"fin", 0, true, 7},
      {"fin shown but assigned", RESULT_ASSIGN, true, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_result_flags[a] = c.result;
    g_logic_mode = c.fins ? MODE_TRUTHS | MODE_SHOW_FINS : MODE_TRUTHS;
    g_paths[0].class_flags = c.fins ? 0x200 : 0;
    can_clear(g_fin_cans);
    can_add(g_fin_cans, g_can_index[a]);
    draw_path_set(0, TRUTH, -1, 1, 0);
    EXPECT_EQ(g_cand_colour_codes[a], c.code);
    EXPECT_EQ(g_result_flags[a], c.result | RESULT_IN_PATH_SET);
    EXPECT_EQ(g_cand_colour_codes[b], 1);
  }

  // "Show Candidate Permutations": the member of the permutation shown.
  g_result_flags[a] = g_result_flags[b] = 0;
  g_logic_mode = MODE_TRUTHS;
  make_path({{TRUTH}, {}});
  eval_path(0, 1);
  ASSERT_EQ(g_perm_count, 2);
  g_view_extra_bits = 0x20;
  int shown[2];
  for (int k = 0; k < 2; k++) {
    g_perm_shown = k;
    draw_path_set(0, TRUTH, -1, 1, 0);
    EXPECT_EQ((g_cand_colour_codes[a] == 10) + (g_cand_colour_codes[b] == 10), 1) << k;
    shown[k] = g_cand_colour_codes[a] == 10 ? a : b;
  }
  EXPECT_NE(shown[0], shown[1]);
  g_view_extra_bits = 0;
  g_perm_shown = 0;
}

// ---- Paths -----------------------------------------------------------------------------------

TEST_F(PathDraw, FlatPathWithItsTruthLinkAndElimination) {
  load_fixture();
  const int elim = cand(5, 4, 0);
  const Px truth_mid = flat_px(0, 2.5f, 0);
  const Px link_mid = flat_px(2.5f, 4, 0);
  const Px link_start = flat_px(0, 4, 0);
  struct Case {
    const char* what;
    uint32_t mode;
    bool link_bar;
  } cases[] = {
      {"links to eliminations", MODE_TRUTHS | MODE_LINKS_TO_ELIMS, true},
      // The link's only candidate that takes part is a truth candidate: a
      // one-step stub along the column instead of a bar.
      {"links to the truths only", MODE_TRUTHS, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear_canvas(g_main_canvas, g_zbuffer, BACKGROUND);
    std::memset(g_cand_colour_codes, 0, sizeof g_cand_colour_codes);
    std::memset(g_result_flags, 0, NCANDS);
    g_result_flags[elim] = RESULT_ELIM;
    g_logic_mode = c.mode;
    make_path({{TRUTH}, {LINK}});
    draw_path(0, 1);

    EXPECT_EQ(pixel(truth_mid.x, truth_mid.y), 0xc04080);
    EXPECT_TRUE(greyed(pixel(link_start.x, link_start.y + 12)));  // below the truth candidate
    EXPECT_EQ(greyed(pixel(link_mid.x, link_mid.y)), c.link_bar);
    if (!c.link_bar) {
      EXPECT_EQ(pixel(link_mid.x, link_mid.y), BACKGROUND);
    }
    // Colour codes for the board: truth candidates 1, the elimination 2.
    EXPECT_EQ(g_cand_colour_codes[cand(0, 1, 0)], 1);
    EXPECT_EQ(g_cand_colour_codes[cand(0, 4, 0)], 1);
    EXPECT_EQ(g_cand_colour_codes[elim], 2);
    EXPECT_EQ(g_result_flags[elim] & RESULT_IN_PATH_SET, 0);
    // What the status texts and the clipboard read.
    ASSERT_EQ(g_view_set_count, 1);
    EXPECT_EQ(g_view_sets[0], LINK);
    ASSERT_EQ(g_drawn_truth_cand_count, 2);
    EXPECT_EQ(g_drawn_truth_cands[0], &g_cand_info[cand(0, 1, 0)]);
    EXPECT_EQ(g_drawn_truth_cands[1], &g_cand_info[cand(0, 4, 0)]);
    EXPECT_STREQ(g_status_texts[2], "T1 = {1R1}  L1 = {1c5}");
  }

  // Hidden logic: nothing drawn, the codes and texts all the same.
  clear_canvas(g_main_canvas, g_zbuffer, BACKGROUND);
  std::memset(g_cand_colour_codes, 0, sizeof g_cand_colour_codes);
  make_path({{TRUTH}, {LINK}});
  draw_path(0, 0);
  EXPECT_EQ(pixel(truth_mid.x, truth_mid.y), BACKGROUND);
  EXPECT_EQ(pixel(link_start.x, link_start.y + 12), BACKGROUND);
  EXPECT_EQ(g_cand_colour_codes[cand(0, 1, 0)], 1);
  EXPECT_STREQ(g_status_texts[2], "T1 = {1R1}  L0 = ");
}

TEST_F(PathDraw, ZoneBandsAndTheirOutlineBits) {
  load_fixture();
  const int row3 = rset(2, 3), row3_other = rset(2, 5), col5 = cset(4, 0);
  const Px in_row3 = {CANVAS_CX - 100, CANVAS_CY - (224 - 112)};
  const Px in_row5 = {CANVAS_CX - 100, CANVAS_CY - (224 - 224)};

  // A truth band along row 3, once for all its digits.
  mark_set_2d(row3, ZONE_TRUTH);
  EXPECT_EQ(g_set_info[row3].flags & 0xc, OUTLINE_TRUTH);
  for (int d = 0; d < 9; d++) EXPECT_EQ(g_set_drawn_2d[rset(2, d)], 1) << d;
  EXPECT_EQ(g_set_drawn_2d[rset(3, 0)], 0);
  const int band = pixel(in_row3.x, in_row3.y);
  EXPECT_NE(band, BACKGROUND);
  EXPECT_EQ(pixel(in_row5.x, in_row5.y), BACKGROUND);
  mark_set_2d(row3_other, ZONE_TRUTH);  // the same row again: skipped
  EXPECT_EQ(pixel(in_row3.x, in_row3.y), band);
  EXPECT_EQ(g_set_info[row3_other].flags & 0xc, 0);

  // A link band in the link grey; links are not outlined on the 2D board.
  mark_set_2d(col5, ZONE_LINK);
  EXPECT_EQ(g_set_info[col5].flags & 0xc, OUTLINE_LINK);
  EXPECT_TRUE(greyed(pixel(CANVAS_CX - 0, CANVAS_CY - (224 - 56 * 7))));

  // In 3D each call draws.
  view_3d(-0.4f, 0.3f);
  clear_canvas(g_main_canvas, g_zbuffer, BACKGROUND);
  mark_set_2d(row3_other, ZONE_TRUTH);
  EXPECT_EQ(g_set_info[row3_other].flags & 0xc, OUTLINE_TRUTH);
  const Px p = view_px(0, 224 - 112, 56 * 5 - 224);
  EXPECT_NE(pixel(p.x, p.y), BACKGROUND);
}

TEST_F(PathDraw, AurSetsAsBlackCandidatesOrBoxes) {
  load_fixture();
  make_path({{TRUTH}, {}});
  g_aur_count = 1;
  AurSet& s = g_aur_sets[0];
  s.count = 2;
  s.cands[0] = static_cast<int16_t>(cand(2, 2, 1));
  s.cands[1] = static_cast<int16_t>(cand(2, 2, 3));
  s.rows[0] = s.rows[1] = 2;
  s.cols[0] = s.cols[1] = 2;
  s.digits[0] = 1;
  s.digits[1] = 3;
  g_result_flags[cand(2, 2, 3)] = RESULT_ELIM;
  g_logic_mode = MODE_TRUTHS | MODE_APPLY_AURS;

  g_logic_view_bits = 0x4;  // "Show AURs as Black Cand."
  draw_path(0, 1);
  EXPECT_EQ(g_cand_colour_codes[cand(2, 2, 1)], 6);
  EXPECT_EQ(g_cand_colour_codes[cand(2, 2, 3)], 2);  // eliminated, not an AUR mark
  const Px centre = {CANVAS_CX - 112, CANVAS_CY - 112};
  EXPECT_EQ(pixel(centre.x, centre.y), BACKGROUND);

  g_logic_view_bits = 0;
  std::memset(g_cand_colour_codes, 0, sizeof g_cand_colour_codes);
  draw_path(0, 1);
  EXPECT_EQ(g_cand_colour_codes[cand(2, 2, 1)], 0);
  const int box = pixel(centre.x, centre.y);  // 0xff5555 over the background
  EXPECT_NE(box, BACKGROUND);
  EXPECT_LT(green(box), green(BACKGROUND));
  EXPECT_FLOAT_EQ(g_blend_weight, 0.9f);

  // Without MODE_APPLY_AURS nothing.
  clear_canvas(g_main_canvas, g_zbuffer, BACKGROUND);
  g_logic_mode = MODE_TRUTHS;
  draw_path(0, 1);
  EXPECT_EQ(pixel(centre.x, centre.y), BACKGROUND);
  g_aur_count = 0;
}

TEST_F(PathDraw, PathIn3D) {
  load_fixture();
  view_3d(-0.5f, 0.4f);
  std::fill(g_cand_centre_x, g_cand_centre_x + NCANDS, CENTRE_NOT_DRAWN);
  const int a = cand(0, 1, 0), b = cand(0, 4, 0);
  g_result_flags[b] = RESULT_ASSIGN;
  make_path({{TRUTH}, {}});
  draw_path(0, 1);
  // The truth candidates as cubes: grey, the assigned one green.
  const Px pa = cand_view_px(0, 1, 0), pb = cand_view_px(0, 4, 0);
  EXPECT_EQ(pixel(pa.x, pa.y), 0x909090);
  EXPECT_EQ(pixel(pb.x, pb.y), 0x00d070);
  EXPECT_EQ(g_cand_centre_x[a], pa.x - CANVAS_CX);
  EXPECT_EQ(g_cand_centre_x[b], pb.x - CANVAS_CX);
  EXPECT_EQ(g_cand_colour_codes[b], 4);
  // The bar between them at the digit's depth, in the row colour.
  const Px mid = cand_view_px(0, 2.5f, 0);
  EXPECT_EQ(pixel(mid.x, mid.y), 0xc04080);
}

TEST_F(PathDraw, SingleCandidateSetsAreOneLengthenedBox) {
  // One candidate in the flat view: one box at the candidate's place,
  // lengthened by 18 along the set's direction only.
  load_fixture();
  const Px p = flat_px(2, 2, 1);
  draw_set_bar(2, 2, 1, 2, 2, 1, 6, COLOUR, CUBE_SET_ONE | CUBE_FLAT, SET_KIND_ROW);
  EXPECT_EQ(pixel(p.x, p.y), COLOUR);
  EXPECT_EQ(pixel(p.x + 10, p.y), COLOUR);  // along the row: half-size 1 + 18
  EXPECT_EQ(pixel(p.x, p.y + 10), BACKGROUND);
  EXPECT_EQ(pixel(p.x + 25, p.y), BACKGROUND);
  clear_canvas(g_main_canvas, g_zbuffer, BACKGROUND);
  draw_set_bar(2, 2, 1, 2, 2, 1, 6, COLOUR, CUBE_SET_ONE | CUBE_FLAT, SET_KIND_COL);
  EXPECT_EQ(pixel(p.x, p.y + 10), COLOUR);
  EXPECT_EQ(pixel(p.x + 10, p.y), BACKGROUND);
}

}  // namespace
