// The puzzle maker.
#pragma once

#include <cstdint>

// Maker options: low 16 bits the target level; 0x10000 symmetric puzzles;
// 0x40000 minimal puzzles. Kept in the preference record.
extern uint32_t g_maker_options;

extern double g_maker_rating;  // rating of the last rated puzzle
// Status of a run, shown by the counter panel's maker layout.
extern int g_maker_rounds;     // rounds of the run
extern int g_maker_kept;       // improvements kept
extern double g_maker_best;    // best rating so far, -1.0 at a start
