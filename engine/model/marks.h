// The user's marks on the grid and the pointer's place on it. The mouse, key
// and pop-up code of the view writes them; the edit operations read them, the
// undo ring and the puzzle record keep them.
#pragma once

#include <cstdint>

#include "engine/model/grid.h"
#include "engine/model/shared_word.h"

// The hovered candidate (row, column, digit 0..8; cand = row*81 + col*9 + digit).
extern int g_hover_row;
extern int g_hover_col;
extern int g_hover_digit;
extern int g_hover_cand;
extern int g_hover_valid;  // 1 while the hovered candidate above is valid
// The hovered cell's pattern: bit 2 + d for each open digit d (0..8), bit 18 + d
// for its placed value d; a value makes the word exceed 0xffff.
extern int g_hover_bits;
// The candidate hovered last (-1 none): a new one asks for a frame.
extern int g_last_hover_cand;
// Candidates marked by clicks, in candidate order (non-zero = marked).
extern uint8_t g_marked_cands[NCANDS];
// Cells marked by clicks, indexed column*9 + row (non-zero = marked).
extern uint8_t g_marked_cells[81];
// The anchor of set forming: the candidate clicked before the current one.
// g_pick_row -1 none (-2 after a click beside the grid); g_pick_digit -1 for a
// cell click.
extern int g_pick_row;
extern int g_pick_col;
extern int g_pick_digit;
// 1 while clicks form link sets instead of truth sets; the GUI's cursor
// follows it.
extern SharedWord<int> g_link_choice;

// Colour mark of each cell, indexed column*9 + row; the low four bits are the
// colour number (0 none).
extern uint8_t g_cell_colours[81];
// Game check marks per cell, indexed column*9 + row: 'F' where the solution
// digit lost its candidate, 0x87 where a wrong digit is placed.
extern uint8_t g_game_marks[81];
// Errors the game check found in the grid (0 none); the automatic singles wait
// while there are any.
extern int g_game_errors;
