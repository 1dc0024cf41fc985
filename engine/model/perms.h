// The permutation ring and the permutation expansion.
//
// A permutation is a CanSet (one consistent way of making cans true). The
// ring g_perms holds the levels one after another: the current level runs
// from g_perm_level up to (not including) g_perm_head. An index steps to
// i + 1 up to the last entry of the ring and then continues at g_perm_wrap.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/model/cans.h"
#include "engine/model/trace_settings.h"  // g_trace_seed_mode, g_trace_tie_mode

inline constexpr int PERM_RING = 0x400000;  // entries of the ring (160 MiB)

// Static and zero-initialised, so untouched pages cost no memory - until the
// engine thread prepares it (prepare_perm_ring) while it calibrates its clock
// at start.
extern CanSet g_perms[PERM_RING];
extern int g_perm_head;        // next entry to write
extern int g_perm_level;       // first entry of the current level
extern int g_perm_prev_level;  // first entry of the previous level
extern int g_perm_wrap;        // where an index continues after the last entry
// Entries of the ring in use: PERM_RING; tests lower it to exercise the wrap.
extern int g_perm_ring_size;

// Makes the next piece of the ring resident, in huge pages where the system
// has them, without changing an entry; false once all of it is (or when the
// system cannot). A logic whose truth solving fills the ring to its limit
// writes 160 MiB: mapped on demand that costs the system more time than the
// enumeration itself, so the engine maps the ring ahead, in the time its
// start spends waiting anyway.
bool prepare_perm_ring();

inline int perm_next(int i) { return i < g_perm_ring_size - 1 ? i + 1 : g_perm_wrap; }
inline int perm_prev(int i) { return i == g_perm_wrap ? g_perm_ring_size - 1 : i - 1; }

// Most permutations one expansion step may add; the step fails above it.
inline constexpr int APMAX = 3728270;
extern int g_step_perms;      // permutations added by the current step
extern int g_max_step_perms;  // the largest step of the run

// Decided cans: a decided can is true in a permutation that holds it and
// false in one that does not. Coverage: decided cans covered by one expanded
// set, by two or more, by three or more.
extern CanSet g_expanded_cans;
extern CanSet g_cover_once, g_cover_twice, g_cover_thrice;
// Level statistics: cans some permutation holds, cans all hold, decided cans none holds.
extern CanSet g_perm_or, g_perm_and, g_int_elim_cans;

// Per set: ring index of the last permutation its expansion made, the size of
// that level, and the decided cans right after it.
extern int g_set_last_perm[NSETS];
extern int g_set_level_size[NSETS];
extern CanSet g_set_area[NSETS];
extern int16_t g_expanded_order[NSETS];
extern int g_expanded_count;
extern int16_t g_required_sets[NSETS];
extern int g_required_count;

// Trace inputs.
extern int16_t g_trace_truths[NSETS];  // the sets the trace expansion may take
extern CanSet g_trace_true_cans;       // start cans taken as true
extern CanSet g_trace_false_cans;      // start cans taken as false
extern int g_trace_false;              // non-zero: start from the false cans (look for assignments)
extern CanSet g_excluded_cans;         // left out of candidate-set expansions
extern CanSet g_mark_cans;             // cans with the cube's candidate mark

// Results of a step.
extern int g_step_elims;
extern int g_step_assigns;
extern int g_trace_target;
extern uint8_t g_trace_result;  // '&' re-check failed, 'X' stopped

// Expansion list of a candidate set: room for 64 members, the width of the
// member masks.
inline constexpr int EXP_ROOM = 64;
extern int g_exp_words[EXP_ROOM];
extern uint32_t g_exp_bits[EXP_ROOM];
extern int g_exp_count;
extern const CanList* g_cur_can_list;  // list of the set being expanded or priced

// Step records.
inline constexpr int MAX_STEP_RECS = 299;
extern int g_step_rec_perms[MAX_STEP_RECS];
extern uint8_t g_step_rec_elims[MAX_STEP_RECS];
extern uint8_t g_step_rec_assigns[MAX_STEP_RECS];
extern int g_step_rec_count;
extern int16_t g_new_elims[MAX_STEP_RECS];
extern uint8_t g_new_elim_steps[MAX_STEP_RECS];
extern int g_new_elim_count;
extern int16_t g_new_assigns[MAX_STEP_RECS];
extern uint8_t g_new_assign_steps[MAX_STEP_RECS];
extern int g_new_assign_count;
extern CanSet g_prev_elim_cans, g_prev_assign_cans;

// ---- Expansion ------------------------------------------------------------------
// Extends every permutation of the current level by the set's compatible
// members. 0 done, 1 failed (empty old level, too many permutations, or the
// ring cannot hold the old level and the new one). Sets 324, 325: 0 at once.
int expand_perms(int set);
// The same for a candidate set (minus g_excluded_cans, at most 64 cans, else
// refused with 1); new permutations are ANDed with keep. 0, 'Z' stopped, or 1
// when the ring cannot hold the old level and the new one.
int expand_cand_set(const CanSet& bits, const CanSet& keep);
// Trace driver: '!' nothing left to take, '@' an expansion failed, '#' a step
// made more than 67890 permutations, 0 a step left no permutation.
int expand_truths(int count, int seed);
// Expands a set list cheapest first from one empty permutation: 0, -1 an
// expansion failed, -2 nothing left to take or a level became empty.
int expand_cheapest(const int16_t* sets, int count);
int pick_next_set(int skip_mask, int flags);
int pick_next_truth(int skip_mask, int count, int tie);
int pick_cheapest_set(const int16_t* list, int count, const uint8_t* used);
// Finds which expanded truths the result needs: 0, '&' or 'X'.
int recheck_sets();
int perm_set_pos(int k, int set);

// ---- Helpers ------------------------------------------------------------------------
void reset_expansion(int keep_mask);
void start_empty_perm(int commit);
void add_seed_perm(int can, int is_true);
int make_exp_list(const CanSet& bits);  // members, or -1 (list empty) above 64
uint64_t exp_list_mask(const CanSet& bits);
uint64_t can_list_mask(const CanSet& bits);
void load_mark_cans();
int count_step_results(int check);
void record_step_results();
void clear_step_records();
int step_perm_alive(int step);
void perms_to_cube();
void clear_trace_scores();
// Permutations of the current level.
int perm_level_size();

// ---- Texts ----------------------------------------------------------------------------
// "pRCD" for a candidate (flags 1: index is a can; 2: letter 'a'; 4: "RCD"
// alone); "pxxx" for an index out of range. Returns a shared static buffer.
const char* can_text(int index, int flags);
// Appends "LRCD " for each of the first count cans of the set, in can order;
// never writes more than out_size bytes (NUL included).
void add_can_list(char* out, size_t out_size, char letter, int count, const CanSet& bits);
