// Unique-rectangle (AUR) sets: groups of candidates that a puzzle with one
// solution can never fill beyond a limit. Only the data that the truth solving
// and the footprint searches read lives here so far; the sets are built from
// the user's unique-rectangle nodes.
#pragma once

#include <cstdint>

#include "engine/model/cans.h"

inline constexpr int MAX_AURS = 32;

struct AurSet {
  int16_t cands[64];        // the set's candidates, the first count valid
  uint8_t touched[4];       // footprint mode: touched sets per kind (R, C, N, B)
  uint8_t rows[2];          // corners, or least and greatest row of the nodes
  uint8_t cols[2];
  uint8_t digits[2];
  int8_t limit;             // at most this many of the set's candidates may be true
  uint8_t count;            // candidates in the set
  uint8_t kind;             // 2 rectangle, 3 footprint
  uint8_t relax_threshold;  // footprint mode: the least of the four touched counts
};

extern int g_aur_count;
// What the sets are: 0 none, 1 rectangles, 2 two or more exact footprints,
// 3 two or more relaxed footprints, 4 every touched set and cell met by two
// nodes, 5 as 4 over all unsolved cells; 0x100 added to 4 or 5 when no
// footprint was found.
extern int g_aur_kind;
extern CanSet g_aur_masks[MAX_AURS];  // the candidates of each set as cans
extern AurSet g_aur_sets[MAX_AURS];
