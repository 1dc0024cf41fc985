/*
 * Loads puzzle texts for the benchmarks and cuts the set to the kind of run. load_sample draws on
 * load_puzzles, which finds the file and leaves the line filtering to parse_puzzles. Two
 * environment variables, read again at each call, steer the amount.
 */
#include "bench/support/puzzles.h"

#include <cstdlib>
#include <fstream>

namespace bench {

namespace {

// Unset, empty or starting with '0' all count as off, so "01" is off too.
bool env_on(const char* name) {
  const char* s = std::getenv(name);
  return s && *s && *s != '0';
}

}  // namespace

bool smoke() { return env_on("VOREL_BENCH_SMOKE"); }
bool full() { return env_on("VOREL_BENCH_FULL"); }

std::vector<std::string> parse_puzzles(std::istream& in, size_t limit) {
  std::vector<std::string> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line.size() < 81) continue;
    out.push_back(line.substr(0, 81));
    if (limit && out.size() >= limit) break;
  }
  return out;
}

std::vector<std::string> load_puzzles(const std::string& name, size_t limit) {
  if (smoke() && (limit == 0 || limit > 20)) limit = 20;
  for (const char* dir : {VOREL_DATA_DIR, VOREL_TEST_DATA_DIR}) {
    std::ifstream in(std::string(dir) + "/" + name);
    if (!in) continue;
    std::vector<std::string> out = parse_puzzles(in, limit);
    // A file that opens but yields no puzzle does not end the search: the next folder is tried.
    if (!out.empty()) return out;
  }
  return {};
}

std::vector<std::string> load_sample(const std::string& name, size_t count) {
  if (smoke()) return load_puzzles(name, 20);
  std::vector<std::string> all = load_puzzles(name);
  if (full() || count == 0 || all.size() <= count) return all;
  std::vector<std::string> out;
  out.reserve(count);
  // Multiplying before dividing spreads the picks: 10 puzzles with count 4 give indexes 0, 2, 5
  // and 7.
  for (size_t i = 0; i < count; i++) out.push_back(all[i * all.size() / count]);
  return out;
}

}  // namespace bench
