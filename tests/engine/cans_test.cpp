#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/model/bit_tables.h"
#include "engine/model/cans.h"
#include "engine/model/cover_logic.h"
#include "engine/model/paths.h"
#include "engine/model/perms.h"
#include "engine/model/protocol.h"
#include "engine/view/mouse.h"
#include "support/gui_recorder.h"
#include "tests/engine/engine_fixture.h"

namespace {

const char* kSolved =
    "534678912672195348198342567859761423426853791713924856961537284287419635345286179";

void load_solved() {
  for (int i = 0; i < 81; i++) SUD[i / 9][i % 9] = static_cast<uint8_t>(kSolved[i] - '0');
  digits_to_cube();
}

// Opens n candidates of the solved grid, taking whole cells from the top left
// (each opened cell loses its value and gets all nine candidates) and the
// rest from the next cell.
void open_candidates(int n) {
  load_solved();
  for (int cand = 0; cand < n; cand++) g_cube[cand] = CUBE_OPEN;
  int rest = n % 9;
  if (rest) {
    // the partly opened cell keeps no value either
    for (int cand = n; cand < (n / 9 + 1) * 9; cand++) g_cube[cand] = CUBE_ELIMINATED;
  }
}

void rebuild() {
  make_cand_recs();
  make_sets();
  make_links();
  init_cans();
}

void set_level(const std::vector<std::vector<int>>& perms) {
  g_perm_wrap = 0;
  g_perm_level = 0;
  g_perm_head = 0;
  for (const auto& p : perms) {
    CanSet& s = g_perms[g_perm_head];
    std::memset(&s, 0, sizeof s);
    for (int k : p) can_add(s, k);
    g_perm_head = perm_next(g_perm_head);
  }
}

class Cans : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    init_bit_tables();
    gui_record().clear();
  }
};

TEST_F(Cans, NumberingLimits) {
  struct Case {
    int open;
    int inode, words;
    bool refused;
  } cases[] = {{0, 0, 0, false}, {33, 33, 2, false}, {320, 320, 10, false}, {321, 321, 10, true},
               {729, 729, 10, true}};
  for (const auto& c : cases) {
    gui_record().clear();
    if (c.open == 729)
      std::memset(g_cube, CUBE_OPEN, sizeof g_cube);
    else
      open_candidates(c.open);
    rebuild();
    SCOPED_TRACE(c.open);
    EXPECT_EQ(g_inode, c.inode);
    EXPECT_EQ(g_can_words, c.words);
    EXPECT_EQ(gui_record().count_logged("Max candidates is 320\n"), c.refused ? 1 : 0);
    if (c.refused) {
      char line[64];
      std::snprintf(line, sizeof line, "Edit only for %d cand.\n", c.inode);
      ASSERT_EQ(gui_record().logs.size(), 2u);
      EXPECT_EQ(gui_record().logs[0].text, line);
      EXPECT_EQ(gui_record().logs[0].kind, 4);
      EXPECT_EQ(gui_record().logs[1].kind, 4);
      EXPECT_EQ(g_set_done[VSET], 1);
    } else {
      EXPECT_TRUE(gui_record().logs.empty()) << gui_record().all_logs();
    }
    // Every can, also past the limit, knows its candidate.
    for (int k = 0; k < g_inode; k++) EXPECT_EQ(g_can_index[g_can_cand[k]], k);
  }
}

TEST_F(Cans, SolvedGridHasNothingOpen) {
  load_solved();
  g_cube[5] |= CUBE_RED;  // an eliminated candidate with a mark stays eliminated
  rebuild();
  EXPECT_EQ(g_inode, 0);
  EXPECT_EQ(g_can_words, 0);
  EXPECT_EQ(g_placed_count, 81);
  EXPECT_EQ(g_no_open_sets, 1);
  EXPECT_EQ(g_live_set_count, 0);
  for (int s = 0; s < NSETS; s++) {
    EXPECT_EQ(g_set_can_count[s], 0);
    EXPECT_EQ(g_set_done[s], 1);
  }
}

TEST_F(Cans, ValueWithMarkIsNeitherPlacedNorNumbered) {
  load_solved();
  int value = cand_index(0, 0, 4);  // r1c1 holds 5
  ASSERT_EQ(g_cube[value], CUBE_VALUE);
  g_cube[value] |= CUBE_VSET;
  g_cube[cand_index(8, 8, 0)] = CUBE_OPEN | CUBE_BLUE;  // open with a mark: numbered
  rebuild();
  EXPECT_EQ(g_placed_count, 80);
  EXPECT_EQ(g_inode, 1);
  EXPECT_EQ(g_can_index[value], NO_CAN);
  EXPECT_EQ(g_can_cand[0], cand_index(8, 8, 0));
  EXPECT_EQ(g_can_cand[1], -1);
}

