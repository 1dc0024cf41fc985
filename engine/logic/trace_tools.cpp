/*
 * Searches for eliminations and assignments by assuming a start, expanding sets one at a time into
 * a ring of permutations and watching what is left. A node trace succeeds when no permutation
 * survives, a set trace when the survivors give an elimination or assignment. Successes are kept
 * as records, then retraced from their stored sets, shortened by leaving out sets that are not
 * needed, and compared for the best. The stages pass data through globals: a new trace overwrites
 * the step counts, set order and ring, so callers use or copy them first. g_stop is polled between
 * steps.
 */
#include "engine/logic/trace_tools.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/gui_api.h"
#include "engine/model/cans.h"
#include "engine/model/clocks.h"
#include "engine/model/engine_state.h"
#include "engine/model/found_logic.h"
#include "engine/model/grid.h"
#include "engine/model/grid_eval.h"
#include "engine/model/hooks.h"
#include "engine/model/notation.h"
#include "engine/model/paths.h"
#include "engine/model/perms.h"
#include "engine/model/protocol.h"
#include "engine/model/trace_settings.h"

// With -1 retrace_pass works through the whole ordered list; from 0 up it is the one index that is
// retraced.
int8_t g_retrace_start = -1;
char g_chaos_long_line[128];

namespace {

// Skip mask of the traces' set choice: empty, expanded, skipped by the search.
constexpr int TRACE_SKIP = 0x13;
constexpr uint8_t SET_SKIPPED = 0x10;
// Logic-mode bits of a set trace: start from the sets of the swap pair, or
// only flag them.
constexpr uint32_t MODE_SWAP_START = 0x10000;
// When both swap bits are set this one wins: set_trace then marks the start sets and does not
// expand them itself.
constexpr uint32_t MODE_SWAP_FLAG = 0x20000;
constexpr int NODE_PERMS_MAX = 500000;   // a node trace's step outside the scans
// Bounds the permutations of a single step in run_chain, not their running total.
constexpr int REDUCE_PERMS_MAX = 3500000;
constexpr int REDUCE_PROGRESS_MS = 1500;
constexpr int KEY_ESCAPE = 27;
constexpr int GRAPH_COLOUR_HIT = 0x3070c0;
constexpr int GRAPH_COLOUR_MISS = 0x909090;

// The length bound of trace flag 0x80000: the shortest success so far.
int s_length_bound = BEST_LENGTH_NONE;
// The chain of the best retrace of the record being retraced.
int16_t s_retrace_order[NSETS];
// Written only when retrace succeeds. After a failure it still describes an earlier record, so
// reduce_set_path may run only after a retrace that returned 0.
int s_retrace_count;
// Next free entry of g_chaos_truths in this pass.
int s_chaos_next;
// The start of the running trace: its can, and whether it is a node trace
// (a contradiction is its result) taken as false.
int s_start_can = -1;
bool s_node_trace;

const EngineState kState{g_chaos_long_line, g_retrace_start, s_chaos_next, s_length_bound, s_node_trace,
                          s_retrace_count,   s_retrace_order, s_start_can};

// The divisor falls back to 1 while g_ticks_per_ms is 0, which avoids a division by zero; the
// result is then in raw ticks.
uint64_t trace_ms() { return trace_clock_ticks() / (g_ticks_per_ms ? g_ticks_per_ms : 1); }

// Rejects -1 too, which is how callers say that there is no extra can.
bool can_number_ok(int can) { return can >= 0 && can < g_inode && can < MAX_CANS; }

// A contradiction's result: the start can is eliminated (taken as true) or
// assigned (taken as false); nothing else is known.
void contradiction_stats() {
  can_clear(g_int_elim_cans);
  can_clear(g_perm_and);
  can_clear(g_perm_or);
  // A set trace adds nothing here, so both counts below come out as 0 and an empty ring never
  // looks like a result of a set.
  if (s_node_trace && can_number_ok(s_start_can)) can_add(g_trace_false ? g_perm_and : g_int_elim_cans, s_start_can);
  g_step_elims = count_cans(g_int_elim_cans);
  g_step_assigns = count_cans(g_perm_and);
}

// Drops the state of the previous trace, including its start cans and set order, and restarts the
// clock that the time limit is measured against. Anything a caller still needs from the last trace
// must be copied before this runs.
void begin_trace() {
  g_perm_wrap = 0;
  reset_expansion(SET_SKIPPED);
  clear_step_records();
  g_expanded_count = 0;
  g_trace_length = 0;
  g_trace_count = 0;
  can_clear(g_trace_true_cans);
  can_clear(g_trace_false_cans);
  trace_clock_start();
}

// Book-keeping of an expanded set.
void note_set(int s) {
  // Bit 2 is part of TRACE_SKIP, so an expanded set is not offered again by the set choice.
  g_set_done[s] |= 2;
  if (g_expanded_count < NSETS) g_expanded_order[g_expanded_count++] = static_cast<int16_t>(s);
  if (g_trace_length < NSETS) g_trace_truths[g_trace_length++] = static_cast<int16_t>(s);
  // Despite its name this is the largest permutation count after a step so far, not a number of
  // traces.
  g_trace_count = std::max(g_trace_count, g_step_perms);
}

void step_results(bool record) {
  if (g_step_perms == 0)
    contradiction_stats();
  else
    count_step_results(0);
  if (record) record_step_results();
}

// One step: the cheapest set expanded. -1 none left, 1 failed, 0 done.
int trace_step(bool record) {
  const int s = pick_next_set(TRACE_SKIP, g_trace_tie_mode & 3);
  if (s < 0) return -1;
  // A failed expansion returns before note_set, so the set order lists only sets that were really
  // expanded.
  if (expand_perms(s)) return 1;
  note_set(s);
  step_results(record);
  return 0;
}

// Combines length and peak size in one number, lower being better: 12 steps with a peak of 350
// permutations score 12 + 3 = 15. The cap of 254 keeps the score within the uint8_t entries of
// g_trace_scores.
int trace_score(int steps) { return std::min(254, steps + g_trace_count / 100); }

// A node trace from can `cand`, with `extra` (a can, or -1) assumed true in
// addition.
int node_trace(int cand, int extra, int mode, int flags) {
  // Runs before the start is checked, so even a refused candidate leaves cleared trace state
  // behind and not that of the previous trace.
  begin_trace();
  const int can = cand >= 0 && cand < NCANDS ? g_can_index[cand] : NO_CAN;
  g_trace_node = cand;
  // 0 marks a node trace and 1 a set trace; the kept records carry the same distinction in
  // value_b, which decides how their node number is read.
  g_trace_val_b = 0;
  s_node_trace = true;
  if (!can_number_ok(can) || !cube_open(g_cube[cand])) {
    s_start_can = -1;
    g_trace_val_a = 0;
    if (!(flags & TRACE_QUIET)) log_text("!", 3);
    return '!';
  }
  // Both bits are needed for a false start. With only one of them set the candidate is still
  // assumed true.
  const bool false_start = (g_trace_flags & 0x18000) == 0x18000;
  g_trace_false = false_start ? 1 : 0;
  g_trace_start_can = s_start_can = can;
  can_add(false_start ? g_trace_false_cans : g_trace_true_cans, can);
  CanSet& seed = g_perms[g_perm_head];
  can_clear(seed);
  can_add(g_expanded_cans, can);
  // The start can counts as expanded either way, but only a true start is put into the
  // permutation. A false start therefore begins with a permutation that lacks the can while the
  // can is already decided.
  if (!false_start) can_add(seed, can);
  if (can_number_ok(extra)) {
    can_add(g_expanded_cans, extra);
    can_add(seed, extra);
  }
  // The seed was written into the slot at the head; moving the head on is what makes it part of
  // the ring.
  g_perm_head = perm_next(g_perm_head);

  const bool record = (flags & (TRACE_RECORD | TRACE_RECORD_NODE)) != 0;
  const int tf = g_trace_flags;
  int steps = 0, rc;
  // The stop flag and the limits on time and length are tested before a step, the contradiction
  // and the permutation limits after it. A contradiction is tested first, so it counts even in the
  // last step the limits allow.
  for (;;) {
    if (g_stop) {
      rc = 'X';
      break;
    }
    if ((tf & 1) && trace_ms() > g_trace_limits.max_ms) {
      rc = 't';
      break;
    }
    if ((tf & 2) && steps >= g_trace_limits.max_length) {
      rc = TRACE_LENGTH_LIMIT;
      break;
    }
    if ((tf & 0x80000) && steps >= s_length_bound) {
      rc = TRACE_BEST_LIMIT;
      break;
    }
    const int r = trace_step(record);
    if (r != 0) {
      rc = r < 0 ? '[' : '!';
      break;
    }
    steps++;
    if (g_step_perms == 0) {
      rc = TRACE_CONTRADICTION;
      break;
    }
    // The scan and graph modes are exempt from this cap; for them only the optional limit of flag
    // 4 applies here.
    if (mode != TRACE_SCAN && mode != TRACE_GRAPH && g_step_perms > NODE_PERMS_MAX) {
      rc = '!';
      break;
    }
    if ((tf & 4) && static_cast<uint32_t>(g_step_perms) > g_trace_limits.max_perms) {
      rc = TRACE_PERM_LIMIT;
      break;
    }
  }
  // Set on every way out of the loop, and it includes the step that made the contradiction: one
  // found by the third set gives 3. marks_node compares these lengths.
  g_trace_val_a = steps;
  if (rc == TRACE_CONTRADICTION) {
    g_trace_target = 1;
    const int score = trace_score(steps);
    g_trace_scores[cand] = static_cast<uint8_t>(score);
    g_trace_value = score;
    // The bound is tested before a step, so a later trace can still succeed with the same length:
    // with a bound of 12 it may take its twelfth step, but not a thirteenth.
    if ((tf & 0x80000) && steps < s_length_bound) s_length_bound = steps;
    if (mode == TRACE_SCAN && !(flags & 0x160000))
      log_printf(1, "\n%s (%d) p%d", can_text(cand, 0), steps, g_trace_count);
  } else if (rc > TRACE_BEST_LIMIT && !(flags & TRACE_QUIET)) {
    log_printf(3, "%c", rc);
  }
  return rc;
}

// A set trace from `set` (or the swap pair's sets), with `extra` (a can, or
// -1) assumed true in addition.
int set_trace(int set, int extra, int flags) {
  begin_trace();
  s_node_trace = false;
  s_start_can = -1;
  g_trace_false = 0;
  g_trace_node = set;
  g_trace_val_b = 1;
  g_trace_val_a = 0;
  if (g_stop) return 'X';
  int starts[NCSETS];
  int nstarts = 0;
  const uint32_t mode = g_logic_mode;
  // In the swap modes the start sets come from g_swap_truths and the set argument serves only as
  // the trace's node number.
  if (mode & (MODE_SWAP_START | MODE_SWAP_FLAG)) {
    for (int s = 0; s < NCSETS; s++)
      if (setbits_test(g_swap_truths, s) && g_set_can_count[s] > 0) starts[nstarts++] = s;
  } else if (set >= 0 && set < NCSETS && g_set_can_count[set] > 0) {
    starts[nstarts++] = set;
  }
  if (nstarts == 0) return ']';
  // The start cans are the union over all start sets. marks_set reads them back to leave these
  // cans out of its trials.
  for (int i = 0; i < nstarts; i++)
    for (int w = 0; w < g_can_words; w++) g_trace_true_cans.w[w] |= g_set_cans[starts[i]].w[w];
  g_trace_start_can = next_can_bit(g_trace_true_cans, 0);

  start_empty_perm(1);
  if (can_number_ok(extra)) {
    // The ring holds just the one empty permutation at this point, so adding the can here makes it
    // part of whatever is expanded later.
    can_add(g_perms[g_perm_level], extra);
    can_add(g_expanded_cans, extra);
  }
  const bool record = (flags & TRACE_RECORD) != 0;
  const int tf = g_trace_flags;
  int steps = 0, rc = 0;
  bool hit = false;
  // Whether the last step reached a result: 0 go on, else the result code.
  auto after_step = [&]() -> int {
    // An empty ring is the goal of a node trace but a failure here, because with no permutation
    // left there is nothing to read a result from.
    if (g_step_perms == 0) return '!';
    if (g_step_elims || g_step_assigns) {
      // Only the first hit is checked for size: 20 eliminations are accepted, 21 end the trace
      // with '$'.
      if (!hit && g_step_elims > 20) {
        log_text("$", 3);
        return '$';
      }
      hit = true;
      // Without recording the first hit ends the trace, even if the step is above the permutation
      // limit tested below. With recording the trace goes on so that the later steps are stored
      // too.
      if (!record) return -1;  // reached
    }
    if ((tf & 4) && static_cast<uint32_t>(g_step_perms) > g_trace_limits.max_perms) return '>';
    return 0;
  };
  if (mode & MODE_SWAP_FLAG) {
    // No set is expanded in this mode before the loop below, so steps starts at 0 and
    // pick_next_set chooses the first set as well.
    for (int i = 0; i < nstarts; i++) g_set_done[starts[i]] |= 0x20;
  } else {
    // Start sets are expanded in index order, and the loop ends early once one of them brings a
    // result or a failure.
    for (int i = 0; i < nstarts && rc == 0; i++) {
      if (expand_perms(starts[i])) {
        rc = '!';
        break;
      }
      note_set(starts[i]);
      step_results(record);
      steps++;
      rc = after_step();
    }
  }
  while (rc == 0) {
    if (g_stop) {
      rc = 'X';
      break;
    }
    if ((tf & 1) && trace_ms() > g_trace_limits.max_ms) {
      log_text("*", 3);
      rc = '*';
      break;
    }
    if ((tf & 2) && steps >= g_trace_limits.max_length) {
      rc = '+';
      break;
    }
    if ((tf & 0x80000) && steps >= s_length_bound) {
      rc = '-';
      break;
    }
    const int r = trace_step(record);
    if (r != 0) {
      rc = r < 0 ? ']' : '!';
      break;
    }
    steps++;
    rc = after_step();
  }
  // Running out of sets is a success if a recorded trace had a hit on the way. Stopping at a limit
  // stays a failure even after a hit.
  if (rc == -1 || (rc == ']' && hit)) rc = 0;
  g_trace_val_a = steps;
  if (rc == 0) {
    if (record && g_step_perms > 0) count_step_results(0);
    g_trace_target = g_step_elims + g_step_assigns;
    g_trace_value = trace_score(steps);
    if ((tf & 0x80000) && steps < s_length_bound) s_length_bound = steps;
  }
  return rc;
}

// The node filter's selection: a candidate, or ~d for every candidate of digit d.
bool selected_node(int cand) {
  const int f = g_trace_limits.select_1;
  // Negative values select a digit: -3 gives ~f = 2, which matches the candidates with cand % 9 ==
  // 2, those of digit 3.
  return f < 0 ? cand % 9 == ~f : cand == f;
}

// The cube's candidate marks cleared.
void clear_marks() {
  for (int c = 0; c < NCANDS; c++) g_cube[c] = static_cast<uint8_t>(g_cube[c] & ~CUBE_CAND_MARK);
}

const char* record_name(const FoundLogic& r) {
  return r.value_b == 0 ? can_text(r.node, 0) : set_name(static_cast<uint32_t>(r.node));
}

// Seeds the ring from the record's start: a node logic one permutation, a set
// logic one permutation per start can.
void seed_record(const FoundLogic& r) {
  g_perm_wrap = 0;
  reset_expansion(SET_SKIPPED);
  // For a false start the cans are marked as expanded but left out of the permutation, matching
  // what node_trace does, so that a replay begins from the same state.
  const CanSet& start = r.false_start ? r.false_cans : r.true_cans;
  if (r.value_b == 0) {
    CanSet& p = g_perms[g_perm_head];
    can_clear(p);
    for (int k = next_can_bit(start, 0); k >= 0; k = next_can_bit(start, k + 1)) {
      can_add(g_expanded_cans, k);
      if (!r.false_start) can_add(p, k);
    }
    g_perm_head = perm_next(g_perm_head);
  } else {
    // A start set of three cans gives three permutations, one for each way to fill the set.
    for (int k = next_can_bit(start, 0); k >= 0; k = next_can_bit(start, k + 1)) add_seed_perm(k, 1);
  }
}

// Expands a chain from the record's start: 1 it gives the record's result,
// 0 it does not, or a letter ('X' stopped, '*' time, '!' too many
// permutations or the ring full, '>' permutation limit).
int run_chain(const FoundLogic& r, const int16_t* chain, int n, long& total) {
  seed_record(r);
  s_node_trace = r.value_b == 0;
  s_start_can = r.start_can;
  CanSet keep;
  for (int i = 0; i < CAN_WORDS; i++) keep.w[i] = ~0u;
  for (int i = 0; i < n; i++) {
    // Equal level and head mean that the ring is empty. The remaining sets are not needed then,
    // and expanding from an empty ring would add nothing.
    if (g_perm_level == g_perm_head) break;  // contradiction
    const int rc = expand_cand_set(g_set_cans[chain[i]], keep);
    if (rc == 'Z') return 'X';
    if (rc == '*') return '*';
    if (rc != 0) {
      log_text("BAD!!\n", 3);
      return '!';
    }
    // The caller passes the same total to every run of one reduction, so it grows over all trials
    // and not just over this chain.
    total += g_step_perms;
    if (g_step_perms > REDUCE_PERMS_MAX) return '!';
    if ((g_trace_flags & 0x20) && total > long(g_trace_limits.retrace_max_kperms) * 1000) return '>';
  }
  if (s_node_trace) {
    // The whole chain was expanded and permutations are left, so the contradiction of the node
    // logic was not reached.
    if (g_perm_level != g_perm_head) return 0;
    contradiction_stats();
    return 1;
  }
  if (g_perm_level == g_perm_head) return 0;
  count_step_results(0);
  // Eliminations and assignments are counted together: a record with 3 results needs at least 3
  // again, and one with 0 still needs 1.
  return g_step_elims + g_step_assigns >= std::max(1, int(r.results)) ? 1 : 0;
}

void set_list_text(char* out, size_t size, const int16_t* chain, int n) {
  size_t len = 0;
  out[0] = 0;
  for (int i = 0; i < n; i++) {
    int w = std::snprintf(out + len, size - len, i ? " %s" : "%s", set_name(static_cast<uint32_t>(chain[i])));
    // snprintf returns the length it wanted, so this detects a name that did not fit. The text
    // stays terminated but may end in a cut name.
    if (w < 0 || len + size_t(w) >= size) break;
    len += size_t(w);
  }
}

// The node traces of a pass; each success kept.
void node_pass() {
  for (int k = 0; k < g_inode && k < MAX_CANS; k++) {
    const int cand = g_can_cand[k];
    if (cand < 0 || !cube_open(g_cube[cand]) || !node_passes_filter(cand)) continue;
    if (g_stop) return;
    const int rc = trace_node(cand, TRACE_SCAN, 0);
    // Tested again after the trace, because a trace that was interrupted must not be kept.
    if (g_stop) return;
    if (rc == TRACE_CONTRADICTION) {
      add_found_logic(g_trace_length, g_trace_value);
      if (g_found_count >= FOUND_LOGIC_MAX) return;
    }
  }
}

// The set traces of a pass over from..to; each success printed and kept.
void set_pass(int from, int to) {
  const bool skip_singles = (g_logic_mode & MODE_IGNORE_SINGLES) != 0;
  for (int s = from; s <= to; s++) {
    if (g_set_done[s] & SET_SKIPPED || g_set_can_count[s] == 0) continue;
    if (skip_singles && g_set_can_count[s] <= 1) continue;
    if (g_stop) return;
    const int rc = trace_set(s, 0);
    if (g_stop) return;
    char line[TRACE_LINE_SIZE];
    // Failed traces are printed as well, with their letter. The line is built from the globals of
    // the trace just run, so it has to come before the next one.
    trace_set_line(line, rc);
    if (rc == 0) {
      add_found_logic(g_trace_length, g_trace_value);
      if (g_found_count >= FOUND_LOGIC_MAX) return;
    }
  }
}

// The retrace of the kept results, their reduction and the best result.
void retrace_pass() {
  // Builds the order that the index i refers to here, in retrace and in reduce_set_path, so it
  // must run before them.
  order_found_logic();
  for (int i = 0; i < g_found_order_count; i++) {
    if (g_retrace_start >= 0 && i != g_retrace_start) continue;
    const int rc = retrace(i, g_found_order[i]->length);
    if (g_stop || rc == 'X') return;
    if (rc != 0) continue;
    const FoundLogic& r = *g_found_order[i];
    const int starts = count_cans(r.false_start ? r.false_cans : r.true_cans);
    const int tries = g_trace_seed_mode == 3 ? std::max(1, starts) : 1;
    for (int t = 0; t < tries; t++) {
      const int red = reduce_set_path(i, t);
      if (g_stop || red == 'X') return;
      // A blank is returned only when the chain became shorter and was stored in g_chaos_truths.
      // An unchanged chain returns 0 and does not enter the comparison.
      if (red == ' ') keep_best_result(i);
    }
  }
  // The result marks from the retraced results.
  clear_result_marks();
  for (int k = 0; k < g_inode && k < MAX_CANS; k++) {
    const int cand = g_can_cand[k];
    if (cand < 0) continue;
    if (can_has(g_all_assign_cans, k)) g_result_marks[cand] |= 4;
    if (can_has(g_all_elim_cans, k)) g_result_marks[cand] |= 1;
  }
}

}  // namespace

