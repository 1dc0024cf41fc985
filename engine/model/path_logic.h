// Results of a logic evaluation. Only the data that the grid evaluation reads is
// here so far.
#pragma once

#include <cstdint>

#include "engine/model/grid.h"

// Result flags per candidate, reached through a pointer so that a saved copy can
// be put in place: 1 eliminated; 2 (with 1) eliminated inside the truths;
// 4 assigned; 8 (with 1) elimination-zone candidate; 0x10 candidate of a
// selected link set; 0x20 candidate of a truth.
extern uint8_t* g_result_flags;
extern uint8_t g_result_flag_store[NCANDS];  // what g_result_flags points at normally
