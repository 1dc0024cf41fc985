#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/gui_api.h"
#include "engine/model/aur_sets.h"
#include "engine/model/bit_tables.h"
#include "engine/model/cans.h"
#include "engine/model/edit_ops.h"
#include "engine/model/grid.h"
#include "engine/model/paths.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/results.h"
#include "engine/model/search_state.h"
#include "engine/model/undo.h"
#include "engine/view/mouse.h"
#include "support/gui_recorder.h"
#include "tests/engine/engine_fixture.h"

namespace {

const char* kSolved = "534678912672195348198342567859761423426853791713924856961537284287419635345286179";

std::vector<int> bits_of(const SetBits& b) {
  std::vector<int> v;
  for (int s = 0; s < NSETS; s++)
    if (setbits_test(b, s)) v.push_back(s);
  return v;
}

std::vector<int> mask_of(const uint32_t* mask) {
  std::vector<int> v;
  for (int c = 0; c < NCANDS; c++)
    if ((mask[c >> 5] >> (c & 31)) & 1) v.push_back(c);
  return v;
}

void mask_put(uint32_t* mask, int c) { mask[c >> 5] |= 1u << (c & 31); }

std::vector<int> open_cands_of(int set) {
  const SetInfo& s = g_set_info[set];
  return std::vector<int>(s.open_cands, s.open_cands + s.open_count);
}

void make_model() {
  make_cand_recs();
  make_sets();
  make_links();
}

class EditOps : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    init_bit_tables();
    std::memset(g_cube, CUBE_OPEN, sizeof g_cube);
    make_model();
    std::memset(g_paths, 0, sizeof g_paths);
    std::memset(g_setbits_pool, 0, sizeof g_setbits_pool);
    std::memset(g_set_flags, 0, sizeof g_set_flags);
    std::memset(g_marked_cands, 0, sizeof g_marked_cands);
    std::memset(g_result_flag_store, 0, sizeof g_result_flag_store);
    g_result_flags = g_result_flag_store;
    reset_edit_buffer();
    setbits_zero(g_work_truths);
    setbits_zero(g_work_links);
    g_cur_truths = &g_work_truths;
    g_cur_links = &g_work_links;
    g_logic_mode = MODE_TRUTHS;
    g_logic_view_bits = 0;
    g_solver_window_open = 0;
    g_vset_truths = 0;
    g_vset_count = 0;
    g_aur_count = 0;
    g_command = 0;
    g_link_choice = 0;
    g_hover_cand = -1;
    g_pick_row = g_pick_col = g_pick_digit = -1;
    reset_undo(0);
    gui_record().clear();
  }

  // Path 0 current, empty.
  static void open_path() {
    ASSERT_EQ(new_path(1), 1);
    g_command = 0;
  }
};

// ---- Set toggles ----------------------------------------------------------------

TEST_F(EditOps, ToggleSetKeepsTruthsAndLinksApartAndLogs) {
  open_path();
  g_set_flags[1] = SF_SELECTED_LINK | SF_ALL_PERMS | SF_FLAGGED;
  struct Step {
    int set, link, result;
    std::vector<int> truths, links;
    const char* log;
    int kind;
  } steps[] = {
      {1, 1, 1, {}, {1}, "Add Link r12\n", 0},
      {1, 0, 1, {1}, {}, "Add Truth R12\n", 0},  // a truth added clears the link
      {1, 0, 0, {}, {}, "Sub Truth R12\n", 4},
      {200, 1, 1, {}, {200}, "Add Link n53\n", 0},
      {200, 0, 1, {200}, {}, "Add Truth N53\n", 0},
      {200, 1, 1, {}, {200}, "Add Link n53\n", 0},  // and a link added clears the truth
      {200, 1, 0, {}, {}, "Sub Link N53\n", 4},
  };
  for (const Step& st : steps) {
    gui_record().clear();
    EXPECT_EQ(toggle_set(st.set, st.link), st.result) << st.log;
    EXPECT_EQ(bits_of(*g_cur_truths), st.truths) << st.log;
    EXPECT_EQ(bits_of(*g_cur_links), st.links) << st.log;
    ASSERT_EQ(gui_record().logs.size(), 1u);
    EXPECT_EQ(gui_record().logs[0].text, st.log);
    EXPECT_EQ(gui_record().logs[0].kind, st.kind) << st.log;
  }
  // The toggled set keeps only its flagged bit.
  EXPECT_EQ(g_set_flags[1], SF_FLAGGED);
  // Sets outside 0-325 change nothing.
  gui_record().clear();
  EXPECT_EQ(toggle_set(NSETS, 0), 0);
  EXPECT_TRUE(gui_record().logs.empty());

  // In candidate editing the set's candidates are drawn instead.
  g_logic_mode = MODE_CANDIDATES;
  EXPECT_EQ(toggle_set(1, 0), 0);
  EXPECT_TRUE(bits_of(*g_cur_truths).empty());
  EXPECT_EQ(mask_of(g_cur_path_mask), open_cands_of(1));
}

