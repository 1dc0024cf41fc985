// Hover and click selection on the board.
#pragma once

#include <cstdint>

#include "engine/model/grid.h"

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
