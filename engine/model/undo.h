// The undo ring: a snapshot of the puzzle and of the current path's logic is
// taken before every change, so that "Undo Last Change" and "Redo Last Change"
// can walk back and forth over the last states.
//
// A state holds the candidate cube, the per-cell game marks, solution digits
// (and their puzzle's solution count) and cell colours, the stored givens
// (g_givens, which follow the grid when it is transposed or morphed), and the
// current path's flags, ordered truths and truth/link bitsets. The ring has UNDO_STATES slots, indexes taken modulo
// UNDO_STATES, so at most UNDO_STATES - 1 changes can be undone.
//
// g_undo_pos is the slot the next snapshot is written to (and, after stepping
// back, the slot an undo restores from); g_undo_first is the oldest slot and
// g_undo_top the newest slot a redo can reach. Empty ring: all three 0.
//
// The ring belongs to the model: both threads reach it only with the model
// lock held. The counts and flags the GUI reads are shared words.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/model/grid.h"
#include "engine/model/paths.h"
#include "engine/model/shared_word.h"

inline constexpr int UNDO_STATES = 256;
// Cube bits that count as a change: the state bits, the unique-rectangle node,
// the virtual-set member and the path bit. The red and blue user marks and the
// candidate mark do not.
inline constexpr uint8_t UNDO_CUBE_MASK = 0xb3;
inline constexpr int UNDO_ORDERED_MAX = 80;

// ---- The slots (parallel arrays) -------------------------------------------------
extern uint8_t g_undo_grids[UNDO_STATES][NCANDS];
extern uint8_t g_undo_game_marks[UNDO_STATES][81];
extern uint8_t g_undo_solutions[UNDO_STATES][81];
extern uint8_t g_undo_cell_colours[UNDO_STATES][81];
extern int g_undo_givens[UNDO_STATES][9];
extern uint32_t g_undo_path_flags[UNDO_STATES];
extern int16_t g_undo_ordered[UNDO_STATES][UNDO_ORDERED_MAX];
extern int16_t g_undo_ordered_counts[UNDO_STATES];
extern SetBits g_undo_setbits[UNDO_STATES][2];  // truths, links

// ---- Indexes ------------------------------------------------------------------------
extern int g_undo_pos;
extern int g_undo_first;
extern int g_undo_top;
// States that can be undone ((pos - first) mod 256) and states held up to the
// newest one a redo can reach ((top - first) mod 256).
extern SharedWord<int> g_undo_depth;
extern SharedWord<int> g_undo_size;
// The enable state last given to the Undo and Redo controls.
extern SharedWord<int> g_undo_enabled;
extern SharedWord<int> g_redo_enabled;

// ---- Unsaved changes ---------------------------------------------------------------------
// Every state the grid passes through has a serial number of its own: each
// push_undo before a change starts a new one, and a snapshot keeps the serial
// of the state it holds, so that undo and redo bring the serial back with the
// state. Unlike the depth, which stops at 255 once the ring is full and comes
// back to a saved value after undoing past it, the serial tells one state from
// another. g_stored_serial is the serial of the state last loaded from or
// written to the puzzle file, or no state's (mark_state_unsaved).
extern SharedWord<uint32_t> g_state_serial;
extern SharedWord<uint32_t> g_stored_serial;
// The current state is the one in the puzzle file: called after a load and
// after every successful save or insert of the grid.
void mark_state_stored();

// ---- The record each state belongs to ------------------------------------------------
// Every snapshot keeps the record the grid belonged to in its state (the
// record it was loaded from or stored into: a row of a puzzle file), and an
// undo or redo brings it back with the grid. Whether the grid is that
// record's puzzle is never carried by a state: the grid's givens say it,
// against the record's bytes (grid_record_update). The rows follow every
// change of their files (move_remembered_rows).
// The grid was stored into record row of the file at path, whose bytes are
// record: every state of the ring that is that record's puzzle belongs to it
// from now on.
void undo_states_stored(const std::string& path, int row, const uint8_t* record);
// The files the states' records are in, and a file or folder renamed (the
// states' records are in it under its new name).
std::vector<std::string> undo_home_files();
void undo_files_renamed(const std::string& from, const std::string& to);
// 1 when the grid changed since it was last loaded or stored.
int state_changed_since_stored();
// The current state holds changes that no save has kept, made before the
// undo ring began (a state brought back from a copy of its own, the ring
// empty): it is not the state in the puzzle file, and no state the ring
// reaches is, until the next load or save.
void mark_state_unsaved();
// 1 while the grid holds such changes: the ring's depth does not count them.
int unsaved_before_undo();

// ---- Operations ------------------------------------------------------------------------
// Takes a snapshot into slot pos. With advance, a state equal to the previous
// slot (cube under UNDO_CUBE_MASK and the current path's bitsets) is not
// stored; otherwise pos and top move on, dropping the oldest state when the
// ring is full. Without advance slot pos is overwritten and the indexes stay.
// With update_gui Redo is disabled and Undo enabled. 1 when the snapshot was
// stored, 0 when it was not (equal to the previous state).
int push_undo(int update_gui, int advance);
// Copies slot pos (after stepping back one with step_back) back into the model;
// nothing when pos equals first. The path part goes to the path current now.
void restore_undo(int update_gui, int step_back);
// "Undo Last Change": keeps the present state at the top first when nothing
// has been undone yet, so that a redo can come back to it.
void undo_last();
// "Redo Last Change".
void redo_last();
// Takes back the indexes of the last snapshot that was written (the slot's
// content is not restored).
void cancel_undo();
// Takes back a change that began with push_undo(update_gui, 1), stored being
// what that push returned: the model is read back from the newest snapshot
// (the one the push wrote, or the equal state before it when it wrote none),
// and the ring's indexes, counts and controls are as before the push, so that
// no redo is offered that was not offered before. Nothing when the ring is
// empty.
void take_back_change(int stored);
// Empties the ring; with update_gui both controls are disabled.
void reset_undo(int update_gui);
// 1 when the model equals the previous slot (the slot at pos when the ring is
// empty), under the same comparison push_undo makes.
int undo_matches();
// "Restore Original Puzzle": the cube from the stored givens, kept only when
// they have exactly one solution; 1 kept, 0 taken back (the grid with its
// marks, the solution count, the ring and the enable states as they were).
int restore_original_puzzle();
// Called when the current path or the puzzle changes; nothing to do.
void path_changed();
