// Test support for the puzzle maker: a fixed seed through the time-stamp
// counter, and a solution counter of the tests' own that calls no engine
// function.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "engine/model/grid.h"
#include "platform/clock.h"

namespace maker_test {

using Digits = std::array<uint8_t, 81>;

// The time-stamp counter the maker seeds itself from: a reading of seed + 13
// gives the seed, the stopwatch's start stamp being 0 in a fresh engine and
// each reading costing 13 ticks.
inline std::atomic<uint64_t> g_tsc_reading{0};
inline uint64_t fixed_tsc() { return g_tsc_reading.load(); }
inline void seed_maker(uint32_t seed) {
  g_tsc_reading = static_cast<uint64_t>(seed) + 13;
  platform::set_tsc_source(fixed_tsc);
}

// The values of the cube, 0 for a cell without one.
inline Digits clues_of_cube() {
  Digits d{};
  for (int c = 0; c < NCANDS; c++)
    if ((g_cube[c] & CUBE_STATE_MASK) == CUBE_VALUE) d[c / 9] = static_cast<uint8_t>(c % 9 + 1);
  return d;
}

inline int clue_count(const Digits& d) {
  int n = 0;
  for (uint8_t v : d) n += v != 0;
  return n;
}

// Counts the solutions of a grid of digits up to limit: plain backtracking
// over the row, column and box masks, the empty cell with the fewest
// candidates first. A digit twice in a house gives 0.
class PlainCounter {
 public:
  int count(const Digits& grid, int limit, Digits* first = nullptr) {
    rows_ = {};
    cols_ = {};
    boxes_ = {};
    grid_ = grid;
    found_ = 0;
    limit_ = limit;
    first_ = first;
    for (int cell = 0; cell < 81; cell++) {
      const int d = grid_[cell];
      if (d == 0) continue;
      if (d > 9) return 0;
      const uint16_t bit = static_cast<uint16_t>(1u << (d - 1));
      const int r = cell / 9, c = cell % 9, b = (r / 3) * 3 + c / 3;
      if ((rows_[r] | cols_[c] | boxes_[b]) & bit) return 0;
      rows_[r] |= bit;
      cols_[c] |= bit;
      boxes_[b] |= bit;
    }
    search();
    return found_;
  }

 private:
  void search() {
    int best = -1, fewest = 10;
    uint16_t best_mask = 0;
    for (int cell = 0; cell < 81; cell++) {
      if (grid_[cell]) continue;
      const int r = cell / 9, c = cell % 9, b = (r / 3) * 3 + c / 3;
      const uint16_t mask = static_cast<uint16_t>(~(rows_[r] | cols_[c] | boxes_[b]) & 0x1ff);
      const int n = __builtin_popcount(mask);
      if (n < fewest) {
        fewest = n;
        best = cell;
        best_mask = mask;
        if (n == 0) return;
      }
    }
    if (best < 0) {
      if (found_ == 0 && first_ != nullptr) *first_ = grid_;
      found_++;
      return;
    }
    const int r = best / 9, c = best % 9, b = (r / 3) * 3 + c / 3;
    for (int d = 0; d < 9 && found_ < limit_; d++) {
      const uint16_t bit = static_cast<uint16_t>(1u << d);
      if (!(best_mask & bit)) continue;
      grid_[best] = static_cast<uint8_t>(d + 1);
      rows_[r] |= bit;
      cols_[c] |= bit;
      boxes_[b] |= bit;
      search();
      rows_[r] &= static_cast<uint16_t>(~bit);
      cols_[c] &= static_cast<uint16_t>(~bit);
      boxes_[b] &= static_cast<uint16_t>(~bit);
      grid_[best] = 0;
    }
  }

  std::array<uint16_t, 9> rows_{}, cols_{}, boxes_{};
  Digits grid_{};
  int found_ = 0;
  int limit_ = 2;
  Digits* first_ = nullptr;
};

inline int plain_count(const Digits& grid, int limit = 2) { return PlainCounter().count(grid, limit); }

inline Digits digits_of(const std::string& text) {
  Digits d{};
  for (int i = 0; i < 81 && i < static_cast<int>(text.size()); i++)
    d[i] = text[i] >= '1' && text[i] <= '9' ? static_cast<uint8_t>(text[i] - '0') : 0;
  return d;
}

}  // namespace maker_test