TEST_F(EditOps, ToggleSetCandsByMajority) {
  open_path();
  // Row 1, digit 1 (set 0) keeps four open candidates: columns 1-4.
  for (int c = 4; c < 9; c++) g_cube[cand_index(0, c, 0)] = CUBE_ELIMINATED;
  make_sets();
  const std::vector<int> four = open_cands_of(0);
  ASSERT_EQ(four.size(), 4u);
  g_logic_mode = MODE_TRUTHS | MODE_MORE_DETAIL;

  struct Case {
    int in_mask;
    bool cut;
  } cases[] = {{0, false}, {2, false}, {3, true}, {4, true}};
  for (const Case& c : cases) {
    std::memset(g_cur_path_mask, 0, sizeof g_paths[0].mask);
    for (int i = 0; i < c.in_mask; i++) mask_put(g_cur_path_mask, four[i]);
    mask_put(g_cur_path_mask, 700);  // outside the set: never touched
    gui_record().clear();
    EXPECT_EQ(toggle_set_cands(0, 0), c.cut ? 1 : 0) << c.in_mask;
    std::vector<int> expect = c.cut ? std::vector<int>{} : four;
    expect.push_back(700);
    EXPECT_EQ(mask_of(g_cur_path_mask), expect) << c.in_mask;
    ASSERT_EQ(gui_record().logs.size(), 1u);
    EXPECT_EQ(gui_record().logs[0].text, c.cut ? "Cut 4 Can. from R11\n" : "Put 4 Can. in R11\n");
    EXPECT_EQ(gui_record().logs[0].kind, c.cut ? 4 : 0);
  }

  // Only the hovered candidate and the anchor: half of four is never passed.
  std::memset(g_cur_path_mask, 0, sizeof g_paths[0].mask);
  mask_put(g_cur_path_mask, four[1]);
  mask_put(g_cur_path_mask, four[3]);
  g_hover_cand = four[1];
  g_pick_row = 0, g_pick_col = 3, g_pick_digit = 0;  // four[3]
  g_logic_mode = MODE_TRUTHS;
  gui_record().clear();
  EXPECT_EQ(toggle_set_cands(0, 1), 0);
  EXPECT_EQ(mask_of(g_cur_path_mask), (std::vector<int>{four[1], four[3]}));
  EXPECT_TRUE(gui_record().logs.empty());  // no detail mode, no log
  // In a set of three both are cut; an anchor outside the set does not count.
  g_cube[four[0]] = CUBE_ELIMINATED;
  make_sets();
  EXPECT_EQ(toggle_set_cands(0, 1), 1);
  EXPECT_TRUE(mask_of(g_cur_path_mask).empty());
  g_pick_row = 5;
  EXPECT_EQ(toggle_set_cands(0, 1), 0);
  EXPECT_EQ(mask_of(g_cur_path_mask), std::vector<int>{four[1]});

  // A set without open candidates changes nothing.
  for (int c = 0; c < 9; c++) g_cube[cand_index(0, c, 0)] = CUBE_ELIMINATED;
  make_sets();
  EXPECT_EQ(toggle_set_cands(0, 0), 0);
  EXPECT_EQ(mask_of(g_cur_path_mask), std::vector<int>{four[1]});
}

TEST_F(EditOps, TogglePathCandidate) {
  open_path();
  g_logic_mode = MODE_CANDIDATES | MODE_MORE_DETAIL;
  const int c = cand_index(1, 2, 4);  // 5r2c3
  for (int bad : {-1, NCANDS}) EXPECT_EQ(toggle_path_cand(bad), 0);
  EXPECT_EQ(g_command, 0);
  EXPECT_EQ(g_undo_depth, 0);

  EXPECT_EQ(toggle_path_cand(c), 1);
  EXPECT_EQ(mask_of(g_cur_path_mask), std::vector<int>{c});
  EXPECT_EQ(g_command, CMD_REEVAL);
  EXPECT_EQ(g_undo_depth, 1);
  EXPECT_EQ(toggle_path_cand(c), 1);
  EXPECT_TRUE(mask_of(g_cur_path_mask).empty());
  ASSERT_EQ(gui_record().logs.size(), 2u);
  EXPECT_EQ(gui_record().logs[0].text, "Put (5)r2c3\n");
  EXPECT_EQ(gui_record().logs[0].kind, 0);
  EXPECT_EQ(gui_record().logs[1].text, "Cut (5)r2c3\n");
  EXPECT_EQ(gui_record().logs[1].kind, 4);
}

