// Puzzle sets for the benchmarks: one puzzle a line, 81 characters, '.' or '0'
// for an empty cell, '#' comment lines.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace bench {

// True when VOREL_BENCH_SMOKE is set: the programs then run a few puzzles only.
bool smoke();
// Reads the named set from the data folder (falling back to the tests' copies);
// at most limit puzzles (0 = all; in a smoke pass at most 20). Empty when the
// file cannot be found.
std::vector<std::string> load_puzzles(const std::string& name, size_t limit = 0);

}  // namespace bench
