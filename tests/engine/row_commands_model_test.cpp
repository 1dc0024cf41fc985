// Commands by row against a model, seeded. Each case makes a puzzle file of
// two to eight records, with byte copies of records, records that share an
// id and records without one; reads its list; makes one change of the
// program's own (a load, an edit, a save, an insert, a removal, a paste, a
// Cut); lets another program change the file (or not); and gives one command
// by row (a load, a save over a row, an insert before it, a removal, a title
// or web address edit, a copy, a Cut, a paste before it). The command acts on
// the record the list shows at its row, or is refused and writes nothing:
// never on another record. A refusal leaves the grid's record on its own
// bytes, or on none.
//
// VOREL_ROW_MODEL_SEED and VOREL_ROW_MODEL_CASES choose one seed and the
// number of its cases (scripts/row-model.sh runs long ones); without them a
// few seeds run a few hundred cases each.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/gui_api.h"
#include "engine/model/grid.h"
#include "engine/model/pfile_known.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/record_clipboard.h"
#include "engine/model/undo.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "support/gui_recorder.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/file_bytes.h"
#include "tests/support/list_rows.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;
using Record = std::vector<uint8_t>;

void put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// The records of a file's bytes, each a whole slot.
std::vector<Record> records_of(const Bytes& file) {
  std::vector<Record> out;
  const int n = pfile_bytes_count(file);
  for (int i = 0; i < n; i++) {
    Record r(g_record_size);
    pfile_bytes_record(file, i, r.data());
    out.push_back(std::move(r));
  }
  return out;
}

Bytes file_of(const std::vector<Record>& records, int case_num) {
  Bytes file(PFILE_HEADER_SIZE, 0);
  put32(file, 0, static_cast<uint32_t>(records.size()));
  put32(file, 4, static_cast<uint32_t>(case_num));
  put32(file, 8, PFILE_VERSION);
  for (const Record& r : records) file.insert(file.end(), r.begin(), r.end());
  return file;
}

// A record with the id words and their flag taken off, and, with title, its
// title too: what stays of a record through a load (which gives it an id), a
// paste (a new id) or a title edit.
Record without_id(Record r, bool title = false) {
  std::fill(r.begin() + 16, r.begin() + 24, 0);
  put32(r, 4, get32(r.data() + 4) & ~static_cast<uint32_t>(ENTRY_HAS_ID));
  if (title) std::fill(r.begin() + 36, r.begin() + 36 + PFILE_TITLE_SIZE, 0);
  return r;
}

// The same with the web address and its flag off.
Record without_url(Record r) {
  std::fill(r.begin() + REC_URL, r.begin() + REC_URL + PUZZLE_URL_SIZE, 0);
  put32(r, 4, get32(r.data() + 4) & ~static_cast<uint32_t>(ENTRY_HAS_URL));
  return r;
}

// Puzzles of one grid each, told apart by two givens of theirs.
constexpr const char* kGrid =
    "4...3.......6..8..........1....5..9..8....6...7.2........1.27..5.3....4.9........";

void set_grid(int variant) {
  for (int i = 0; i < 81; i++) SUD[i / 9][i % 9] = static_cast<uint8_t>(kGrid[i] == '.' ? 0 : kGrid[i] - '0');
  SUD[8][8] = static_cast<uint8_t>(variant % 9 + 1);
  SUD[7][7] = static_cast<uint8_t>(variant / 9 % 9 + 1);
  digits_to_cube();
  pack_givens();
}

std::atomic<uint64_t> g_tsc{0x2000000001ull};
uint64_t next_tsc() { return g_tsc++; }

int seed_from_env(const char* name, int otherwise) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != 0 ? std::atoi(v) : otherwise;
}

