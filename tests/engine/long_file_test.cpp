// Puzzle files of more than 2,000 records: collections another program made,
// whose lists show their first 2,000 records. Every command by row and every
// rewrite acts on a row of those, and every record it was not given, past
// the 2,000th too, stands after it byte for byte and in order, under a
// header that counts what the file holds. An insert or a paste into such a
// file is refused ("File limit: 2000 puzzles") and writes nothing; so is a
// save past its 2,000th record; cut puzzles that cannot go back into it go
// into a file of their own.
//
// Another program's insert at the top of such a file moves every record: the
// rows the program remembers (the selection, the grid's record) follow their
// records, and a command by row is refused once, then acts on the record the
// list shows.
//
// The files are read by their layout alone (file_records.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "engine/gui_api.h"
#include "engine/model/engine_state.h"
#include "engine/model/grid.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/record_clipboard.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "support/gui_recorder.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/file_bytes.h"
#include "tests/support/file_records.h"
#include "tests/support/list_rows.h"
#include "tests/support/scratch_left.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;
using Record = std::vector<uint8_t>;
namespace fr = file_records;

// The rows a list shows of a long file; the row past them is its new-case
// row.
constexpr int kListRows = 2000;
constexpr int kNewCase = kListRows;
constexpr char kFileLimit[] = "File limit: 2000 puzzles\n";
constexpr char kChangedSince[] = "changed since its list was read";

void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

std::string title_of(const Record& r) { return std::string(reinterpret_cast<const char*>(r.data() + 36)); }

std::string url_of(const Record& r) { return std::string(reinterpret_cast<const char*>(r.data() + REC_URL)); }

// The rows of a file of n records (file_records.h) without the rows given,
// and with those given as any record.
std::vector<int> without(int n, const std::vector<int>& rows) {
  std::vector<int> kept;
  for (const int row : fr::all_rows(n))
    if (std::find(rows.begin(), rows.end(), row) == rows.end()) kept.push_back(row);
  return kept;
}
std::vector<int> but(int n, const std::vector<int>& rows) {
  std::vector<int> all = fr::all_rows(n);
  for (const int row : rows) all[static_cast<size_t>(row)] = -1;
  return all;
}

std::atomic<uint64_t> g_tsc{0x3000000001ull};
uint64_t next_tsc() { return g_tsc++; }

class LongPuzzleFile : public EngineTest {
 public:
  void SetUp() override {
    EngineTest::SetUp();
    char tmpl[] = "/tmp/vorel-long-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    home_ = tmpl;
    files_ = home_ / "files";
    afresh();
    // One record as the store saves it: the pattern of every record here.
    use(files_ / "one.sud");
    ASSERT_EQ(new_pfile(files_.c_str(), "one.sud"), 1);
    for (int c = 0; c < NCANDS; c++) g_cube[c] = static_cast<uint8_t>(c % 3 == 0 ? CUBE_OPEN : 0);
    ASSERT_EQ(save_puzzle(-1, "P0"), 1);
    pattern_ = fr::record(read_file(files_ / "one.sud"), 0);
    afresh();
  }
  void TearDown() override {
    platform::set_tsc_source(nullptr);
    g_home_dir[0] = 0;
    fs::remove_all(home_);
  }

  // An engine as a start finds it, over an empty home folder: no clipboard,
  // no cut puzzles waiting, no records of operations.
  void afresh() {
    reset_engine_state();
    fs::remove_all(home_);
    fs::create_directories(files_);
    fs::create_directories(home_ / "puzzle");
    std::snprintf(g_home_dir, sizeof g_home_dir, "%s", home_.c_str());
    platform::set_tsc_source(next_tsc);
    platform::set_write_budget(-1);
    g_explorer_folder = 0;
    g_puzzle_url[0] = 0;
    use(pfile());
    gui_record().clear();
  }

  fs::path pfile() const { return files_ / "long.sud"; }
  fs::path clipboard() const { return home_ / CLIPBOARD_FILE_NAME; }

  void use(const fs::path& path) {
    std::snprintf(g_pfile_dir, sizeof g_pfile_dir, "%s", path.parent_path().c_str());
    std::snprintf(g_pfile_name, sizeof g_pfile_name, "%s", path.filename().c_str());
  }

