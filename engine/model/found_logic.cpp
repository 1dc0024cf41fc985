/*
 * Collects the logics that traces find, drops repeats and hands them back in a chosen order; it
 * also tracks the best result of a chaotic search pass. Everything travels through global
 * variables: a record is copied out of the trace globals, and loading copies it back into them.
 * The order is a list of pointers into the record array, so it has to be built again after records
 * are added and before they are loaded by index. The best result is kept apart from the records
 * and needs its own reset before a pass.
 */
#include "engine/model/found_logic.h"

#include <cstring>

#include "engine/gui_api.h"
#include "engine/model/engine_state.h"
#include "engine/model/paths.h"
#include "engine/model/perms.h"
#include "engine/model/trace_settings.h"

FoundLogic g_found_logic[FOUND_LOGIC_MAX];
int g_found_count;
FoundLogic* g_found_order[FOUND_LOGIC_MAX];
int g_found_order_count;

int g_trace_start_can;
int g_trace_node;
int g_trace_val_a;
int g_trace_val_b;
int g_trace_value;
int g_trace_length;
int g_trace_count;

int16_t g_chaos_truths[CHAOS_TRUTHS_MAX];
int g_chaos_start;
int g_chaos_len;

int16_t g_best_result[7] = {0, 0, BEST_LENGTH_NONE, 0, 0, 0, 0};
CanSet g_best_elim_cans, g_best_assign_cans;
CanSet g_all_elim_cans, g_all_assign_cans;

namespace {
const EngineState kState{g_all_assign_cans, g_all_elim_cans,   g_best_assign_cans, g_best_elim_cans,
                          g_best_result,     g_chaos_len,       g_chaos_start,      g_chaos_truths,
                          g_found_count,     g_found_logic,     g_found_order,      g_found_order_count,
                          g_trace_count,     g_trace_length,    g_trace_node,       g_trace_start_can,
                          g_trace_val_a,     g_trace_val_b,     g_trace_value};

bool same_words(const CanSet& a, const CanSet& b) {
  for (int i = 0; i < g_can_words; i++)
    if (a.w[i] != b.w[i]) return false;
  return true;
}

// The duplicate test of the store.
bool same_logic(const FoundLogic& a, const FoundLogic& b) {
  if (a.length != b.length || a.count != b.count || a.false_start != b.false_start) return false;
  // Only the cans of the start kind are compared. Two logics with different truth sets but equal
  // length, count and cans therefore count as the same, and the one stored first stays.
  return a.false_start == 0 ? same_words(a.true_cans, b.true_cans) : same_words(a.false_cans, b.false_cans);
}

// The start can of a record as a candidate, -1 when it is not a can.
int start_candidate(const FoundLogic& r) {
  if (r.start_can < 0 || r.start_can >= NCANDS) return -1;
  return g_can_cand[r.start_can];
}

// The filter of the order: f equal to the candidate, or, negative, the
// complement of the candidate's digit.
bool passes_filter(int16_t f, int cand) {
  if (cand < 0) return false;
  // ~f turns -1 to -9 into digits 0 to 8. With f = -5 the digit is 4, so candidate 13 passes, as
  // 13 % 9 is 4.
  if (f < 0) return cand % 9 == ~f;
  return cand == f;
}
}  // namespace

int add_found_logic(int length, int value) {
  if (length >= FOUND_SETS_MAX || length < 0) return 0;
  // A full store takes nothing: the record after the last one does not exist.
  if (g_found_count >= FOUND_LOGIC_MAX) return 1;
  // The record is built in the first slot past the counted ones. It joins the store only when
  // g_found_count goes up, so a duplicate is left there and overwritten by the next call.
  FoundLogic& r = g_found_logic[g_found_count];
  std::memset(&r, 0, sizeof r);
  std::memcpy(r.sets, g_trace_truths, sizeof(int16_t) * size_t(length));
  r.value = static_cast<int16_t>(value);
  r.picked = 0;
  r.length = static_cast<int16_t>(length);
  r.false_start = static_cast<int8_t>(g_trace_false);
  r.results = static_cast<int8_t>(g_trace_target);
  r.start_can = static_cast<int16_t>(g_trace_start_can);
  r.node = static_cast<int16_t>(g_trace_node);
  r.value_a = static_cast<int16_t>(g_trace_val_a);
  r.value_b = static_cast<int16_t>(g_trace_val_b);
  r.count = g_trace_count;
  r.true_cans = g_trace_true_cans;
  r.false_cans = g_trace_false_cans;
  for (int i = 0; i < g_found_count; i++)
    if (same_logic(g_found_logic[i], r)) return 1;
  g_found_count++;
  return 1;
}

int found_logic_exists(const FoundLogic& record) {
  for (int i = 0; i < g_found_count; i++)
    if (same_logic(g_found_logic[i], record)) return 1;
  return 0;
}