TEST_F(EditOps, MarkedSetTogglesAndSetRemoval) {
  open_path();
  // Two marked candidates in row 3, digit 7: their row set is toggled twice,
  // their column sets once each.
  const int a = cand_index(2, 1, 6), b = cand_index(2, 5, 6);
  const std::vector<int> columns = {81 + 1 * 9 + 6, 81 + 5 * 9 + 6};
  g_marked_cands[a] = g_marked_cands[b] = 1;
  toggle_marked_sets(0, 0);
  EXPECT_TRUE(bits_of(*g_cur_truths).empty());
  toggle_marked_sets(1, 1);
  EXPECT_TRUE(bits_of(*g_cur_links).empty());  // no truth: clean_busets drops them
  EXPECT_EQ(g_undo_depth, 1);  // and nothing changed since the first snapshot
  toggle_marked_sets(4, 0);
  EXPECT_EQ(g_undo_depth, 1);
  g_marked_cands[b] = 0;
  toggle_marked_sets(0, 0);
  EXPECT_EQ(bits_of(*g_cur_truths), std::vector<int>{2 * 9 + 6});
  g_marked_cands[b] = 1;
  toggle_marked_sets(1, 1);
  EXPECT_EQ(bits_of(*g_cur_links), columns);  // R37 holds both

  // toggle_set_clean stores an undo state and drops the links no truth touches.
  EXPECT_EQ(toggle_set_clean(162, 0), 1);
  // Without R37 the column links touch no truth (N11 is r1c1): they go.
  EXPECT_EQ(toggle_set_clean(2 * 9 + 6, 0), 0);
  EXPECT_EQ(bits_of(*g_cur_truths), std::vector<int>{162});
  EXPECT_TRUE(bits_of(*g_cur_links).empty());
  undo_last();
  EXPECT_EQ(bits_of(*g_cur_truths), (std::vector<int>{2 * 9 + 6, 162}));
  EXPECT_EQ(bits_of(*g_cur_links), columns);

  // drop_cand_sets removes the four sets of a candidate from both bitsets.
  setbits_zero(*g_cur_truths);
  setbits_zero(*g_cur_links);
  const int c = cand_index(4, 4, 4);
  for (int s : {4 * 9 + 4, 81 + 4 * 9 + 4, 300, 1}) setbits_set(*g_cur_truths, s);
  for (int s : {162 + 4 * 9 + 4, 243 + 4 * 9 + 4, 2}) setbits_set(*g_cur_links, s);
  drop_cand_sets(c);
  EXPECT_EQ(bits_of(*g_cur_truths), (std::vector<int>{1, 300}));
  EXPECT_EQ(bits_of(*g_cur_links), std::vector<int>{2});
  drop_cand_sets(NCANDS);
  clear_cur_sets(2);
  EXPECT_EQ(bits_of(*g_cur_truths), (std::vector<int>{1, 300}));
  EXPECT_TRUE(bits_of(*g_cur_links).empty());
  clear_cur_sets(1);
  EXPECT_TRUE(bits_of(*g_cur_truths).empty());
}

// ---- clean_busets ----------------------------------------------------------------

TEST_F(EditOps, CleanBusetsDropsSetsThatTakeNoPart) {
  open_path();
  // Row 5, digit 5 has no open candidate left.
  for (int c = 0; c < 9; c++) g_cube[cand_index(4, c, 4)] = CUBE_ELIMINATED;
  make_sets();
  const int empty_row = 4 * 9 + 4;
  struct Set {
    int set;
    bool truth, link;
    bool keeps_truth, keeps_link;
    const char* why;
  } sets[] = {
      {0, true, false, true, false, "R11, a truth"},
      {81, false, true, false, true, "C11 touches R11 at r1c1"},
      {90, false, true, false, true, "C21 touches R11 at r1c2"},
      {100, false, true, false, false, "C32 holds digit 2 only"},
      {170, true, true, true, false, "both: the link bit goes"},
      {empty_row, true, false, false, false, "a truth without open candidates"},
      {81 + 8 * 9 + 4, false, true, false, true, "C95 touches the truth N19 (r1c9)"},
      {250, true, false, true, false, "B18, a truth that touches nothing else"},
      {VSET2, false, true, false, false, "no open candidates"},
  };
  for (const Set& s : sets) {
    if (s.truth) setbits_set(*g_cur_truths, s.set);
    if (s.link) setbits_set(*g_cur_links, s.set);
  }
  clean_busets();
  for (const Set& s : sets) {
    EXPECT_EQ(setbits_test(*g_cur_truths, s.set), s.keeps_truth) << s.why;
    EXPECT_EQ(setbits_test(*g_cur_links, s.set), s.keeps_link) << s.why;
  }
  EXPECT_TRUE(gui_record().logs.empty());

  // clean_path_busets works on the path's own pair, and not on an empty buffer.
  g_cur_truths = &g_work_truths;
  g_cur_links = &g_work_links;
  setbits_set(*path_links(0), 100);
  clean_path_busets(0);
  EXPECT_FALSE(setbits_test(*path_links(0), 100));
  EXPECT_EQ(g_cur_links, path_links(0));
  reset_edit_buffer();
  g_cur_links = &g_work_links;
  setbits_set(g_work_links, 100);
  clean_path_busets(0);
  EXPECT_TRUE(setbits_test(g_work_links, 100));
}

