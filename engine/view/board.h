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
