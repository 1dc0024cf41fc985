/*
 * Draws the boxes, digits and board walls of the cube view. cube_centre turns row, column and
 * digit into board coordinates, x to the right, y up and z towards the back; the box routines
 * place the face templates around such points and hand them to draw_quad3d, while digits go out as
 * single points read from a glyph. draw_candidates clears the projected centres and the per-cell
 * value marks at its start, so anything recorded before it is lost. It shares g_highlight_drawn
 * with draw_marked_cands, which keeps a highlight from being drawn twice.
 */
#include "engine/view/cube_render.h"

#include <algorithm>
#include <cstring>

#include "engine/gui_api.h"
#include "engine/model/defs.h"
#include "engine/model/engine_state.h"
#include "engine/model/grid_eval.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/results.h"
#include "engine/view/board.h"
#include "engine/view/fonts.h"
#include "engine/view/mouse.h"
#include "engine/view/palette.h"
#include "engine/view/view_control.h"
#include "engine/view/view_loop.h"
#include "engine/view/view_math.h"

// Projected centres of candidates, written by draw_cand_cube under CUBE_RECORD. draw_candidates
// resets the x entries to CENTRE_NOT_DRAWN but not the y entries, so x tells whether the pair is
// current.
int16_t g_cand_centre_x[NCANDS];
int16_t g_cand_centre_y[NCANDS];
uint8_t g_value_drawn[81];
uint8_t g_highlight_drawn[NCANDS];

namespace {
const EngineState kState{g_cand_centre_x, g_cand_centre_y, g_highlight_drawn, g_value_drawn};
}  // namespace

