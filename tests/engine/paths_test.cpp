#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/gui_api.h"
#include "engine/logic/classifier.h"
#include "engine/logic/step_history.h"
#include "engine/model/cans.h"
#include "engine/model/cover_groups.h"
#include "engine/model/defs.h"
#include "engine/model/grid.h"
#include "engine/model/paths.h"
#include "engine/model/results.h"
#include "engine/model/search_state.h"
#include "engine/model/undo.h"
#include "engine/view/mouse.h"
#include "support/gui_recorder.h"
#include "support/logic_oracle.h"
#include "tests/engine/engine_fixture.h"

namespace {

std::vector<int> bits_of(const SetBits& b) {
  std::vector<int> v;
  for (int s = 0; s < NSETS; s++)
    if (setbits_test(b, s)) v.push_back(s);
  return v;
}

std::vector<int> list_of(const int16_t* list, int n) { return std::vector<int>(list, list + n); }

class PathsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    std::memset(g_cube, CUBE_OPEN, sizeof g_cube);
    make_cand_recs();
    make_sets();
    make_links();
    std::memset(g_paths, 0, sizeof g_paths);
    std::memset(g_setbits_pool, 0, sizeof g_setbits_pool);
    std::memset(g_path_sigs, 0, sizeof g_path_sigs);
    reset_edit_buffer();
    setbits_zero(g_work_truths);
    setbits_zero(g_work_links);
    setbits_zero(g_swap_truths);
    setbits_zero(g_swap_links);
    g_cur_truths = &g_work_truths;
    g_cur_links = &g_work_links;
    std::memset(g_result_flags, 0, NCANDS);
    std::memset(g_result_marks, 0, sizeof g_result_marks);
    std::memset(g_marked_cands, 0, sizeof g_marked_cands);
    std::memset(g_cand_visit_flags, 0, sizeof g_cand_visit_flags);
    g_visit_count = 0;
    g_logic_mode = MODE_TRUTHS;
    g_vset_truths = 0;
    g_vset_count = 0;
    g_command = 0;
    g_stop = 0;
    g_batch_mode = 0;
    g_interface_level = 2;
    methodflag = 0;
    g_defs.favor = 0;
    g_solution_list_step = -1;
    nQ = 0;
    g_search_letter = ' ';
    g_search_mode = 0;
    g_search_stage = 0;
    g_search_verbose = 0;
    g_path_filter = 0;
    g_find_mode = 0;
    g_saved_count = 0;
    g_step_total = 0;
    g_class_name[0] = 0;
    gui_record().clear();
  }

  static int add(std::vector<int16_t> bases, int flags, std::vector<int16_t> links = {}) {
    bases.push_back(0);  // the entry after the list, read with the ordered flag
    return add_path(bases.data(), links.data(), static_cast<int>(bases.size()) - 1,
                    static_cast<int>(links.size()), flags);
  }
};

// ---- add_path -------------------------------------------------------------------

TEST_F(PathsTest, AddPathDuplicateAndSubsetRules) {
  struct Step {
    std::vector<int16_t> bases;
    int flags;
    int result;
    const char* why;
  } steps[] = {
      {{5, 170, 300}, 1, ADD_STORED, "first path"},
      {{300, 5, 170}, 1, ADD_DUPLICATE, "same truths in another order"},
      {{5, 170, 300, 17}, 2, ADD_CONTAINS, "a superset of a stored path"},
      {{5, 300}, 1, ADD_STORED, "a subset of a stored path is stored"},
      {{5, 170, 301}, 1, ADD_STORED, "same count, other truths"},
      {{5, 170, 300}, 0, ADD_STORED, "test off stores a duplicate"},
      {{16, 31, 32, 300, 5}, 3, ADD_CONTAINS, "contains {5, 300} across words"},
  };
  int count = 0;
  for (const auto& st : steps) {
    int r = add(st.bases, st.flags);
    EXPECT_EQ(r, st.result) << st.why;
    if (r == ADD_STORED) count++;
    EXPECT_EQ(g_path_count, count) << st.why;
  }
  // A rejected path leaves the pointers on the scratch slot after the last path.
  EXPECT_EQ(g_cur_truths, path_truths(count));
  EXPECT_EQ(g_setbits_next, count * SETBITS_PAIR_BYTES);
}

TEST_F(PathsTest, AddPathStoresRecordFields) {
  std::vector<int16_t> links = {7, 0x200 | 9, 40};
  EXPECT_EQ(add({40, 100}, 0x1003 | 0x20000, links), ADD_STORED);
  const LogicPath& p = g_paths[0];
  // a truth also listed as a link is a truth only; high bits of link entries are ignored
  EXPECT_EQ(bits_of(*path_truths(0)), (std::vector<int>{40, 100}));
  EXPECT_EQ(bits_of(*path_links(0)), (std::vector<int>{7, 9}));
  EXPECT_EQ(p.flags, 0x1000u | 0x20000u | PF_STORED);
  EXPECT_EQ(p.base_count, 2);
  EXPECT_EQ(p.link_count, 3);
  EXPECT_EQ(p.rank, 1);
  EXPECT_EQ(p.base_index, PATH_LIST_INDEX);
  EXPECT_EQ(p.link_index, PATH_LIST_INDEX);
  EXPECT_EQ(p.truth_offset, 0);
  EXPECT_EQ(p.link_offset, 42);
  EXPECT_EQ(g_cur_truths, path_truths(0));
  EXPECT_EQ(g_cur_links, path_links(0));
}

TEST_F(PathsTest, AddPathCopiesOrderedTruthsAndChainEnd) {
  int16_t chain[] = {30, 10, 20, 555};
  ASSERT_EQ(add_path(chain, nullptr, 3, 0, PF_ORDERED), ADD_STORED);
  EXPECT_EQ(list_of(g_paths[0].ordered, g_paths[0].ordered_count), (std::vector<int>{30, 10, 20}));
  EXPECT_EQ(g_paths[0].chain_end, 555);
  EXPECT_TRUE(g_paths[0].flags & PF_ORDERED);

  std::vector<int16_t> longest(91);
  for (int i = 0; i < 91; i++) longest[i] = static_cast<int16_t>(i);
  ASSERT_EQ(add_path(longest.data(), nullptr, 90, 0, PF_ORDERED), ADD_STORED);
  EXPECT_EQ(g_paths[1].ordered_count, 80);
  EXPECT_EQ(g_paths[1].ordered[79], 79);
  EXPECT_EQ(g_paths[1].chain_end, 90);
}

