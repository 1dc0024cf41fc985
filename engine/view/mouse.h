// Hover and click selection on the board.
#pragma once

#include <cstdint>

#include "engine/model/grid.h"
#include "engine/view/shared_word.h"

// The hovered candidate (row, column, digit 0..8; cand = row*81 + col*9 + digit).
extern int g_hover_row;
extern int g_hover_col;
extern int g_hover_digit;
extern int g_hover_cand;
// Candidates marked by clicks, in candidate order (non-zero = marked).
extern uint8_t g_marked_cands[NCANDS];
// Errors the game check found in the grid (0 none); the automatic singles wait
// while there are any.
extern int g_game_errors;

// The view follows the mouse (3D rotation) while set.
extern SharedWord<int> g_mouse_rotation;
// Panel point remembered for switching the mouse rotation on.
struct PanelPoint {
  int x;
  int y;
};
extern PanelPoint g_rotation_point;
// Ctrl+Alt morph drag: 0 none, 1 dragging, 2 released.
extern SharedWord<int> g_drag_state;
// A region for image export is being chosen.
extern SharedWord<int> g_region_mode;
