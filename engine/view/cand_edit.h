// The candidate editing mode: the grid entered or corrected directly as
// candidates and values on the flat board. A left click opens or removes one
// candidate (and takes a value out of its cell), a right click places a value
// or clears its cell, a digit key switches a whole digit on or off; the mode
// is left by keeping the grid (Enter, "Save and Exit"), keeping it with every
// candidate added back (Shift+Enter, "Add Candidates, Exit") or restoring it
// (Esc, "Abort and Exit"), which also leaves the undo ring as it was before
// the mode. Every change is drawn on the board canvas and handed to the GUI
// as a board image.
//
// Threads: cand_edit runs on the engine thread, outside the view loop, with
// the model lock held; it lets the lock go while it waits for each board
// hand-over and sleeps 1 ms on each idle turn. While it runs (g_cand_edit_on)
// the display panel calls no mouse operation of the engine.
#pragma once

#include <cstdint>

// The colour of a candidate by its cube state: 0 eliminated (the colour the
// plain candidate style draws as paper, so the candidate vanishes), 1 value,
// 2 open. Entry 0 is computed at each entry of the mode.
extern int g_edit_state_colours[3];
inline constexpr int EDIT_HOVER_COLOUR = 0xa0a0a0;
inline constexpr int EDIT_VALUE_COLOUR = 0x000000;
inline constexpr int EDIT_OPEN_COLOUR = 0x4040ff;
// Toolbar buttons and top menus the mode disables (the menus of the
// mask EDIT_TOP_MENUS stay).
inline constexpr int EDIT_TOOLBAR_MASK = 0xfffff;
inline constexpr int EDIT_TOP_MENUS = 0xc04;
// A digit with at most this many open candidates is switched on by its key,
// otherwise off.
inline constexpr int EDIT_DIGIT_ON_LIMIT = 40;

// The mode's loop: clear 1 starts from an empty grid, 0 from the current one.
// Returns when the user leaves the mode, with CMD_REEVAL in g_command.
void cand_edit(int clear);
// Enters (1) or leaves (0) the mode's surroundings: the editing flag, the
// candidate style and skew, the settings word, toolbar and menus, canvas and
// palette.
void cand_edit_mode(int on);
// The mouse on the board canvas: col and row 0..8 (-1 beside the board) and
// the candidate 1..9 under it (0 beside the board).
int cand_edit_hit(int* col, int* row);
// The same at a point of the display panel.
int cand_edit_hit_at(int panel_x, int panel_y, int* col, int* row);
// The mode's keys: Enter (13 or 10) gives 'S' with Shift held (g_modifiers),
// else 's'; '1'..'9' give themselves; Esc gives 27; anything else 0.
int edit_key_code(int ch);
