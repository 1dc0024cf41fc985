#include "engine/logic/perm_strings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/engine/chain_support.h"

using namespace chains;
using oracle::cand;

namespace {

// Whether two candidates share a row, column, cell or box set.
bool sees(int a, int b) {
  if (a == b) return false;
  const int ra = a / 81, ca = (a / 9) % 9, da = a % 9, rb = b / 81, cb = (b / 9) % 9, db = b % 9;
  if (ra == rb && ca == cb) return true;
  if (da != db) return false;
  return ra == rb || ca == cb || box_of(ra, ca) == box_of(rb, cb);
}

// Every way of choosing one candidate of each set, in order, so that no
// chosen candidate sees another (a candidate of two sets may serve both).
struct Replay {
  long count = 0;
  std::set<int> assigned, eliminated;
};
Replay brute_replay(const std::vector<int>& sets) {
  std::vector<std::vector<int>> members;
  for (int s : sets) members.push_back(oracle::members(s));
  std::vector<int> open;
  for (int c = 0; c < NCANDS; c++)
    if (g_cube[c] & CUBE_OPEN) open.push_back(c);
  Replay out;
  std::vector<int> chosen;
  std::vector<int> times_assigned(NCANDS, 0), times_eliminated(NCANDS, 0);
  std::function<void(size_t)> step = [&](size_t i) {
    if (i == sets.size()) {
      out.count++;
      std::set<int> in(chosen.begin(), chosen.end());
      for (int c : in) times_assigned[c]++;
      for (int z : open)
        if (std::any_of(in.begin(), in.end(), [&](int y) { return sees(y, z); })) times_eliminated[z]++;
      return;
    }
    for (int x : members[i]) {
      if (std::any_of(chosen.begin(), chosen.end(), [&](int y) { return sees(x, y); })) continue;
      chosen.push_back(x);
      step(i + 1);
      chosen.pop_back();
    }
  };
  step(0);
  for (int c = 0; c < NCANDS; c++) {
    if (out.count && times_assigned[c] == out.count) out.assigned.insert(c);
    if (out.count && times_eliminated[c] == out.count) out.eliminated.insert(c);
  }
  return out;
}

std::set<int> list_set(const int16_t* list, int n) { return std::set<int>(list, list + n); }

class PermStrings : public ChainFixture {
 protected:
  void SetUp() override {
    ChainFixture::SetUp();
    g_set_size_mask = 0x7c;  // sets of 2 to 6 nodes
  }
  static std::vector<int> steps(int n) { return std::vector<int>(g_chain_steps, g_chain_steps + n); }