class RowModel : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    char tmpl[] = "/tmp/vorel-rowmodel-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    std::snprintf(g_home_dir, sizeof g_home_dir, "%s", dir_.c_str());
    std::snprintf(g_pfile_dir, sizeof g_pfile_dir, "%s", dir_.c_str());
    std::snprintf(g_pfile_name, sizeof g_pfile_name, "pool.sud");
    platform::set_tsc_source(next_tsc);
    g_explorer_folder = 0;
    // The pool: six puzzles, each saved with its title and, for some, a web
    // address.
    ASSERT_EQ(new_pfile(dir_.c_str(), "pool.sud"), 1);
    for (int i = 0; i < 6; i++) {
      set_grid(i);
      std::snprintf(g_puzzle_url, sizeof g_puzzle_url, "%s", i % 2 ? "http://example.org/p" : "");
      char title[16];
      std::snprintf(title, sizeof title, "P%d", i);
      ASSERT_EQ(save_puzzle(-1, title), 1);
    }
    pool_ = records_of(read_file(dir_ / "pool.sud"));
    std::snprintf(g_pfile_name, sizeof g_pfile_name, "m.sud");
  }
  void TearDown() override {
    platform::set_tsc_source(nullptr);
    g_home_dir[0] = 0;
    fs::remove_all(dir_);
  }

  fs::path file() const { return dir_ / "m.sud"; }
  fs::path clipboard() const { return dir_ / CLIPBOARD_FILE_NAME; }

  // One case; a text that says what went wrong, or empty.
  std::string run_case(std::mt19937_64& rng, std::string* trail);

  fs::path dir_;
  std::vector<Record> pool_;
};

int below(std::mt19937_64& rng, int n) { return n <= 0 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(rng); }

const char* const kCommands[] = {"load", "save over", "insert before", "delete", "title", "web address",
                                 "copy", "cut", "paste before"};

