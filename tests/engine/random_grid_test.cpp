#include "engine/logic/random_grid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/model/bit_tables.h"
#include "engine/model/grid.h"
#include "tests/engine/engine_fixture.h"

namespace {

class RandomGrid : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    init_bit_tables();
    init_box_tables();
  }
  // A random grid from the current state, drawn again after a dead end.
  static int draw_grid() {
    int tries = 1;
    while (make_random_grid() == 0) tries++;
    return tries;
  }
  static std::string box_rows(int box) {
    std::string s;
    for (int r = 0; r < 3; r++) {
      if (r) s += '/';
      for (int c = 0; c < 3; c++) s += static_cast<char>('0' + SUD[(box / 3) * 3 + r][(box % 3) * 3 + c]);
    }
    return s;
  }
};

TEST_F(RandomGrid, TheGeneratorDrawsBits21To52OfTheNextState) {
  EXPECT_EQ(g_random_state, 1u);  // as the program starts
  EXPECT_EQ(random_draw(), 2409720420u);
  EXPECT_EQ(g_random_state, 6364136223846793006ull);

  // The two halves of set_random_state: high << 32 | low.
  set_random_state(0x89abcdefu, 0x01234567u);
  EXPECT_EQ(g_random_state, 0x0123456789abcdefull);
  const uint64_t next = 0x0123456789abcdefull * RANDOM_MULTIPLIER + 1;
  EXPECT_EQ(random_draw(), static_cast<uint32_t>(next >> 21));

  // A seed is sign-extended; an index below n is a draw mod n.
  seed_random(-2);
  EXPECT_EQ(g_random_seed, -2);
  EXPECT_EQ(g_random_state, 0xfffffffffffffffeull);
  const uint64_t state = g_random_state;
  const uint32_t r = random_draw();
  g_random_state = state;
  EXPECT_EQ(random_below(7), r % 7);
  seed_random(5);
  EXPECT_EQ(g_random_state, 5u);
}

TEST_F(RandomGrid, SeedOneGivesItsDiagonalBoxesAndAFullGridInTheCube) {
  seed_random(1);
  make_random_grid();
  EXPECT_EQ(box_rows(0), "426/789/531");
  EXPECT_EQ(box_rows(4), "857/234/961");
  EXPECT_EQ(box_rows(8), "516/387/429");
  // Drawn again until the greedy fill meets no dead end.
  draw_grid();
  EXPECT_EQ(check_full_grid(), 0);
  EXPECT_EQ(g_rg_placed, 81);
  // The cube holds the grid as values, nothing open.
  for (int cell = 0; cell < 81; cell++)
    for (int d = 0; d < 9; d++)
      ASSERT_EQ(g_cube[cell * 9 + d], SUD[cell / 9][cell % 9] == d + 1 ? CUBE_VALUE : CUBE_ELIMINATED) << cell;
}

TEST_F(RandomGrid, CheckFullGridTellsACompleteValidGridFromAnyOther) {
  seed_random(7);
  draw_grid();
  uint8_t good[9][9];
  std::memcpy(good, SUD, sizeof good);
  struct Case {
    const char* name;
    void (*spoil)(uint8_t g[9][9]);
    int result;
  } cases[] = {
      {"the grid", [](uint8_t[9][9]) {}, 0},
      {"empty", [](uint8_t g[9][9]) { std::memset(g, 0, 81); }, 1},
      {"one cell empty", [](uint8_t g[9][9]) { g[4][4] = 0; }, 1},
      {"two cells of a row swapped", [](uint8_t g[9][9]) { std::swap(g[0][0], g[0][8]); }, 1},
      {"a digit out of range", [](uint8_t g[9][9]) { g[8][8] = 10; }, 1},
      // Rows swapped inside a band: still a valid grid.
      {"rows 0 and 1 swapped", [](uint8_t g[9][9]) { for (int c = 0; c < 9; c++) std::swap(g[0][c], g[1][c]); },
       0},
  };
  for (const Case& c : cases) {
    std::memcpy(SUD, good, sizeof good);
    c.spoil(SUD);
    EXPECT_EQ(check_full_grid(), c.result) << c.name;
  }
}

