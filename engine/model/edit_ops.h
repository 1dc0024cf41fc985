// Editing the current logic: the edit modes and the operations that change
// the current path's truths, links and candidate mask.
//
// Every operation works through the current pair g_cur_truths/g_cur_links and
// the current mask g_cur_path_mask (paths.h). The edit mode lives in
// g_logic_mode: exactly one of MODE_TRUTHS (drawing truths, with MODE_AUTO the
// links follow automatically), MODE_CANDIDATES (drawing candidates) and
// MODE_COVER_GROUPS (browsing cover groups). With MODE_MORE_DETAIL the
// candidate toggles log what they did.
//
// An operation that changes the logic stores an undo state first
// (push_undo(1, 1)); the ones the GUI calls publish their effect through
// CMD_REEVAL or g_redraw.
#pragma once

#include <cstdint>

// ---- Set and candidate toggles ---------------------------------------------------
// Toggles the set as a truth (link 0) or a link (link 1) and drops it from the
// other bitset; its set flags keep only bit 0. Logs "Add Truth %s\n" or
// "Add Link %s\n" (kind 0), "Sub Truth %s\n" or "Sub Link %s\n" (kind 4).
// Non-zero when the set is now present. In candidate editing the set's
// candidates are toggled instead (toggle_set_cands(set, link)) and the result
// is 0.
int toggle_set(int set, int link);
// push_undo, toggle_set, clean_busets; the result of toggle_set.
int toggle_set_clean(int set, int link);
// For each marked candidate, in candidate order, toggles its row, column, cell
// or box set (type 0-3), then clean_busets; other types do nothing.
void toggle_marked_sets(int type, int link);
// Toggles the set's open candidates in the current mask by majority: they are
// cut when more than half of those considered are in the mask, else put in.
// With two_only only the hovered candidate and the anchor of set forming are
// considered, when they belong to the set. 1 when cut, else 0.
int toggle_set_cands(int set, int two_only);
// Toggles one candidate in the current mask (0 for a number outside 0-728).
int toggle_path_cand(int candidate);
// Removes the candidate's row, column, cell and box sets from both current
// bitsets.
void drop_cand_sets(int candidate);
// Drops from the current bitsets the sets that take no part: sets without an
// open candidate, the link bit of a set that is also a truth, and links none
// of whose open candidates lies in a truth.
void clean_busets();
// clean_busets on the path's pair (nothing on an empty buffer).
void clean_path_busets(int path);
// which bit 0 (1) clears the current truths, bit 1 (2) the current links.
void clear_cur_sets(int which);
// Clears the bits of mask in the flags of every set.
void clear_set_flags(uint16_t mask);
// g_logic_mode & (MODE_CANDIDATES | MODE_TRUTHS).
uint32_t edit_mode_bits();
// Back to truth editing: MODE_TRUTHS on, the other edit modes off (one atomic
// change of g_logic_mode; MODE_AUTO and the other bits stay).
void edit_mode_truths();

// ---- Marks between the path and the cube ---------------------------------------------
// Cube bit 0x80 from the path's mask (open candidates only; mask bits of
// candidates no longer open are dropped); with MODE_APPLY_AURS the corners of
// every unique rectangle are marked too.
void marks_to_grid(int path);
// The path's mask becomes exactly the candidates whose cube byte has bit 0x80.
void marks_to_path(int path);
// Clears the path's mask, then ORs the open candidates of every set of the
// path's base list into the current mask.
void mask_from_bases(int path);
// True when the path's mask holds exactly the open candidates of the sets of
// its base list: no candidate has been marked or unmarked since the mask was
// made from its truths.
bool mask_is_bases(int path);

// ---- Edit-mode switches (old_mode: g_logic_mode before the switch) ---------------------
// On the switch to candidate editing: the current path's mask from its truths,
// marked in the cube.
void marks_from_truths(uint32_t old_mode);
// On the switch to truth or automatic editing: the current logic brought over
// from the mode left.
void sync_edit_sets(uint32_t old_mode);
// On the switch to the cover-group mode: asks for the cover groups of the
// current path; the path count.
int ask_cover_groups();

// ---- Paths and the whole logic ------------------------------------------------------------
// Opens a new path at the end of the buffer and makes it current; with clear
// its sets are emptied. 0 when the buffer is full.
int new_path(int clear);
// Clears the working pair, the results and every path mark; with a path in
// the buffer also the current path's sets and mask (reeval: CMD_REEVAL). An
// undo state is stored first; the result is push_undo's (1 stored, 0 the
// state was the newest one already).
int clear_all_logic(int reeval);
// The working pair current and cleared, results and path marks cleared.
void reset_edit_state();
// Keeps only the current path, as path 0 (nothing with one path or none).
void cleanup_edit_buffer();

// ---- Assumptions ------------------------------------------------------------------------------
// Ends the pick mode and drops every assumption.
void clear_assumptions();
// Steps the candidate's assumption none -> false -> true -> none.
void cycle_assumption(int row, int col, int digit);

// ---- Operations no command reaches -------------------------------------------------------------
// Makes the path's pair current and sets or clears the link bit of each set
// named in the path's link-list area by whether its flags have a bit of mask.
void links_from_flags(int path, uint16_t mask);
// Clears the virtual-set bit 0x20 of every cube byte.
void clear_vset_members();
// Makes the path's pair current, applies the virtual-set rule and rebuilds
// the base list from the truths in ascending order.
void truths_to_base_list(int path);