TEST_F(EditOps, CleanBusetsCoversTheVirtualSetFromItsBitset) {
  // A solved grid with rows 1 and 2 open; the virtual set holds digits 1-3 of
  // r1c1 and is a truth.
  for (int i = 0; i < 81; i++) SUD[i / 9][i % 9] = static_cast<uint8_t>(kSolved[i] - '0');
  digits_to_cube();
  for (int c = 0; c < 2 * 81; c++) g_cube[c] = CUBE_OPEN;
  for (int d = 0; d < 3; d++) g_cube[cand_index(0, 0, d)] |= CUBE_VSET;
  make_model();
  init_cans();
  ASSERT_EQ(g_vset_count, 3);
  open_path();
  setbits_set(*g_cur_truths, VSET);
  setbits_set(*g_cur_links, 162 + 0);   // N11: holds the members
  setbits_set(*g_cur_links, 162 + 10);  // N22: touches nothing
  clean_busets();
  EXPECT_EQ(bits_of(*g_cur_links), std::vector<int>{162});
  EXPECT_TRUE(gui_record().logs.empty());

  // A count above what the bitset holds is reported; the members found still count.
  g_vset_count = 5;
  setbits_set(*g_cur_links, 162 + 10);
  clean_busets();
  EXPECT_EQ(bits_of(*g_cur_links), std::vector<int>{162});
  ASSERT_EQ(gui_record().logs.size(), 1u);
  EXPECT_EQ(gui_record().logs[0].text, "clean_busets: cbit\n");
  EXPECT_EQ(gui_record().logs[0].kind, 3);
}

TEST_F(EditOps, TheVirtualSetsAreReadFromTheirBitsetsAlone) {
  // Rows 1 and 2 open; the virtual set holds digits 1-3 of r1c1 and is a truth.
  for (int i = 0; i < 81; i++) SUD[i / 9][i % 9] = static_cast<uint8_t>(kSolved[i] - '0');
  digits_to_cube();
  for (int c = 0; c < 2 * 81; c++) g_cube[c] = CUBE_OPEN;
  for (int d = 0; d < 3; d++) g_cube[cand_index(0, 0, d)] |= CUBE_VSET;
  make_model();
  init_cans();
  open_path();
  const int n22 = 162 + 10;  // cell r2c2

  // Set 325's record still counts the eliminations of an evaluation made
  // before the cans were numbered again; its bitset is empty: it has no open
  // candidate, as a truth or as a link.
  g_set_info[VSET2].open_count = 3;
  for (int i = 0; i < 3; i++) g_set_info[VSET2].open_cands[i] = static_cast<int16_t>(cand_index(1, 1, i));
  EXPECT_EQ(set_open_count(VSET2), 0);
  setbits_set(*g_cur_truths, VSET);
  setbits_set(*g_cur_truths, VSET2);
  setbits_set(*g_cur_links, n22);
  clean_busets();
  EXPECT_EQ(bits_of(*g_cur_truths), std::vector<int>{VSET});
  EXPECT_TRUE(bits_of(*g_cur_links).empty()) << "r2c2 lies in no truth";

  // With a can in its bitset set 325 has that one member, wherever its
  // record points.
  const int k = g_can_index[cand_index(1, 1, 4)];
  ASSERT_NE(k, NO_CAN);
  can_add(g_set_cans[VSET2], k);
  EXPECT_EQ(set_open_count(VSET2), 1);
  setbits_set(*g_cur_truths, VSET2);
  setbits_set(*g_cur_links, n22);
  clean_busets();
  EXPECT_EQ(bits_of(*g_cur_truths), (std::vector<int>{VSET, VSET2}));
  EXPECT_EQ(bits_of(*g_cur_links), std::vector<int>{n22}) << "r2c2 holds a member of truth 325";

  // A cube mark added since the numbering does not make a member of set 324
  // before the next rebuild.
  setbits_clear(*g_cur_truths, VSET2);
  g_cube[cand_index(1, 1, 5)] |= CUBE_VSET;
  clean_busets();
  EXPECT_TRUE(bits_of(*g_cur_links).empty());
  EXPECT_EQ(set_open_count(VSET), 3);
  EXPECT_TRUE(gui_record().logs.empty());
}

// ---- Marks between path and cube ------------------------------------------------------

