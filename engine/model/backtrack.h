// The bitmask backtracking solver: counts the solutions of a grid up to a
// limit and keeps the distinct solution grids. Used by the solution counters
// (engine/model/grid_eval.h), the puzzle maker and the batch test.
//
// Input: the caller fills g_bt_grid (digit 1-9 of each filled cell, 0 empty)
// and g_bt_masks (9-bit candidate mask of each empty cell, bit d = digit d+1,
// 0 for a filled cell), calls reset_bt(), then bt_search(1, limit, trace).
// A mask digit that a filled cell of the same row, column or box holds is
// ignored. A grid that breaks a rule before any search (a digit twice in a
// house, an empty cell with no candidate left, a digit with no place in a
// house, two cells of a house left with the same one candidate) has no
// solution: bt_search refuses it at once, without entering a level, and
// leaves g_bt_grid/g_bt_masks as they were.
//
// The search: singles first (naked singles, then hidden singles of every row,
// column and box, until nothing more is placed), then it branches on the first
// empty cell in row-major order with the fewest candidates, trying its digits
// in ascending order. The solutions are stored in the order they are found.
//
// Output: g_bt_solutions distinct solutions in g_bt_grids[0..]. Afterwards
// g_bt_grid and g_bt_masks hold the top level's state: the input with the
// singles that follow from it placed (every deeper level is undone).
//
// A count is exact up to the limit: the search stops as soon as it has found
// `limit` distinct solutions (at most BT_MAXSOL). When the search is cut short
// before that - a level deeper than BT_MAXLEVEL, or g_stop raised while it
// runs - the count is unknown: g_bt_incomplete is set to 1, and the counting
// functions (bt_count and the counters of grid_eval.h) return BT_COUNT_UNKNOWN
// instead of the number found so far.
//
// g_stop: a search started while g_stop is 0 (a long operation runs) ends as
// soon as g_stop turns non-zero. A search started while g_stop is already 1
// (the engine idle, e.g. evaluating a loaded grid) runs to its end.
#pragma once

#include <cstdint>

inline constexpr int BT_MAXLEVEL = 81;  // an empty grid needs about 50 levels
inline constexpr int BT_MAXSOL = 99;    // distinct solutions kept and counted

// Result codes of bt_search (trace lines print result >> 28).
inline constexpr int BT_SOLVED = 0x10000000;
inline constexpr int BT_FAIL = 0x20000000;
inline constexpr int BT_OPEN = 0x40000000;  // inside a call only

// Returned by the counting functions when the search was cut short.
inline constexpr int BT_COUNT_UNKNOWN = -1;

extern uint8_t g_bt_grid[81];
extern uint16_t g_bt_masks[81];
extern int g_bt_solutions;   // distinct solutions found
extern int g_bt_depth;       // deepest level reached
extern int g_bt_calls;       // levels entered
extern int g_bt_incomplete;  // 1 when the last search was cut short
extern uint8_t g_bt_grids[BT_MAXSOL + 1][81];  // slot BT_MAXSOL: the grid being compared
extern uint8_t g_bt_branch[81];  // 1 for a cell an active level branches on

// Clears the solution count, depth, calls, the incomplete flag and the branch
// flags.
void reset_bt();

// Runs the search on g_bt_grid/g_bt_masks from the given level (1 for a top
// call). limit: stop after this many distinct solutions (values above
// BT_MAXSOL count as BT_MAXSOL); trace non-zero logs every level. Returns
// BT_SOLVED when the limit was reached or the grid solved at this level, else
// BT_FAIL; the answer is in g_bt_solutions, g_bt_grids and g_bt_incomplete.
int bt_search(int level, int limit, int trace);

// Counts the solutions of an 81-character grid text ('1'-'9' a digit, any other
// character an empty cell) up to 2: returns 0, 1, 2 or BT_COUNT_UNKNOWN.
int bt_count(const char* text);

// Counts the solutions of every puzzle of a file of 82-byte records (81 digits
// and a line end; the last record may lack its line end) and logs "ret!=1\n"
// for each puzzle that has not exactly one. Clears g_stop while it runs and
// ends at the end of the file or when g_stop is raised; sets g_stop to 1 when
// done.
void bt_batch_test(const char* file_name);
