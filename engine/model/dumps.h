// Debug dumps of bitsets, of a path's sets with the permutation ring, and of
// one set's masks, written to the dump file (write_dumpfile). Nothing in the
// program calls the two larger dumps; they are kept for debugging.
#pragma once

#include "engine/model/cans.h"

// Positions that bitset lines write while mode bit 1 is clear.
extern CanSet g_dump_filter;

// One line "<label> <characters> <suffix>\n": for can numbers first..end-1
// (at most g_inode of them) the fill character where mask is clear, else '1'
// (or, with mode bit 0, the digit '1' + i mod 9) where bits is set, else '0';
// with mode bit 1 clear only the positions in g_dump_filter.
void dump_bits(const char* label, const CanSet& bits, const CanSet& mask, int first, int end, const char* suffix,
               char fill, int mode);
// The path's link and base sets, one line each, then one line per
// permutation of the ring's current level (at most 1000). With mode 1 the
// filter becomes the dump filter and the lines show digits.
void dump_path_sets(int path, int mode, const CanSet& filter);
// Six lines of one set: the three masks, the set's cans, the level's
// eliminations and the decided cans, over the decided cans.
void dump_set_masks(int set, const CanSet& m1, const CanSet& m2, const CanSet& m3, int mode);
