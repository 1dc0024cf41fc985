// The permutation counter against the brute-force oracle of truth
// permutations, and its counts after a reset of the engine state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/model/cans.h"
#include "engine/model/perm_count.h"
#include "support/logic_oracle.h"
#include "tests/engine/engine_fixture.h"

using namespace oracle;

namespace {

class PermCount : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    init_bit_tables();
    init_box_tables();
  }

  static bool setup(const Logic& lg, bool strong) {
    std::vector<int16_t> truths(lg.truths.begin(), lg.truths.end());
    std::vector<int16_t> links(lg.links.begin(), lg.links.end());
    CanSet logic;
    can_clear(logic);
    for (int t : lg.truths)
      for (int w = 0; w < g_can_words; w++) logic.w[w] |= g_set_cans[t].w[w];
    return perm_counter_setup(truths.data(), static_cast<int>(truths.size()), links.data(),
                              static_cast<int>(links.size()), logic, strong);
  }
};

// The first `n` unsolved cells in box order.
std::vector<int> first_cells(size_t n) {
  std::vector<int> out;
  for (int b = 0; b < 9 && out.size() < n; b++)
    for (int k = 0; k < 9 && out.size() < n; k++) {
      int r = b / 3 * 3 + k / 3, c = b % 3 * 3 + k % 3;
      if (members(nset(r, c)).size() >= 2) out.push_back(nset(r, c));
    }
  return out;
}

// The row sets of the first digit open in at least three rows (at most four).
std::vector<int> fish() {
  for (int d = 0; d < 9; d++) {
    std::vector<int> out;
    for (int r = 0; r < 9 && out.size() < 4; r++)
      if (members(rset(r, d)).size() >= 2) out.push_back(rset(r, d));
    if (out.size() >= 3) return out;
  }
  return {};
}

TEST_F(PermCount, CountsAgreeWithTheOracle) {
  const std::vector<std::string> puzzles = puzzles_of("forum_hardest_1106.txt", 4);
  ASSERT_EQ(puzzles.size(), 4u);
  int logics = 0;
  for (size_t i = 0; i < puzzles.size(); i++)
    for (int kind : {2, 5, 0})
      for (bool strong : {false, true}) {
        SCOPED_TRACE("puzzle " + std::to_string(i) + " kind " + std::to_string(kind) +
                     (strong ? " strong" : ""));
        load_puzzle(puzzles[i]);
        const std::vector<int> truths = kind > 0 ? first_cells(static_cast<size_t>(kind)) : fish();
        ASSERT_FALSE(truths.empty());
        const Logic lg{truths, all_links(truths)};
        Options o;
        o.strong_links = strong;
        const std::vector<Perm> ps = perms(lg, o);
        ASSERT_TRUE(setup(lg, strong));
        EXPECT_EQ(perm_count_all(), ps.size());
        std::vector<int> truth_cands;
        for (int t : truths)
          for (int c : members(t)) truth_cands.push_back(c);
        for (int c : truth_cands) {
          const auto holding = std::count_if(ps.begin(), ps.end(), [&](const Perm& p) {
            return std::binary_search(p.begin(), p.end(), c);
          });
          EXPECT_EQ(perm_count_with(g_can_index[c]), static_cast<uint64_t>(holding)) << "candidate " << c;
        }
        // A candidate outside the truths: the permutations that leave it
        // unseen by every link through it.
        for (int l : lg.links)
          for (int x : members(l)) {
            if (std::find(truth_cands.begin(), truth_cands.end(), x) != truth_cands.end()) continue;
            const auto unseen = std::count_if(ps.begin(), ps.end(), [&](const Perm& p) {
              for (int s : lg.links) {
                const std::vector<int> m = members(s);
                if (std::find(m.begin(), m.end(), x) == m.end()) continue;
                for (int c : p)
                  if (std::find(m.begin(), m.end(), c) != m.end()) return false;
              }
              return true;
            });
            EXPECT_EQ(perm_count_avoiding(x), static_cast<uint64_t>(unseen)) << "candidate " << x;
          }
        logics++;
      }
  EXPECT_EQ(logics, 4 * 3 * 2);
}

// The counts worked out for one logic never answer for another, also when a
// reset of the engine state comes between them.
TEST_F(PermCount, AResetLeavesNoCountOfAnEarlierLogic) {
  const std::vector<std::string> puzzles = puzzles_of("magictour_top1465.txt", 1);
  ASSERT_EQ(puzzles.size(), 1u);
  load_puzzle(puzzles[0]);
  // Two single cells with different numbers of candidates.
  std::vector<int> cells;
  for (int s = nset(0, 0); s <= nset(8, 8); s++) {
    const size_t n = members(s).size();
    if (n < 2) continue;
    if (cells.empty() || members(cells[0]).size() != n) cells.push_back(s);
    if (cells.size() == 2) break;
  }
  ASSERT_EQ(cells.size(), 2u);
  const Logic a{{cells[0]}, {}}, b{{cells[1]}, {}};
  ASSERT_TRUE(setup(a, false));
  EXPECT_EQ(perm_count_all(), members(cells[0]).size());
  SetUp();  // the reset every test starts with
  load_puzzle(puzzles[0]);
  ASSERT_TRUE(setup(b, false));
  EXPECT_EQ(perm_count_all(), members(cells[1]).size());
  ASSERT_TRUE(setup(a, false));
  EXPECT_EQ(perm_count_all(), members(cells[0]).size());
}

}  // namespace