// ---- Entry ----------------------------------------------------------------------------------

int start_chaos() {
  g_logic_mode.update([](uint32_t m) { return (m & ~static_cast<uint32_t>(MODE_EDIT_MASK)) | MODE_TRUTHS; });
  g_perm_wrap = 0;
  reset_expansion(0);
  clear_trace_scores();
  clear_found_logic();
  reset_best_result();
  s_length_bound = BEST_LENGTH_NONE;
  // Done after reset_expansion and before the search, so that the passes find the empty sets
  // already flagged.
  for (int s = 0; s < NSETS; s++)
    if (g_set_can_count[s] == 0) g_set_done[s] |= SET_SKIPPED;
  begin_user_operation();
  if (g_trace_kind & 2) reset_edit_buffer();
  // This flag searches every set from 0 to NCSETS - 1 and ignores the range in the limits.
  if (g_trace_flags & 0x20000)
    chaos_search(0, NCSETS - 1, 1);
  else
    chaos_search(g_trace_limits.range_start, g_trace_limits.range_end, 1);
  g_stop = 1;
  return 1;
}

// Bit 1 of g_trace_kind runs the search and bit 2 the retrace, so kind 3 does both, while 5 and 7
// replace the search by the marks and the graph scan. Returns g_stop, which is also nonzero when
// the puzzle turns out to be solved.
int chaos_search(int from, int to, int passes) {
  from = std::clamp(from, 0, NCSETS - 1);
  to = std::clamp(to, 0, NCSETS - 1);
  for (int pass = 0; pass < passes; pass++) {
    // The best result, the chain storage and the length bound start afresh in each pass, so passes
    // do not compete with one another.
    reset_best_result();
    s_chaos_next = 0;
    s_length_bound = BEST_LENGTH_NONE;
    log_printf(5, "\nChaos %02d.%03d.%d", g_placed_count, g_inode, g_trace_option);
    if (g_trace_kind & 1) {
      make_vset();
      // Kind 7 has the retrace bit set too, but returns here and never reaches the retrace.
      if (g_trace_kind == 7) {
        scan_node_set_paths(from, to);
        if (g_stop) log_text("done\n", 1);
        return g_stop;
      }
      clear_found_logic();
      if (g_trace_flags & 0x2000) {
        if (g_trace_kind == 5)
          marks_node();
        else
          node_pass();
      } else {
        if (g_trace_kind == 5)
          marks_set(from);
        else
          set_pass(from, to);
      }
      if (g_stop) {
        log_text("done\n", 1);
        return g_stop;
      }
    }
    if (g_trace_kind & 2) {
      retrace_pass();
      if (g_stop) {
        log_text("done\n", 1);
        return g_stop;
      }
    }
    if (chaos_line()) {
      // Nothing is left to search: the search ends, the program goes on.
      log_text("puzzle solved\n", 1);
      log_text("done\n", 1);
      g_stop = 1;
      return g_stop;
    }
  }
  log_text("done\n", 1);
  return g_stop;
}

