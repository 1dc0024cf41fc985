#include "engine/model/als.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/model/bit_tables.h"
#include "engine/model/notation.h"
#include "support/gui_recorder.h"
#include "support/logic_oracle.h"
#include "tests/engine/engine_fixture.h"

using namespace oracle;

namespace {

// One entry as the brute force sees it.
struct Entry {
  int family, house;
  unsigned members;  // positions in the house
  bool operator==(const Entry& o) const {
    return family == o.family && house == o.house && members == o.members;
  }
};

// The member set of a family and house at a position, and the positions its
// open candidates occupy (digits of a cell, places of a digit set), read off
// the cube.
int member_of(int family, int house, int pos) {
  switch (family) {
    case 0: return nset(house, pos);
    case 1: return nset(pos, house);
    case 2: return nset(house / 3 * 3 + pos / 3, house % 3 * 3 + pos % 3);
    case 3: return rset(house, pos);
    case 4: return cset(house, pos);
    default: return bset(house, pos);
  }
}

unsigned open_positions(int set) {
  unsigned m = 0;
  for (int c : members(set)) {
    int r = c / 81, col = (c / 9) % 9, d = c % 9;
    switch (set / 81) {
      case 0: m |= 1u << col; break;
      case 1: m |= 1u << r; break;
      case 2: m |= 1u << d; break;
      default: m |= 1u << (r % 3 * 3 + col % 3); break;
    }
  }
  return m;
}

// Every ALS and AHS of the grid in list order: subsets of 2 to 6 members (sets
// of 2 to 7 open candidates) spanning one position more than they have
// members and holding no locked subset; box cells that lie in one row or
// column are left to that row or column. *most_locked: the most locked
// subsets one house has.
std::vector<Entry> brute_force(int* most_locked) {
  std::vector<Entry> out;
  *most_locked = 0;
  for (int f = 0; f < 6; f++)
    for (int h = 0; h < 9; h++) {
      std::vector<int> pos;
      std::vector<unsigned> span;
      for (int p = 0; p < 9; p++) {
        int s = member_of(f, h, p);
        size_t n = members(s).size();
        if (n >= 2 && n <= 7) {
          pos.push_back(p);
          span.push_back(open_positions(s));
        }
      }
      const int n = static_cast<int>(pos.size());
      auto span_of = [&](int m) {
        unsigned u = 0;
        for (int k = 0; k < n; k++)
          if (m & (1 << k)) u |= span[k];
        return u;
      };
      std::vector<int> locked;
      for (int m = 1; m < (1 << n); m++) {
        int size = __builtin_popcount(m);
        if (size >= 2 && size <= 6 && __builtin_popcount(span_of(m)) == size) locked.push_back(m);
      }
      *most_locked = std::max(*most_locked, static_cast<int>(locked.size()));
      for (int m = 1; m < (1 << n); m++) {
        int size = __builtin_popcount(m);
        if (size < 2 || size > 6 || __builtin_popcount(span_of(m)) != size + 1) continue;
        bool holds = false;
        for (int l : locked) holds = holds || (m & l) == l;
        if (holds) continue;
        unsigned mm = 0;
        for (int k = 0; k < n; k++)
          if (m & (1 << k)) mm |= 1u << pos[k];
        if (f == 2) {
          // box places in one row (same place / 3) or one column (same place % 3)
          int rows = 0, cols = 0;
          for (int p = 0; p < 9; p++)
            if (mm & (1u << p)) rows |= 1 << (p / 3), cols |= 1 << (p % 3);
          if (__builtin_popcount(rows) == 1 || __builtin_popcount(cols) == 1) continue;
        }
        out.push_back({f, h, mm});
      }
    }
  return out;
}

std::vector<Entry> engine_list() {
  std::vector<Entry> out;
  for (int e = 0; e < g_als_count; e++) out.push_back({g_als_heads[e].family, g_als_heads[e].house, g_als_member_masks[e]});
  return out;
}

// Every field of every entry agrees with its members, and the house index
// holds the entries of each family and house in one run.
void check_entries() {
  int next = 0;
  for (int fh = 0; fh < ALS_HOUSES; fh++) {
    const AlsHouse& hx = g_als_house_index[fh];
    ASSERT_EQ(hx.first, next) << fh;
    for (int j = 0; j < hx.count; j++) {
      const int e = hx.first + j;
      const AlsHead& head = g_als_heads[e];
      ASSERT_EQ(head.family * 9 + head.house, fh);
      unsigned mm = 0, span = 0;
      int cands = 0;
      CanSet want{};
      for (int p = 0; p < 9; p++) {
        if (!(g_als_member_masks[e] & (1u << p))) continue;
        int s = member_of(head.family, head.house, p);
        EXPECT_EQ(g_als_members[e][__builtin_popcount(mm)], s) << e;
        mm |= 1u << p;
        span |= open_positions(s);
        for (int c : members(s)) {
          can_add(want, g_can_index[c]);
          cands++;
        }
      }
      EXPECT_EQ(head.member_count, __builtin_popcount(mm)) << e;
      EXPECT_EQ(g_als_span_masks[e], span) << e;
      EXPECT_EQ(head.cand_count, cands) << e;
      EXPECT_TRUE(can_equal(g_als_cans[e], want)) << e;
    }
    next += hx.count;
  }
  EXPECT_EQ(next, g_als_count);
}

class Als : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    init_bit_tables();
    init_box_tables();
    reset_edit_buffer();
    gui_record().clear();
  }
};

