// The sets panel: four 9 x 9 mini-grids, one per set type (rows, columns,
// cells, boxes), each square showing whether its set is in use. Drawn on the
// current target by the presentation that shows the sets (present_view_sets,
// view_control.h).
#pragma once

#include <cstdint>

#include "engine/model/grid.h"

// Non-zero for a set shown as in use (sets 0..323). Nothing fills it yet, so
// every set shows as not in use.
extern uint8_t g_sets_in_use[NCSETS];
// The grids' labels and their inks, by set type.
extern const char* const g_sets_panel_labels[4];
extern const int g_sets_panel_inks[4];

// Squares of the mini-grids: 6 pixels at a pitch of 7; the grids start 82
// pixels apart.
inline constexpr int SETS_PANEL_PITCH = 7;
inline constexpr int SETS_PANEL_GRID_STEP = 82;
// The chequer colour of the boxes off the background's parity.
inline constexpr int SETS_PANEL_CHEQUER = 0xe4e2d7;

// The panel with its first grid's top-left corner at (x, y): the title
// "Sets" above it, then the row, column, cell and box grids one below the
// other, each with its label.
void draw_sets_panel(int x, int y);
