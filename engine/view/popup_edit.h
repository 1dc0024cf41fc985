// The edits of the grid pop-up menu and the Assumptions menu: they act on the
// hovered candidate (g_hover_row, g_hover_col, g_hover_digit) or on the marked
// cells and candidates of the click selection (engine/model/marks.h), change
// the candidate cube or the cell colours, and ask for a re-evaluation
// (CMD_REEVAL) or a new frame (g_redraw).
//
// Every destructive edit stores an undo state first. "Candidates hidden" is
// style bit STYLE_HIDE_CANDS; "game mode" is settings bit PREF_GAME_MODE with
// a unique solution.
//
// Threads: the GUI's menu handlers call these with the engine parked (the
// model lock held, through the park helper); every function here assumes the
// caller holds the model lock.
#pragma once

// "Set Digit" / "Set Candidate": places the hovered candidate. Logs
// "Assign r%dc%d=%d\n" (kind 1), and "Wrong Digit...\n" (kind 3) in game mode
// against the solution; a candidate that is not open is refused, with
// "Impossible Digit\n" (kind 3) while candidates are hidden.
void assign_digit();
// "Remove Given": the hovered candidate becomes open again (a pencil edit
// without an undo state while candidates are hidden).
void remove_given();
// Mode 0 "Clear Candidate": removes the hovered open candidate, logging
// "Clear Candidate %dr%dc%d\n" (kind 4) and, in game mode for the solution's
// digit, "Wrong Candidate...\n" (kind 3). Mode 1 toggles its candidate mark.
void clear_candidate(int mode);
// Every marked candidate: 0 removed ("Clear Candidates"), 1 candidate mark
// toggled ("Toggle Candidate Marks", no undo state), 2 AUR corner toggled.
void marked_cands_op(int type);
// 0 the hovered candidate in or out of the virtual set; 1 the virtual set
// built from the marked candidates; 2 the virtual set cleared; 3 every AUR
// corner cleared.
void vset_op(int type);
// The open candidates the current logic eliminates (result flag bit 1 or 2),
// when the hovered candidate is one of them: counted, and with apply removed.
// Returns the count.
int clear_eliminations(int apply);
// Cell colours (the low four bits; the high ones are kept): the marked cells
// get the colour; the rows, columns and boxes of the marked cells get it (9
// where another colour is met); the marked cells lose it; every cell of the
// hovered cell's colour loses it.
void mark_cells(int colour);
void mark_hatch(int colour);
void unmark_cells();
void unmark_colour();
// Assumptions of the marked candidates: 1 true, -1 false, 0 none (the marks
// only go); 9 drops every assumption and every candidate mark.
void assume_marked(int kind);

inline constexpr int HATCH_OVERLAP_COLOUR = 9;