  // Record i of the files made here: its title "P<i>", an id of its own and
  // its number in its first two cube bytes, so that no two are alike.
  Record record(int i, const char* prefix = "P") const {
    Record r = pattern_;
    put32(r.data() + 16, 0x1000u + static_cast<uint32_t>(i));
    put32(r.data() + 20, 0);
    std::fill(r.begin() + 36, r.begin() + 36 + PFILE_TITLE_SIZE, 0);
    std::snprintf(reinterpret_cast<char*>(r.data() + 36), PFILE_TITLE_SIZE, "%s%d", prefix, i);
    r[REC_CUBE] = static_cast<uint8_t>(i);
    r[REC_CUBE + 1] = static_cast<uint8_t>(i >> 8);
    return r;
  }

  // A file of n such records, made once for each size.
  const Bytes& file_of(int n) {
    Bytes& file = made_[n];
    if (!file.empty()) return file;
    file.assign(fr::slot_at(n), 0);
    put32(file.data(), static_cast<uint32_t>(n));
    put32(file.data() + 8, PFILE_VERSION);
    for (int i = 0; i < n; i++) {
      const Record r = record(i);
      std::copy(r.begin(), r.end(), file.begin() + static_cast<std::ptrdiff_t>(fr::slot_at(i)));
    }
    return file;
  }

  // The file of n records written as the long file, and its list read as
  // the program reads it.
  void start_with(int n) {
    use(pfile());
    write_file(pfile(), file_of(n));
    ASSERT_EQ(read_pfile_index(), kListRows);
    list_now();
  }

  // The clipboard holding one record of a file of its own.
  void clipboard_of_one() {
    const fs::path source = files_ / "source.sud";
    Bytes file(fr::slot_at(1), 0);
    put32(file.data(), 1);
    put32(file.data() + 8, PFILE_VERSION);
    const Record r = record(0, "S");
    std::copy(r.begin(), r.end(), file.begin() + fr::kHeader);
    write_file(source, file);
    use(source);
    const uint16_t first = 0;
    ASSERT_EQ(copy_records(&first, 1, list_now()), 1);
    use(pfile());
  }

  // The grid a save writes, as the command set it.
  void set_grid() {
    for (int c = 0; c < NCANDS; c++) g_cube[c] = static_cast<uint8_t>(c % 5 == 0 ? CUBE_OPEN : 0);
    grid_.assign(g_cube, g_cube + NCANDS);
  }

  fs::path home_, files_;
  Record pattern_;
  Bytes grid_;
  static std::map<int, Bytes> made_;
};

std::map<int, Bytes> LongPuzzleFile::made_;

// The log lines that hold text.
int lines_with(const char* text) {
  int n = 0;
  for (const auto& line : gui_record().logs) n += line.text.find(text) != std::string::npos ? 1 : 0;
  return n;
}

std::vector<uint16_t> rows16(const std::vector<int>& rows) { return std::vector<uint16_t>(rows.begin(), rows.end()); }

// Each case's name as a test's: its words joined by "_".
std::string test_name(int size, std::string name) {
  std::replace(name.begin(), name.end(), ' ', '_');
  const auto other = [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)) && ch != '_'; };
  name.erase(std::remove_if(name.begin(), name.end(), other), name.end());
  return std::to_string(size) + "_" + name;
}

// ---- Every command by row and every rewrite -----------------------------------------------------

enum Outcome {
  kKept,            // the same records (a load, a copy)
  kChangedInPlace,  // the rows given changed in place, every other record kept
  kRemoved,         // the rows given gone, every other record kept in order
  kRefused,         // "File limit": not a byte written
};
struct CommandCase {
  const char* name;
  std::vector<int> rows;  // the rows given (kNewCase: the list's new-case row)
  Outcome outcome;
  std::function<void(LongPuzzleFile& t, const std::vector<int>& rows)> run;
  // What became of the rows given, from the file before and after.
  std::function<void(LongPuzzleFile& t, const std::vector<int>& rows, const Bytes& before, const Bytes& after)> check =
      nullptr;
};

void saved_over(LongPuzzleFile& t, const std::vector<int>& rows, const Bytes&, const Bytes& after) {
  const Record r = fr::record(after, rows[0]);
  EXPECT_TRUE(std::equal(t.grid_.begin(), t.grid_.end(), r.begin() + REC_CUBE));
}

void clipboard_holds(LongPuzzleFile& t, const std::vector<int>& rows, const Bytes& before, const Bytes&) {
  EXPECT_EQ(fr::rows_difference(before, rows, read_file(t.clipboard())), "");
}

