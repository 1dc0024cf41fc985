// Candidate grids written as text, and finders that look for the shape of a
// single-digit pattern or of an almost locked set chain in the cube, for the
// class tests and the classifier's benchmark. They read only g_cube (and the
// puzzle files of VOREL_TEST_DATA_DIR, which the including program defines);
// nothing here calls the classifier or the engine's own set lists, so a
// pattern they find is what a player sees on the grid.
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/logic_oracle.h"

namespace patterns {

using oracle::Logic;
using oracle::members;
using oracle::sets_of;

// ---- Candidate grids as text -------------------------------------------------------
// 81 words separated by blanks, cells in reading order: "=5" a cell that holds
// the value 5, "279" a cell whose open candidates are 2, 7 and 9.

inline std::string grid_text() {
  std::string out;
  for (int cell = 0; cell < 81; cell++) {
    if (cell) out += ' ';
    std::string open;
    for (int d = 0; d < 9; d++) {
      const uint8_t b = g_cube[cell * 9 + d] & CUBE_STATE_MASK;
      if (b == CUBE_VALUE) {
        out += '=';
        out += static_cast<char>('1' + d);
      }
      if (b == CUBE_OPEN) open += static_cast<char>('1' + d);
    }
    out += open;
  }
  return out;
}

// Loads a grid written by grid_text and rebuilds the model; false when the
// text does not hold 81 cells.
inline bool load_grid_text(const std::string& text) {
  std::vector<std::string> words;
  std::string w;
  for (char ch : text + " ") {
    if (ch == ' ') {
      if (!w.empty()) words.push_back(w);
      w.clear();
    } else {
      w += ch;
    }
  }
  if (words.size() != 81) return false;
  for (int cell = 0; cell < 81; cell++) {
    const std::string& word = words[static_cast<size_t>(cell)];
    SUD[cell / 9][cell % 9] = 0;
    for (int d = 0; d < 9; d++) g_cube[cell * 9 + d] = CUBE_ELIMINATED;
    if (word[0] == '=') {
      const int d = word[1] - '1';
      g_cube[cell * 9 + d] = CUBE_VALUE;
      SUD[cell / 9][cell % 9] = static_cast<uint8_t>(d + 1);
    } else {
      for (char ch : word) g_cube[cell * 9 + (ch - '1')] = CUBE_OPEN;
    }
  }
  oracle::rebuild();
  return true;
}

// The puzzle on a line (counted from 1) of a data file; empty when missing.
inline std::string puzzle_on_line(const char* file, int line) {
  std::ifstream in(std::string(VOREL_TEST_DATA_DIR) + "/" + file);
  std::string text;
  for (int n = 1; std::getline(in, text); n++)
    if (n == line) return text.size() >= 81 ? text.substr(0, 81) : "";
  return "";
}

// The first puzzles of a data file (at most limit), each with its line number
// counted from 1; comment lines and short lines are skipped.
inline std::vector<std::pair<int, std::string>> numbered_puzzles(const char* file, size_t limit) {
  std::vector<std::pair<int, std::string>> out;
  std::ifstream in(std::string(VOREL_TEST_DATA_DIR) + "/" + file);
  std::string text;
  for (int n = 1; out.size() < limit && std::getline(in, text); n++)
    if (text.size() >= 81 && text[0] != '#') out.push_back({n, text.substr(0, 81)});
  return out;
}

// ---- Single-digit logic ---------------------------------------------------------------

enum : int { K_ROW = 1, K_COL = 2, K_BOX = 8 };  // kinds by bit 1 << (set / 81)

inline int kind_bit(int set) { return 1 << (set / 81); }
inline int count_kind(const std::vector<int>& sets, int kind) {
  return static_cast<int>(std::count_if(sets.begin(), sets.end(), [&](int s) { return kind_bit(s) == kind; }));
}
// The set holds the open candidate (digit sets and cells; no virtual set).
inline bool holds(int set, int cand) {
  if (set < 0 || set >= 324 || !(g_cube[cand] & CUBE_OPEN)) return false;
  const int r = cand / 81, c = (cand / 9) % 9, d = cand % 9;
  switch (set / 81) {
    case 0: return set == oracle::rset(r, d);
    case 1: return set == oracle::cset(c, d);
    case 2: return set == oracle::nset(r, c);
    default: return set == oracle::bset(r / 3 * 3 + c / 3, d);
  }
}

// A logic of one digit: base sets (truths), cover sets (links), and what it
// removes: the cover candidates outside the bases that every placement sees
// (external) and the base candidates that no placement holds (internal).
struct DigitLogic {
  int digit = -1;
  std::vector<int> bases, covers;
  std::vector<int> external, internal;
  Logic logic() const { return {bases, covers}; }
  // Base candidates held by the cover.
  int base_cands_in(int cover) const {
    int n = 0;
    for (int c : members(cover))
      for (int b : bases)
        if (holds(b, c)) n++;
    return n;
  }
  // Bases that have a candidate in the cover.
  int bases_in(int cover) const {
    int n = 0;
    for (int b : bases) {
      bool in = false;
      for (int c : members(b)) in = in || holds(cover, c);
      n += in;
    }
    return n;
  }
  bool is_base_cand(int c) const {
    for (int b : bases)
      if (holds(b, c)) return true;
    return false;
  }
  // Covers that hold the candidate.
  int covers_holding(int c) const {
    int n = 0;
    for (int s : covers) n += holds(s, c);
    return n;
  }
};

// The result of a single-digit logic: every way to take one candidate of each
// base so that no cover holds two of them.
inline void digit_result(DigitLogic& dl) {
  auto cover_mask = [&](int c) {
    uint32_t m = 0;
    for (size_t i = 0; i < dl.covers.size(); i++)
      if (holds(dl.covers[i], c)) m |= 1u << i;
    return m;
  };
  std::vector<std::vector<std::pair<int, uint32_t>>> choices;
  std::set<int> base_cands;
  for (int b : dl.bases) {
    std::vector<std::pair<int, uint32_t>> ch;
    for (int c : members(b)) {
      ch.push_back({c, cover_mask(c)});
      base_cands.insert(c);
    }
    choices.push_back(ch);
  }
  std::vector<std::pair<int, uint32_t>> outside;
  for (int s : dl.covers)
    for (int c : members(s))
      if (!base_cands.count(c) &&
          std::find_if(outside.begin(), outside.end(), [&](const auto& o) { return o.first == c; }) == outside.end())
        outside.push_back({c, cover_mask(c)});
  std::vector<bool> seen_always(outside.size(), true);
  std::set<int> in_some;
  std::vector<int> pick;
  bool any = false;
  std::function<void(size_t, uint32_t)> step = [&](size_t i, uint32_t used) {
    if (i == choices.size()) {
      any = true;
      in_some.insert(pick.begin(), pick.end());
      for (size_t k = 0; k < outside.size(); k++)
        if (!(outside[k].second & used)) seen_always[k] = false;
      return;
    }
    for (const auto& [c, m] : choices[i]) {
      if ((m & used) || std::find(pick.begin(), pick.end(), c) != pick.end()) continue;
      pick.push_back(c);
      step(i + 1, used | m);
      pick.pop_back();
    }
  };
  step(0, 0);
  dl.external.clear();
  dl.internal.clear();
  if (!any) return;
  for (size_t k = 0; k < outside.size(); k++)
    if (seen_always[k]) dl.external.push_back(outside[k].first);
  for (int c : base_cands)
    if (!in_some.count(c)) dl.internal.push_back(c);
}

// Calls f for every logic of digit d whose n bases (kinds of base_kinds, at
// least min_cands candidates each, no candidate shared) lie in n + extra
// covers (kinds of cover_kinds, no base among them): with exact every base
// candidate in exactly one cover, else in one or more. Only logic that
// removes something reaches f; the search ends when f returns true.
inline bool for_each_digit_logic(int n, int base_kinds, int cover_kinds, int extra, bool exact,
                                 const std::function<bool(DigitLogic&)>& f, int min_cands = 2) {
  for (int d = 0; d < 9; d++) {
    std::vector<int> sets;
    for (int kind : {0, 1, 3}) {
      if (!((base_kinds >> kind) & 1)) continue;
      for (int h = 0; h < 9; h++) {
        const int s = kind * 81 + h * 9 + d;
        if (static_cast<int>(members(s).size()) >= min_cands) sets.push_back(s);
      }
    }
    std::vector<int> bases;
    std::function<bool(size_t)> choose_bases = [&](size_t from) -> bool {
      if (static_cast<int>(bases.size()) == n) {
        std::vector<int> cands;
        for (int b : bases)
          for (int c : members(b)) cands.push_back(c);
        std::vector<int> covers;
        auto cover_sets = [&](int c) {
          std::vector<int> out;
          for (int s : sets_of(c))
            if (((cover_kinds >> (s / 81)) & 1) && s / 81 != 2 &&
                std::find(bases.begin(), bases.end(), s) == bases.end())
              out.push_back(s);
          return out;
        };
        // Covers beyond those that hold an uncovered candidate come in set
        // order, each after the one before.
        std::function<bool(int)> add_more = [&](int after) -> bool {
          if (static_cast<int>(covers.size()) == n + extra) {
            DigitLogic dl{d, bases, covers, {}, {}};
            digit_result(dl);
            if (dl.external.empty() && dl.internal.empty()) return false;
            return f(dl);
          }
          std::set<int> more;
          for (int c : cands)
            for (int s : cover_sets(c))
              if (s > after && std::find(covers.begin(), covers.end(), s) == covers.end()) more.insert(s);
          for (int s : more) {
            covers.push_back(s);
            if (add_more(s)) return true;
            covers.pop_back();
          }
          return false;
        };
        std::function<bool()> choose_covers = [&]() -> bool {
          int open = -1;
          for (int c : cands) {
            bool in = false;
            for (int s : covers) in = in || holds(s, c);
            if (!in) {
              open = c;
              break;
            }
          }
          if (open < 0) {
            if (static_cast<int>(covers.size()) < n + extra && exact) return false;
            return add_more(-1);
          }
          if (static_cast<int>(covers.size()) >= n + extra) return false;
          for (int s : cover_sets(open)) {
            if (std::find(covers.begin(), covers.end(), s) != covers.end()) continue;
            if (exact) {
              bool twice = false;
              for (int c : members(s))
                for (int t : covers)
                  twice = twice || (holds(t, c) && std::find(cands.begin(), cands.end(), c) != cands.end());
              if (twice) continue;
            }
            covers.push_back(s);
            if (choose_covers()) return true;
            covers.pop_back();
          }
          return false;
        };
        return choose_covers();
      }
      for (size_t i = from; i < sets.size(); i++) {
        bool shared = false;
        for (int b : bases)
          for (int c : members(sets[i])) shared = shared || holds(b, c);
        if (shared) continue;
        bases.push_back(sets[i]);
        if (choose_bases(i + 1)) return true;
        bases.pop_back();
      }
      return false;
    };
    if (choose_bases(0)) return true;
  }
  return false;
}

// The first logic the predicate accepts, as truths and links.
inline Logic first_digit_logic(int n, int base_kinds, int cover_kinds, int extra, bool exact,
                               const std::function<bool(const DigitLogic&)>& accept, int min_cands = 2) {
  Logic out;
  for_each_digit_logic(n, base_kinds, cover_kinds, extra, exact, [&](DigitLogic& dl) {
    if (!accept(dl)) return false;
    out = dl.logic();
    return true;
  }, min_cands);
  return out;
}

inline int most_cands(const std::vector<int>& sets) {
  size_t m = 0;
  for (int s : sets) m = std::max(m, members(s).size());
  return static_cast<int>(m);
}
inline bool all_two(const std::vector<int>& sets) {
  return std::all_of(sets.begin(), sets.end(), [](int s) { return members(s).size() == 2; });
}

// No k of the bases (k < n) lie in k covers of the cover kind: the fish is
// not a smaller fish with passengers.
inline bool no_smaller_fish(const DigitLogic& dl, int cover_kind) {
  const int n = static_cast<int>(dl.bases.size());
  for (int mask = 1; mask < (1 << n) - 1; mask++) {
    std::set<int> houses;
    int k = 0;
    for (int i = 0; i < n; i++) {
      if (!((mask >> i) & 1)) continue;
      k++;
      for (int c : members(dl.bases[static_cast<size_t>(i)])) {
        for (int s : sets_of(c))
          if (kind_bit(s) == cover_kind) houses.insert(s);
      }
    }
    if (static_cast<int>(houses.size()) <= k) return false;
  }
  return true;
}

// Some k of the covers hold every base candidate exactly once.
inline bool exact_subcover(const DigitLogic& dl, size_t k) {
  std::vector<int> base_cands;
  for (int b : dl.bases)
    for (int c : members(b)) base_cands.push_back(c);
  const size_t n = dl.covers.size();
  for (uint32_t mask = 0; mask < (1u << n); mask++) {
    if (static_cast<size_t>(__builtin_popcount(mask)) != k) continue;
    bool once = true;
    for (int c : base_cands) {
      int held = 0;
      for (size_t i = 0; i < n; i++) held += ((mask >> i) & 1) && holds(dl.covers[i], c);
      once = once && held == 1;
    }
    if (once) return true;
  }
  return false;
}

// ---- The single-digit shapes ------------------------------------------------------------

// n bases of one kind in n covers of another; from 3 bases on one base holds
// n candidates (not a continuous loop) and no smaller fish hides inside.
inline Logic find_basic_fish(int n, int base_kind, int cover_kind) {
  return first_digit_logic(n, base_kind, cover_kind, 0, true, [&](const DigitLogic& dl) {
    if (n >= 3 && most_cands(dl.bases) < n) return false;
    return no_smaller_fish(dl, cover_kind);
  });
}

// n rows in n columns (or columns in rows) and one box holding the fins:
// finned (the box also holds a candidate of a fish line, so it covers twice)
// or sashimi (the box holds only the fin line's candidates, at least two of
// them, none of a fish line). The eliminations lie in the fin box and a fish
// line. shape(dl, fin_line) may ask for more.
inline Logic find_finned(int line_kind, int n, bool finned,
                         const std::function<bool(const DigitLogic&, int)>& shape = nullptr) {
  const int cross = line_kind == K_ROW ? K_COL : K_ROW;
  return first_digit_logic(n, line_kind, cross | K_BOX, 1, !finned, [&](const DigitLogic& dl) {
    if (count_kind(dl.covers, cross) != n || count_kind(dl.covers, K_BOX) != 1) return false;
    const int box = *std::find_if(dl.covers.begin(), dl.covers.end(), [](int s) { return kind_bit(s) == K_BOX; });
    int fin_line = -1, fins = 0, doubles = 0;
    for (int b : dl.bases)
      for (int c : members(b)) {
        const bool in_box = holds(box, c);
        const bool in_line = dl.covers_holding(c) > (in_box ? 1 : 0);
        if (in_box && !in_line) {
          if (fin_line >= 0 && fin_line != b) return false;
          fin_line = b;
          fins++;
        }
        if (in_box && in_line) doubles++;
      }
    if (fins == 0) return false;
    if (finned ? doubles == 0 : doubles != 0) return false;
    if (!finned && members(fin_line).size() < 3) return false;
    for (int e : dl.external)
      if (!holds(box, e) || dl.covers_holding(e) != 2) return false;
    // The fins are needed (no n covers hold the bases), and only candidates
    // outside the bases go.
    if (exact_subcover(dl, static_cast<size_t>(n)) || !dl.internal.empty()) return false;
    return !dl.external.empty() && (!shape || shape(dl, fin_line));
  });
}
inline Logic find_finned_rows(int n, bool finned, const std::function<bool(const DigitLogic&, int)>& shape = nullptr) {
  return find_finned(K_ROW, n, finned, shape);
}

// Two bilocal bases joined by one cover that holds a candidate of each; the
// other two candidates each lie in one more cover, and those two share the
// elimination. kinds: the two bases' kinds.
inline Logic find_two_link_chain(int kind_a, int kind_b) {
  return first_digit_logic(2, kind_a | kind_b, K_ROW | K_COL | K_BOX, 1, true, [&](const DigitLogic& dl) {
    if (!all_two(dl.bases)) return false;
    if (kind_a == kind_b ? count_kind(dl.bases, kind_a) != 2
                         : (count_kind(dl.bases, kind_a) != 1 || count_kind(dl.bases, kind_b) != 1))
      return false;
    int joints = 0, ends = 0;
    for (int s : dl.covers) {
      if (dl.bases_in(s) == 2 && dl.base_cands_in(s) == 2) joints++;
      if (dl.base_cands_in(s) == 1) ends++;
    }
    return joints == 1 && ends == 2 && !dl.external.empty();
  });
}

// A skyscraper: two rows (or columns) of two candidates sharing one column
// (row); with dual ends each far end lies in its column and its box, and the
// logic removes a candidate on each side.
inline Logic find_skyscraper(int line_kind, bool dual) {
  const int cross = line_kind == K_ROW ? K_COL : K_ROW;
  if (!dual) {
    return first_digit_logic(2, line_kind, cross | K_BOX, 1, true, [&](const DigitLogic& dl) {
      if (!all_two(dl.bases)) return false;
      int shared = 0, ends = 0;
      for (int s : dl.covers) {
        if (kind_bit(s) == cross && dl.bases_in(s) == 2) shared++;
        if (dl.base_cands_in(s) == 1) ends++;
      }
      return shared == 1 && ends == 2;
    });
  }
  return first_digit_logic(2, line_kind, cross | K_BOX, 3, false, [&](const DigitLogic& dl) {
    if (!all_two(dl.bases)) return false;
    int shared = -1;
    for (int s : dl.covers)
      if (kind_bit(s) == cross && dl.bases_in(s) == 2 && dl.base_cands_in(s) == 2) shared = s;
    if (shared < 0 || dl.external.size() < 2) return false;
    // Each far end in two covers: its cross line and its box.
    for (int b : dl.bases)
      for (int c : members(b)) {
        if (holds(shared, c)) continue;
        if (dl.covers_holding(c) != 2) return false;
      }
    return true;
  });
}

// An empty rectangle: a box whose candidates (three or more) lie in one row
// and one column of the box, and a line of two candidates; the covers are
// that row, that column and one more. filled: the box holds the candidate
// where that row and column cross (both covers hold it).
inline Logic find_empty_rectangle(bool filled) {
  return first_digit_logic(2, K_BOX | K_ROW | K_COL, K_ROW | K_COL | K_BOX, 1, false, [&](const DigitLogic& dl) {
    if (count_kind(dl.bases, K_BOX) != 1) return false;
    const int box = kind_bit(dl.bases[0]) == K_BOX ? dl.bases[0] : dl.bases[1];
    const int line = box == dl.bases[0] ? dl.bases[1] : dl.bases[0];
    const std::vector<int> m = members(box);
    if (m.size() < 3 || members(line).size() != 2) return false;
    std::set<int> rows, cols;
    for (int c : m) rows.insert(c / 81), cols.insert((c / 9) % 9);
    if (rows.size() < 2 || cols.size() < 2) return false;
    // One row and one column of the box hold every candidate.
    for (int r : rows)
      for (int col : cols) {
        bool cross = std::all_of(m.begin(), m.end(), [&](int c) { return c / 81 == r || (c / 9) % 9 == col; });
        if (!cross) continue;
        if (filled != holds(box, oracle::cand(r, col, dl.digit))) continue;
        const int rs = oracle::rset(r, dl.digit), cs = oracle::cset(col, dl.digit);
        if (std::find(dl.covers.begin(), dl.covers.end(), rs) == dl.covers.end()) continue;
        if (std::find(dl.covers.begin(), dl.covers.end(), cs) == dl.covers.end()) continue;
        return !dl.external.empty();
      }
    return false;
  });
}

// An X-chain of k bilocal bases (not three boxes): k - 1 covers each join two
// bases, and the two end covers share the elimination.
inline Logic find_x_chain(int k) {
  return first_digit_logic(k, K_ROW | K_COL | K_BOX, K_ROW | K_COL | K_BOX, 1, true, [&](const DigitLogic& dl) {
    if (!all_two(dl.bases) || count_kind(dl.bases, K_BOX) == k) return false;
    int joints = 0, ends = 0;
    for (int s : dl.covers) {
      if (dl.bases_in(s) == 2 && dl.base_cands_in(s) == 2) joints++;
      else if (dl.base_cands_in(s) == 1) ends++;
    }
    if (joints != k - 1 || ends != 2 || dl.external.empty()) return false;
    // The joints link every base: a path.
    std::vector<int> reached = {dl.bases[0]};
    for (size_t i = 0; i < reached.size(); i++)
      for (int s : dl.covers) {
        if (dl.bases_in(s) != 2) continue;
        bool has = false;
        for (int c : members(reached[i])) has = has || holds(s, c);
        if (!has) continue;
        for (int b : dl.bases) {
          bool in = false;
          for (int c : members(b)) in = in || holds(s, c);
          if (in && std::find(reached.begin(), reached.end(), b) == reached.end()) reached.push_back(b);
        }
      }
    return static_cast<int>(reached.size()) == k;
  });
}

// A continuous loop of n bilocal bases: n covers, each joining two bases.
inline Logic find_x_loop(int n) {
  return first_digit_logic(n, K_ROW | K_COL | K_BOX, K_ROW | K_COL | K_BOX, 0, true, [&](const DigitLogic& dl) {
    if (!all_two(dl.bases)) return false;
    for (int s : dl.covers)
      if (dl.bases_in(s) != 2 || dl.base_cands_in(s) != 2) return false;
    return !dl.external.empty();
  });
}

// A fish of mixed kinds (rank 0). franken: rows with columns and boxes as
// covers, or rows and boxes as bases with columns as covers (or the same with
// rows and columns swapped); otherwise a mutant: rows and columns among the
// bases. One base holds three candidates or more (no continuous loop).
inline Logic find_mixed_fish(int n, bool franken) {
  const int kinds = K_ROW | K_COL | K_BOX;
  return first_digit_logic(n, kinds, kinds, 0, true, [&](const DigitLogic& dl) {
    if (most_cands(dl.bases) < 3) return false;
    const int bR = count_kind(dl.bases, K_ROW), bC = count_kind(dl.bases, K_COL), bB = count_kind(dl.bases, K_BOX);
    const int cR = count_kind(dl.covers, K_ROW), cC = count_kind(dl.covers, K_COL), cB = count_kind(dl.covers, K_BOX);
    if (franken) {
      const bool rows = (bR == n && cC > 0 && cB > 0 && cC + cB == n) || (bR > 0 && bB > 0 && bR + bB == n && cC == n);
      const bool cols = (bC == n && cR > 0 && cB > 0 && cR + cB == n) || (bC > 0 && bB > 0 && bC + bB == n && cR == n);
      return (rows || cols) && bB < 2;
    }
    return bR > 0 && bC > 0;
  }, 2);
}

// A kraken X-wing on rows: two rows in two columns, one of them with a single
// fin; a bilocal base of which one candidate shares a cover with the fin and
// the other one a cover with the eliminated candidate of a fish column. Each
// elimination lies in exactly two covers, one joining two bases and one not.
inline Logic find_kraken_x_wing_rows() {
  const int kinds = K_ROW | K_COL | K_BOX;
  return first_digit_logic(3, kinds, kinds, 1, true, [&](const DigitLogic& dl) {
    if (count_kind(dl.bases, K_ROW) < 2) return false;
    for (int a : dl.bases)
      for (int b : dl.bases) {
        if (a == b || kind_bit(a) != K_ROW || kind_bit(b) != K_ROW) continue;
        const std::vector<int> ma = members(a), mb = members(b);
        if (ma.size() != 2 || mb.size() != 3) continue;
        std::set<int> cols_a;
        for (int c : ma) cols_a.insert((c / 9) % 9);
        int in_cols = 0;
        for (int c : mb) in_cols += cols_a.count((c / 9) % 9) > 0;
        if (in_cols != 2) continue;
        const int s = dl.bases[0] != a && dl.bases[0] != b ? dl.bases[0] : dl.bases[1] != a && dl.bases[1] != b ? dl.bases[1] : dl.bases[2];
        if (members(s).size() != 2) continue;
        for (int col : cols_a)
          if (std::find(dl.covers.begin(), dl.covers.end(), oracle::cset(col, dl.digit)) == dl.covers.end()) return false;
        if (dl.external.empty() || dl.external.size() > 3) return false;
        for (int e : dl.external) {
          std::vector<int> in;
          for (int c : dl.covers)
            if (holds(c, e)) in.push_back(c);
          if (in.size() != 2) return false;
          if ((dl.bases_in(in[0]) >= 2) == (dl.bases_in(in[1]) >= 2)) return false;
          if (!cols_a.count((e / 9) % 9)) return false;
        }
        return true;
      }
    return false;
  });
}

// Three bilocal bases in five covers (an exact cover), with an elimination
// that three covers hold.
inline Logic find_rank2_three_way() {
  const int kinds = K_ROW | K_COL | K_BOX;
  return first_digit_logic(3, kinds, kinds, 2, true, [&](const DigitLogic& dl) {
    if (!all_two(dl.bases)) return false;
    for (int e : dl.external)
      if (dl.covers_holding(e) == 3) return true;
    return false;
  });
}

// Seven or more rows of one digit whose candidates n + 1 columns and boxes
// cover exactly, with one more cover through a base candidate (which holds it
// again), and an elimination.
inline Logic find_all_rows_pattern(int n) {
  Logic out;
  for_each_digit_logic(n, K_ROW, K_COL | K_BOX, 1, true, [&](DigitLogic& exact) {
    std::set<int> more;
    for (int b : exact.bases)
      for (int c : members(b))
        for (int s : sets_of(c))
          if ((kind_bit(s) == K_COL || kind_bit(s) == K_BOX) &&
              std::find(exact.covers.begin(), exact.covers.end(), s) == exact.covers.end())
            more.insert(s);
    for (int s : more) {
      DigitLogic dl = exact;
      dl.covers.push_back(s);
      digit_result(dl);
      if (dl.external.empty()) continue;
      out = dl.logic();
      return true;
    }
    return false;
  });
  return out;
}

// Seven digit sets of one digit, among them a box whose candidates lie in one
// row and that row, which holds candidates outside the box; links are the
// columns through their candidates.
inline Logic find_overlapping_digit_truths(int n) {
  for (int d = 0; d < 9; d++)
    for (int b = 0; b < 9; b++) {
      const std::vector<int> m = members(oracle::bset(b, d));
      if (m.size() < 2) continue;
      const int r = m[0] / 81;
      if (!std::all_of(m.begin(), m.end(), [&](int c) { return c / 81 == r; })) continue;
      if (members(oracle::rset(r, d)).size() <= m.size()) continue;
      std::vector<int> truths = {oracle::bset(b, d), oracle::rset(r, d)};
      for (int k = 0; k < 9 && static_cast<int>(truths.size()) < n; k++)
        if (k != r && members(oracle::rset(k, d)).size() >= 2) truths.push_back(oracle::rset(k, d));
      for (int k = 0; k < 9 && static_cast<int>(truths.size()) < n; k++)
        if (members(oracle::cset(k, d)).size() >= 2) truths.push_back(oracle::cset(k, d));
      if (static_cast<int>(truths.size()) < n) continue;
      std::set<int> links;
      for (int t : truths)
        for (int c : members(t)) {
          const int cs = oracle::cset((c / 9) % 9, d);
          if (std::find(truths.begin(), truths.end(), cs) == truths.end()) links.insert(cs);
        }
      return {truths, {links.begin(), links.end()}};
    }
  return {};
}

}  // namespace patterns

