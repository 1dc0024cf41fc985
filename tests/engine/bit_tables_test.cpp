/*
 * Checks the lookup tables for nine-bit digit masks and box geometry once both init functions have
 * run.
 */
#include <gtest/gtest.h>

#include "engine/model/bit_tables.h"
#include "tests/engine/engine_fixture.h"

namespace {

using BitTables = EngineTest;

TEST_F(BitTables, TableValues) {
  init_bit_tables();
  init_box_tables();
  EXPECT_EQ(g_bitdigit[0x100], 8);
  EXPECT_EQ(g_bitdigit[0x200], 9);
  EXPECT_EQ(g_bitdigit[1], 0);
  // Two bits set also read 0, the same as bit 0 alone.
  EXPECT_EQ(g_bitdigit[3], 0);
  EXPECT_EQ(g_lowdigit[0x0A], 2);
  // Digits count from 1 here, so 0 can mean an empty mask.
  EXPECT_EQ(g_lowdigit[0], 0);
  EXPECT_EQ(g_lowdigit[0x100], 9);
  for (int m = 0; m < 512; m++) {
    EXPECT_EQ(g_bitcount[m], __builtin_popcount(m));
    EXPECT_EQ(g_bitcount[m] + g_bitfree[m], 9);
  }
  const int offsets[9] = {0, 1, 2, 9, 10, 11, 18, 19, 20};
  for (int k = 0; k < 9; k++) EXPECT_EQ(g_box_offset[k], offsets[k]);
  // Box 5 starts at row 3, column 6: 3 * 9 + 6 = 33.
  EXPECT_EQ(g_box_origin[5], 33);
  EXPECT_EQ(g_cell_box[4 * 9 + 7], 5);
  EXPECT_EQ(g_cell_box_origin[8 * 9 + 8], 60);
}

}  // namespace