// Copied, then removed, then waiting in the clipboard: a Cut.
void cut(const std::vector<int>& rows) {
  const std::vector<uint16_t> r = rows16(rows);
  ASSERT_EQ(copy_records(r.data(), static_cast<int>(r.size()), list_now()), 1);
  ASSERT_EQ(cut_records(r.data(), static_cast<int>(r.size()), -1, list_now(), true), -1);
  note_cut_records(r.data(), static_cast<int>(r.size()));
  EXPECT_EQ(cut_records_waiting(), 1);
}

const std::vector<CommandCase>& command_cases() {
  static const std::vector<CommandCase> cases = {
      {"load", {1999}, kKept,
       [](LongPuzzleFile&, const std::vector<int>& rows) { ASSERT_EQ(load_row(rows[0]), 1); },
       [](LongPuzzleFile&, const std::vector<int>& rows, const Bytes& before, const Bytes&) {
         const Record r = fr::record(before, rows[0]);
         EXPECT_TRUE(std::equal(g_cube, g_cube + NCANDS, r.begin() + REC_CUBE));
         EXPECT_EQ(g_home_row, rows[0]);
       }},
      {"resave", {4}, kChangedInPlace,
       [](LongPuzzleFile& t, const std::vector<int>& rows) {
         ASSERT_EQ(load_row(rows[0]), 1);
         t.set_grid();
         ASSERT_EQ(save_puzzle(g_puzzle_index, g_puzzle_title, list_now()), 1);
       },
       saved_over},
      {"save to selected", {1999}, kChangedInPlace,
       [](LongPuzzleFile& t, const std::vector<int>& rows) {
         t.set_grid();
         ASSERT_EQ(save_puzzle(rows[0], "Saved", list_now()), 1);
       },
       saved_over},
      {"save as new puzzle", {kNewCase}, kRefused,
       [](LongPuzzleFile& t, const std::vector<int>& rows) {
         t.set_grid();
         EXPECT_EQ(save_puzzle(rows[0], "New", list_now()), 0);
       }},
      {"save before selected", {0}, kRefused,
       [](LongPuzzleFile&, const std::vector<int>& rows) { EXPECT_EQ(insert_puzzle(rows[0], "New", list_now()), 0); }},
      {"save after the last row", {kNewCase}, kRefused,
       [](LongPuzzleFile&, const std::vector<int>& rows) { EXPECT_EQ(insert_puzzle(rows[0], "New", list_now()), 0); }},
      {"delete the first row", {0}, kRemoved,
       [](LongPuzzleFile&, const std::vector<int>& rows) { EXPECT_EQ(delete_puzzle(rows[0], list_now()), 1); }},
      {"delete the last row", {1999}, kRemoved,
       [](LongPuzzleFile&, const std::vector<int>& rows) { EXPECT_EQ(delete_puzzle(rows[0], list_now()), 1); }},
      {"edit puzzle info", {1999}, kChangedInPlace,
       [](LongPuzzleFile&, const std::vector<int>& rows) {
         char title[] = "Retitled";
         set_puzzle_title(title, current_pfile_path().c_str(), rows[0], list_now());
       },
       [](LongPuzzleFile&, const std::vector<int>& rows, const Bytes&, const Bytes& after) {
         EXPECT_EQ(title_of(fr::record(after, rows[0])), "Retitled");
       }},
      {"edit puzzle url", {2}, kChangedInPlace,
       [](LongPuzzleFile&, const std::vector<int>& rows) {
         char url[PUZZLE_URL_SIZE] = "http://example.org/long";
         EXPECT_EQ(rw_puzzle_url(url, current_pfile_path().c_str(), rows[0], 1, list_now()), 1);
       },
       [](LongPuzzleFile&, const std::vector<int>& rows, const Bytes&, const Bytes& after) {
         EXPECT_EQ(url_of(fr::record(after, rows[0])), "http://example.org/long");
       }},
      {"copy 2 puzzles", {3, 1999}, kKept,
       [](LongPuzzleFile&, const std::vector<int>& rows) {
         const std::vector<uint16_t> r = rows16(rows);
         EXPECT_EQ(copy_records(r.data(), 2, list_now()), 1);
       },
       clipboard_holds},
      {"delete 2 puzzles", {3, 1999}, kRemoved,
       [](LongPuzzleFile&, const std::vector<int>& rows) {
         const std::vector<uint16_t> r = rows16(rows);
         EXPECT_EQ(cut_records(r.data(), 2, -1, list_now()), -1);
       }},
      {"cut 2 puzzles", {3, 1999}, kRemoved,
       [](LongPuzzleFile&, const std::vector<int>& rows) { cut(rows); },
       clipboard_holds},
      {"paste before", {0}, kRefused,
       [](LongPuzzleFile& t, const std::vector<int>& rows) {
         t.clipboard_of_one();
         EXPECT_EQ(paste_records(rows[0], list_now()), 0);
       }},
      {"paste after the last row", {kNewCase}, kRefused,
       [](LongPuzzleFile& t, const std::vector<int>& rows) {
         t.clipboard_of_one();
         EXPECT_EQ(paste_records(rows[0], list_now()), 0);
       }},
      // The closing lets the cut puzzles go: their file has no room for
      // them, a file of their own takes them.
      {"cut puzzles put back", {3, 1999}, kRemoved,
       [](LongPuzzleFile& t, const std::vector<int>& rows) {
         cut(rows);
         const PutBack back = put_back_records(take_cut_records());
         EXPECT_TRUE(back.own_file);
         EXPECT_EQ(back.path, (t.files_ / "long-cut.sud").string());
         EXPECT_TRUE(gui_record().logged(kFileLimit)) << gui_record().all_logs();
       },
       [](LongPuzzleFile& t, const std::vector<int>& rows, const Bytes& before, const Bytes&) {
         const Bytes own = read_file(t.files_ / "long-cut.sud");
         EXPECT_EQ(fr::size_fault(own), "");
         EXPECT_EQ(fr::rows_difference(before, rows, own), "");
       }},
  };
  return cases;
}

