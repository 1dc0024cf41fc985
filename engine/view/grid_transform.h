// Grid transformations that keep the logic: two rows of one band, two bands,
// two columns of one stack or two stacks exchanged by a Ctrl+Alt drag on the
// board, and the whole grid transposed.
//
// A transformation moves the candidate cube, the per-cell arrays (solution
// digits row-major; cell colours and game marks column-major) and the corners
// of the unique rectangles, maps every truth and link set of every path of the
// edit buffer through the permutation of set numbers it makes, and, while the
// solver window is open, replays itself on every saved solver step so that the
// step list stays valid. The undo ring holds untransformed states: it is
// emptied whenever other paths or saved steps exist.
//
// Threads: the view loop runs the drag on the engine thread; the menu's
// transpose runs on the GUI thread with the engine parked. The caller holds
// the model lock.
#pragma once

#include <cstdint>

inline constexpr int MAPPED_SETS = 324;  // the virtual sets are not mapped

// Set s becomes set g_set_perm[s] under the last transformation.
extern uint16_t g_set_perm[MAPPED_SETS];
// 1 while a transformation is replayed on the saved solver steps: the
// per-cell arrays and the rectangle corners are then left alone (each step
// carries its own cube).
extern int g_step_replay;

// Exchanges the rows (bands) and then the columns (stacks) between the drag's
// start (g_drag_row, g_drag_col) and the hovered cell; with verbose and
// MODE_MORE_DETAIL it logs what it exchanged. 1 when anything changed.
int morph_grid(int verbose);
// Rows become columns.
void transpose_grid();
// Every path's truths and links through g_set_perm (virtual sets dropped),
// a chain's ordered truths and its end (the target) moved with them, its
// candidate mask dropped; the current path's mask from the cube's marks.
void remap_path_sets();
// The end of a Ctrl+Alt drag: the morph, replayed on the solver's steps; 1
// when the grid changed.
int morph_drag();
// "Transpose Grid": CMD_REEVAL | CMD_NO_AUTO, which it also stores in
// g_command.
int transpose_all();
// Replays the transformation (kind 1 transpose, 0 the drag's morph) on every
// saved solver step; nothing while the solver window is closed or no step is
// saved.
void morph_steps(int kind);
