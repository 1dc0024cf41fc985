// A logic of twelve truths on a real grid for the view benchmarks: the rows
// of one digit (six or more, each with two or more candidates), filled up to
// twelve with rows of other digits that have two candidates each, and the
// column sets through their candidates as links; the first puzzle that has
// such a digit gives it. It is made the only path of the edit
// buffer.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "bench/support/puzzles.h"
#include "support/logic_oracle.h"

namespace bench {

inline bool make_logic12() {
  for (const std::string& p : load_puzzles("solution_counts.txt", 200)) {
    oracle::load_puzzle(p);
    if (g_inode > MAX_CANS) continue;
    for (int d = 0; d < 9; d++) {
      std::vector<int> rows;
      for (int r = 0; r < 9; r++)
        if (oracle::cols_of(r, d).size() >= 2) rows.push_back(r);
      if (rows.size() < 6) continue;
      oracle::Logic lg;
      for (int r : rows) lg.truths.push_back(oracle::rset(r, d));
      for (int e = 0; e < 9 && lg.truths.size() < 12; e++)
        for (int r = 0; r < 9 && e != d && lg.truths.size() < 12; r++)
          if (oracle::cols_of(r, e).size() == 2) lg.truths.push_back(oracle::rset(r, e));
      if (lg.truths.size() < 12) continue;
      std::set<int> links;
      for (int t : lg.truths)
        for (int c : oracle::members(t)) links.insert(oracle::cset((c / 9) % 9, c % 9));
      lg.links.assign(links.begin(), links.end());
      oracle::make_path(lg);
      return true;
    }
  }
  return false;
}

}  // namespace bench