class LongFileCommand : public LongPuzzleFile, public ::testing::WithParamInterface<std::tuple<int, int>> {};

TEST_P(LongFileCommand, KeepsEveryRecordItWasNotGiven) {
  const int n = std::get<0>(GetParam());
  const CommandCase& c = command_cases()[static_cast<size_t>(std::get<1>(GetParam()))];
  start_with(n);
  const Bytes& before = file_of(n);
  gui_record().clear();
  c.run(*this, c.rows);
  if (HasFatalFailure()) return;
  const Bytes after = read_file(pfile());
  ASSERT_GE(after.size(), fr::kHeader);
  EXPECT_FALSE(gui_record().logged(kChangedSince)) << gui_record().all_logs();
  EXPECT_FALSE(scratch_left(files_));
  // The header counts what the file holds, and keeps its version and its
  // zeros.
  EXPECT_EQ(fr::size_fault(after), "");
  EXPECT_TRUE(std::equal(before.begin() + 8, before.begin() + fr::kHeader, after.begin() + 8));
  switch (c.outcome) {
    case kKept:
      EXPECT_EQ(fr::rows_difference(before, fr::all_rows(n), after), "");
      break;
    case kChangedInPlace:
      EXPECT_EQ(fr::rows_difference(before, but(n, c.rows), after), "");
      for (const int row : c.rows) EXPECT_FALSE(fr::same_record(before, row, after, row)) << row;
      break;
    case kRemoved:
      EXPECT_EQ(fr::rows_difference(before, without(n, c.rows), after), "");
      break;
    case kRefused:
      EXPECT_TRUE(after == before) << fr::file_difference(before, after);
      EXPECT_EQ(gui_record().count_logged(kFileLimit), 1) << gui_record().all_logs();
      break;
  }
  if (c.check) c.check(*this, c.rows, before, after);
}

INSTANTIATE_TEST_SUITE_P(Records, LongFileCommand,
                         ::testing::Combine(::testing::Values(2001, 2500, 20000),
                                            ::testing::Range(0, static_cast<int>(command_cases().size()))),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
                           return test_name(std::get<0>(info.param),
                                            command_cases()[static_cast<size_t>(std::get<1>(info.param))].name);
                         });

// ---- Another program's insert at the top ---------------------------------------------------------

// The grid's record and the selection, on rows of the list.
constexpr int kGridRow = 700, kChosen = 1998;

struct FollowCase {
  const char* name;
  // The command on row, and whether it acted; then what it did with the
  // record chosen (row kChosen of the file before, kChosen + 1 of the file
  // as the other program left it: moved).
  std::function<bool(int row)> command;
  std::function<void(LongPuzzleFile& t, const Bytes& before, const Bytes& moved, const Bytes& after)> check;
};

