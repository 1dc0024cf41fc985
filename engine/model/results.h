// Results of the last logic evaluation: which candidates it eliminates and
// which it assigns. Written by the result collection (path_logic.h).
#pragma once

#include <cstdint>

#include "engine/model/cans.h"
#include "engine/model/grid.h"

inline constexpr int MAX_ELIM_LIST = 300;   // eliminations recorded in g_elim_list
inline constexpr int MAX_ASSIGN_LIST = 81;  // assignments recorded in g_assign_list

// Per-candidate result bits.
enum : uint8_t {
  RESULT_ELIM = 0x01,
  RESULT_INNER_ELIM = 0x02,  // with 1: no permutation holds it, or assumed false
  RESULT_ASSIGN = 0x04,      // every permutation holds it
  RESULT_ZONE = 0x08,        // with 1: an elimination-zone candidate
  RESULT_LINK_CAND = 0x10,   // candidate of a selected link (zones marked only)
  RESULT_TRUTH_CAND = 0x20,  // candidate of a truth (zones marked only)
};

// Reached through a pointer so that a saved copy can be put in place; it points
// at g_result_flag_store normally.
extern uint8_t* g_result_flags;
extern uint8_t g_result_flag_store[NCANDS];

// Eliminated candidates: external ones by can, then those inside the truths by
// can; list and count stop at MAX_ELIM_LIST (the flags take every one).
extern int g_elim_count;
extern int16_t g_elim_list[MAX_ELIM_LIST];
// Assigned candidates by can; list and count stop at MAX_ASSIGN_LIST.
extern int g_assign_count;
extern int16_t g_assign_list[MAX_ASSIGN_LIST];

// Cans eliminated through a link. The other result bitsets of a level
// (g_perm_or, g_perm_and, g_int_elim_cans) are shared with the permutation
// expansion (perms.h). All eliminated cans are also set 325's cans.
extern CanSet g_ext_elim_cans;

// The name of the last named logic: written by the classifier, and by truth
// solving when it finds a logic illegal.
inline constexpr int CLASS_NAME_SIZE = 112;
extern char g_class_name[CLASS_NAME_SIZE];
// Stores text (cut to CLASS_NAME_SIZE - 1 characters) as g_class_name.
void name_logic(const char* text);
