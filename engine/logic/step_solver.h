// The step solver: finds logic paths in the current grid, or solves it step
// by step, with the method of the solver window (methodflag: 0 the native
// staged schedule, 1 whips, 2 ribbons, 3 permutation strings), and rates a
// puzzle by whips.
//
// It loads the grid into the chain-search tables, takes its settings from the
// preference record and the method's option word, runs the searchers level by
// level over every target candidate, and then lists the paths found (find) or
// applies the best one, runs singles and goes on until the grid is solved
// (solve), posting every step to the step history.
//
// Everything runs on the engine thread as a long operation: g_stop is 0 while
// it runs and every loop ends when it turns 1.
#pragma once

#include <cstdint>

#include "engine/model/paths.h"
#include "engine/model/search_state.h"

inline constexpr int MAX_SOLVE_ROUNDS = 255;
inline constexpr int RATING_LEVELS = 32;     // histogram entries, index = level
inline constexpr int RATING_MAX_LEVEL = 30;  // longest whip the rating tries
// The rating of a puzzle that could not be rated: no unique solution, singles
// failing, no whip at any level, more open candidates than the search tables
// hold, or a stop. 0.0 is the rating of a puzzle that singles solve.
inline constexpr double RATING_UNRATED = -1.0;

// ---- Per-path solver data (the edit buffer keeps the names and texts) -----------
extern PathSortKey g_path_order[MAX_LISTED_PATHS];  // the listed paths in list order
extern int g_listed_paths;   // entries of g_path_order (at most MAX_LISTED_PATHS)
extern int g_found_paths;    // paths found by the last find or solve
extern double g_solve_time_ms;  // search time of the last find or solve, in ms

// ---- Search control ---------------------------------------------------------------
extern int g_search_method;  // searcher of search_levels: 1 whips, 2 ribbons, 3 strings
extern int g_search_budget;  // search_levels stops when the edit buffer holds this many
extern int g_level_min;      // level range of a find or solve
extern int g_level_max;
extern int g_search_target;  // the candidate being tried
extern int g_trace_only;     // only candidates with the cube's candidate mark are targets
extern int g_favor_rows;     // the 'r' run of the native schedules is on
extern int g_step_round;     // round of a solve
extern int g_level_log_kind; // log kind of the next "[%d]" line
extern int g_log_singles;    // dump-file lines for singles rounds
extern int g_solver_opts;    // the preference record's solver option word
// 1 when the last solve ended because the stop flag was raised from outside
// ("Exit..."); step_solver clears it at every start. (g_stop itself is 1 at
// the end of every find or solve, stopped or not.)
extern int g_solve_stopped;
// Bit 0x2 set by the rank 1 logic when it names a wing; cleared at the start
// of every find or solve.
extern int g_wing_found;
// Score accumulators of the solver report; zeroed at every load.
extern double g_score_sums[3];
void clear_score_sums();

// The bits of the solver option word are the preference record's
// (SOLVER_OPT_*, engine/model/defs.h).
// Bits of the method option word (g_solver_method_options), by method.
enum : int {
  METHOD_OPT_GROUPS = 0x4,      // whips, ribbons: group steps; native: extended schedule
  METHOD_OPT_WIDE = 0x8,        // whips: narrow fresh masks; others: wide; native: larger budget
  METHOD_OPT_LEFT = 0x10,       // whips: no left links; others: left links; native: two more levels
  METHOD_OPT_WIDTH = 0x40,      // the link width of the preferences takes part
  METHOD_OPT_FANOUT = 0x80,     // the forward width of the preferences takes part
};

// ---- Operations ------------------------------------------------------------------
// mode 0 finds paths, any other mode solves. Returns, when finding, the native
// schedule's path count or the last searcher result; when solving, the last
// round's search result (0 after "No Path" or a stop). Always ends with
// g_solving 0 and g_stop 1.
int step_solver(int mode);
// The rating of the current grid by whips, given its 81-digit solution
// (digits 1..9): the longest of the shortest whips that solve it step by step
// (0.0 when singles solve it), or RATING_UNRATED. first is not read. Runs as a
// long operation of its caller: it ends at once when g_stop is 1. It leaves
// the cube, the edit buffer and the step history as they were.
double rate_puzzle(int first, const uint8_t* solution);
// The level histogram of the last rating (index = level).
extern int g_rating_histogram[RATING_LEVELS];
// The mean of the n highest levels of a histogram of RATING_LEVELS entries,
// each level taken as many times as its count; 0.0 when it holds none.
double top_levels_average(const int* histogram, int n);

// Writes the search grid back into the cube: every byte cleared, a cell's
// value placed (1), its open digits open (2). A cell with neither a value nor
// a digit logs "xa_to_g99=0\n" (kind 3) and leaves the cube as it was: false.
bool search_grid_to_cube();
// Lists the paths of the edit buffer (at most MAX_LISTED_PATHS) in
// g_path_order, sorted by base count, then weight above the lowest, then the
// first two letters of the name; with more than one the first becomes the
// current path.
void list_found_paths();

// True when the candidate is a target of the searches: not the solution's
// digit of its cell, still open in the search grid, and with g_trace_only
// carrying the cube's candidate mark.
bool is_search_target(int candidate);