TEST_F(PathsTest, SignatureOfSubsetIsSubsetOfSignature) {
  std::mt19937 rng(7);
  for (int trial = 0; trial < 2000; trial++) {
    SetBits big, small;
    setbits_zero(big);
    setbits_zero(small);
    int n = 1 + static_cast<int>(rng() % 12);
    for (int i = 0; i < n; i++) {
      int s = static_cast<int>(rng() % NSETS);
      setbits_set(big, s);
      if (rng() & 1) setbits_set(small, s);
    }
    uint64_t sb = truth_signature(big), ss = truth_signature(small);
    ASSERT_EQ(ss & sb, ss) << trial;
    ASSERT_LT(sb, uint64_t{1} << 63);
  }
}

TEST_F(PathsTest, BufferLimitRefusesInsteadOfOverrunning) {
  for (int i = 0; i < MAX_PATH - 1; i++) ASSERT_EQ(add({static_cast<int16_t>(i % NSETS)}, 0), ADD_STORED);
  EXPECT_EQ(gui_record().count_logged("MAX_PATHa\n"), 0);
  EXPECT_EQ(g_stop, 0);

  // The 4999th path is stored and the buffer reports it is full.
  EXPECT_EQ(add({3}, 0), ADD_STORED);
  EXPECT_EQ(g_path_count, MAX_PATH);
  EXPECT_EQ(gui_record().count_logged("MAX_PATHa\n"), 1);
  EXPECT_EQ(g_stop, 1);

  // Nothing more is written: not by add_path, not by new_path_from_marks.
  SetBits* spare = &g_setbits_pool[2 * MAX_PATH];
  std::memset(spare, 0xa5, 2 * sizeof(SetBits));
  g_stop = 0;
  setbits_set(g_work_truths, 12);
  EXPECT_EQ(add({1, 2}, 0), ADD_FULL);
  EXPECT_EQ(new_path_from_marks(0, 1), 0);
  EXPECT_EQ(g_path_count, MAX_PATH);
  EXPECT_EQ(gui_record().count_logged("MAX_PATHa\n"), 3);
  EXPECT_EQ(gui_record().logs.back().kind, 3);
  EXPECT_EQ(g_stop, 1);
  EXPECT_EQ(spare->bytes[0], 0xa5);
  EXPECT_EQ(spare[1].bytes[41], 0xa5);

  // A search save refuses with its own line.
  EXPECT_EQ(save_found_logic(0, 0, 0, 0, 0), 0);
  EXPECT_EQ(gui_record().count_logged("Paths limit is 4999\n"), 1);
  EXPECT_EQ(gui_record().logs.back().kind, 4);
  EXPECT_EQ(g_path_count, MAX_PATH);
}

// ---- lists and bitsets ---------------------------------------------------------------

TEST_F(PathsTest, SetsToListsOrdersAndFlagsLinks) {
  ASSERT_EQ(add({250, 3, 170}, 0, {90, 324, 2}), ADD_STORED);
  g_set_flags[90] = SF_FLAGGED;
  sets_to_lists(0, 0x8000);
  EXPECT_EQ(list_of(path_base_list(0), g_paths[0].base_count), (std::vector<int>{3, 170, 250}));
  EXPECT_EQ(list_of(path_link_list(0), g_paths[0].link_count), (std::vector<int>{2, 90, VSET}));
  EXPECT_EQ(g_set_flags[90], SF_FLAGGED | SF_SELECTED_LINK);
  EXPECT_EQ(g_set_flags[2], SF_SELECTED_LINK);
  EXPECT_EQ(g_set_flags[3], 0);  // truths get no flag
  // The virtual set is not defined: set 324 is dropped from the truths only.
  EXPECT_FALSE(setbits_test(*path_truths(0), VSET));
  EXPECT_TRUE(setbits_test(*path_links(0), VSET));

  sets_to_lists(0, LIST_TOP_DOWN);
  EXPECT_EQ(list_of(path_base_list(0), g_paths[0].base_count), (std::vector<int>{250, 170, 3}));
  EXPECT_EQ(list_of(path_link_list(0), g_paths[0].link_count), (std::vector<int>{VSET, 90, 2}));
  EXPECT_EQ(g_cur_truths, path_truths(0));
}

TEST_F(PathsTest, VirtualSetBecomesTruthOnlyWhenDefinedAppliedAndOpen) {
  ASSERT_EQ(add({10}, 0, {VSET}), ADD_STORED);
  g_vset_truths = 2;
  struct Case {
    uint32_t mode;
    uint16_t truths;
    int open;
    bool truth;
  } cases[] = {
      {MODE_APPLY_VS, 2, 3, true},
      {0, 2, 3, false},
      {MODE_APPLY_VS, 0x10, 3, false},  // only the low four bits count
      {MODE_APPLY_VS, 2, 0, false},
  };
  for (const auto& c : cases) {
    g_logic_mode = MODE_TRUTHS | c.mode;
    g_vset_truths = c.truths;
    g_vset_count = c.open;  // the virtual set's members, counted from its bitset
    sets_to_lists(0, 0);
    EXPECT_EQ(setbits_test(*path_truths(0), VSET), c.truth) << c.mode << " " << c.truths << " " << c.open;
    EXPECT_FALSE(setbits_test(*path_truths(0), VSET) && setbits_test(*path_links(0), VSET));
  }
  g_vset_count = 0;
}

TEST_F(PathsTest, SetsToListsCountsAtMostTwoHundred) {
  std::vector<int16_t> many;
  for (int s = 0; s < 210; s++) many.push_back(static_cast<int16_t>(s));
  ASSERT_EQ(add(many, 0), ADD_STORED);
  sets_to_lists(0, 0);
  EXPECT_EQ(g_paths[0].base_count, MAX_LIST_SETS);
  EXPECT_EQ(gui_record().count_logged("GBg:sets>max sets\n"), 1);
  EXPECT_EQ(gui_record().logs.back().kind, 3);

  std::vector<int16_t> links;
  for (int s = 100; s < 324; s++) links.push_back(static_cast<int16_t>(s));
  ASSERT_EQ(add({5}, 0, links), ADD_STORED);
  sets_to_lists(1, 0x8000);
  EXPECT_EQ(g_paths[1].link_count, MAX_LIST_SETS);
  EXPECT_EQ(gui_record().count_logged("GBg:lets>max lets\n"), 1);
  EXPECT_EQ(path_link_list(1)[199], 299);
  EXPECT_EQ(g_set_flags[299], SF_SELECTED_LINK);
  EXPECT_EQ(g_set_flags[300], 0);  // listed past the count: not flagged

  // The second list area holds a full list of all 326 sets.
  g_paths[2] = g_paths[1];
  g_paths[2].base_index = PROGRESS_LIST_INDEX;
  g_paths[2].link_index = PROGRESS_LIST_INDEX;
  SetBits all;
  std::memset(all.bytes, 0xff, 40);
  all.bytes[40] = 0x3f;  // sets 320-325
  all.bytes[41] = 0;
  *path_truths(2) = all;
  g_logic_mode = MODE_TRUTHS;
  sets_to_lists(2, 0);
  EXPECT_EQ(g_base_pool[PROGRESS_LIST_INDEX + 323], 323);
}