  // Target r5c5#2. Level 0 may start with digit 2 of row 8 (r8c5 seen by the
  // target, r8c7 left) or of column 8 (r5c8 seen, r2c8 left). Digit 2 of
  // column 9 holds r1c9, r2c9, r3c9 and r9c9; r9c9 is seen by r8c7, the
  // other three by r2c8. Digit 2 of row 9 holds r9c1, r9c2 and r9c9.
  static void load_two_routes() {
    load_cands({{4, 4, 1},
                {7, 4, 1}, {7, 6, 1},
                {4, 7, 1}, {1, 7, 1},
                {0, 8, 1}, {1, 8, 1}, {2, 8, 1}, {8, 8, 1},
                {8, 0, 1}, {8, 1, 1}});
  }
};

// Strings on real puzzles under several settings: every recorded string's
// result is what its sets give without the assumption, worked out by brute
// force, and agrees with the solution.
TEST_F(PermStrings, StringsOnRealPuzzles) {
  const struct {
    int width, limit, floor, fanout, shrink, loose, node_chain, reuse, balance;
  } settings[] = {
      {3, 4, 1, 2, 1, 0, 0, 0, 0}, {3, 4, 3, 2, 1, 1, 0, 0, 0}, {3, 4, 1, 2, 0, 0, 1, 0, 0},
      {3, 4, 1, 2, 1, 0, 0, 1, 0}, {3, 4, 1, 2, 1, 0, 0, 0, 1}, {2, 3, 2, 1, 1, 0, 0, 0, 0},
  };
  auto ps = oracle::puzzles_of("magictour_top1465.txt", 3);
  int strings = 0, multi = 0;
  for (const auto& st : settings) {
    g_perm_width = st.width;
    g_perm_limit = st.limit;
    g_perm_floor = st.floor;
    g_perm_fanout = st.fanout;
    g_perm_shrink = st.shrink;
    g_perm_loose_sets = st.loose;
    g_perm_node_chain = st.node_chain;
    g_perm_reuse_sets = st.reuse;
    g_perm_balance = st.balance;
    for (const std::string& puzzle : ps) {
      std::vector<uint8_t> solution = load(puzzle);
      g_set_size_mask = 0x7e;
      build_node_sets();
      reset_edit_buffer();
      for (int level = 2; level <= 5; level++) {
        for (int k = 0; k < g_node_count; k++) {
          const int target = g_node_cand[k];
          const int before = g_path_count;
          const int r = search_perm_string(k, level, 1);
          ASSERT_TRUE(r == 0 || r == level);
          if (g_path_count == before) continue;
          strings++;
          const LogicPath& p = g_paths[g_path_count - 1];
          ASSERT_EQ(p.ordered_count, level);
          EXPECT_EQ(p.chain_end, target);
          EXPECT_FALSE(is_solution_digit(solution, target)) << g_found_chain_text;
          const std::string text = g_found_chain_text;
          EXPECT_EQ(std::count(text.begin(), text.end(), '{'), level) << text;
          if (p.flags & PF_KIND_B) continue;  // not evaluated

          Replay want = brute_replay(path_sets(g_path_count - 1));
          ASSERT_EQ(g_chain_perm_count, want.count) << text;
          EXPECT_EQ(p.search_extra, want.count);
          EXPECT_EQ(list_set(g_assign_list, g_assign_count), want.assigned) << text;
          EXPECT_EQ(list_set(g_elim_list, g_elim_count), want.eliminated) << text;
          EXPECT_TRUE(std::is_sorted(g_elim_list, g_elim_list + g_elim_count));
          EXPECT_EQ(p.search_values[0], g_elim_count);
          EXPECT_EQ(p.search_values[1], g_assign_count);
          EXPECT_TRUE(want.eliminated.count(target)) << text;
          for (int c : want.eliminated) EXPECT_FALSE(is_solution_digit(solution, c)) << text;
          for (int c : want.assigned) EXPECT_TRUE(is_solution_digit(solution, c)) << text;
          const bool large = (want.count > 300 && g_elim_count <= 1) || want.count > 900;
          EXPECT_EQ((p.flags & PF_KIND_A) != 0, large);
          multi += g_elim_count > 1;
        }
      }
    }
  }
  EXPECT_GT(strings, 100);
  EXPECT_GT(multi, 0);
}

// At level 0 a set of which three nodes extend the permutations is abandoned
// when the set width is 2, and the search takes the other route to the same
// contradiction.
TEST_F(PermStrings, SetWidth) {
  // Target r5c5#2. Digit 2 of row 4: r4c5 (seen by the target) and r4c7,
  // r4c8, r4c9; digit 2 of row 6: r6c5 (seen) and r6c7, which sees the three
  // of row 4 through box 6.
  load_cands({{4, 4, 1}, {3, 4, 1}, {3, 6, 1}, {3, 7, 1}, {3, 8, 1}, {5, 4, 1}, {5, 6, 1}});
  const int row4 = oracle::rset(3, 1), row6 = oracle::rset(5, 1);
  g_perm_limit = 4;
  g_perm_fanout = 2;
  for (int width : {3, 2}) {
    g_perm_width = width;
    reset_edit_buffer();
    EXPECT_EQ(search_perm_string(node_of(4, 4, 1), 2, 1), 2);
    ASSERT_EQ(g_path_count, 1);
    EXPECT_EQ(path_sets(0), width == 3 ? (std::vector<int>{row4, row6}) : (std::vector<int>{row6, row4}));
  }
}

// A level whose limit has shrunk to the two permutations of one of its sets
// abandons a later set that makes three; a floor above two keeps the limit.
TEST_F(PermStrings, ShrinkingLimit) {
  load_two_routes();
  const int row8 = oracle::rset(7, 1), col8 = oracle::cset(7, 1), col9 = oracle::cset(8, 1);
  const std::vector<int> direct = {row8, col9, col8}, other = {col8, col9, row8};
  const struct {
    int shrink, floor;
    std::vector<int> first;
  } cases[] = {
      {0, 1, direct},
      {1, 1, other},  // row 9 made two permutations at level 1 before column 9
      {1, 3, direct},
  };
  for (const auto& tc : cases) {
    g_perm_width = 3;
    g_perm_limit = 4;
    g_perm_floor = tc.floor;
    g_perm_fanout = 2;
    g_perm_shrink = tc.shrink;
    reset_edit_buffer();
    EXPECT_EQ(search_perm_string(node_of(4, 4, 1), 3, 1), 3);
    ASSERT_EQ(g_path_count, 1);
    EXPECT_EQ(path_sets(0), tc.first) << tc.shrink << " " << tc.floor;
  }
}

// With loose sets off, a set of the next level must hold a node that every
// permutation newly eliminates.
TEST_F(PermStrings, LooseSets) {
  // Target r5c5#2; digit 2 of row 8: r8c5 (seen) and r8c7; digit 2 of
  // column 7 holds r1c7, r2c7, r5c7 and r8c7; digit 2 of box 6 holds r5c7
  // and r5c8, both seen by the target.
  load_cands({{4, 4, 1}, {7, 4, 1}, {7, 6, 1}, {0, 6, 1}, {1, 6, 1}, {4, 6, 1}, {4, 7, 1}});
  g_perm_width = 2;
  g_perm_limit = 4;
  g_perm_fanout = 2;
  const int box3 = oracle::bset(2, 1), box6 = oracle::bset(5, 1);
  for (int loose : {0, 1}) {
    g_perm_loose_sets = loose;
    reset_edit_buffer();
    // Level 1 after row 8: digit 2 of box 3 is eliminated by r8c7 at once.
    EXPECT_EQ(search_perm_string(node_of(4, 4, 1), 2, 1), 2);
    EXPECT_EQ(path_sets(0), (std::vector<int>{oracle::rset(7, 1), box3}));
    const int16_t* list = g_perm_levels[1].list;
    std::vector<int> listed;
    for (int i = 0; list[i] >= 0; i++) listed.push_back(list[i]);
    EXPECT_EQ(listed, loose ? (std::vector<int>{box3, box6}) : (std::vector<int>{box3})) << loose;
  }
}

// With reuse on, a level whose list is exhausted tries the sets of the level
// below once more and then pops.
TEST_F(PermStrings, ReuseSets) {
  load_two_routes();
  g_perm_width = 3;
  g_perm_limit = 4;
  g_perm_fanout = 2;
  for (int reuse : {0, 1}) {
    g_perm_reuse_sets = reuse;
    reset_edit_buffer();
    EXPECT_EQ(search_perm_string(node_of(4, 4, 1), 3, 100), 3);
    const int16_t* list = g_perm_levels[1].list;
    int n = 0;
    while (list[n] >= 0) n++;
    if (reuse) {
      EXPECT_EQ(list[n], PERM_LIST_REUSED);
      const int16_t* below = g_perm_levels[0].list;
      for (int i = 0; i < n; i++) EXPECT_EQ(list[i], below[i]);
    } else {
      EXPECT_EQ(list[n], PERM_LIST_END);
    }
  }
}

// The replay of a string without its target.
TEST_F(PermStrings, ReplayResults) {
  // Digit 1 of row 1 in r1c1 and r1c2; r2c3#1 sees both through box 1, so
  // every permutation takes r6c3#1 from column 3, which removes r6c8#1.
  load_cands({{0, 0, 0}, {0, 1, 0}, {1, 2, 0}, {5, 2, 0}, {5, 7, 0}, {8, 8, 4}});
  g_chain_steps[0] = static_cast<int16_t>(oracle::rset(0, 0));
  g_chain_steps[1] = static_cast<int16_t>(oracle::cset(2, 0));
  EXPECT_EQ(replay_perm_string(1, cand(8, 8, 4)), CHAIN_RESULT_SET);
  EXPECT_EQ(g_chain_perm_count, 2);
  EXPECT_EQ(list_set(g_assign_list, g_assign_count), (std::set<int>{cand(5, 2, 0)}));
  EXPECT_EQ(std::vector<int>(g_elim_list, g_elim_list + g_elim_count),
            (std::vector<int>{cand(1, 2, 0), cand(5, 7, 0)}));

  // Sets that admit no permutation prove nothing: the target alone.
  load_cands({{0, 0, 0}, {0, 1, 0}, {1, 2, 0}, {1, 2, 1}, {8, 8, 4}});
  g_chain_steps[1] = static_cast<int16_t>(oracle::cset(2, 0));
  EXPECT_EQ(replay_perm_string(1, cand(8, 8, 4)), CHAIN_UNEVALUATED);
  EXPECT_EQ(g_elim_count, 1);
  EXPECT_EQ(g_elim_list[0], cand(8, 8, 4));
  EXPECT_EQ(g_assign_count, 0);
}

// Cells of which no two share a row, column or box: every choice combines
// with every other, so the permutations multiply.
TEST_F(PermStrings, ReplayThatOutgrowsTheRing) {
  const int cells[9][2] = {{0, 0}, {1, 3}, {2, 6}, {3, 1}, {4, 4}, {5, 7}, {6, 2}, {7, 5}, {8, 8}};
  const struct {
    std::vector<int> digits;  // open digits per cell, one entry a cell
    int flags;
    long count;
  } cases[] = {
      {{4, 4, 4, 4, 4, 4, 4, 4}, CHAIN_RESULT_SET | CHAIN_LARGE, 65536},
      // One step makes 4^9 = 262144, more than a step may make.
      {{4, 4, 4, 4, 4, 4, 4, 4, 4}, CHAIN_UNEVALUATED, 0},
      // 5^7 = 78125 before the last step, 234375 in it: both fit no more in
      // the ring at once.
      {{5, 5, 5, 5, 5, 5, 5, 3}, CHAIN_UNEVALUATED, 0},
  };
  for (const auto& tc : cases) {
    std::vector<Cand> cands;
    for (size_t i = 0; i < tc.digits.size(); i++)
      for (int d = 0; d < tc.digits[i]; d++) cands.push_back({cells[i][0], cells[i][1], d});
    cands.push_back({0, 4, 8});  // a target outside the cells' digits
    load_cands(cands, 0);
    for (size_t i = 0; i < tc.digits.size(); i++)
      g_chain_steps[i] = static_cast<int16_t>(oracle::nset(cells[i][0], cells[i][1]));
    const int last = static_cast<int>(tc.digits.size()) - 1;
    EXPECT_EQ(replay_perm_string(last, cand(0, 4, 8)), tc.flags) << tc.digits.size();
    EXPECT_EQ(g_chain_perm_count, tc.count);
    if (tc.flags & CHAIN_UNEVALUATED) {
      EXPECT_EQ(g_elim_count, 1);
      EXPECT_EQ(g_elim_list[0], cand(0, 4, 8));
    } else {
      EXPECT_EQ(g_elim_count, 0);
      EXPECT_EQ(g_assign_count, 0);
    }
  }
}

// What one target's search finds does not depend on the targets searched
// before it.
TEST_F(PermStrings, TargetsDoNotDependOnEarlierCalls) {
  auto ps = oracle::puzzles_of("magictour_top1465.txt", 1);
  load(ps[0]);
  g_perm_width = 3;
  g_perm_limit = 4;
  g_perm_floor = 1;
  g_perm_fanout = 2;
  g_perm_shrink = 1;
  g_perm_loose_sets = 1;
  g_search_mode = 2;  // count only
  const int level = 4;
  auto run = [&](int k) {
    std::vector<int> out = {search_perm_string(k, level, 1)};
    if (out[0]) out.insert(out.end(), g_chain_steps, g_chain_steps + level);
    return out;
  };
  std::vector<std::vector<int>> forward(g_node_count), backward(g_node_count);
  for (int k = 0; k < g_node_count; k++) forward[k] = run(k);
  for (int k = g_node_count - 1; k >= 0; k--) backward[k] = run(k);
  int found = 0;
  for (int k = 0; k < g_node_count; k++) {
    EXPECT_EQ(forward[k], backward[k]) << k;
    found += forward[k][0] != 0;
  }
  EXPECT_GT(found, 0);
  EXPECT_EQ(g_path_count, 0);
}

TEST_F(PermStrings, StopAndBadTargets) {
  load_two_routes();
  g_stop = 1;
  EXPECT_EQ(search_perm_string(node_of(4, 4, 1), 3, 1), 0);
  g_stop = 0;
  EXPECT_EQ(search_perm_string(-1, 3, 1), 0);
  EXPECT_EQ(search_perm_string(g_node_count, 3, 1), 0);
  EXPECT_EQ(search_perm_string(node_of(4, 4, 1), 0, 1), 0);
  EXPECT_EQ(g_path_count, 0);
}

}  // namespace
