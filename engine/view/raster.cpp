/*
 * Draws lines, boxes, spans, textured walls and projected quads into byte buffers. Flat shapes
 * reduce to draw_line on the target chosen by set_draw_target, and pixels outside it are dropped.
 * Depth-tested shapes go to the main canvas and share g_zbuffer: model points are rotated,
 * truncated to canvas positions, walked as edges by walk_line and filled row by row. The result
 * depends on drawing order, since translucent spans mix with whatever is already there and leave
 * the depth alone. The z-buffer must be reset before a frame, and the view matrix and wall
 * geometry set before the 3D calls.
 */
#include "engine/view/raster.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "engine/gui_api.h"
#include "engine/logic/classifier.h"
#include "engine/model/cover_groups.h"
#include "engine/model/defs.h"
#include "engine/model/engine_state.h"
#include "engine/model/protocol.h"
#include "engine/view/board.h"
#include "engine/view/diagram.h"
#include "engine/view/palette.h"
#include "engine/view/view_control.h"
#include "engine/view/view_math.h"

uint8_t g_main_canvas[CANVAS_H * CANVAS_STRIDE];
// Static storage starts at 0, which is not Z_EMPTY: until a caller fills it with Z_EMPTY, the
// strict depth tests let through negative depths only.
int32_t g_zbuffer[ZBUF_SIZE];
uint8_t* g_draw_buf = g_main_canvas;
int g_draw_width = CANVAS_W;
int g_draw_style = 0;
int g_draw_filter = 0;

int g_shade_front, g_shade_back, g_shade_left, g_shade_right, g_shade_bottom, g_shade_top;
float g_blend_weight = 0.9f;
// The first byte, 0x90, has its two low bits clear, so fill_span3d treats positions off the board
// as background and blends them.
const uint8_t g_outside_texel[3] = {0x90, 0x50, 0xa0};

// Consecutive vertices of a face share an edge, and the last joins the first. fill_quad walks the
// outline in that order, so reordering vertices would turn an edge into a diagonal.
const float g_face_templates[7][4][3] = {
    {{-1, 1, -1}, {1, 1, -1}, {1, -1, -1}, {-1, -1, -1}},  // z = -1
    {{1, 1, -1}, {1, -1, -1}, {1, -1, 1}, {1, 1, 1}},      // x = +1
    {{-1, 1, -1}, {-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}},  // x = -1
    {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},  // y = -1
    {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},      // y = +1
    {{-1, 1, -1}, {1, 1, -1}, {1, -1, -1}, {-1, -1, -1}},  // z = -1
    {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}},      // z = +1
};

SharedWord<int> g_wall_depth{255};
float g_wall_quads[7][4][3];


