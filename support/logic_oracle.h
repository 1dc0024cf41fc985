// Grids from puzzle texts, and a brute-force oracle of truth permutations
// that reads only g_cube (it calls none of the evaluation code it is compared
// with): the logic tests check the evaluation against it, and the benchmarks
// load their grids with it. A program that includes it defines
// VOREL_TEST_DATA_DIR, the folder of the puzzle files it reads.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/model/bit_tables.h"
#include "engine/model/cans.h"
#include "engine/model/grid.h"
#include "engine/model/grid_eval.h"
#include "engine/model/paths.h"
#include "engine/model/perms.h"
#include "engine/model/protocol.h"

namespace oracle {

inline const char* kSolved =
    "534678912672195348198342567859761423426853791713924856961537284287419635345286179";

inline int cand(int r, int c, int d) { return r * 81 + c * 9 + d; }
inline int rset(int r, int d) { return r * 9 + d; }
inline int cset(int c, int d) { return 81 + c * 9 + d; }
inline int nset(int r, int c) { return 162 + r * 9 + c; }
inline int bset(int b, int d) { return 243 + b * 9 + d; }

// Rebuilds the model the way the engine does after a change of the cube.
inline void rebuild() {
  make_cand_recs();
  make_sets();
  make_links();
  init_cans();
}

// The puzzle's candidate grid: givens placed, every open candidate that a
// given excludes removed.
inline void load_puzzle(const std::string& text) {
  for (int i = 0; i < 81; i++) {
    char ch = text[i];
    SUD[i / 9][i % 9] = static_cast<uint8_t>(ch >= '1' && ch <= '9' ? ch - '0' : 0);
  }
  digits_to_cube();
  for (int c = 0; c < NCANDS; c++)
    if (g_cube[c] == CUBE_VALUE) eliminate_peers(c);
  rebuild();
}

// Makes path 0 the only path of the edit buffer, with the logic's truths and
// its links (selected), and points the current sets at it.
struct Logic;
LogicPath& make_path(const Logic& lg, uint32_t flags = 0);

// The solved grid with the given cells opened to the given digits (0-based).
struct OpenCell {
  int row, col;
  std::vector<int> digits;
};
inline void load_opened(const std::vector<OpenCell>& cells) {
  for (int i = 0; i < 81; i++) SUD[i / 9][i % 9] = static_cast<uint8_t>(kSolved[i] - '0');
  digits_to_cube();
  for (const auto& oc : cells) {
    for (int d = 0; d < 9; d++) g_cube[cand(oc.row, oc.col, d)] = CUBE_ELIMINATED;
    for (int d : oc.digits) g_cube[cand(oc.row, oc.col, d)] = CUBE_OPEN;
  }
  rebuild();
}

// The digits of the puzzle's single solution (81 bytes 1-9), from the backtracker.
inline std::vector<uint8_t> solution_of(const std::string& text) {
  reset_bt();
  for (int i = 0; i < 81; i++) {
    char ch = text[i];
    g_bt_grid[i] = static_cast<uint8_t>(ch >= '1' && ch <= '9' ? ch - '0' : 0);
    g_bt_masks[i] = g_bt_grid[i] ? 0 : 0x1ff;
  }
  bt_search(1, 2, 0);
  if (g_bt_solutions != 1) return {};
  return std::vector<uint8_t>(g_bt_grids[0], g_bt_grids[0] + 81);
}

// Puzzles of a data file (lines of 81 characters, '#' comments).
inline std::vector<std::string> puzzles_of(const char* name, size_t limit) {
  std::vector<std::string> out;
  std::ifstream in(std::string(VOREL_TEST_DATA_DIR) + "/" + name);
  std::string line;
  while (out.size() < limit && std::getline(in, line)) {
    if (line.size() < 81 || line[0] == '#') continue;
    out.push_back(line.substr(0, 81));
  }
  return out;
}

// ---- Sets, read straight off the cube -------------------------------------------

inline std::vector<int> members(int set) {
  std::vector<int> out;
  if (set == VSET) {
    for (int c = 0; c < NCANDS; c++)
      if ((g_cube[c] & CUBE_OPEN) && (g_cube[c] & CUBE_VSET)) out.push_back(c);
    return out;
  }
  int kind = set / 81, i = set % 81;
  for (int k = 0; k < 9; k++) {
    int r, c, d;
    switch (kind) {
      case 0: r = i / 9, c = k, d = i % 9; break;
      case 1: r = k, c = i / 9, d = i % 9; break;
      case 2: r = i / 9, c = i % 9, d = k; break;
      default: r = (i / 9) / 3 * 3 + k / 3, c = (i / 9) % 3 * 3 + k % 3, d = i % 9; break;
    }
    if (g_cube[cand(r, c, d)] & CUBE_OPEN) out.push_back(cand(r, c, d));
  }
  return out;
}

inline std::vector<int> sets_of(int c) {
  int r = c / 81, col = (c / 9) % 9, d = c % 9;
  return {rset(r, d), cset(col, d), nset(r, col), bset(r / 3 * 3 + col / 3, d)};
}

// ---- Permutations -----------------------------------------------------------------

using Perm = std::vector<int>;  // sorted candidate indexes

struct Options {
  bool strong_links = false;   // links wholly inside the truths must hold exactly one
  int vset_mult = 1;           // truths the virtual set carries as a truth
  int vset_rule = 0;           // > 0: every permutation holds at least this many members
  std::set<int> assumed_false;
  std::set<int> assumed_true;  // candidates every permutation must hold (base ones)
};

struct Logic {
  std::vector<int> truths, links;
};

inline LogicPath& make_path(const Logic& lg, uint32_t flags) {
  reset_edit_buffer();
  g_path_count = 1;
  LogicPath& p = g_paths[0];
  std::memset(&p, 0, sizeof p);
  p.flags = flags;
  p.base_index = p.link_index = PATH_LIST_INDEX;
  p.truth_offset = 0;
  p.link_offset = static_cast<int>(sizeof(SetBits));
  point_at_path(0);
  setbits_zero(*g_cur_truths);
  setbits_zero(*g_cur_links);
  for (size_t i = 0; i < lg.truths.size(); i++) {
    path_base_list(0)[i] = static_cast<int16_t>(lg.truths[i]);
    setbits_set(*g_cur_truths, lg.truths[i]);
  }
  for (size_t i = 0; i < lg.links.size(); i++) {
    path_link_list(0)[i] = static_cast<int16_t>(lg.links[i]);
    setbits_set(*g_cur_links, lg.links[i]);
    g_set_flags[lg.links[i]] |= SF_SELECTED_LINK;
  }
  p.base_count = static_cast<int16_t>(lg.truths.size());
  p.link_count = static_cast<int16_t>(lg.links.size());
  return p;
}

// Every way of making candidates of the truths true so that each truth holds
// exactly its multiplicity of them and no link holds two.
inline std::vector<Perm> perms(const Logic& lg, const Options& o = {}) {
  std::vector<std::vector<int>> tc;
  std::vector<int> mult;
  std::set<int> truth_cands;
  for (int t : lg.truths) {
    std::vector<int> m;
    for (int c : members(t))
      if (!o.assumed_false.count(c)) m.push_back(c);
    for (int c : members(t)) truth_cands.insert(c);
    tc.push_back(m);
    mult.push_back(t == VSET ? o.vset_mult : 1);
  }
  std::vector<std::set<int>> lc;
  std::vector<bool> strong;
  for (int l : lg.links) {
    std::vector<int> m = members(l);
    lc.emplace_back(m.begin(), m.end());
    bool inside = !m.empty() && std::all_of(m.begin(), m.end(), [&](int c) { return truth_cands.count(c) > 0; });
    strong.push_back(o.strong_links && inside);
  }
  std::vector<std::set<int>> tsets;
  for (int t : lg.truths) {
    std::vector<int> m = members(t);
    tsets.emplace_back(m.begin(), m.end());
  }
  std::vector<Perm> out;
  std::set<int> chosen;
  auto fits = [&](int c) {
    for (size_t j = 0; j < tsets.size(); j++) {
      if (!tsets[j].count(c)) continue;
      int n = 0;
      for (int x : chosen) n += tsets[j].count(x);
      if (n + 1 > mult[j]) return false;
    }
    for (const auto& l : lc) {
      if (!l.count(c)) continue;
      for (int x : chosen)
        if (l.count(x)) return false;
    }
    return true;
  };
  auto finish = [&]() {
    for (size_t j = 0; j < lc.size(); j++) {
      if (!strong[j]) continue;
      int n = 0;
      for (int x : chosen) n += lc[j].count(x);
      if (n != 1) return;
    }
    for (int a : o.assumed_true)
      if (truth_cands.count(a) && !chosen.count(a)) return;
    if (o.vset_rule > 0) {
      std::vector<int> vs = members(VSET);
      int n = 0;
      for (int x : chosen) n += std::count(vs.begin(), vs.end(), x) > 0;
      if (n < o.vset_rule) return;
    }
    out.emplace_back(chosen.begin(), chosen.end());
  };
  std::function<void(size_t)> step = [&](size_t i) {
    if (i == tc.size()) {
      finish();
      return;
    }
    int have = 0;
    for (int x : chosen) have += tsets[i].count(x);
    int need = mult[i] - have;
    if (need < 0) return;
    std::function<void(size_t, int)> pick = [&](size_t from, int left) {
      if (left == 0) {
        step(i + 1);
        return;
      }
      for (size_t k = from; k < tc[i].size(); k++) {
        int c = tc[i][k];
        if (chosen.count(c) || !fits(c)) continue;
        chosen.insert(c);
        pick(k + 1, left - 1);
        chosen.erase(c);
      }
    };
    pick(0, need);
  };
  step(0);
  std::sort(out.begin(), out.end());
  return out;
}

// The result the permutations give: truth candidates in none of them (and
// assumed-false ones), truth candidates in all, and link candidates outside
// the truths that every permutation sees through a link.
struct Result {
  std::set<int> internal, assigned, external;
  bool operator==(const Result& o) const {
    return internal == o.internal && assigned == o.assigned && external == o.external;
  }
};

inline Result result_of(const Logic& lg, const std::vector<Perm>& ps) {
  Result res;
  std::set<int> truth_cands;
  for (int t : lg.truths)
    for (int c : members(t)) truth_cands.insert(c);
  if (ps.empty()) return res;
  for (int c : truth_cands) {
    bool some = false, all = true;
    for (const Perm& p : ps) {
      bool in = std::binary_search(p.begin(), p.end(), c);
      some = some || in;
      all = all && in;
    }
    if (!some) res.internal.insert(c);
    if (all) res.assigned.insert(c);
  }
  std::set<int> link_cands;
  for (int l : lg.links)
    for (int c : members(l)) link_cands.insert(c);
  for (int x : link_cands) {
    if (truth_cands.count(x)) continue;
    bool every = true;
    for (const Perm& p : ps) {
      bool seen = false;
      for (int l : lg.links) {
        std::vector<int> m = members(l);
        if (std::find(m.begin(), m.end(), x) == m.end()) continue;
        for (int c : p)
          if (c != x && std::find(m.begin(), m.end(), c) != m.end()) seen = true;
      }
      if (!seen) {
        every = false;
        break;
      }
    }
    if (every) res.external.insert(x);
  }
  return res;
}

// Every non-truth set through a truth candidate: the links a path's automatic
// evaluation starts from.
inline std::vector<int> all_links(const std::vector<int>& truths) {
  std::set<int> ts(truths.begin(), truths.end()), out;
  for (int t : truths)
    for (int c : members(t))
      for (int s : sets_of(c))
        if (!ts.count(s)) out.insert(s);
  return {out.begin(), out.end()};
}

// ---- Patterns of real grids -----------------------------------------------------------
// Each finder looks at the current grid and returns the truths (and the links
// the pattern is usually drawn with) of the first instance whose truths, with
// every link they touch, eliminate something; an empty logic when none.

inline bool eliminates(const std::vector<int>& truths) {
  Logic lg{truths, all_links(truths)};
  Result r = result_of(lg, perms(lg));
  return !r.external.empty() || !r.internal.empty();
}

inline std::vector<int> cols_of(int r, int d) {
  std::vector<int> out;
  for (int c = 0; c < 9; c++)
    if (g_cube[cand(r, c, d)] & CUBE_OPEN) out.push_back(c);
  return out;
}

inline std::vector<int> digits_of(int r, int c) {
  std::vector<int> out;
  for (int d = 0; d < 9; d++)
    if (g_cube[cand(r, c, d)] & CUBE_OPEN) out.push_back(d);
  return out;
}

inline bool sees(int a, int b) {
  if (a == b) return false;
  for (int s : sets_of(a))
    for (int t : sets_of(b))
      if (s == t) return true;
  return false;
}

inline Logic find_locked() {
  for (int b = 0; b < 9; b++)
    for (int d = 0; d < 9; d++) {
      std::vector<int> m = members(bset(b, d));
      if (m.size() < 2) continue;
      int r = m[0] / 81;
      if (!std::all_of(m.begin(), m.end(), [&](int c) { return c / 81 == r; })) continue;
      if (eliminates({bset(b, d)})) return {{bset(b, d)}, {rset(r, d)}};
    }
  return {};
}

inline Logic find_xwing() {
  for (int d = 0; d < 9; d++)
    for (int r1 = 0; r1 < 9; r1++)
      for (int r2 = r1 + 1; r2 < 9; r2++) {
        std::vector<int> a = cols_of(r1, d), b = cols_of(r2, d);
        if (a.size() != 2 || a != b) continue;
        if (a[0] / 3 == a[1] / 3 && r1 / 3 == r2 / 3) continue;
        std::vector<int> t = {rset(r1, d), rset(r2, d)};
        if (eliminates(t)) return {t, {cset(a[0], d), cset(a[1], d)}};
      }
  return {};
}

inline Logic find_naked_pair() {
  for (int r = 0; r < 9; r++)
    for (int c1 = 0; c1 < 9; c1++)
      for (int c2 = c1 + 1; c2 < 9; c2++) {
        std::vector<int> a = digits_of(r, c1), b = digits_of(r, c2);
        if (a.size() != 2 || a != b) continue;
        std::vector<int> t = {nset(r, c1), nset(r, c2)};
        if (eliminates(t)) return {t, {rset(r, a[0]), rset(r, a[1])}};
      }
  return {};
}

inline Logic find_hidden_pair() {
  for (int r = 0; r < 9; r++)
    for (int d1 = 0; d1 < 9; d1++)
      for (int d2 = d1 + 1; d2 < 9; d2++) {
        std::vector<int> a = cols_of(r, d1), b = cols_of(r, d2);
        if (a.size() != 2 || a != b) continue;
        if (digits_of(r, a[0]).size() + digits_of(r, a[1]).size() <= 4) continue;
        std::vector<int> t = {rset(r, d1), rset(r, d2)};
        if (eliminates(t)) return {t, {nset(r, a[0]), nset(r, a[1])}};
      }
  return {};
}

// Three rows of one digit whose candidates lie in four columns (three of a
// swordfish and a fin).
inline Logic find_finned_swordfish() {
  for (int d = 0; d < 9; d++)
    for (int r1 = 0; r1 < 9; r1++)
      for (int r2 = r1 + 1; r2 < 9; r2++)
        for (int r3 = r2 + 1; r3 < 9; r3++) {
          std::set<int> cols;
          bool ok = true;
          for (int r : {r1, r2, r3}) {
            std::vector<int> cs = cols_of(r, d);
            if (cs.size() < 2) ok = false;
            cols.insert(cs.begin(), cs.end());
          }
          if (!ok || cols.size() != 4) continue;
          std::vector<int> t = {rset(r1, d), rset(r2, d), rset(r3, d)};
          if (!eliminates(t)) continue;
          // Not an X-Wing with a passenger: no two of the rows eliminate alone.
          if (eliminates({t[0], t[1]}) || eliminates({t[0], t[2]}) || eliminates({t[1], t[2]})) continue;
          return {t, {}};
        }
  return {};
}

inline Logic find_xy_wing() {
  std::vector<int> bivalue;
  for (int i = 0; i < 81; i++)
    if (digits_of(i / 9, i % 9).size() == 2) bivalue.push_back(i);
  for (int p : bivalue)
    for (int a : bivalue)
      for (int b : bivalue) {
        if (a >= b || a == p || b == p) continue;
        std::vector<int> dp = digits_of(p / 9, p % 9), da = digits_of(a / 9, a % 9), db = digits_of(b / 9, b % 9);
        auto cell_sees = [](int x, int y) { return x / 9 == y / 9 || x % 9 == y % 9 || (x / 27 == y / 27 && (x % 9) / 3 == (y % 9) / 3); };
        if (!cell_sees(p, a) || !cell_sees(p, b) || cell_sees(a, b)) continue;
        std::set<int> all(dp.begin(), dp.end());
        all.insert(da.begin(), da.end());
        all.insert(db.begin(), db.end());
        if (all.size() != 3 || da == db || da == dp || db == dp) continue;
        std::vector<int> t = {nset(p / 9, p % 9), nset(a / 9, a % 9), nset(b / 9, b % 9)};
        if (eliminates(t)) return {t, {}};
      }
  return {};
}

// Three sets of one digit with two candidates each, chained by weak links:
// an alternating chain of three strong links that no two of them explain.
inline Logic find_short_chain() {
  for (int d = 0; d < 9; d++) {
    std::vector<int> pairs;
    for (int s : {0, 1, 3})
      for (int i = 0; i < 9; i++) {
        int set = s * 81 + i * 9 + d;
        if (members(set).size() == 2) pairs.push_back(set);
      }
    for (int x : pairs)
      for (int y : pairs)
        for (int z : pairs) {
          if (!(x < z) || x == y || y == z) continue;
          std::vector<int> mx = members(x), my = members(y), mz = members(z);
          std::set<int> u(mx.begin(), mx.end());
          u.insert(my.begin(), my.end());
          u.insert(mz.begin(), mz.end());
          if (u.size() != 6) continue;
          std::vector<int> t = {x, y, z};
          if (!eliminates(t)) continue;
          if (eliminates({x, y}) || eliminates({y, z}) || eliminates({x, z})) continue;
          return {t, {}};
        }
  }
  return {};
}

// ---- Reading the engine's side -----------------------------------------------------

// The permutations of the current level of the ring, as candidate lists.
inline std::vector<Perm> ring_perms() {
  std::vector<Perm> out;
  for (int i = g_perm_level; i != g_perm_head; i = perm_next(i)) {
    Perm p;
    for (int k = 0; k < g_inode && k < MAX_CANS; k++)
      if (can_has(g_perms[i], k)) p.push_back(g_can_cand[k]);
    out.push_back(p);
  }
  std::sort(out.begin(), out.end());
  return out;
}

inline std::string describe(const std::set<int>& cands) {
  std::string s;
  char buf[48];
  for (int c : cands) {
    std::snprintf(buf, sizeof buf, "r%dc%d#%d ", c / 81 + 1, (c / 9) % 9 + 1, c % 9 + 1);
    s += buf;
  }
  return s;
}

}  // namespace oracle
