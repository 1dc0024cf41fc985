// Engine-wide bit and box tables, filled once when the engine thread starts.
// Indexes of the bit tables are 9-bit digit masks (bit d = digit d+1).
#pragma once

#include <cstdint>

extern uint8_t g_bitcount[512];   // set bits; the first 256 also count bits per byte
extern uint8_t g_bitfree[512];    // 9 minus the bit count
extern uint8_t g_lowdigit[512];   // lowest set bit as a digit 1..9, 0 for none
extern uint8_t g_bitdigit[1024];  // entry 1<<k holds k (k = 0..9), others 0

extern int g_cell_box_origin[81];  // first cell of the cell's box
extern int g_cell_box[81];         // box of each cell
extern int g_box_origin[9];        // first cell of each box
extern int g_box_offset[9];        // offset of the k-th box cell from its first cell

void init_bit_tables();
void init_box_tables();
