#include "engine/logic/chain_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/logic/classifier.h"
#include "tests/engine/chain_support.h"

using namespace chains;
using oracle::cand;

namespace {

class ChainSearch : public ChainFixture {
 protected:
  // Digit 3 of row 6 is open only in r6c4 and r6c6, both seen by r4c5#3
  // through box 5.
  static void load_box_example() {
    load_cands({{3, 4, 2}, {3, 4, 6}, {5, 3, 2}, {5, 3, 8}, {5, 5, 2}, {5, 5, 3}});
    g_set_size_mask = 0x7c;  // sets of 2 to 6 nodes
  }

  static std::string target_text(int c) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "r%dc%d <> %d = ", c / 81 + 1, (c / 9) % 9 + 1, c % 9 + 1);
    return buf;
  }

  // What every recorded chain must satisfy: its path holds the chain's sets
  // in order and ends with the target; no set holds the target; the text has
  // one step a set; the target is not the solution's digit.
  static void check_chain(int path, int target, int level, const std::vector<uint8_t>& solution) {
    const LogicPath& p = g_paths[path];
    ASSERT_EQ(p.ordered_count, level);
    EXPECT_EQ(p.chain_end, target);
    EXPECT_EQ(p.base_count, level);
    EXPECT_FALSE(is_solution_digit(solution, target)) << g_found_chain_text;
    for (int s : path_sets(path)) {
      std::vector<int> m = oracle::members(s);
      EXPECT_EQ(std::count(m.begin(), m.end(), target), 0) << g_found_chain_text;
    }
    const std::string text = g_found_chain_text;
    EXPECT_EQ(text.rfind(target_text(target), 0), 0u) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '{'), level) << text;
    EXPECT_EQ(text.back(), '}') << text;
  }
};

TEST_F(ChainSearch, OneSetWhipIsRecordedWithItsText) {
  load_box_example();
  const int target = cand(3, 4, 2);
  const int node = g_cand_node[target];
  g_search_letter = 'w';
  g_find_mode = 1;  // found paths keep their chain texts
  EXPECT_EQ(search_whip(node, 1, 1), 1);
  ASSERT_EQ(g_path_count, 1);
  EXPECT_STREQ(g_found_chain_text, "r4c5 <> 3 =  3r6{c46,-,-}");
  EXPECT_STREQ(g_path_chain_texts[0], "r4c5 <> 3 =  3r6{c46,-,-}");
  g_find_mode = 0;
  EXPECT_EQ(path_sets(0), (std::vector<int>{oracle::rset(5, 2)}));
  EXPECT_EQ(g_paths[0].chain_end, target);
  EXPECT_EQ(g_paths[0].search_letter, 'w');
  EXPECT_EQ(g_paths[0].search_values[0], 1);  // eliminations
  EXPECT_EQ(g_paths[0].search_values[1], 0);  // assignments
  EXPECT_TRUE(g_paths[0].flags & PF_KIND_EXTRA);
  EXPECT_EQ(g_elim_count, 1);
  EXPECT_EQ(g_elim_list[0], target);
  EXPECT_EQ(g_chain_longest, 1);

  // Ribbons write the same chain the same way.
  reset_edit_buffer();
  EXPECT_EQ(search_ribbon(node, 1, 1), 1);
  EXPECT_STREQ(g_found_chain_text, "r4c5 <> 3 =  3r6{c46,-,-}");

  // A longer chain is not looked for once level 0 meets the contradiction.
  reset_edit_buffer();
  g_chain_expansions = 0;
  EXPECT_EQ(search_whip(node, 3, 1), 0);
  EXPECT_EQ(search_ribbon(node, 3, 1), 0);
  EXPECT_EQ(g_path_count, 0);

  // Counting only: the level comes back, nothing is saved.
  g_search_mode = 2;
  EXPECT_EQ(search_whip(node, 1, 1), 1);
  EXPECT_EQ(g_path_count, 0);
  EXPECT_EQ(g_cube[target], CUBE_OPEN);
}

