// The found-logic store of the trace tools and the chaotic search, the trace
// state it saves and restores, and the best result of a chaotic search pass.
//
// A trace (engine/logic/trace_tools.h) leaves its logic in the trace state:
// the truth sets in g_trace_truths (g_trace_length of them), the start cans,
// the start can and node, and its counts. add_found_logic keeps that state as
// a record unless an equal one is stored already; order_found_logic puts the
// records into the order in which the retrace takes them; load_found_logic
// puts a record back into the trace state.
#pragma once

#include <cstdint>

#include "engine/model/cans.h"

inline constexpr int FOUND_LOGIC_MAX = 100;   // records of the store
inline constexpr int FOUND_SETS_MAX = 200;    // sets a record holds
inline constexpr int FOUND_ORDER_STOP = 98;   // the order stops after more entries than this

// One stored logic, 500 bytes; fields in this order.
struct FoundLogic {
  int16_t sets[FOUND_SETS_MAX];  // truth sets, the first `length` valid
  int16_t value;                 // the caller's value; back into g_trace_value
  int16_t picked;                // 1 once order_found_logic has put it into the order
  int16_t length;                // number of sets
  int8_t false_start;            // g_trace_false: 0 from cans taken as true (eliminations)
  int8_t results;                // g_trace_target cut to a byte; 1 marks a single-result logic
  int16_t start_can;             // g_trace_start_can
  int16_t node;                  // g_trace_node
  int16_t value_a;               // g_trace_val_a
  int16_t value_b;               // g_trace_val_b
  int32_t count;                 // g_trace_count
  CanSet true_cans;              // g_trace_true_cans
  CanSet false_cans;             // g_trace_false_cans
};
static_assert(sizeof(FoundLogic) == 500);

extern FoundLogic g_found_logic[FOUND_LOGIC_MAX];
extern int g_found_count;
extern FoundLogic* g_found_order[FOUND_LOGIC_MAX];
extern int g_found_order_count;

// ---- Trace state (besides the trace inputs of the permutation expansion) ----
extern int g_trace_start_can;  // the can the trace started from
extern int g_trace_node;       // the candidate or set it started from
extern int g_trace_val_a;      // steps of the trace
extern int g_trace_val_b;      // 0 a node logic (its result is a contradiction), 1 a set logic
extern int g_trace_value;      // the score of the trace: steps plus permutations / 100, at most 254
extern int g_trace_length;     // entries of g_trace_truths in use
extern int g_trace_count;      // largest permutation count of the trace

// ---- Results of a chaotic search pass ----------------------------------------------
// The result offered to keep_best_result: g_chaos_len sets of g_chaos_truths
// from g_chaos_start on.
inline constexpr int CHAOS_TRUTHS_MAX = FOUND_LOGIC_MAX * FOUND_SETS_MAX;
extern int16_t g_chaos_truths[CHAOS_TRUTHS_MAX];
extern int g_chaos_start;
extern int g_chaos_len;

// The fields of g_best_result.
enum : int {
  BEST_KIND = 0,     // g_trace_false when the best has assignments, else 0
  BEST_VALUE = 1,    // the caller's value
  BEST_LENGTH = 2,   // sets
  BEST_TRACE = 3,    // g_trace_value
  BEST_START = 4,    // index of its first set in g_chaos_truths
  BEST_ASSIGNS = 5,
  BEST_ELIMS = 6,
};
// Length of the best before any result was kept: every result is shorter.
inline constexpr int16_t BEST_LENGTH_NONE = 0x7fff;
extern int16_t g_best_result[7];
extern CanSet g_best_elim_cans, g_best_assign_cans;
// Unions over every result offered since the last reset.
extern CanSet g_all_elim_cans, g_all_assign_cans;

// ---- Operations -----------------------------------------------------------------------
// Keeps the trace state as a record: 0 when length is 200 or more, else 1
// (also when the logic was stored already or the store is full).
int add_found_logic(int length, int value);
// 1 when a stored record equals the given one: same length, count, start
// kind and start cans (over the words in use).
int found_logic_exists(const FoundLogic& record);
// Builds g_found_order from the records, by the trace flags 0x40, 0x80,
// 0x100 and 0x200.
void order_found_logic();
// Puts record `index` of the order back into the trace state; nullptr when
// the index is outside the order.
FoundLogic* load_found_logic(int index);
// Empties the store and its order.
void clear_found_logic();
// The best result before any result was offered; the unions emptied.
void reset_best_result();
// Offers the result g_chaos_truths[g_chaos_start ...] with the level
// statistics of its last expansion: 0 when nothing was offered, the path was
// refused ("-D" logged) or a result without assignments met a best that had
// them in false-start mode; else 1.
int keep_best_result(int value);