// ---- Traces --------------------------------------------------------------------------------

int trace_node(int cand, int mode, int flags) { return node_trace(cand, -1, mode, flags); }

int trace_set(int set, int flags) { return set_trace(set, -1, flags); }

void trace_set_line(char (&text)[TRACE_LINE_SIZE], int letter) {
  const int set = g_trace_node;
  const char* name = g_trace_false ? link_name(static_cast<uint32_t>(set)) : set_name(static_cast<uint32_t>(set));
  // A letter means failure and gives a short line with the step count; 0 gives the results, the
  // two can lists and the peak permutation count.
  if (letter) {
    std::snprintf(text, sizeof text, "%s %c%3d\n", name, letter, g_trace_val_a);
    log_text(text, 2);
    return;
  }
  std::snprintf(text, sizeof text, "%s %2d.%-3d ", name, g_step_elims, g_step_assigns);
  add_can_list(text, sizeof text, 'a', g_step_elims, g_int_elim_cans);
  add_can_list(text, sizeof text, 'p', g_step_assigns, g_perm_and);
  const size_t len = std::strlen(text);
  std::snprintf(text + len, sizeof text - len, "%d\n", g_trace_count);
  log_text(text, 1);
}

// Expands the first count sets of a kept record again from its start cans and remembers the set
// order of the best seed for reduce_set_path. Returns 0 if at least one seed gave a result, else a
// letter.
int retrace(int start, int count) {
  const FoundLogic* r = load_found_logic(start);
  if (!r) {
    log_text("Trace(!)>\n", 5);
    return '!';
  }
  count = std::clamp(count, 0, int(r->length));
  const int starts = count_cans(r->false_start ? r->false_cans : r->true_cans);
  const int mode = g_trace_seed_mode;
  // Mode 0 seeds every start can at once, 1 the first, others each in turn.
  const int last = mode == 0 || mode == 1 ? 0 : std::max(0, starts - 1);
  int best_len = 0;
  long best_score = 0;
  bool have = false;
  int last_rc = '!';
  for (int seed = 0; seed <= last; seed++) {
    if (g_stop) return 'X';
    s_node_trace = r->value_b == 0;
    s_start_can = r->start_can;
    int rc = expand_truths(count, seed);
    if (g_stop) return 'X';
    bool ok;
    if (s_node_trace) {
      ok = rc == 0;
    } else {
      // A set logic is judged the other way round from a node logic: it needs '!' from the
      // expansion, permutations still in the ring and at least one elimination or assignment. The
      // code is then set to 0 so that the log shows a blank.
      ok = rc == '!' && g_perm_level != g_perm_head;
      if (ok) {
        count_step_results(0);
        ok = g_step_elims + g_step_assigns > 0;
      }
      if (ok) rc = 0;
    }
    const int length = g_expanded_count;
    log_printf(5, "\n%s%c %3d%c%-3d %d%c", record_name(*r), mode == 0 ? 'x' : static_cast<char>('0' + seed % 10),
               r->results, r->false_start ? ':' : '.', length, g_max_step_perms, rc ? rc : ' ');
    if (!ok) {
      last_rc = rc ? rc : '!';
      continue;
    }
    // The lowest score wins. For length 8 and a peak of 50 it is 8 by default, 50 with the first
    // flag and 400 with the second, which overrides the first.
    long score = length;
    if (g_trace_flags & 0x20000000) score = g_max_step_perms;
    if (g_trace_flags & 0x40000000) score = long(length) * g_max_step_perms;
    // The strict comparison keeps the earliest seed on a tie.
    if (!have || score < best_score) {
      have = true;
      best_score = score;
      best_len = length;
      // Copied at once, because expanding the next seed overwrites g_expanded_order.
      std::memcpy(s_retrace_order, g_expanded_order, sizeof(int16_t) * size_t(length));
    }
  }
  if (!have) {
    log_printf(5, "Trace(%c)>\n", last_rc);
    return last_rc;
  }
  s_retrace_count = best_len;
  return 0;
}

