// The step solver's Favor bits, kept in the preference record: bit 0 ALS,
// 1 Fish, 2 Rank 0 Logic, 3 W-Rings, 4 M-Rings, 5 W-Wings, 6 M-Wings,
// 7 S-Wings, 8 XY/XYZ-Wings, 9 Hybrid Wings, 10 Purple Cows.
#pragma once

#include <cstdint>

extern int32_t g_defs_favor;

inline int32_t defs_favor() { return g_defs_favor; }
