// The step-solver window's settings without the window: the number fields'
// reading and limits, the option word between the controls and the
// preference record with each method's own options, the method read from the
// select word, the layout of the two modes, the enables of the manual
// controls, the first line of the solution list and the Favor bits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/gui_api.h"
// The solver's own header beside the window's: the option bits they share
// are defined once.
#include "engine/logic/step_solver.h"
#include "engine/model/defs.h"
#include "gui/tools/core/solver_settings.h"
#include "tests/engine/engine_fixture.h"

namespace {

class SolverSettingsCore : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    uint8_t zero[DEFS_SIZE] = {};
    defs_from_bytes(g_defs, zero);
    methodflag = 0;
  }
};

TEST_F(SolverSettingsCore, NumberFieldsReadLikeAtoiAndKeepTheirLimits) {
  struct Case {
    int id;
    const char* text;
    int method;
    int stored;
  } cases[] = {
      {ID_FIELD_MIN_TRUTHS, "60", 0, 23},
      {ID_FIELD_MIN_TRUTHS, "60", 1, 39},
      {ID_FIELD_MIN_TRUTHS, "60", 2, 39},
      {ID_FIELD_MAX_TRUTHS, "60", 0, 24},
      {ID_FIELD_MAX_TRUTHS, "60", 2, 40},
      {ID_FIELD_MAX_TRUTHS, "abc", 0, 0},
      {ID_FIELD_MIN_TRUTHS, "-3", 1, 0},
      {ID_FIELD_MIN_PERMS, "abc", 0, 1},
      {ID_FIELD_MIN_PERMS, "51", 1, 50},
      {ID_FIELD_MAX_PERMS, "-5", 0, 1},
      {ID_FIELD_MAX_PERMS, "  +499 and more", 0, 499},
      {ID_FIELD_MAX_PERMS, "99999999999999", 0, 500},
      {ID_FIELD_MIN_TRUTHS, "-99999999999999", 0, 0},
      {ID_FIELD_LINK_WIDTH, "0", 0, 1},
      {ID_FIELD_LINK_WIDTH, "9", 0, 5},
      {ID_FIELD_FORWARD_WIDTH, "4", 0, 4},
      {ID_FIELD_FORWARD_WIDTH, "\t 300", 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " \"" + c.text + "\" method " + std::to_string(c.method));
    methodflag = c.method;
    store_number(c.id, parse_number(c.text));
    EXPECT_EQ(stored_number(c.id), c.stored);
  }
  // Each field has a record field of its own: the last value of each stands.
  EXPECT_EQ(g_defs.min_truths, 0);
  EXPECT_EQ(g_defs.max_truths, 0);
  EXPECT_EQ(g_defs.min_perms, 50);
  EXPECT_EQ(g_defs.max_perms, 500);
  EXPECT_EQ(g_defs.link_width, 5);
  EXPECT_EQ(g_defs.forward_width, 5);
  // The truth limits are not checked against each other.
  methodflag = 0;
  store_number(ID_FIELD_MIN_TRUTHS, 20);
  store_number(ID_FIELD_MAX_TRUTHS, 3);
  EXPECT_EQ(g_defs.min_truths, 20);
  EXPECT_EQ(g_defs.max_truths, 3);
}

TEST_F(SolverSettingsCore, NonPositiveLimitsRiseToOneAndTheOthersStay) {
  g_defs.min_perms = 0;
  g_defs.max_perms = -7;
  g_defs.link_width = -1;
  g_defs.forward_width = 3;
  g_defs.min_truths = -4;
  raise_nonpositive_limits();
  EXPECT_EQ(g_defs.min_perms, 1);
  EXPECT_EQ(g_defs.max_perms, 1);
  EXPECT_EQ(g_defs.link_width, 1);
  EXPECT_EQ(g_defs.forward_width, 3);
  EXPECT_EQ(g_defs.min_truths, -4);  // shown as it is
}

TEST_F(SolverSettingsCore, TheMethodComesFromBitsFourToSevenLoweredToTheMaximum) {
  struct Case {
    uint16_t select;
    int level, max, method;
  } cases[] = {
      {0x13, 2, 2, 1}, {0x30, 2, 2, 2}, {0x30, 2, 3, 3}, {0x20, 0, 2, 0},
      {0x80, 2, 2, 2},  // bit 7 belongs to the method too
      {0x0f, 2, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.select);
    EXPECT_EQ(stored_method(c.select, c.level, c.max), c.method);
  }
}

