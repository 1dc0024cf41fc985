// Fuzz target: a puzzle set as the benchmarks read it, and the set-up they run
// on each puzzle: the solution count of the backtracking benchmark, the
// candidate grid and model of the logic benchmarks, and the solution the chain
// benchmarks compare with. Besides memory safety and defined behaviour it
// checks that the two solution searches agree and that a solution found fits
// the givens and the rules.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/puzzles.h"
#include "engine/model/backtrack.h"
#include "engine/model/grid_eval.h"
#include "engine/model/protocol.h"
#include "support/logic_oracle.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr size_t kMaxPuzzles = 8;

bool fits(const std::string& text, const std::vector<uint8_t>& solution) {
  if (solution.size() != 81) return false;
  for (int c = 0; c < 81; c++) {
    if (solution[c] < 1 || solution[c] > 9) return false;
    if (text[c] >= '1' && text[c] <= '9' && solution[c] != text[c] - '0') return false;
  }
  for (int u = 0; u < 9; u++) {
    int row = 0, col = 0, box = 0;
    for (int k = 0; k < 9; k++) {
      row |= 1 << solution[u * 9 + k];
      col |= 1 << solution[k * 9 + u];
      box |= 1 << solution[(u / 3 * 3 + k / 3) * 9 + u % 3 * 3 + k % 3];
    }
    if (row != 0x3fe || col != 0x3fe || box != 0x3fe) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::start_engine();
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  const std::vector<std::string> puzzles = bench::parse_puzzles(in, kMaxPuzzles);
  fuzz::check(puzzles.size() <= kMaxPuzzles, "more puzzles than asked for");
  for (const std::string& text : puzzles) {
    fuzz::check(text.size() == 81, "a puzzle of the wrong length");
    uint8_t digits[81];
    for (int c = 0; c < 81; c++) digits[c] = text[c] >= '1' && text[c] <= '9' ? static_cast<uint8_t>(text[c] - '0') : 0;
    g_stop = 1;
    const int count = count_solutions81(2, digits);
    oracle::load_puzzle(text);
    const std::vector<uint8_t> solution = oracle::solution_of(text);
    if (count != BT_COUNT_UNKNOWN)
      fuzz::check((count == 1) == !solution.empty(), "the two solution searches disagree");
    if (!solution.empty()) fuzz::check(fits(text, solution), "a solution that breaks the givens or the rules");
  }
  return 0;
}
