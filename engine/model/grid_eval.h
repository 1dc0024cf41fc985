// Operations on the whole grid: snapshots of the cube, solution counts through
// the backtracker (engine/model/backtrack.h), placing singles and removing the
// candidates a value excludes, the pattern grid of a logic, and the evaluation
// that every new, pasted, loaded or edited grid goes through with its report.
#pragma once

#include <cstdint>

#include "engine/model/backtrack.h"
#include "engine/model/grid.h"
#include "engine/model/shared_word.h"

inline constexpr int NSNAPSHOTS = 10;

// Grid status words.
inline constexpr int GRID_SOLVED = 0x10000000;
inline constexpr int GRID_INVALID = 0x20000000;
inline constexpr int GRID_NOTHING = 0x40000000;  // singles found nothing to do
inline constexpr int CHECK_EMPTY_SET = 0x100;    // a set with neither a value nor an open candidate
inline constexpr int CHECK_TWO_VALUES = 0x200;   // a set with two values
inline constexpr int CHECK_SOLVED = 0x800;

extern uint8_t g_snapshots[NSNAPSHOTS][NCANDS];

// Solutions of the current puzzle (0 when none or not evaluated); the GUI reads
// it for its menus.
extern SharedWord<int> g_solution_count;
extern uint8_t g_solution[81];  // its digits when it has exactly one, else all 0

// 0, GRID_SOLVED, GRID_INVALID or GRID_NOTHING; the GUI clears it before it asks
// for a new puzzle.
extern SharedWord<int> g_grid_status;
extern int g_grid_check;  // 0 or CHECK_* of the last singles pass

// Removability test of the givens and the counter-panel counts.
extern uint8_t g_maker_digits[81];  // givens as digits, 0 empty
extern int g_removable_stamp[81];
extern int g_removable_test;        // initially 7
extern int g_nasa;                  // values in the cube
extern int g_maker_open;            // open candidates in the cube

// Rating of the last rated puzzle (written by the maker), shown in the report.
extern double g_maker_rating;

extern uint8_t g_eval_backup[NCANDS];
extern int g_saved_solutions;

// Copy the cube into / back from a slot 0-9 (other slots: nothing).
void save_snapshot(int slot);
void restore_snapshot(int slot);

// Replaces the cube by the pattern of the current logic: with 'O' the open
// candidates the current result eliminates and the candidates marked as part of
// the path (0x80); with 'P' only the marked ones. The open candidates of the
// current truths keep their bytes too; everything else becomes 0. Any other
// letter does nothing.
void make_sample_grid(int letter);

// Converts a cube into g_bt_grid/g_bt_masks: a cell's value (a byte equal to 1)
// becomes its digit with mask 0, else its open digits (bit 0x02) its mask. A
// byte with both 0x01 and 0x02 logs "Solve:bad data\n".
void grid_to_masks(const uint8_t* cube);

// Solutions of g_cube up to limit (at most BT_MAXSOL), BT_COUNT_UNKNOWN when the
// search was cut short (see backtrack.h). trace logs the search levels.
int count_solutions(int limit, int trace);
// The same for 81 digits (0 empty). Two equal digits in a house, or a cell
// that no digit fits, give 0 at once, before any search. (The search ignores
// open candidates that a value excludes and refuses values that repeat a
// digit in a house, so count_solutions gives the true count of any cube.)
int count_solutions81(int limit, const uint8_t* digits);
// The backtrack view command: counts the solutions of the cube into
// g_solution_count (0 when the count is unknown); with save logs
// "Backtrack, Save %d" with the number of solution grids and keeps it in
// g_saved_solutions. Clears g_stop while it runs and sets it to 1 at the end.
void backtrack_solutions(int limit, int save);

// Removes every open candidate that the value at candidate excludes (the rest
// of its cell and its digit in its row, column and box); returns how many.
int eliminate_peers(int candidate);

// Checks the sets and places the singles whose kinds are in kinds (bit 0
// row-digit, 1 column-digit, 2 cell, 3 box-digit), then removes what the values
// exclude. Sets g_grid_check and g_grid_status; 1 when something changed.
int apply_singles(int kinds);

// Evaluates the grid and logs the report: type 1 new puzzle, 2 pasted grid,
// 3 pasted puzzle, 9 edited grid, other a plain evaluation. Leaves the cube as
// it found it; sets g_solution_count, g_solution and the counts. A count cut
// short by a stop request is no result: g_solution_count stays 0 and nothing is
// reported.
void eval_grid(int type);

// Logs the evaluation report for solutions found with the given limit.
void report_grid(const char* label, int solutions, int limit);