namespace {

// ---- Pixels -------------------------------------------------------------------

void store_colour(uint8_t* p, int colour) {
  // The low byte goes first, which gives the blue, green, red order in memory; bits above 23 are
  // dropped.
  p[0] = static_cast<uint8_t>(colour);
  p[1] = static_cast<uint8_t>(colour >> 8);
  p[2] = static_cast<uint8_t>(colour >> 16);
}

// One channel of a translucent pixel: c + floor((old - c) * h / 256).
uint8_t blend_byte(int c, int old, int h) { return static_cast<uint8_t>(c + (((old - c) * h) >> 8)); }

// h is the share of the old pixel out of 256: 256 leaves it unchanged and 0 replaces it. With c =
// 200, old = 100 and h = 230 the product is -23000, the shift floors it to -90, and the byte
// becomes 110.
void blend_colour(uint8_t* p, int colour, int h) {
  p[0] = blend_byte(colour & 0xff, p[0], h);
  p[1] = blend_byte((colour >> 8) & 0xff, p[1], h);
  p[2] = blend_byte((colour >> 16) & 0xff, p[2], h);
}

// Rows a buffer of the given width holds: known for the engine's own canvases,
// unbounded for any other buffer (its caller keeps y inside it).
int buffer_rows(const uint8_t* buffer, int width) {
  // Returning 0 here avoids a division by zero below and makes plot reject every row.
  if (width <= 0) return 0;
  const long long row_bytes = 3LL * width;
  if (buffer == g_main_canvas) return static_cast<int>(sizeof g_main_canvas / row_bytes);
  // The board canvas is square: rows past its side are not part of it.
  if (buffer == g_board_canvas) return std::min(width, static_cast<int>(sizeof g_board_canvas / row_bytes));
  // The size of a foreign buffer can't be known from its pointer, so plot has no lower edge to
  // test against; drawing below its last row would write past its end.
  return INT_MAX;
}

// Must change together with g_draw_buf and g_draw_width; set_draw_target does so, and the starting
// value matches the main canvas.
int g_draw_rows = CANVAS_H;  // rows of the current target

const EngineState kState{g_draw_rows, g_draw_style, g_draw_filter, g_blend_weight, g_draw_buf, g_draw_width, g_main_canvas,
                          g_shade_back, g_shade_bottom, g_shade_front, g_shade_left, g_shade_right,
                          g_shade_top, g_wall_depth, g_wall_quads, g_zbuffer};

// The last gate before a target pixel is written: a null buffer or a position outside width and
// rows is ignored, so callers may pass shapes that hang over the edges.
void plot(uint8_t* buffer, int width, int rows, int x, int y, int colour) {
  if (buffer == nullptr || x < 0 || x >= width || y < 0 || y >= rows) return;
  store_colour(buffer + (static_cast<long long>(y) * width + x) * 3, colour);
}

void target_plot(int x, int y, int colour) { plot(g_draw_buf, g_draw_width, g_draw_rows, x, y, colour); }
void target_line(int x1, int y1, int x2, int y2, int colour) {
  draw_line(g_draw_buf, x1, y1, x2, y2, g_draw_width, colour);
}

// The z-buffer index of a main-canvas pixel, or -1 when the bounds test fails.
long depth_index(int x, int y) {
  // Testing x on its own makes the index test exact for y. Row -1 gives at most -1250 + 1249 = -1,
  // and row 950 gives at least 1187500, so neither can wrap into a neighbouring row.
  if (x < 0 || x > CANVAS_W - 1) return -1;
  const long long i = static_cast<long long>(y) * CANVAS_W + x;
  return i >= 0 && i < ZBUF_SIZE ? static_cast<long>(i) : -1;
}

// No bounds test: the index must come from depth_index or from a position already checked against
// the canvas.
uint8_t* canvas_pixel(long index) { return g_main_canvas + index * 3; }

// ---- Line stepping ----------------------------------------------------------------

// One pixel of a line walk: its position, its step t from the start endpoint
// along the driving axis (x, or y for steep lines), the walk's length in steps,
// whether the start is the second endpoint, and whether it is the last pixel of
// a sloped shallow line.
struct LineStep {
  int x, y, t, len;
  bool swapped, shallow_end;
};

// Visits the pixels of the line in drawing order; visit returns false to stop.
// Equal endpoints: one pixel. Equal rows: every pixel from the smaller to the
// larger x. Steep (dx < dy): from the endpoint with the smaller y, stepping x
// when e >= 0. Shallow: from the endpoint with the smaller x, stepping y when
// e > 0. Both endpoints are always visited.
template <class F>
void walk_line(int x1, int y1, int x2, int y2, F&& visit) {
  if (x1 == x2 && y1 == y2) {
    visit(LineStep{x1, y1, 0, 0, false, false});
    return;
  }
  if (y1 == y2) {
    const bool swapped = x2 < x1;
    const int xa = swapped ? x2 : x1, xb = swapped ? x1 : x2;
    for (int x = xa; x <= xb; x++)
      if (!visit(LineStep{x, y1, x - xa, xb - xa, swapped, false})) return;
    return;
  }
  // Starting from the smaller driving coordinate makes a line cover the same pixels whichever
  // endpoint comes first; swapped lets step_depth give the depths back to the right ends.
  const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
  if (dx < dy) {
    const bool swapped = y2 < y1;
    int x = swapped ? x2 : x1, y = swapped ? y2 : y1;
    const int xe = swapped ? x1 : x2;
    // A vertical line gets -1 here, but with dx = 0 the error stays at -dy, so x never moves.
    const int sx = x < xe ? 1 : -1;
    int e = 2 * dx - dy;
    if (!visit(LineStep{x, y, 0, dy, swapped, false})) return;
    for (int i = 1; i <= dy; i++) {
      y++;
      // The error is tested before it is updated. From (0,0) to (1,3), e starts at 2 - 3 = -1; y =
      // 1 keeps x and makes e 1, y = 2 steps x to 1 and makes e -3, and y = 3 ends on (1,3).
      if (e >= 0) {
        x += sx;
        e += 2 * (dx - dy);
      } else {
        e += 2 * dx;
      }
      if (!visit(LineStep{x, y, i, dy, swapped, false})) return;
    }
    return;
  }
  const bool swapped = x2 < x1;
  int x = swapped ? x2 : x1, y = swapped ? y2 : y1;
  const int xe = swapped ? x1 : x2, ye = swapped ? y1 : y2;
  const int sy = y < ye ? 1 : -1;
  // Lines at exactly 45 degrees come here too: e starts at dx and each step adds 0, so y moves
  // with every x. The strict e > 0 differs from the steep case, so a tie keeps the row.
  int e = 2 * dy - dx;
  if (!visit(LineStep{x, y, 0, dx, swapped, false})) return;
  for (int i = 1; x < xe; i++) {
    x++;
    if (e > 0) {
      y += sy;
      e += 2 * (dy - dx);
    } else {
      e += 2 * dy;
    }
    if (!visit(LineStep{x, y, i, dx, swapped, x == xe})) return;
  }
}

// Depth of a step: za + t (zb - za) / len in extended precision, truncated.
int step_depth(const LineStep& s, int z1, int z2) {
  // A single-pixel walk has length 0, so this return also guards the division. For a swapped line
  // with z1 = 10, z2 = 20 and len = 4, step 1 starts from 20 and gives 17.5, cut to 17.
  if (s.len == 0) return z1;
  const int za = s.swapped ? z2 : z1, zb = s.swapped ? z1 : z2;
  const long double z = static_cast<long double>(za) +
                        static_cast<long double>(s.t) * (static_cast<long double>(zb) - za) / s.len;
  return trunc_to_int(static_cast<double>(z));
}

// ---- Depth spans --------------------------------------------------------------------

// Depth at x of a span from (x1, z1) to (x2, z2): z1 + (x - x1)(z2 - z1)/(x2 - x1).
int span_depth(int x, int x1, int z1, int x2, int z2) {
  // x1 must be the unclipped start of the span; otherwise a span that begins left of the canvas
  // would have its depths shifted. The arithmetic is in double, so z2 - z1 can't overflow an int.
  if (x2 == x1) return z1;
  return trunc_to_int(z1 + static_cast<double>(x - x1) * (static_cast<double>(z2) - z1) / (x2 - x1));
}

// The columns of a span from x1 to x2 that can touch the canvas.
void clip_span(int x1, int x2, int* from, int* to) {
  *from = std::max(x1, 0);
  *to = std::min(x2, CANVAS_W - 1);
}

void opaque_span(int x1, int y, int z1, int x2, int z2, int colour) {
  int from, to;
  clip_span(x1, x2, &from, &to);
  for (int x = from; x <= to; x++) {
    const int z = span_depth(x, x1, z1, x2, z2);
    const long i = depth_index(x, y);
    // The strict test keeps what is already drawn at an equal depth, which is how quad edges
    // survive their own fill.
    if (i >= 0 && z < g_zbuffer[i]) {
      store_colour(canvas_pixel(i), colour);
      g_zbuffer[i] = z;
    }
  }
}

// The colour of quad edges.
int edge_colour(int colour, int flags) {
  // QUAD_EDGES_SAME wins when both edge flags are set.
  if (flags & QUAD_EDGES_SAME) return colour;
  if (flags & QUAD_EDGES_DARK) return colour <= 4 ? 0x808080 : 0x000000;
  if (colour == 0xe0e000 || colour == 0xe0e0e0 || colour == 0x00e0e0) return 0xa0a0a0;
  int out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int c = (colour >> shift) & 0xff;
    // Darkens a channel by 30/256, rounding the loss up: 255 gives -7650 >> 8 = -30 and so 225,
    // while 0 stays 0.
    out |= (c + ((-c * 30) >> 8)) << shift;
  }
  return out;
}

