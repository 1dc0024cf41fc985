// Contradiction-chain searches: assume a target candidate true and search,
// depth first, for a chain of sets that ends in a set with no node left.
//
// Whips follow single forced nodes (and, with group steps, two or three nodes
// of one digit in one box-line intersection); ribbons may also carry one open
// pair of strands for one more set. Both run on the level stack here, over
// the node tables of chain_tables.h. record_chain turns a found chain into its
// text and saves it as a path of the edit buffer; the permutation string
// search (perm_strings.h) shares the stack and the recorder.
//
// Everything here runs on the engine thread.
#pragma once

#include <cstdint>

#include "engine/logic/chain_tables.h"

inline constexpr int MAXQ = 59;           // most sets of a recorded chain
inline constexpr int CHAIN_LEVELS = 60;   // levels of the stack, 0..59
inline constexpr int USED_SET_WORDS = 11; // 352 bits over the 324 sets
inline constexpr int CHAIN_TEXT_LIMIT = 1591;  // characters of a chain text

// Record flags handed to record_chain (and on to save_found_logic).
enum : int {
  CHAIN_LARGE = 0x1000,
  CHAIN_UNEVALUATED = 0x2000,
  CHAIN_RESULT_SET = 0x4000,  // the elimination and assignment lists are filled
};

// One level of a search. Level L holds the state after the sets of chain
// entries 0..L-1; the sets tried at level L are the candidates for entry L.
struct ChainLevel {
  NodeMask chain;   // nodes no later set of the chain may contain
  NodeMask forced;  // left-link nodes (left-link mode only)
  NodeMask elim;    // nodes false under the assumptions so far
  NodeMask right;   // nodes that remained in the set that opened this level
  NodeMask fresh;   // nodes whose sets are tried at this level
  NodeMask strand;  // ribbons: nodes eliminated by either strand of an open pair
  int cursor;       // node of the fresh mask being walked, -1 before the first
  int set_pos;      // 0..3 over the cursor node's sets; 4: take the next node first
  int16_t anchor[3];  // node(s) that opened the level, -1 when not set
  int pending;      // ribbons: open strand pairs (0 or 1); strings: permutations - 1
  uint32_t used[USED_SET_WORDS];  // sets tried at this level and the chain's sets
};

extern ChainLevel g_chain_levels[CHAIN_LEVELS];

extern int g_chain_longest;      // longest chain recorded or counted by this call
extern int g_chain_text_style;   // 0 whips, 1 ribbons, 2 permutation strings
extern int g_chain_expansions;   // levels pushed since the last saved chain
extern double g_search_ticks;    // search time in time-stamp ticks

// Settings of the searchers (the step solver and the schedules write them).
extern int g_single_digit;    // try only sets of the target's digit
extern int g_left_link_mode;
extern int g_group_steps;     // allow box-line group steps
extern int g_wide_fresh;      // wider fresh masks

// Whips (method 1) and ribbons (method 2): node = the target's node number,
// level = the exact number of sets a recorded chain has, budget = chains that
// may be saved before the call returns. Result: level when at least one chain
// was recorded or counted, else 0. Levels above CHAIN_LEVELS count as
// CHAIN_LEVELS; a node that is not a node of the current numbering finds
// nothing.
int search_whip(int node, int level, int budget);
int search_ribbon(int node, int level, int budget);

// Writes the chain of levels 0..nQ (sets in g_chain_steps) as its text and
// saves it through save_found_logic. target = the eliminated candidate (-1
// keeps the previous target text). Returns 1 when the chain was saved,
// counted, or dropped because of a stop; 0 when it was refused.
int record_chain(int target, int flags);

// ---- Used-set masks ---------------------------------------------------------------
inline bool used_has(const uint32_t* used, int s) { return (used[s >> 5] >> (s & 31)) & 1u; }
inline void used_add(uint32_t* used, int s) { used[s >> 5] |= 1u << (s & 31); }
