// The main window's size modes and the layout values derived from them. No wx
// here: compute_layout and layout_top_row only read and write atomic words,
// so either thread may call them.
//
// The size mode is chosen by the grid size (settings bits 0x0200 and 0x2000:
// 504, 432, 396 or 360 pixels; a smaller one where the window at that size
// does not fit its screen) and the layout (bit 0x0800: compact); rows 0-3 of
// g_size_modes are the full layout, rows 4-7 the compact one.
#pragma once

#include <cstdint>

#include "engine/model/shared_word.h"

struct SizeMode {
  int16_t base_x;       // enters g_view_left; g_layout_base_x
  int16_t base_y;       // enters g_view_top; g_layout_base_y
  int16_t display_x;    // panel x of the view image
  int16_t display_y;    // panel y of the view image
  int16_t frame_width;
  int16_t frame_height;
  int16_t legend_dx;    // g_legend_x = frame width + legend dx
  int16_t legend_dy;    // g_legend_y = frame height - legend dy
  int16_t path_text_x;
  int16_t path_text_y;
  int16_t list_x;       // the puzzle list's x
  int16_t list_width;   // and width
};

inline constexpr int SIZE_MODES = 8;
extern const SizeMode g_size_modes[SIZE_MODES];
// Cell size (pixels per candidate step) by grid size index 0-3.
extern const uint8_t g_cell_sizes[4];

// The frame size of the current mode (the layout values the engine reads are
// declared in engine/gui_api.h).
extern SharedWord<int> g_frame_width;
extern SharedWord<int> g_frame_height;

// Top row: the puzzle list's x and width, the width by which a click widens
// the list, and the x origin of the toolbar buttons right of the list.
extern SharedWord<int> g_list_x;
extern SharedWord<int> g_list_width;
extern SharedWord<int> g_list_spare;
extern SharedWord<int> g_toolbar_x;

// Bits of g_relayout_flags.
enum : int {
  RELAYOUT_SHOWN = 1,    // the frame was shown by the first relayout
  RELAYOUT_PENDING = 2,  // the frame was iconized: lay out again at the next size event
  RELAYOUT_RUNNING = 4,  // a relayout runs: its own size events change nothing
};
extern int g_relayout_flags;

// 1 while a menu of the frame is open: the status bar then has one field (the
// menu help) and new status texts are dropped. The engine half of
// draw_view_image reads it.
extern SharedWord<int> g_menu_open;
// The number of status fields the layout set last: 3 full, 2 compact.
extern int g_status_fields;

// 0-7: the grid size shown (shown_grid_size: the stored one, settings & 0x0200
// ? 2 : 0 + settings & 0x2000 ? 1 : 0, or the largest that fits the screen
// where that is smaller) + (settings & 0x0800 ? 4 : 0).
int size_mode();
// Writes the top-row values; returns g_toolbar_x.
int layout_top_row();
// Writes g_cell_size and every layout value of the current mode.
void compute_layout();
// Where the top-left corner of the board image lands on the panel: where the
// engine drew the board inside the view image.
struct BoardCorner {
  int x, y;
};
BoardCorner board_origin();

// update_layout (engine/gui_api.h): compute_layout, then the engine's geometry
// (the cell size of the compact layout depends on the view).
