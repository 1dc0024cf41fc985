// The duplicate scan of add_path over a full edit buffer.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "engine/model/paths.h"

namespace {

std::vector<int16_t> random_truths(std::mt19937& rng, int n) {
  std::vector<int16_t> v;
  for (int i = 0; i < n; i++) v.push_back(static_cast<int16_t>(rng() % NCSETS));
  v.push_back(0);
  return v;
}

// Fills the buffer with MAX_PATH - 1 paths of 2 to 9 truths, stored with the test.
void fill_buffer(std::mt19937& rng) {
  reset_edit_buffer();
  while (g_path_count < MAX_PATH - 1) {
    std::vector<int16_t> t = random_truths(rng, 2 + static_cast<int>(rng() % 8));
    add_path(t.data(), nullptr, static_cast<int>(t.size()) - 1, 0, 1);
  }
}

// A new path that the scan must compare with every stored one.
void BM_AddPathScanFullBuffer(benchmark::State& state) {
  std::mt19937 rng(3);
  fill_buffer(rng);
  const int n = static_cast<int>(state.range(0));
  std::vector<std::vector<int16_t>> probes;
  for (int i = 0; i < 64; i++) probes.push_back(random_truths(rng, n));
  size_t k = 0;
  for (auto _ : state) {
    const auto& t = probes[k++ % probes.size()];
    int r = add_path(t.data(), nullptr, static_cast<int>(t.size()) - 1, 0, 1);
    if (r == ADD_STORED) g_path_count--;
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_AddPathScanFullBuffer)->Arg(3)->Arg(6)->Arg(12);

}  // namespace