namespace {

// Face templates of raster.h by the face they stand for.
enum : int { FACE_FRONT = 0, FACE_RIGHT = 1, FACE_LEFT = 2, FACE_BOTTOM = 3, FACE_TOP = 4, FACE_BACK = 6 };
constexpr int FACE_FLAGS = QUAD_BLEND | QUAD_EDGES | QUAD_EDGES_DARK;
// Material code of shaded faces, in the two low bits of blue.
constexpr int MATERIAL_SOLID = 3;
constexpr int SHADE_BASE = 0x444444;
constexpr int STEM_COLOUR = 0x909090;
constexpr int HIGHLIGHT_COLOUR = 0xffffff;
constexpr int CLICK_COLOUR = 0x606060;
constexpr int ELIM_COLOUR = 0xff8003;
constexpr int SOLUTION_BLINK_COLOUR = 0x808080;
constexpr int VALUE_ZONE_COLOUR = 0xe0e0e0;

// Colour codes written here.
constexpr uint8_t CODE_ELIMINATED = 2;
constexpr uint8_t CODE_SOLUTION_BLINK = 9;
// Fonts of the digit glyphs.
constexpr int FONT_UPRIGHT = 1;
constexpr int FONT_LAID = 2;
constexpr int FONT_VALUE_LARGE = 4;
// Largest glyph any font holds (width and height), for the scratch area.
constexpr int GLYPH_MAX = 32;

// Board measures around the origin: b2 is half the board and back the z of the back plane. With a
// pitch of 40 and a board of 360 both are 180.
struct Geometry {
  int pitch, half, b2, back;
};

Geometry geometry() {
  Geometry g;
  g.pitch = g_cell_pitch;
  g.half = g_half_pitch;
  g.b2 = g_board_size / 2;
  g.back = 9 * g.pitch - g.b2;
  return g;
}

bool view_3d() { return g_view3d != 0; }

// The blend may leave anything in the two low bits of blue, so they are cleared before the
// material code goes in: a blue of 0x80 becomes 0x83.
int shaded_colour(int colour, int shade) { return (colour_blend(colour, SHADE_BASE, shade) & ~3) | MATERIAL_SOLID; }

// The six face colours in the order front, back, bottom, top, left, right.
struct FaceColours {
  int front, back, bottom, top, left, right;
};

FaceColours face_colours(int colour, int flags) {
  if ((flags & CUBE_SHADED) && (g_view_options & VIEW_OPTION_LIGHT) && view_3d())
    return {shaded_colour(colour, g_shade_front), shaded_colour(colour, g_shade_back),
            shaded_colour(colour, g_shade_bottom), shaded_colour(colour, g_shade_top),
            shaded_colour(colour, g_shade_left),  shaded_colour(colour, g_shade_right)};
  return {colour, colour, colour, colour, colour, colour};
}

// One face of a box: template vertex k scaled by (hx, hy, hz) around c.
void box_face(int face, const float c[3], float hx, float hy, float hz, float v[4][3]) {
  // A half extent of 0 flattens the box along that axis, which is how the board squares are drawn.
  for (int k = 0; k < 4; k++) {
    v[k][0] = c[0] + g_face_templates[face][k][0] * hx;
    v[k][1] = c[1] + g_face_templates[face][k][1] * hy;
    v[k][2] = c[2] + g_face_templates[face][k][2] * hz;
  }
}

void draw_face(float v[4][3], int colour, int flags) { draw_quad3d(v[0], v[1], v[2], v[3], colour, flags); }

// The back face of a box moved onto the back plane, in the shadow colour.
void draw_shadow(float v[4][3], int flags, int back) {
  for (int k = 0; k < 4; k++) v[k][2] = static_cast<float>(back);
  int shadow_flags = (flags & FACE_FLAGS) | QUAD_EDGES_SAME;
  if (g_view_flags & VIEW_NO_FRAME) shadow_flags |= QUAD_BLEND;
  draw_face(v, g_shadow_colour, shadow_flags);
}

bool cell_has_value(int row, int col) {
  for (int d = 0; d < 9; d++)
    if ((g_cube[cand_index(row, col, d)] & CUBE_STATE_MASK) == CUBE_VALUE) return true;
  return false;
}

// The ink pixels of a glyph, read back from the top-left corner of the main
// canvas where it is drawn white on black. Returns the glyph's advance.
struct GlyphMask {
  bool ink[GLYPH_MAX][GLYPH_MAX];
  int w, h;
};

int read_glyph(int code, int font, int w, int h, GlyphMask& mask) {
  uint8_t* const saved_buf = g_draw_buf;
  const int saved_width = g_draw_width;
  set_draw_target(g_main_canvas, CANVAS_W);
  // The rows are cleared first: a glyph row that ends early leaves the rest
  // of its pixels as they were.
  fill_rect(0, 0, GLYPH_MAX - 1, GLYPH_MAX - 1, 0x000000);
  const int advance = draw_glyph(code, 0, 0, 0xffffff, 0x000000, font);
  if (w < 0) w = advance;  // the area is as wide as the glyph advances
  mask.w = std::clamp(w, 0, GLYPH_MAX);
  mask.h = std::clamp(h, 0, GLYPH_MAX);
  for (int r = 0; r < mask.h; r++)
    for (int k = 0; k < mask.w; k++) mask.ink[r][k] = g_main_canvas[(r * CANVAS_W + k) * 3] != 0;
  set_draw_target(saved_buf, saved_width);
  return advance;
}

// Glyph '1' + digit in font 1, upright in the plane of the digit: glyph pixel
// (k, r) at (x - 4 + k, y + 7 - r, z).
void upright_digit(int digit, float x, float y, float z, int ink) {
  GlyphMask m;
  read_glyph('1' + digit, FONT_UPRIGHT, 8, 14, m);
  for (int r = 0; r < m.h; r++)
    for (int k = 0; k < m.w; k++)
      if (m.ink[r][k]) put_point3d(x - 4 + k, y + 7 - r, z, ink);
}

// Glyph '1' + digit in font 2, laid flat below the candidate.
void laid_digit(int digit, float x, float y, float z, int ink) {
  // The glyph lies in a plane of constant y, its rows running along z. With s at 7 that plane is 7
  // below the centre and the rows go from z - 7 to z + 6.
  const int s = g_cand_size3d;
  GlyphMask m;
  read_glyph('1' + digit, FONT_LAID, 7, 14, m);
  for (int r = 0; r < m.h; r++)
    for (int k = 0; k < m.w; k++)
      if (m.ink[r][k]) put_point3d(x - 4 + k, y + 7 - 2 * s, static_cast<float>(s / 2) + z - 10 + r, ink);
}

// The large value glyph, centred on the position.
void value_digit(int digit, float x, float y, float z, int ink) {
  const int font = g_value_font;
  const int h = font == FONT_VALUE_LARGE ? 29 : 22;
  GlyphMask m;
  const int w = read_glyph('1' + digit, font, -1, h, m);
  // The halves are whole numbers: a height of 29 puts the top row at y + 13. Glyph rows count
  // downward while y grows upward, so r is subtracted.
  for (int r = 0; r < m.h; r++)
    for (int k = 0; k < m.w; k++)
      if (m.ink[r][k]) put_point3d(x - static_cast<float>(w / 2) + k, y + static_cast<float>(h / 2) - 1 - r, z, ink);
}

}  // namespace

