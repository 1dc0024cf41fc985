// The step-solver window's report without the window: the list text with its
// styles and positions, the counters and the score, the rows of the found
// paths, what the button rules decide from, and the dump text of Print.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/logic/step_history.h"
#include "engine/logic/step_solver.h"
#include "engine/model/defs.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/model/search_state.h"
#include "gui/tools/core/solver_report.h"
#include "tests/engine/engine_fixture.h"

namespace {

// Fixture that fills the engine's step and path globals by hand, so a report can be formatted
// without running a find or a solve. A test writes records with step() and list_paths(), then sets
// g_step_total and g_step_shown itself, because the helpers leave both alone. The tests also write
// an extra record at index g_step_total, since the list shows a line for the grid after the last
// step.
class SolverReportCore : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    g_step_total = 0;
    g_step_shown = 0;
    g_path_count = 1;
    g_cur_path = 0;
    g_listed_paths = 0;
    g_batch_mode = 0;
    // Zeroed records matter because the record at index g_step_total is printed too; leftover text
    // there would show up in the last line.
    std::memset(g_step_statuses, 0, sizeof g_step_statuses);
  }
  // Step i with a status line, a result, truths and its letter.
  static void step(int i, const char* status, const char* result, int truths, char letter = 'f', int bits = 0) {
    // Placed and open counts derive from the index, so a line's prefix identifies its step: i = 1
    // gives 21 and 99, printed as " 2. [21.99.f]". Each record written here also has 10
    // permutations, which the Print totals rely on.
    StepStatus& s = g_step_statuses[i];
    s.step_index = static_cast<int16_t>(i);
    s.truths = static_cast<int16_t>(truths);
    s.status_bits = static_cast<uint16_t>(bits);
    s.search_letter = static_cast<uint8_t>(letter);
    s.placed = static_cast<int16_t>(20 + i);
    s.open_cands = static_cast<int16_t>(100 - i);
    s.perm_count = 10;
    std::snprintf(s.status_line, sizeof s.status_line, "%s", status);
    std::snprintf(s.result_text, sizeof s.result_text, "%s", result);
    std::snprintf(s.chain_text, sizeof s.chain_text, "chain%d", i);
  }
  static void path(int p, const char* name, int truths, const char* result) {
    std::snprintf(g_path_names[p], sizeof g_path_names[p], "%s", name);
    g_path_truth_counts[p] = static_cast<int16_t>(truths);
    std::snprintf(g_path_result_texts[p], sizeof g_path_result_texts[p], "%s", result);
  }
  // Count and listed are separate so that a test can have more paths than the list holds, or paths
  // with none listed. Only the first listed entries are filled, in identity order, so row k shows
  // path k.
  static void list_paths(int count, int listed) {
    g_path_count = count;
    g_listed_paths = listed;
    for (int k = 0; k < listed; k++) {
      g_path_order[k].index = static_cast<int16_t>(k);
      path(k, "P", 3, "r");
    }
  }
  // Expects the formatter to accept the kind. A test of a refused kind has to call
  // format_solver_report directly.
  static SolverReport report(int kind, int print = 0) {
    SolverReport r;
    EXPECT_TRUE(format_solver_report(kind, print, r));
    return r;
  }
  // The newline is included in the result, so expected strings must end in "\n".
  static std::string line_at(const SolverReport& r, int start) {
    return r.text.substr(start, r.text.find('\n', start) - start + 1);
  }
};

TEST_F(SolverReportCore, EmptyHistoryGivesOneLineAndAZeroScore) {
  const SolverReport r = report(0);
  // With no steps, record 0 is still printed as the step being asked for; its zero letter comes
  // out as a blank.
  EXPECT_EQ(r.text, " 1. [0.0. ]  -- Find/Solve?\n");
  EXPECT_EQ(r.step_line_count, 1);
  EXPECT_EQ(r.step_line_starts[0], 0);
  EXPECT_EQ(r.score, "Total=0   Most=0  (0.00)");
  EXPECT_EQ(r.step_counter, "1/0");
  EXPECT_EQ(r.path_counter, "1/1");
  EXPECT_TRUE(r.few_paths);
  EXPECT_FALSE(r.rows_written);
}

