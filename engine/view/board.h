// The 2D board painter: the flat 9x9 board with its cell backgrounds in a
// chequer of boxes, the grid lines, the candidates of open cells as small
// glyphs at fixed places inside their cell, the placed values as large glyphs,
// and on top of them the highlights of the interaction and the logic (digit
// filters, colour marks, ALS/AHS highlights, candidate colour codes, the click
// selection, assumptions, virtual-set members, unique-rectangle nodes, game
// errors, outlines of the truth sets).
//
// It draws on whatever target set_draw_target selected, at the origin that
// set_board_origin sets: normally the square board canvas g_board_canvas with
// the origin (0, 0), which the view loop maps onto the board plane and hands
// to the GUI. Its fills, lines, bevels and outlines are clipped to the board
// square (origin to origin + g_board_size on both axes) and to the target;
// glyphs and their marker boxes to the target.
//
// Geometry, with s = g_cell_size (the candidate step; 9, 11, 12 and 14 have
// their own offsets): a cell is 4s pixels square, the board 36s; cell (row r,
// column c) has its corner at (g_board_x + 4s c, g_board_y + 4s r) and its
// interior from corner + 1 to corner + 4s - 1. The per-cell mark arrays are
// indexed column * 9 + row.
#pragma once

#include <cstdint>

// Largest side of the square board canvas (cell size 14: 36 * 14 + 1).
inline constexpr int BOARD_CANVAS_MAX = 505;

// The board canvas: g_board_width pixels square, three bytes blue, green, red
// per pixel, rows of 3 * g_board_width bytes.
extern uint8_t g_board_canvas[BOARD_CANVAS_MAX * BOARD_CANVAS_MAX * 3];
// Top-left corner of the board on the current drawing target; only
// set_board_origin (and the canvas selection of the view) writes it.
extern int g_board_x;
extern int g_board_y;

// ---- Colour tables -------------------------------------------------------------
// Colour of each candidate colour code (index = code, 1..13).
extern const int g_code_colours[14];
// Bright colours of the digits, by digit index 0..8 (digit 1 first): the Cell
// filter and Hatch fills.
extern const int g_digit_bright[9];
// Candidate fills of the Hide filter, by digit index 0..8.
extern const int g_digit_fill[9];
// Cell fill of a game-check mark, by mark & 0xf.
extern const int g_game_colours[16];

// ---- Glyph places ------------------------------------------------------------------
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

// ---- Painter state -------------------------------------------------------------------
// 1: candidates on marker boxes (font g_cand_font); 0: plain glyphs in font 6.
// The candidate editing mode clears it while it runs.
extern int g_cand_marker_style;
// Font of the candidates in the marker style.
extern int g_cand_font;
// Per cell, drawn by the 2D set pass of the path display in this frame.
extern uint8_t g_cell_drawn[81];

// Outline styles of outline_span and outline_set: the SetInfo outline bits.
enum : int { OUTLINE_STYLE_HOVER = 0, OUTLINE_STYLE_TRUTH = 4, OUTLINE_STYLE_LINK = 8 };

// ---- Painting ------------------------------------------------------------------------
void set_board_origin(int x, int y);
// Outline of the board square in the colour.
void board_frame(int colour);
// Cell backgrounds (with fill) and the inner grid lines, and the border.
void paint_cells(int fill);
// Everything else on the board; callers run paint_cells(1) first. Clears the
// outline bits of every set at the end, so outlines must be asked for again
// for every frame.
void paint_board();

// ---- Pieces ------------------------------------------------------------------------------
// Colour mark of one cell: filled, or a hollow ring while the board has ALS or
// hatch marks or the cell a Cell-filter fill; bevel < 0 sunken, > 0 raised,
// 0 none.
void draw_cell_frame(int col, int row, int colour, int bevel);
// The candidate box of a digit (1..9) filled in the colour, with a white
// outline one pixel outside it.
void draw_cand_fill(int col, int row, int digit, int colour);
// The candidate box outlined in grey (twice at cell size 14).
void draw_cand_frame(int col, int row, int digit);
// The candidate mark (a character, "X" unless ch is given; bits 0x40) and the
// unique-rectangle node bar (bits 0x10) of a candidate.
void draw_cand_label(int col, int row, int digit, int bits, int ch);
// One candidate glyph (pos 1..9) or value glyph (pos 0) in its style; paper is
// the cell's colour (-1: a value with a shadow).
void draw_cand_glyph(int glyph, int col, int row, int pos, int colour, int paper);
// The ink of a glyph on a box of the colour: white on dark colours, else 3.
int cand_glyph_ink(int colour);

// ---- Candidate editing board -----------------------------------------------------------
void draw_cell(int col, int row, int digit, int colour);
void draw_all_cells(int fill);

// ---- Outlines ---------------------------------------------------------------------------------
// Bevelled outline of the cells rows row0..row1-1 by columns col0..col1-1:
// sunken for a truth (style bit 4), raised for style 0, nothing for a link
// alone (8) or under the cell tiles of the high-relief style.
void outline_span(int row0, int row1, int col0, int col1, int style);
// The outline of a set (sets above 323 are ignored).
void outline_set(int set, int style);
// The outline pass of paint_board on its own.
void outline_marked_sets();
// Clears the outline bits of the 324 sets.
void clear_set_outlines();

// ---- Small operations -----------------------------------------------------------------------
// Legend colour of a zone kind (bits 3 some / bits 0xc all), with 0x10000000.
int zone_colour(int bits);
void clear_cell_colours();
void clear_cell_drawn();
void clear_game_marks();
// Clears the candidate mark (cube bit 0x40) of every candidate.
void clear_cand_marks();
// Clears the user-mark bits of mask (4 red, 8 blue) in every cube byte; the
// state bits of the cube are never touched.
void clear_cand_bits(int mask);
