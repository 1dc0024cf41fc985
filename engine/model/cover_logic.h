// Exact-cover logic: the sets and candidate bitsets of the logic being solved.
// Only the data that the candidate bitsets read lives here so far.
#pragma once

#include <cstdint>

#include "engine/model/cans.h"

// Per-set role during a build: 1 base, 2 candidate link, 8 link or cover,
// 0x10 already a column, 0x20 left out.
extern uint8_t g_set_roles[NSETS];
extern CanSet g_logic_cans;  // cans of the base sets of the logic being solved
extern CanSet g_link_cans;   // cans of its selected link sets
