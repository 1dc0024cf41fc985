// Commands by row against a model, seeded. Each case makes a puzzle file of
// two to eight records, with byte copies of records, records that share an
// id and records without one, or now and then a long file of 2,001 to 2,600
// records (another program's collection, whose list shows its first 2,000);
// reads its list; makes one change of the program's own (a load, an edit, a
// save, an insert, a removal, a paste, a Cut); lets another program change
// the file (or not); and gives one command by row (a load, a save over a
// row, an insert before it, a removal, a title or web address edit, a copy,
// a Cut, a paste before it). The command acts on the record the list shows
// at its row, or is refused and writes nothing: never on another record, and
// every record it was not given, past the list's rows too, stands after it
// as it stood. An insert or a paste into a file that holds more than 1,998
// records is refused ("File limit: 2000 puzzles"). A refusal leaves the
// grid's record on its own bytes, or on none.
//
// The judge reads the files by their layout alone (file_records.h), never
// through the store's readers.
//
// VOREL_ROW_MODEL_SEED and VOREL_ROW_MODEL_CASES choose one seed and the
// number of its cases (scripts/row-model.sh runs long ones); without them a
// few seeds run a hundred cases each.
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
#include "tests/support/file_records.h"
#include "tests/support/list_rows.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;
using Record = std::vector<uint8_t>;

void put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// The records of a file's bytes, each a whole slot, as the layout gives
// them.
std::vector<Record> records_of(const Bytes& file) { return file_records::records(file); }

Bytes file_of(const std::vector<Record>& records, int case_num) {
  Bytes file(PFILE_HEADER_SIZE, 0);
  file.reserve(PFILE_HEADER_SIZE + records.size() * g_record_size);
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
  int long_cases_ = 0;  // cases drawn with a long file
};

int below(std::mt19937_64& rng, int n) { return n <= 0 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(rng); }

const char* const kCommands[] = {"load", "save over", "insert before", "delete", "title", "web address",
                                 "copy", "cut", "paste before"};

// A long file now and then: one case in kLongShare.
constexpr int kLongShare = 25;
// The rows a list shows of a file (its first records); an insert, or a
// paste of one record, goes only into a file of fewer than kInsertBelow
// records.
constexpr int kListRows = 2000;
constexpr int kInsertBelow = 1999;

void retitle(Record& r, const char* title) {
  std::fill(r.begin() + 36, r.begin() + 36 + PFILE_TITLE_SIZE, 0);
  std::copy(title, title + std::strlen(title), r.begin() + 36);
}

// What differs between the records before and after a change of row at
// beyond that change (added 0: the row changed in any way; 1: a record
// inserted there; -1: the row removed); empty when nothing does.
std::string kept_but(const std::vector<Record>& before, const std::vector<Record>& after, int at, int added) {
  const size_t wanted = before.size() + static_cast<size_t>(added), row = static_cast<size_t>(at);
  size_t first = 0, differ = 0;
  for (size_t i = 0; i < std::min(wanted, after.size()); i++) {
    // The record of before that row i is to hold; none at the row changed
    // or inserted.
    if (i == row && added >= 0) continue;
    const size_t from = i < row ? i : added > 0 ? i - 1 : added < 0 ? i + 1 : i;
    if (before[from] == after[i]) continue;
    if (differ++ == 0) first = i;
  }
  const bool zeros = differ > 0 && file_records::all_zeros(after[first].data(), after[first].size());
  return file_records::parting(wanted, after.size(), first, differ, zeros);
}

