// Frame buffers and raster primitives.
//
// Colours are ints 0xRRGGBB; a pixel is three bytes in the order blue, green,
// red. The two low bits of the blue byte double as a material code that the
// textured walls read: 0 background, 1 shaded, 2 hole (never drawn), 3 solid.
//
// Two families of primitives:
// - target primitives draw colour only, on the current target g_draw_buf /
//   g_draw_width (draw_line takes its buffer explicitly); they never test depth;
// - depth primitives always draw on g_main_canvas and test and write g_zbuffer,
//   whatever the current target. A pixel (x, y) is touched only when
//   0 <= x <= 1249 and y*1250 + x lies inside the z-buffer.
//
// Screen mapping of a rotated point (x', y', z'): column 625 + trunc(x'), row
// 475 - trunc(y'), depth trunc(z'). A smaller depth is nearer; 10000 is empty.
// Nothing here allocates.
#pragma once

#include <cstdint>

#include "engine/model/shared_word.h"
#include "engine/model/view_settings.h"

inline constexpr int CANVAS_W = 1250;
inline constexpr int CANVAS_H = 950;
inline constexpr int CANVAS_STRIDE = CANVAS_W * 3;  // bytes per row
inline constexpr int CANVAS_CX = 625;               // 3D origin on the canvas
inline constexpr int CANVAS_CY = 475;
inline constexpr int ZBUF_SIZE = CANVAS_W * CANVAS_H;  // 1187500
inline constexpr int32_t Z_EMPTY = 10000;
// Edge points a filled quad may collect, all four edges together.
inline constexpr int QUAD_EDGE_POINTS = 2400;

// Low bits of the flags word of fill_quad and draw_quad3d; higher bits belong
// to the cube painter.
enum : int {
  QUAD_BLEND = 0x1,        // translucent fill with g_blend_weight
  QUAD_WALL = 0x2,         // the board texture of the walls, weight g_opacity
  QUAD_EDGES = 0x4,        // draw the edges first
  QUAD_EDGES_DARK = 0x8,   // edges black (0x808080 for fill colours up to 4)
  QUAD_EDGES_SAME = 0x10,  // edges in the fill colour
};

// ---- Buffers and drawing state ------------------------------------------------
extern uint8_t g_main_canvas[CANVAS_H * CANVAS_STRIDE];  // row 0 at the top
extern int32_t g_zbuffer[ZBUF_SIZE];                      // index y*1250 + x
// The current target: a 24-bit buffer and its width in pixels (rows of 3 *
// width bytes). Only set_draw_target writes them.
extern uint8_t* g_draw_buf;
extern int g_draw_width;

// The style word the renderers read: the GUI's g_style_flags as taken at the
// start of a frame (take_draw_style). A renderer that keeps some style bits
// out of a part of its drawing masks them here and puts them back, so the
// shared word changes only where the user or a load sets it.
extern int g_draw_style;
// The toolbar filter word (g_filter_digits) the board painter reads, taken
// with the style word.
extern int g_draw_filter;
// Face shades 0..255 of the candidate cubes, set by face_shades once a frame.
extern int g_shade_front, g_shade_back, g_shade_left, g_shade_right, g_shade_bottom, g_shade_top;
// Weight of the existing pixel in translucent quads; drawing routines that
// change it put 0.9 back.
extern float g_blend_weight;
// The wall texel of positions off the board canvas: colour 0xa05090, material 0.
extern const uint8_t g_outside_texel[3];
// The faces of the unit cube, four vertices (x, y, z) each: z = -1, x = +1,
// x = -1, y = -1, y = +1, z = -1 again, z = +1.
extern const float g_face_templates[7][4][3];

// Wall geometry (set_geometry fills it): the half-depth of the walls and the
// seven face templates with x and y scaled by half the board size and z by
// the wall depth. The GUI thread may rebuild it while the engine draws: read
// the quads through copy_wall_quad.
extern SharedWord<int> g_wall_depth;
extern float g_wall_quads[7][4][3];
// Rebuilds g_wall_depth and g_wall_quads.
void set_wall_geometry(int half, int depth);
// A consistent copy of wall quad i (0..6).
void copy_wall_quad(int i, float out[4][3]);