// True for the flat view and for a 3D view with almost no tilt, where the digit layers of a cell
// lie straight behind one another and each candidate needs its own place.
bool flat_placement() { return !view_3d() || g_tilt_sq < 0.0001f; }

void cube_centre(int a, int b, int c, bool grid, float out[3]) {
  if (!grid) {
    out[0] = static_cast<float>(a);
    out[1] = static_cast<float>(b);
    out[2] = static_cast<float>(c);
    return;
  }
  const Geometry g = geometry();
  out[0] = static_cast<float>(b * g.pitch - g.b2 + g.half);
  // Row 0 is at the top, so y falls as a grows. A value of 9 or more is not a row but the y
  // coordinate itself, and likewise c for z; draw_board_frame places its walls this way. With
  // pitch 40, b2 180 and half 20, row 0 gives 160 and row 8 gives -160.
  out[1] = static_cast<float>(a < 9 ? g.b2 - a * g.pitch - g.half : a);
  out[2] = static_cast<float>(c < 9 ? c * g.pitch - g.b2 + g.half : c);
}

// ---- Boxes --------------------------------------------------------------------------

void draw_cand_cube(int a, int b, int c, int hx, int hy, int hz, int colour, int flags) {
  const FaceColours fc = face_colours(colour, flags);
  const bool shadow = (flags & CUBE_SHADOW) != 0;
  const int face_flags = flags & FACE_FLAGS;
  const bool grid = (flags & CUBE_GRID) != 0;
  const bool on_grid = grid && a >= 0 && a < 9 && b >= 0 && b < 9 && c >= 0 && c < 9;

  float centre[3];
  cube_centre(a, b, c, grid, centre);
  // Recorded before the shift within the cell, so the stored point is the projected grid centre.
  // The on_grid test keeps the index within the tables, since a or c may be a plane coordinate.
  if (on_grid && (flags & CUBE_RECORD)) {
    float p[3];
    rotate_point(g_view_matrix, centre[0], centre[1], centre[2], p);
    const int i = cand_index(a, b, c);
    g_cand_centre_x[i] = static_cast<int16_t>(trunc_to_int(p[0]));
    g_cand_centre_y[i] = static_cast<int16_t>(trunc_to_int(p[1]));
  }
  // The candidate's place inside its cell (c is its digit index).
  if ((flags & CUBE_FLAT) && flat_placement() && c >= 0 && c < 9) {
    const int s = g_cell_size;
    // Glyph column and row 1 stay at the centre; with a cell size of 9, column 2 moves 11 to the
    // right. Rows are subtracted because y grows upward.
    centre[0] += static_cast<float>((g_glyph_col[c + 1] - 1) * (s + 2));
    centre[1] -= static_cast<float>((g_glyph_row[c + 1] - 1) * (s + 2));
    if (g_track_skew) {
      centre[0] += static_cast<float>(g_skew_dx[c]);
      centre[1] += static_cast<float>(g_skew_dy[c]);
    }
  }

  const float fx = static_cast<float>(hx), fy = static_cast<float>(hy), fz = static_cast<float>(hz);
  float v[4][3];
  const struct {
    int face, colour;
  } faces[6] = {{FACE_FRONT, fc.front}, {FACE_BACK, fc.back}, {FACE_BOTTOM, fc.bottom},
                {FACE_TOP, fc.top},     {FACE_LEFT, fc.left}, {FACE_RIGHT, fc.right}};
  for (const auto& f : faces) {
    box_face(f.face, centre, fx, fy, fz, v);
    draw_face(v, f.colour, face_flags);
  }

  if (!view_3d()) return;
  const int back = geometry().back;
  if (shadow && (g_draw_style & STYLE_SHADOWS)) {
    box_face(FACE_BACK, centre, fx, fy, fz, v);
    draw_shadow(v, face_flags, back);
  }
  if (flags & CUBE_STEM)
    draw_line3d(centre[0], centre[1], centre[2], centre[0], centre[1], static_cast<float>(back), STEM_COLOUR);
}

