// The view palette, the drawing geometry, the colour ramps, the segment bar and
// the view start-up.
//
// make_palette and set_geometry run on the GUI thread (colour commands, the
// shade slider, layout changes) as well as on the engine thread; everything
// they write is an atomic word (the wall quads are guarded, see raster.h), so a
// frame drawn meanwhile reads either value of each word and the next frame
// (set_geometry raises g_redraw) reads the new ones.
#pragma once

#include "engine/model/shared_word.h"

// ---- Settings read ----------------------------------------------------------------
// Shade level of the palette, 130..230; kept in the preference record.
// Colours of the digits 1..9 at indexes 1..9 (0 black): ALS/AHS fills and cell
// colour marks.
extern const int g_digit_colours[10];

// ---- Palette (make_palette) ----------------------------------------------------------
extern SharedWord<int> g_chequer_light;     // boxes 0, 2, 4, 6, 8 of the 2D board
extern SharedWord<int> g_chequer_dark;      // boxes 1, 3, 5, 7
extern SharedWord<int> g_cell_line_colour;  // grid lines inside the boxes
extern SharedWord<int> g_box_line_colour;   // grid lines between the boxes
extern SharedWord<int> g_value_ink;         // placed values without a colour code
extern SharedWord<int> g_cand_default_colour;  // the value that stands for a plain candidate
// Entry d: the colour of digit d (1..8) lightened by the shade level, and tinted
// toward the diagram paper 0xe0ddd4.
extern SharedWord<int> g_digit_light[9];
extern SharedWord<int> g_digit_dark[9];
extern SharedWord<int> g_set_outline_colours[6];
// The colours of the candidate colour codes (g_code_colours).
extern SharedWord<const int*> g_code_colour_table;

// ---- Geometry (set_geometry, from g_cell_size = s) -----------------------------------
// g_board_size (36 s) is declared with the layout values in gui_api.h.
extern SharedWord<int> g_cell_pitch;   // 4 s: pixels per cell
extern SharedWord<int> g_half_pitch;   // g_cell_pitch / 2
extern SharedWord<int> g_board_width;  // 36 s + 1: side of the board canvas
extern SharedWord<int> g_value_font;   // font of placed values: 5 with the 0x200 size bit, else 4

// ---- Colour ramp, segment bar, print colours ---------------------------------------------
inline constexpr int COLOUR_RAMP_SIZE = 128;
extern int g_colour_ramp[COLOUR_RAMP_SIZE];  // the ramp for ordered truths
extern int g_bar_shown;          // the visualizer's segment bar is shown
extern int g_bar_colour;         // its colour number
extern int g_bar_segments;       // segment count
extern int g_bar_segment_width;  // g_board_size / count
extern int g_bar_width;          // segment width * count + 1
extern int g_bar_filled;         // segments filled
// Saved by print_colours(1): background, its dark shade, the two chequer
// colours, then the print background and its dark shade.
extern int g_saved_colours[6];

// ---- Operations ------------------------------------------------------------------------
// Per channel max(0, a - b).
int colour_diff(int a, int b);
// Per channel b + (a - b) * alpha / 256 in 32-bit unsigned arithmetic (a carry
// from a lower channel can raise the next one by one).
int colour_blend(int a, int b, int alpha);
void make_palette();
// Geometry from g_cell_size; raises g_redraw.
void set_geometry();
// View start-up on the engine thread: fonts, palette, the board canvas
// prepared, the main canvas as the drawing target.
void view_init();
// Waits for a key in the mailbox g_key, takes it and returns it; 0 when the
// engine is asked to quit meanwhile.
int wait_key();
// Fills g_colour_ramp with the ramps of type 0..4 (3 is the hue ramp the
// program uses); other types leave it as it is.
void make_colour_ramps(int type);
void progress_bar_on(int colour, int segments);
void progress_bar_off();
void progress_bar_set(int n);
// Colour codes from the result marks: 4 assigned, else 3 (bit 2), else 5 (bit 1).
void flag_colour_codes();
// 1: save the colours and switch to the print scheme; 0: restore them.
void print_colours(int save);