TEST_F(Cans, SetsListsAndSightsAgreeWithTheCube) {
  open_candidates(300);
  // Some candidates of the open cells are eliminated again, scattered.
  for (int cand = 7; cand < 300; cand += 11) g_cube[cand] = CUBE_ELIMINATED;
  rebuild();
  ASSERT_LE(g_inode, MAX_CANS);
  int total = 0;
  for (int s = 0; s < NCSETS; s++) {
    const SetInfo& info = g_set_info[s];
    EXPECT_EQ(g_set_can_count[s], info.open_count) << s;
    EXPECT_EQ(count_cans(g_set_cans[s]), info.open_count) << s;
    const CanList& list = g_set_can_lists[s];
    ASSERT_EQ(list.count, info.open_count) << s;
    for (int i = 0; i < list.count; i++) {
      int k = g_can_index[info.open_cands[i]];
      // static order of a set is candidate order, hence can order
      EXPECT_EQ(list.word[i], k >> 5);
      EXPECT_EQ(list.bit[i], 1u << (k & 31));
    }
    total += info.open_count;
  }
  EXPECT_EQ(total, 4 * g_inode);
  // A sight holds exactly the other cans sharing one of the four sets.
  for (int a = 0; a < NCANDS; a++) {
    int ka = g_can_index[a];
    if (ka == NO_CAN) {
      EXPECT_TRUE(can_empty(g_cand_sight[a]));
      continue;
    }
    const CandInfo& ca = g_cand_info[a];
    for (int kb = 0; kb < g_inode; kb++) {
      const CandInfo& cb = g_cand_info[g_can_cand[kb]];
      bool shares = kb != ka && ((ca.row == cb.row && ca.digit == cb.digit) ||
                                 (ca.col == cb.col && ca.digit == cb.digit) ||
                                 (ca.row == cb.row && ca.col == cb.col) ||
                                 (ca.box == cb.box && ca.digit == cb.digit));
      ASSERT_EQ(can_has(g_cand_sight[a], kb), shares) << a << " " << kb;
    }
  }
  EXPECT_FALSE(gui_record().logged("make_all_cans"));
}

TEST_F(Cans, CountAndNextBitStayInsideTheCans) {
  open_candidates(40);
  rebuild();
  ASSERT_EQ(g_can_words, 2);
  CanSet s{};
  std::memset(&s, 0xff, sizeof s);  // bits past the cans must not count
  EXPECT_EQ(count_cans(s), 40);
  can_clear(s);
  for (int k : {0, 31, 32, 39}) can_add(s, k);
  EXPECT_EQ(count_cans(s), 4);
  EXPECT_EQ(next_can_bit(s, 0), 0);
  EXPECT_EQ(next_can_bit(s, 1), 31);
  EXPECT_EQ(next_can_bit(s, 33), 39);
  EXPECT_EQ(next_can_bit(s, 40), -1);
  s.w[3] = 1;  // a word not in use
  can_del(s, 39);
  EXPECT_EQ(next_can_bit(s, 33), -1);
}

TEST_F(Cans, AssumptionsCycleAndFollowTheirCandidates) {
  open_candidates(18);  // cells r1c1 and r1c2 fully open
  rebuild();
  int a = cand_index(0, 1, 3);
  int k = g_can_index[a];
  // none -> false -> true -> none
  set_assume(a, 8);
  EXPECT_TRUE(can_has(g_assume_false, k));
  EXPECT_EQ(g_assume_flags, 1);
  set_assume(a, 8);
  EXPECT_TRUE(can_has(g_assume_true, k));
  EXPECT_FALSE(can_has(g_assume_false, k));
  EXPECT_EQ(g_assume_flags, 2);
  set_assume(a, 8);
  EXPECT_EQ(g_assume_flags, 0);
  EXPECT_TRUE(can_empty(g_assume_true) && can_empty(g_assume_false));

  // true wins over false, and the lists hold candidates in can order
  int b = cand_index(0, 0, 2), c = cand_index(0, 1, 7);
  set_assume(c, -1);
  set_assume(b, -1);
  set_assume(b, 1);
  EXPECT_TRUE(can_has(g_assume_true, g_can_index[b]));
  EXPECT_FALSE(can_has(g_assume_false, g_can_index[b]));
  EXPECT_EQ(g_assume_flags, 3);
  ASSERT_EQ(g_assume_false_count, 1);
  EXPECT_EQ(g_assume_false_list[0], c);
  ASSERT_EQ(g_assume_true_count, 1);
  EXPECT_EQ(g_assume_true_list[0], b);
  set_assume(cand_index(0, 0, 4) + 81 * 8, 1);  // not open: nothing
  EXPECT_EQ(g_assume_true_count, 1);

  // A rebuild renumbers: the assumptions follow their candidates; one whose
  // candidate is eliminated disappears.
  g_cube[cand_index(0, 0, 0)] = CUBE_ELIMINATED;  // shifts every can number down
  g_cube[c] = CUBE_ELIMINATED;
  rebuild();
  EXPECT_TRUE(can_has(g_assume_true, g_can_index[b]));
  EXPECT_EQ(count_cans(g_assume_true), 1);
  EXPECT_TRUE(can_empty(g_assume_false));
  clear_assume_sets();
  EXPECT_EQ(g_assume_flags, 0);
  EXPECT_EQ(g_assume_true_count, 0);
}

