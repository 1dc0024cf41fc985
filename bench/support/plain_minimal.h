// A plain minimal-puzzle generator of the benchmarks' own, the reference the
// puzzle maker's figures are measured against. It uses nothing of the
// engine: a random complete grid, then the clues taken away in random order
// while a bitmask backtracking counter (naked and hidden singles, the cell
// with the fewest candidates first) still finds exactly one solution. One
// pass over the clues leaves a minimal puzzle: a clue that could not go
// then cannot go later, when fewer clues are left.
#pragma once

#include <array>
#include <cstdint>
#include <utility>

namespace plain {

using Grid = std::array<uint8_t, 81>;

// xorshift64*: the generator's own random numbers.
struct Random {
  uint64_t s;
  explicit Random(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint32_t next() {
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    return static_cast<uint32_t>((s * 0x2545F4914F6CDD1Dull) >> 32);
  }
  uint32_t below(uint32_t n) { return next() % n; }
};

struct Tables {
  int8_t houses[27][9];  // rows, columns, boxes
  int8_t peers[81][20];
};

constexpr Tables make_tables() {
  Tables t{};
  for (int i = 0; i < 9; i++)
    for (int k = 0; k < 9; k++) {
      t.houses[i][k] = static_cast<int8_t>(i * 9 + k);
      t.houses[9 + i][k] = static_cast<int8_t>(k * 9 + i);
      t.houses[18 + i][k] = static_cast<int8_t>(((i / 3) * 3 + k / 3) * 9 + (i % 3) * 3 + k % 3);
    }
  for (int cell = 0; cell < 81; cell++) {
    int n = 0;
    const int r = cell / 9, c = cell % 9;
    for (int other = 0; other < 81; other++) {
      if (other == cell) continue;
      const int r2 = other / 9, c2 = other % 9;
      if (r2 == r || c2 == c || (r2 / 3 == r / 3 && c2 / 3 == c / 3)) t.peers[cell][n++] = static_cast<int8_t>(other);
    }
  }
  return t;
}

inline constexpr Tables kTables = make_tables();

class Counter {
 public:
  // Solutions of the grid (0 empty) up to limit; with first, the first one
  // found. With random, the digits of a branch are tried in random order.
  int count(const Grid& grid, int limit, Grid* first = nullptr, Random* random = nullptr) {
    limit_ = limit;
    found_ = 0;
    first_ = first;
    random_ = random;
    State s;
    s.cand.fill(0x1ff);
    s.value.fill(0);
    for (int cell = 0; cell < 81; cell++)
      if (grid[cell] && !assign(s, cell, grid[cell] - 1)) return 0;
    search(s);
    return found_;
  }
  long tests = 0;  // counts made

 private:
  struct State {
    std::array<uint16_t, 81> cand;
    std::array<uint8_t, 81> value;  // digit 1..9, 0 empty
  };

  static bool assign(State& s, int cell, int d) {
    const uint16_t bit = static_cast<uint16_t>(1u << d);
    if (s.value[cell] || !(s.cand[cell] & bit)) return false;
    s.value[cell] = static_cast<uint8_t>(d + 1);
    s.cand[cell] = bit;
    for (int8_t p : kTables.peers[cell]) {
      if (s.value[p]) continue;
      s.cand[p] &= static_cast<uint16_t>(~bit);
      if (s.cand[p] == 0) return false;
    }
    return true;
  }

  static bool propagate(State& s) {
    for (;;) {
      bool changed = false;
      for (int cell = 0; cell < 81; cell++) {
        if (s.value[cell]) continue;
        const uint16_t m = s.cand[cell];
        if ((m & (m - 1)) == 0) {
          if (!assign(s, cell, __builtin_ctz(m))) return false;
          changed = true;
        }
      }
      for (const auto& house : kTables.houses) {
        uint16_t once = 0, twice = 0, placed = 0;
        for (int8_t cell : house) {
          if (s.value[cell]) {
            placed |= static_cast<uint16_t>(1u << (s.value[cell] - 1));
          } else {
            twice |= once & s.cand[cell];
            once |= s.cand[cell];
          }
        }
        if ((once | placed) != 0x1ff) return false;  // a digit without a place
        uint16_t single = once & ~twice & ~placed;
        while (single) {
          const int d = __builtin_ctz(single);
          single &= static_cast<uint16_t>(single - 1);
          int at = -1;
          for (int8_t cell : house)
            if (!s.value[cell] && (s.cand[cell] >> d & 1)) at = cell;
          if (at < 0 || !assign(s, at, d)) return false;
          changed = true;
        }
      }
      if (!changed) return true;
    }
  }

  void search(State& s) {
    tests++;
    if (!propagate(s)) return;
    int best = -1, fewest = 10;
    for (int cell = 0; cell < 81; cell++) {
      if (s.value[cell]) continue;
      const int n = __builtin_popcount(s.cand[cell]);
      if (n < fewest) {
        fewest = n;
        best = cell;
      }
    }
    if (best < 0) {
      if (found_ == 0 && first_ != nullptr) *first_ = s.value;
      found_++;
      return;
    }
    int digits[9], n = 0;
    for (int d = 0; d < 9; d++)
      if (s.cand[best] >> d & 1) digits[n++] = d;
    if (random_ != nullptr)
      for (int i = n - 1; i > 0; i--) std::swap(digits[i], digits[random_->below(static_cast<uint32_t>(i + 1))]);
    for (int i = 0; i < n && found_ < limit_; i++) {
      State t = s;
      if (assign(t, best, digits[i])) search(t);
    }
  }

  int limit_ = 2;
  int found_ = 0;
  Grid* first_ = nullptr;
  Random* random_ = nullptr;
};

// One minimal puzzle from the seed; uniqueness tests made are added to *tests.
inline Grid minimal_puzzle(uint64_t seed, long* tests = nullptr) {
  Random random(seed);
  Counter counter;
  Grid grid{};
  counter.count(Grid{}, 1, &grid, &random);
  int order[81];
  for (int i = 0; i < 81; i++) order[i] = i;
  for (int i = 80; i > 0; i--) std::swap(order[i], order[random.below(static_cast<uint32_t>(i + 1))]);
  Grid puzzle = grid;
  long made = 0;
  for (int cell : order) {
    const uint8_t d = puzzle[cell];
    puzzle[cell] = 0;
    made++;
    if (counter.count(puzzle, 2) != 1) puzzle[cell] = d;
  }
  if (tests != nullptr) *tests += made;
  return puzzle;
}

}  // namespace plain