// Shortens the chain left by retrace greedily: it leaves out one set at a time and keeps the
// shorter chain whenever run_chain still gets the record's result. Returns a blank when a shorter
// chain was stored, 0 when none was found, else the letter of the failure.
int reduce_set_path(int result, int start) {
  if (result < 0 || result >= g_found_order_count) return '!';
  const FoundLogic& r = *g_found_order[result];
  int16_t chain[NSETS];
  int n = s_retrace_count;
  std::memcpy(chain, s_retrace_order, sizeof(int16_t) * size_t(n));
  const int n0 = n;
  trace_clock_start();
  long total = 0;
  int letter = 0;
  auto over_time = [&] { return (g_trace_flags & 8) && trace_ms() > g_trace_limits.retrace_max_ms; };
  int rc = run_chain(r, chain, n, total);
  if (rc == 0) letter = '!';  // the chain does not give its result from this start
  if (rc > 1) letter = rc;
  for (int i = 0; letter == 0 && i < n && n > 1; i++) {
    if (g_stop) {
      letter = 'X';
      break;
    }
    if (over_time()) {
      letter = '*';
      break;
    }
    // A set logic keeps its start sets: the path must carry the assumption.
    if (r.value_b != 0 && can_within(g_set_cans[chain[i]], r.true_cans)) continue;
    // The chain without set i: from A B C D with i = 1 the trial is A C D.
    int16_t trial[NSETS];
    int m = 0;
    for (int j = 0; j < n; j++)
      if (j != i) trial[m++] = chain[j];
    rc = run_chain(r, trial, m, total);
    // Codes above 1 are letters and end the reduction; 0 only means that this set is needed and
    // stays in the chain.
    if (rc > 1) {
      letter = rc;
      break;
    }
    if (rc == 1) {
      std::memcpy(chain, trial, sizeof(int16_t) * size_t(m));
      n = m;
      // The following set has moved into position i, so the index is stepped back to let the
      // loop's increment land on it. Without this one set would be skipped after each removal.
      i--;
    }
    if (trace_ms() > REDUCE_PROGRESS_MS) hook_report_expansion(n);
  }
  if (letter == 0 && (g_trace_flags & 0x10) && n > g_trace_limits.retrace_max_length) letter = '+';
  if (letter == 0) {
    // The statistics of the chain itself for the result.
    rc = run_chain(r, chain, n, total);
    if (rc != 1) letter = rc > 1 ? rc : '!';
  }
  const long ms = long(trace_ms());
  if (letter == 0 && n < n0) {
    // Chains are stored one after another in g_chaos_truths during a pass; one that no longer fits
    // is refused whole and never cut.
    if (s_chaos_next + n > CHAOS_TRUTHS_MAX) {
      letter = '!';
    } else {
      g_chaos_start = s_chaos_next;
      g_chaos_len = n;
      std::memcpy(g_chaos_truths + s_chaos_next, chain, sizeof(int16_t) * size_t(n));
      s_chaos_next += n;
      char sets[FOUND_SETS_MAX * 5];
      set_list_text(sets, sizeof sets, chain, n);
      log_printf(1, "\n%2dset %d:%d %s[%s] t%ld", n, g_step_elims, g_step_assigns, record_name(r), sets, ms);
      letter = ' ';
    }
  }
  // '=' stands for a reduction that ran through without making the chain shorter.
  log_printf(1, "\n%c S=%d L=%d %5ld", letter ? letter : '=', n0, n, ms);
  (void)start;
  return letter;
}

