// Trace, marks and chaotic search. Only the settings and scores that the
// permutation expansion reads or clears live here so far.
#pragma once

#include <cstdint>

#include "engine/model/grid.h"

// Trace option word: bit 3 time limit of the set-path reduction, 0x400 scan
// for duplicate permutations while a candidate set is expanded, ...
extern int g_trace_flags;
extern uint8_t g_trace_scores[NCANDS];  // per candidate: steps plus permutations / 100, at most 254

// Limits of the trace and of the set-path reduction, in this order.
struct TraceLimits {
  int16_t range_end;           // set range end (242)
  int16_t range_start;         // set range start (162)
  int16_t select_n;            // (414)
  int16_t select_1;            // the selected node, a candidate index (626)
  uint16_t retrace_max_length;  // reduction length limit in sets (77)
  uint16_t max_length;          // trace length limit in steps (100)
  uint16_t retrace_max_ms;      // reduction time limit in ms (777)
  uint16_t max_ms;              // trace time limit in ms (999)
  uint32_t retrace_max_kperms;  // reduction permutation limit, compared after x1000 (3500000)
  uint32_t max_perms;           // trace permutation limit (9999)
};
extern TraceLimits g_trace_limits;