TEST_F(ChainSearch, StopFlag) {
  load_box_example();
  const int node = node_of(3, 4, 2);
  g_stop = 1;
  EXPECT_EQ(search_whip(node, 1, 1), 0);
  EXPECT_EQ(search_ribbon(node, 1, 1), 0);
  EXPECT_EQ(g_path_count, 0);

  // A stop raised while the chain is saved (the buffer filling up) drops it
  // again and ends the search.
  g_stop = 0;
  auto ps = oracle::puzzles_of("magictour_top1465.txt", 1);
  load(ps[0]);
  for (int i = 0; i < MAX_PATH - 1; i++) g_paths[i].base_count = 100;  // never a duplicate
  g_path_count = MAX_PATH - 1;
  g_cur_path = MAX_PATH - 2;
  int found = 0;
  for (int k = 0; k < g_node_count && !found; k++) found = search_whip(k, 2, 5);
  ASSERT_EQ(found, 2);
  EXPECT_EQ(g_path_count, MAX_PATH - 1);
  EXPECT_EQ(g_cur_path, MAX_PATH - 2);
  EXPECT_EQ(g_stop, 1);
  EXPECT_TRUE(gui_record().logged("MAX_PATHa\n"));

  // The first chain of a search, stopped as its save is logged: dropped, and
  // the current path stays a path (0), not one before the first.
  g_stop = 0;
  load(ps[0]);
  g_path_count = 0;
  g_cur_path = 0;
  g_search_verbose = 1;
  gui_record().on_log = [](const std::string& text, int) {
    if (text.find("save[") != std::string::npos) g_stop = 1;
  };
  found = 0;
  for (int k = 0; k < g_node_count && !found; k++) found = search_whip(k, 2, 5);
  gui_record().on_log = nullptr;
  ASSERT_NE(found, 0);
  EXPECT_EQ(g_stop, 1);
  EXPECT_EQ(g_path_count, 0);
  EXPECT_EQ(g_cur_path, 0);
}

// Whips on real puzzles under several settings: every chain is a whip by the
// cube alone, never removes a solution digit, and its path, evaluated as
// logic, eliminates the target.
TEST_F(ChainSearch, WhipsOnRealPuzzles) {
  const struct {
    int groups, left_link, wide, single_digit;
  } settings[] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}, {1, 0, 1, 0}, {1, 1, 1, 0}, {0, 0, 0, 1}};
  auto ps = oracle::puzzles_of("magictour_top1465.txt", 3);
  int chains = 0, group_chains = 0;
  for (const auto& st : settings) {
    for (const std::string& puzzle : ps) {
      std::vector<uint8_t> solution = load(puzzle);
      g_group_steps = st.groups;
      g_left_link_mode = st.left_link;
      g_wide_fresh = st.wide;
      g_single_digit = st.single_digit;
      g_set_type_skip = st.single_digit ? 4 : 0;
      g_search_mode = 1;
      reset_edit_buffer();
      for (int level = 2; level <= 6; level++) {
        for (int k = 0; k < g_node_count; k++) {
          const int target = g_node_cand[k];
          const int before = g_path_count;
          const int r = search_whip(k, level, 1);
          ASSERT_TRUE(r == 0 || r == level);
          if (g_path_count == before) continue;
          chains++;
          check_chain(g_path_count - 1, target, level, solution);
          std::vector<int> sets = path_sets(g_path_count - 1);
          std::string why;
          EXPECT_TRUE(whip_holds(target, sets, st.groups, &why)) << g_found_chain_text << ": " << why;
          if (st.groups && !whip_holds(target, sets, false)) group_chains++;
          if (st.single_digit) {
            for (int s : sets) EXPECT_TRUE(s % 9 == target % 9 && s / 81 != SET_N) << g_found_chain_text;
          }
          EXPECT_TRUE(g_result_flags[target] & RESULT_ELIM) << g_found_chain_text << " " << g_class_name;
          // Whips carry no strand pairs.
          EXPECT_EQ(std::string(g_found_chain_text).find(':'), std::string::npos);
        }
      }
    }
  }
  EXPECT_GT(chains, 100);
  EXPECT_GT(group_chains, 0);
}