TEST_F(PathsTest, MakePathListsByEditMode) {
  ASSERT_EQ(add({200, 20}, 0, {60, 61}), ADD_STORED);
  sets_to_lists(0, 0);
  g_set_flags[61] = SF_FLAGGED | SF_ALL_PERMS;
  g_set_flags[5] = 0x1234;

  EXPECT_EQ(make_path_lists(0, 0), 0);
  EXPECT_EQ(g_cur_path_mask, g_paths[0].mask);
  EXPECT_EQ(g_set_flags[61], SF_FLAGGED);
  EXPECT_EQ(g_set_flags[5], 0);

  EXPECT_EQ(make_path_lists(0, 1), 1);  // truth editing: full lists, links selected
  EXPECT_EQ(g_set_flags[60], SF_SELECTED_LINK);
  EXPECT_EQ(g_set_flags[61], SF_FLAGGED | SF_SELECTED_LINK);

  // Candidate editing: base list rebuilt ascending, link list left as it is.
  setbits_set(*path_truths(0), 10);
  path_link_list(0)[0] = 77;
  g_logic_mode = MODE_CANDIDATES;
  EXPECT_EQ(make_path_lists(0, 1), 0);
  EXPECT_EQ(list_of(path_base_list(0), g_paths[0].base_count), (std::vector<int>{10, 20, 200}));
  EXPECT_EQ(path_link_list(0)[0], 77);
  EXPECT_EQ(g_set_flags[60], 0);
}

TEST_F(PathsTest, ListsToSetsAndWorkSetsFromLists) {
  int16_t bases[] = {4, 9};
  int16_t links[] = {9, 11, 0x400 | 12, 13};
  g_set_flags[11] = SF_SELECTED_LINK;
  g_set_flags[13] = SF_SELECTED_LINK;
  setbits_set(*g_cur_truths, 100);  // cleared first
  EXPECT_EQ(lists_to_sets(bases, 2, links, 4, 0), 4);
  EXPECT_EQ(bits_of(*g_cur_truths), (std::vector<int>{4, 9}));
  EXPECT_EQ(bits_of(*g_cur_links), (std::vector<int>{11, 12, 13}));
  EXPECT_EQ(lists_to_sets(bases, 2, links, 4, SF_SELECTED_LINK), 2);
  EXPECT_EQ(bits_of(*g_cur_links), (std::vector<int>{11, 13}));

  // work_sets_from_lists needs a current path inside the buffer.
  work_sets_from_lists(0);
  EXPECT_EQ(g_cur_truths, &g_work_truths);

  ASSERT_EQ(add({50, 40}, 0, {70, 71, 72}), ADD_STORED);
  sets_to_lists(0, 0);
  g_set_flags[71] = SF_SELECTED_LINK;
  path_base_list(0)[g_paths[0].base_count++] = 50;  // listed twice: toggled off again
  work_sets_from_lists(0);
  EXPECT_EQ(bits_of(g_work_truths), (std::vector<int>{40}));
  EXPECT_EQ(bits_of(g_work_links), (std::vector<int>{71}));
  EXPECT_EQ(g_cur_truths, path_truths(0));
  EXPECT_EQ(g_cur_links, path_links(0));
}

TEST_F(PathsTest, SwapPathBase) {
  setbits_set(*g_cur_truths, 8);
  setbits_set(*g_cur_links, 9);
  setbits_set(g_swap_truths, 100);
  swap_path_base();
  EXPECT_EQ(gui_record().count_logged("Swap path/base\n"), 1);
  EXPECT_EQ(gui_record().logs.back().kind, 1);
  EXPECT_EQ(g_path_count, 1);
  EXPECT_EQ(bits_of(*g_cur_truths), (std::vector<int>{100}));
  EXPECT_TRUE(bits_of(*g_cur_links).empty());
  EXPECT_EQ(bits_of(g_swap_truths), (std::vector<int>{8}));
  EXPECT_EQ(bits_of(g_swap_links), (std::vector<int>{9}));
}

TEST_F(PathsTest, NewPathFromMarks) {
  ASSERT_EQ(add({1}, 0), ADD_STORED);
  g_paths[0].rank = 3;
  EXPECT_EQ(new_path_from_marks(0, 0), 1);
  EXPECT_EQ(g_paths[0].rank, RANK_UNEVALUATED);
  EXPECT_EQ(g_path_count, 1);

  g_cube[0] |= CUBE_PATH;
  g_cube[728] |= CUBE_PATH;
  g_paths[1].mask[3] = 0xffff;  // stale bits of the slot
  g_paths[1].class_flags = 77;
  setbits_set(g_work_truths, 30);
  setbits_set(g_work_links, 31);
  EXPECT_EQ(new_path_from_marks(123, 1), 1);
  const LogicPath& p = g_paths[1];
  EXPECT_EQ(g_path_count, 2);
  EXPECT_EQ(p.flags, PF_STORED);
  EXPECT_EQ(p.rank, RANK_UNEVALUATED);
  EXPECT_EQ(p.class_flags, 0u);
  EXPECT_EQ(p.truth_offset, SETBITS_PAIR_BYTES);
  EXPECT_EQ(g_setbits_next, 2 * SETBITS_PAIR_BYTES);
  EXPECT_EQ(p.mask[0], 1u);
  EXPECT_EQ(p.mask[3], 0u);
  EXPECT_EQ(p.mask[728 >> 5], 1u << (728 & 31));
  EXPECT_EQ(bits_of(*path_truths(1)), (std::vector<int>{30}));
  EXPECT_EQ(list_of(path_link_list(1), p.link_count), (std::vector<int>{31}));
  EXPECT_EQ(g_set_flags[31], SF_SELECTED_LINK);
  EXPECT_EQ(g_cur_truths, path_truths(1));
}

// ---- resets and buffer state ---------------------------------------------------------