TEST_F(EditOps, MarksMoveBetweenMaskAndCube) {
  open_path();
  uint32_t* mask = g_paths[0].mask;
  g_cube[11] = CUBE_ELIMINATED;
  g_cube[12] |= CUBE_PATH | CUBE_RED;
  mask_put(mask, 10);
  mask_put(mask, 11);
  marks_to_grid(0);
  EXPECT_EQ(g_cube[10], CUBE_OPEN | CUBE_PATH);
  EXPECT_EQ(g_cube[11], CUBE_ELIMINATED);     // not open: its mask bit goes
  EXPECT_EQ(g_cube[12], CUBE_OPEN | CUBE_RED);  // not in the mask: unmarked
  EXPECT_EQ(mask_of(mask), std::vector<int>{10});

  // With AURs applied the eight corners of a rectangle are marked too.
  g_aur_count = 1;
  g_aur_sets[0] = AurSet{};
  g_aur_sets[0].kind = 2;
  g_aur_sets[0].rows[0] = 1, g_aur_sets[0].rows[1] = 4;
  g_aur_sets[0].cols[0] = 2, g_aur_sets[0].cols[1] = 7;
  g_aur_sets[0].digits[0] = 0, g_aur_sets[0].digits[1] = 5;
  marks_to_grid(0);
  EXPECT_EQ(g_cube[cand_index(4, 7, 5)] & CUBE_PATH, 0);
  g_logic_mode = MODE_TRUTHS | MODE_APPLY_AURS;
  marks_to_grid(0);
  std::vector<int> marked;
  for (int c = 0; c < NCANDS; c++)
    if (g_cube[c] & CUBE_PATH) marked.push_back(c);
  std::vector<int> expect = {10};
  for (int r : {1, 4})
    for (int c : {2, 7})
      for (int d : {0, 5}) expect.push_back(cand_index(r, c, d));
  std::sort(expect.begin(), expect.end());
  EXPECT_EQ(marked, expect);

  // marks_to_path: the mask becomes exactly the marked candidates.
  std::memset(mask, 0xff, sizeof g_paths[0].mask);
  marks_to_path(0);
  EXPECT_EQ(mask_of(mask), expect);

  // mask_from_bases: the open candidates of the base list, ORed into the
  // current mask; the path's own mask is cleared.
  setbits_set(*path_truths(0), 0);
  setbits_set(*path_truths(0), 170);
  sets_to_lists(0, 0);
  for (int d = 1; d < 9; d++) g_cube[cand_index(0, 8, d)] = CUBE_ELIMINATED;  // r1c9 holds only 1 open
  make_sets();
  mask_from_bases(0);
  std::vector<int> row1;
  for (int c = 0; c < 9; c++) row1.push_back(cand_index(0, c, 0));
  EXPECT_EQ(mask_of(mask), row1);
  ASSERT_EQ(new_path(1), 1);  // path 1 current, its mask empty
  std::memset(g_paths[0].mask, 0xff, sizeof g_paths[0].mask);
  mask_from_bases(0);
  EXPECT_TRUE(mask_of(g_paths[0].mask).empty());
  EXPECT_EQ(mask_of(g_paths[1].mask), row1);
}

// ---- Edit-mode switches --------------------------------------------------------------

TEST_F(EditOps, SwitchFromCandidatesToTruths) {
  open_path();
  struct Case {
    uint8_t view_bits;
    std::vector<int> links;
  } cases[] = {
      {0, {81, 100}},              // only the selected links, the list shortened
      {0x20, {81, 90, 100}},       // every listed link
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view_bits);
    setbits_zero(*g_cur_truths);
    setbits_zero(*g_cur_links);
    for (int s : {5, 170}) setbits_set(*g_cur_truths, s);
    for (int s : {81, 90, 100}) setbits_set(*g_cur_links, s);
    sets_to_lists(0, 0);
    std::memset(g_set_flags, 0, sizeof g_set_flags);
    g_set_flags[81] = g_set_flags[100] = SF_SELECTED_LINK;
    // The candidate mode drew on the bitsets; the lists hold the logic.
    setbits_set(*g_cur_truths, 7);
    setbits_zero(*g_cur_links);
    g_logic_view_bits = c.view_bits;
    g_link_choice = 1;
    reset_undo(0);
    gui_record().clear();

    sync_edit_sets(MODE_CANDIDATES);
    EXPECT_EQ(bits_of(*g_cur_truths), (std::vector<int>{5, 170}));
    EXPECT_EQ(bits_of(*g_cur_links), c.links);
    EXPECT_EQ(g_paths[0].link_count, static_cast<int>(c.links.size()));
    EXPECT_EQ(std::vector<int>(path_link_list(0), path_link_list(0) + g_paths[0].link_count), c.links);
    EXPECT_EQ(g_undo_depth, 1);
    EXPECT_EQ(g_link_choice, 0);
    EXPECT_EQ(gui_record().cursors, std::vector<int>{0});
  }
}

