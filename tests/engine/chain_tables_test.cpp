#include "engine/logic/chain_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/model/bit_tables.h"
#include "tests/engine/chain_support.h"

using namespace chains;
using oracle::cand;

namespace {

class ChainTables : public ChainFixture {
 protected:
  // r1c1 {1,2}, r1c4 {1,3}, r2c2 {1}, r5c1 {2}: nodes 0..5 in that order.
  static void load_small() {
    load_cands({{0, 0, 0}, {0, 0, 1}, {0, 3, 0}, {0, 3, 2}, {1, 1, 0}, {4, 0, 1}});
  }
};

TEST_F(ChainTables, PairRelations) {
  const struct {
    int a, b;
    int flags;
  } cases[] = {
      {cand(0, 0, 0), cand(0, 0, 0), 0xF5},  // itself
      {cand(0, 0, 0), cand(0, 1, 0), 0x95},  // one box and row
      {cand(0, 0, 0), cand(1, 0, 0), 0xA6},  // one box and column
      {cand(0, 0, 0), cand(1, 1, 0), 0x80},  // box only
      {cand(0, 0, 0), cand(0, 4, 0), 0x10},  // row only
      {cand(0, 0, 0), cand(4, 0, 0), 0x20},  // column only
      {cand(0, 0, 0), cand(0, 0, 1), 0x40},  // one cell
      {cand(0, 0, 0), cand(0, 1, 1), 0x00},
      {cand(8, 8, 8), cand(6, 8, 8), 0xA6},
      {cand(4, 4, 3), cand(4, 5, 3), 0x95},
      {cand(4, 4, 3), 729, 0},
      {729, 729, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(g_pair_table[c.a][c.b], c.flags) << c.a << "," << c.b;
    EXPECT_EQ(g_pair_table[c.b][c.a], c.flags) << c.b << "," << c.a;
  }
}

TEST_F(ChainTables, OneTimeTables) {
  EXPECT_EQ(g_mask9_count[0x1ff], 9);
  EXPECT_EQ(g_mask9_count[0x0a5], 4);
  EXPECT_EQ(g_mask9_low[0], 0);
  EXPECT_EQ(g_mask9_low[0x100], 9);
  EXPECT_EQ(g_mask9_low[0x06], 2);
  EXPECT_EQ(g_bitcount16[0xffff], 16);
  EXPECT_EQ(g_bitcount16[0x8421], 4);
  EXPECT_EQ(g_lowbit16[0], 99);
  EXPECT_EQ(g_lowbit16[0x8000], 15);
  EXPECT_EQ(g_lowbit16[0x0c], 2);
  EXPECT_EQ(g_highbit16[0], 0);
  EXPECT_EQ(g_highbit16[0x8001], 15);
  EXPECT_EQ(g_highbit16[0x0c], 3);
  // The same values as the engine-wide box tables, in arrays of their own.
  for (int i = 0; i < 81; i++) {
    EXPECT_EQ(g_srch_box_origin[i], g_cell_box_origin[i]) << i;
    EXPECT_EQ(g_srch_cell_box[i], g_cell_box[i]) << i;
  }
  for (int i = 0; i < 9; i++) {
    EXPECT_EQ(g_srch_box_first[i], g_box_origin[i]) << i;
    EXPECT_EQ(g_srch_box_offset[i], g_box_offset[i]) << i;
  }
  EXPECT_NE(&g_srch_box_origin[0], &g_cell_box_origin[0]);
  const int* s = g_cand_sets[cand(4, 7, 2)];
  EXPECT_EQ(std::vector<int>(s, s + 4), (std::vector<int>{38, 146, 205, 290}));

  // Filled once per process: a later call leaves the settings alone.
  g_set_size_mask = 5;
  init_search_tables();
  EXPECT_EQ(g_set_size_mask, 5);
}

TEST_F(ChainTables, NumbersNodesOfASmallGrid) {
  load_small();
  EXPECT_EQ(g_node_count, 6);
  EXPECT_EQ(g_node_words, 1);
  EXPECT_EQ(g_search_solved, 77);
  const int expect_cands[] = {cand(0, 0, 0), cand(0, 0, 1), cand(0, 3, 0), cand(0, 3, 2), cand(1, 1, 0), cand(4, 0, 1)};
  for (int k = 0; k < 6; k++) {
    EXPECT_EQ(g_node_cand[k], expect_cands[k]);
    EXPECT_EQ(g_cand_node[expect_cands[k]], k);
  }
  EXPECT_EQ(g_cand_node[cand(0, 0, 2)], NO_NODE);
  // Sight worked out by hand.
  const std::vector<std::vector<int>> sight = {{1, 2, 4}, {0, 5}, {0, 3}, {2}, {0}, {1}};
  for (int k = 0; k < 6; k++) EXPECT_EQ(nodes_of(node_sight(k)), sight[k]) << k;
  EXPECT_EQ(g_set_node_count[0], 2);  // digit 1 of row 1
  EXPECT_EQ(g_set_node_list[0][0], 0);
  EXPECT_EQ(g_set_node_list[0][1], 2);
  EXPECT_EQ(nodes_of(g_set_nodes[243]), (std::vector<int>{0, 4}));  // digit 1 of box 1
  EXPECT_TRUE(node_empty(g_sight_nodes[cand(0, 0, 2)]));           // no node

  // Every sight mask against the cube.
  auto ps = oracle::puzzles_of("forum_hardest_1106.txt", 1);
  load(ps[0]);
  ASSERT_GT(g_node_count, 100);
  for (int k = 0; k < g_node_count; k++)
    for (int j = 0; j < g_node_count; j++)
      ASSERT_EQ(node_has(node_sight(k), j), oracle::sees(g_node_cand[k], g_node_cand[j])) << k << " " << j;
}

TEST_F(ChainTables, SolvedGridHasNoNodes) {
  for (int i = 0; i < 81; i++) {
    g_search_cells[i] = 0;
    g_search_values[i] = static_cast<uint8_t>(oracle::kSolved[i] - '0');
  }
  EXPECT_EQ(build_nodes(3), 0);
  EXPECT_EQ(g_node_count, 0);
  EXPECT_EQ(g_node_words, 0);
  EXPECT_EQ(g_search_solved, 81);
  EXPECT_EQ(g_node_link_total, 0);
  for (int c = 0; c < NCANDS; c++) ASSERT_EQ(g_cand_node[c], NO_NODE);
  NodeMask all;
  std::memset(all.w, 0xff, sizeof all.w);
  EXPECT_EQ(count_node_bits(all), 0);
}

// A grid with more open candidates than a node mask holds has no nodes, and
// the searches find nothing in it.
TEST_F(ChainTables, RefusesGridsAboveTheNodeLimit) {
  for (int i = 0; i < 81; i++) {
    g_search_cells[i] = i < 80 ? 0x0f : 0;  // 320 open candidates
    g_search_values[i] = 0;
  }
  EXPECT_EQ(build_nodes(3), MAX_NODES);
  EXPECT_FALSE(gui_record().logged("build_nodes"));

  g_search_cells[80] = 0x01;  // one more
  EXPECT_EQ(build_nodes(3), -1);
  EXPECT_TRUE(gui_record().logged("build_nodes:nodes>MAX_NODES\n"));
  EXPECT_EQ(gui_record().logs.back().kind, 4);
  EXPECT_EQ(g_node_count, 0);
  EXPECT_EQ(g_node_link_total, 0);
  EXPECT_EQ(g_cand_node[0], NO_NODE);
  for (int k : {0, 100, 319}) {
    EXPECT_EQ(search_whip(k, 1, 1), 0);
    EXPECT_EQ(search_ribbon(k, 1, 1), 0);
    EXPECT_EQ(search_perm_string(k, 1, 1), 0);
  }
  EXPECT_EQ(g_path_count, 0);
}

// The per-node set lists against the rules, read off the cube.
TEST_F(ChainTables, NodeSetLists) {
  load_small();
  // Node 0 (r1c1#1) by hand: every set through its peers but its own.
  build_node_sets();
  std::vector<int> list0(g_node_links + g_node_link_start[0], g_node_links + g_node_link_start[0] + g_node_link_count[0]);
  EXPECT_EQ(list0, (std::vector<int>{1, 9, 82, 90, 108, 165, 172, 244, 252}));

  const struct {
    int size_mask, type_skip, skip_single;
  } settings[] = {{126, 0, 0}, {0x7c, 0, 0}, {126, 0, 1}, {126, 4, 0}, {126, 9, 0}, {0x3fe, 0, 1}};
  auto ps = oracle::puzzles_of("forum_hardest_1106.txt", 2);
  load(ps[1]);
  for (const auto& st : settings) {
    g_set_size_mask = st.size_mask;
    g_set_type_skip = st.type_skip;
    g_skip_single_sets = st.skip_single;
    build_node_sets();
    const int mask = st.skip_single ? st.size_mask & ~3 : st.size_mask;
    int total = 0;
    for (int k = 0; k < g_node_count; k++) {
      const int cand_k = g_node_cand[k];
      std::vector<int> expect;
      for (int s = 0; s < NCSETS; s++) {
        std::vector<int> m = oracle::members(s);
        const int n = static_cast<int>(m.size());
        if (n == 0 || !((mask >> n) & 1) || ((st.type_skip >> (s / 81)) & 1)) continue;
        if (std::count(m.begin(), m.end(), cand_k)) continue;
        if (std::any_of(m.begin(), m.end(), [&](int c) { return oracle::sees(cand_k, c); })) expect.push_back(s);
      }
      std::vector<int> got(g_node_links + g_node_link_start[k], g_node_links + g_node_link_start[k] + g_node_link_count[k]);
      ASSERT_EQ(got, expect) << "node " << k << " mask " << st.size_mask << " skip " << st.type_skip;
      ASSERT_EQ(g_node_link_start[k], total);
      total += static_cast<int>(expect.size());
    }
    EXPECT_EQ(g_node_link_total, total);
  }
}

TEST_F(ChainTables, SetsOfOneNodeAreListedOnlyWhenAllowed) {
  load_small();  // r2c2 holds only digit 1: its cell set has one node
  const int single = 162 + 9 + 1;
  auto listed = [&] {
    build_node_sets();
    const int16_t* l = g_node_links + g_node_link_start[0];
    return std::find(l, l + g_node_link_count[0], single) != l + g_node_link_count[0];
  };
  g_set_size_mask = 126;
  EXPECT_TRUE(listed());
  g_set_size_mask = 124;
  EXPECT_FALSE(listed());
  g_set_size_mask = 126;
  g_skip_single_sets = 1;
  EXPECT_FALSE(listed());
}

// A box-digit set whose nodes are exactly those of a row-digit set is left out
// with the box-line switch.
TEST_F(ChainTables, BoxLineSetsEqualToALine) {
  const struct {
    std::vector<Cand> digit5;  // open places of digit 5 besides r1c1 and r1c2
    bool same;
  } cases[] = {
      {{}, true},                       // box and row both hold r1c1, r1c2
      {{{0, 2, 4}}, true},              // three in the row, all in the box
      {{{0, 2, 4}, {0, 6, 4}}, false},  // a fourth in the row outside the box
      {{{1, 0, 4}}, false},             // a box node off the row
  };
  for (const auto& tc : cases) {
    std::vector<Cand> cands = {{0, 0, 4}, {0, 1, 4}, {4, 0, 4}, {4, 4, 4}, {0, 0, 1}};
    cands.insert(cands.end(), tc.digit5.begin(), tc.digit5.end());
    load_cands(cands, 0);
    g_boxline_skip = 1;
    g_set_type_skip = 0;
    build_node_sets();
    EXPECT_EQ(g_box_line_same[4], tc.same ? 1 : 0) << tc.digit5.size();
    // Node r5c1#5 sees the box set through column 1.
    const int k = node_of(4, 0, 4);
    const int16_t* l = g_node_links + g_node_link_start[k];
    const bool box_listed = std::find(l, l + g_node_link_count[k], 243 + 4) != l + g_node_link_count[k];
    EXPECT_EQ(box_listed, !tc.same);
    // With a type skipped the switch does nothing.
    g_set_type_skip = 4;
    build_node_sets();
    l = g_node_links + g_node_link_start[k];
    EXPECT_TRUE(std::find(l, l + g_node_link_count[k], 243 + 4) != l + g_node_link_count[k]);
  }
}

// No list entry is ever stored beyond the pool: the node that fills it keeps
// what fits, later nodes get empty lists.
TEST_F(ChainTables, SetListsStopAtThePoolLimit) {
  for (int i = 0; i < 81; i++) {
    g_search_cells[i] = static_cast<int16_t>(i < 80 ? 0x0f << (i % 6) : 0);
    g_search_values[i] = 0;
  }
  ASSERT_EQ(build_nodes(0), MAX_NODES);
  // Real sight masks keep the lists far below the pool; let every node see
  // every other one.
  for (int k = 0; k < g_node_count; k++) {
    std::memset(g_sight_nodes[g_node_cand[k]].w, 0xff, sizeof(NodeMask));
    node_del(g_sight_nodes[g_node_cand[k]], k);
  }
  g_set_size_mask = 0x3fe;
  build_node_sets();
  EXPECT_EQ(g_node_link_total, MAX_NODE_LINKS);
  EXPECT_EQ(gui_record().count_logged("Limit nodes\n"), 1);
  EXPECT_EQ(gui_record().logs.back().kind, 4);
  int k = 0;
  while (g_node_link_start[k] + g_node_link_count[k] < MAX_NODE_LINKS) k++;
  EXPECT_LT(k, g_node_count - 1);
  for (int j = k + 1; j < g_node_count; j++) EXPECT_EQ(g_node_link_count[j], 0) << j;
  EXPECT_EQ(g_node_links[MAX_NODE_LINKS], 0);
  EXPECT_EQ(g_node_links[MAX_NODE_LINKS + 1], 0);
}

TEST_F(ChainTables, EliminateNode) {
  load_small();
  const int c2 = cand(0, 3, 0);  // node 2
  g_single_pending = 0;
  eliminate_node(c2);
  EXPECT_EQ(g_set_node_count[0], 1);  // digit 1 of row 1 falls to one node
  EXPECT_EQ(g_set_node_list[0][0], 0);
  EXPECT_EQ(g_set_node_count[165], 1);  // cell r1c4
  EXPECT_EQ(g_set_node_list[165][0], 3);
  EXPECT_EQ(g_set_node_count[81 + 27], 0);
  EXPECT_EQ(g_single_pending, 1);
  EXPECT_FALSE(node_has(g_set_nodes[0], 2));
  EXPECT_EQ(nodes_of(node_sight(0)), (std::vector<int>{1, 4}));
  EXPECT_EQ(nodes_of(node_sight(3)), (std::vector<int>{}));
  EXPECT_EQ(nodes_of(node_sight(2)), (std::vector<int>{0, 3}));  // its own mask stays
  EXPECT_EQ(g_cube[c2], 0);
  EXPECT_EQ(g_search_cells[3], 1 << 2);

  // Twice, or a candidate that is no node: nothing changes.
  g_single_pending = 0;
  eliminate_node(c2);
  eliminate_node(cand(0, 0, 5));
  eliminate_node(-1);
  eliminate_node(NCANDS);
  EXPECT_EQ(g_set_node_count[0], 1);
  EXPECT_EQ(g_set_node_count[165], 1);
  EXPECT_EQ(g_single_pending, 0);

  // A search that only counts leaves the cube alone.
  g_search_mode = 2;
  const int c4 = cand(1, 1, 0);
  eliminate_node(c4);
  EXPECT_EQ(g_cube[c4], CUBE_OPEN);
  EXPECT_EQ(g_set_node_count[243], 1);
  EXPECT_EQ(g_search_cells[10], 0);
}

class SearchSingles : public ChainFixture {
 protected:
  // Every cell open with every digit.
  static void open_grid() {
    for (int i = 0; i < 81; i++) {
      g_search_cells[i] = 0x1ff;
      g_search_values[i] = 0;
    }
    g_search_solved = 0;
  }
  static void clear_in_box1(int digit_bits, int keep_cell) {
    for (int i = 0; i < 9; i++) {
      int cell = g_srch_box_first[0] + g_srch_box_offset[i];
      if (cell != keep_cell) g_search_cells[cell] = static_cast<int16_t>(g_search_cells[cell] & ~digit_bits);
    }
  }
};

TEST_F(SearchSingles, HiddenSingleOfABoxInACellWithOtherDigits) {
  open_grid();
  clear_in_box1(0x10, 0);  // digit 5 of box 1 only in r1c1
  EXPECT_EQ(search_singles(), 1);
  EXPECT_EQ(g_search_values[0], 5);
  EXPECT_EQ(g_search_cells[0], 0);
  EXPECT_EQ(g_search_cells[8] & 0x10, 0);   // r1c9
  EXPECT_EQ(g_search_cells[72] & 0x10, 0);  // r9c1
  EXPECT_EQ(g_search_cells[10] & 0x10, 0);  // r2c2
  EXPECT_EQ(g_search_cells[80], 0x1ff);
}

// Every contradiction in the search grid is reported as one, whether it is
// there from the start or the singles lead to it.
TEST_F(SearchSingles, ContradictionsAreReported) {
  const struct Case {
    const char* name;
    void (*make)();
  } cases[] = {
      {"an empty cell with no digit left", [] { g_search_cells[40] = 0; }},
      {"a row with no place for a digit",
       [] {
         for (int c = 0; c < 9; c++) g_search_cells[c] &= ~0x10;
       }},
      {"a box with no place for a digit", [] { clear_in_box1(0x100, -1); }},
      {"two digits forced into one cell of a box", [] { clear_in_box1(0x30, 0); }},
      {"two digits forced into one cell of a column",
       [] {
         for (int r = 1; r < 9; r++) g_search_cells[r * 9 + 4] &= ~0x41;
       }},
      {"two cells of a row left with the same digit",
       [] {
         g_search_cells[2] = 0x4;
         g_search_cells[6] = 0x4;
       }},
      {"singles that empty another cell",
       [] {
         g_search_cells[0] = 0x1;   // r1c1 can only be 1,
         g_search_cells[10] = 0x3;  // which leaves r2c2 only 2,
         g_search_cells[11] = 0x2;  // which r2c3 needs as well
       }},
      {"a digit placed twice in a row",
       [] {
         for (int cell : {0, 4}) {
           g_search_values[cell] = 3;
           g_search_cells[cell] = 0;
           g_search_solved++;
         }
       }},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    open_grid();
    t.make();
    EXPECT_EQ(search_singles(), -1);
  }
  // The open grid itself is sound and has nothing to place.
  open_grid();
  EXPECT_EQ(search_singles(), 0);
}

TEST_F(SearchSingles, SolvesAnEasyGridAndFailsOnStop) {
  // The solved grid with two cells of each row emptied: singles alone finish it.
  for (int i = 0; i < 81; i++) {
    g_search_values[i] = static_cast<uint8_t>(oracle::kSolved[i] - '0');
    g_search_cells[i] = 0;
  }
  for (int r = 0; r < 9; r++) g_search_values[r * 9 + r] = g_search_values[r * 9 + (r + 3) % 9] = 0;
  for (int i = 0; i < 81; i++) {
    if (g_search_values[i]) continue;
    int mask = 0x1ff;
    for (int j = 0; j < 81; j++) {
      bool peer = j / 9 == i / 9 || j % 9 == i % 9 || g_srch_cell_box[j] == g_srch_cell_box[i];
      if (peer && g_search_values[j]) mask &= ~(1 << (g_search_values[j] - 1));
    }
    g_search_cells[i] = static_cast<int16_t>(mask);
  }
  int16_t cells[81];
  uint8_t values[81];
  std::memcpy(cells, g_search_cells, sizeof cells);
  std::memcpy(values, g_search_values, sizeof values);
  build_nodes(0);
  EXPECT_EQ(g_search_solved, 63);

  g_stop = 1;
  EXPECT_EQ(search_singles(), -1);
  EXPECT_EQ(place_cell_digit(0, 0, 0x1), 1);

  g_stop = 0;
  std::memcpy(g_search_cells, cells, sizeof cells);
  std::memcpy(g_search_values, values, sizeof values);
  EXPECT_EQ(search_singles(), 81);
  for (int i = 0; i < 81; i++) EXPECT_EQ(g_search_values[i], oracle::kSolved[i] - '0') << i;
  // A cell that holds a value, or an empty mask, cannot be placed.
  EXPECT_EQ(place_cell_digit(0, 0, 0x1), 1);
  g_search_values[1] = 0;
  EXPECT_EQ(place_cell_digit(1, 0, 0), 1);
}

TEST_F(ChainTables, MaskOperations) {
  load_small();
  NodeMask out;
  // {r1c1#1, r1c1#2} against {r1c4#1}: only r1c1#2 with r1c4#1 is
  // compatible; together they eliminate r1c1#1, r1c4#3 and r5c1#2.
  EXPECT_EQ(pair_sight_mask(mask_of({0, 1}), mask_of({2}), out), 1);
  EXPECT_EQ(nodes_of(out), (std::vector<int>{0, 3, 5}));
  const std::vector<int> all = {0, 1, 2, 3, 4, 5};
  EXPECT_EQ(pair_sight_mask(NodeMask{}, mask_of({2}), out), 0);
  EXPECT_EQ(nodes_of(out), all);
  EXPECT_EQ(pair_sight_mask(mask_of({0}), NodeMask{}, out), 1);
  EXPECT_EQ(nodes_of(out), all);
  // No compatible choice at all: nothing narrows the mask.
  EXPECT_EQ(pair_sight_mask(mask_of({0}), mask_of({1, 2}), out), 1);
  EXPECT_EQ(nodes_of(out), all);

  EXPECT_EQ(andnot_count(out, mask_of({0, 2}), mask_of({0, 1, 3})), 2);
  EXPECT_EQ(nodes_of(out), (std::vector<int>{1, 3}));
  EXPECT_EQ(next_node(mask_of({1, 5}), -1), 1);
  EXPECT_EQ(next_node(mask_of({1, 5}), 1), 5);
  EXPECT_EQ(next_node(mask_of({1, 5}), 5), -1);

  // The first eliminated candidate r1c1#1 sees a node of digit 1 in row 1 but
  // none of digit 3 in column 4.
  g_elim_count = 1;
  g_elim_list[0] = static_cast<int16_t>(cand(0, 0, 0));
  const int16_t seen_then_unseen[] = {0, 81 + 27 + 2};
  EXPECT_EQ(unseen_set_type(seen_then_unseen, 2), 1);
  EXPECT_EQ(unseen_set_type(seen_then_unseen, 1), -1);
  const int16_t with_vset[] = {0, VSET};
  EXPECT_EQ(unseen_set_type(with_vset, 2), 4);
}

TEST_F(ChainTables, NodeGroupTexts) {
  load_cands({{0, 1, 0}, {0, 6, 0}, {0, 4, 1}, {8, 4, 1}, {4, 4, 2}, {4, 4, 4}, {6, 6, 3}, {7, 7, 3}, {8, 8, 3}});
  const struct {
    int type;
    std::vector<int> nodes;
    const char* text;
  } cases[] = {
      {SET_R, {node_of(0, 1, 0), node_of(0, 6, 0)}, "c27"},
      {SET_C, {node_of(0, 4, 1), node_of(8, 4, 1)}, "r19"},
      {SET_N, {node_of(4, 4, 2), node_of(4, 4, 4)}, "n35"},
      {SET_B, {node_of(6, 6, 3), node_of(7, 7, 3), node_of(8, 8, 3)}, "a159"},
      {SET_B, {}, "-"},
  };
  for (const auto& c : cases) {
    char text[NODE_GROUP_TEXT_SIZE];
    format_node_group(text, c.type, 1, mask_of(c.nodes));
    EXPECT_STREQ(text, c.text);
  }
  // At most nine digits, whatever the mask holds.
  NodeMask all;
  std::memset(all.w, 0xff, sizeof all.w);
  char text[NODE_GROUP_TEXT_SIZE];
  format_node_group(text, SET_N, 0, all);
  EXPECT_EQ(std::strlen(text), 10u);
  EXPECT_EQ(g_group_cands[0][0], cand(0, 1, 0));
  EXPECT_EQ(g_group_cands[0][9], -1);
}

}  // namespace