TEST_F(PathsTest, ResetsAndBufferUse) {
  EXPECT_EQ(edit_buffer_used(), 1);  // empty
  ASSERT_EQ(add({}, 0), ADD_STORED);
  EXPECT_EQ(edit_buffer_used(), 0);  // one path without truths
  g_paths[0].base_count = 2;
  EXPECT_EQ(edit_buffer_used(), 1);
  g_paths[0].base_count = 0;
  ASSERT_EQ(add({}, 0), ADD_STORED);
  EXPECT_EQ(edit_buffer_used(), 1);

  LogicPath& p = g_paths[1];
  p.elim_count = 4;
  p.assign_count = 2;
  p.result_word = 6;
  p.als_cover = 3;
  p.perm_count = 99;
  p.flags = 0xffffffffu;
  g_set_flags[3] = SF_ALL_PERMS | SF_FLAGGED;
  // A path without truths: the truth solving only marks it evaluated.
  eval_path(1, 1);
  EXPECT_EQ(g_stop, 0);
  EXPECT_EQ(p.elim_count, 0);
  EXPECT_EQ(p.assign_count, 0);
  EXPECT_EQ(p.result_word, 0);
  EXPECT_EQ(p.als_cover, -1);
  EXPECT_EQ(p.perm_count, 0);
  EXPECT_EQ(p.flags, 0x90000u | PF_EVALUATED);
  EXPECT_EQ(g_set_flags[3], SF_FLAGGED);

  g_cur_path = 1;
  g_elim_count = 5;
  g_cover_group = 2;
  reset_edit_buffer();
  EXPECT_EQ(g_path_count, 0);
  EXPECT_EQ(g_cur_path, 0);
  EXPECT_EQ(g_setbits_next, 0);
  EXPECT_EQ(g_cur_path_mask, g_paths[0].mask);
  EXPECT_EQ(g_set_flags[3], 0);
  EXPECT_EQ(g_elim_count, 0);
  EXPECT_EQ(g_cover_group, 0);
}

TEST_F(PathsTest, ResultMarksAccumulateOpenCandidatesOnly) {
  struct Case {
    uint8_t flags;
    uint8_t cube;
    uint8_t mark;
  } cases[] = {
      {RESULT_ASSIGN | RESULT_INNER_ELIM | RESULT_ELIM, CUBE_OPEN, 4},
      {RESULT_INNER_ELIM | RESULT_ELIM, CUBE_OPEN | CUBE_RED, 2},
      {RESULT_ELIM, CUBE_OPEN, 1},
      {RESULT_ZONE | 0x30, CUBE_OPEN, 0},
      {RESULT_ELIM, CUBE_VALUE, 0},
      {RESULT_ELIM, CUBE_ELIMINATED, 0},
  };
  for (int i = 0; i < 6; i++) {
    g_result_flags[i] = cases[i].flags;
    g_cube[i] = cases[i].cube;
  }
  merge_result_marks();
  for (int i = 0; i < 6; i++) EXPECT_EQ(g_result_marks[i], cases[i].mark) << i;

  g_result_flags[2] = RESULT_ASSIGN;  // a later path assigns what an earlier one eliminated
  merge_result_marks();
  EXPECT_EQ(g_result_marks[2], 5);

  g_elim_count = 3;
  g_assign_count = 2;
  clear_result_marks();
  for (uint8_t m : g_result_marks) ASSERT_EQ(m, 0);
  EXPECT_EQ(g_elim_count, 0);
  EXPECT_EQ(g_assign_count, 0);
}

// ---- weight and sort order -----------------------------------------------------------

TEST_F(PathsTest, PathWeightTable) {
  struct Case {
    int bases, elims, assigns, correction, rank;
    uint32_t klass;
    int32_t favor;
    int method, level;
    uint32_t mode;
    int weight;
  } cases[] = {
      // 3*3 - 5*2
      {3, 2, 0, 0, 0, 0, 0, 0, 2, 0, -1},
      // eliminations and assignments do not count with NO_MULTI_ELIM
      {3, 2, 1, 0, 0, 0, 0, 0, 2, MODE_NO_MULTI_ELIM, 9},
      // 2*3 - 9 - 5 - 2
      {2, 1, 1, -2, 0, 0, 0, 0, 2, 0, -10},
      // favoured rank 0 logic
      {3, 2, 0, 0, 0, 0, 0x4, 0, 2, 0, -81},
      // rank 1 is not favoured: 9 - 10 + 3
      {3, 2, 0, 0, 1, 0, 0x4, 0, 2, 0, 2},
      // XY-Wing: 9 - 5 - 2, favoured -80
      {3, 1, 0, 0, 0, 0x200000, 0x100, 0, 2, 0, -78},
      // favour off in the simple interface and for chain methods
      {3, 1, 0, 0, 0, 0x200000, 0x100, 0, 0, 0, 2},
      {3, 1, 0, 0, 0, 0x200000, 0x100, 1, 2, 0, 2},
      // every family bit, every family favoured
      {0, 0, 0, 0, 0, 0xff0000, 0x7f8, 0, 2, 0, -12 - 8 * 80},
      // Favor bits without the class bits change nothing: 3 + 3
      {1, 0, 0, 0, 1, 0, 0x7ff, 0, 2, 0, 6},
      // ALS logic favoured: 12 - 5 + 3 - 3 - 80
      {4, 1, 0, 0, 1, 0x4, 0x1, 0, 2, 0, -73},
      // AHS (bit 3) and fish (0x800) favoured: 6 - 5 - 1 - 4 - 80
      {2, 1, 0, 0, 0, 0x808, 0x2, 0, 2, 0, -84},
      // bit 2 and bit 3 together: only the -3
      {2, 0, 0, 0, 0, 0xc, 0, 0, 2, 0, 3},
      // bits 7-10: +1 +2 +1 +1
      {1, 0, 0, 0, 0, 0x780, 0, 0, 2, 0, 8},
      // +7 +3 +5 +3 +1
      {1, 0, 0, 0, 0, 0x30001003, 0, 0, 2, 0, 22},
      // +2 -2 -7 -7 +28
      {0, 0, 0, 0, 0, 0x8c008040, 0, 0, 2, 0, 14},
  };
  int i = 0;
  for (const auto& c : cases) {
    LogicPath& p = g_paths[0];
    p.base_count = static_cast<int16_t>(c.bases);
    p.elim_count = static_cast<int16_t>(c.elims);
    p.assign_count = static_cast<int16_t>(c.assigns);
    p.weight_correction = static_cast<int16_t>(c.correction);
    p.rank = static_cast<int16_t>(c.rank);
    p.class_flags = c.klass;
    g_defs.favor = c.favor;
    methodflag = c.method;
    g_interface_level = c.level;
    g_logic_mode = MODE_TRUTHS | c.mode;
    EXPECT_EQ(path_weight(0), c.weight) << "case " << i;
    EXPECT_EQ(p.weight, c.weight) << "case " << i;
    i++;
  }
}