std::mutex g_wall_mutex;  // guards g_wall_quads between the GUI and engine threads

// Fills the wall quads during static initialisation, so they hold a usable shape before any later
// call sets another size. It stands below g_wall_depth so that it runs after that variable's own
// initialiser.
const bool g_walls_ready = [] {
  set_wall_geometry(252, 255);  // cell size 14
  return true;
}();

}  // namespace

// ---- Wall geometry -----------------------------------------------------------------------

void set_wall_geometry(int half, int depth) {
  std::lock_guard<std::mutex> lock(g_wall_mutex);
  g_wall_depth = depth;
  for (int q = 0; q < 7; q++)
    for (int v = 0; v < 4; v++) {
      // With half = 252 and depth = 255, the template vertex (-1, 1, -1) becomes (-252, 252,
      // -255).
      g_wall_quads[q][v][0] = g_face_templates[q][v][0] * static_cast<float>(half);
      g_wall_quads[q][v][1] = g_face_templates[q][v][1] * static_cast<float>(half);
      g_wall_quads[q][v][2] = g_face_templates[q][v][2] * static_cast<float>(depth);
    }
}

// The copy belongs to the caller, which matters because draw_quad3d overwrites z in the arrays it
// is given for QUAD_WALL. i is not checked and must be 0 to 6.
void copy_wall_quad(int i, float out[4][3]) {
  std::lock_guard<std::mutex> lock(g_wall_mutex);
  for (int v = 0; v < 4; v++)
    for (int k = 0; k < 3; k++) out[v][k] = g_wall_quads[i][v][k];
}

// ---- Target primitives ----------------------------------------------------------------------

void set_draw_target(uint8_t* buffer, int width) {
  // Buffer, width and row count have to move together, since target_plot checks positions against
  // the latter two before writing to the first.
  g_draw_buf = buffer;
  g_draw_width = width;
  g_draw_rows = buffer_rows(buffer, width);
}

int draw_target_rows() { return g_draw_rows; }

void take_draw_style() {
  g_draw_style = g_style_flags;
  g_draw_filter = g_filter_digits;
}

