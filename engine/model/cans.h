// Open candidates ("cans") and bitsets over them.
//
// After every change of the grid the open candidates are numbered 0..n-1 in
// candidate order; sets, neighbourhoods, permutations and results are then
// bitsets over those numbers (CanSet). Every operation touches only the first
// g_can_words words of a CanSet.
#pragma once

#include <cstdint>

#include "engine/model/grid.h"
#include "engine/model/shared_word.h"

inline constexpr int MAX_CANS = 320;   // the most cans a grid may have
inline constexpr int CAN_WORDS = 10;   // words of a CanSet (MAX_CANS / 32)
inline constexpr int NO_CAN = 730;     // can number of a candidate that is not open
// Room of a CanList: every member of any set, so that the virtual sets, which
// may hold far more than nine cans, are listed whole.
inline constexpr int CANLIST_ROOM = MAX_CANS;

// Bit k is bit (k & 31) of word (k >> 5).
struct CanSet {
  uint32_t w[CAN_WORDS];
};

// The cans of one set as (word index, bit mask) pairs in bit order.
struct CanList {
  int32_t word[CANLIST_ROOM];
  uint32_t bit[CANLIST_ROOM];
  int32_t count;
};

// ---- Numbering ---------------------------------------------------------------
extern int g_can_words;               // (n + 31) / 32; 10 at start and after a refused grid
extern int g_inode;                   // n, the number of cans
extern int g_placed_count;            // cube bytes equal to 1 at the last numbering
extern int16_t g_can_index[NCANDS];   // can of each candidate, NO_CAN when not open
// Candidate of each can number; -1 for numbers not in use. One entry per
// candidate, since a grid is numbered whole before more than MAX_CANS is refused.
extern int16_t g_can_cand[NCANDS];

// ---- Per-set data ------------------------------------------------------------
extern CanSet g_set_cans[NSETS];       // cans of each set (324 VSET, 325 results)
extern uint16_t g_set_can_count[NSETS];  // cans of each set
extern CanList g_set_can_lists[NSETS];
// 1 nothing left to expand; further bits belong to the permutation expansion.
extern uint8_t g_set_done[NSETS];
extern int g_live_set_count;           // sets with at least one can
extern int g_no_open_sets;             // 1 when sets 0-323 hold no can
extern CanSet g_cand_sight[NCANDS];    // cans sharing a set with an open candidate
extern uint8_t g_set_result_count[NSETS];  // the set's cans inside g_logic_cans

// ---- Virtual set -------------------------------------------------------------
// VSET (set 324): the open candidates with cube bit 0x20. Its SetInfo record
// lists at most nine member records (open_count is that number) for the
// permutation expansion; the whole membership is g_set_cans[VSET], counted in
// g_vset_count.
extern int g_vset_count;
extern CanSet* g_vset_cans;
extern SharedWord<uint16_t> g_vset_truths;  // low 4 bits: truths the virtual set carries (0-4)
extern int g_vset_status;              // 1 every permutation holds a member, 4 none holds all
extern int g_vset_min_true;
extern int g_vset_min_false;

// ---- Assumptions -------------------------------------------------------------
extern CanSet g_assume_true;
extern CanSet g_assume_false;
extern int g_assume_flags;             // 1 some can assumed false, 2 some assumed true
extern int16_t g_assume_true_list[MAX_CANS];   // candidate indexes, can order
extern int g_assume_true_count;
extern int16_t g_assume_false_list[MAX_CANS];
extern int g_assume_false_count;

// ---- Small bitset helpers (words in use only) ---------------------------------
inline bool can_has(const CanSet& s, int k) { return (s.w[k >> 5] >> (k & 31)) & 1u; }
inline void can_add(CanSet& s, int k) { s.w[k >> 5] |= 1u << (k & 31); }
inline void can_del(CanSet& s, int k) { s.w[k >> 5] &= ~(1u << (k & 31)); }
void can_clear(CanSet& s);
bool can_empty(const CanSet& s);
bool can_equal(const CanSet& a, const CanSet& b);
bool can_meets(const CanSet& a, const CanSet& b);   // a AND b not empty
bool can_within(const CanSet& a, const CanSet& b);  // a AND NOT b empty

// ---- Operations ----------------------------------------------------------------
// Numbers the cans and rebuilds every structure here. Returns g_inode; a grid
// with more than MAX_CANS open candidates is refused (logged, edit only) and
// the number is returned all the same.
int init_cans();
int number_cans();
// The values placed and the open candidates of a cube, counted as
// number_cans counts them into g_placed_count and g_inode.
void count_values_and_cans(const uint8_t* cube, int* values, int* cans);
void make_vset();
void clear_vset();
void make_set_lists();
void make_all_cans();
int count_cans(const CanSet& s);
int next_can_bit(const CanSet& s, int from);
void can_link_sight(CanSet& out, int can);

// ---- Open candidates of any set -------------------------------------------------
// The one reading of a set's open candidates: a constraint set (0-323) from its
// SetInfo record, in static order; a virtual set from its can bitset, in can
// order: 324 the virtual set, 325 the cans the last evaluation eliminated. The
// SetInfo records of 324 and 325 are never read for this. Numbers outside
// 0-325 have none.
int set_open_count(int set);
// Calls f(candidate) for each open candidate of the set.
template <class F>
void for_each_open_cand(int set, F&& f) {
  if (set == VSET || set == VSET2) {
    const CanSet& cans = g_set_cans[set];
    for (int k = next_can_bit(cans, 0); k >= 0; k = next_can_bit(cans, k + 1)) f(static_cast<int>(g_can_cand[k]));
    return;
  }
  if (set < 0 || set >= NCSETS) return;
  const SetInfo& si = g_set_info[set];
  for (int i = 0; i < si.open_count; i++) f(static_cast<int>(si.open_cands[i]));
}
// Writes the set's open candidates to out (room for MAX_CANS); returns how many.
int set_open_cands(int set, int16_t* out);
void cand_link_sight(CanSet& out, int cand);
int set_status_bits(const int16_t* sets, int count);
int vset_status(int set);
int test_marked_cands(CanSet& out);
void set_assume(int cand, int how);
void clear_assume_sets();
