// Test support: a whip finder and a whip rating of their own, written from
// the definition of a whip and sharing nothing with the engine's searches.
//
// A grid is 81 cell masks (bit d = digit d+1 open; 0 for a cell that holds a
// value). A candidate is row*81 + column*9 + digit; the 324 sets are numbered
// as the engine numbers them (row-digit, column-digit, cell, box-digit). Two
// distinct candidates are linked when they share a set.
//
// A whip of length n on a target Z is a sequence of sets V1..Vn, none holding
// Z, with right links R1..R(n-1), such that
//   - V1 holds a candidate linked to Z, and Vk (k > 1) one linked to R(k-1):
//     its left link;
//   - Rk is the one candidate of Vk linked neither to Z nor to R1..R(k-1);
//   - every candidate of Vn is linked to Z or to some Rk.
// Z true would leave Vn empty, so Z is false.
//
// Rules narrow the definition the way a search may: the sizes of the sets it
// may use (their candidates in the grid), sets that share no candidate with
// Z or with an earlier set of the whip, and a left link that nothing before
// R(k-1) already removed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace whips {

// A set of candidates: 729 bits.
struct Cands {
  uint64_t w[12] = {};
  void add(int c) { w[c >> 6] |= uint64_t{1} << (c & 63); }
  bool has(int c) const { return (w[c >> 6] >> (c & 63)) & 1; }
};
inline Cands operator|(const Cands& a, const Cands& b) {
  Cands o;
  for (int i = 0; i < 12; i++) o.w[i] = a.w[i] | b.w[i];
  return o;
}
// a and not b
inline Cands minus(const Cands& a, const Cands& b) {
  Cands o;
  for (int i = 0; i < 12; i++) o.w[i] = a.w[i] & ~b.w[i];
  return o;
}
inline bool meet(const Cands& a, const Cands& b) {
  for (int i = 0; i < 12; i++)
    if (a.w[i] & b.w[i]) return true;
  return false;
}
// The lowest candidate of a set after c (-1 before the first); -1 at the end.
inline int next(const Cands& a, int c) {
  int i = (c + 1) >> 6;
  if (i >= 12) return -1;
  uint64_t word = a.w[i] & (~uint64_t{0} << ((c + 1) & 63));
  while (!word) {
    if (++i == 12) return -1;
    word = a.w[i];
  }
  return i * 64 + __builtin_ctzll(word);
}
// How many candidates a and not b holds, counting no further than 2.
inline int count_minus(const Cands& a, const Cands& b) {
  int n = 0;
  for (int i = 0; i < 12 && n < 2; i++) {
    const uint64_t x = a.w[i] & ~b.w[i];
    if (x) n += (x & (x - 1)) ? 2 : 1;
  }
  return std::min(n, 2);
}

struct Grid {
  uint16_t cells[81] = {};
};

struct Rules {
  int min_size = 1;            // fewest candidates of a set a whip may use
  int max_size = 9;            // most candidates of such a set
  bool disjoint_sets = false;  // no set shares a candidate with Z or an earlier set
  bool fresh_left = false;     // Vk's left link is linked to R(k-1) and to nothing before it
};

// The set of kind 0-3 (row-digit, column-digit, cell, box-digit) of a candidate.
inline int set_of(int cand, int kind) {
  const int r = cand / 81, c = (cand / 9) % 9, d = cand % 9;
  switch (kind) {
    case 0: return r * 9 + d;
    case 1: return 81 + c * 9 + d;
    case 2: return 162 + r * 9 + c;
    default: return 243 + ((r / 3) * 3 + c / 3) * 9 + d;
  }
}

// The sets and links of one grid, and the whips in it.
class Finder {
 public:
  explicit Finder(const Grid& g, Rules rules = {}) : rules_(rules) {
    for (int cand = 0; cand < 729; cand++) {
      if (!((g.cells[cand / 9] >> (cand % 9)) & 1)) continue;
      open_.add(cand);
      for (int k = 0; k < 4; k++) {
        members_[set_of(cand, k)].add(cand);
        size_[set_of(cand, k)]++;
      }
    }
    for (int cand = next(open_, -1); cand >= 0; cand = next(open_, cand)) {
      for (int k = 0; k < 4; k++) sight_[cand] = sight_[cand] | members_[set_of(cand, k)];
      sight_[cand].w[cand >> 6] &= ~(uint64_t{1} << (cand & 63));
    }
  }

  bool open(int cand) const { return open_.has(cand); }

  // Whether the target has a whip of at most max_len sets.
  bool has_whip(int target, int max_len) const {
    if (!open_.has(target)) return false;
    Cands chain;
    chain.add(target);
    return step(target, max_len, 1, target, sight_[target], Cands(), chain, Cands());
  }

