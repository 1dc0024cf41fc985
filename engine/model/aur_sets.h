// Unique-rectangle (AUR) sets: groups of candidates that a puzzle with one
// solution can never fill beyond a limit.
//
// The user marks candidates as unique-rectangle nodes (cube bit 0x10). Because
// a valid puzzle has exactly one solution, a group of candidates that could be
// exchanged between two solutions (a deadly pattern) can never be filled
// completely: an AUR set records such a group with the most of its candidates
// that may be true together. With MODE_APPLY_AURS the truth solving and the
// permutation expansion drop every permutation that holds more candidates of
// an AUR set than its limit.
//
// The sets are rebuilt from the nodes on every numbering of the open
// candidates (make_vset hands the nodes over). Fewer than ten nodes are paired
// into rectangles; ten or more are taken as one footprint pattern, whose
// limit comes from the exact-cover footprint searches.
#pragma once

#include <cstdint>

#include "engine/model/cans.h"

inline constexpr int MAX_AURS = 32;
inline constexpr int MAX_AUR_NODES = 64;  // nodes one call takes
inline constexpr int MAX_AUSET = 200;     // sets the nodes of one footprint may touch
inline constexpr int AUR_RECTANGLE_SETS = 16;  // distinct sets of a rectangle over two boxes

struct AurSet {
  int16_t cands[MAX_AUR_NODES];  // the set's candidates, the first count valid
  uint8_t touched[4];       // footprint mode: touched sets per kind (R, C, N, B)
  uint8_t rows[2];          // corners, or least and greatest row of the nodes
  uint8_t cols[2];
  uint8_t digits[2];
  int8_t limit;             // at most this many of the set's candidates may be true
  uint8_t count;            // candidates in the set
  uint8_t kind;             // 2 rectangle, 3 footprint
  uint8_t relax_threshold;  // footprint mode: the least of the four touched counts
};

// The kind byte of an AurSet.
enum : uint8_t { AUR_SET_RECTANGLE = 2, AUR_SET_FOOTPRINT = 3 };

// g_aur_kind values.
enum : int {
  AUR_KIND_RECTANGLES = 1,
  AUR_KIND_EXACT = 2,       // two or more exact footprints
  AUR_KIND_RELAXED = 3,     // two or more relaxed footprints
  AUR_KIND_PAIRED = 4,      // every touched set and cell met by two nodes
  AUR_KIND_PAIRED_ALL = 5,  // as 4, over all unsolved cells
  AUR_KIND_NO_FOOTPRINT = 0x100,  // added to 4 or 5: neither search found one
};

extern int g_aur_count;
// What the sets are: 0 none, or one of the AUR_KIND_* values.
extern int g_aur_kind;
extern CanSet g_aur_masks[MAX_AURS];  // the candidates of each set as cans
extern AurSet g_aur_sets[MAX_AURS];
// The sets the nodes of the last footprint touch, each once, in node order.
extern int16_t g_aur_nodes_touched[MAX_AUSET];
extern int g_aur_touched_count;
extern int g_aur_truths;  // truths per footprint of the last footprint build

// Builds the AUR sets from the nodes (candidate indexes in candidate order, at
// most MAX_AUR_NODES).
void make_aur_sets(const int16_t* nodes, int count);
// No AUR sets (a grid the numbering refused).
void reset_aurs();
// 1 when the bitset holds more than 3 cans of some AUR set, else 0: the quick
// test whether the per-permutation check can reject anything.
int aur_overlap(const CanSet& bits);
// 1 when the bitset holds more cans of some AUR set, in set order, than that
// set's limit.
int aur_rejects(const CanSet& bits);
// Writes value into the trace scores of the bitset's candidates (all scores
// cleared first unless keep) and sets g_trace_kind to 1.
void mark_score_cands(const CanSet& bits, int value, int keep);
