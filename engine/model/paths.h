// The edit buffer of logic paths. Only the per-set edit flags live here so far.
#pragma once

#include <cstdint>

#include "engine/model/grid.h"

// Per-set edit flags: bit 15 the set is a selected link of the current link
// list, bit 0 a flag that survives list rebuilds; 0x1000, 0x2000 and 0x4000
// are the evaluation's status bits.
extern uint16_t g_set_flags[NSETS];