// ---- Marks ----------------------------------------------------------------------------------

void marks_node() {
  // Every way out of the marks functions sets g_trace_kind back to 1, so a marks run happens once
  // and the next run is an ordinary search.
  if (!(g_trace_flags & 0x40)) {
    log_text("\nMarks:Select 1 Node\n", 1);
    g_trace_kind = 1;
    return;
  }
  if (!(g_trace_option & 4)) {
    clear_marks();
    log_text("\nMarks Cleared\n", 1);
    g_trace_kind = 1;
    return;
  }
  const int node = g_trace_limits.select_1;
  // Asks for one more step of gain: from a base of 10 a candidate is marked at 9 steps or fewer,
  // with the flag at 8 or fewer.
  const int need_less = (g_trace_flags & 0x40000) ? 1 : 0;
  if (node_trace(node, -1, TRACE_MARKS, TRACE_QUIET) == TRACE_CONTRADICTION) {
    // The base has to be copied, because each trial trace below overwrites g_trace_val_a.
    const int base = g_trace_val_a;
    for (int k = 0; k < g_inode && k < MAX_CANS && !g_stop; k++) {
      const int cand = g_can_cand[k];
      if (cand == node) continue;
      if (cand < 0 || !cube_open(g_cube[cand])) {
        log_text("Marks:error\n", 3);
        continue;
      }
      // Repeats the trace with one more candidate assumed true. A shorter contradiction shows that
      // this candidate helps, and it gets the mark.
      const int rc = node_trace(node, k, TRACE_MARKS, TRACE_QUIET);
      if (rc != TRACE_CONTRADICTION || g_trace_val_a >= base - need_less) {
        log_text(".", 3);
        continue;
      }
      g_cube[cand] = static_cast<uint8_t>(g_cube[cand] | CUBE_CAND_MARK);
      log_printf(1, "\nP %s s%d <%d>", can_text(cand, 0), g_trace_val_a, g_trace_count);
    }
  } else {
    log_text(".", 3);
  }
  g_trace_kind = 1;
}

