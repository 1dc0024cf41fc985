/*
 * Turns a 9-bit digit mask or a cell number into a count, digit or box by table lookup instead of
 * a loop. The tables read zero until the two functions have run, so both must run before the first
 * lookup, in either order.
 */
#include "engine/model/bit_tables.h"
#include "engine/model/engine_state.h"

uint8_t g_bitcount[512];
uint8_t g_bitfree[512];
uint8_t g_lowdigit[512];
uint8_t g_bitdigit[1024];

int g_cell_box_origin[81];
int g_cell_box[81];
int g_box_origin[9];
int g_box_offset[9];

namespace {
const EngineState kState{g_bitcount, g_bitdigit, g_bitfree, g_box_offset, g_box_origin, g_cell_box,
                          g_cell_box_origin, g_lowdigit};
}  // namespace

void init_bit_tables() {
  for (int m = 0; m < 512; m++) {
    int n = 0;
    int low = 0;
    for (int d = 0; d < 9; d++) {
      if (m & (1 << d)) {
        n++;
        if (!low) low = d + 1;
      }
    }
    g_bitcount[m] = static_cast<uint8_t>(n);
    g_bitfree[m] = static_cast<uint8_t>(9 - n);
    g_lowdigit[m] = static_cast<uint8_t>(low);
  }
  // A one-bit index is required: entry 1 holds 0, just like the unused entries.
  for (int i = 0; i < 1024; i++) g_bitdigit[i] = 0;
  for (int k = 0; k <= 9; k++) g_bitdigit[1 << k] = static_cast<uint8_t>(k);
}

void init_box_tables() {
  for (int r = 0; r < 9; r++) {
    for (int c = 0; c < 9; c++) {
      g_cell_box_origin[r * 9 + c] = (r / 3) * 27 + (c / 3) * 3;
      g_cell_box[r * 9 + c] = (r / 3) * 3 + c / 3;
    }
  }
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) {
      // Origin plus offset gives a cell: box 5 starts at 33, and its k = 4 adds 10, giving cell
      // 43.
      g_box_origin[3 * i + j] = 27 * i + 3 * j;
      g_box_offset[3 * i + j] = 9 * i + j;
    }
  }
}