void draw_line(uint8_t* buffer, int x1, int y1, int x2, int y2, int width, int colour) {
  // Moving an endpoint changes the slope of a sloped line rather than cropping it: at width 100,
  // (0,0)-(200,10) is drawn as (0,0)-(99,10). Negative x values are left as they are, and plot
  // skips those pixels.
  if (x1 >= width) x1 = width - 1;
  if (x2 >= width) x2 = width - 1;
  const int rows = buffer_rows(buffer, width);
  walk_line(x1, y1, x2, y2, [&](const LineStep& s) {
    plot(buffer, width, rows, s.x, s.y, colour);
    return true;
  });
}

void put_pixel(int x, int y, int colour) {
  if (y >= 0) target_plot(x, y, colour);
}

void fill_rect(int x1, int y1, int x2, int y2, int colour) {
  // Only the upper row is clamped; rows past the bottom are dropped in plot, and a rectangle
  // wholly above row 0 leaves the loop empty.
  const int top = std::max(std::min(y1, y2), 0), bottom = std::max(y1, y2);
  for (int y = top; y <= bottom; y++) target_line(x1, y, x2, y, colour);
}

void draw_rect(int x1, int y1, int x2, int y2, int colour) {
  const int top = std::max(std::min(y1, y2), 0), bottom = std::max(y1, y2);
  target_line(x1, top, x2, top, colour);
  target_line(x2, top, x2, bottom, colour);
  target_line(x2, bottom, x1, bottom, colour);
  target_line(x1, bottom, x1, top, colour);
}

namespace {

// Orders the corners of a marker box: upper y clamped to 0, x1 <= x2.
void order_box(int* x1, int* y1, int* x2, int* y2) {
  // The swap comes before the clamp, so it is the upper edge that is raised to 0. The marker boxes
  // count their rows from there, so a box starting above the canvas is shifted down, not cropped.
  if (*y1 > *y2) std::swap(*y1, *y2);
  if (*y1 < 0) *y1 = 0;
  if (*x1 > *x2) std::swap(*x1, *x2);
}

// Columns taken off both ends of each of the 13 rows, which rounds the corners. For x from 10 to
// 24, the first row covers 14 to 20 and the fifth the full 10 to 24.
constexpr int ROUND_INSETS[13] = {4, 2, 1, 1, 0, 0, 0, 0, 0, 1, 1, 2, 4};
// The two low bits of the blue byte are set, as in WHITE and the 0x606063 of marker_box_round, so
// on the board canvas these pixels carry the solid material code and fill_span3d copies them
// unblended.
constexpr int DARK_EDGE = 0x505053;
constexpr int WHITE = 0xffffff;

}  // namespace

void marker_box(int x1, int y1, int x2, int y2, int colour) {
  order_box(&x1, &y1, &x2, &y2);
  for (int k = 0; k < 13; k++) target_line(x1 + ROUND_INSETS[k], y1 + k, x2 - ROUND_INSETS[k], y1 + k, colour);
}

void marker_box_small(int x1, int y1, int x2, int y2, int colour) {
  order_box(&x1, &y1, &x2, &y2);
  if (x1 < 1) x1 = 1;
  constexpr int INSETS[11] = {3, 2, 1, -1, -1, -1, -1, -1, 1, 2, 3};  // -1: x1 to x2 - 1
  for (int k = 0; k < 11; k++) {
    const int i = INSETS[k];
    if (i < 0)
      target_line(x1, y1 + k, x2 - 1, y1 + k, colour);
    else
      target_line(x1 + i, y1 + k, x2 - i, y1 + k, colour);
  }
}

void marker_box_round(int x1, int y1, int x2, int y2, int colour) {
  order_box(&x1, &y1, &x2, &y2);
  if (x1 < 1) x1 = 1;
  // The upper shadow lies one row above the box and is left out when the box starts at row 0. With
  // the white line below, the marker takes up to 13 rows for its 11 filled ones.
  if (y1 > 0) target_line(x1 + 3, y1 - 1, x2 - 3, y1 - 1, 0x606063);
  constexpr int INSETS[11] = {3, 2, 1, 0, 0, 0, 0, 0, 1, 2, 3};
  for (int k = 0; k < 11; k++) {
    const int i = INSETS[k], y = y1 + k;
    target_line(x1 + i, y, x2 - i, y, colour);
    if (i > 0) target_plot(x1 + i - 1, y, DARK_EDGE);
    // On inset rows the highlight sits just outside the fill; on full-width rows it replaces the
    // last filled column, so the box never grows past x2.
    target_plot(x2 - i + (i > 0 ? 1 : 0), y, WHITE);
  }
  target_line(x1 + 3, y1 + 11, x2 - 3, y1 + 11, WHITE);
}