TEST_F(EditOps, SwitchFromAutoTakesTheLinksFromTheFlags) {
  open_path();
  for (int s : {81, 90}) setbits_set(*g_cur_links, s);
  sets_to_lists(0, 0);
  // The whole link-list area counts, not only the listed links.
  path_link_list(0)[2] = 120;
  g_set_flags[90] = g_set_flags[120] = SF_SELECTED_LINK;
  sync_edit_sets(MODE_TRUTHS | MODE_AUTO);
  EXPECT_EQ(bits_of(*g_cur_links), (std::vector<int>{90, 120}));
  EXPECT_EQ(g_undo_depth, 1);

  // From truths without auto only the undo state is stored.
  setbits_set(*g_cur_links, 81);
  sync_edit_sets(MODE_TRUTHS);
  EXPECT_EQ(bits_of(*g_cur_links), (std::vector<int>{81, 90, 120}));
  EXPECT_EQ(g_undo_depth, 2);

  // With an empty buffer only the link choice and the cursor are reset.
  reset_edit_buffer();
  g_link_choice = 1;
  gui_record().clear();
  sync_edit_sets(MODE_CANDIDATES);
  marks_from_truths(MODE_TRUTHS);
  EXPECT_EQ(ask_cover_groups(), 0);
  EXPECT_EQ(g_link_choice, 0);
  EXPECT_EQ(gui_record().cursors, (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(g_undo_depth, 2);
  EXPECT_EQ(g_command, 0);
}

TEST_F(EditOps, SwitchToCandidatesMarksTheTruths) {
  open_path();
  const std::vector<int> row1 = open_cands_of(0);
  struct Case {
    uint32_t old_mode;
    bool undo_after;  // the undo state is taken after the marks (it matches)
  } cases[] = {{MODE_TRUTHS, true}, {MODE_COVER_GROUPS, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.old_mode);
    reset_undo(0);
    for (uint8_t& b : g_cube) b = static_cast<uint8_t>(b & ~CUBE_PATH);
    g_cube[600] |= CUBE_PATH;
    setbits_zero(*g_cur_truths);
    setbits_set(*g_cur_truths, 0);
    sets_to_lists(0, 0);
    std::memset(g_paths[0].mask, 0, sizeof g_paths[0].mask);
    marks_from_truths(c.old_mode);
    EXPECT_EQ(mask_of(g_paths[0].mask), row1);
    std::vector<int> marked;
    for (int k = 0; k < NCANDS; k++)
      if (g_cube[k] & CUBE_PATH) marked.push_back(k);
    EXPECT_EQ(marked, row1);
    EXPECT_EQ(g_undo_depth, 1);
    EXPECT_EQ(undo_matches(), c.undo_after ? 1 : 0);
  }

  // The cover-group switch asks for the groups while a path is there.
  EXPECT_EQ(ask_cover_groups(), 1);
  EXPECT_EQ(g_command, CMD_COVER_GROUPS);
}

// ---- Paths and the whole logic --------------------------------------------------------

TEST_F(EditOps, NewPathOpensTheNextSlot) {
  open_path();
  open_path();
  // Slot 2 holds leftovers of an earlier path.
  LogicPath& p = g_paths[2];
  p.flags = PF_ORDERED | PF_HAS_ELIMS;
  p.elim_count = 4;
  p.base_count = 3;
  p.link_count = 2;
  p.link_index = 77;
  mask_put(p.mask, 9);
  g_setbits_pool[4].bytes[0] = 0x0f;
  g_set_flags[3] = SF_FLAGGED | SF_SELECTED_LINK;
  g_solver_window_open = 1;
  std::strcpy(g_path_chain_texts[2], "old chain");

  ASSERT_EQ(new_path(0), 1);
  EXPECT_EQ(g_cur_path, 2);
  EXPECT_EQ(g_path_count, 3);
  EXPECT_EQ(p.flags, PF_ORDERED);
  EXPECT_EQ(p.elim_count, 0);
  EXPECT_EQ(p.als_cover, -1);
  EXPECT_EQ(p.base_count, 3);  // kept without clear
  EXPECT_EQ(p.link_index, 77);
  EXPECT_EQ(g_cur_truths, path_truths(2));
  EXPECT_EQ(g_cur_truths->bytes[0], 0x0f);
  EXPECT_EQ(g_cur_path_mask, p.mask);
  EXPECT_EQ(mask_of(p.mask), std::vector<int>{9});
  EXPECT_EQ(g_setbits_next, 3 * SETBITS_PAIR_BYTES);
  EXPECT_EQ(g_set_flags[3], SF_SELECTED_LINK);
  EXPECT_EQ(g_command, CMD_REEVAL);
  EXPECT_STREQ(g_path_chain_texts[2], "old chain");

  // With clear: counts and bitsets emptied, the chain text too while the
  // solver window is open; the mask stays.
  g_path_count = 2;
  ASSERT_EQ(new_path(1), 1);
  EXPECT_EQ(p.base_count, 0);
  EXPECT_EQ(p.link_count, 0);
  EXPECT_EQ(g_cur_truths->bytes[0], 0);
  EXPECT_STREQ(g_path_chain_texts[2], "");
  EXPECT_EQ(mask_of(p.mask), std::vector<int>{9});

  // The buffer limit: the 4999th path is opened, the next one refused.
  g_path_count = MAX_PATH - 1;
  ASSERT_EQ(new_path(1), 1);
  EXPECT_EQ(g_path_count, MAX_PATH);
  EXPECT_EQ(g_cur_path, MAX_PATH - 1);
  g_command = 0;
  EXPECT_EQ(new_path(1), 0);
  EXPECT_EQ(g_path_count, MAX_PATH);
  EXPECT_EQ(g_cur_path, MAX_PATH - 1);
  EXPECT_EQ(g_command, 0);
}

TEST_F(EditOps, ClearingTheLogic) {
  auto fill = [] {
    setbits_set(g_work_truths, 3);
    setbits_set(g_work_links, 4);
    g_result_flags[20] = RESULT_ELIM;
    g_cube[21] |= CUBE_PATH;
    g_set_flags[5] = SF_FLAGGED | SF_SELECTED_LINK;
  };
  auto expect_cleared = [] {
    EXPECT_TRUE(bits_of(g_work_truths).empty());
    EXPECT_TRUE(bits_of(g_work_links).empty());
    EXPECT_EQ(g_result_flags[20], 0);
    EXPECT_EQ(g_cube[21], CUBE_OPEN);
    EXPECT_EQ(g_set_flags[5], SF_SELECTED_LINK);
  };
  // An empty buffer: the working pair is the current pair afterwards.
  fill();
  clear_all_logic(1);
  expect_cleared();
  EXPECT_EQ(g_cur_truths, &g_work_truths);
  EXPECT_EQ(g_command, 0);

  // With a path: its sets and mask are cleared too and it is current again.
  struct Case {
    int reeval;
    int command;
  } cases[] = {{0, 0}, {1, CMD_REEVAL}};
  open_path();
  for (const Case& c : cases) {
    fill();
    setbits_set(*path_truths(0), 30);
    setbits_set(*path_links(0), 31);
    mask_put(g_paths[0].mask, 40);
    g_command = 0;
    clear_all_logic(c.reeval);
    expect_cleared();
    EXPECT_TRUE(bits_of(*path_truths(0)).empty());
    EXPECT_TRUE(bits_of(*path_links(0)).empty());
    EXPECT_TRUE(mask_of(g_paths[0].mask).empty());
    EXPECT_EQ(g_cur_truths, path_truths(0));
    EXPECT_EQ(g_command, c.command);
  }
  // It can be undone.
  undo_last();
  EXPECT_EQ(bits_of(*path_truths(0)), std::vector<int>{30});
  EXPECT_EQ(g_cube[21] & CUBE_PATH, CUBE_PATH);

  // reset_edit_state leaves the path alone and stores no undo state.
  const int depth = g_undo_depth;
  fill();
  reset_edit_state();
  expect_cleared();
  EXPECT_EQ(g_cur_truths, &g_work_truths);
  EXPECT_EQ(bits_of(*path_truths(0)), std::vector<int>{30});
  EXPECT_EQ(g_undo_depth, depth);
}

TEST_F(EditOps, CleanupKeepsOnlyTheCurrentPath) {
  open_path();
  setbits_set(*path_truths(0), 1);
  cleanup_edit_buffer();  // one path: nothing to do
  EXPECT_TRUE(gui_record().logs.empty());
  EXPECT_EQ(g_setbits_next, SETBITS_PAIR_BYTES);

  open_path();
  open_path();
  setbits_set(*path_truths(2), 200);
  setbits_set(*path_links(2), 201);
  g_paths[2].flags = PF_STORED | PF_ORDERED;
  g_paths[2].base_count = 1;
  g_paths[2].link_count = 1;
  mask_put(g_paths[2].mask, 33);
  ASSERT_EQ(g_cur_path, 2);
  g_redraw = 0;
  cleanup_edit_buffer();
  EXPECT_EQ(g_path_count, 1);
  EXPECT_EQ(g_cur_path, 0);
  EXPECT_EQ(g_paths[0].flags, PF_STORED | PF_ORDERED);
  EXPECT_EQ(g_paths[0].truth_offset, 0);
  EXPECT_EQ(g_paths[0].link_offset, 42);
  EXPECT_EQ(bits_of(*path_truths(0)), std::vector<int>{200});
  EXPECT_EQ(bits_of(*path_links(0)), std::vector<int>{201});
  EXPECT_EQ(mask_of(g_paths[0].mask), std::vector<int>{33});
  EXPECT_EQ(g_cur_truths, path_truths(0));
  EXPECT_EQ(g_cur_links, path_links(0));
  EXPECT_EQ(g_cur_path_mask, g_paths[0].mask);
  EXPECT_EQ(g_setbits_next, SETBITS_PAIR_BYTES);
  EXPECT_EQ(g_redraw, 1);
  ASSERT_EQ(gui_record().logs.size(), 1u);
  EXPECT_EQ(gui_record().logs[0].text, "Cleaup Edit buffer\n");
  EXPECT_EQ(gui_record().logs[0].kind, 0);
}

// ---- Assumptions ------------------------------------------------------------------------

TEST_F(EditOps, AssumptionCyclesAcrossARebuild) {
  for (int i = 0; i < 81; i++) SUD[i / 9][i % 9] = static_cast<uint8_t>(kSolved[i] - '0');
  digits_to_cube();
  for (int c = 0; c < 2 * 81; c++) g_cube[c] = CUBE_OPEN;
  make_model();
  init_cans();
  const int cand = cand_index(1, 4, 6);
  auto state = [&] {
    const int k = g_can_index[cand];
    return can_has(g_assume_true, k) ? 2 : can_has(g_assume_false, k) ? 1 : 0;
  };

  g_hover_valid = 1;
  cycle_assumption(1, 4, 6);
  EXPECT_EQ(state(), 1);
  EXPECT_EQ(g_assume_flags, 1);
  EXPECT_EQ(g_hover_valid, 0);
  const int can_before = g_can_index[cand];

  // A rebuild after an elimination renumbers the cans; the assumption stays
  // with its candidate and the cycle goes on from there.
  g_cube[cand_index(0, 0, 0)] = CUBE_ELIMINATED;
  make_model();
  init_cans();
  ASSERT_EQ(g_can_index[cand], can_before - 1);
  EXPECT_EQ(state(), 1);
  cycle_assumption(1, 4, 6);
  EXPECT_EQ(state(), 2);
  EXPECT_EQ(g_assume_flags, 2);
  make_model();
  init_cans();
  cycle_assumption(1, 4, 6);
  EXPECT_EQ(state(), 0);
  EXPECT_EQ(g_assume_flags, 0);

  // Coordinates outside the grid are ignored.
  for (int bad : {-1, 9}) {
    cycle_assumption(bad, 0, 0);
    cycle_assumption(0, bad, 0);
    cycle_assumption(0, 0, bad);
  }
  EXPECT_EQ(g_assume_flags, 0);

  // clear_assumptions ends the pick mode and drops every assumption.
  cycle_assumption(1, 4, 6);
  cycle_assumption(1, 5, 6);
  cycle_assumption(1, 5, 6);
  g_select_mode = 1;
  g_select_command = CMD_TOGGLE_ASSUMES;
  g_hover_valid = 1;
  clear_assumptions();
  EXPECT_EQ(g_assume_flags, 0);
  EXPECT_EQ(state(), 0);
  EXPECT_EQ(g_select_mode, 0);
  EXPECT_EQ(g_select_command, 0);
  EXPECT_EQ(g_hover_valid, 0);
}

TEST_F(EditOps, OperationsNoCommandReaches) {
  open_path();
  for (int s : {10, 20}) setbits_set(*path_links(0), s);
  sets_to_lists(0, 0);
  path_link_list(0)[5] = 30;
  g_set_flags[20] = g_set_flags[30] = 0x2;
  g_cur_links = &g_work_links;
  links_from_flags(0, 0x2);
  EXPECT_EQ(g_cur_links, path_links(0));
  EXPECT_EQ(bits_of(*path_links(0)), (std::vector<int>{20, 30}));

  g_cube[3] |= CUBE_VSET;
  g_cube[4] |= CUBE_VSET | CUBE_PATH;
  clear_vset_members();
  EXPECT_EQ(g_cube[3], CUBE_OPEN);
  EXPECT_EQ(g_cube[4], CUBE_OPEN | CUBE_PATH);

  for (int s : {250, 7, VSET}) setbits_set(*path_truths(0), s);
  g_cur_truths = &g_work_truths;
  truths_to_base_list(0);
  EXPECT_EQ(g_cur_truths, path_truths(0));
  EXPECT_EQ(std::vector<int>(path_base_list(0), path_base_list(0) + g_paths[0].base_count),
            (std::vector<int>{7, 250}));  // the virtual set is not defined
  EXPECT_EQ(edit_mode_bits(), MODE_TRUTHS);
  g_logic_mode = MODE_CANDIDATES | MODE_AUTO | MODE_MORE_DETAIL;
  EXPECT_EQ(edit_mode_bits(), MODE_CANDIDATES);
}

}  // namespace
