// The logic preference table and the navigator's number rules without the
// windows: the method table's shape and used length, the node images from
// the states below a node, the fields' caps and the candidate selectors.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/gui_api.h"
#include "gui/tools/core/logic_prefs.h"
#include "gui/tools/core/navigator_rules.h"
#include "tests/engine/engine_fixture.h"

namespace {

using LogicPrefsCore = EngineTest;
using NavigatorRules = EngineTest;

// The terminator sits at index LOGIC_METHOD_ROWS, so the array needs one entry more than that
// constant.
TEST_F(LogicPrefsCore, TableEndsWithItsTerminatorAndUsesOneRowLess) {
  EXPECT_EQ(g_logic_methods[LOGIC_METHOD_ROWS].level, LOGIC_LEVEL_END);
  EXPECT_STREQ(g_logic_methods[LOGIC_METHOD_ROWS].name, "");
  // With a used length of 105 the last used row is 104; row 105, "Method 3", is a real row checked
  // below but lies outside that length.
  EXPECT_EQ(logic_pref_used_length(), 105);
  // Rows the trees' shape depends on, spellings as they stand.
  struct Row {
    // Rows are pinned by index because a name is no key: "Larger Complex Fish" stands at 59, 67
    // and 73, with levels 2, 7 and 2.
    int row;
    const char* name;
    int level;
  } rows[] = {{0, "All Logic", 0},          {7, "Single Disigt Patterns", 1}, {15, "Purple Cows1", 5},
              {20, "Purple Cows", 5},       {39, "Method 2", 7},              {59, "Larger Complex Fish", 2},
              {62, "Fish, Fraken/Mutant", 1}, {67, "Larger Complex Fish", 7},  {73, "Larger Complex Fish", 2},
              {102, "Miscellaneous", 1},    {105, "Method 3", 7}};
  for (const Row& r : rows) {
    EXPECT_STREQ(g_logic_methods[r.row].name, r.name) << r.row;
    EXPECT_EQ(g_logic_methods[r.row].level, r.level) << r.row;
  }
  // Each comparison below adds 0 or 1, so a row added or removed at level 1 or 2 changes these
  // totals.
  int groups = 0, subgroups = 0;
  for (int i = 0; i < LOGIC_METHOD_ROWS; i++) {
    const int level = g_logic_methods[i].level;
    EXPECT_TRUE(level == 0 || level == 1 || level == 2 || level == 5 || level == 7) << i;
    groups += level == 1;
    subgroups += level == 2;
  }
  EXPECT_EQ(groups, 18);
  EXPECT_EQ(subgroups, 8);
}

TEST_F(LogicPrefsCore, ArraysByIndexAndEntries) {
  EXPECT_EQ(logic_pref_array(0), g_logic_pref_current);
  EXPECT_EQ(logic_pref_array(1), g_logic_pref_user1);
  EXPECT_EQ(logic_pref_array(2), g_logic_pref_user2);
  // Indexes outside 0 to 2, negative ones too, fall back to the default array.
  for (int other : {3, -1, 4, 99}) EXPECT_EQ(logic_pref_array(other), g_logic_pref_default);
  // An entry is row * 64 + state, here 6658. The state must stay within 0 to 63, since 64 would
  // carry into the row.
  EXPECT_EQ(logic_entry(104, 2), 104 * 64 + 2);
  EXPECT_EQ(logic_entry_row(logic_entry(104, 63)), 104);
  EXPECT_EQ(logic_entry_state(logic_entry(104, 63)), 63);
}

TEST_F(LogicPrefsCore, StatesCycleAndNodeImagesFollowTheirEnds) {
  EXPECT_EQ(logic_next_state(0), 1);
  EXPECT_EQ(logic_next_state(1), 2);
  EXPECT_EQ(logic_next_state(2), 0);
  EXPECT_EQ(logic_next_state(3), 0);
  EXPECT_EQ(logic_next_state(40), 0);
  struct Case {
    // Bit s is set when state s occurs below the node.
    uint64_t mask;
    // The first four cases give a state unlike the one in the mask, which shows that the image
    // follows the mask there.
    int own;
    int image;
    // The single state shared below the node, or -1 for a mix and for the lone states 5 and 6. It
    // tells apart state 3 alone and the mix of 0 and 1, which both show image 7.
    int common;
  } cases[] = {
      {1u << 0, 1, 4, 0},         {1u << 1, 0, 5, 1},  {1u << 2, 1, 6, 2}, {1u << 3, 1, 7, 3},
      {0b011, 1, 7, -1},          {0b111, 1, 8, -1},   {0b110, 1, 8, -1},  {1u << 5, 5, 9, -1},
      {1u << 6, 6, 4, -1},  // s + 4 above 9
  };
  for (const Case& c : cases) {
    // No case expects 99, so a call that leaves the output unwritten fails.
    int common = 99;
    EXPECT_EQ(logic_node_image(c.mask, c.own, common), c.image) << c.mask;
    EXPECT_EQ(common, c.common) << c.mask;
  }
  EXPECT_EQ(logic_item_image(3), 3);
  EXPECT_EQ(logic_item_image(12), 0);
  EXPECT_EQ(logic_leaf_node_image(5), 9);
  // 6 + 4 is 10, past image 9, so the image falls back to 4.
  EXPECT_EQ(logic_leaf_node_image(6), 4);
}

TEST_F(NavigatorRules, LimitsKeepTheirCaps) {
  struct Case {
    NavStore (*rule)(int);
    int typed;
    int stored;
    // True when the stored value replaces what was typed. 65541 cut to 5 does not count, while -1
    // as a permutation limit becomes 99999 and does.
    bool rewrite;
  } cases[] = {
      {nav_time_limit, 999, 999, false},      {nav_time_limit, 60000, 60000, false},
      {nav_time_limit, 60001, 60000, true},   {nav_time_limit, 70000, 60000, true},
      {nav_length_limit, 200, 200, false},    {nav_length_limit, 250, 200, true},
      {nav_length_limit, 65536 + 5, 5, false},  // the low 16 bits are what counts
      {nav_perm_limit, 99999, 99999, false},  {nav_perm_limit, 100000, 99999, true},
      {nav_perm_limit, -1, 99999, true},
  };
  for (const Case& c : cases) {
    const NavStore s = c.rule(c.typed);
    EXPECT_EQ(s.value, c.stored) << c.typed;
    EXPECT_EQ(s.rewrite, c.rewrite) << c.typed;
  }
}

TEST_F(NavigatorRules, CandidateSelectorsNameOnlyWhatWasTyped) {
  struct Case {
    // Three digits are row, column and digit, each from 1: 534 gives 81 * 4 + 9 * 2 + 3 = 345. A
    // lone digit is stored negated, and 999 means no candidate, clear of the indexes 0 to 728.
    int typed;
    int stored;
    bool rewrite;
  } cases[] = {
      {534, 81 * 4 + 9 * 2 + 3, false},  // r5c3 digit 4
      {111, 0, false},
      {999, 728, false},
      {7, -7, false},  // every candidate of digit 7
      {1, -1, false},
      {50, 999, false},
      {110, 999, false},
      {120, 999, false},  // a 0 digit names no candidate
      {905, 999, false},
      {0, 999, false},
      {-5, 999, false},
      {-32768, 999, false},
      {1000, 999, true},
      {32767, 999, true},
      {65536 + 534, 345, false},  // taken as a 16-bit value
  };
  for (const Case& c : cases) {
    const NavStore s = nav_candidate_selector(c.typed);
    EXPECT_EQ(s.value, c.stored) << c.typed;
    EXPECT_EQ(s.rewrite, c.rewrite) << c.typed;
  }
  // The reverse split: 626 is 81 * 7 + 9 * 6 + 5, and adding 1 to each part shows 876.
  EXPECT_EQ(nav_selector_shown(626), 876);
  EXPECT_EQ(nav_selector_shown(414), 621);
  EXPECT_EQ(nav_selector_shown(345), 534);
  EXPECT_EQ(nav_selector_shown(-7), 7);
  for (int v = 0; v < 729; v++) EXPECT_EQ(nav_candidate_selector(nav_selector_shown(v)).value, v);
}

TEST_F(NavigatorRules, FlagsComeOnlyFromTheirBoxes) {
  bool boxes[NAV_FLAG_BOXES];
  bool radios[NAV_FLAG_RADIOS] = {false, true, false};
  std::fill(boxes, boxes + NAV_FLAG_BOXES, true);
  // Bits 0 to 20 come from the boxes, except bit 12, which stays clear even with every box on; the
  // second radio sets bit 29.
  EXPECT_EQ(nav_flags_from_controls(boxes, radios), static_cast<int32_t>(0x1fffff & ~0x1000) | (1 << 29));
  std::fill(boxes, boxes + NAV_FLAG_BOXES, false);
  bool none[NAV_FLAG_RADIOS] = {};
  EXPECT_EQ(nav_flags_from_controls(boxes, none), 0);
}

TEST_F(NavigatorRules, SetNamesIntoTheCallersBuffer) {
  EXPECT_EQ(nav_set_name(162), "N11");
  EXPECT_EQ(nav_set_name(242), "N99");
  // 112 - 81 = 31 = 9 * 3 + 4, and adding 1 to both parts gives C45. The N names run the same way
  // from 162 to 242.
  EXPECT_EQ(nav_set_name(112), "C45");
  // A number outside the sets yields asterisks, below zero as well as above the range.
  EXPECT_EQ(nav_set_name(-1), "***");
  EXPECT_EQ(nav_set_name(400), "***");
}

}  // namespace