std::string RowModel::run_case(std::mt19937_64& rng, std::string* trail) {
  std::ostringstream said;
  // The file: records of the pool, with byte copies, shared ids and records
  // without ids.
  const int n0 = 2 + below(rng, 7);
  std::vector<Record> recs;
  for (int i = 0; i < n0; i++) recs.push_back(pool_[static_cast<size_t>(below(rng, i > 0 && below(rng, 3) == 0 ? 1 : 6))]);
  for (int i = 0; i < n0; i++) {
    if (below(rng, 4) == 0 && i > 0) recs[static_cast<size_t>(i)] = recs[static_cast<size_t>(below(rng, i))];
    if (below(rng, 5) == 0) recs[static_cast<size_t>(i)] = without_id(recs[static_cast<size_t>(i)]);
    if (below(rng, 6) == 0) {
      const Record& other = recs[static_cast<size_t>(below(rng, n0))];
      std::copy(other.begin() + 16, other.begin() + 24, recs[static_cast<size_t>(i)].begin() + 16);
    }
  }
  fs::remove(file());
  fs::remove(clipboard());
  write_file(file(), file_of(recs, 0));
  reset_undo(0);
  havelastload = 0;
  g_home_row = -1;
  said << "file of " << n0;
  // The list, and perhaps a puzzle loaded from it.
  if (read_pfile_index() != n0) return "the list does not show the file's records";
  if (below(rng, 5) != 0) {
    const int r = below(rng, n0);
    if (load_row(r) != 1) return "the first load failed";
    said << ", row " << r << " loaded";
  }
  // The puzzle clipboard holds a record of the pool, for pastes.
  {
    std::snprintf(g_pfile_name, sizeof g_pfile_name, "pool.sud");
    const uint16_t one = static_cast<uint16_t>(below(rng, 6));
    const int copied = copy_records(&one, 1, list_now());
    std::snprintf(g_pfile_name, sizeof g_pfile_name, "m.sud");
    if (copied != 1) return "the clipboard could not be made";
  }
  // One change of the program's own, through the list as it stands.
  const int own = below(rng, 9);
  {
    const int n = pfile_bytes_count(*known_pfile(file().string()));
    const int r = below(rng, n);
    char text[PUZZLE_URL_SIZE] = "http://example.org/own";
    char title[] = "own";
    set_grid(20 + below(rng, 3));
    switch (own) {
      case 0: break;
      case 1: load_row(r); break;
      case 2: set_puzzle_title(title, nullptr, r); break;
      case 3: rw_puzzle_url(text, nullptr, r, 1); break;
      case 4: save_puzzle(r, "own"); break;
      case 5: insert_puzzle(r, "own"); break;
      case 6: if (n > 1) delete_puzzle(r); break;
      case 7: paste_records(r); break;
      case 8: save_puzzle(n, "own"); break;
    }
    said << ", own change " << own << " at " << r;
  }
  const std::string path = file().string();
  if (known_pfile(path) == nullptr) return "no bytes known of the file";
  const Bytes listed = *known_pfile(path);
  if (read_file(file()) != listed) return "the program's own change left the file unlike its bytes known";
  const std::vector<Record> shown = records_of(listed);
  const int n = static_cast<int>(shown.size());
  // The grid's record as it stands before the other program's change.
  const int home = g_home_row;
  const Record home_bytes = home >= 0 && home < n ? shown[static_cast<size_t>(home)] : Record();

  // Another program's change (or none, or one that leaves every byte).
  std::vector<Record> now = shown;
  const int outside = below(rng, 8);
  switch (outside) {
    case 0: break;
    case 1: break;  // the same bytes written again
    case 2:
      if (n > 1) std::swap(now[static_cast<size_t>(below(rng, n))], now[static_cast<size_t>(below(rng, n))]);
      break;
    case 3: now.insert(now.begin() + below(rng, n + 1), pool_[static_cast<size_t>(below(rng, 6))]); break;
    case 4: if (n > 1) now.erase(now.begin() + below(rng, n)); break;
    case 5: now[static_cast<size_t>(below(rng, n))][40] ^= 0x20; break;  // a title changed
    case 6: std::reverse(now.begin(), now.end()); break;
    case 7: now.push_back(now[static_cast<size_t>(below(rng, n))]); break;  // a byte copy appended
  }
  const Bytes pre = outside == 0 ? listed : file_of(now, static_cast<int>(get32(listed.data() + 4)));
  if (outside != 0) write_file(file(), pre);
  const bool changed = pre != listed;
  said << ", outside change " << outside << (changed ? "" : " (no byte changed)");

  // The command by row, on row r of the list (n: its new-case row).
  const int command = below(rng, 9);
  const int r = below(rng, n + 1);
  said << ", " << kCommands[command] << " row " << r;
  *trail = said.str();
  const Bytes clip_before = read_file(clipboard());
  const Bytes grid_before(g_cube, g_cube + NCANDS);
  set_grid(30 + below(rng, 3));
  const Bytes grid_saved(g_cube, g_cube + NCANDS);
  int result = 0;
  char title[] = "by row";
  char url[PUZZLE_URL_SIZE] = "http://example.org/by-row";
  switch (command) {
    case 0:
      std::memcpy(g_cube, grid_before.data(), NCANDS);
      result = r < n ? load_puzzle(r, g_puzzle_title, LOAD_PFILE) : -9;
      break;
    case 1: result = r < n ? save_puzzle(r, "by row") : -9; break;
    case 2: result = insert_puzzle(r, "by row"); break;
    case 3: result = r < n ? delete_puzzle(r) : -9; break;
    case 4: if (r < n) set_puzzle_title(title, nullptr, r); else result = -9; break;
    case 5: result = r < n ? rw_puzzle_url(url, nullptr, r, 1) : -9; break;
    case 6: {
      const uint16_t row = static_cast<uint16_t>(r);
      result = r < n ? copy_records(&row, 1) : -9;
      break;
    }
    case 7: {
      const uint16_t row = static_cast<uint16_t>(r);
      result = r < n ? cut_records(&row, 1, -1) : -9;
      break;
    }
    case 8: result = paste_records(r); break;
  }
  if (result == -9) return std::string();  // no such row: nothing to give
  const Bytes post = read_file(file());
  const Bytes clip_after = read_file(clipboard());
  const std::vector<Record> before = records_of(pre), after = records_of(post);
  const bool append = r >= n && (command == 2 || command == 8);

  if (changed && !append) {
    // Refused: nothing written, nothing loaded or copied.
    if (post != pre) return "a command by row wrote into a file another program changed since its list was read";
    if (clip_after != clip_before) return "a copy by row took records of a changed file";
    if (command == 0 && !std::equal(grid_before.begin(), grid_before.end(), g_cube))
      return "a load by row loaded from a changed file";
    if (result > 0 && command != 7) return "a refused command said it acted";
    // The grid's record is on its own bytes, or on none.
    const std::vector<Record> known = records_of(*known_pfile(path));
    if (g_home_row >= 0 && !home_bytes.empty() &&
        (g_home_row >= static_cast<int>(known.size()) || known[static_cast<size_t>(g_home_row)] != home_bytes))
      return "after the refusal the grid's record is another record";
    return std::string();
  }
  // Acted, on the list's row r: the file held what the list was read from.
  const auto others_same = [&](int skip) {
    if (after.size() != before.size()) return false;
    for (int i = 0; i < n; i++)
      if (i != skip && after[static_cast<size_t>(i)] != before[static_cast<size_t>(i)]) return false;
    return true;
  };
  const int m = static_cast<int>(before.size());  // the file's records at the command
  const auto shifted = [&](int at, int added) {
    if (static_cast<int>(after.size()) != m + added) return false;
    for (int i = 0; i < m; i++)
      if (after[static_cast<size_t>(i < at ? i : i + added)] != before[static_cast<size_t>(i)]) return false;
    return true;
  };
  const Record& chosen = r < n ? shown[static_cast<size_t>(r)] : Record();
  switch (command) {
    case 0: {
      if (result != 1) return "a load of the list's row failed";
      if (!std::equal(g_cube, g_cube + NCANDS, chosen.begin() + REC_CUBE)) return "the load took another record";
      if (without_id(after[static_cast<size_t>(r)]) != without_id(chosen))
        return "the load wrote more than an id into its record";
      if (!others_same(r)) return "the load wrote into another record";
      break;
    }
    case 1:
      if (result != 1) return "a save over the list's row failed";
      if (!std::equal(grid_saved.begin(), grid_saved.end(), after[static_cast<size_t>(r)].begin() + REC_CUBE))
        return "the save wrote another grid";
      if (!others_same(r)) return "the save wrote over another record";
      break;
    case 2: {
      // Before the list's row, or at the new-case row after whatever the
      // file holds then.
      const int at = append ? m : r;
      if (result != at + 1) return "the insert went elsewhere";
      if (!shifted(at, 1)) return "the insert moved or changed another record";
      break;
    }
    case 3: {
      if (result != 1) return "a removal of the list's row failed";
      std::vector<Record> want = before;
      want.erase(want.begin() + r);
      if (after != want) return "the removal took another record";
      break;
    }
    case 4:
      if (without_id(after[static_cast<size_t>(r)], true) != without_id(chosen, true) ||
          std::strncmp(reinterpret_cast<const char*>(after[static_cast<size_t>(r)].data() + 36), "by row", 7) != 0)
        return "the title went into another record";
      if (!others_same(r)) return "a title edit wrote into another record";
      break;
    case 5:
      if (result != 1) return "a web address edit of the list's row failed";
      if (without_url(after[static_cast<size_t>(r)]) != without_url(chosen)) return "the address went into another record";
      if (!others_same(r)) return "an address edit wrote into another record";
      break;
    case 6: {
      if (result != 1) return "a copy of the list's row failed";
      const std::vector<Record> clip = records_of(clip_after);
      if (clip.size() != 1 || clip[0] != chosen) return "the copy took another record";
      if (post != pre) return "a copy wrote into the puzzle file";
      break;
    }
    case 7: {
      if (result == -2) return "a Cut of the list's row failed";
      std::vector<Record> want = before;
      want.erase(want.begin() + r);
      if (after != want) return "the Cut took another record";
      break;
    }
    case 8: {
      const int at = append ? m : r;
      if (result != 1) return "a paste failed";
      const std::vector<Record> clip = records_of(clip_after);
      if (!shifted(at, 1)) return "the paste moved or changed another record";
      if (clip.size() != 1 || without_id(after[static_cast<size_t>(at)]) != without_id(clip[0]))
        return "the paste put another record in";
      break;
    }
  }
  return std::string();
}

TEST_F(RowModel, ACommandByRowActsOnTheRecordItsListShowsOrWritesNothing) {
  const int one_seed = seed_from_env("VOREL_ROW_MODEL_SEED", -1);
  const int cases = seed_from_env("VOREL_ROW_MODEL_CASES", 100);
  const std::vector<int> seeds = one_seed >= 0 ? std::vector<int>{one_seed} : std::vector<int>{1, 77, 2026};
  int refused = 0, acted = 0;
  for (const int seed : seeds) {
    std::mt19937_64 rng(static_cast<uint64_t>(seed));
    for (int c = 0; c < cases; c++) {
      std::string trail;
      gui_record().clear();
      const std::string fault = run_case(rng, &trail);
      ASSERT_TRUE(fault.empty()) << "seed " << seed << ", case " << c << ": " << fault << "\n" << trail << "\n"
                                 << gui_record().all_logs();
      (gui_record().logged("changed since its list was read") ? refused : acted)++;
    }
  }
  std::printf("row model: %d commands acted, %d refused\n", acted, refused);
  EXPECT_GT(acted, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