// Builds a box around two points given in any order: minimum and maximum per axis give the
// corners, which margin then pushes outward. The same point twice makes a box around that point
// alone.
void draw_bevel_box(int a1, int b1, int c1, int a2, int b2, int c2, int margin, int colour, int flags) {
  const FaceColours fc = face_colours(colour, flags);
  const int face_flags = flags & FACE_FLAGS;
  const bool grid = (flags & CUBE_GRID) != 0;
  float p1[3], p2[3], lo[3], hi[3];
  cube_centre(a1, b1, c1, grid, p1);
  cube_centre(a2, b2, c2, grid, p2);
  for (int i = 0; i < 3; i++) {
    lo[i] = std::min(p1[i], p2[i]);
    hi[i] = std::max(p1[i], p2[i]);
  }
  // At cell size 9 the box keeps off the grid line at its left and top.
  if (g_cell_size == 9 && !((flags & QUAD_BLEND) && !(flags & CUBE_NO_INSET))) {
    lo[0] += 1;
    hi[1] -= 1;
  }
  const float m = static_cast<float>(margin);
  auto corner_face = [&](int face, float v[4][3]) {
    for (int k = 0; k < 4; k++)
      for (int i = 0; i < 3; i++) {
        // The sign of the template component picks the side. With lo -20, hi 60 and margin 5, a
        // component of 1 gives 65 and one of -1 gives -25.
        const float t = g_face_templates[face][k][i];
        v[k][i] = (t > 0 ? hi[i] : lo[i]) + t * m;
      }
  };
  const struct {
    int face, colour;
  } faces[6] = {{FACE_LEFT, fc.left}, {FACE_RIGHT, fc.right},   {FACE_BACK, fc.back},
                {FACE_FRONT, fc.front}, {FACE_BOTTOM, fc.bottom}, {FACE_TOP, fc.top}};
  float v[4][3];
  for (const auto& f : faces) {
    corner_face(f.face, v);
    draw_face(v, f.colour, face_flags);
  }
  if (view_3d() && (flags & CUBE_SHADOW) && (g_draw_style & STYLE_SHADOWS)) {
    corner_face(FACE_BACK, v);
    draw_shadow(v, face_flags, geometry().back);
  }
}

// ---- Digits ---------------------------------------------------------------------------

void draw_digit3d(int row, int col, int digit, int size, int /*colour*/, int flags) {
  if (digit < 0 || digit > 8) return;
  float c[3];
  cube_centre(row, col, digit, true, c);
  const int ink = (flags & DIGIT_RED) ? 0xb00000 : (flags & DIGIT_LAID) ? 3 : 0x202020;
  if (flags & DIGIT_BACK) {
    // Once per cell: later calls for the same cell draw nothing.
    if (row < 0 || row > 8 || col < 0 || col > 8) return;
    // The mark stays until draw_candidates clears it, so a cell gets one back digit per pass.
    uint8_t& drawn = g_value_drawn[row * 9 + col];
    if (drawn) return;
    drawn = 1;
    c[2] = static_cast<float>(geometry().back);
  }
  // Only the first matching style is drawn: laid wins over in-cell, and in the flat view a laid
  // digit draws nothing. DIGIT_VALUE is tested apart and can add its glyph to any of them.
  if (flags & DIGIT_UPRIGHT) {
    upright_digit(digit, c[0], c[1], c[2], ink);
  } else if (flags & DIGIT_LAID) {
    if (view_3d()) laid_digit(digit, c[0], c[1], c[2], ink);
  } else if (flags & DIGIT_IN_CELL) {
    c[0] += static_cast<float>((g_glyph_col[digit + 1] * 2 - 2) * size);
    c[1] -= static_cast<float>((g_glyph_row[digit + 1] * 2 - 2) * size);
    upright_digit(digit, c[0], c[1], c[2], ink);
  }
  if (flags & DIGIT_VALUE) value_digit(digit, c[0], c[1], c[2], ink);
}

void draw_digit_flat(int digit, int x, int y, int z, int colour) {
  if (digit < 0 || digit > 8 || !view_3d()) return;
  laid_digit(digit, static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), colour);
}

void draw_digit_label3d(int row, int col, int digit) {
  if (digit < 0 || digit > 8) return;
  draw_digit3d(row, col, digit, 7, g_digit_bright[digit], DIGIT_IN_CELL | DIGIT_LAID | QUAD_BLEND | QUAD_EDGES);
}

// ---- Candidates ---------------------------------------------------------------------------

