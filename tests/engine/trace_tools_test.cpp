/*
 * Checks the logic tracer, the store of found logic and the chaotic search against one puzzle
 * whose unique solution is known. That solution is the judge: a reported elimination must not be a
 * solution digit, and a reported assignment must be one. The engine works through globals, so a
 * test sets flags, limits and trace state, calls one entry point and then reads other globals or
 * the recorded GUI log. Order matters for that reason: a trace must run before its line, graph or
 * stored record is read, and an injected clock, log callback or raised stop must be undone before
 * the next run.
 */
#include "engine/logic/trace_tools.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/gui_api.h"
#include "engine/model/cans.h"
#include "engine/model/clocks.h"
#include "engine/model/found_logic.h"
#include "engine/model/grid_eval.h"
#include "engine/model/hooks.h"
#include "engine/model/notation.h"
#include "engine/model/results.h"
#include "engine/model/paths.h"
#include "engine/model/perms.h"
#include "engine/model/protocol.h"
#include "engine/model/trace_settings.h"
#include "engine/view/board.h"
#include "engine/view/engine_main.h"
#include "engine/view/fonts.h"
#include "engine/view/palette.h"
#include "engine/view/path_display.h"
#include "engine/view/trace_graph.h"
#include "platform/clock.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/engine_waits.h"
#include "tests/engine/solver_support.h"
#include "support/gui_recorder.h"

namespace {

const char* kPuzzle = ".5..83.17...1..4..3.4..56.8....3...9.9.8245....6....7...9....5...729..861.36.72.4";
const char* kSolution = "652483917978162435314975628825736149791824563436519872269348751547291386183657294";

// A candidate number is cell * 9 + digit - 1. Candidate 5 is cell 0 with digit 6: kSolution[0] is
// '6', and '6' - '1' gives 5, equal to 5 % 9, so it belongs to the solution.
bool is_solution(int cand) { return kSolution[cand / 9] - '1' == cand % 9; }

// The candidates of a bitset of cans.
std::vector<int> cands_of(const CanSet& s) {
  // The result holds candidate numbers, not can indexes: g_can_cand translates each set bit. The
  // walk ends on a negative index or at g_inode, the end of the open cans.
  std::vector<int> out;
  for (int k = next_can_bit(s, 0); k >= 0 && k < g_inode; k = next_can_bit(s, k + 1)) out.push_back(g_can_cand[k]);
  return out;
}

class TraceFixture : public EngineTest {
 protected:
  // The tables are filled before the puzzle is loaded. The check for exactly one solution is what
  // makes kSolution a valid judge in the tests. The stop flag is lowered because a finished search
  // leaves it raised.
  void SetUp() override {
    EngineTest::SetUp();
    gui_record().clear();
    init_bit_tables();
    init_box_tables();
    solver::load(kPuzzle);
    ASSERT_EQ(g_solution_count, 1);
    g_stop = 0;
  }
  // Both hooks are global and outlive a test. A log callback may hold references to a test's
  // locals, so it must be gone before the next test logs anything, also when an assertion left the
  // test early.
  void TearDown() override {
    platform::set_tsc_source(nullptr);
    gui_record().on_log = nullptr;
  }
  // The first open candidate (can order) that is not its cell's solution.
  static int first_wrong_cand() {
    // Returns a candidate number, not the can index k, since trace_node takes candidates. The
    // result is -1 if every open candidate were a solution digit.
    for (int k = 0; k < g_inode; k++)
      if (!is_solution(g_can_cand[k])) return g_can_cand[k];
    return -1;
  }
};

// The trace state of a logic: sets, start can and counts.
void set_trace_state(std::vector<int16_t> sets, int start_can, int count, int false_start = 0, int results = 1) {
  // Only the first sets.size() entries are written and later ones keep their old content. The
  // length is not set here, so callers pass it to add_found_logic themselves.
  for (size_t i = 0; i < sets.size(); i++) g_trace_truths[i] = sets[i];
  can_clear(g_trace_true_cans);
  can_clear(g_trace_false_cans);
  // The start can goes into exactly one of the two sets just cleared: the false set for a false
  // start, otherwise the true set.
  can_add(false_start ? g_trace_false_cans : g_trace_true_cans, start_can);
  g_trace_false = false_start;
  g_trace_start_can = start_can;
  g_trace_count = count;
  g_trace_target = results;
}

}  // namespace

// ---- Store --------------------------------------------------------------------------------

using FoundStore = TraceFixture;

TEST_F(FoundStore, DuplicatesAreJudgedByLengthCountKindAndStartCans) {
  set_trace_state({1, 2, 3}, 5, 40);
  // The return value is 1 for a stored logic and for a duplicate alike, so only g_found_count
  // tells them apart.
  EXPECT_EQ(add_found_logic(3, 7), 1);
  EXPECT_EQ(add_found_logic(3, 7), 1);
  EXPECT_EQ(g_found_count, 1) << "the same logic offered twice";
  // Equal sets, another start can: kept.
  set_trace_state({1, 2, 3}, 6, 40);
  add_found_logic(3, 7);
  EXPECT_EQ(g_found_count, 2);
  // Other sets, but equal length, count, kind and start cans: one logic.
  set_trace_state({9, 8, 7}, 6, 40);
  // The value differs too, 1 against the earlier 7, and the offer still counts as the same logic:
  // neither sets nor value take part in the comparison.
  add_found_logic(3, 1);
  EXPECT_EQ(g_found_count, 2);
  EXPECT_EQ(found_logic_exists(g_found_logic[0]), 1);
  // Another count, or a false start from the same can: new.
  set_trace_state({9, 8, 7}, 6, 41);
  add_found_logic(3, 1);
  set_trace_state({9, 8, 7}, 6, 41, 1);
  add_found_logic(3, 1);
  EXPECT_EQ(g_found_count, 4);
  // A copy that differs from a stored record in length alone must not be found, which shows that
  // length is compared as well.
  FoundLogic other = g_found_logic[0];
  other.length = 4;
  EXPECT_EQ(found_logic_exists(other), 0);
  // Too long: refused, nothing stored.
  EXPECT_EQ(add_found_logic(200, 1), 0);
  EXPECT_EQ(g_found_count, 4);
}