TEST_F(RandomGrid, APlacementTakesTheNakedSinglesOfItsRowAndColumnOutsideItsBox) {
  std::memset(SUD, 0, sizeof SUD);
  for (int& m : g_rg_masks) m = 0x1ff;
  g_rg_placed = 0;
  g_rg_masks[0 * 9 + 3] = (1 << 0) | (1 << 4);  // r1c4: 1 or 5, in the row, box 2
  g_rg_masks[6 * 9 + 3] = (1 << 4) | (1 << 6);  // r7c4: 5 or 7, in r1c4's column, box 8
  g_rg_masks[6 * 9 + 0] = (1 << 0) | (1 << 6);  // r7c1: 1 or 7, in the column, box 7
  g_rg_masks[1 * 9 + 1] = (1 << 0) | (1 << 2);  // r2c2: 1 or 3, in the placed cell's own box
  sud_place(0, 0, 1);
  EXPECT_EQ(SUD[0][0], 1);
  // r1c4 is left with 5 and placed; that leaves r7c4 with 7, placed in turn
  // (row cells come before column cells, the band's first other box before
  // its second)...
  EXPECT_EQ(SUD[0][3], 5);
  EXPECT_EQ(SUD[6][3], 7);
  // ...which takes the last candidate of r7c1: a dead end, left for the
  // builder to find.
  EXPECT_EQ(SUD[6][0], 0);
  EXPECT_EQ(g_rg_masks[6 * 9 + 0], 0);
  // The placed cell's own box is not looked at.
  EXPECT_EQ(SUD[1][1], 0);
  EXPECT_EQ(g_rg_masks[1 * 9 + 1], 1 << 2);
  EXPECT_EQ(g_rg_placed, 3);
  EXPECT_EQ(g_rg_masks[0], 0);

  // A cell that holds a digit already keeps it; the standard output says so.
  testing::internal::CaptureStdout();
  EXPECT_EQ(sud_place(0, 3, 9), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "SUD[0][3]=5 --> 9\n");
  EXPECT_EQ(SUD[0][3], 5);
  EXPECT_EQ(g_rg_placed, 3);
}

TEST_F(RandomGrid, ManySeedsGiveFullGridsWithUniformDiagonalBoxes) {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
  constexpr int kSeeds = 600;
#else
  constexpr int kSeeds = 4000;
#endif
  // counts[cell of a diagonal box][digit]
  static int counts[27][9];
  std::memset(counts, 0, sizeof counts);
  int dead_ends = 0;
  for (int seed = 1; seed <= kSeeds; seed++) {
    seed_random(seed);
    dead_ends += draw_grid() - 1;
    ASSERT_EQ(check_full_grid(), 0) << seed;
    int k = 0;
    for (int box : {0, 4, 8})
      for (int i = 0; i < 9; i++, k++) {
        const int r = (box / 3) * 3 + i / 3, c = (box % 3) * 3 + i % 3;
        counts[k][SUD[r][c] - 1]++;
      }
  }
  // Chi-square of each cell's nine digit counts (8 degrees of freedom): the
  // 99.99th percentile is about 31.8; 40 leaves room for 27 cells.
  const double expected = kSeeds / 9.0;
  for (int k = 0; k < 27; k++) {
    double chi2 = 0;
    for (int d = 0; d < 9; d++) chi2 += (counts[k][d] - expected) * (counts[k][d] - expected) / expected;
    EXPECT_LT(chi2, 40.0) << "cell " << k;
  }
  // The greedy fill meets a dead end now and then, not always.
  EXPECT_LT(dead_ends, kSeeds * 20);
}

}  // namespace