TEST_F(Als, SmallRowsAgainstTheirNames) {
  // A bivalue cell is no ALS; two cells of a row holding {1,2} and {2,3} are
  // one, stored once although the cells share a box.
  load_opened({{0, 0, {0, 1}}, {0, 1, {1, 2}}});
  ASSERT_EQ(find_all_als(), 1);
  EXPECT_EQ(g_als_heads[0].family, ALS_ROW);
  EXPECT_EQ(g_als_heads[0].member_count, 2);
  EXPECT_EQ(g_als_heads[0].cand_count, 4);
  EXPECT_EQ(g_als_members[0][0], nset(0, 0));
  EXPECT_EQ(g_als_members[0][1], nset(0, 1));
  EXPECT_EQ(g_als_member_masks[0], 0x3);
  EXPECT_EQ(g_als_span_masks[0], 0x7);
  EXPECT_EQ(g_als_house_index[0].count, 1);
  EXPECT_EQ(g_als_house_index[1].first, 1);
  EXPECT_EQ(g_als_house_index[2 * 9].count, 0);  // box 1: the row entry holds them

  // A naked pair {1,2} in r1c1 and r1c2 stops every row ALS with both cells;
  // the pair cells with r1c3 {2,3} still form ALS one at a time.
  load_opened({{0, 0, {0, 1}}, {0, 1, {0, 1}}, {0, 2, {1, 2}}});
  find_all_als();
  const AlsHouse& row1 = g_als_house_index[0];
  ASSERT_EQ(row1.count, 2);
  EXPECT_EQ(g_als_member_masks[row1.first], 0x5);
  EXPECT_EQ(g_als_member_masks[row1.first + 1], 0x6);
  check_entries();
}

TEST_F(Als, NineOpenCellsOfARowGiveEntriesOfUpToSixCells) {
  // Cell k holds digits k and k+1 (9 wraps to 1): every run of 2 to 6
  // neighbouring cells is an ALS, and likewise every run of digits an AHS.
  std::vector<OpenCell> row;
  for (int c = 0; c < 9; c++) row.push_back({0, c, {c, (c + 1) % 9}});
  load_opened(row);
  find_all_als();
  int sizes[10] = {};
  const AlsHouse& r1 = g_als_house_index[0];
  for (int j = 0; j < r1.count; j++) sizes[g_als_heads[r1.first + j].member_count]++;
  for (int k = 2; k <= 6; k++) EXPECT_EQ(sizes[k], 9) << k;
  EXPECT_EQ(sizes[7] + sizes[8] + sizes[9], 0);
  EXPECT_EQ(g_als_house_index[AHS_ROW * 9].count, 45);
  int most_locked;
  EXPECT_EQ(engine_list(), brute_force(&most_locked));
}