// Unlike marker_box_round, the edge pixels of full-width rows lie outside the box, so the marker
// reaches from x1 - 1 to x2 + 1 and from y1 to y1 + 13. Callers need that much free room around
// it.
void marker_box_bevel(int x1, int y1, int x2, int y2, int colour) {
  order_box(&x1, &y1, &x2, &y2);
  for (int k = 0; k < 13; k++) {
    const int i = ROUND_INSETS[k], y = y1 + k;
    target_line(x1 + i, y, x2 - i, y, colour);
    if (k == 12) {
      target_plot(x1 + 2, y, DARK_EDGE);
      target_plot(x2 - 3, y, WHITE);
      target_plot(x2 - 2, y, WHITE);
    } else if (i == 0) {
      target_plot(x1 - 1, y, DARK_EDGE);
      // One row lower than the dark pixel on the left, which shifts the highlight towards the
      // bottom right corner.
      target_plot(x2 + 1, y + 1, WHITE);
    } else {
      target_plot(x1 + i - 1, y, DARK_EDGE);
      target_plot(x2 - i + 1, y, WHITE);
    }
  }
  target_line(x1 + 4, y1 + 13, x2 - 4, y1 + 13, WHITE);
}

namespace {

// depth rings around (x, y, w, h); raised swaps the two colours.
void bevel_rings(int x, int y, int w, int h, int depth, bool raised) {
  // Each further ring is lighter: at depth 3, a runs 0x80, 0xa0, 0xc0 per channel and b runs 0xee,
  // 0xf6, 0xfe. The steps suit depths up to 3; at 4 the third ring's a would carry from one
  // channel into the next.
  int a = 0x808080, b = 0xeeeeee;
  const int da = depth == 3 ? 0x202020 : 0x404040, db = depth == 3 ? 0x080808 : 0x101010;
  for (int k = 0; k < depth; k++) {
    const int left = x - 1 - k, top = y - 1 - k, right = x + w + 1 + k, bottom = y + h + 1 + k;
    // The names stand for sides, not brightness: when not raised, the top and left get the darker
    // a, which makes the rectangle look sunken.
    const int light = raised ? b : a, dark = raised ? a : b;  // top/left, right/bottom
    target_line(left, top, right, top, light);
    target_line(right, top, right, bottom, dark);
    target_line(right, bottom, left, bottom, dark);
    target_line(left, bottom, left, top, light);
    a += da;
    b += db;
  }
}

}  // namespace

void draw_bevel(int x, int y, int w, int h, int depth) {
  if (g_logic_mode & MODE_COVER_GROUPS) {
    const int groups = g_cover_group_count;
    const int n = std::min(3, groups);
    const int rings = groups > 1 ? depth - 1 : depth;
    // At most two extra copies, each 4 pixels further right and up, and one ring thinner to leave
    // room. With 5 groups and depth 3, copies at offsets 4 and 8 get 2 rings, and the base is
    // drawn last so that it lies on top.
    for (int k = 1; k <= n - 1; k++) bevel_rings(x + 4 * k, y - 4 * k, w, h, rings, true);
    bevel_rings(x, y, w, h, rings, true);
    return;
  }
  bevel_rings(x, y, w, h, depth, g_explorer_folder != 0);
}

void cross_hair(int x, int y, int op) {
  switch (op) {
    case 0:
      target_line(x - 8, y, x + 8, y, 0x000000);
      target_line(x, y - 8, x, y + 8, 0x000003);
      break;
    case 1: {
      // Halving first makes an odd board size even, so 505 counts as 504. The positions below are
      // stored in 16 bits and must fit them.
      const int board = 2 * (g_board_size / 2);
      g_cross_x = static_cast<int16_t>(x + g_view_left - board - g_display_x + 685);
      g_cross_y = static_cast<int16_t>(y + g_view_top - board - g_display_y + 535);
      break;
    }
    case 2:
      g_cross_x = CANVAS_CX;
      g_cross_y = CANVAS_CY;
      break;
    default:
      break;
  }
}

// ---- Depth primitives ---------------------------------------------------------------------------

void draw_zline(int x1, int y1, int z1, int x2, int y2, int z2, int colour) {
  walk_line(x1, y1, x2, y2, [&](const LineStep& s) {
    const long i = depth_index(s.x, s.y);
    // Returning true carries on the walk, because a line that starts off the canvas may still
    // enter it.
    if (i < 0) return true;
    const int z = step_depth(s, z1, z2);
    // Equality passes here, unlike in the spans, so a line drawn later at the depth of a surface
    // shows on top of it.
    if (z <= g_zbuffer[i]) {
      store_colour(canvas_pixel(i), s.shallow_end ? 0x000000 : colour);
      g_zbuffer[i] = z;
    }
    return true;
  });
}

void blend_zspan(int x1, int y, int z1, int x2, int y2, int z2, int colour, float weight) {
  if (x1 > x2) return;
  // A single point (x1 = x2, y = y2) tests z1, as does any other one-pixel span.
  (void)y2;
  // The weight belongs to the existing pixel: 0.9 becomes 230 after truncation, the same share
  // blend_zline uses. Since no depth is written, overlapping spans all mix in, and their order
  // shows.
  const int h = trunc_to_int(weight * 256.0);
  int from, to;
  clip_span(x1, x2, &from, &to);
  for (int x = from; x <= to; x++) {
    const int z = span_depth(x, x1, z1, x2, z2);
    const long i = depth_index(x, y);
    if (i >= 0 && z < g_zbuffer[i]) blend_colour(canvas_pixel(i), colour, h);
  }
}

