// The engine's random number generator and the random complete grid the
// puzzle maker starts from.
//
// The generator is a 64-bit linear congruential one: a draw replaces the
// state x by x * RANDOM_MULTIPLIER + 1 (modulo 2^64) and yields bits 21 to 52
// of the new state; a random index below n is that value mod n.
//
// make_random_grid fills the digit grid SUD (engine/model/grid.h): the three
// diagonal boxes at random, then the six other boxes greedily (the cell with
// the fewest candidates first, its lowest digit), placing the naked singles
// that each placement leaves in the row and column nearby. A greedy fill can
// reach a cell without a candidate; the caller then draws again.
//
// Everything here runs on the engine thread.
#pragma once

#include <cstdint>

inline constexpr uint64_t RANDOM_MULTIPLIER = 0x5851F42D4C957F2Dull;  // 6364136223846793005

extern uint64_t g_random_state;  // initially 1
extern int g_random_seed;        // the last seed given to seed_random

// The grid being built: the candidate mask of each empty cell (bit d = digit
// d + 1), 0 for a filled cell, and the number of filled cells.
extern int g_rg_masks[81];
extern int g_rg_placed;

// By row (and by column): the first column (row) of the two boxes of the
// row's band (column's stack) that are not its diagonal box; the companions
// hold the same rows times 9, as cell offsets.
extern const int g_band_other1[9];
extern const int g_band_other2[9];
extern const int g_band_other1_cells[9];
extern const int g_band_other2_cells[9];
// The order in which the six boxes off the diagonal are filled.
extern const int g_fill_box_order[6];

// One draw: the state moves on, bits 21 to 52 of the new state are returned.
uint32_t random_draw();
// A random index below n (n > 0): a draw mod n.
uint32_t random_below(uint32_t n);
// The state from two 32-bit halves: high << 32 | low.
void set_random_state(uint32_t low, uint32_t high);
// g_random_seed = seed; the state becomes the seed sign-extended to 64 bits.
void seed_random(int seed);

// Places digit (1..9) at (row, column) of SUD and clears it from the masks of
// the cell's row, column and box, then places at once, recursively, every
// naked single among the row's and column's cells of the two other boxes of
// the band and stack. A cell that holds a digit already is not changed: the
// line "SUD[%d][%d]=%d --> %d\n" goes to the standard output. Returns 0.
int sud_place(int row, int column, int digit);
// 1 with SUD complete and loaded into the cube (digits_to_cube); 0 when the
// greedy fill reached a cell without a candidate (SUD then holds a partial
// grid).
int make_random_grid();
// 0 when every row, column and box of SUD holds each digit 1..9 once, else 1.
int check_full_grid();
