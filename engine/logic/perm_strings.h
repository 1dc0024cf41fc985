// Permutation string search: the third contradiction searcher.
//
// Like the whip it assumes a target candidate and extends a string of sets
// level by level, but it carries every permutation (one compatible node per
// set of the string) that survives the assumption. When a set admits no node
// for any surviving permutation the target is false; the string is then
// replayed without the assumption, and every node chosen by all its
// permutations (assigned) or eliminated by all of them becomes the recorded
// result. Levels, the contradiction rule and the recorder are those of
// chain_search.h.
//
// Everything here runs on the engine thread.
#pragma once

#include <cstdint>

#include "engine/logic/chain_search.h"

inline constexpr int PERM_POOL = 262144;          // permutations of the pool and the replay ring
inline constexpr int PERM_REPLAY_MAX = 262140;    // most permutations one replayed step may make
inline constexpr int PERM_LIST_SIZE = 200;        // entries of a level's set list
inline constexpr int PERM_LIST_SETS = 199;        // sets a list may hold before its end mark
inline constexpr int PERM_LIST_END = -1;
inline constexpr int PERM_LIST_REUSED = -2;       // end of a list copied from the level below

// Permutation pool: chosen nodes and the nodes they eliminate. Level L's
// permutations run from the end of level L-1 (0 for level 0) to its own end;
// entry 0 is the target alone.
extern NodeMask g_perm_chosen[PERM_POOL];
extern NodeMask g_perm_elims[PERM_POOL];
// Replay ring, indexed modulo PERM_POOL.
extern NodeMask g_replay_chosen[PERM_POOL];
extern NodeMask g_replay_elims[PERM_POOL];

// What a level of the string holds beside its ChainLevel.
struct PermLevel {
  int end;          // one past its last permutation
  int limit;        // most permutations a set may make at this level
  NodeMask common;  // nodes eliminated by every permutation of the level
  int16_t list[PERM_LIST_SIZE];  // sets to try, ended by -1 (or -2 after a reuse)
  int pos;          // next entry of the list
};
extern PermLevel g_perm_levels[CHAIN_LEVELS];
extern int g_perm_set_stamp[NCSETS];  // level counter at which each set was listed
extern int g_perm_level_counter;

// Settings (written by the step solver and the search schedules).
extern int g_perm_limit;       // permutations a set may make (each level starts with it)
extern int g_perm_floor;       // least count to which a level's limit may shrink
extern int g_perm_width;       // nodes of a set that may extend permutations (0: 2)
extern int g_perm_fanout;      // used nodes whose sets feed the next level (0: 1)
extern int g_perm_shrink;      // a level's limit shrinks to the count of its last step
extern int g_perm_loose_sets;  // list next-level sets that hold no newly eliminated node
extern int g_perm_node_chain;  // the chain mask takes only the used nodes of each set
extern int g_perm_reuse_sets;  // an exhausted level tries the level below's sets once
extern int g_perm_balance;     // keep only the sets with at most the average extensions
extern int g_perm_set_width;   // derived at each call: g_perm_width, at most g_perm_limit

extern int g_chain_perm_count;  // permutations of the last evaluated string

// The searcher contract of chain_search.h; 0 also when a step would overflow
// the permutation pool ("max perms!\n", kind 3).
int search_perm_string(int node, int level, int budget);

// Replays the sets g_chain_steps[0..last] without any assumption and fills
// the result lists with the nodes all their permutations choose (assignments)
// and eliminate. Returns the record flags: CHAIN_RESULT_SET, with CHAIN_LARGE
// for many permutations; or CHAIN_UNEVALUATED (the lists then hold the target
// alone) when a step makes more permutations than the ring holds, or when the
// sets admit no permutation at all.
int replay_perm_string(int last, int target);