// Ribbons: sound on real puzzles, and with group steps off they also go
// through sets with two nodes left, where whips stop.
TEST_F(ChainSearch, RibbonsOnRealPuzzles) {
  auto ps = oracle::puzzles_of("magictour_top1465.txt", 4);
  int whips = 0, plain_ribbons = 0, strand_pairs = 0;
  for (int variant = 0; variant < 3; variant++) {
    for (const std::string& puzzle : ps) {
      std::vector<uint8_t> solution = load(puzzle);
      g_group_steps = variant == 1;
      g_left_link_mode = variant == 2;
      g_wide_fresh = variant == 2;
      g_search_mode = 1;
      for (int level = 2; level <= 5; level++) {
        for (int k = 0; k < g_node_count; k++) {
          const int target = g_node_cand[k];
          reset_edit_buffer();
          if (variant == 0) whips += search_whip(k, level, 1) != 0;
          reset_edit_buffer();
          if (!search_ribbon(k, level, 1) || g_path_count == 0) continue;
          if (variant == 0) plain_ribbons++;
          check_chain(0, target, level, solution);
          EXPECT_TRUE(g_result_flags[target] & RESULT_ELIM) << g_found_chain_text << " " << g_class_name;
          if (std::string(g_found_chain_text).find("} :") != std::string::npos) strand_pairs++;
        }
      }
    }
  }
  EXPECT_GT(strand_pairs, 0);
  EXPECT_GT(plain_ribbons, whips);
}

// Budget 1 returns after the first saved chain; a chain the buffer already
// holds is refused and the search goes on to the next one.
TEST_F(ChainSearch, BudgetAndDuplicates) {
  auto ps = oracle::puzzles_of("magictour_top1465.txt", 1);
  load(ps[0]);
  g_group_steps = 1;
  int node = -1, level = 0;
  std::vector<std::vector<int>> all;
  for (level = 3; level <= 6 && node < 0; level++) {
    for (int k = 0; k < g_node_count && node < 0; k++) {
      reset_edit_buffer();
      search_whip(k, level, 100);
      if (g_path_count >= 2) {
        node = k;
        for (int i = 0; i < g_path_count; i++) all.push_back(path_sets(i));
      }
    }
  }
  level--;
  ASSERT_GE(node, 0);

  reset_edit_buffer();
  EXPECT_EQ(search_whip(node, level, 1), level);
  ASSERT_EQ(g_path_count, 1);
  EXPECT_EQ(path_sets(0), all[0]);
  EXPECT_EQ(search_whip(node, level, 1), level);
  ASSERT_EQ(g_path_count, 2);
  EXPECT_EQ(path_sets(1), all[1]);

  reset_edit_buffer();
  search_whip(node, level, 2);
  ASSERT_EQ(g_path_count, 2);
  EXPECT_EQ(path_sets(1), all[1]);
}

class RecordChain : public ChainFixture {
 protected:
  // r1c1 open with all nine digits; every chain step is its cell set.
  void SetUp() override {
    ChainFixture::SetUp();
    std::vector<Cand> cands;
    for (int d = 0; d < 9; d++) cands.push_back({0, 0, d});
    load_cands(cands);
    g_chain_text_style = 0;
    for (ChainLevel& lv : g_chain_levels) {
      std::memset(&lv, 0, sizeof lv);
      lv.anchor[0] = lv.anchor[1] = lv.anchor[2] = -1;
    }
  }
  static void chain_of(int n) {
    for (int i = 0; i < n; i++) g_chain_steps[i] = 162;
    nQ = n - 1;
  }
};