 private:
  // Level k: elim = the candidates linked to Z or R1..R(k-1), before = the
  // same without R(k-1); last = R(k-1) (Z at k = 1); chain = Z and the
  // candidates of V1..V(k-1); rights = R1..R(k-1). A set that holds an earlier
  // right link keeps that link and brings nothing, so it is not tried.
  bool step(int target, int limit, int k, int last, const Cands& elim, const Cands& before, const Cands& chain,
            const Cands& rights) const {
    const Cands left = rules_.fresh_left ? minus(sight_[last], before) : sight_[last];
    std::vector<int> forced;
    bool seen[324] = {};
    for (int a = next(left, -1); a >= 0; a = next(left, a)) {
      for (int kind = 0; kind < 4; kind++) {
        const int v = set_of(a, kind);
        if (seen[v]) continue;
        seen[v] = true;
        const Cands& m = members_[v];
        if (m.has(target) || size_[v] < rules_.min_size || size_[v] > rules_.max_size || meet(m, rights)) continue;
        if (rules_.disjoint_sets && meet(m, chain)) continue;
        const int n = count_minus(m, elim);
        if (n == 0) return true;
        if (n == 1) forced.push_back(v);
      }
    }
    if (k >= limit) return false;
    for (int v : forced) {
      const int r = next(minus(members_[v], elim), -1);
      Cands rights2 = rights;
      rights2.add(r);
      if (step(target, limit, k + 1, r, elim | sight_[r], elim, chain | members_[v], rights2)) return true;
    }
    return false;
  }

  Rules rules_;
  Cands open_;
  Cands members_[324];
  int size_[324] = {};
  Cands sight_[729];
};

// Places a digit: the cell takes it, its peers lose it.
inline void place(Grid& g, uint8_t* values, int cell, int d) {
  values[cell] = static_cast<uint8_t>(d + 1);
  g.cells[cell] = 0;
  const int r = cell / 9, c = cell % 9, b0 = (r / 3) * 27 + (c / 3) * 3;
  const uint16_t keep = static_cast<uint16_t>(~(1u << d));
  for (int i = 0; i < 9; i++) {
    g.cells[r * 9 + i] &= keep;
    g.cells[i * 9 + c] &= keep;
    g.cells[b0 + (i / 3) * 9 + i % 3] &= keep;
  }
}

// The i-th cell of house h: rows 0-8, columns 9-17, boxes 18-26.
inline int house_cell(int h, int i) {
  if (h < 9) return h * 9 + i;
  if (h < 18) return i * 9 + (h - 9);
  const int b = h - 18;
  return (b / 3) * 27 + (b % 3) * 3 + (i / 3) * 9 + i % 3;
}

// Singles until none is left: a cell with one digit, a digit with one cell in
// a row, column or box. False when a cell or a house runs out.
inline bool apply_singles(Grid& g, uint8_t* values) {
  for (bool changed = true; changed;) {
    changed = false;
    for (int cell = 0; cell < 81; cell++) {
      if (values[cell]) continue;
      const uint16_t m = g.cells[cell];
      if (m == 0) return false;
      if ((m & (m - 1)) == 0) {
        place(g, values, cell, __builtin_ctz(m));
        changed = true;
      }
    }
    for (int h = 0; h < 27; h++) {
      for (int d = 0; d < 9; d++) {
        int count = 0, at = -1;
        bool placed = false;
        for (int i = 0; i < 9; i++) {
          const int cell = house_cell(h, i);
          placed = placed || values[cell] == d + 1;
          if ((g.cells[cell] >> d) & 1) {
            count++;
            at = cell;
          }
        }
        if (placed) continue;
        if (count == 0) return false;
        if (count == 1) {
          place(g, values, at, d);
          changed = true;
        }
      }
    }
  }
  return true;
}

// The grid of a puzzle text (81 characters, '1'-'9' givens), singles not applied.
inline Grid grid_of(const std::string& puzzle, uint8_t* values) {
  Grid g;
  for (int cell = 0; cell < 81; cell++) {
    values[cell] = 0;
    g.cells[cell] = 0x1ff;
  }
  for (int cell = 0; cell < 81; cell++)
    if (puzzle[cell] >= '1' && puzzle[cell] <= '9') place(g, values, cell, puzzle[cell] - '1');
  return g;
}

// The whip rating of a puzzle: the longest whip that solving it needs when
// every round removes one target with a shortest whip there is (the first in
// candidate order), then places singles. 0 when singles solve it; -1 when
// whips of at most max_len sets do not. Whips by the definition give the same
// rating in any order; a rule that asks for fresh left links may not.
inline int rating(const std::string& puzzle, const uint8_t* solution, int max_len, const Rules& rules = {}) {
  uint8_t values[81];
  Grid g = grid_of(puzzle, values);
  if (!apply_singles(g, values)) return -1;
  int worst = 0;
  for (;;) {
    bool open = false;
    for (int cell = 0; cell < 81; cell++) open = open || g.cells[cell];
    if (!open) return worst;
    const Finder f(g, rules);
    int found = 0;
    for (int n = 1; n <= max_len && !found; n++) {
      for (int cand = 0; cand < 729 && !found; cand++) {
        if (!f.open(cand) || solution[cand / 9] == cand % 9 + 1) continue;
        if (f.has_whip(cand, n)) {
          g.cells[cand / 9] &= static_cast<uint16_t>(~(1u << (cand % 9)));
          found = n;
        }
      }
    }
    if (!found) return -1;
    worst = std::max(worst, found);
    if (!apply_singles(g, values)) return -1;
  }
}

}  // namespace whips