TEST_F(PathsTest, PathKeyOrder) {
  PathSortKey a{5, 0, 3}, b{5, 1, 3}, c{5, 2, 4}, d{0x80000000u, 3, 0}, e{6, 4, -9};
  EXPECT_EQ(cmp_path_keys(&a, &b), 1);  // equal entries never compare equal
  EXPECT_EQ(cmp_path_keys(&b, &a), 1);
  EXPECT_EQ(cmp_path_keys(&a, &c), -1);
  EXPECT_EQ(cmp_path_keys(&c, &a), 1);
  EXPECT_EQ(cmp_path_keys(&e, &d), -1);  // unsigned keys
  EXPECT_EQ(cmp_path_keys(&d, &e), 1);
  EXPECT_EQ(cmp_path_keys(&c, &e), -1);  // the key decides before the chain end

  // The sort gives the comparator's order for distinct entries and keeps
  // equal ones in index order.
  std::mt19937 rng(11);
  std::vector<PathSortKey> keys;
  for (int i = 0; i < 100; i++)
    keys.push_back({static_cast<uint32_t>(rng() % 8) << 28, static_cast<int16_t>(i),
                    static_cast<int16_t>(static_cast<int>(rng() % 5) - 2)});
  std::vector<PathSortKey> sorted = keys;
  sort_path_keys(sorted.data(), static_cast<int>(sorted.size()));
  for (size_t i = 1; i < sorted.size(); i++) {
    const PathSortKey& x = sorted[i - 1];
    const PathSortKey& y = sorted[i];
    if (x.key != y.key || x.chain_end != y.chain_end)
      ASSERT_EQ(cmp_path_keys(&x, &y), -1) << i;
    else
      ASSERT_LT(x.index, y.index) << i;
  }
}

// ---- plane commands -----------------------------------------------------------------

class PlaneTest : public PathsTest {
 protected:
  void SetUp() override {
    PathsTest::SetUp();
    // Digit 5 has no open candidate in row 8.
    for (int c = 0; c < 9; c++) g_cube[cand_index(7, c, 4)] = CUBE_ELIMINATED;
    make_sets();
    g_hover_row = 2;
    g_hover_col = 4;
    g_hover_digit = 4;
    g_hover_cand = cand_index(2, 4, 4);
    g_marked_cands[g_hover_cand] = 1;
    ASSERT_EQ(add({}, 0), ADD_STORED);
    point_at_path(0);
  }
};

TEST_F(PlaneTest, RcbPlaneOnDigitFiveTurnsOffAndOn) {
  const int row_set = 2 * 9 + 4, col_set = 81 + 4 * 9 + 4, box_set = 243 + 1 * 9 + 4;
  const int empty_row_set = 7 * 9 + 4, cell_set = 162 + 10;
  for (int s : {row_set, col_set, empty_row_set, cell_set}) setbits_set(*g_cur_truths, s);
  setbits_set(*g_cur_links, box_set);

  plane_command(21);  // "RCB Plane"
  EXPECT_EQ(gui_record().all_logs(), "Set RCB plane 5 off\n");
  for (const auto& l : gui_record().logs) EXPECT_EQ(l.kind, 4);
  EXPECT_EQ(g_command, CMD_REEVAL);
  // Only the sets without open candidates and the sets outside the plane stay.
  EXPECT_EQ(bits_of(*g_cur_truths), (std::vector<int>{empty_row_set, cell_set}));
  EXPECT_TRUE(bits_of(*g_cur_links).empty());

  gui_record().clear();
  setbits_set(*g_cur_links, box_set);
  plane_command(21);
  EXPECT_EQ(gui_record().all_logs(), "Set RCB plane 5 on\n");
  for (const auto& l : gui_record().logs) EXPECT_EQ(l.kind, 0);
  std::set<int> expect = {empty_row_set, cell_set};
  for (int i = 0; i < 9; i++) {
    if (i != 7) expect.insert(i * 9 + 4);
    expect.insert(81 + i * 9 + 4);
    expect.insert(243 + i * 9 + 4);
  }
  std::vector<int> got = bits_of(*g_cur_truths);
  EXPECT_EQ(std::set<int>(got.begin(), got.end()), expect);
  EXPECT_TRUE(bits_of(*g_cur_links).empty());
}

TEST_F(PlaneTest, PlaneKinds) {
  struct Case {
    int code;
    const char* log;
    std::vector<int> sets;
  } cases[] = {
      {20, "Set RC plane 5 on\n", {}},
      {22, "Set RN plane 5 on\n", {}},
      {23, "Set CN plane 5 on\n", {}},
  };
  for (int i = 0; i < 9; i++) {
    if (i != 7) cases[0].sets.push_back(i * 9 + 4);
    cases[0].sets.push_back(81 + i * 9 + 4);
    cases[1].sets.push_back(2 * 9 + i);
    cases[1].sets.push_back(162 + 2 * 9 + i);
    cases[2].sets.push_back(81 + 4 * 9 + i);
    cases[2].sets.push_back(162 + i * 9 + 4);
  }
  for (auto& c : cases) {
    setbits_zero(*g_cur_truths);
    gui_record().clear();
    plane_command(c.code);
    EXPECT_EQ(gui_record().all_logs(), c.log);
    std::sort(c.sets.begin(), c.sets.end());
    EXPECT_EQ(bits_of(*g_cur_truths), c.sets) << c.log;
  }
  // RN is on only when the row set and the cell set are both truths.
  setbits_zero(*g_cur_truths);
  setbits_set(*g_cur_truths, 2 * 9 + 4);
  gui_record().clear();
  plane_command(22);
  EXPECT_EQ(gui_record().all_logs(), "Set RN plane 5 on\n");
  EXPECT_EQ(bits_of(*g_cur_truths), cases[1].sets);
  setbits_zero(*g_cur_truths);
  setbits_set(*g_cur_truths, 2 * 9 + 4);
  setbits_set(*g_cur_truths, 162 + 2 * 9 + 4);
  gui_record().clear();
  plane_command(22);
  EXPECT_EQ(gui_record().all_logs(), "Set RN plane 5 off\n");
  EXPECT_TRUE(bits_of(*g_cur_truths).empty());
}