namespace patterns {

// ---- Almost locked sets ----------------------------------------------------------------
// An ALS here is n cells of one house (n from 1 to 4) whose open candidates
// span n + 1 digits, each cell with 2 to 7 candidates, with no locked subset
// among its cells; a one-cell ALS is a bivalue cell.

struct Als {
  std::vector<int> cells;  // row * 9 + column
  int digits = 0;          // bit d: digit d + 1
};

inline int cell_digits(int cell) {
  int m = 0;
  for (int d = 0; d < 9; d++)
    if (g_cube[cell * 9 + d] & CUBE_OPEN) m |= 1 << d;
  return m;
}

// The cells' candidates of digit d.
inline std::vector<int> als_cands(const Als& a, int d) {
  std::vector<int> out;
  for (int cell : a.cells)
    if (g_cube[cell * 9 + d] & CUBE_OPEN) out.push_back(cell * 9 + d);
  return out;
}

// Every ALS of up to max_cells cells, in house order (rows, columns, boxes),
// a set of cells listed once.
inline std::vector<Als> all_als(int max_cells) {
  std::vector<Als> out;
  std::set<std::vector<int>> seen;
  for (int kind = 0; kind < 3; kind++)
    for (int h = 0; h < 9; h++) {
      std::vector<int> cells;
      for (int k = 0; k < 9; k++) {
        const int cell = kind == 0 ? h * 9 + k : kind == 1 ? k * 9 + h : (h / 3 * 3 + k / 3) * 9 + h % 3 * 3 + k % 3;
        const int n = __builtin_popcount(cell_digits(cell));
        if (n >= 2 && n <= 7) cells.push_back(cell);
      }
      const int m = static_cast<int>(cells.size());
      for (int mask = 1; mask < (1 << m); mask++) {
        const int size = __builtin_popcount(mask);
        if (size > max_cells) continue;
        Als a;
        for (int i = 0; i < m; i++)
          if ((mask >> i) & 1) {
            a.cells.push_back(cells[static_cast<size_t>(i)]);
            a.digits |= cell_digits(cells[static_cast<size_t>(i)]);
          }
        if (__builtin_popcount(a.digits) != size + 1) continue;
        bool locked = false;
        for (int sub = mask & (mask - 1); sub && !locked; sub = (sub - 1) & mask) {
          int digits = 0;
          for (int i = 0; i < m; i++)
            if ((sub >> i) & 1) digits |= cell_digits(cells[static_cast<size_t>(i)]);
          locked = __builtin_popcount(digits) == __builtin_popcount(sub);
        }
        std::sort(a.cells.begin(), a.cells.end());
        if (!locked && seen.insert(a.cells).second) out.push_back(a);
      }
    }
  return out;
}

// A digit set (row, column or box set of digit d) that holds every one of
// the candidates and, when extra >= 0, the candidate extra too; -1 when none.
inline int common_digit_set(const std::vector<int>& cands, int extra = -1) {
  if (cands.empty()) return -1;
  const std::vector<int> first = sets_of(cands[0]);
  for (int k : {0, 1, 3}) {
    const int s = first[static_cast<size_t>(k)];
    bool all = extra < 0 || holds(s, extra);
    for (int c : cands) all = all && holds(s, c);
    if (all) return s;
  }
  return -1;
}

inline bool shares_cell(const Als& a, const Als& b) {
  for (int x : a.cells)
    for (int y : b.cells)
      if (x == y) return true;
  return false;
}

// The logic removes the candidate, every truth candidate lies in exactly one
// link, and the truths have no candidate in common.
inline bool removes_exactly(const Logic& lg, int e) {
  std::vector<int> truth_cands;
  for (int t : lg.truths)
    for (int c : members(t)) {
      if (std::find(truth_cands.begin(), truth_cands.end(), c) != truth_cands.end()) return false;
      truth_cands.push_back(c);
    }
  for (int c : truth_cands) {
    int held = 0;
    for (int l : lg.links) held += holds(l, c);
    if (held != 1) return false;
  }
  const oracle::Result r = oracle::result_of(lg, oracle::perms(lg));
  return r.external.count(e) > 0;
}

// The links of a chain of ALS: per ALS and digit the set that holds its
// candidates of the digit, a link given for (ALS, digit) in `given` taking
// precedence; -1 when some digit has no such set.
inline std::vector<int> als_links(const std::vector<Als>& chain, const std::map<std::pair<int, int>, int>& given) {
  std::set<int> links;
  for (size_t i = 0; i < chain.size(); i++)
    for (int d = 0; d < 9; d++) {
      if (!((chain[i].digits >> d) & 1)) continue;
      auto it = given.find({static_cast<int>(i), d});
      const int s = it != given.end() ? it->second : common_digit_set(als_cands(chain[i], d));
      if (s < 0) return {};
      links.insert(s);
    }
  return {links.begin(), links.end()};
}

// The fewest parts the cells split into, each part an ALS (of one house, up
// to 6 cells) or a single cell; with `single`, only the splits that take at
// least one single cell. A split into no more parts than a chain's ALS reads
// the same cells as a chain no longer, or as ALS and cells.
inline int fewest_parts(const std::vector<int>& cells, bool single) {
  const int n = static_cast<int>(cells.size());
  if (n > 16) return n;
  std::vector<int> als_masks;
  for (const Als& a : all_als(6)) {
    int mask = 0;
    for (int cell : a.cells) {
      const auto at = std::find(cells.begin(), cells.end(), cell);
      if (at == cells.end()) {
        mask = -1;
        break;
      }
      mask |= 1 << (at - cells.begin());
    }
    if (mask > 0) als_masks.push_back(mask);
  }
  // best[used][mask]: fewest parts of the cells of mask, used = 1 when a
  // single cell is among them.
  const size_t full = static_cast<size_t>(1) << n;
  std::vector<int> best[2] = {std::vector<int>(full, n + 1), std::vector<int>(full, n + 1)};
  best[0][0] = 0;
  for (size_t done = 0; done + 1 < full; done++)  // every split that leaves a cell out
    for (int used = 0; used < 2; used++) {
      const int parts = best[used][done];
      if (parts > n) continue;
      const int first = __builtin_ctz(static_cast<unsigned>(~done));  // the first cell not yet in a part
      auto take = [&](int m, int now_used) {
        int& to = best[now_used][done | static_cast<size_t>(m)];
        to = std::min(to, parts + 1);
      };
      take(1 << first, 1);
      for (int m : als_masks)
        if ((static_cast<size_t>(m) & done) == 0 && ((m >> first) & 1)) take(m, used);
    }
  return single ? best[1][full - 1] : std::min(best[0][full - 1], best[1][full - 1]);
}

// A chain of k ALS (sizes in [min_cells, max_cells], the last one allowed
// down to last_min cells): neighbours share a restricted common digit (every
// candidate of it in both lies in one set), a middle ALS meets its two
// neighbours through different digits, and a digit z of both ends (other than
// their chain digits) sees an eliminated candidate through one set at each
// end. Truths are the cells, links the sets of each digit. With `shortest`,
// the cells split into no fewer parts (ALS or cells) than k, and every split
// into k parts is one of ALS only.
inline Logic find_als_chain(int k, int min_cells, int max_cells, int last_min = -1, bool shortest = false) {
  if (last_min < 0) last_min = min_cells;
  const std::vector<Als> list = all_als(max_cells);
  std::vector<size_t> pick;
  std::vector<int> rcc;  // chain digit between pick[i] and pick[i + 1]
  std::vector<std::pair<int, int>> rcc_sets;
  Logic found;
  std::function<bool()> extend = [&]() -> bool {
    const size_t n = pick.size();
    if (static_cast<int>(n) == k) {
      const Als& first = list[pick[0]];
      const Als& last = list[pick[n - 1]];
      for (int z = 0; z < 9; z++) {
        if (!((first.digits >> z) & 1) || !((last.digits >> z) & 1)) continue;
        if (z == rcc[0] || z == rcc[n - 2]) continue;
        const std::vector<int> za = als_cands(first, z), zb = als_cands(last, z);
        for (int e = z; e < NCANDS; e += 9) {
          if (!(g_cube[e] & CUBE_OPEN)) continue;
          bool inside = false;
          for (size_t i : pick)
            for (int cell : list[i].cells) inside = inside || cell == e / 9;
          if (inside) continue;
          const int la = common_digit_set(za, e), lb = common_digit_set(zb, e);
          if (la < 0 || lb < 0 || la == lb) continue;
          std::vector<Als> chain;
          for (size_t i : pick) chain.push_back(list[i]);
          std::map<std::pair<int, int>, int> given;
          for (size_t i = 0; i + 1 < n; i++) {
            given[{static_cast<int>(i), rcc[i]}] = rcc_sets[i].first;
            given[{static_cast<int>(i + 1), rcc[i]}] = rcc_sets[i].first;
          }
          given[{0, z}] = la;
          given[{static_cast<int>(n - 1), z}] = lb;
          Logic lg;
          for (const Als& a : chain)
            for (int cell : a.cells) lg.truths.push_back(oracle::nset(cell / 9, cell % 9));
          lg.links = als_links(chain, given);
          if (lg.links.empty() || !removes_exactly(lg, e)) continue;
          if (shortest) {
            std::vector<int> cells;
            for (const Als& a : chain) cells.insert(cells.end(), a.cells.begin(), a.cells.end());
            if (fewest_parts(cells, false) < k || fewest_parts(cells, true) <= k) continue;
          }
          found = lg;
          return true;
        }
      }
      return false;
    }
    for (size_t i = 0; i < list.size(); i++) {
      const Als& a = list[i];
      const int size = static_cast<int>(a.cells.size());
      const int least = static_cast<int>(n) == k - 1 ? last_min : min_cells;
      if (size < least || size > max_cells) continue;
      bool clash = false;
      for (size_t j : pick) clash = clash || j == i || shares_cell(list[j], a);
      if (clash) continue;
      if (n == 0) {
        pick.push_back(i);
        if (extend()) return true;
        pick.pop_back();
        continue;
      }
      const Als& prev = list[pick[n - 1]];
      for (int x = 0; x < 9; x++) {
        if (!((prev.digits >> x) & 1) || !((a.digits >> x) & 1)) continue;
        if (n >= 2 && rcc[n - 2] == x) continue;
        std::vector<int> both = als_cands(prev, x);
        for (int c : als_cands(a, x)) both.push_back(c);
        const int s = common_digit_set(both);
        if (s < 0) continue;
        pick.push_back(i);
        rcc.push_back(x);
        rcc_sets.push_back({s, x});
        if (extend()) return true;
        pick.pop_back();
        rcc.pop_back();
        rcc_sets.pop_back();
      }
    }
    return false;
  };
  extend();
  return found;
}

// A death blossom: a stem cell of m candidates and m ALS (two cells or
// more), each holding the stem's digit p in cells that one set shares with
// the stem's p, all holding a digit z that the stem lacks and that sees an
// eliminated candidate through one set per ALS.
inline Logic find_death_blossom(int m) {
  const std::vector<Als> list = all_als(3);
  for (int stem = 0; stem < 81; stem++) {
    const int sd = cell_digits(stem);
    if (__builtin_popcount(sd) != m) continue;
    std::vector<int> digits;
    for (int d = 0; d < 9; d++)
      if ((sd >> d) & 1) digits.push_back(d);
    for (int z = 0; z < 9; z++) {
      if ((sd >> z) & 1) continue;
      // The petals of each stem digit.
      std::vector<std::vector<std::pair<size_t, int>>> petals(digits.size());
      for (size_t k = 0; k < digits.size(); k++)
        for (size_t i = 0; i < list.size(); i++) {
          const Als& a = list[i];
          if (a.cells.size() < 2 || !((a.digits >> digits[k]) & 1) || !((a.digits >> z) & 1)) continue;
          if (std::find(a.cells.begin(), a.cells.end(), stem) != a.cells.end()) continue;
          const int s = common_digit_set(als_cands(a, digits[k]), stem * 9 + digits[k]);
          if (s >= 0) petals[k].push_back({i, s});
        }
      std::vector<size_t> choice(digits.size(), 0);
      std::function<Logic(size_t)> choose = [&](size_t k) -> Logic {
        if (k == digits.size()) {
          for (int e = z; e < NCANDS; e += 9) {
            if (!(g_cube[e] & CUBE_OPEN) || e / 9 == stem) continue;
            std::vector<Als> chain;
            std::map<std::pair<int, int>, int> given;
            Logic lg{{oracle::nset(stem / 9, stem % 9)}, {}};
            bool ok = true;
            for (size_t j = 0; j < digits.size() && ok; j++) {
              const auto& [i, s] = petals[j][choice[j]];
              for (int cell : list[i].cells) ok = ok && cell != e / 9;
              const int lz = common_digit_set(als_cands(list[i], z), e);
              ok = ok && lz >= 0;
              given[{static_cast<int>(j), digits[j]}] = s;
              given[{static_cast<int>(j), z}] = lz;
              chain.push_back(list[i]);
              for (int cell : list[i].cells) lg.truths.push_back(oracle::nset(cell / 9, cell % 9));
            }
            if (!ok) continue;
            lg.links = als_links(chain, given);
            if (lg.links.empty() || !removes_exactly(lg, e)) continue;
            return lg;
          }
          return {};
        }
        for (size_t c = 0; c < petals[k].size(); c++) {
          bool clash = false;
          for (size_t j = 0; j < k; j++) clash = clash || shares_cell(list[petals[j][choice[j]].first], list[petals[k][c].first]);
          if (clash) continue;
          choice[k] = c;
          Logic lg = choose(k + 1);
          if (!lg.truths.empty()) return lg;
        }
        return {};
      };
      Logic lg = choose(0);
      if (!lg.truths.empty()) return lg;
    }
  }
  return {};
}

// An ALS and a strong link of one digit x: one end of the link shares a set
// with the ALS's x, the other end's cell holds the ALS's digit z, which sees
// the ALS's z through one set. Truths: the ALS's cells and the link's set.
inline Logic find_one_als_chain() {
  const std::vector<Als> list = all_als(3);
  for (const Als& a : list) {
    if (a.cells.size() < 2) continue;
    for (int x = 0; x < 9; x++) {
      if (!((a.digits >> x) & 1)) continue;
      for (int kind : {0, 1, 3})
        for (int h = 0; h < 9; h++) {
          const int strong = kind * 81 + h * 9 + x;
          const std::vector<int> m = members(strong);
          if (m.size() != 2) continue;
          bool inside = false;
          for (int c : m) inside = inside || std::find(a.cells.begin(), a.cells.end(), c / 9) != a.cells.end();
          if (inside) continue;
          for (int end = 0; end < 2; end++) {
            const int near = m[static_cast<size_t>(end)], far = m[static_cast<size_t>(1 - end)];
            const int lx = common_digit_set(als_cands(a, x), near);
            if (lx < 0 || lx == strong) continue;
            for (int z = 0; z < 9; z++) {
              if (z == x || !((a.digits >> z) & 1)) continue;
              const int e = far / 9 * 9 + z;
              if (!(g_cube[e] & CUBE_OPEN)) continue;
              const int lz = common_digit_set(als_cands(a, z), e);
              if (lz < 0) continue;
              Logic lg;
              for (int cell : a.cells) lg.truths.push_back(oracle::nset(cell / 9, cell % 9));
              lg.truths.push_back(strong);
              std::map<std::pair<int, int>, int> given = {{{0, x}, lx}, {{0, z}, lz}};
              lg.links = als_links({a}, given);
              if (lg.links.empty()) continue;
              lg.links.push_back(oracle::nset(far / 81, (far / 9) % 9));
              if (removes_exactly(lg, e)) return lg;
            }
          }
        }
    }
  }
  return {};
}

// An almost hidden pair of a row (digits x and y in three cells) and a
// bivalue cell outside the row: four links, among the three cells and the
// sets that join a candidate of the cell with a candidate of the pair or with
// an eliminated candidate, cover every truth candidate once (rank 1) and
// remove a candidate. Truths: the two digit sets and the cell.
inline Logic find_one_ahs_chain() {
  for (int r = 0; r < 9; r++)
    for (int x = 0; x < 9; x++)
      for (int y = x + 1; y < 9; y++) {
        const std::vector<int> mx = members(oracle::rset(r, x)), my = members(oracle::rset(r, y));
        if (mx.size() < 2 || my.size() < 2) continue;
        std::set<int> cells;
        for (int c : mx) cells.insert(c / 9);
        for (int c : my) cells.insert(c / 9);
        if (cells.size() != 3) continue;
        std::vector<int> ahs = mx;
        ahs.insert(ahs.end(), my.begin(), my.end());
        for (int q = 0; q < 81; q++) {
          if (q / 9 == r || __builtin_popcount(cell_digits(q)) != 2) continue;
          const std::vector<int> qc = members(oracle::nset(q / 9, q % 9));
          std::set<int> pool;
          for (int c : cells) pool.insert(oracle::nset(c / 9, c % 9));
          for (int t : qc) {
            for (int a : ahs) {
              const int s = common_digit_set({a}, t);
              if (s >= 0) pool.insert(s);
            }
            for (int c : cells) {
              const int e = c * 9 + t % 9;
              if (t % 9 == x || t % 9 == y || !(g_cube[e] & CUBE_OPEN)) continue;
              const int s = common_digit_set({t}, e);
              if (s >= 0) pool.insert(s);
            }
          }
          const std::vector<int> links(pool.begin(), pool.end());
          const int n = static_cast<int>(links.size());
          if (n < 4 || n > 12) continue;
          for (int mask = 0; mask < (1 << n); mask++) {
            if (__builtin_popcount(mask) != 4) continue;
            Logic lg{{oracle::rset(r, x), oracle::rset(r, y), oracle::nset(q / 9, q % 9)}, {}};
            for (int i = 0; i < n; i++)
              if ((mask >> i) & 1) lg.links.push_back(links[static_cast<size_t>(i)]);
            bool once = true;
            for (int t : lg.truths)
              for (int c : members(t)) {
                int held = 0;
                for (int l : lg.links) held += holds(l, c);
                once = once && held == 1;
              }
            if (!once) continue;
            const oracle::Result res = oracle::result_of(lg, oracle::perms(lg));
            if (!res.external.empty()) return lg;
          }
        }
      }
  return {};
}

}  // namespace patterns