// Four cans: c0 = r1c1 digit 1, c1 = r1c1 digit 2, c2 = r1c2 digit 1,
// c3 = r6c6 digit 6 (all other candidates of the solved grid stay as they are).
class CansLevel : public Cans {
 protected:
  void SetUp() override {
    Cans::SetUp();
    load_solved();
    for (int cand : {cand_index(0, 0, 0), cand_index(0, 0, 1), cand_index(0, 1, 0),
                     cand_index(5, 5, 5)})
      g_cube[cand] = CUBE_OPEN;
    rebuild();
    ASSERT_EQ(g_inode, 4);
    can_clear(g_logic_cans);
    for (int k : {0, 1, 2}) can_add(g_logic_cans, k);
    std::memset(g_set_flags, 0, sizeof g_set_flags);
    std::memset(g_marked_cands, 0, sizeof g_marked_cands);
  }
};

TEST_F(CansLevel, VirtualSetStatus) {
  for (int cand : {cand_index(0, 0, 0), cand_index(0, 0, 1), cand_index(0, 1, 0)})
    g_cube[cand] |= CUBE_VSET;
  rebuild();
  ASSERT_EQ(g_vset_count, 3);
  EXPECT_EQ(g_set_done[VSET], 0);
  g_logic_mode = MODE_APPLY_VS;
  struct Case {
    const char* name;
    int truths;
    std::vector<std::vector<int>> perms;
    bool member_outside_logic;
    int status, min_true, min_false;
  } cases[] = {
      {"a permutation without members", 1, {{0}, {0, 1}, {3}}, false, 4, 0, 1},
      {"every permutation holds one", 1, {{0}, {1, 2}}, false, 5, 1, 1},
      {"one permutation holds all", 1, {{0, 1, 2}, {1}}, false, 1, 1, 0},
      {"no truths applied", 0, {{0}}, false, 0, 0, 0},
      {"empty level", 1, {}, false, 0, 0, 0},
      {"a member outside the logic", 1, {{0}}, true, 0, 0, 0},
  };
  for (const auto& c : cases) {
    g_vset_truths = static_cast<uint16_t>(c.truths);
    set_level(c.perms);
    if (c.member_outside_logic) can_del(g_logic_cans, 2);
    g_vset_status = g_vset_min_true = g_vset_min_false = 77;
    EXPECT_EQ(vset_status(VSET), c.status) << c.name;
    EXPECT_EQ(g_vset_status, c.status) << c.name;
    EXPECT_EQ(g_vset_min_true, c.min_true) << c.name;
    EXPECT_EQ(g_vset_min_false, c.min_false) << c.name;
    can_add(g_logic_cans, 2);
  }
  g_logic_mode = 0;
  g_vset_truths = 0;
}

TEST_F(CansLevel, SetStatusBitsAndMarkedCandidates) {
  const int r0 = 0, c0 = 81, n0 = 162;  // row 1 digit 1, column 1 digit 1, cell r1c1
  const int16_t list[] = {r0, c0, n0};
  g_set_flags[r0] = 0x8000;  // a selected link
  set_level({{0}, {2}});
  EXPECT_EQ(set_status_bits(list, 3), 1);
  EXPECT_EQ(g_set_flags[r0], 0x8000 | 0x2000 | 0x4000);
  EXPECT_EQ(g_set_flags[c0], 0x1000 | 0x2000);
  EXPECT_EQ(g_set_flags[n0], 0x2000);
  EXPECT_EQ(g_set_result_count[n0], 2);
  std::memset(g_set_flags, 0, sizeof g_set_flags);
  g_set_flags[r0] = 0x8000;
  set_level({{0}, {1}});  // the second permutation holds no can of the link
  EXPECT_EQ(set_status_bits(list, 1), 0);
  EXPECT_EQ(g_set_flags[r0], 0x8000 | 0x2000);

  g_marked_cands[cand_index(0, 0, 0)] = 1;
  g_marked_cands[cand_index(5, 5, 5)] = 1;  // not a can of the logic
  struct Case {
    std::vector<std::vector<int>> perms;
    int status;
  } cases[] = {{{}, 5}, {{{0}, {1}}, 0}, {{{0}, {0, 1}}, 1}, {{{1}, {2}}, 4}};
  for (const auto& c : cases) {
    set_level(c.perms);
    CanSet out;
    EXPECT_EQ(test_marked_cands(out), c.status);
    EXPECT_EQ(count_cans(out), 1);
    EXPECT_TRUE(can_has(out, 0));
  }
}

}  // namespace