TEST_F(SolverReportCore, TruthsAreCountedUpTo31AndMostKeepsTheLargest) {
  step(0, "A[40] x.", "r0", 40);
  step(1, "B[5] y.", "r1", 5);
  step(2, "S", "", 0, 's', 1);  // singles: not counted
  step(3, "", "", 0);
  g_step_total = 3;
  g_step_shown = 3;
  const SolverReport r = report(0);
  // The 40 truths count as 31 in the sum but stay 40 in Most: 31 + 5 = 36. The average divides by
  // the two counted steps, not by all three, giving 18.00.
  EXPECT_EQ(r.score, "Total=36   Most=40  (18.00)");
  EXPECT_EQ(r.step_line_count, 4);
  // Each start points at the prefix of its own step.
  for (int i = 0; i < 4; i++) EXPECT_EQ(r.text.compare(r.step_line_starts[i], 4, std::string(" ") + char('1' + i) + ". "), 0) << i;
  // The last line is the one being asked for.
  EXPECT_EQ(line_at(r, r.step_line_starts[3]), " 4. [23.97.f]  -- Find/Solve?\n");
}

TEST_F(SolverReportCore, TimeAndFoundTexts) {
  struct Case {
    double ms;
    // One second is the switch point: 1000 ms already prints as seconds with three decimals, while
    // smaller values print as milliseconds with two.
    const char* text;
  } cases[] = {{2500, "Time: 2.500s"}, {12.5, "Time: 12.50ms"}, {1000, "Time: 1.000s"}, {0, "Time: 0.00ms"}};
  for (const Case& c : cases) EXPECT_EQ(solver_time_text(c.ms), c.text) << c.ms;
  EXPECT_EQ(solver_found_text(7), "Found: 7 paths");
  g_solve_time_ms = 2500;
  g_found_paths = 7;
  const SolverReport r = report(2);
  EXPECT_EQ(r.solve_time_ms, 2500);
  EXPECT_EQ(r.found_paths, 7);
}

TEST_F(SolverReportCore, PathRowsAreBoundedByTheBufferTheListAndNinetyNine) {
  step(0, "A[3] x.", "r0", 3);
  step(1, "", "", 0);
  g_step_total = 1;
  struct Case {
    // The cases in turn: a single path gets no rows, 100 listed paths are cut to 99, a list of 2
    // limits 5 paths to 2 rows, and a full list of 2 shows both.
    int count, listed, rows;
  } cases[] = {{1, 1, 0}, {150, 100, 99}, {5, 2, 2}, {2, 2, 2}};
  for (const Case& c : cases) {
    list_paths(c.count, c.listed);
    const SolverReport r = report(0);
    EXPECT_EQ(r.path_row_count, c.rows) << c.count << " " << c.listed;
    EXPECT_EQ(r.rows_written, c.rows > 0);
    EXPECT_EQ(r.few_paths, c.count < 2);
    EXPECT_EQ(r.enable_apply, c.count >= 2);
  }
}