TEST_F(RecordChain, TooLongChainKeepsItsFirstSteps) {
  for (ChainLevel& lv : g_chain_levels) std::memset(lv.elim.w, 0xff, sizeof lv.elim.w);
  chain_of(60);
  EXPECT_EQ(record_chain(cand(0, 0, 0), 0), 1);
  EXPECT_TRUE(gui_record().logged("nQ=MAXQ\n"));
  EXPECT_EQ(gui_record().logs.front().kind, 3);
  EXPECT_EQ(nQ, MAXQ - 1);
  EXPECT_EQ(g_chain_longest, 60);
  ASSERT_EQ(g_path_count, 1);
  EXPECT_EQ(g_paths[0].ordered_count, MAXQ);
  EXPECT_EQ(g_paths[0].chain_end, cand(0, 0, 0));
  EXPECT_EQ(g_chain_steps[MAXQ], cand(0, 0, 0));
  const std::string text = g_found_chain_text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '{'), MAXQ);
  EXPECT_NE(text.find(" r1c1{-,n123456789,-} -"), std::string::npos) << text;
}

TEST_F(RecordChain, TextIsCutAfterTheLastWholeStep) {
  g_chain_text_style = 2;
  for (ChainLevel& lv : g_chain_levels) {
    lv.anchor[0] = 0;
    lv.anchor[1] = 1;
    lv.right = mask_of({0, 1, 2, 3, 4, 5, 6, 7, 8});
    lv.pending = 8;
  }
  chain_of(59);
  EXPECT_EQ(record_chain(cand(0, 0, 0), 0), 1);
  const std::string text = g_found_chain_text;
  const std::string step = " r1c1{n123456789,-,n123456789} ::";
  const size_t head = std::string("r1c1 <> 1 = ").size();
  const size_t steps = (CHAIN_TEXT_LIMIT - head) / step.size();
  EXPECT_LT(steps, 59u);
  EXPECT_EQ(text.size(), head + steps * step.size()) << text;
  EXPECT_EQ(text.substr(text.size() - step.size()), step);
  EXPECT_LE(text.size(), static_cast<size_t>(CHAIN_TEXT_LIMIT));
}

TEST_F(RecordChain, RecordsAndRefusals) {
  chain_of(2);
  g_chain_levels[1].right = mask_of({4});
  g_chain_levels[0].anchor[0] = 0;
  // Style 0: the right group and "-" after a step that is not the last.
  g_chain_perm_count = 77;
  g_chain_expansions = 5;
  methodflag = 4;
  EXPECT_EQ(record_chain(cand(0, 0, 0), 0), 1);
  EXPECT_TRUE(gui_record().logged("methodflag>3)\n"));
  EXPECT_STREQ(g_found_chain_text, "r1c1 <> 1 =  r1c1{n23456789,-,n5} - r1c1{-,-,-}");
  EXPECT_EQ(g_paths[0].search_extra, 77);
  EXPECT_EQ(g_chain_expansions, 0);
  EXPECT_EQ(g_chain_steps[2], cand(0, 0, 0));

  // The same chain again is refused; -1 keeps the target text.
  methodflag = 1;
  EXPECT_EQ(record_chain(-1, 0), 0);
  EXPECT_EQ(g_path_count, 1);
  EXPECT_EQ(std::string(g_found_chain_text).rfind("r1c1 <> 1 = ", 0), 0u);

  // With bit 4 of the search mode the path mask follows the saved path.
  chain_of(1);
  g_search_mode = 0x10;
  g_cur_path_mask = g_paths[0].mask;
  EXPECT_EQ(record_chain(cand(0, 0, 1), 0), 1);
  EXPECT_EQ(g_cur_path, 1);
  EXPECT_EQ(g_cur_path_mask, g_paths[1].mask);

  // A stop raised before the save: nothing saved, still counted.
  g_chain_steps[0] = 0;
  g_stop = 1;
  EXPECT_EQ(record_chain(cand(0, 0, 2), 0), 1);
  EXPECT_EQ(g_path_count, 2);

  // Counting only.
  g_stop = 0;
  g_search_mode = 2;
  nQ = 4;
  g_chain_longest = 0;
  EXPECT_EQ(record_chain(cand(0, 0, 3), 0), 1);
  EXPECT_EQ(g_chain_longest, 5);
  EXPECT_EQ(g_path_count, 2);
}

}  // namespace