SolverControls sample_controls() {
  SolverControls c;
  c.auto_box = false;
  c.rank0 = true;
  c.option[0] = true;
  c.option[2] = true;
  c.option[5] = true;
  c.notation = true;
  c.truth_checks[1] = true;
  c.truth_checks[3] = true;
  c.truth_radio = 3;
  c.method_radio = 0;
  return c;
}

TEST_F(SolverSettingsCore, TheOptionWordGoesIntoTheRecordAndEachMethodKeepsItsOwnOptions) {
  g_defs.solver_options = 0xf000;  // bits 12 to 15 are not kept
  g_defs.method_options[1] = 0x0008;
  SolverControls c = sample_controls();
  store_option_controls(c, 2, 2);
  const uint16_t word = 0x0002 | 0x0004 | 0x0010 | 0x0080 | 0x0020 | 0x0200 | 0x0800;
  EXPECT_EQ(g_defs.solver_options, word);
  EXPECT_EQ(g_defs.method_options[0], word & METHOD_OPTION_MASK);
  EXPECT_EQ(g_defs.solver_select, 3);
  EXPECT_EQ(methodflag, 0);
  EXPECT_EQ(g_solver_method_options, word & METHOD_OPTION_MASK);

  // Method 1 chosen: the boxes still show method 0's options, which go to
  // method 0; method 1's own options come into force and onto the boxes.
  c.method_radio = 1;
  store_option_controls(c, 2, 2);
  EXPECT_EQ(methodflag, 1);
  EXPECT_EQ(g_defs.solver_select, 0x13);
  EXPECT_EQ(g_defs.method_options[0], word & METHOD_OPTION_MASK);
  EXPECT_EQ(g_defs.method_options[1], 0x0008);
  EXPECT_EQ(g_solver_method_options, 0x0008);
  SolverControls shown = controls_of_settings(stored_method(g_defs.solver_select, 2, 2));
  EXPECT_FALSE(shown.option[0]);
  EXPECT_TRUE(shown.option[1]);
  EXPECT_FALSE(shown.option[2]);
  // What is not kept per method stays as it was.
  EXPECT_TRUE(shown.rank0);
  EXPECT_FALSE(shown.auto_box);
  EXPECT_TRUE(shown.notation);
  EXPECT_TRUE(shown.truth_checks[1] && shown.truth_checks[3] && !shown.truth_checks[0]);
  EXPECT_EQ(shown.truth_radio, 3);
  EXPECT_EQ(shown.method_radio, 1);

  // Back to method 0: its options come back on the boxes.
  shown.method_radio = 0;
  store_option_controls(shown, 2, 2);
  EXPECT_EQ(g_defs.method_options[1], 0x0008);
  shown = controls_of_settings(methodflag);
  for (int k : {0, 1, 2, 4, 5}) EXPECT_EQ(shown.option[k], c.option[k]) << k;
}

TEST_F(SolverSettingsCore, TheMethodIsZeroInTheSimpleInterfaceAndNeverAboveTheMaximum) {
  SolverControls c = sample_controls();
  c.method_radio = 2;
  store_option_controls(c, 0, 2);
  EXPECT_EQ(methodflag, 0);
  EXPECT_EQ(g_defs.solver_select, 3);
  c.method_radio = 3;
  store_option_controls(c, 2, 2);
  EXPECT_EQ(methodflag, 2);
  EXPECT_EQ(g_defs.solver_select, 0x23);
  // No button selected: choice and method 0.
  c.method_radio = -1;
  c.truth_radio = -1;
  store_option_controls(c, 2, 2);
  EXPECT_EQ(g_defs.solver_select, 0);
  EXPECT_EQ(methodflag, 0);
}

TEST_F(SolverSettingsCore, TheControlsShowTheStoredTruthSizesAndNoChoiceAboveThree) {
  bool all[TRUTH_SIZES];
  std::fill(all, all + TRUTH_SIZES, true);
  EXPECT_EQ(truth_size_mask_of(all), 0x1fe);
  g_truth_size_mask = 0x000e;
  g_defs.solver_select = 0x05;
  SolverControls c = controls_of_settings(0);
  EXPECT_EQ(c.truth_radio, -1);
  for (int k = 0; k < TRUTH_SIZES; k++) EXPECT_EQ(c.truth_size[k], k < 3) << k;
  EXPECT_EQ(truth_size_mask_of(c.truth_size), 0x000e);
}

