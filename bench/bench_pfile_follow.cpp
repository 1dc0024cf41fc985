// The store's work on a long puzzle file, at 50, 2,000 and 20,000 records:
// the following of another program's insert at the top (the rows by the
// records' bytes, alone and with the file's read and check), and a delete by
// row (one read, one digest, the rewrite). Each reports the records it went
// through per second: a cost linear in the file keeps that figure at every
// size; the 50-record run beside it is the reference.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/gui_api.h"
#include "engine/model/pfile_known.h"
#include "engine/model/puzzle_file.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A puzzle file of n records that differ (each its number in its title and
// its cube), in memory.
Bytes file_of(int n) {
  Bytes b(static_cast<size_t>(PFILE_HEADER_SIZE) + static_cast<size_t>(n) * g_record_size, 0);
  const auto put32 = [&b](size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
  };
  put32(0, static_cast<uint32_t>(n));
  put32(8, PFILE_VERSION);
  for (int i = 0; i < n; i++) {
    const size_t at = static_cast<size_t>(PFILE_HEADER_SIZE) + static_cast<size_t>(i) * g_record_size;
    put32(at, PFILE_MAGIC);
    put32(at + 4, 1);
    std::snprintf(reinterpret_cast<char*>(&b[at + 36]), 32, "P%d", i + 1);
    put32(at + 200, static_cast<uint32_t>(i * 2654435761u));
  }
  return b;
}

// The same with one more record at its top.
Bytes with_one_at_top(const Bytes& file) {
  const int n = pfile_bytes_count(file);
  Bytes more = file_of(n + 1);
  std::memcpy(more.data() + PFILE_HEADER_SIZE + g_record_size, file.data() + PFILE_HEADER_SIZE,
              file.size() - PFILE_HEADER_SIZE);
  std::snprintf(reinterpret_cast<char*>(&more[PFILE_HEADER_SIZE + 36]), 32, "new");
  return more;
}

void write_file(const fs::path& p, const Bytes& b) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// A folder of its own that is the home folder and holds the current file.
struct Home {
  Home() {
    char tmpl[] = "/tmp/vorel-bench-pfile-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) std::abort();
    dir = tmpl;
    std::snprintf(g_home_dir, sizeof g_home_dir, "%s", dir.c_str());
    std::snprintf(g_pfile_dir, sizeof g_pfile_dir, "%s", dir.c_str());
    std::snprintf(g_pfile_name, sizeof g_pfile_name, "long.sud");
  }
  ~Home() {
    g_home_dir[0] = 0;
    fs::remove_all(dir);
  }
  fs::path file() const { return dir / "long.sud"; }
  fs::path dir;
};

void BM_RowsByBytesAfterAnInsertAtTheTop(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Bytes before = file_of(n), now = with_one_at_top(before);
  for (auto _ : state) benchmark::DoNotOptimize(rows_by_bytes(before, now));
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RowsByBytesAfterAnInsertAtTheTop)->Arg(50)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The check of a command by row that finds the insert: the file read, its
// bytes compared, every remembered row followed.
void BM_CheckFindsAnInsertAtTheTop(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Home home;
  const Bytes before = file_of(n), now = with_one_at_top(before);
  for (auto _ : state) {
    state.PauseTiming();
    write_file(home.file(), before);
    sync_pfile(home.file().string());
    write_file(home.file(), now);
    state.ResumeTiming();
    benchmark::DoNotOptimize(pfile_holds_its_list(home.file().string()));
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CheckFindsAnInsertAtTheTop)->Arg(50)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// A delete by row of the first record, its list read before.
void BM_DeleteByRow(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Home home;
  const Bytes file = file_of(n);
  for (auto _ : state) {
    state.PauseTiming();
    write_file(home.file(), file);
    read_pfile_index();
    pfile_list_shown(home.file().string());
    state.ResumeTiming();
    if (delete_puzzle(0) != 1) state.SkipWithError("the delete was refused");
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DeleteByRow)->Arg(50)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