void marks_set(int set) {
  // The marks compare traces from one and the same start, so a range of several sets is refused.
  if (g_trace_limits.range_end != g_trace_limits.range_start || (g_trace_flags & 0x20000)) {
    log_text("\nMarks:Use only 1 set\n", 1);
    g_trace_kind = 1;
    return;
  }
  if (g_trace_option <= 3) {
    clear_marks();
    log_text("\nMarks 2 Cleared\n", 1);
    g_trace_kind = 1;
    return;
  }
  const int need_less = (g_trace_flags & 0x40000) ? 1 : 0;
  if (set_trace(set, -1, 0) == 0) {
    const int base = g_trace_val_a;
    // A copy is needed, since the trial traces clear and refill g_trace_true_cans.
    const CanSet own = g_trace_true_cans;
    for (int k = 0; k < g_inode && k < MAX_CANS && !g_stop; k++) {
      const int cand = g_can_cand[k];
      // The set's own cans are its start, so assuming one of them in addition would replace the
      // start and not support it.
      if (can_has(own, k)) continue;
      if (cand < 0 || !cube_open(g_cube[cand])) {
        log_text("Marks:error\n", 3);
        continue;
      }
      const int rc = set_trace(set, k, 0);
      if (rc != 0 || g_trace_val_a >= base - need_less) {
        log_text(".", 3);
        continue;
      }
      g_cube[cand] = static_cast<uint8_t>(g_cube[cand] | CUBE_CAND_MARK);
      log_printf(1, "\nP %s s%d <%d>", can_text(cand, 0), g_trace_val_a, g_trace_count);
    }
  } else {
    log_text(".", 3);
  }
  g_trace_kind = 1;
}

