// Test support for the chain searches: search grids from puzzles or from a
// list of candidates, a fixture that resets the search state, and an
// independent whip checker that reads only the cube.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/gui_api.h"
#include "engine/logic/chain_search.h"
#include "engine/logic/chain_tables.h"
#include "engine/logic/perm_strings.h"
#include "engine/model/bit_tables.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/model/results.h"
#include "engine/model/search_state.h"
#include "support/gui_recorder.h"
#include "support/logic_oracle.h"
#include "tests/engine/engine_fixture.h"

namespace chains {

// The search grid from the cube, the way the step solver loads it.
inline void grid_from_cube() {
  for (int cell = 0; cell < 81; cell++) {
    int mask = 0, value = 0;
    for (int d = 0; d < 9; d++) {
      uint8_t b = g_cube[cell * 9 + d];
      if (b & CUBE_OPEN) mask |= 1 << d;
      if ((b & CUBE_STATE_MASK) == CUBE_VALUE) value = d + 1;
    }
    g_search_cells[cell] = static_cast<int16_t>(value ? 0 : mask);
    g_search_values[cell] = static_cast<uint8_t>(value);
  }
}

// The cube from the search grid, and the model rebuilt from it.
inline void cube_from_grid() {
  std::memset(g_cube, 0, sizeof g_cube);
  for (int cell = 0; cell < 81; cell++) {
    if (g_search_values[cell]) g_cube[cell * 9 + g_search_values[cell] - 1] = CUBE_VALUE;
    for (int d = 0; d < 9; d++)
      if ((g_search_cells[cell] >> d) & 1) g_cube[cell * 9 + d] = CUBE_OPEN;
  }
  oracle::rebuild();
}

// A puzzle after singles, in the cube and in the search grid, with its nodes
// and set lists; returns the solution (81 digits 1-9).
inline std::vector<uint8_t> load(const std::string& puzzle) {
  std::vector<uint8_t> solution = oracle::solution_of(puzzle);
  oracle::load_puzzle(puzzle);
  grid_from_cube();
  build_nodes(0);
  EXPECT_GE(search_singles(), 0);
  cube_from_grid();
  build_nodes(3);
  return solution;
}

// A search grid with exactly these candidates open (row, column, digit, all
// from 0); every other cell holds a value. The cube follows it.
struct Cand {
  int r, c, d;
};
inline void load_cands(const std::vector<Cand>& cands, int flags = 3) {
  for (int cell = 0; cell < 81; cell++) {
    g_search_cells[cell] = 0;
    g_search_values[cell] = 9;
  }
  for (const Cand& x : cands) {
    g_search_cells[x.r * 9 + x.c] = static_cast<int16_t>(g_search_cells[x.r * 9 + x.c] | (1 << x.d));
    g_search_values[x.r * 9 + x.c] = 0;
  }
  cube_from_grid();
  build_nodes(flags);
}

inline int node_of(int r, int c, int d) { return g_cand_node[oracle::cand(r, c, d)]; }

inline std::vector<int> nodes_of(const NodeMask& m) {
  std::vector<int> out;
  for (int k = 0; k < g_node_count; k++)
    if (node_has(m, k)) out.push_back(k);
  return out;
}

inline NodeMask mask_of(const std::vector<int>& nodes) {
  NodeMask m{};
  for (int k : nodes) node_add(m, k);
  return m;
}

inline bool is_solution_digit(const std::vector<uint8_t>& solution, int cand) {
  return solution[cand / 9] == cand % 9 + 1;
}

// Checks, by the cube alone, that the sets form a whip that proves target
// false: every set but the last has one node left (or, with groups, two or
// three of one digit in one box-line intersection) under what the target and
// the earlier steps eliminate; the last set has none left.
inline bool whip_holds(int target, const std::vector<int>& sets, bool groups, std::string* why = nullptr) {
  std::set<int> elim;
  auto eliminate_seen = [&](int x) {
    for (int c = 0; c < NCANDS; c++)
      if ((g_cube[c] & CUBE_OPEN) && oracle::sees(x, c)) elim.insert(c);
  };
  eliminate_seen(target);
  for (size_t i = 0; i < sets.size(); i++) {
    std::vector<int> rest;
    for (int c : oracle::members(sets[i]))
      if (!elim.count(c)) rest.push_back(c);
    if (i + 1 == sets.size()) {
      if (!rest.empty() && why) *why = "last set keeps a node";
      return rest.empty();
    }
    if (rest.size() == 1) {
      eliminate_seen(rest[0]);
      continue;
    }
    const int type = sets[i] / 81;
    if (!groups || type == SET_N || rest.size() < 2 || rest.size() > 3) {
      if (why) *why = "set " + std::to_string(sets[i]) + " keeps " + std::to_string(rest.size());
      return false;
    }
    const int r0 = rest[0] / 81, c0 = (rest[0] / 9) % 9, d0 = rest[0] % 9, b0 = box_of(r0, c0);
    bool same_row = true, same_col = true;
    for (int c : rest) {
      if (c % 9 != d0 || box_of(c / 81, (c / 9) % 9) != b0) {
        if (why) *why = "group outside one box";
        return false;
      }
      same_row = same_row && c / 81 == r0;
      same_col = same_col && (c / 9) % 9 == c0;
    }
    if (!same_row && !same_col) {
      if (why) *why = "group outside one line";
      return false;
    }
    int cross = type == SET_B ? (same_row ? oracle::rset(r0, d0) : oracle::cset(c0, d0)) : oracle::bset(b0, d0);
    std::vector<int> own = oracle::members(sets[i]);
    for (int c : oracle::members(cross))
      if (std::find(own.begin(), own.end(), c) == own.end()) elim.insert(c);
  }
  return false;
}

// Resets the search state and the edit buffer; searches run as a long
// operation (g_stop 0).
class ChainFixture : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    init_bit_tables();
    init_box_tables();
    init_search_tables();
    gui_record().clear();
    reset_edit_buffer();
    g_stop = 0;
    g_search_mode = 0;
    g_find_mode = 0;
    g_path_filter = 0;
    g_search_verbose = 0;
    g_search_letter = ' ';
    g_logic_mode = MODE_TRUTHS;
    g_style_flags = 0;
    methodflag = 1;
    g_set_size_mask = 126;
    g_set_type_skip = 0;
    g_skip_single_sets = 0;
    g_boxline_skip = 0;
    g_single_digit = 0;
    g_left_link_mode = 0;
    g_group_steps = 0;
    g_wide_fresh = 0;
    g_perm_limit = 4;
    g_perm_floor = 1;
    g_perm_width = 3;
    g_perm_fanout = 2;
    g_perm_shrink = 0;
    g_perm_loose_sets = 0;
    g_perm_node_chain = 0;
    g_perm_reuse_sets = 0;
    g_perm_balance = 0;
    g_search_cube = g_cube;
    g_chain_expansions = 0;
    g_search_ticks = 0;
  }
  void TearDown() override { g_stop = 1; }

  // The chain sets of a stored path.
  static std::vector<int> path_sets(int path) {
    const LogicPath& p = g_paths[path];
    return std::vector<int>(p.ordered, p.ordered + p.ordered_count);
  }
};

}  // namespace chains