void draw_candidates() {
  if (!view_3d()) return;
  std::fill(g_cand_centre_x, g_cand_centre_x + NCANDS, CENTRE_NOT_DRAWN);
  std::memset(g_value_drawn, 0, sizeof g_value_drawn);

  const int style = g_draw_style;
  const bool cube_style = (style & STYLE_CUBES_MASK) == STYLE_CUBES;
  const bool all_elims = (style & STYLE_ALL_ELIMS) != 0;
  const bool values_large = (style & STYLE_VALUES_MASK) == STYLE_VALUES || g_grid_status == GRID_SOLVED;
  const bool truth_filter = (g_filter_digits & FILTER_MODE_MASK) == FILTER_TRUTH;
  const int h = g_half_pitch;
  const int s = g_cand_size3d;

  for (int r = 0; r < 9; r++)
    for (int c = 0; c < 9; c++)
      for (int d = 0; d < 9; d++) {
        const int i = cand_index(r, c, d);
        const int k = g_digit_bright[d];
        const uint8_t state = g_cube[i];
        const bool open = (state & CUBE_OPEN) != 0;
        const bool marked = g_result_marks[i] != 0;
        if (cube_style && open) {
          // With the all-eliminations style on, an open candidate marked as a result takes the
          // other digit flags and gets no truth filter box.
          if (!(all_elims && marked)) {
            if (truth_filter) draw_cand_cube(r, c, d, h / 2 - 2, h / 2 - 2, h / 2 - 2, k, 0x55);
            draw_cand_cube(r, c, d, 7, 8, 2, k, 0x8d5);
            draw_digit3d(r, c, d, s, k, 0x8000015);
          } else {
            draw_cand_cube(r, c, d, 7, 8, 2, k, 0x8d5);
            draw_digit3d(r, c, d, s, k, 0xc000005);
          }
          // Shown in blink phase 0 and once per candidate; draw_marked_cands tests the same mark
          // before drawing the same box.
          if (g_marked_cands[i] && g_blink == 0 && !g_highlight_drawn[i]) {
            draw_cand_cube(r, c, d, s + 5, s + 5, s + 5, HIGHLIGHT_COLOUR, 0xdd);
            g_highlight_drawn[i] = 1;
          }
        } else if (all_elims && open && marked) {
          draw_cand_cube(r, c, d, 7, 8, 2, k, 0x8d5);
          draw_digit3d(r, c, d, s, k, 0xc000015);
          if (i == g_hover_cand && g_click_highlight && g_blink == 0 && !g_highlight_drawn[i]) {
            draw_cand_cube(r, c, d, s + 5, s + 5, s + 5, CLICK_COLOUR, 0xd5);
            g_highlight_drawn[i] = 1;
          }
        } else if (state == CUBE_VALUE && values_large) {
          draw_digit3d(r, c, d, 14, k, static_cast<int>(0x80000015u));
          draw_cand_cube(r, c, d, 14, 14, 2, k, 0x55);
        }
      }
}

// Draws boxes in the 3D view; in the flat view it just sets colour codes and g_blink_used. It
// changes g_blend_weight on the way and leaves it at 0.9.
void draw_marked_cands() {
  const bool in_3d = view_3d();
  const float weight = in_3d ? 0.94f : 0.8f;
  g_blend_weight = weight;
  const int style = g_draw_style;
  const int h = g_half_pitch;
  const int s = g_cand_size3d;
  const bool solution_known = g_solution_count != 0;

  for (int i = 0; i < NCANDS; i++) {
    const uint8_t result = g_result_flags[i];
    if (!(result & (RESULT_ELIM | RESULT_INNER_ELIM)) || (result & RESULT_IN_PATH_SET)) continue;
    const int r = i / 81, c = (i / 9) % 9, d = i % 9;
    if ((style & STYLE_ZONES) && in_3d) {
      const int zone = cell_has_value(r, c) ? VALUE_ZONE_COLOUR : g_zone_colour;
      draw_cand_cube(r, c, d, h - 3, h - 3, h - 3, zone, 0x855);
    }
    if (g_cube[i] & CUBE_OPEN) {
      int colour = ELIM_COLOUR;
      // g_solution holds digits from 1 while d counts from 0. An elimination that hits the known
      // solution's digit is made to blink.
      if (solution_known && g_solution[r * 9 + c] == d + 1) {
        // Set in both blink phases, because the picture has to change again when the phase does.
        g_blink_used = 1;
        if (g_blink == 0) {
          // Replaces a code already set; the assignment further down fills only a code that is
          // still 0 and so leaves this one.
          g_cand_colour_codes[i] = CODE_SOLUTION_BLINK;
          colour = SOLUTION_BLINK_COLOUR;
        }
      }
      if (in_3d) {
        // Lowered for this box alone and then restored, since the zone box of the next candidate
        // is drawn with weight.
        g_blend_weight = 0.84f;
        draw_cand_cube(r, c, d, s + 1, s + 1, s + 1, colour, 0x18dc);
        g_blend_weight = weight;
      }
      if (g_cand_colour_codes[i] == 0) g_cand_colour_codes[i] = CODE_ELIMINATED;
    }
    if (g_marked_cands[i] && in_3d && g_blink == 0 && !g_highlight_drawn[i]) {
      draw_cand_cube(r, c, d, s + 5, s + 5, s + 5, HIGHLIGHT_COLOUR, 0xdd);
      g_highlight_drawn[i] = 1;
    }
  }
  g_blend_weight = 0.9f;
}