TEST_F(SolverSettingsCore, LayoutOfTheTwoModes) {
  const SolverLayout automatic = solver_layout(1);
  EXPECT_EQ(automatic.list_y, 125);
  EXPECT_EQ(automatic.list_height, 345);
  EXPECT_EQ(automatic.buttons_y, 95);
  EXPECT_EQ(automatic.linking_y, 107);
  const SolverLayout manual = solver_layout(0);
  EXPECT_EQ(manual.list_y, 255);
  EXPECT_EQ(manual.list_height, 215);
  EXPECT_EQ(manual.buttons_y, 225);
  EXPECT_EQ(manual.linking_y, 237);
}

TEST_F(SolverSettingsCore, ManualControlsAreEnabledOnlyInTheManualModeOfTheFullInterface) {
  struct Case {
    int level;
    uint16_t options;
    int method;
    uint16_t method_options;
    bool auto_checked, use_types;
    SolverEnabling want;
  } cases[] = {
      // automatic: only Solve
      {2, SOLVER_OPT_AUTO, 0, 0, true, true, {false, false, false, false, true, false}},
      // the simple interface is never manual
      {0, 0, 0, 0, false, false, {false, false, false, false, true, false}},
      // manual, method 0
      {2, 0, 0, 0xc0, false, true, {true, false, false, false, false, true}},
      // manual, method 3: the permutation fields, the widths by their options
      {2, 0, 3, 0x40, false, false, {true, true, true, false, false, false}},
      {2, 0, 3, 0x80, true, true, {true, true, false, true, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.level << " " << c.options << " " << c.method);
    const SolverEnabling e =
        solver_enabling(c.level, c.options, c.method, c.method_options, c.auto_checked, c.use_types);
    EXPECT_EQ(e.truth_fields, c.want.truth_fields);
    EXPECT_EQ(e.perm_fields, c.want.perm_fields);
    EXPECT_EQ(e.link_width, c.want.link_width);
    EXPECT_EQ(e.forward_width, c.want.forward_width);
    EXPECT_EQ(e.solve, c.want.solve);
    EXPECT_EQ(e.truth_checks, c.want.truth_checks);
  }
}

TEST_F(SolverSettingsCore, FirstListLineAndSolveTexts) {
  struct Case {
    const char* name;
    const char* line;
  } cases[] = {
      {"", "[--] 1. \n"},
      {"---- no logic", "[--] 1. ---- no logic\n"},
      {"Finned X-Wing", "[  0] 1. Finned X-Wing  (Apply, All, Solve)\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(first_list_line(c.name), c.line);
  EXPECT_EQ(report_solve_text(4, 0), "Solve Puzzle ...");
  EXPECT_EQ(report_solve_text(4, 2), "Solve From step 5");
  EXPECT_EQ(idle_solve_text(0), "Solve Puzzle ...");
  EXPECT_EQ(idle_solve_text(2), "Solve from step 3");
}

TEST_F(SolverSettingsCore, EachFavorItemSetsTheBitOfItsLabel) {
  // The path weights read bits 8 to 10 as these three families.
  struct Case {
    const char* label;
    int bit;
  } cases[] = {{"ALS", 0}, {"Fish", 1}, {"Rank 0 Logic", 2}, {"W-Rings", 3}, {"XY/XYZ-Wings", 8},
               {"Hybrid Wings", 9}, {"Purple Cows", 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    int id = 0;
    for (const SolverMenuRow& row : kFavorMenuRows)
      if (row.label != nullptr && std::strcmp(row.label, c.label) == 0) id = row.id;
    EXPECT_EQ(favor_after(0, id, true), 1 << c.bit);
    EXPECT_EQ(favor_after(0x7ff, id, false), 0x7ff & ~(1 << c.bit));
  }
  EXPECT_EQ(favor_after(0x5, ID_FAVOR_END, true), 0x5);
  EXPECT_EQ(favor_after(0x5, ID_FAVOR_CLEAR, true), 0x5);
}

}  // namespace