// ---- Scans ----------------------------------------------------------------------------------

bool node_passes_filter(int cand) {
  const int tf = g_trace_flags;
  // The selection applies only when both bits are set; otherwise every candidate passes this test.
  if ((tf & 0x40) && (tf & 0x80) && !selected_node(cand)) return false;
  // Without 0x8000 only candidates that are not their cell's solution digit.
  if (!(tf & 0x8000) && g_solution_count == 1) {
    const int cell = cand / 9;
    // The solution holds digits 1 to 9 while cand % 9 counts from 0: candidate 40 lies in cell 4
    // and has digit 5. The test is made only with a unique solution.
    if (g_solution[cell] == cand % 9 + 1) return false;
  }
  return true;
}

// Finds the open candidate with the shortest contradiction under fixed limits of its own. list
// must have room for the longest trace; without a success the result is -1 and the count 0.
int best_node_trace(int16_t* list, int* count) {
  const int32_t flags = g_trace_flags;
  const TraceLimits limits = g_trace_limits;
  const int bound = s_length_bound;
  // Turns on the time, length and permutation limits and the shrinking length bound, and turns
  // everything else off, so the starts are always assumed true here.
  g_trace_flags = 0x80007;
  g_trace_limits.max_ms = 1000;
  g_trace_limits.max_length = 99;
  g_trace_limits.max_perms = 999;
  s_length_bound = BEST_LENGTH_NONE;
  int best = -1;
  *count = 0;
  for (int k = 0; k < g_inode && k < MAX_CANS && !g_stop; k++) {
    const int cand = g_can_cand[k];
    if (cand < 0 || !cube_open(g_cube[cand])) continue;
    if (node_trace(cand, -1, TRACE_BEST, TRACE_QUIET) != TRACE_CONTRADICTION) continue;
    // The bound lets no longer trace succeed, so the last success is the shortest. On equal length
    // the later candidate wins.
    best = cand;
    *count = g_trace_length;
    std::memcpy(list, g_trace_truths, sizeof(int16_t) * size_t(g_trace_length));
  }
  // The user's settings were changed in place, so an early return added above would have to
  // restore them too.
  g_trace_flags = flags;
  g_trace_limits = limits;
  s_length_bound = bound;
  return best;
}