void order_found_logic() {
  for (int i = 0; i < g_found_count; i++) g_found_logic[i].picked = 0;
  g_found_order_count = 0;
  const int flags = g_trace_flags;
  // Each round takes at most one record from each group, the shortest not yet picked, with the
  // single-result record first. With both groups enabled and no filter, singles of length 5 and 3
  // and one other of length 4 give the order 3, 4, 5. The loop also ends when a round finds
  // nothing.
  for (;;) {
    FoundLogic* single = nullptr;  // (a): one result
    FoundLogic* multi = nullptr;   // (b): other result counts
    for (int i = 0; i < g_found_count; i++) {
      FoundLogic& r = g_found_logic[i];
      if (r.picked) continue;
      const int cand = start_candidate(r);
      if (r.results == 1 && (flags & 0x40)) {
        const bool ok = !(flags & 0x80) || passes_filter(g_trace_limits.select_n, cand);
        if (!ok) continue;  // not considered for (b) either
        if (!single || r.length < single->length) single = &r;
        continue;
      }
      // Single-result records get here only when 0x40 is clear, and the next test then keeps them
      // out of the order.
      if (flags & 0x40 && (flags & 0x80) && !passes_filter(g_trace_limits.select_n, cand)) continue;
      if (r.results != 1 && (flags & 0x100)) {
        if ((flags & 0x200) && !passes_filter(g_trace_limits.select_1, cand)) continue;
        if (!multi || r.length < multi->length) multi = &r;
      }
    }
    if (!single && !multi) break;
    for (FoundLogic* r : {single, multi}) {
      if (!r || g_found_order_count >= FOUND_LOGIC_MAX) continue;
      r->picked = 1;
      g_found_order[g_found_order_count++] = r;
    }
    // A round adds up to two entries: from 98 one more round can reach 100, the size of
    // g_found_order, while 99 or more ends the loop.
    if (g_found_order_count > FOUND_ORDER_STOP) break;
  }
}

FoundLogic* load_found_logic(int index) {
  if (index < 0 || index >= g_found_order_count) return nullptr;
  FoundLogic* r = g_found_order[index];
  g_trace_target = r->results;
  g_trace_start_can = r->start_can;
  g_trace_false = r->false_start;
  g_trace_node = r->node;
  g_trace_val_b = r->value_b;
  g_trace_value = r->value;
  g_trace_val_a = r->value_a;
  g_trace_length = r->length;
  // Only the first length entries are replaced; the rest of g_trace_truths keeps its earlier
  // content, so readers must stop at g_trace_length.
  std::memcpy(g_trace_truths, r->sets, sizeof(int16_t) * size_t(r->length));
  g_trace_true_cans = r->true_cans;
  g_trace_false_cans = r->false_cans;
  return r;
}

void clear_found_logic() {
  g_found_count = 0;
  g_found_order_count = 0;
}

void reset_best_result() {
  static constexpr int16_t kNone[7] = {0, 0, BEST_LENGTH_NONE, 0, 0, 0, 0};
  std::memcpy(g_best_result, kNone, sizeof kNone);
  can_clear(g_best_elim_cans);
  can_clear(g_best_assign_cans);
  can_clear(g_all_elim_cans);
  can_clear(g_all_assign_cans);
}

int keep_best_result(int value) {
  if (g_step_assigns == 0 && g_step_elims == 0) return 0;
  const int kind = g_step_assigns ? g_trace_false : 0;
  const int length = g_chaos_len;
  if (g_chaos_start < 0 || length <= 0 || g_chaos_start + length > CHAOS_TRUTHS_MAX) return 0;
  // The offered result's statistics: storing the path may evaluate it, which
  // overwrites the level statistics.
  const CanSet elim_cans = g_int_elim_cans, assign_cans = g_perm_and;
  const int step_assigns = g_step_assigns;
  if (add_path(g_chaos_truths + g_chaos_start, nullptr, length, 0, 1) != ADD_STORED) {
    log_text("-D", 3);
    return 0;
  }
  const int elims = count_cans(elim_cans);
  const int assigns = count_cans(assign_cans);
  // The unions take in every result whose path was stored, before the comparison with the best, so
  // a result too long to win still adds its cans.
  for (int i = 0; i < g_can_words; i++) {
    g_all_elim_cans.w[i] |= elim_cans.w[i];
    g_all_assign_cans.w[i] |= assign_cans.w[i];
  }
  const int best_length = g_best_result[BEST_LENGTH];
  // The rule of a shorter result (and of every result in false-start mode).
  auto shorter_rule = [&](bool& best) {
    if (g_trace_false == 0) {
      best = true;
      return true;
    }
    // A result without assignments does not replace a best that had them.
    if (step_assigns < g_best_result[BEST_KIND]) return false;
    best = true;
    return true;
  };
  bool best = false;
  if (length < best_length) {
    if (!shorter_rule(best)) return 0;
  } else if (length >= best_length + 2) {
    // A result two or more sets longer than the best cannot win. With a best of 10, length 9 goes
    // to the shorter rule, 10 and 11 are weighed below, and 12 returns here.
    return 1;
  } else if (g_trace_false == 0) {
    // At equal length or one set more, a result has to bring more eliminations and no fewer
    // assignments to replace the best.
    best = assigns >= g_best_result[BEST_ASSIGNS] && elims > g_best_result[BEST_ELIMS];
  } else if (!shorter_rule(best)) {
    return 0;
  }
  if (best) {
    g_best_result[BEST_LENGTH] = static_cast<int16_t>(length);
    g_best_result[BEST_ELIMS] = static_cast<int16_t>(elims);
    g_best_result[BEST_ASSIGNS] = static_cast<int16_t>(assigns);
    // Only the index is kept, not the sets, so this part of g_chaos_truths has to stay unchanged
    // for as long as the best is in use.
    g_best_result[BEST_START] = static_cast<int16_t>(g_chaos_start);
    g_best_result[BEST_TRACE] = static_cast<int16_t>(g_trace_value);
    g_best_result[BEST_VALUE] = static_cast<int16_t>(value);
    g_best_result[BEST_KIND] = static_cast<int16_t>(kind);
    g_best_elim_cans = elim_cans;
    g_best_assign_cans = assign_cans;
  }
  return 1;
}