TEST_F(PlaneTest, CommandsThatChangeNothingOrEndAtOnce) {
  // Outside the edit modes the plane is not drawn, but a re-evaluation is asked.
  g_logic_mode = MODE_COVER_GROUPS;
  plane_command(21);
  EXPECT_TRUE(bits_of(*g_cur_truths).empty());
  EXPECT_TRUE(gui_record().logs.empty());
  EXPECT_EQ(g_command, CMD_REEVAL);

  // Action 3 and, with several marks, actions 2-4 end without re-evaluation.
  g_logic_mode = MODE_TRUTHS;
  g_command = 0;
  plane_command(15);
  EXPECT_EQ(g_command, 0);
  g_marked_cands[0] = 1;
  for (int code : {10, 21}) {
    plane_command(code);
    EXPECT_EQ(g_command, 0) << code;
  }
  EXPECT_TRUE(bits_of(*g_cur_truths).empty());
  EXPECT_EQ(g_set_flags[2 * 9 + 4], 0);
}

TEST_F(PlaneTest, ClearAllAndSetFlags) {
  setbits_set(*g_cur_truths, 1);
  setbits_set(*g_cur_links, 2);
  g_set_flags[1] = SF_FLAGGED | SF_SELECTED_LINK;

  plane_command(12);  // flag the hovered cell set
  EXPECT_EQ(g_set_flags[162 + 2 * 9 + 4], SF_FLAGGED);
  plane_command(9);   // clear the links
  EXPECT_EQ(bits_of(*g_cur_truths), (std::vector<int>{1}));
  EXPECT_TRUE(bits_of(*g_cur_links).empty());
  plane_command(14);  // clear every flag bit 0
  EXPECT_EQ(g_set_flags[1], SF_SELECTED_LINK);
  EXPECT_EQ(g_set_flags[162 + 2 * 9 + 4], 0);
  g_logic_mode = MODE_COVER_GROUPS;
  plane_command(4);   // not in an edit mode
  EXPECT_EQ(bits_of(*g_cur_truths), (std::vector<int>{1}));
  g_logic_mode = MODE_CANDIDATES;
  g_command = 0;
  plane_command(4);
  EXPECT_TRUE(bits_of(*g_cur_truths).empty());
  EXPECT_EQ(g_command, CMD_REEVAL);
}

TEST_F(PlaneTest, EmptyBufferOpensAPathFromTheMarks) {
  reset_edit_buffer();
  g_cur_truths = &g_work_truths;
  g_cur_links = &g_work_links;
  setbits_set(g_work_truths, 40);
  g_result_flags[5] = RESULT_ELIM;
  g_cube[7] |= CUBE_PATH;
  plane_command(1);
  EXPECT_EQ(g_path_count, 1);
  // The working pair was cleared first; then the hovered column set was added.
  EXPECT_EQ(bits_of(*path_truths(0)), (std::vector<int>{81 + 4 * 9 + 4}));
  EXPECT_EQ(gui_record().all_logs(), "Add Truth C55\n");
  EXPECT_EQ(g_paths[0].mask[0], 1u << 7);
  EXPECT_EQ(g_result_flags[5], 0);
  EXPECT_EQ(g_cur_truths, path_truths(0));
  EXPECT_EQ(g_command, CMD_REEVAL);
}

TEST_F(PlaneTest, SetCommandsToggleCleanAndCanBeUndone) {
  reset_undo(0);
  const int row3 = 2 * 9 + 4, row6 = 5 * 9 + 4, col5 = 81 + 4 * 9 + 4;
  // One marked candidate: the hovered candidate's set. A link that touches no
  // truth is dropped again at once.
  plane_command(6);
  EXPECT_EQ(gui_record().all_logs(), "Add Link c55\n");
  EXPECT_TRUE(bits_of(*g_cur_links).empty());
  plane_command(0);
  plane_command(6);
  EXPECT_EQ(bits_of(*g_cur_truths), std::vector<int>{row3});
  EXPECT_EQ(bits_of(*g_cur_links), std::vector<int>{col5});

  // Several marked candidates: each one's set of the kind, in candidate order;
  // their shared column set is toggled twice.
  setbits_zero(*g_cur_truths);
  setbits_zero(*g_cur_links);
  g_marked_cands[cand_index(5, 4, 4)] = 1;
  plane_command(1);
  EXPECT_TRUE(bits_of(*g_cur_truths).empty());
  plane_command(0);
  EXPECT_EQ(bits_of(*g_cur_truths), (std::vector<int>{row3, row6}));
  EXPECT_EQ(g_command, CMD_REEVAL);
  // As links the two rows replace the truths; with no truth left they go.
  plane_command(5);
  EXPECT_TRUE(bits_of(*g_cur_truths).empty());
  EXPECT_TRUE(bits_of(*g_cur_links).empty());

  // Each command stored the state before it.
  undo_last();
  EXPECT_EQ(bits_of(*g_cur_truths), (std::vector<int>{row3, row6}));
  undo_last();
  EXPECT_TRUE(bits_of(*g_cur_truths).empty());
}

// ---- link graph ------------------------------------------------------------------------

TEST_F(PathsTest, GraphVisitIsDepthFirstAndKeepsVisitedBits) {
  std::memset(g_cube, CUBE_ELIMINATED, sizeof g_cube);
  make_cand_recs();
  CandInfo* r = g_cand_info;
  makelink(&r[0], &r[1], 0, 0, 0);
  makelink(&r[1], &r[2], 0, 0, 0);
  makelink(&r[0], &r[3], 0, 0, 0);
  makelink(&r[3], &r[1], 0, 0, 0);

  EXPECT_EQ(gr_visit(0), 4);
  ASSERT_EQ(g_visit_count, 4);
  std::vector<int> order;
  for (int i = 0; i < g_visit_count; i++) order.push_back(g_visit_list[i]->index);
  EXPECT_EQ(order, (std::vector<int>{0, 3, 1, 2}));  // the last link pushed is visited first
  for (int c : {0, 1, 2, 3}) EXPECT_EQ(g_cand_visit_flags[c] & 1, 1);

  EXPECT_EQ(gr_visit(2), 0);  // already visited
  EXPECT_EQ(gr_visit(9), 1);  // a record without links
  EXPECT_EQ(g_visit_count, 5);
  EXPECT_EQ(g_visit_list[4]->index, 9);
  EXPECT_TRUE(gui_record().logs.empty());
}

