// Results of the last logic evaluation: which candidates it eliminates and
// which it assigns.
#pragma once

#include <cstdint>

#include "engine/model/grid.h"

// Per-candidate result bits: 1 eliminated, 2 eliminated inside the truths (with
// 1), 4 assigned, 8 elimination-zone candidate, 0x10 candidate of a selected
// link, 0x20 candidate of a truth.
enum : uint8_t {
  RESULT_ELIM = 0x01,
  RESULT_INNER_ELIM = 0x02,
  RESULT_ASSIGN = 0x04,
  RESULT_ZONE = 0x08,
};

// Reached through a pointer so that a saved copy can be put in place; it points
// at g_result_flag_store normally.
extern uint8_t* g_result_flags;
extern uint8_t g_result_flag_store[NCANDS];
extern int g_elim_count;    // eliminations recorded, at most 300
extern int g_assign_count;  // assignments recorded, at most 81
