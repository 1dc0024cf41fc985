/*
 * Draws pseudo-random numbers and builds a random complete 9x9 grid with them. Three boxes that
 * share no row or column get shuffled digits; candidate masks are then computed for the empty
 * cells, and sud_place and place_if_single call each other to fill a cell and the singles that
 * follow from it. The masks, the count of placed digits and SUD are shared globals, so sud_place
 * relies on masks that already match SUD. Seeding before a build makes it repeatable, because the
 * generator state is the only source of chance.
 */
#include "engine/logic/random_grid.h"

#include <cstdio>
#include <cstring>

#include "engine/model/bit_tables.h"
#include "engine/model/engine_state.h"
#include "engine/model/grid.h"

uint64_t g_random_state = 1;
int g_random_seed;
int g_rg_masks[81];
int g_rg_placed;

namespace {
const EngineState kState{g_random_state, g_random_seed, g_rg_masks, g_rg_placed};
}  // namespace

const int g_band_other1[9] = {3, 3, 3, 0, 0, 0, 0, 0, 0};
const int g_band_other2[9] = {6, 6, 6, 6, 6, 6, 3, 3, 3};
const int g_band_other1_cells[9] = {27, 27, 27, 0, 0, 0, 0, 0, 0};
const int g_band_other2_cells[9] = {54, 54, 54, 54, 54, 54, 27, 27, 27};
const int g_fill_box_order[6] = {2, 1, 5, 3, 7, 6};

// ---- The generator ----------------------------------------------------------------------

uint32_t random_draw() {
  g_random_state = g_random_state * RANDOM_MULTIPLIER + 1;
  return static_cast<uint32_t>(g_random_state >> 21);
}

// With n = 0 nothing is drawn, so the state does not move; with n = 1 the result is 0 but a draw
// is still spent.
uint32_t random_below(uint32_t n) { return n == 0 ? 0 : random_draw() % n; }

void set_random_state(uint32_t low, uint32_t high) {
  // The cast must come before the shift: shifting a 32-bit value by 32 is undefined.
  g_random_state = (static_cast<uint64_t>(high) << 32) | low;
}

void seed_random(int seed) {
  g_random_seed = seed;
  g_random_state = static_cast<uint64_t>(static_cast<int64_t>(seed));
}

// ---- The grid ---------------------------------------------------------------------------

namespace {

// Places the naked single of the cell, if it has one.
void place_if_single(int cell) {
  const int mask = g_rg_masks[cell];
  // A lone candidate leaves 0 when its lowest set bit is cleared: 0x10 & 0x0f is 0, so digit 5 is
  // placed. Mask 0, a filled or dead cell, is skipped.
  if (mask != 0 && (mask & (mask - 1)) == 0) sud_place(cell / 9, cell % 9, g_lowdigit[mask]);
}

}  // namespace

int sud_place(int row, int column, int digit) {
  const int cell = row * 9 + column;
  if (SUD[row][column] != 0) {
    std::printf("SUD[%d][%d]=%d --> %d\n", row, column, SUD[row][column], digit);
    return 0;
  }
  const int bit = 1 << (digit - 1);
  // Zeroed before the recursion below, so that nested calls see this cell as filled.
  g_rg_masks[cell] = 0;
  for (int k = 0; k < 9; k++) {
    g_rg_masks[row * 9 + k] &= ~bit;
    g_rg_masks[k * 9 + column] &= ~bit;
    g_rg_masks[g_cell_box_origin[cell] + g_box_offset[k]] &= ~bit;
  }
  SUD[row][column] = static_cast<uint8_t>(digit);

  // Naked singles in the row and the column, in the two other boxes of the
  // band and of the stack: row cell 0, column cell 0, row cell 1, ...
  for (const int* other : {g_band_other1, g_band_other2}) {
    // For a digit at row 4, column 7 the two passes visit columns 0 to 2 and 6 to 8 of the row and
    // rows 0 to 5 of the column; the cells in the diagonal boxes are left out.
    const int first_column = other[row];
    const int first_row = other[column];
    for (int i = 0; i < 3; i++) {
      place_if_single(row * 9 + first_column + i);
      place_if_single((first_row + i) * 9 + column);
    }
  }
  g_rg_placed++;
  return 0;
}

int make_random_grid() {
  std::memset(SUD, 0, sizeof SUD);

  // The diagonal boxes, each from its own pool of the nine digits.
  for (int box : {0, 4, 8}) {
    int pool[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const int origin = g_box_origin[box];
    for (int k = 0; k < 9; k++) {
      const uint32_t n = static_cast<uint32_t>(9 - k);
      const uint32_t i = random_below(n);
      const int cell = origin + g_box_offset[k];
      SUD[cell / 9][cell % 9] = static_cast<uint8_t>(pool[i]);
      // The last live entry fills the gap, so no digit repeats in the box: drawing i = 2 first
      // places 3 and moves 9 into pool[2].
      if (i < n - 1) pool[i] = pool[n - 1];
    }
  }
  g_rg_placed = 27;

  // The masks of the empty cells.
  int rows[9] = {}, columns[9] = {}, boxes[9] = {};
  for (int cell = 0; cell < 81; cell++) {
    const int d = SUD[cell / 9][cell % 9];
    if (d == 0) continue;
    rows[cell / 9] |= 1 << d;
    columns[cell % 9] |= 1 << d;
    boxes[g_cell_box[cell]] |= 1 << d;
  }
  for (int cell = 0; cell < 81; cell++) {
    if (SUD[cell / 9][cell % 9] != 0) {
      g_rg_masks[cell] = 0;
      continue;
    }
    const int used = rows[cell / 9] | columns[cell % 9] | boxes[g_cell_box[cell]];
    // Digit d sits at bit d in the unions but at bit d - 1 in a mask: digits 1 and 9 used give
    // 0x202, shifted 0x101, leaving 0xfe.
    g_rg_masks[cell] = ~(used >> 1) & 0x1ff;
  }

  // The other boxes, greedily: the first cell with the fewest candidates
  // takes its lowest digit.
  for (int box : g_fill_box_order) {
    const int origin = g_box_origin[box];
    for (int repeat = 0; repeat < 9 && g_rg_placed <= 80; repeat++) {
      int best = -1, fewest = 10;
      for (int k = 0; k < 9; k++) {
        const int cell = origin + g_box_offset[k];
        if (SUD[cell / 9][cell % 9] != 0) continue;
        const int mask = g_rg_masks[cell];
        if (mask == 0) return 0;  // a dead end
        const int n = g_bitcount[mask];
        if (n < fewest) {
          fewest = n;
          best = cell;
          if (n == 1) break;
        }
      }
      if (best < 0) break;  // the box is full
      sud_place(best / 9, best % 9, g_lowdigit[g_rg_masks[best]]);
    }
    if (g_rg_placed >= 81) break;
  }
  digits_to_cube();
  return 1;
}

int check_full_grid() {
  for (int i = 0; i < 9; i++) {
    int row = 0, column = 0, box = 0;
    for (int k = 0; k < 9; k++) {
      // Cell k of box i: box 5 with k = 7 gives row 5, column 7.
      const int r = (i / 3) * 3 + k / 3, c = (i % 3) * 3 + k % 3;
      for (int d : {SUD[i][k], SUD[k][i], SUD[r][c]})
        if (d < 1 || d > 9) return 1;
      row |= 1 << SUD[i][k];
      column |= 1 << SUD[k][i];
      box |= 1 << SUD[r][c];
    }
    if (row != 0x3fe || column != 0x3fe || box != 0x3fe) return 1;
  }
  return 0;
}