TEST_F(PathsTest, GraphVisitRefusesPushesPastTheStack) {
  std::memset(g_cube, CUBE_ELIMINATED, sizeof g_cube);
  make_cand_recs();
  // Each record links 35 times to the last record and then to the next one,
  // so every step leaves 35 entries behind on the stack.
  for (int i = 0; i < NCANDS - 1; i++) {
    CandInfo& rec = g_cand_info[i];
    rec.link_count = MAXLINK;
    for (int k = 0; k < MAXLINK - 1; k++) rec.links[k] = &g_cand_info[NCANDS - 1];
    rec.links[MAXLINK - 1] = &g_cand_info[i + 1];
  }
  int n = gr_visit(0);
  EXPECT_TRUE(gui_record().logged("gr_visit:quep>NVERTS\n"));
  EXPECT_EQ(gui_record().logs.front().kind, 3);
  EXPECT_EQ(n, g_visit_count);
  EXPECT_GT(n, NVERTS / MAXLINK);
  EXPECT_LE(n, NCANDS);
}

// ---- found logic ----------------------------------------------------------------------

class FoundLogicTest : public PathsTest {
 protected:
  // Records a chain of n sets (0, 1, ..., n-1 shifted by first) with a target.
  static void record(int n, int first = 0) {
    for (int i = 0; i < n; i++) g_chain_steps[i] = static_cast<int16_t>(first + i);
    g_chain_steps[n] = 500;
    nQ = n - 1;
  }
};

TEST_F(FoundLogicTest, AFoundPathKeepsNothingOfTheRecordsEarlierPath) {
  // The record held another path: its result, counts and weight go.
  LogicPath& p = g_paths[0];
  p.elim_count = 5;
  p.assign_count = 2;
  p.solve_counts[1] = 7;
  p.weight = 99;
  p.weight_correction = -4;
  p.perm_count = 1234;
  record(12);  // too long to be evaluated at once
  g_search_mode = 1;
  EXPECT_EQ(save_found_logic(0, 0, 0, 1, 0), 1);
  EXPECT_EQ(p.elim_count, 0);
  EXPECT_EQ(p.assign_count, 0);
  EXPECT_EQ(p.solve_counts[1], 0);
  EXPECT_EQ(p.weight, 0);
  EXPECT_EQ(p.weight_correction, 0);
  EXPECT_EQ(p.perm_count, 0);
  EXPECT_STREQ(g_path_names[0], "Complex Logic");
}

TEST_F(FoundLogicTest, StoresTheChainWithItsSearchValues) {
  record(10);
  g_search_mode = 1;
  g_search_letter = 'w';
  EXPECT_EQ(save_found_logic(0x5001, 77, 0, 8, 9), 1);
  ASSERT_EQ(g_path_count, 1);
  EXPECT_EQ(g_cur_path, 0);
  const LogicPath& p = g_paths[0];
  EXPECT_EQ(p.ordered_count, 10);
  EXPECT_EQ(p.ordered[9], 9);
  EXPECT_EQ(p.chain_end, 500);
  EXPECT_EQ(p.search_letter, 'w');
  EXPECT_EQ(p.search_values[0], 8);
  EXPECT_EQ(p.search_values[1], 9);
  EXPECT_EQ(p.search_extra, 77);
  EXPECT_EQ(p.flags & (PF_KIND_MASK | PF_ORDERED | PF_STORED | 3u), 0x5000u | PF_ORDERED | PF_STORED);
  // 10 truths and flag 0x1000: not evaluated now
  EXPECT_STREQ(g_path_names[0], "Complex Logic");
  EXPECT_EQ(g_path_truth_counts[0], 10);
  EXPECT_EQ(g_saved_count, 1);

  // The same chain again is a duplicate; extra is kept only with 0x4000.
  EXPECT_EQ(save_found_logic(0, 77, 0, 0, 0), 0);
  g_search_mode = 0;
  record(3, 100);
  EXPECT_EQ(save_found_logic(0x1000, 77, 0, 0, 0), 1);
  EXPECT_EQ(g_paths[1].search_extra, 0);
  EXPECT_EQ(g_saved_count, 2);
}

TEST_F(FoundLogicTest, PathFilterDropsWhatIsNotEvaluated) {
  g_path_filter = 2;
  record(10);
  EXPECT_EQ(save_found_logic(0, 0, 0, 0, 0), 0);  // not evaluated: dropped
  EXPECT_EQ(g_path_count, 0);
  g_search_mode = 1;
  record(10);
  EXPECT_EQ(save_found_logic(0x1000 | 0x4000, 0, 0, 0, 0), 0);  // ten truths: not evaluated either
  EXPECT_EQ(g_path_count, 0);
  EXPECT_EQ(g_saved_count, 0);
}

// Found chains on real candidate grids, evaluated and named when they are stored.
class FoundLogicEvalTest : public FoundLogicTest {
 protected:
  void SetUp() override {
    FoundLogicTest::SetUp();
    init_bit_tables();
    init_box_tables();
    g_style_flags = 0;
    g_search_mode = 1;
  }
  static void chain(std::vector<int> sets) {
    for (size_t i = 0; i < sets.size(); i++) g_chain_steps[i] = static_cast<int16_t>(sets[i]);
    g_chain_steps[sets.size()] = 0;
    nQ = static_cast<int>(sets.size()) - 1;
  }
  // A naked pair r1c1/r1c2 of digits 1 and 2 that removes 1 from r1c6.
  static void load_pair() { oracle::load_opened({{0, 0, {0, 1}}, {0, 1, {0, 1}}, {0, 5, {0, 7}}}); }
  // An XY-Wing r1c1 {1,2}, r1c5 {1,3}, r5c1 {2,3} that removes 3 from r5c5.
  static void load_wing() { oracle::load_opened({{0, 0, {0, 1}}, {0, 4, {0, 2}}, {4, 0, {1, 2}}, {4, 4, {2, 5}}}); }
};

TEST_F(FoundLogicEvalTest, EvaluatedChainIsNamedAndWeighed) {
  load_pair();
  chain({oracle::nset(0, 0), oracle::nset(0, 1)});
  ASSERT_EQ(save_found_logic(0, 0, 0, 0, 0), 1);
  const LogicPath& p = g_paths[0];
  EXPECT_STREQ(g_path_names[0], "Naked Pair");
  EXPECT_STREQ(g_class_name, "Naked Pair");
  EXPECT_EQ(g_path_truth_counts[0], 2);
  EXPECT_EQ(p.rank, 0);
  EXPECT_EQ(p.elim_count, 1);
  EXPECT_EQ(p.link_count, 2);  // the links the evaluation kept
  EXPECT_TRUE(p.flags & PF_CLASSIFIED);
  // 3 per truth, -5 for the elimination
  EXPECT_EQ(p.weight, 1);
  EXPECT_EQ(g_saved_count, 1);
}

