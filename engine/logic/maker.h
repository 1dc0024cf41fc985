// The puzzle maker: turns a random complete grid (random_grid.h) into a
// puzzle with exactly one solution and a chosen difficulty.
//
// It removes, adds and moves clues at random, keeps only changes after which
// the puzzle still has exactly one solution (the backtracker's uniqueness
// test), rates the candidate puzzles by whips (rate_puzzle), keeps the best
// one in grid snapshot 9, and stops when the target rating is reached or the
// stop flag is raised; on request it makes the result minimal.
//
// Options (g_maker_options, kept with the preferences, read once at the start
// of a run): the low 16 bits are the target rating T; MAKER_SYMMETRIC makes
// puzzles symmetric under a half turn (clue limit 26, no restarts, mode 1),
// else the clue limit is 22 (mode 0), and a run starts on a new grid when it
// has rated nothing above 0 on its grid for long or kept nothing for a few
// thousand rounds (its best puzzle so far stays its result);
// MAKER_MINIMAL makes the result minimal (mode 0 only).
//
// A run goes from its start to its finish on the engine thread as a long
// operation: g_stop is 0 while it runs and 1 when it ends. Grid snapshot 9 is
// the maker's while it runs. While it works it shows its counters and, now
// and then, the current puzzle on the 2D board (never in batch mode); it
// never waits for the GUI. The user's style word, digit filter and
// preference bits are never changed: the maker draws and rates through the
// engine's own copies of them.
//
// The counts of the current puzzle (g_nasa, g_maker_open), its digits
// (g_maker_digits) and the rating of the last rated puzzle (g_maker_rating)
// are kept with the grid evaluation that reports them
// (engine/model/grid_eval.h); the options with the preferences
// (engine/model/defs.h).
#pragma once

#include <array>
#include <cstdint>

inline constexpr uint32_t MAKER_TARGET_MASK = 0xffff;
inline constexpr uint32_t MAKER_SYMMETRIC = 0x10000;
inline constexpr uint32_t MAKER_MINIMAL = 0x40000;
inline constexpr int MAKER_CLUE_LIMIT = 22;            // mode 0
inline constexpr int MAKER_SYMMETRIC_CLUE_LIMIT = 26;  // mode 1
inline constexpr int MAKER_SLOT = 9;                   // grid snapshot of the best puzzle
// A rating below this share of the best sends the maker back to the best puzzle.
inline constexpr double MAKER_FALL_BACK = 0.335;

// ---- Status of a run, shown by the counter panel's maker layout -----------------
extern int g_maker_mode;       // 0 plain, 1 symmetric
extern int g_maker_rounds;     // rounds since the start or the last restart
extern int g_maker_kept;       // improvements kept
extern double g_maker_best;    // the run's best rating so far, -1.0 at a start
// The clue digits of the last kept puzzle (0 empty).
extern uint8_t g_maker_kept_digits[81];

// ---- Symmetry maps (cell -> cell) ---------------------------------------------------
namespace maker_maps {
// kind 0 the half turn (8 - r) * 9 + 8 - c, 1 the mirror r * 9 + 8 - c,
// 2 the mirror (8 - r) * 9 + c.
constexpr std::array<int, 81> symmetry_map(int kind) {
  std::array<int, 81> m{};
  for (int r = 0; r < 9; r++)
    for (int c = 0; c < 9; c++)
      m[r * 9 + c] = kind == 0 ? (8 - r) * 9 + 8 - c : kind == 1 ? r * 9 + 8 - c : (8 - r) * 9 + c;
  return m;
}
}  // namespace maker_maps
inline constexpr std::array<int, 81> g_sym_rot = maker_maps::symmetry_map(0);
inline constexpr std::array<int, 81> g_sym_hmirror = maker_maps::symmetry_map(1);
inline constexpr std::array<int, 81> g_sym_vmirror = maker_maps::symmetry_map(2);
extern const int* g_sym_map;  // the map the symmetric moves use: g_sym_rot

// ---- Scratch lists, rebuilt before each move -------------------------------------------
extern int16_t g_maker_clue_list[81];   // candidates whose cube byte is 1
extern int g_maker_clue_count;
extern int16_t g_maker_open_list[729];  // open candidates
extern int g_maker_open_count;

// The puzzle's solution as the last successful uniqueness test found it; the
// rating takes it.
extern uint8_t g_maker_solution[81];

// Test seam: when set, the maker takes its ratings from this function (given
// the puzzle's solution) instead of rate_puzzle.
extern double (*g_maker_rating_source)(const uint8_t* solution);

// ---- Operations ------------------------------------------------------------------------
// Runs until the target is reached or the stop flag is raised; leaves the made
// puzzle in the cube, evaluated as a new grid. Returns 1 when a stop ended the
// run, 0 when it reached its target.
int make_puzzle();
// The run's figures as at its start: no rounds, nothing kept, the best -1.0,
// no puzzle counted. make_puzzle starts with it; the engine loop calls it
// before it shows the maker's counter labels.
void reset_maker_figures();
// Removes, in random order, every clue whose removal keeps the solution
// unique; returns how many it removed. The cube must hold clues and every
// candidate they leave open, as the maker keeps it.
int make_minimal();
// state 1 places a clue at the candidate (its byte 1, the other candidates of
// its cell and its digit's candidates in its row, column and box 0); state 2
// removes it (the same candidates and the candidate itself open). The caller
// re-applies the remaining clues afterwards (reapply_clues).
void set_clue(int candidate, int state);
// Every clue removes the open candidates it excludes (in candidate order);
// with 81 clues g_grid_status becomes GRID_SOLVED.
void reapply_clues();
// Clears the classifier's ALS highlight marks (per cell and per set).
void clear_als_highlight();