TEST_F(FoundStore, FullStoreWritesNothing) {
  for (int i = 0; i < FOUND_LOGIC_MAX; i++) {
    // The start can repeats once i passes g_inode, but the count 100 + i is different for each
    // record, so none is dropped as a duplicate and the store really fills up.
    set_trace_state({static_cast<int16_t>(i)}, i % g_inode, 100 + i);
    add_found_logic(1, i);
  }
  ASSERT_EQ(g_found_count, FOUND_LOGIC_MAX);
  const FoundLogic last = g_found_logic[FOUND_LOGIC_MAX - 1];
  set_trace_state({1, 2}, 3, 999);
  // A full store also answers 1. That the offer was dropped shows only in the unchanged count and
  // in the last record, which is compared byte by byte.
  EXPECT_EQ(add_found_logic(2, 5), 1);
  EXPECT_EQ(g_found_count, FOUND_LOGIC_MAX);
  EXPECT_EQ(std::memcmp(&last, &g_found_logic[FOUND_LOGIC_MAX - 1], sizeof last), 0);
}

TEST_F(FoundStore, LoadPutsTheRecordBackIntoTheTraceState) {
  set_trace_state({4, 5, 6, 7}, 9, 77, 1, 3);
  // These globals are not covered by set_trace_state, yet the record must carry them, so they are
  // set before the logic is added.
  g_trace_node = 123;
  g_trace_val_a = 11;
  g_trace_val_b = 1;
  add_found_logic(4, 42);
  // load_found_logic takes a position in the ordered list, so the list has to be built first. The
  // record has 3 results, which makes it one of the others, and 0x100 admits those.
  g_trace_flags = 0x100;
  order_found_logic();
  // The trace state is overwritten so that the values expected below can only come from the
  // record.
  set_trace_state({0}, 0, 0);
  g_trace_node = g_trace_val_a = g_trace_val_b = g_trace_value = g_trace_length = 0;
  ASSERT_NE(load_found_logic(0), nullptr);
  EXPECT_EQ(g_trace_length, 4);
  EXPECT_EQ(g_trace_truths[3], 7);
  EXPECT_EQ(g_trace_value, 42);
  EXPECT_EQ(g_trace_node, 123);
  EXPECT_EQ(g_trace_val_a, 11);
  EXPECT_EQ(g_trace_false, 1);
  EXPECT_EQ(g_trace_target, 3);
  EXPECT_EQ(g_trace_start_can, 9);
  EXPECT_TRUE(can_has(g_trace_false_cans, 9));
  // One record was ordered, so position 1 is just past the end. Positions out of range give a null
  // pointer.
  EXPECT_EQ(load_found_logic(1), nullptr);
  EXPECT_EQ(load_found_logic(-1), nullptr);
}