void draw_zspan(int x1, int y, int z1, int x2, int y2, int z2, int colour) {
  // Reversed ends draw nothing here, whereas the line functions accept either order.
  if (x1 > x2) return;
  (void)y2;
  opaque_span(x1, y, z1, x2, z2, colour);
}

void blend_zline(int x1, int y1, int z1, int x2, int y2, int z2, int colour) {
  walk_line(x1, y1, x2, y2, [&](const LineStep& s) {
    const long i = depth_index(s.x, s.y);
    if (i >= 0 && step_depth(s, z1, z2) < g_zbuffer[i]) blend_colour(canvas_pixel(i), colour, 230);
    return true;
  });
}

namespace {

// A model point through the view matrix, with perspective while view flag 0x10
// is set.
void project_point(float x, float y, float z, float out[3]) {
  if (g_view_flags & VIEW_PERSPECTIVE)
    rotate_persp(g_view_matrix, x, y, z, out);
  else
    rotate_point(g_view_matrix, x, y, z, out);
}

}  // namespace

void put_point3d(float x, float y, float z, int colour) {
  float p[3];
  project_point(x, y, z, p);
  const int col = CANVAS_CX + trunc_to_int(p[0]), row = CANVAS_CY - trunc_to_int(p[1]);
  if (col < 0 || col > CANVAS_W - 1 || row < 0 || row > CANVAS_H - 1) return;
  const long i = static_cast<long>(row) * CANVAS_W + col;
  const int depth = trunc_to_int(p[2]);
  // The margin lets a point sit one unit behind a surface and still show: over a stored 50, depth
  // 51 passes and 52 fails. The point's own depth is then stored, so the buffer value can grow by
  // one.
  if (depth < g_zbuffer[i] + 2) {
    store_colour(canvas_pixel(i), colour);
    g_zbuffer[i] = depth;
  }
}

void draw_line3d(float x1, float y1, float z1, float x2, float y2, float z2, int colour) {
  float a[3], b[3];
  project_point(x1, y1, z1, a);
  project_point(x2, y2, z2, b);
  draw_zline(CANVAS_CX + trunc_to_int(a[0]), CANVAS_CY - trunc_to_int(a[1]), trunc_to_int(a[2]),
             CANVAS_CX + trunc_to_int(b[0]), CANVAS_CY - trunc_to_int(b[1]), trunc_to_int(b[2]), colour);
}

int edge_walk(int* xs, int* ys, int* zs, int xa, int ya, int za, int xb, int yb, int zb, int max) {
  if (max <= 0) return 0;
  // A max of 5 allows 4 points, and a max of 1 still allows one, so the lists need room for max
  // entries at most.
  const int limit = std::max(1, max - 1);
  int n = 0;
  walk_line(xa, ya, xb, yb, [&](const LineStep& s) {
    xs[n] = s.x;
    ys[n] = s.y;
    zs[n] = step_depth(s, za, zb);
    return ++n < limit;
  });
  return n;
}