TEST_F(FoundLogicEvalTest, PathFilterKeepsRankZeroOnly) {
  g_path_filter = 1;
  load_pair();
  chain({oracle::nset(0, 0), oracle::nset(0, 1)});
  EXPECT_EQ(save_found_logic(0, 0, 0, 0, 0), 1);
  EXPECT_EQ(g_path_count, 1);

  reset_edit_buffer();
  load_wing();
  chain({oracle::nset(0, 0), oracle::nset(0, 4), oracle::nset(4, 0)});
  EXPECT_EQ(save_found_logic(0, 0, 0, 0, 0), 0);
  EXPECT_EQ(g_path_count, 0);
  EXPECT_EQ(g_paths[0].rank, 1);

  g_path_filter = 0;
  EXPECT_EQ(save_found_logic(0, 0, 0, 0, 0), 1);
  EXPECT_EQ(g_path_count, 1);
  EXPECT_EQ(g_paths[0].rank, 1);
  EXPECT_EQ(g_saved_count, 2);
}

TEST_F(FoundLogicEvalTest, FailedEvaluationKeepsThePathAndReportsNothingSaved) {
  load_pair();
  // r1c6 alone eliminates and assigns nothing.
  chain({oracle::nset(0, 5)});
  EXPECT_EQ(save_found_logic(0, 0, 0, 0, 0), 0);
  EXPECT_EQ(g_path_count, 1);
  EXPECT_EQ(g_saved_count, 0);
}

// A record that held a found chain with its links, then a chain whose
// evaluation fails: the record's chain links are the new path's own, so a
// step is never judged by the links of the path before.
TEST_F(FoundLogicEvalTest, AFailedEvaluationLeavesTheRecordItsOwnLinks) {
  load_pair();
  std::strcpy(g_found_chain_text, "pair chain");
  chain({oracle::nset(0, 0), oracle::nset(0, 1)});
  ASSERT_EQ(save_found_logic(0, 0, 0, 0, 0), 1);
  const SetBits pair_links = *path_links(0);
  ASSERT_EQ(bits_of(pair_links).size(), 2u);
  ASSERT_STREQ(own_chain_text(0), "pair chain");

  // The same record, a chain that eliminates and assigns nothing.
  reset_edit_buffer();
  std::strcpy(g_found_chain_text, "r1c6 chain");
  chain({oracle::nset(0, 5)});
  ASSERT_EQ(save_found_logic(0, 0, 0, 0, 0), 0);
  ASSERT_EQ(g_path_count, 1);
  EXPECT_EQ(bits_of(g_path_chain_links[0]), bits_of(*path_links(0)));
  ASSERT_NE(bits_of(*path_links(0)), bits_of(pair_links));
  EXPECT_STREQ(own_chain_text(0), "r1c6 chain");
  // The earlier path's links on this path make it other logic than its chain.
  *path_links(0) = pair_links;
  EXPECT_EQ(own_chain_text(0), nullptr);
}

TEST_F(FoundLogicTest, FindModeKeepsTextsAndMarks) {
  g_find_mode = 1;
  std::strcpy(g_found_chain_text, "r1c1 <> 5 = chain");
  g_result_flags[40] = RESULT_ELIM;
  // With the solver window closed the first path is not posted as a step.
  record(3);
  EXPECT_EQ(save_found_logic(0, 0, 0, 0, 0), 1);
  EXPECT_STREQ(g_path_chain_texts[0], "r1c1 <> 5 = chain");
  EXPECT_EQ(g_result_marks[40], 1);
  EXPECT_EQ(g_solution_list_step, -1);
  EXPECT_EQ(g_step_total, 0);

  // With the window open it becomes step 0 and stays path 0.
  reset_edit_buffer();
  g_solver_window_open = 1;
  record(3);
  EXPECT_EQ(save_found_logic(0, 0, 0, 0, 0), 1);
  EXPECT_STREQ(g_path_chain_texts[0], "r1c1 <> 5 = chain");
  EXPECT_EQ(g_result_marks[40], 1);
  EXPECT_EQ(g_solution_list_step, 0);
  EXPECT_EQ(g_step_total, 1);
  EXPECT_EQ(g_path_count, 1);
  g_solver_window_open = 0;

  g_step_total = 1;
  g_solution_list_step = 3;
  record(3, 50);
  EXPECT_EQ(save_found_logic(0, 0, 0, 0, 0), 1);
  EXPECT_EQ(g_solution_list_step, 3);
}

TEST_F(FoundLogicTest, VerboseLogLines) {
  g_search_verbose = 1;
  g_search_stage = 2;
  g_search_letter = 'r';
  struct Case {
    int work;
    const char* line;
  } cases[] = {
      {100000, "(1)save[2]r 100000\n"},
      {250000, "(2)save[2]r 250k\n"},
      {100000000, "(3)save[2]r 100000k\n"},
      {300000000, "(4)save[2]r 300m\n"},
  };
  int first = 0;
  for (const auto& c : cases) {
    record(2, first);
    first += 2;
    gui_record().clear();
    ASSERT_EQ(save_found_logic(0, 0, c.work, 0, 0), 1);
    ASSERT_EQ(gui_record().logs.size(), 1u);
    EXPECT_EQ(gui_record().logs[0].text, c.line);
    EXPECT_EQ(gui_record().logs[0].kind, 2);
  }
}

TEST_F(FoundLogicTest, FiveHundredPathsAreAnnounced) {
  g_search_verbose = 1;
  for (int i = 0; i < 498; i++) ASSERT_EQ(add({static_cast<int16_t>(i % 300), 301}, 0), ADD_STORED);
  record(1, 10);
  ASSERT_EQ(save_found_logic(0, 0, 0, 0, 0), 1);  // path 499
  EXPECT_TRUE(gui_record().logged("(499)save[1]"));
  gui_record().clear();
  record(1, 11);
  ASSERT_EQ(save_found_logic(0, 0, 0, 0, 0), 1);  // path 500: no save line, the notice
  EXPECT_EQ(gui_record().all_logs(), "Saving 500+ paths...\n");
  EXPECT_EQ(gui_record().logs[0].kind, 4);
  gui_record().clear();
  g_path_count = 499;
  g_batch_mode = 1;
  record(1, 12);
  ASSERT_EQ(save_found_logic(0, 0, 0, 0, 0), 1);
  EXPECT_TRUE(gui_record().logs.empty());
}

}  // namespace