// The position of the 3D cross-hair on the main canvas (g_cross_x, g_cross_y)
// is kept with the puzzle (engine/model/view_settings.h).

// ---- Target primitives ----------------------------------------------------------
void set_draw_target(uint8_t* buffer, int width);
// Rows of the current target (the board canvas: its side).
int draw_target_rows();
// g_draw_style = g_style_flags and g_draw_filter = g_filter_digits; called
// where a frame, or a board drawn on its own, begins.
void take_draw_style();
// A line on any buffer of the given width. An x at or beyond the width is taken
// as width - 1; pixels that still fall outside the buffer are skipped.
void draw_line(uint8_t* buffer, int x1, int y1, int x2, int y2, int width, int colour);
void put_pixel(int x, int y, int colour);
// Rows min(y1, y2) (at least 0) through max(y1, y2), each a line from x1 to x2.
void fill_rect(int x1, int y1, int x2, int y2, int colour);
// Top, right, bottom and left sides; the upper y at least 0.
void draw_rect(int x1, int y1, int x2, int y2, int colour);
// The marker boxes behind candidate glyphs; all draw a fixed number of rows down
// from the upper y (the lower y only orders the two).
void marker_box(int x1, int y1, int x2, int y2, int colour);
void marker_box_small(int x1, int y1, int x2, int y2, int colour);
void marker_box_round(int x1, int y1, int x2, int y2, int colour);
void marker_box_bevel(int x1, int y1, int x2, int y2, int colour);
// depth rings around the rectangle (x, y, w, h): sunken, raised in the library,
// nested copies in the cover-group edit mode.
void draw_bevel(int x, int y, int w, int h, int depth);
// op 0 draws the cross-hair at (x, y); 1 places it from a panel position;
// 2 centres it.
void cross_hair(int x, int y, int op);

// ---- Depth primitives --------------------------------------------------------------
// Line with depth test z <= stored, writing depth; a shallow line that is not
// horizontal ends in a black pixel.
void draw_zline(int x1, int y1, int z1, int x2, int y2, int z2, int colour);
// Translucent span on row y from x1 to x2: each byte c + (old - c) * weight.
// Test z < stored; depth not written. y2 only marks the single point x1 = x2.
void blend_zspan(int x1, int y, int z1, int x2, int y2, int z2, int colour, float weight);
// Opaque span, test z < stored, writing depth.
void draw_zspan(int x1, int y, int z1, int x2, int y2, int z2, int colour);
// draw_zline's pixels blended with the weight 230/256, test z < stored, no depth.
void blend_zline(int x1, int y1, int z1, int x2, int y2, int z2, int colour);
// A model-space point, projected (perspective with view flag 0x10); drawn when
// its depth is below stored + 2.
void put_point3d(float x, float y, float z, int colour);
void draw_line3d(float x1, float y1, float z1, float x2, float y2, float z2, int colour);
// The pixels draw_zline would visit, into three lists; at most max - 1 of them
// (at least the first). Returns how many it wrote.
int edge_walk(int* xs, int* ys, int* zs, int xa, int ya, int za, int xb, int yb, int zb, int max);
// A filled quad: vertices relative to (ox, oy), y upward; the lists become
// canvas positions.
void fill_quad(int ox, int oy, int x[4], int y[4], int z[4], int colour, int flags);
// Board texture on the walls along row y, with the texel's material code.
void fill_span3d(int x1, int y, int z1, int x2, int y2, int z2, float weight);
// A model-space quad rotated by g_view_matrix and filled (QUAD_WALL first moves
// its z onto the wall plane, in place).
void draw_quad3d(float a[3], float b[3], float c[3], float d[3], int colour, int flags);
// The frame of the diagram box at depth 0.
void draw_box_frame(int columns, int rows, int x, int y);
// Six wall quads in 0x405060.
void draw_back_walls(int flags);
// The six face shades from the view angles plus the light offsets.
void face_shades(float a0, float b0);