std::string RowModel::run_case(std::mt19937_64& rng, std::string* trail) {
  std::ostringstream said;
  // The file: records of the pool, with byte copies, shared ids and records
  // without ids; in a long one each record has a title of its own, and only
  // a few are such copies or lack their ids.
  const bool long_file = below(rng, kLongShare) == 0;
  long_cases_ += long_file ? 1 : 0;
  const int n0 = long_file ? kListRows + 1 + below(rng, 600) : 2 + below(rng, 7);
  std::vector<Record> recs;
  if (!long_file) {
    for (int i = 0; i < n0; i++)
      recs.push_back(pool_[static_cast<size_t>(below(rng, i > 0 && below(rng, 3) == 0 ? 1 : 6))]);
    for (int i = 0; i < n0; i++) {
      if (below(rng, 4) == 0 && i > 0) recs[static_cast<size_t>(i)] = recs[static_cast<size_t>(below(rng, i))];
      if (below(rng, 5) == 0) recs[static_cast<size_t>(i)] = without_id(recs[static_cast<size_t>(i)]);
      if (below(rng, 6) == 0) {
        const Record& other = recs[static_cast<size_t>(below(rng, n0))];
        std::copy(other.begin() + 16, other.begin() + 24, recs[static_cast<size_t>(i)].begin() + 16);
      }
    }
  } else {
    for (int i = 0; i < n0; i++) {
      recs.push_back(pool_[static_cast<size_t>(below(rng, 6))]);
      char title[16];
      std::snprintf(title, sizeof title, "L%d", i);
      retitle(recs.back(), title);
    }
    for (int k = 0; k < 12; k++) {
      const size_t i = static_cast<size_t>(1 + below(rng, n0 - 1));
      switch (below(rng, 3)) {
        case 0: recs[i] = recs[static_cast<size_t>(below(rng, static_cast<int>(i)))]; break;
        case 1: recs[i] = without_id(recs[i]); break;
        case 2: {
          const Record& other = recs[static_cast<size_t>(below(rng, n0))];
          std::copy(other.begin() + 16, other.begin() + 24, recs[i].begin() + 16);
          break;
        }
      }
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
  if (read_pfile_index() != std::min(n0, kListRows)) return "the list does not show the file's records";
  if (below(rng, 5) != 0) {
    const int r = below(rng, std::min(n0, kListRows));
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
  // One change of the program's own, through the list as it stands; it
  // leaves every record but its own as it was.
  const int own = below(rng, 9);
  {
    const Bytes was = read_file(file());
    const std::vector<Record> records = records_of(was);
    const int m = static_cast<int>(records.size());
    const int n = std::min(m, kListRows);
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
    *trail = said.str();
    const std::vector<Record> now = records_of(read_file(file()));
    // Into a file of 1,999 records or more no insert nor paste goes, nor a
    // save past the 2,000th.
    const std::string same = file_records::first_difference(records, now);
    std::string fault;
    switch (own) {
      case 0: fault = same; break;
      case 1: case 2: case 3: case 4: fault = kept_but(records, now, r, 0); break;
      case 5: case 7: fault = m >= kInsertBelow ? same : kept_but(records, now, r, 1); break;
      case 6: fault = n > 1 ? kept_but(records, now, r, -1) : same; break;
      case 8: fault = n >= kListRows ? same : kept_but(records, now, m, 1); break;
    }
    if (!fault.empty()) return "the program's own change moved or changed another record: " + fault;
    const std::string size = file_records::size_fault(read_file(file()));
    if (!size.empty()) return "after the program's own change " + size;
  }
  const std::string path = file().string();
  const Bytes listed = read_file(file());
  const std::vector<Record> whole = records_of(listed);
  // The list's rows: the file's first 2,000 records.
  const int all = static_cast<int>(whole.size());
  const int n = std::min(all, kListRows);
  // The grid's record as it stands before the other program's change.
  const int home = g_home_row;
  const Record home_bytes = home >= 0 && home < n ? whole[static_cast<size_t>(home)] : Record();

  // Another program's change (or none, or one that leaves every byte),
  // anywhere in the file.
  std::vector<Record> now = whole;
  const int outside = below(rng, 8);
  switch (outside) {
    case 0: break;
    case 1: break;  // the same bytes written again
    case 2:
      if (all > 1) std::swap(now[static_cast<size_t>(below(rng, all))], now[static_cast<size_t>(below(rng, all))]);
      break;
    case 3: now.insert(now.begin() + below(rng, all + 1), pool_[static_cast<size_t>(below(rng, 6))]); break;
    case 4: if (all > 1) now.erase(now.begin() + below(rng, all)); break;
    case 5: now[static_cast<size_t>(below(rng, all))][40] ^= 0x20; break;  // a title changed
    case 6: std::reverse(now.begin(), now.end()); break;
    case 7: now.push_back(now[static_cast<size_t>(below(rng, all))]); break;  // a byte copy appended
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
  const int limits_said = gui_record().count_logged("File limit: 2000 puzzles\n");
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
  const int m = static_cast<int>(before.size());  // the file's records at the command
  // An insert or a paste of one record into a file of 1,999 records or more.
  const bool full = (command == 2 || command == 8) && m + 1 > kInsertBelow;

  std::string fault = [&]() -> std::string {
    if (changed && !append) {
      // Refused: nothing written, nothing loaded or copied.
      if (post != pre)
        return "a command by row wrote into a file another program changed since its list was read: " +
               file_records::file_difference(pre, post);
      if (clip_after != clip_before) return "a copy by row took records of a changed file";
      if (command == 0 && !std::equal(grid_before.begin(), grid_before.end(), g_cube))
        return "a load by row loaded from a changed file";
      if (result > 0 && command != 7) return "a refused command said it acted";
      // The grid's record is on its own bytes, or on none.
      if (g_home_row >= 0 && !home_bytes.empty() &&
          (g_home_row >= static_cast<int>(after.size()) || after[static_cast<size_t>(g_home_row)] != home_bytes))
        return "after the refusal the grid's record is another record";
      return std::string();
    }
    if (full) {
      if (result != 0 || post != pre)
        return "an insert or a paste into a file of " + std::to_string(m) + " records wrote: " +
               file_records::file_difference(pre, post);
      if (gui_record().count_logged("File limit: 2000 puzzles\n") != limits_said + 1)
        return "a refused insert or paste did not say why";
      return std::string();
    }
    // Acted, on the list's row r: the file held what the list was read from.
    const auto others_same = [&](int skip) { return kept_but(before, after, skip, 0); };
    const Record& chosen = r < n ? whole[static_cast<size_t>(r)] : Record();
    std::string others;
    switch (command) {
      case 0: {
        if (result != 1) return "a load of the list's row failed";
        if (!std::equal(g_cube, g_cube + NCANDS, chosen.begin() + REC_CUBE)) return "the load took another record";
        if (!(others = others_same(r)).empty()) return "the load wrote into another record: " + others;
        if (without_id(after[static_cast<size_t>(r)]) != without_id(chosen))
          return "the load wrote more than an id into its record";
        break;
      }
      case 1:
        if (result != 1) return "a save over the list's row failed";
        if (!(others = others_same(r)).empty()) return "the save wrote over another record: " + others;
        if (!std::equal(grid_saved.begin(), grid_saved.end(), after[static_cast<size_t>(r)].begin() + REC_CUBE))
          return "the save wrote another grid";
        break;
      case 2: {
        // Before the list's row, or at the new-case row after whatever the
        // file holds then.
        const int at = append ? m : r;
        if (result != at + 1) return "the insert went elsewhere";
        if (!(others = kept_but(before, after, at, 1)).empty())
          return "the insert moved or changed another record: " + others;
        break;
      }
      case 3: {
        if (result != 1) return "a removal of the list's row failed";
        if (!(others = kept_but(before, after, r, -1)).empty()) return "the removal took another record: " + others;
        break;
      }
      case 4:
        if (!(others = others_same(r)).empty()) return "a title edit wrote into another record: " + others;
        if (without_id(after[static_cast<size_t>(r)], true) != without_id(chosen, true) ||
            std::strncmp(reinterpret_cast<const char*>(after[static_cast<size_t>(r)].data() + 36), "by row", 7) != 0)
          return "the title went into another record";
        break;
      case 5:
        if (result != 1) return "a web address edit of the list's row failed";
        if (!(others = others_same(r)).empty()) return "an address edit wrote into another record: " + others;
        if (without_url(after[static_cast<size_t>(r)]) != without_url(chosen))
          return "the address went into another record";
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
        if (!(others = kept_but(before, after, r, -1)).empty()) return "the Cut took another record: " + others;
        break;
      }
      case 8: {
        const int at = append ? m : r;
        if (result != 1) return "a paste failed";
        const std::vector<Record> clip = records_of(clip_after);
        if (!(others = kept_but(before, after, at, 1)).empty())
          return "the paste moved or changed another record: " + others;
        if (clip.size() != 1 || without_id(after[static_cast<size_t>(at)]) != without_id(clip[0]))
          return "the paste put another record in";
        break;
      }
    }
    return std::string();
  }();
  if (fault.empty()) fault = file_records::size_fault(post);
  if (!fault.empty()) return fault;
  // What the program takes the file to hold is what it holds.
  const std::vector<uint8_t>* known = known_pfile(path);
  if (known == nullptr || *known != post) return "the bytes known of the file are not the file's";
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
  std::printf("row model: %d commands acted, %d refused; %d cases on files of more than 2,000 records\n", acted,
              refused, long_cases_);
  EXPECT_GT(acted, 0);
  EXPECT_GT(refused, 0);
  if (one_seed < 0) {
    EXPECT_GT(long_cases_, 0);
  }
}

}  // namespace
