// The 2D board painter's canvas and tables.
#pragma once

#include <cstdint>

// Largest side of the square board canvas (cell size 14: 36 * 14 + 1).
inline constexpr int BOARD_CANVAS_MAX = 505;

// The board canvas: g_board_width pixels square, three bytes blue, green, red
// per pixel, rows of 3 * g_board_width bytes.
extern uint8_t g_board_canvas[BOARD_CANVAS_MAX * BOARD_CANVAS_MAX * 3];
// Top-left corner of the board on the current drawing target.
extern int g_board_x;
extern int g_board_y;
// Colour of each candidate colour code (index = code, 1..13).
extern const int g_code_colours[14];

// Bright colours of the digits, by digit index 0..8 (digit 1 first).
extern const int g_digit_bright[9];
// The 3 x 3 places inside a cell: row and column of digit position p (p = 1..9
// a candidate, p = 0 a placed value in the centre).
extern const int8_t g_glyph_row[10];
extern const int8_t g_glyph_col[10];
// The skewed candidate layout: while set, candidate p moves by
// g_skew_dx[p - 1] across and g_skew_dy[p - 1] (up on the screen), so that the
// candidates of a cell no longer share pixel lines.
extern int g_track_skew;
extern const int g_skew_dx[9];
extern const int g_skew_dy[9];
