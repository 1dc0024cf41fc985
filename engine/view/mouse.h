// Mouse hit tests and click selection. Only the candidate selection lives here so far.
#pragma once

#include <cstdint>

#include "engine/model/grid.h"

extern uint8_t g_marked_cands[NCANDS];  // candidates marked by clicks, candidate order