const std::vector<FollowCase>& follow_cases() {
  static const std::vector<FollowCase> cases = {
      {"load",
       [](int row) { return load_puzzle(row, g_puzzle_title, LOAD_PFILE) == 1; },
       [](LongPuzzleFile&, const Bytes& before, const Bytes& moved, const Bytes& after) {
         const Record chosen = fr::record(before, kChosen);
         EXPECT_TRUE(std::equal(g_cube, g_cube + NCANDS, chosen.begin() + REC_CUBE));
         EXPECT_EQ(fr::rows_difference(moved, fr::all_rows(fr::count(moved)), after), "");
       }},
      {"copy",
       [](int row) {
         const uint16_t one = static_cast<uint16_t>(row);
         return copy_records(&one, 1) == 1;
       },
       [](LongPuzzleFile& t, const Bytes& before, const Bytes& moved, const Bytes& after) {
         EXPECT_EQ(fr::rows_difference(before, {kChosen}, read_file(t.clipboard())), "");
         EXPECT_TRUE(after == moved);
       }},
      {"edit puzzle info",
       [](int row) {
         const Bytes was = read_file(current_pfile_path());
         char title[] = "Retitled";
         set_puzzle_title(title, nullptr, row);
         return read_file(current_pfile_path()) != was;
       },
       [](LongPuzzleFile&, const Bytes& before, const Bytes& moved, const Bytes& after) {
         EXPECT_EQ(fr::rows_difference(moved, but(fr::count(moved), {kChosen + 1}), after), "");
         Record retitled = fr::record(before, kChosen);
         std::fill(retitled.begin() + 36, retitled.begin() + 36 + PFILE_TITLE_SIZE, 0);
         std::strcpy(reinterpret_cast<char*>(retitled.data() + 36), "Retitled");
         EXPECT_TRUE(fr::record(after, kChosen + 1) == retitled);
       }},
      {"delete",
       [](int row) { return delete_puzzle(row) == 1; },
       [](LongPuzzleFile&, const Bytes&, const Bytes& moved, const Bytes& after) {
         EXPECT_EQ(fr::rows_difference(moved, without(fr::count(moved), {kChosen + 1}), after), "");
       }},
  };
  return cases;
}

class LongFileFollowing : public LongPuzzleFile, public ::testing::WithParamInterface<std::tuple<int, int>> {};

TEST_P(LongFileFollowing, RowsFollowAnInsertAtTheTopAndACommandActsOnTheirRecord) {
  const int n = std::get<0>(GetParam());
  const FollowCase& c = follow_cases()[static_cast<size_t>(std::get<1>(GetParam()))];
  start_with(n);
  ASSERT_EQ(load_row(kGridRow), 1);
  g_puzzle_sel = kChosen;
  // Another program puts a record before all others.
  const Bytes& before = file_of(n);
  Bytes moved(before.begin(), before.begin() + fr::kHeader);
  put32(moved.data(), static_cast<uint32_t>(n + 1));
  const Record top = record(0, "Top");
  moved.insert(moved.end(), top.begin(), top.end());
  moved.insert(moved.end(), before.begin() + fr::kHeader, before.end());
  write_file(pfile(), moved);
  const Bytes grid(g_cube, g_cube + NCANDS);
  gui_record().clear();

  // Given on the row the list showed: refused, nothing done.
  EXPECT_FALSE(c.command(kChosen));
  EXPECT_EQ(lines_with(kChangedSince), 1) << gui_record().all_logs();
  EXPECT_TRUE(read_file(pfile()) == moved);
  EXPECT_TRUE(std::equal(grid.begin(), grid.end(), g_cube));
  EXPECT_FALSE(fs::exists(clipboard()));
  // The rows remembered follow their records.
  EXPECT_EQ(g_puzzle_sel, kChosen + 1);
  EXPECT_EQ(g_home_row, kGridRow + 1);
  EXPECT_EQ(g_last_puzzle_index, kGridRow + 1);
  EXPECT_EQ(g_puzzle_index, kGridRow + 1);
  // Given again on the selection as it stands now: it acts, on the record
  // chosen.
  EXPECT_TRUE(c.command(g_puzzle_sel));
  EXPECT_EQ(lines_with(kChangedSince), 1) << gui_record().all_logs();
  const Bytes after = read_file(pfile());
  EXPECT_EQ(fr::size_fault(after), "");
  c.check(*this, before, moved, after);
}

INSTANTIATE_TEST_SUITE_P(Records, LongFileFollowing,
                         ::testing::Combine(::testing::Values(2500, 20000),
                                            ::testing::Range(0, static_cast<int>(follow_cases().size()))),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
                           return test_name(std::get<0>(info.param),
                                            follow_cases()[static_cast<size_t>(std::get<1>(info.param))].name);
                         });

}  // namespace
