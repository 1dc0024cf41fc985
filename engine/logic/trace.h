// Trace, marks and chaotic search. Only the settings and scores that the
// permutation expansion reads or clears live here so far.
#pragma once

#include <cstdint>

#include "engine/model/grid.h"

// Trace option word: bit 3 time limit of the set-path reduction, 0x400 scan
// for duplicate permutations while a candidate set is expanded, ...
extern int g_trace_flags;
extern uint8_t g_trace_scores[NCANDS];  // per candidate: steps plus permutations / 100, at most 254
