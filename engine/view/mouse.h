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
extern int g_hover_valid;  // 1 while the hovered candidate above is valid
// 1 while the candidate clicked last is highlighted (its grid menu is shown).
extern int g_click_highlight;
// Candidates marked by clicks, in candidate order (non-zero = marked).
extern uint8_t g_marked_cands[NCANDS];
// The anchor of set forming: the candidate clicked before the current one.
// g_pick_row -1 none (-2 after a click beside the grid); g_pick_digit -1 for a
// cell click.
extern int g_pick_row;
extern int g_pick_col;
extern int g_pick_digit;
// 1 while clicks form link sets instead of truth sets; the GUI's cursor
// follows it.
extern SharedWord<int> g_link_choice;
// Game check marks per cell, indexed column*9 + row: 'F' where the solution
// digit lost its candidate, 0x87 where a wrong digit is placed.
extern uint8_t g_game_marks[81];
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
// The rubber-band rectangle of that region, in main-canvas pixels.
extern SharedWord<int> g_region_x0;
extern SharedWord<int> g_region_y0;
extern SharedWord<int> g_region_x1;
extern SharedWord<int> g_region_y1;
