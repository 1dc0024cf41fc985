/*
 * Checks how the cube of candidate bytes is turned into digits, sets and links, and digits back
 * into a cube. A test fills g_cube or SUD, derives the records from it and reads them in
 * g_set_info, g_set_masks and g_cand_info. All of these are globals, so a changed cube shows in
 * the records only after another rebuild(). Sets are numbered in four blocks of 81: row-digit from
 * 0, column-digit from 81, cell from 162 and box-digit from 243, with rows, columns and digits
 * counted from 0.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/model/grid.h"
#include "support/gui_recorder.h"
#include "tests/engine/engine_fixture.h"

namespace {

// Links join open candidates that share a set, so they are made last, after the candidate records
// and the sets' open members.
void rebuild() {
  make_cand_recs();
  make_sets();
  make_links();
}

// The text must have at least 81 characters, row by row; a character other than 1 to 9 leaves its
// cell empty.
void load_digits(const char* puzzle) {
  for (int i = 0; i < 81; i++) {
    char ch = puzzle[i];
    SUD[i / 9][i % 9] = (ch >= '1' && ch <= '9') ? static_cast<uint8_t>(ch - '0') : 0;
  }
  digits_to_cube();
}

const char* kSolved =
    "534678912672195348198342567859761423426853791713924856961537284287419635345286179";

using Grid = EngineTest;

TEST_F(Grid, EmptyGridHasFullSetsAndThirtyTwoLinksEach) {
  std::memset(g_cube, CUBE_OPEN, sizeof g_cube);
  rebuild();
  for (int s = 0; s < NCSETS; s++) {
    EXPECT_EQ(g_set_info[s].open_count, 9) << s;
    EXPECT_EQ(g_set_masks[s], 0x1ff) << s;
  }
  for (int i = 0; i < NCANDS; i++) {
    const CandInfo& ci = g_cand_info[i];
    // Four sets with eight other members each give 32 links. They lead to 28 partners only, since
    // the four box partners in the same row or column are linked twice.
    ASSERT_EQ(ci.link_count, 32) << i;
    int per_kind[4] = {0, 0, 0, 0};
    // The block number is the kind of set: 245 / 81 = 3 is a box set.
    for (int k = 0; k < ci.link_count; k++) per_kind[ci.link_sets[k] / 81]++;
    for (int kind = 0; kind < 4; kind++) EXPECT_EQ(per_kind[kind], 8) << i;
    // links ordered by partner number ascending
    for (int k = 1; k < ci.link_count; k++)
      EXPECT_LE(ci.links[k - 1]->index, ci.links[k]->index);
  }
}

TEST_F(Grid, SolvedGridHasNoOpenMembersAndNoLinks) {
  load_digits(kSolved);
  rebuild();
  for (int s = 0; s < NCSETS; s++) {
    EXPECT_EQ(g_set_info[s].open_count, 0);
    EXPECT_EQ(g_set_masks[s], 0);
  }
  for (int i = 0; i < NCANDS; i++) EXPECT_EQ(g_cand_info[i].link_count, 0);
  uint8_t before[9][9];
  std::memcpy(before, SUD, sizeof before);
  // Cleared first, so that the digits compared below can only come from the cube.
  std::memset(SUD, 0, sizeof SUD);
  cube_to_digits();
  EXPECT_EQ(0, std::memcmp(before, SUD, sizeof before));
}

TEST_F(Grid, SetNumberingAndStaticMembers) {
  make_cand_recs();
  struct Case {
    int set;
    int k;
    int row, col, digit;
  } cases[] = {
      {0 * 9 + 4, 7, 0, 7, 4},          // R: row 0 digit 4, member column 7
      {81 + 2 * 9 + 1, 5, 5, 2, 1},     // C: column 2 digit 1, member row 5
      {162 + 3 * 9 + 8, 6, 3, 8, 6},    // N: r3c8, member digit 6
      {243 + 4 * 9 + 0, 0, 3, 3, 0},    // B: box 4 digit 0, first position
      {243 + 8 * 9 + 2, 5, 7, 8, 2},    // B: box 8 position 5 is row 7 column 8
  };
  for (const auto& c : cases)
    EXPECT_EQ(g_set_info[c.set].static_cands[c.k], cand_index(c.row, c.col, c.digit)) << c.set;
  // r5c8 digit 3 lies in box 3 * (4 / 3) + 7 / 3 = 5.
  const CandInfo& ci = g_cand_info[cand_index(4, 7, 2)];
  EXPECT_EQ(ci.sets[SET_R], 4 * 9 + 2);
  EXPECT_EQ(ci.sets[SET_C], 81 + 7 * 9 + 2);
  EXPECT_EQ(ci.sets[SET_N], 162 + 4 * 9 + 7);
  EXPECT_EQ(ci.sets[SET_B], 243 + 5 * 9 + 2);
  EXPECT_EQ(ci.box, 5);
  EXPECT_EQ(ci.box_pos, 1 * 3 + 1);
  EXPECT_EQ(ci.state, &g_cube[cand_index(4, 7, 2)]);
}

TEST_F(Grid, MarkedOpenBytesCountAsOpenAndOnlyExactValuesAreDigits) {
  std::memset(g_cube, CUBE_ELIMINATED, sizeof g_cube);
  // r1c1: candidates 1 and 5, the first with a candidate mark.
  g_cube[cand_index(0, 0, 0)] = CUBE_OPEN | CUBE_CAND_MARK;
  g_cube[cand_index(0, 0, 4)] = CUBE_OPEN | CUBE_RED;
  // r2c2: a value byte with a mark is not a value.
  g_cube[cand_index(1, 1, 3)] = CUBE_VALUE | CUBE_CAND_MARK;
  // r3c3 holds digit 9.
  g_cube[cand_index(2, 2, 8)] = CUBE_VALUE;
  rebuild();
  // Set 162 is the cell r1c1. Its digits 1 and 5 are bits 0 and 4, which makes the mask 0x011.
  const SetInfo& n = g_set_info[162];
  EXPECT_EQ(n.open_count, 2);
  EXPECT_EQ(g_set_masks[162], 0x011);
  EXPECT_EQ(n.open_cands[0], cand_index(0, 0, 0));
  EXPECT_EQ(n.open_cands[1], cand_index(0, 0, 4));
  EXPECT_EQ(n.open_recs[1], &g_cand_info[cand_index(0, 0, 4)]);
  // The only other open candidate is digit 5 in the same cell, hence one link.
  EXPECT_EQ(g_cand_info[cand_index(0, 0, 0)].link_count, 1);
  cube_to_digits();
  EXPECT_EQ(SUD[1][1], 0);
  EXPECT_EQ(SUD[2][2], 9);
}

TEST_F(Grid, SameRowAndBoxIsLinkedTwiceRowFirst) {
  std::memset(g_cube, CUBE_ELIMINATED, sizeof g_cube);
  // a shares row and box with b, and column and box with c; b and c share the box only. That gives
  // a 2 + 2 links and b 2 + 1.
  int a = cand_index(0, 0, 2), b = cand_index(0, 1, 2), c = cand_index(1, 0, 2);
  g_cube[a] = g_cube[b] = g_cube[c] = CUBE_OPEN;
  rebuild();
  const CandInfo& ca = g_cand_info[a];
  ASSERT_EQ(ca.link_count, 4);
  EXPECT_EQ(ca.links[0]->index, b);
  EXPECT_EQ(ca.link_sets[0], 0 * 9 + 2);          // row-digit
  EXPECT_EQ(ca.link_sets[1], 243 + 0 * 9 + 2);    // then box-digit
  EXPECT_EQ(ca.links[2]->index, c);
  EXPECT_EQ(ca.link_sets[2], 81 + 0 * 9 + 2);     // column-digit
  EXPECT_EQ(ca.link_sets[3], 243 + 0 * 9 + 2);
  const CandInfo& cb = g_cand_info[b];
  ASSERT_EQ(cb.link_count, 3);
  EXPECT_EQ(cb.links[0]->index, a);  // partner a stored in b's record too
  EXPECT_EQ(cb.links[2]->index, c);
  EXPECT_EQ(cb.link_sets[2], 243 + 2);
}

TEST_F(Grid, DigitsToCubeClearsMarksOfTheCell) {
  std::memset(g_cube, CUBE_OPEN | CUBE_BLUE, sizeof g_cube);
  std::memset(SUD, 0, sizeof SUD);
  // Digit 7 has index 6 in the cell, so only byte 6 becomes a value and the other eight are
  // cleared.
  SUD[4][4] = 7;
  digits_to_cube();
  const uint8_t expect[9] = {0, 0, 0, 0, 0, 0, 1, 0, 0};
  EXPECT_EQ(0, std::memcmp(&g_cube[cand_index(4, 4, 0)], expect, 9));
  EXPECT_EQ(g_cube[cand_index(0, 0, 0)], CUBE_OPEN);  // empty cells are plain open
}

TEST_F(Grid, FullRecordIsWarnedAndNotOverrun) {
  std::memset(g_cube, CUBE_OPEN, sizeof g_cube);
  rebuild();
  gui_record().clear();
  CandInfo* a = &g_cand_info[0];
  CandInfo* b = &g_cand_info[728];
  // The open grid already gave each record 32 links, so four more fill it. The fifth call must
  // leave the count as it is and log one warning.
  for (int i = 0; i < 4; i++) makelink(a, b, 0, 0, 0);
  EXPECT_EQ(a->link_count, MAXLINK);
  EXPECT_EQ(gui_record().count_logged("makelink:links> MAXLINK\n"), 0);
  makelink(a, b, 0, 0, 0);
  EXPECT_EQ(a->link_count, MAXLINK);
  EXPECT_EQ(gui_record().count_logged("makelink:links> MAXLINK\n"), 1);
  EXPECT_EQ(gui_record().logs.back().kind, 3);
}

TEST_F(Grid, ClearCandColours) {
  std::memset(g_cand_colour_codes, 5, sizeof g_cand_colour_codes);
  clear_cand_colours();
  for (uint8_t v : g_cand_colour_codes) ASSERT_EQ(v, 0);
}

}  // namespace