// Apply Path's one rule: allowed exactly while the shown step lists found
// paths to choose from (its path rows in the list) and no find or solve runs;
// the report carries the rule's answer.
TEST_F(SolverReportCore, ApplyPathIsAllowedExactlyWhilePathRowsAreListedAndNoSearchRuns) {
  // The first case is the allowed one, and the others each change a condition that must turn Apply
  // off. Status bit 2 marks the solved step.
  struct Case {
    const char* what;
    int shown, count, listed;
    const char* status;
    int bits, solving;
    bool allowed;
  } cases[] = {
      {"paths listed under the shown step", 0, 3, 3, "path[2] X. ", 0, 0, true},
      {"one path", 0, 1, 1, "path[2] X. ", 0, 0, false},
      {"paths the step solver did not list", 0, 3, 0, "path[2] X. ", 0, 0, false},
      {"the grid after the last step shown", 2, 3, 3, "path[2] X. ", 0, 0, false},
      {"the solved step shown", 0, 3, 3, "path[0] Solution. ", 2, 0, false},
      {"a status line of dashes", 0, 3, 3, "---- --", 0, 0, false},
      {"a search running", 0, 3, 3, "path[2] X. ", 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    step(0, c.status, "r0", 2, 'f', c.bits);
    step(1, "path[3] Y. ", "r1", 3);
    step(2, "", "", 0);
    g_step_total = 2;
    // A shown index of 2 equals g_step_total, which selects the grid after the last step, where no
    // step's paths can be applied.
    g_step_shown = c.shown;
    list_paths(c.count, c.listed);
    g_solving = c.solving;
    const SolverReport r = report(0);
    EXPECT_EQ(solver_apply_allowed(), c.allowed);
    EXPECT_EQ(r.can_apply, c.allowed);
    // Rows alone do not decide while a search runs, so the solving flag is part of the comparison;
    // in that case this line says nothing about whether rows were written.
    EXPECT_EQ(r.rows_written && c.solving == 0, c.allowed);
    // This fixture's SetUp does not clear the flag itself, so each case puts it back.
    g_solving = 0;
  }
}

TEST_F(SolverReportCore, PathRowTextsStylesAndPositions) {
  step(0, "A[3] x.", "r0", 3, 'a');
  step(1, "", "", 0);
  g_step_total = 1;
  list_paths(5, 3);
  path(2, "NAME", 5, "RESULT");
  g_cur_path = 2;
  const SolverReport r = report(0);
  ASSERT_EQ(r.path_row_count, 3);
  EXPECT_EQ(line_at(r, r.path_row_starts[2]), "---- (3) path[5] NAME => RESULT\n");
  // The end is the index of the newline closing the last path row: the text's length, less the
  // whole line of the pending step, less one.
  EXPECT_EQ(r.path_rows_end, static_cast<int>(r.text.size()) - static_cast<int>(line_at(r, r.step_line_starts[1]).size()) - 1);
  EXPECT_EQ(r.text[r.path_rows_end], '\n');
  // The shown step's line: navy bold underlined status, green result.
  const std::string first = line_at(r, 0);
  EXPECT_EQ(first, " 1. [20.100.a] A[3] x. r0 -- Find/Apply/Solve?\n");
  const int status_at = static_cast<int>(first.find("A[3]"));
  // The status run is 8 long for the 7 characters of "A[3] x." because it takes in the blank after
  // it. It covers 15 to 23, and the result's run starts right there at 23.
  EXPECT_NE(std::find(r.runs.begin(), r.runs.end(), ReportRun{status_at, status_at + 8, REPORT_NAVY, true, true}),
            r.runs.end());
  const int result_at = static_cast<int>(first.find("r0"));
  EXPECT_NE(std::find(r.runs.begin(), r.runs.end(), ReportRun{result_at, result_at + 2, REPORT_GREEN, false, false}),
            r.runs.end());
  // Row 0 is grey, row 2 (the current path) black and underlined.
  const int row0 = r.path_row_starts[0] + 5, row2 = r.path_row_starts[2] + 5;
  bool grey = false, current = false;
  for (const ReportRun& run : r.runs) {
    if (run.start == row0) grey = run.colour == REPORT_GREY && !run.underline;
    if (run.start == row2) current = run.colour == REPORT_BLACK && run.underline;
  }
  EXPECT_TRUE(grey);
  EXPECT_TRUE(current);
}

TEST_F(SolverReportCore, StepLinesByTheirPlace) {
  step(0, "A[2] x.", "r0", 2, 'z');
  step(1, "B[2] y.", "r1", 2, 'f');
  step(2, "C[2] z.", "r2", 2, 'f', 2);
  step(3, "", "", 0);
  g_step_total = 3;
  g_step_shown = 1;
  SolverReport r = report(0);
  EXPECT_EQ(line_at(r, r.step_line_starts[0]), " 1. [20.100.z] A[2] x. r0\n");
  EXPECT_EQ(line_at(r, r.step_line_starts[1]), " 2. [21.99.f] B[2] y. r1 -- Find/Solve?\n");
  // The solved step shows "Solved" in place of its result text r2.
  EXPECT_EQ(line_at(r, r.step_line_starts[2]), " 3. [22.98.f] C[2] z. Solved\n");
  // An earlier step of a letter other than f, a, r, o is not navy.
  for (const ReportRun& run : r.runs) EXPECT_FALSE(run.start < r.step_line_starts[1] && run.colour == REPORT_NAVY);
  // A shown step whose status line begins with "----".
  g_step_shown = 0;
  std::snprintf(g_step_statuses[0].status_line, STEP_STATUS_LINE, "---- none");
  r = report(0);
  EXPECT_TRUE(r.shown_step_dashes);
  // The dashed status also drops the result text: r0 is still in the record but not in the line.
  EXPECT_EQ(line_at(r, 0), " 1. [20.100.z] ---- none -- Find/Solve?\n");
}

TEST_F(SolverReportCore, KindsThreeAndSeven) {
  step(0, "A[2] x.", "r0", 2);
  step(1, "", "", 0);
  g_step_total = 1;
  g_step_shown = 1;
  g_batch_mode = 1;
  SolverReport r;
  r.text = "kept";
  // A refused report must leave the caller's object untouched, which the "kept" text proves.
  EXPECT_FALSE(format_solver_report(3, 0, r));
  EXPECT_EQ(r.text, "kept");
  EXPECT_TRUE(format_solver_report(2, 0, r));  // only kind 3 waits for the batch
  g_batch_mode = 0;
  r = report(3);
  EXPECT_EQ(line_at(r, r.step_line_starts[1]), " 2. [21.99.f]  -- Solving\n");
  // The prefix " 2. [21.99.f] " is 14 characters, so the red run starts at the second blank and
  // reaches the end of the text, final newline included.
  EXPECT_EQ(r.runs.back(), (ReportRun{r.step_line_starts[1] + 14, static_cast<int>(r.text.size()), REPORT_RED}));
  r = report(7);
  // Step index 1 is shown, yet kind 7 gives 0 for the Solve label, while kind 1 gives the shown
  // index.
  EXPECT_EQ(r.solve_label_step, 0);
  r = report(1);
  EXPECT_EQ(r.solve_label_step, 1);
}

TEST_F(SolverReportCore, NotationShowsTheChainOfTheShownStepExceptWhileSolving) {
  step(0, "A[2] x.", "r0", 2);
  step(1, "", "", 0);
  g_step_total = 1;
  // Bit 0x20 of the solver options turns the chain text on. Kind 3 leaves it out unless the print
  // argument is set.
  g_defs.solver_options = 0x20;
  EXPECT_NE(report(0).text.find("chain0\n"), std::string::npos);
  EXPECT_EQ(report(3).text.find("chain0"), std::string::npos);
  EXPECT_NE(report(3, 1).text.find("chain0\n"), std::string::npos);
  g_defs.solver_options = 0;
  EXPECT_EQ(report(0).text.find("chain0"), std::string::npos);
}

TEST_F(SolverReportCore, PrintOfAnEmptyHistoryIsTheScoreOnly) {
  // The permutation total includes the pending record, so 37 appears with no steps at all, and the
  // average divides by 1 rather than 0.
  g_step_statuses[0].perm_count = 37;
  const SolverReport r = report(3, 1);
  EXPECT_EQ(r.dump,
            "\nSCORE: Truths: total=0, longest=0, top 3 avg.=0.00 Perms: total=37 avg.=37.00\n"
            "\n");
}

TEST_F(SolverReportCore, PrintWritesStepsRowsScoreAndWholeChains) {
  step(0, "A[3] x.", "r0", 3);
  step(1, "S", "s1", 0, 's', 1);
  step(2, "B[2] y.", "r2", 2);
  step(3, "", "", 0);
  g_step_total = 3;
  g_step_shown = 2;
  // With its terminator this chain takes 1600 bytes of chain_text. The dump must print it uncut.
  std::string chain(1599, 'c');
  std::memcpy(g_step_statuses[0].chain_text, chain.c_str(), chain.size() + 1);
  list_paths(2, 2);
  path(1, "Q", 4, "rq");
  g_cur_path = 1;
  const SolverReport r = report(3, 1);
  // Only the two steps that are not singles count: truths 3 + 2 = 5, average 2.50. Permutations
  // add up over all four records, 4 x 10 = 40, but are divided by the same two steps, giving
  // 20.00. The single keeps its step line yet gets no chain line, so the chain lines go from 1 to
  // 3.
  const std::string expected =
      " 1. [20.100.f] A[3] x. r0\n"
      " 2. [21.99.s] S s1\n"
      " 3. [22.98.f] B[2] y. r2\n"
      "---- (1) path[3] P => r\n"
      "---- (2) path[4] Q => rq\n"
      "\nSCORE: Truths: total=5, longest=3, top 3 avg.=2.50 Perms: total=40 avg.=20.00\n\n"
      " 1 path[ 3] " + chain + " => (r0)\n"
      " 3 path[ 2] chain2 => (r2)\n";
  EXPECT_EQ(r.dump, expected);
  // Print leaves no " -- Solving" in the list.
  EXPECT_EQ(r.text.find("Solving"), std::string::npos);
}

}  // namespace