void fill_quad(int ox, int oy, int x[4], int y[4], int z[4], int colour, int flags) {
  int ymin = 100000, ymax = -100000;
  for (int k = 0; k < 4; k++) {
    // Converts the caller's lists in place, so passing the same arrays again without refilling
    // them would apply the origin and the y flip twice.
    x[k] = ox + x[k];
    y[k] = oy - y[k];
    ymin = std::min(ymin, y[k]);
    ymax = std::max(ymax, y[k]);
  }

  int ex[QUAD_EDGE_POINTS], ey[QUAD_EDGE_POINTS], ez[QUAD_EDGE_POINTS];
  int n = 0;
  for (int k = 0; k < 4; k++) {
    const int j = (k + 1) & 3;
    // The four edges share one buffer, and each gets only the room that is left. If the first edge
    // fills 2399 entries, the second may add one and the others none, so n never passes
    // QUAD_EDGE_POINTS. Points off the canvas use up room as well.
    n += edge_walk(ex + n, ey + n, ez + n, x[k], y[k], z[k], x[j], y[j], z[j], QUAD_EDGE_POINTS - n);
  }

  // Edges must come before the fill: they write their depth, and the fill's strict test then
  // leaves them standing where depths are equal.
  if (flags & QUAD_EDGES) {
    const int ec = edge_colour(colour, flags);
    for (int k = 0; k < 4; k++) {
      const int j = (k + 1) & 3;
      draw_zline(x[k], y[k], z[k], x[j], y[j], z[j], ec);
    }
  }

  // Per canvas row the leftmost and rightmost edge point; a later point
  // replaces an earlier one only when strictly beyond it. Rows off the canvas
  // can draw nothing and are not collected.
  const int top = std::max(ymin, 0), bottom = std::min(ymax, CANVAS_H - 1);
  if (top > bottom) return;
  int lo_x[CANVAS_H], lo_z[CANVAS_H], hi_x[CANVAS_H], hi_z[CANVAS_H];
  bool seen[CANVAS_H];
  // Only the rows on the canvas are cleared, and lo and hi mean nothing for a row until its seen
  // flag is set.
  for (int r = top; r <= bottom; r++) seen[r] = false;
  for (int p = 0; p < n; p++) {
    const int r = ey[p];
    if (r < top || r > bottom) continue;
    if (!seen[r]) {
      seen[r] = true;
      lo_x[r] = hi_x[r] = ex[p];
      lo_z[r] = hi_z[r] = ez[p];
      continue;
    }
    if (ex[p] < lo_x[r]) {
      lo_x[r] = ex[p];
      lo_z[r] = ez[p];
    }
    if (ex[p] > hi_x[r]) {
      hi_x[r] = ex[p];
      hi_z[r] = ez[p];
    }
  }

  const float opacity = g_opacity;
  // Each row is filled in one piece between its extremes, which suits convex outlines; a notch in
  // the outline would be filled over. QUAD_WALL takes precedence over QUAD_BLEND, and without
  // either the fill is opaque.
  for (int r = top; r <= bottom; r++) {
    if (!seen[r]) continue;
    if (flags & QUAD_WALL)
      fill_span3d(lo_x[r], r, lo_z[r], hi_x[r], r, hi_z[r], opacity);
    else if (flags & QUAD_BLEND)
      blend_zspan(lo_x[r], r, lo_z[r], hi_x[r], r, hi_z[r], colour, g_blend_weight);
    else
      opaque_span(lo_x[r], r, lo_z[r], hi_x[r], hi_z[r], colour);
  }
}

void fill_span3d(int x1, int y, int z1, int x2, int y2, int z2, float weight) {
  if (x1 > x2) return;
  (void)y2;  // a one-pixel span (x1 = x2) takes z1
  const float slope = x2 == x1 ? 0.0f : static_cast<float>(z2 - z1) / static_cast<float>(x2 - x1);
  const int h = trunc_to_int(weight * 256.0);
  const int shade = g_shade_level;
  const int background = g_background;
  const int half = g_board_size / 2;
  // Serves both as the row stride of the board canvas and as the limit for u and v, so the texel
  // lookup below stays consistent with it.
  const int width = std::min(static_cast<int>(g_board_width), BOARD_CANVAS_MAX);
  int from, to;
  clip_span(x1, x2, &from, &to);
  for (int x = from; x <= to; x++) {
    const long i = depth_index(x, y);
    if (i < 0) continue;
    const int z = x == x1 ? z1 : trunc_to_int(static_cast<float>(x - x1) * slope + static_cast<float>(z1));
    if (z >= g_zbuffer[i]) continue;
    float m[3];
    // Works backwards from the screen: canvas position and depth are turned into a model point,
    // whose x and y select the texel. Model (0, 0) is the board's centre; with half = 252, model
    // (-252, 252) lands on texel (0, 0), as v runs downwards.
    unrotate_point(g_view_matrix, static_cast<float>(x - CANVAS_CX), static_cast<float>(CANVAS_CY - y),
                   static_cast<float>(z), m);
    const int u = trunc_to_int(m[0] + static_cast<float>(half));
    const int v = trunc_to_int(static_cast<float>(half) - m[1]);
    const uint8_t* texel = (u >= 0 && v >= 0 && u < width && v < width)
                               ? g_board_canvas + (static_cast<long>(v) * width + u) * 3
                               : g_outside_texel;
    uint8_t* p = canvas_pixel(i);
    switch (texel[0] & 3) {
      case 0:
        for (int k = 0; k < 3; k++) p[k] = blend_byte(texel[k], p[k], h);
        break;
      case 1:
        // When the walls are nearly invisible, shaded texels mix with the plain background colour
        // instead of the pixel already there, so what was drawn behind them doesn't show through.
        if (weight >= 0.1f) {
          for (int k = 0; k < 3; k++) p[k] = blend_byte(texel[k], p[k], shade);
        } else {
          for (int k = 0; k < 3; k++) p[k] = blend_byte(texel[k], (background >> (8 * k)) & 0xff, shade);
        }
        break;
      case 2:
        break;
      default:
        p[0] = texel[0];
        p[1] = texel[1];
        p[2] = texel[2];
        // The only material that writes depth: things drawn later behind solid texels stay hidden,
        // while those behind blended ones or holes can still appear.
        g_zbuffer[i] = z;
        break;
    }
  }
}