TEST_F(FoundStore, OrderByFlagsAndFilters) {
  // Records: (length, results, start can).
  struct Rec {
    int length, results, can;
  };
  // The position in this list becomes the record's value, so an expected order can be written as a
  // list of indexes. One result makes a record a single, more than one makes it an other.
  const std::vector<Rec> recs = {{5, 1, 0}, {3, 2, 1}, {2, 1, 2}, {4, 3, 3}, {2, 1, 4}, {6, 2, 5}};
  auto fill = [&] {
    clear_found_logic();
    for (size_t i = 0; i < recs.size(); i++) {
      std::vector<int16_t> sets(size_t(recs[i].length), static_cast<int16_t>(i));
      // The count 10 + i keeps the records apart: records 2 and 4 have equal length and result
      // count.
      set_trace_state(sets, recs[i].can, 10 + int(i), 0, recs[i].results);
      add_found_logic(recs[i].length, int(i));
    }
    // A failed assertion inside the lambda leaves only the lambda, not the test.
    ASSERT_EQ(g_found_count, int(recs.size()));
  };
  const int cand2 = g_can_cand[2];
  const int cand1 = g_can_cand[1];
  struct Case {
    const char* what;
    int flags;
    int16_t filter_a, filter_b;
    std::vector<int> order;  // record values in order
  };
  // 0x40 admits singles and 0x100 others; 0x80 switches on the filter in select_n and 0x200 the
  // one in select_1. With both kinds admitted the list takes turns, each kind shortest first:
  // single 2 (length 2), other 1 (3), single 4 (2), other 3 (4), single 0 (5), other 5 (6). Equal
  // lengths keep store order, so 2 comes before 4.
  const std::vector<Case> cases = {
      {"singles and others, shortest first, first of equal length", 0x140, 0, 0, {2, 1, 4, 3, 0, 5}},
      {"singles only", 0x40, 0, 0, {2, 4, 0}},
      {"others only", 0x100, 0, 0, {1, 3, 5}},
      {"filter of the singles on a candidate", 0xc0, static_cast<int16_t>(cand2), 0, {2}},
      {"a record failing the singles' filter is no other either", 0x1c0, static_cast<int16_t>(cand1), 0, {1}},
      {"filter of the others", 0x300, 0, static_cast<int16_t>(cand1), {1}},
      {"negative filter: the complement of the digit", 0x300, 0, static_cast<int16_t>(~(cand1 % 9)), {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Ordering marks the records it takes as picked, so each case starts from a freshly filled
    // store.
    fill();
    g_trace_flags = c.flags;
    g_trace_limits.select_n = c.filter_a;
    g_trace_limits.select_1 = c.filter_b;
    order_found_logic();
    std::vector<int> got;
    for (int i = 0; i < g_found_order_count; i++) got.push_back(g_found_order[i]->value);
    EXPECT_EQ(got, c.order);
    for (const FoundLogic* r : std::vector<FoundLogic*>(g_found_order, g_found_order + g_found_order_count))
      EXPECT_EQ(r->picked, 1);
  }
}

TEST_F(FoundStore, OrderStopsAfterNinetyEightEntries) {
  for (int i = 0; i < FOUND_LOGIC_MAX; i++) {
    set_trace_state({static_cast<int16_t>(i)}, i % g_inode, i, 0, 1);
    add_found_logic(1, i);
  }
  // Each record here has one result and so passes 0x40; the list ends at 99 entries.
  g_trace_flags = 0x40;
  order_found_logic();
  EXPECT_EQ(g_found_order_count, 99);
}

// keep_best_result: a table of offers against a stored best.
TEST_F(FoundStore, KeepBestResultRules) {
  struct Case {
    const char* what;
    int trace_false;
    int best_length, best_elims, best_assigns, best_kind;
    int length, elims, assigns;
    // The two expectations are independent: keep_best_result can return 1 for an offer that does
    // not replace the best, as for the one that is two longer.
    int result;
    bool becomes_best;
  };
  // A shorter offer wins even with fewer eliminations: length 4 with 1 beats length 5 with 3. One
  // step longer wins only with strictly more eliminations and no fewer assignments, and two longer
  // loses even with 9 of each. In the false start cases, an offer without assignments is turned
  // away with 0 once the best has some.
  const std::vector<Case> cases = {
      {"nothing offered", 0, 5, 1, 0, 0, 3, 0, 0, 0, false},
      {"shorter", 0, 5, 3, 0, 0, 4, 1, 0, 1, true},
      {"two longer", 0, 5, 1, 0, 0, 7, 9, 9, 1, false},
      {"one longer, strictly more eliminations", 0, 5, 1, 0, 0, 6, 2, 0, 1, true},
      {"one longer, equal eliminations", 0, 5, 2, 0, 0, 6, 2, 0, 1, false},
      {"one longer, more eliminations, fewer assignments", 0, 5, 1, 2, 0, 6, 3, 1, 1, false},
      {"equal length, more eliminations", 0, 5, 1, 0, 0, 5, 2, 0, 1, true},
      {"false start: shorter without assignments after a best with them", 1, 5, 0, 1, 1, 3, 2, 0, 0, false},
      {"false start: shorter with assignments", 1, 5, 0, 1, 1, 3, 0, 1, 1, true},
      {"false start: one longer with assignments", 1, 5, 0, 1, 1, 6, 0, 1, 1, true},
      {"false start: one longer without after a best with", 1, 5, 0, 1, 1, 6, 1, 0, 0, false},
  };
  int16_t next_set = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The reset comes before the best fields are written, and it also keeps the collected
    // candidates of one case out of the counts of the next.
    reset_best_result();
    g_best_result[BEST_LENGTH] = static_cast<int16_t>(c.best_length);
    g_best_result[BEST_ELIMS] = static_cast<int16_t>(c.best_elims);
    g_best_result[BEST_ASSIGNS] = static_cast<int16_t>(c.best_assigns);
    g_best_result[BEST_KIND] = static_cast<int16_t>(c.best_kind);
    g_trace_false = c.trace_false;
    // Distinct sets each time, so that no offer is a duplicate path.
    g_chaos_start = next_set;
    g_chaos_len = c.length;
    // Each case gets its own stretch of g_chaos_truths. The first uses entries 0 to 2, the second,
    // of length 4, entries 3 to 6, and so on; the remainder keeps the set numbers below 324.
    for (int i = 0; i < c.length; i++) g_chaos_truths[next_set + i] = static_cast<int16_t>((next_set + i) % 324);
    next_set = static_cast<int16_t>(next_set + c.length);
    can_clear(g_int_elim_cans);
    can_clear(g_perm_and);
    for (int i = 0; i < c.elims; i++) can_add(g_int_elim_cans, i);
    // Assignments start at can 40, well clear of the eliminations, which reach can 8 at most.
    for (int i = 0; i < c.assigns; i++) can_add(g_perm_and, 40 + i);
    g_step_elims = c.elims;
    g_step_assigns = c.assigns;
    EXPECT_EQ(keep_best_result(9), c.result);
    // Comparing lengths is enough to see that the best stayed, because each losing offer has
    // another length than the stored best. The winner of equal length is told apart by the
    // elimination count below.
    EXPECT_EQ(g_best_result[BEST_LENGTH] == c.length, c.becomes_best);
    if (c.becomes_best) {
      EXPECT_EQ(g_best_result[BEST_ELIMS], c.elims);
      EXPECT_EQ(g_best_result[BEST_ASSIGNS], c.assigns);
      EXPECT_EQ(g_best_result[BEST_VALUE], 9);
      EXPECT_EQ(g_best_result[BEST_START], g_chaos_start);
      // The kind of start is kept only with assignments: a false start that brings just
      // eliminations would be stored as kind 0.
      EXPECT_EQ(g_best_result[BEST_KIND], c.assigns ? c.trace_false : 0);
      EXPECT_EQ(count_cans(g_best_elim_cans), c.elims);
    }
    // The overall collections take the candidates of an offer even when it loses or is answered
    // with 0.
    if (c.elims || c.assigns) {
      EXPECT_EQ(count_cans(g_all_elim_cans), c.elims);
      EXPECT_EQ(count_cans(g_all_assign_cans), c.assigns);
    }
  }
  // The same sets again: refused as a duplicate path.
  gui_record().clear();
  g_chaos_start = 3;  // the sets the case "shorter" stored
  g_chaos_len = 4;
  g_step_elims = 1;
  can_add(g_int_elim_cans, 0);
  // Here 0 means refused as a duplicate, the same code as for an empty offer, so the logged "-D"
  // is needed to tell the two apart.
  EXPECT_EQ(keep_best_result(1), 0);
  EXPECT_TRUE(gui_record().logged("-D"));
}

// ---- Traces -------------------------------------------------------------------------------

using TraceTools = TraceFixture;

TEST_F(TraceTools, NodeTracesAgreeWithTheSolution) {
  int true_hits = 0, false_hits = 0;
  for (int k = 0; k < g_inode; k++) {
    const int cand = g_can_cand[k];
    // The candidate is assumed true, so a contradiction proves it wrong. If a solution digit ever
    // contradicted, the tracer would be unsound.
    if (trace_node(cand, TRACE_SCAN, 0) == TRACE_CONTRADICTION) {
      EXPECT_FALSE(is_solution(cand)) << can_text(cand, 0);
      // The score is the step count plus a hundredth of the trace count, capped at 254. With 6
      // steps and a count of 1250 it is 6 + 12 = 18.
      EXPECT_EQ(g_trace_scores[cand], std::min(254, g_trace_val_a + g_trace_count / 100));
      true_hits++;
    }
  }
  // Without a lower bound the loop would also pass if no trace ever ended in a contradiction.
  EXPECT_GT(true_hits, 10);
  EXPECT_TRUE(gui_record().logged(" p"));
  // With the assumption reversed, a contradiction proves the candidate true, so it is expected
  // among the assignments in g_perm_and.
  g_trace_flags |= 0x18000;  // taken as false
  for (int k = 0; k < g_inode; k++) {
    const int cand = g_can_cand[k];
    if (trace_node(cand, TRACE_SCAN, 0) == TRACE_CONTRADICTION) {
      EXPECT_TRUE(is_solution(cand)) << can_text(cand, 0);
      EXPECT_TRUE(can_has(g_perm_and, k));
      false_hits++;
    }
  }
  EXPECT_GT(false_hits, 0);
}

TEST_F(TraceTools, SetTraceResultsAgreeWithTheSolution) {
  int hits = 0;
  for (int s = 0; s < NCSETS; s++) {
    // A set without open cans offers nothing to trace.
    if (g_set_can_count[s] == 0) continue;
    // Code 0 means the trace reached a result; other codes name what ended it, such as a limit or
    // the stop.
    if (trace_set(s, 0) != 0) continue;
    hits++;
    EXPECT_GT(g_step_elims + g_step_assigns, 0);
    for (int cand : cands_of(g_int_elim_cans)) EXPECT_FALSE(is_solution(cand)) << "set " << s;
    for (int cand : cands_of(g_perm_and)) EXPECT_TRUE(is_solution(cand)) << "set " << s;
    // A set trace starts with the set itself, so that set stands first in the chain and the step
    // count equals the chain length.
    EXPECT_EQ(g_trace_length, g_trace_val_a);
    EXPECT_EQ(g_trace_truths[0], s);
  }
  EXPECT_GT(hits, 20);
}

TEST_F(TraceTools, SetTraceLineShowsNameCountsAndCandidates) {
  // The loop traces only sets with at least two cans and stops right after the first trace with a
  // result. The globals that trace_set_line prints therefore still describe set s.
  int s = 0;
  while (s < NCSETS && (g_set_can_count[s] < 2 || trace_set(s, 0) != 0)) s++;
  ASSERT_LT(s, NCSETS);
  char line[TRACE_LINE_SIZE];
  trace_set_line(line, 0);
  const std::string text = line;
  EXPECT_EQ(text.rfind(set_name(s), 0), 0u) << text;
  EXPECT_NE(text.find(std::to_string(g_trace_count) + "\n"), std::string::npos) << text;
  if (g_step_elims) {
    EXPECT_NE(text.find(" a"), std::string::npos);
  }
  // With a limit letter the line shrinks to name, letter and step count; 5 steps print as the name
  // followed by " +  5".
  trace_set_line(line, '+');
  char want[64];
  std::snprintf(want, sizeof want, "%s +%3d\n", set_name(s), g_trace_val_a);
  EXPECT_STREQ(line, want);
}

// Each limit ends the trace with its own code.
TEST_F(TraceTools, LimitsEndTracesWithTheirLetters) {
  // A candidate that is its cell's solution never contradicts: only a limit
  // ends its trace.
  int cand = -1;
  for (int k = 0; k < g_inode && cand < 0; k++)
    if (is_solution(g_can_cand[k])) cand = g_can_cand[k];
  // A set with more than two cans, so that no result comes at the first step.
  int set = 0;
  while (g_set_can_count[set] < 3) set++;
  // The flags 1, 2 and 4 each switch on one limit, so a case can end only through the limit it
  // names. Time has different letters for the two kinds of trace: 't' for a node, '*' for a set.
  struct Case {
    const char* what;
    int flags;
    bool time;
    uint16_t length;
    uint32_t perms;
    int node_code, set_code;
  };
  const std::vector<Case> cases = {
      {"time", 1, true, 100, 9999, 't', '*'},
      {"length", 2, false, 1, 9999, TRACE_LENGTH_LIMIT, '+'},
      {"permutations", 4, false, 100, 0, TRACE_PERM_LIMIT, '>'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_trace_flags = c.flags;
    g_trace_limits.max_length = c.length;
    g_trace_limits.max_perms = c.perms;
    // Static storage lets the lambda use the counter without a capture.
    static std::atomic<uint64_t> ticks{0};
    // Each reading of the injected counter is two seconds later.
    if (c.time) platform::set_tsc_source([] { return ticks += uint64_t(g_ticks_per_ms) * 2000; });
    gui_record().clear();
    EXPECT_EQ(trace_node(cand, TRACE_SCAN, 0), c.node_code);
    EXPECT_EQ(trace_set(set, 0), c.set_code);
    if (c.time) {
      EXPECT_TRUE(gui_record().logged("t"));
      EXPECT_TRUE(gui_record().logged("*"));
    }
    // The real counter is put back inside the loop, so that the next case is not run on the fast
    // clock.
    platform::set_tsc_source(nullptr);
  }
}

TEST_F(TraceTools, StopEndsTracesAndScansAtOnce) {
  g_stop = 1;
  EXPECT_EQ(trace_node(first_wrong_cand(), TRACE_SCAN, 0), 'X');
  EXPECT_EQ(trace_set(200, 0), 'X');
  // The stop is seen before the first step, hence a step count of zero.
  EXPECT_EQ(g_trace_val_a, 0);
  gui_record().clear();
  // With 0x2000 clear the scan goes over sets, so the range covers the set numbers.
  g_trace_flags &= ~0x2000;
  scan_node_set_paths(0, NCSETS - 1);
  EXPECT_FALSE(gui_record().called("present_board"));
  EXPECT_EQ(g_trace_kind, 1);
}

// The key wait between two graphs of a scan ends when the stop is raised.
TEST_F(TraceTools, ScanKeyWaitEndsOnStop) {
  g_stop = 0;
  // With no key pending, only the stop can end the wait, and it then returns 0.
  g_key = 0;
  std::thread stopper([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    g_stop = 1;
  });
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(wait_scan_key(), 0);
  stopper.join();
  // The time measured includes the stopper's 30 ms sleep. Half the usual test wait leaves room for
  // a slow machine but still catches a wait that ignores the stop.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(TEST_WAIT_MS / 2));
  g_stop = 0;
  // With the stop lowered again, a key that is already pending is returned.
  g_key = 'a';
  EXPECT_EQ(wait_scan_key(), 'a');
}

TEST_F(TraceTools, SetPathScanWaitsForKeysAndEscEnds) {
  g_trace_flags &= ~0x2000;
  g_engine_hooks.draw_trace_graph = [](int, int) {};
  static int presses;
  // The counter is static for the sake of the capture-free hook, so it must be zeroed here or a
  // repeated run in the same process would start from the old count.
  presses = 0;
  // Gives 'x' twice and then 27, the code of Esc.
  g_engine_hooks.wait_scan_key = [] { return ++presses < 3 ? 'x' : 27; };
  scan_node_set_paths(0, NCSETS - 1);
  EXPECT_EQ(presses, 3) << "Esc ends the scan at the third graph";
  EXPECT_TRUE(gui_record().logged("\nSet Path"));
  EXPECT_EQ(g_trace_kind, 1);
}

TEST_F(TraceTools, MarksWithOptionBitClearOnlyClearTheMarks) {
  g_trace_flags |= 0x40;
  // Option 3 lacks the bit 4 that starts the marking, so only the clearing is left. The flag 0x40
  // says that a node is selected.
  g_trace_option = 3;
  // The cube is copied before the marks are added, to show that clearing takes away the mark bit
  // and leaves the other bits alone.
  std::vector<uint8_t> before(g_cube, g_cube + NCANDS);
  for (int c = 0; c < NCANDS; c += 7) g_cube[c] |= CUBE_CAND_MARK;
  marks_node();
  for (int c = 0; c < NCANDS; c++) EXPECT_EQ(g_cube[c], before[c] & ~CUBE_CAND_MARK) << c;
  EXPECT_TRUE(gui_record().logged("\nMarks Cleared\n"));
  EXPECT_EQ(g_trace_kind, 1);
  // Without a selected node nothing happens but the message.
  gui_record().clear();
  g_trace_flags &= ~0x40;
  g_cube[0] |= CUBE_CAND_MARK;
  marks_node();
  EXPECT_TRUE(gui_record().logged("\nMarks:Select 1 Node\n"));
  EXPECT_TRUE(g_cube[0] & CUBE_CAND_MARK);
}

TEST_F(TraceTools, SetMarksNeedOneSet) {
  g_trace_limits.range_start = 10;
  g_trace_limits.range_end = 12;
  marks_set(10);
  EXPECT_TRUE(gui_record().logged("\nMarks:Use only 1 set\n"));
  gui_record().clear();
  // Equal ends make the range a single set, which lets the command through; option 2 also lacks
  // bit 4, so it just clears.
  g_trace_limits.range_end = 10;
  g_trace_option = 2;
  g_cube[5] |= CUBE_CAND_MARK;
  marks_set(10);
  EXPECT_TRUE(gui_record().logged("\nMarks 2 Cleared\n"));
  EXPECT_FALSE(g_cube[5] & CUBE_CAND_MARK);
}

// A marked candidate is one whose added assumption shortens the trace.
TEST_F(TraceTools, NodeMarksShortenTheTrace) {
  // A node whose trace contradicts in more than one step.
  int node = -1, base = 0;
  for (int k = 0; k < g_inode && node < 0; k++) {
    const int cand = g_can_cand[k];
    // More than two steps leave room for a shorter trace once a further assumption is added.
    if (trace_node(cand, TRACE_MARKS, TRACE_QUIET) == TRACE_CONTRADICTION && g_trace_val_a > 2) {
      node = cand;
      base = g_trace_val_a;
    }
  }
  ASSERT_GE(node, 0);
  g_trace_flags |= 0x40;
  // Starts from another kind so that the return to 1 checked at the end is visible.
  g_trace_kind = 5;
  g_trace_limits.select_1 = static_cast<int16_t>(node);
  g_trace_option = 4;
  gui_record().clear();
  marks_node();
  int marked = 0, lines = 0;
  for (int c = 0; c < NCANDS; c++) marked += (g_cube[c] & CUBE_CAND_MARK) != 0;
  for (const auto& line : gui_record().logs) {
    if (line.text.rfind("\nP ", 0) != 0) continue;
    lines++;
    // "P <candidate> s<steps> <permutations>": fewer steps than the node alone.
    int r = 0, c = 0, d = 0, steps = 0;
    ASSERT_EQ(std::sscanf(line.text.c_str(), "\nP p%1d%1d%1d s%d", &r, &c, &d, &steps), 4) << line.text;
    EXPECT_LT(steps, base);
    // Turns the printed row, column and digit, each counted from 1, back into a candidate number:
    // p237 gives 1 * 81 + 2 * 9 + 6 = 105.
    EXPECT_TRUE(g_cube[(r - 1) * 81 + (c - 1) * 9 + d - 1] & CUBE_CAND_MARK) << line.text;
  }
  EXPECT_GT(marked, 0);
  // Each mark has exactly one logged line, so counting both finds marks without a line and lines
  // without a mark.
  EXPECT_EQ(lines, marked);
  EXPECT_EQ(g_trace_kind, 1);
}

TEST_F(TraceTools, BestNodeTraceKeepsItsSettings) {
  // The flags are saved for comparison because the call must leave the caller's flags and time
  // limit as they were.
  const int32_t flags = g_trace_flags;
  int16_t list[NSETS];
  int count = 0;
  const int cand = best_node_trace(list, &count);
  ASSERT_GE(cand, 0);
  EXPECT_FALSE(is_solution(cand));
  EXPECT_GT(count, 0);
  EXPECT_EQ(g_trace_flags, flags);
  EXPECT_EQ(g_trace_limits.max_ms, 999);
}

// The graph of one set trace on the board canvas.
TEST_F(TraceTools, GraphOnTheBoardCanvas) {
  // The home directory is set only while the font is loaded and emptied straight after.
  std::snprintf(g_home_dir, sizeof g_home_dir, "%s", VOREL_HOME_DIR);
  loadfont();
  g_home_dir[0] = 0;
  g_cell_size = 12;
  set_geometry();
  make_palette();
  g_trace_flags &= ~0x2000;
  int set = 0;
  while (g_set_can_count[set] < 3) set++;
  // TRACE_RECORD keeps the permutations of each step, and the graph draws its bars from them.
  trace_set(set, TRACE_RECORD);
  ASSERT_GT(g_step_rec_count, 1);
  draw_trace_graph(set, 0x3070c0);
  auto px = [](int x, int y) {
    // The canvas has three bytes per pixel, blue first. The bytes c0 70 30 come back as 0x3070c0,
    // which can be compared with the colour given to draw_trace_graph.
    const uint8_t* p = g_board_canvas + (size_t(y) * g_board_width + x) * 3;
    return p[2] << 16 | p[1] << 8 | p[0];
  };
  const int base = TRACE_GRAPH_TOP + TRACE_GRAPH_HEIGHT;
  const int side = g_board_width;
  EXPECT_EQ(px(0, 0), TRACE_GRAPH_PAPER);
  EXPECT_EQ(px(side / 2, base), TRACE_GRAPH_AXIS);
  // The step with most permutations reaches the top of the bar area.
  int top = 0;
  for (int i = 1; i < g_step_rec_count; i++)
    if (g_step_rec_perms[i] > g_step_rec_perms[top]) top = i;
  // The width between the margins is shared out evenly among the steps. Multiplying before
  // dividing keeps the integer rounding from adding up over the bars.
  const int x = TRACE_GRAPH_MARGIN + top * (side - 2 * TRACE_GRAPH_MARGIN) / g_step_rec_count;
  EXPECT_EQ(px(x, base - 1), 0x3070c0);
  EXPECT_EQ(px(x, base - TRACE_GRAPH_HEIGHT + 1), 0x3070c0);
  // The highest bar fills the area without passing it: one row above the top there must be paper.
  EXPECT_EQ(px(x, base - TRACE_GRAPH_HEIGHT - 1), TRACE_GRAPH_PAPER);
  // A tick under the step of the first elimination.
  if (g_new_elim_count > 0) {
    // Elimination steps count from 1 and bars from 0.
    const int step = g_new_elim_steps[0] - 1;
    const int xe = TRACE_GRAPH_MARGIN + step * (side - 2 * TRACE_GRAPH_MARGIN) / g_step_rec_count;
    EXPECT_EQ(px(xe, base + 3), TRACE_GRAPH_ELIM);
  }
  // Title ink in the first rows.
  int ink = 0;
  for (int yy = TRACE_GRAPH_MARGIN; yy < TRACE_GRAPH_MARGIN + 12; yy++)
    for (int xx = 0; xx < side; xx++) ink += px(xx, yy) == TRACE_GRAPH_INK;
  EXPECT_GT(ink, 20);
  // A running hash over every byte pins the whole image. A deliberate change to font, palette or
  // layout needs a new expected value here, while the pixel checks above help to show what moved.
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < size_t(side) * side * 3; i++) h = (h ^ g_board_canvas[i]) * 1099511628211ull;
  char hex[20];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  EXPECT_STREQ(hex, "478ca6bca4f6dde9");
  // Presented: the board image handed on, and the view.
  EXPECT_EQ(g_board_pending.load(), 1);
  bool board_ready = false;
  for (auto& cb : gui_record().callbacks) board_ready |= cb.first == CB_BOARD_READY;
  EXPECT_TRUE(board_ready);
  EXPECT_GT(gui_record().view_images, 0);
}

TEST_F(TraceTools, ReportExpansionFillsTheCounters) {
  // The three inputs differ, so a counter filled from the wrong source would show.
  g_required_count = 4;
  g_step_perms = 321;
  report_expansion(17);
  EXPECT_EQ(g_search_count, 17);
  EXPECT_EQ(g_duplicate_count, 4);
  EXPECT_EQ(g_reject_count, 321);
  bool told = false;
  for (auto& cb : gui_record().callbacks) told |= cb.first == CB_COUNTERS_CHANGED && cb.second == PANEL_VALUES;
  EXPECT_TRUE(told);
}

// ---- Chaotic search ------------------------------------------------------------------------

using ChaosSearch = TraceFixture;

TEST_F(ChaosSearch, SolvedPuzzleEndsTheSearchAndTheProgramGoesOn) {
  // Replaces the fixture's puzzle with a full grid, which leaves the search nothing to do.
  solver::load(kSolution);
  g_trace_kind = 1;
  EXPECT_EQ(start_chaos(), 1);
  EXPECT_TRUE(gui_record().logged("puzzle solved\n"));
  EXPECT_TRUE(gui_record().logged("done\n"));
  // The search leaves the stop raised when it ends, so it has to be lowered before another trace
  // can run.
  EXPECT_EQ(g_stop, 1);
}

TEST_F(ChaosSearch, StopDuringAPassEndsItWithDone) {
  g_trace_kind = 1;
  g_trace_flags |= 0x20000;  // every set
  int lines = 0;
  gui_record().on_log = [&](const std::string& text, int kind) {
    // Raises the stop from inside the logging of the second trace line, that is, in the middle of
    // a pass. A third such line would raise the count and fail the check below.
    if (kind == 1 && text.find('.') != std::string::npos && ++lines == 2) g_stop = 1;
  };
  start_chaos();
  // The callback refers to the local counter, so it is removed before that goes out of scope.
  gui_record().on_log = nullptr;
  EXPECT_EQ(lines, 2) << "no trace line after the stop";
  EXPECT_TRUE(gui_record().logged("done\n"));
  EXPECT_FALSE(gui_record().logged("puzzle solved"));
  EXPECT_EQ(g_stop, 1);
}

TEST_F(ChaosSearch, NodePassKeepsOnlyEliminationsOfWrongCandidates) {
  g_trace_kind = 1;
  g_trace_flags |= 0x2000;
  g_trace_flags |= 0x8000;  // also candidates that are the solution
  start_chaos();
  ASSERT_GT(g_found_count, 0);
  for (int i = 0; i < g_found_count; i++) {
    const FoundLogic& r = g_found_logic[i];
    // The record holds a can index, which has to be translated to a candidate before it is judged.
    EXPECT_FALSE(is_solution(g_can_cand[r.start_can]));
    EXPECT_EQ(r.results, 1);
  }
  // Without 0x8000 the solution's candidates are not traced at all.
  EXPECT_TRUE(gui_record().logged("done\n"));
}

TEST_F(ChaosSearch, PassKeepsSoundResultsAsPaths) {
  g_trace_kind = 3;  // trace and retrace
  g_trace_flags |= 0x100;  // retrace the logic of several results too
  // A short range of sets keeps the pass small.
  g_trace_limits.range_start = 162;
  g_trace_limits.range_end = 200;
  reset_edit_buffer();
  start_chaos();
  EXPECT_TRUE(gui_record().logged("done\n"));
  EXPECT_TRUE(gui_record().logged("\nChaos "));
  ASSERT_GT(g_path_count, 0) << gui_record().all_logs();
  ASSERT_NE(g_best_result[BEST_LENGTH], BEST_LENGTH_NONE);
  for (int cand : cands_of(g_all_elim_cans)) EXPECT_FALSE(is_solution(cand)) << can_text(cand, 0);
  for (int cand : cands_of(g_all_assign_cans)) EXPECT_TRUE(is_solution(cand)) << can_text(cand, 0);
  for (int cand : cands_of(g_best_elim_cans)) EXPECT_FALSE(is_solution(cand));
  // Each stored path's own evaluation removes no solution digit.
  for (int p = 0; p < g_path_count; p++) {
    // Each path is evaluated anew, so this checks the stored path itself and not just the
    // candidates collected during the search.
    eval_path(p, 0);
    for (int cand = 0; cand < NCANDS; cand++)
      if (g_result_flags[cand] & RESULT_ELIM) {
        EXPECT_FALSE(is_solution(cand)) << "path " << p << " " << can_text(cand, 0);
      }
  }
  EXPECT_NE(std::string(g_chaos_long_line).find("set e"), std::string::npos);
}

TEST_F(ChaosSearch, RebuildRunsTheSearchForItsCommand) {
  g_trace_kind = 1;
  g_trace_limits.range_start = 162;
  g_trace_limits.range_end = 164;
  // rebuild_model chooses its work by g_command, so this covers the way from the command to the
  // search.
  g_command = CMD_CHAOS;
  rebuild_model(0);
  EXPECT_TRUE(gui_record().logged("\nChaos "));
  EXPECT_TRUE(gui_record().logged("done\n"));
  EXPECT_EQ(g_stop, 1);
}

// The shortening of a retraced chain and the letters of its limits.
TEST_F(ChaosSearch, ReductionShortensAChainOrEndsWithItsLimitLetter) {
  // A set logic whose retraced chain can be shortened.
  int set = -1;
  for (int s = 0; s < NCSETS && set < 0; s++) {
    // The tests run from cheap to costly, and chains shorter than 3 are passed over as too short
    // to be useful here.
    if (g_set_can_count[s] < 2 || trace_set(s, 0) != 0 || g_trace_length < 3) continue;
    // The store is emptied for each attempt, so the order list can hold only this set's logic. The
    // loop ends at the first success, which leaves that record at position 0 for the cases below.
    clear_found_logic();
    add_found_logic(g_trace_length, g_trace_value);
    g_trace_flags = 0x140 | 0x100;
    order_found_logic();
    // retrace must come first: it rebuilds the chain that reduce_set_path then shortens. A blank
    // means the reduction ended without meeting a limit.
    if (g_found_order_count == 1 && retrace(0, g_found_order[0]->length) == 0 && reduce_set_path(0, 0) == ' ')
      set = s;
  }
  ASSERT_GE(set, 0);
  struct Case {
    const char* what;
    int flags;
    uint16_t max_length;
    uint32_t kperms;
    bool stop, time;
    int letter;
  };
  // Here the limits have flags of their own: 0x8 for time, 0x10 for length and 0x20 for
  // permutations. A maximum of 0 is exceeded at once.
  const std::vector<Case> cases = {
      {"no limit", 0, 77, 3500, false, false, ' '},
      {"length", 0x10, 0, 3500, false, false, '+'},
      {"permutations", 0x20, 77, 0, false, false, '>'},
      {"time", 0x8, 77, 3500, false, true, '*'},
      {"stop", 0, 77, 3500, true, false, 'X'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_trace_flags = 0x140 | c.flags;
    g_trace_limits.retrace_max_length = c.max_length;
    g_trace_limits.retrace_max_kperms = c.kperms;
    g_stop = 0;
    // Rebuilds the full chain, since the case before may have shortened it. It runs before the
    // clock is replaced and the stop is raised, so that these act on the reduction alone.
    ASSERT_EQ(retrace(0, g_found_order[0]->length), 0);
    static std::atomic<uint64_t> ticks{0};
    if (c.time) platform::set_tsc_source([] { return ticks += uint64_t(g_ticks_per_ms) * 2000; });
    g_stop = c.stop ? 1 : 0;
    gui_record().clear();
    const int letter = reduce_set_path(0, 0);
    platform::set_tsc_source(nullptr);
    g_stop = 0;
    EXPECT_EQ(letter, c.letter);
    char end[8];
    // The letter also opens the logged summary, for example "+ S=" on a new line when the length
    // limit ended the reduction.
    std::snprintf(end, sizeof end, "\n%c S=", letter);
    EXPECT_TRUE(gui_record().logged(end)) << gui_record().all_logs();
    if (letter == ' ') {
      // Only a reduction that ran to its end must have shortened the chain; the results of the
      // shorter chain must still agree with the solution.
      EXPECT_LT(g_chaos_len, g_found_order[0]->length);
      EXPECT_TRUE(gui_record().logged("set "));
      EXPECT_EQ(g_chaos_truths[g_chaos_start], set) << "the start set stays in the chain";
      for (int cand : cands_of(g_int_elim_cans)) EXPECT_FALSE(is_solution(cand));
      for (int cand : cands_of(g_perm_and)) EXPECT_TRUE(is_solution(cand));
    }
  }
}
