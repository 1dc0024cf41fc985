// Puzzle sets for the benchmarks: one puzzle a line, 81 characters, '.' or '0'
// for an empty cell, '#' comment lines.
#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

namespace bench {

// True when VOREL_BENCH_SMOKE is set: the programs then run a few puzzles only.
bool smoke();
// True when VOREL_BENCH_FULL is set: the programs that sample a set take all of it.
bool full();
// Reads the named set from the data folder (falling back to the tests' copies);
// at most limit puzzles (0 = all; in a smoke pass at most 20). Empty when the
// file cannot be found.
std::vector<std::string> load_puzzles(const std::string& name, size_t limit = 0);
// The whole set with VOREL_BENCH_FULL, else `count` puzzles spread evenly over
// it (the first, then every n-th); 20 in a smoke pass. Empty when the file
// cannot be found.
std::vector<std::string> load_sample(const std::string& name, size_t count);
// The puzzles of one such text: the first 81 characters of every line that is
// no comment and holds at least 81; at most limit of them (0 = all).
std::vector<std::string> parse_puzzles(std::istream& in, size_t limit = 0);

}  // namespace bench