void draw_quad3d(float a[3], float b[3], float c[3], float d[3], int colour, int flags) {
  float* v[4] = {a, b, c, d};
  if (flags & QUAD_WALL) {
    const int depth = g_wall_depth;
    // All four vertices get the same z, so the quad lies flat in a plane of constant z, on the
    // positive side with VIEW_NO_FRAME and the negative side without. The caller's arrays keep the
    // new values.
    const float wall = static_cast<float>((g_view_flags & VIEW_NO_FRAME) ? depth : -depth);
    for (float* p : v) p[2] = wall;
  }
  // Perspective here depends on the 3D switch and the frame's copy of the style word, not on the
  // view flag that project_point reads.
  const bool persp = g_view3d != 0 && (g_draw_style & STYLE_PERSPECTIVE) != 0;
  int xs[4], ys[4], zs[4];
  for (int k = 0; k < 4; k++) {
    float p[3];
    if (persp)
      rotate_persp(g_view_matrix, v[k][0], v[k][1], v[k][2], p);
    else
      rotate_point(g_view_matrix, v[k][0], v[k][1], v[k][2], p);
    xs[k] = trunc_to_int(p[0]);
    ys[k] = trunc_to_int(p[1]);
    zs[k] = trunc_to_int(p[2]);
  }
  fill_quad(CANVAS_CX, CANVAS_CY, xs, ys, zs, colour, flags);
}

void draw_box_frame(int columns, int rows, int x, int y) {
  const int cw = g_dgm_col_w, rh = g_dgm_row_h;
  const int left = x - 4, top = y - 4;
  // With x = 100, y = 50, 5 columns of 12 and 4 rows of 15, the box runs from (96, 46) to (214,
  // 154).
  const int right = left + columns * cw + 58, bottom = top + rows * rh + 48;
  constexpr int PAPER = 0xe0ddd4;
  if (cw < 9) {
    for (int r = top; r <= bottom - 1; r++) blend_zspan(left, r, 0, right, r, 0, 0xaaaaaa, 0.8f);
  } else {
    // The paper and bands go to the current target, but the rings below go to the main canvas, so
    // the main canvas must be the target for them to line up.
    fill_rect(left, top, right, bottom, PAPER);
    if (g_draw_style & STYLE_ALS_HIGHLIGHT) {
      for (int k = 0; k < rows && k < DGM_MAX; k++) {
        const int set = g_dgm_row_sets[k];
        // A row whose set number lies outside 0 to 325 counts as unmarked, which keeps the lookup
        // inside that range.
        const int mark = set >= 0 && set < 326 ? g_als_set_marks[set] : 0;
        // ALS numbers 1..8 have a tint; none, and numbers beyond, keep the paper.
        const int band = mark >= 1 && mark <= 8 ? static_cast<int>(g_digit_dark[mark]) : PAPER;
        const int yk = y + 32 + k * rh;
        fill_rect(x + 39, yk, right - 14, yk + rh - 1, band);
      }
    }
  }
  const int inner_light = 0xeeeeee, inner_dark = 0x808080, outer_light = 0xfefefe, outer_dark = 0xc0c0c0;
  for (int ring = 1; ring <= 2; ring++) {
    const int l = left - ring, t = top - ring, r = right + ring, b = bottom + ring;
    const int light = ring == 1 ? inner_light : outer_light, dark = ring == 1 ? inner_dark : outer_dark;
    // The rings lie outside the box at depth 0, so they are hidden wherever something with a
    // negative depth is already stored.
    draw_zline(l, t, 0, r, t, 0, light);
    draw_zline(r, t, 0, r, b, 0, dark);
    draw_zline(r, b, 0, l, b, 0, dark);
    draw_zline(l, b, 0, l, t, 0, light);
  }
}

void draw_back_walls(int flags) {
  // The order matters for translucent walls, since each blends over the earlier ones. Entry 5 is
  // left out because it repeats the z = -1 face of entry 0.
  constexpr int ORDER[6] = {3, 4, 2, 1, 6, 0};  // y = -1, y = +1, x = -1, x = +1, z = +1, z = -1
  for (int q : ORDER) {
    float v[4][3];
    copy_wall_quad(q, v);
    draw_quad3d(v[0], v[1], v[2], v[3], 0x405060, flags);
  }
}

void face_shades(float a0, float b0) {
  constexpr double K = 1.1283791670955126;
  constexpr double HALF_PI = 1.5707963267948966;
  const double a = static_cast<double>(g_view_rx) + a0, b = static_cast<double>(g_view_ry) + b0;
  // The absolute value keeps shades within 0 to 255, so angles that differ only in sign of the
  // cosine or sine light a face equally. With both angles 0, front is 255, back, left and right
  // are 0, and bottom and top are both 74.
  auto shade = [](double v) { return trunc_to_int(255.0 * std::fabs(v)); };
  g_shade_back = shade(std::sin(a) * std::sin(b));
  g_shade_front = shade(std::cos(a) * std::cos(b));
  g_shade_left = shade(std::cos(b + HALF_PI));
  g_shade_right = shade(std::sin(b));
  g_shade_bottom = shade(std::cos((a + K) * (a + K) + b * b));
  g_shade_top = shade(std::cos(b * b + (a - K) * (a - K)));
}
