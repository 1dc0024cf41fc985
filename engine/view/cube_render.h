// The candidate cube: every candidate as a small box at its (row, column,
// digit) position, the board frame with its back plane, the digits rendered as
// 3D points, and the eliminated and clicked candidates. The boxes are also the
// building blocks of the set bars and logic paths.
//
// Model coordinates of candidate (r, c, d), with P = g_cell_pitch,
// H = g_half_pitch and B2 = g_board_size / 2:
//   x = c*P - B2 + H,  y = B2 - r*P - H,  z = d*P - B2 + H.
// The back plane is z = 9P - B2 (behind digit index 8); the top wall is
// y = B2 + 1. Everything is drawn with the depth primitives of raster.h into
// the main canvas.
//
// The flat view is the same scene through the identity rotation: boxes with
// CUBE_FLAT move to their candidate's place inside the cell, and shadows,
// stems, face shading and highlight cubes are left out.
#pragma once

#include <cstdint>

#include "engine/model/grid.h"
#include "engine/view/raster.h"

// Cube flags. The bits QUAD_BLEND, QUAD_EDGES and QUAD_EDGES_DARK (raster.h)
// reach the faces; the others say how the box is placed and what goes with it.
inline constexpr int CUBE_SHADOW = 0x10;     // a shadow on the back plane (style bit 0x200)
inline constexpr int CUBE_STEM = 0x20;       // a line from the centre to the back plane
inline constexpr int CUBE_GRID = 0x40;       // the position is row, column, digit index
inline constexpr int CUBE_FLAT = 0x80;       // in the flat view: the candidate's place in the cell
inline constexpr int CUBE_SET_ONE = 0x100;   // set bars: one box instead of a bar
inline constexpr int CUBE_SET_STUB = 0x200;  // set bars: a stub at the first end only
inline constexpr int CUBE_RECORD = 0x800;    // with CUBE_GRID: record the projected centre
inline constexpr int CUBE_SHADED = 0x1000;   // faces shaded by the face shades
inline constexpr int CUBE_NO_INSET = 0x2000; // bevel boxes: see draw_bevel_box

// Flags of draw_digit3d.
inline constexpr int DIGIT_RED = 0x4000000;        // ink 0xb00000
inline constexpr int DIGIT_UPRIGHT = 0x8000000;    // font 1, upright in the digit's plane
inline constexpr int DIGIT_LAID = 0x10000000;      // font 2, laid flat; ink 3; 3D only
inline constexpr int DIGIT_BACK = 0x20000000;      // on the back plane, once per cell
inline constexpr int DIGIT_IN_CELL = 0x40000000;   // upright at the digit's place in the cell
inline constexpr int DIGIT_VALUE = static_cast<int>(0x80000000u);  // the large value glyph

// Result bit of a candidate drawn as part of a path set (written by the path
// drawing); such candidates are not drawn again as eliminations.
inline constexpr uint8_t RESULT_IN_PATH_SET = 0x40;

// Centre x of a candidate that was not recorded this frame.
inline constexpr int16_t CENTRE_NOT_DRAWN = 0x5555;
// Colour of the elimination-zone cubes.
inline constexpr int g_zone_colour = 0xe0e000;

// ---- Per-frame records ---------------------------------------------------------
// Rotated (without perspective) and truncated x and y of each candidate's
// centre, by candidate index; x = CENTRE_NOT_DRAWN: not drawn. Read by the 3D
// hit test.
extern int16_t g_cand_centre_x[NCANDS];
extern int16_t g_cand_centre_y[NCANDS];
// By cell: a placed value's digit has been drawn on the back plane.
extern uint8_t g_value_drawn[81];
// By candidate: its highlight cube has been drawn (the view loop clears it
// every frame; the set and path drawing share it).
extern uint8_t g_highlight_drawn[NCANDS];

// ---- Boxes ------------------------------------------------------------------------
// A box of half-sizes hx, hy, hz. With CUBE_GRID, a is a row (or a model y
// when a >= 9), b a column and c a digit index (or a model z when c >= 9);
// without it (a, b, c) is the model position.
void draw_cand_cube(int a, int b, int c, int hx, int hy, int hz, int colour, int flags);
// A box spanning two positions (converted as in draw_cand_cube), widened by
// the margin on every side.
void draw_bevel_box(int a1, int b1, int c1, int a2, int b2, int c2, int margin, int colour, int flags);

// ---- Candidates -----------------------------------------------------------------------
// All candidates of the cube in the 3D view; nothing in the flat view.
void draw_candidates();
// A candidate's digit glyph as 3D points (DIGIT_* flags); the colour argument
// is not used, the ink follows the flags.
void draw_digit3d(int row, int col, int digit, int size, int colour, int flags);
// The laid-flat digit glyph at a model position, in the colour (3D only).
void draw_digit_flat(int digit, int x, int y, int z, int colour);
// The flat digit label of a candidate.
void draw_digit_label3d(int row, int col, int digit);
// The eliminated candidates of the result and the click-marked candidates.
void draw_marked_cands();

// ---- Board ------------------------------------------------------------------------------
// The bevel around the flat board, the back plane tiles (and the top wall) and
// the grid lines; only while the view flags show the frame (0x4 without 0x8).
void draw_board_frame();

// Model centre of a candidate position (see draw_cand_cube).
void cube_centre(int a, int b, int c, bool grid, float out[3]);
// True while CUBE_FLAT boxes move into their cells: in the flat view, or
// while the tilt is too small to tell from it.
bool flat_placement();