TEST_F(Als, OneHouseMayHoldMoreThanAByteCounts) {
  // Row 1: cells 1-8 hold 9 and one digit of their own, cell 9 holds 9 and 1
  // like cell 1 (a locked pair with it). Every other set of 2 to 6 cells that
  // does not hold both of those spans one digit more than its cells.
  std::vector<OpenCell> row;
  for (int c = 0; c < 8; c++) row.push_back({0, c, {c, 8}});
  row.push_back({0, 8, {0, 8}});
  load_opened(row);
  int most_locked;
  std::vector<Entry> want = brute_force(&most_locked);
  find_all_als();
  EXPECT_EQ(g_als_house_index[0].count, 357);
  EXPECT_EQ(engine_list(), want);
  check_entries();
  // Every entry of the row is listed as a path.
  list_als_paths();
  EXPECT_EQ(g_path_count, g_als_count);
}

TEST_F(Als, RealGridsAgainstABruteForce) {
  int grids = 0;
  for (const char* file : {"solution_counts.txt", "forum_hardest_1106.txt"}) {
    for (const std::string& p : puzzles_of(file, 40)) {
      load_puzzle(p);
      if (g_inode > MAX_CANS) continue;
      int most_locked;
      std::vector<Entry> want = brute_force(&most_locked);
      if (want.size() > static_cast<size_t>(MAX_ALS) || most_locked >= ALS_MAX_LOCKED) continue;
      find_all_als();
      ASSERT_EQ(engine_list(), want) << p;
      check_entries();
      grids++;
    }
  }
  EXPECT_GE(grids, 10);
  EXPECT_TRUE(gui_record().logs.empty());
}

TEST_F(Als, FullListStopsAtItsLimit) {
  // Cell (r, c) holds digits r+c and r+c+1 (mod 9): every row and every column
  // is a ring of 45 ALS, more than the list holds before the boxes.
  std::vector<OpenCell> cells;
  for (int r = 0; r < 9; r++)
    for (int c = 0; c < 9; c++) cells.push_back({r, c, {(r + c) % 9, (r + c + 1) % 9}});
  load_opened(cells);
  int most_locked;
  std::vector<Entry> want = brute_force(&most_locked);
  ASSERT_GT(want.size(), static_cast<size_t>(MAX_ALS));
  EXPECT_EQ(find_all_als(), MAX_ALS);
  EXPECT_EQ(g_als_count, MAX_ALS);
  want.resize(MAX_ALS);
  EXPECT_EQ(engine_list(), want);
  EXPECT_EQ(gui_record().all_logs(), "limit 799 als found\n");
  ASSERT_EQ(gui_record().logs.size(), 1u);
  EXPECT_EQ(gui_record().logs[0].kind, 1);
  // Houses after the one that filled the list hold nothing.
  const AlsHead& last = g_als_heads[MAX_ALS - 1];
  EXPECT_EQ(last.family, ALS_COLUMN);
  for (int fh = last.family * 9 + last.house + 1; fh < ALS_HOUSES; fh++) EXPECT_EQ(g_als_house_index[fh].count, 0);
  // A rebuild of a smaller grid starts afresh.
  gui_record().clear();
  load_opened({{0, 0, {0, 1}}, {0, 1, {1, 2}}});
  EXPECT_EQ(find_all_als(), 1);
  EXPECT_TRUE(gui_record().logs.empty());
}

TEST_F(Als, ListedAsPaths) {
  load_opened({{0, 0, {0, 1}}, {0, 1, {1, 2}}, {3, 5, {4, 5}}, {5, 5, {5, 6}}});
  ASSERT_EQ(find_all_als(), 2);
  list_als_paths();
  ASSERT_EQ(g_path_count, 2);
  EXPECT_EQ(g_paths[1].base_count, 2);
  EXPECT_TRUE(setbits_test(*path_truths(1), nset(3, 5)));
  EXPECT_TRUE(setbits_test(*path_truths(1), nset(5, 5)));
  EXPECT_EQ(g_paths[1].link_count, 0);
  std::string first = std::string(link_name(nset(0, 0))) + " ";
  ASSERT_GE(gui_record().logs.size(), 6u);
  EXPECT_EQ(gui_record().logs[0].text, first);
  EXPECT_EQ(gui_record().logs[0].kind, 0);  // row 1: house 0
  EXPECT_EQ(gui_record().logs[2].text, "\n");
  EXPECT_EQ(gui_record().logs[3].kind, 1);  // column 6: house 5
}

}  // namespace