void scan_node_set_paths(int from, int to) {
  if (g_trace_flags & 0x2000) {
    log_text("\nNode Path", 1);
    // Kind 8 is in force only while the node paths are drawn; the end of the function sets 1.
    g_trace_kind = 8;
    for (int k = 0; k < g_inode && k < MAX_CANS; k++) {
      const int cand = g_can_cand[k];
      if (cand < 0 || !cube_open(g_cube[cand]) || !node_passes_filter(cand)) continue;
      if (g_stop) break;
      const int rc = trace_node(cand, TRACE_GRAPH, TRACE_RECORD_NODE | TRACE_QUIET);
      if (g_stop) break;
      hook_draw_trace_graph(cand, rc == TRACE_CONTRADICTION ? GRAPH_COLOUR_HIT : GRAPH_COLOUR_MISS);
    }
  } else {
    log_text("\nSet Path", 1);
    for (int s = std::max(from, 0); s <= to && s < NCSETS; s++) {
      if (g_set_done[s] & SET_SKIPPED || g_set_can_count[s] == 0) continue;
      if (g_stop) break;
      const int rc = trace_set(s, TRACE_RECORD);
      if (g_stop) break;
      hook_draw_trace_graph(s, rc == 0 ? GRAPH_COLOUR_HIT : GRAPH_COLOUR_MISS);
      // The set scan waits for a key after each graph, unlike the node scan; 0 or Escape ends it.
      const int key = hook_wait_scan_key();
      if (key == 0 || key == KEY_ESCAPE) break;
    }
  }
  g_trace_kind = 1;
}

int chaos_line() {
  const bool have = g_best_result[BEST_LENGTH] != BEST_LENGTH_NONE;
  const int length = have ? g_best_result[BEST_LENGTH] : 0;
  const int first = g_best_result[BEST_START];
  const char* name = have && first >= 0 && first < CHAOS_TRUTHS_MAX
                         ? set_name(static_cast<uint32_t>(g_chaos_truths[first]))
                         : "---";
  char name_copy[16];
  std::snprintf(name_copy, sizeof name_copy, "%s", name);
  char line[256];
  int len = std::snprintf(line, sizeof line, "[%02d.%03d]%s %d sets s%d:%d ", g_placed_count, g_inode, name_copy,
                          length, g_best_result[BEST_ASSIGNS], g_best_result[BEST_ELIMS]);
  // Leaves 86 characters for the cans. An item such as " p123" takes 5, so at most 17 are listed,
  // assignments first and eliminations in what is left.
  const int limit = len + 86;
  auto add = [&](const CanSet& cans, char letter) {
    for (int k = next_can_bit(cans, 0); k >= 0 && k < g_inode; k = next_can_bit(cans, k + 1)) {
      const int c = g_can_cand[k];
      if (c < 0) continue;
      char item[8];
      // Written as row, column and digit, each from 1: candidate 100 with letter p becomes "
      // p232".
      const int w = std::snprintf(item, sizeof item, " %c%d%d%d", letter, c / 81 + 1, (c / 9) % 9 + 1, c % 9 + 1);
      if (len + w > limit) return;
      std::memcpy(line + len, item, size_t(w) + 1);
      len += w;
    }
  };
  if (have) {
    add(g_best_assign_cans, 'p');
    add(g_best_elim_cans, 'a');
  }
  std::snprintf(line + len, sizeof line - size_t(len), "\n");
  log_text(line, 1);
  std::snprintf(g_chaos_long_line, sizeof g_chaos_long_line, "[%d.%02d.%03d.%d]%s %dset e%da%d", int(g_trace_kind),
                g_placed_count, g_inode, g_trace_option, name_copy, length, g_best_result[BEST_ELIMS],
                g_best_result[BEST_ASSIGNS]);
  // The set lists are rebuilt before g_no_open_sets is read; a return of 1 makes chaos_search
  // report the puzzle as solved.
  make_set_lists();
  return g_no_open_sets ? 1 : 0;
}
