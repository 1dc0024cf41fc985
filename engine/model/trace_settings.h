// Settings of the trace tools and the chaotic search.
#pragma once

#include <cstdint>

#include "engine/model/grid.h"
#include "engine/model/shared_word.h"

// Limits and selectors, in memory order after the option bytes.
struct TraceLimits {
  int16_t range_end;            // last set of the search range
  int16_t range_start;          // first set of the search range
  int16_t select_n;             // candidate selector of N-candidate sets
  int16_t select_1;             // candidate selector of one-candidate sets
  uint16_t retrace_max_length;  // length limits, in sets
  uint16_t max_length;
  uint16_t retrace_max_ms;      // time limits, in milliseconds
  uint16_t max_ms;
  uint32_t retrace_max_kperms;  // logic-size limits: thousands of permutations
  uint32_t max_perms;           // and permutations
};

// Trace option word: bit 3 time limit of the set-path reduction, 0x400 scan
// for duplicate permutations while a candidate set is expanded, ...
extern int32_t g_trace_flags;
extern uint8_t g_trace_scores[NCANDS];  // per candidate: steps plus permutations / 100, at most 254
// The option byte kept before g_trace_seed_mode (initially 0xFF).
extern uint8_t g_trace_aux_option;
extern uint8_t g_trace_seed_mode;
extern uint8_t g_trace_tie_mode;
extern uint8_t g_trace_option;
extern TraceLimits g_trace_limits;
// What the trace display shows: 0 nothing, 1 node/set scan (also any trace
// display), 2 retrace, 3 trace and retrace, 5 marks, 7 path scan, 8 a node
// path shown, 9 the next node path asked for. The navigator writes it while
// the engine may read it; a run's kind is stored before CMD_CHAOS is posted
// (the command is stored with release order).
extern SharedWord<int> g_trace_kind;
