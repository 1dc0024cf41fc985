// The puzzle maker.
#pragma once

#include <cstdint>

// The maker's options (g_maker_options) are kept with the preferences
// (engine/model/defs.h); the rating of the last rated puzzle (g_maker_rating)
// with the grid evaluation that reports it (engine/model/grid_eval.h).

// Status of a run, shown by the counter panel's maker layout.
extern int g_maker_rounds;     // rounds of the run
extern int g_maker_kept;       // improvements kept
extern double g_maker_best;    // best rating so far, -1.0 at a start