// ---- Board ------------------------------------------------------------------------------------

void draw_board_frame() {
  const int view = g_view_flags;
  if (!(view & VIEW_FRAME) || (view & VIEW_NO_FRAME)) return;
  const Geometry g = geometry();
  const bool in_3d = view_3d();
  const bool flat_only = (view & VIEW_FLAT_ONLY) != 0;
  const int board = g_board_size;

  // This frame is drawn straight on the canvas in canvas pixels. The line loop below skips the
  // outer lines under the same condition, so the border is not drawn twice.
  if (!in_3d || flat_only) draw_bevel(CANVAS_CX - 1 - g.b2, CANVAS_CY - 1 - g.b2, board + 1, board + 1, 3);

  const bool print = (g_defs.settings & PREF_CUSTOM_GRID_COLOUR) || g_explorer_folder != 0;
  if (print) print_colours(1);
  // Read after print_colours(1), so that a change it makes to the two backgrounds reaches both
  // walls; print_colours(0) follows once the walls are drawn.
  const int light = g_background, dark = g_background_dark;
  // Squares of no depth, one unit behind the back plane. The 3 by 3 boxes alternate: row 4, column
  // 4 compares 1 with 1 and is light; row 0, column 3 compares 0 with 1 and is dark.
  for (int r = 0; r < 9; r++)
    for (int c = 0; c < 9; c++)
      draw_cand_cube(r, c, g.back + 1, g.half, g.half, 0, (r / 3) % 2 == (c / 3) % 2 ? light : dark, 0x440);
  // The top wall has columns across and digit layers in depth; the three middle columns are dark
  // at each depth, so it shows stripes and not a chequered pattern.
  const bool top_wall = (g_draw_style & STYLE_TOP_WALL) != 0;
  if (top_wall)
    for (int c = 0; c < 9; c++)
      for (int d = 0; d < 9; d++) draw_cand_cube(g.b2 + 1, c, d, g.half, 0, g.half, c / 3 == 1 ? dark : light, 0x440);
  if (print) print_colours(0);

  const float b2 = static_cast<float>(g.b2);
  const float zb = static_cast<float>(g.back - 1);  // just in front of the back plane
  const float yt = static_cast<float>(g.b2 - 1);    // just below the top wall
  // Ten lines each way: with pitch 40 and b2 180 they lie at -180, -140 and so on up to 180, every
  // third one a box border.
  for (int j = 0; j <= 9; j++) {
    const bool outer = j == 0 || j == 9;
    if (outer && (!in_3d || flat_only)) continue;
    int colour;
    if (outer)
      colour = 0xa0a0a0;
    else if (j % 3 == 0)
      colour = in_3d ? 0xa0a0a0 : static_cast<int>(g_box_line_colour);
    else
      colour = in_3d ? 0xd0d0d0 : static_cast<int>(g_cell_line_colour);
    const float off = static_cast<float>(j * g.pitch - g.b2);
    draw_line3d(-b2, off, zb, b2, off, zb, colour);
    draw_line3d(off, -b2, zb, off, b2, zb, colour);
    if (top_wall) {
      draw_line3d(-b2, yt, off, b2, yt, off, colour);
      draw_line3d(off, yt, -b2, off, yt, b2, colour);
    }
  }
}
