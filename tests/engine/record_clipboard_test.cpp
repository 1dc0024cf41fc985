#include "engine/model/record_clipboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/gui_api.h"
#include "engine/model/engine_state.h"
#include "engine/model/grid.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/undo.h"
#include "engine/view/engine_main.h"
#include "engine/view/view_control.h"
#include "platform/clock.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/op_records.h"
#include "support/gui_recorder.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/engine_waits.h"
#include "tests/support/file_bytes.h"
#include "tests/support/going_run.h"
#include "tests/support/killed_run.h"
#include "tests/support/scratch_left.h"
#include "tests/support/list_rows.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t le32(const Bytes& b, size_t at) {
  return static_cast<uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16) | static_cast<uint32_t>(b[at + 3]) << 24;
}

void put_le32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

size_t rec_at(int index) { return PFILE_HEADER_SIZE + static_cast<size_t>(index) * g_record_size; }

// The id words of record i.
uint64_t id_of(const Bytes& file, int i) {
  return le32(file, rec_at(i) + 16) | static_cast<uint64_t>(le32(file, rec_at(i) + 20)) << 32;
}

std::string title_of(const Bytes& file, int i) {
  return std::string(reinterpret_cast<const char*>(&file[rec_at(i) + 36]));
}

Bytes record_bytes(const Bytes& file, int i) {
  Bytes rec(g_record_size, 0);
  const size_t from = rec_at(i);
  const size_t n = std::min<size_t>(g_record_size, file.size() - from);
  std::copy_n(file.begin() + static_cast<long>(from), n, rec.begin());
  return rec;
}

std::atomic<uint64_t> g_next_tsc{0x200000010ull};
uint64_t counting_tsc() { return g_next_tsc++; }

// Each test works in a folder of its own: the home folder, with the puzzle
// files in its sub-folder "files".
class RecordClipboard : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    char tmpl[] = "/tmp/vorel-records-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    home_ = tmpl;
    files_ = home_ / "files";
    fs::create_directories(files_);
    fs::create_directories(home_ / "puzzle");
    std::snprintf(g_home_dir, sizeof g_home_dir, "%s", home_.c_str());
    std::snprintf(g_pfile_dir, sizeof g_pfile_dir, "%s", files_.c_str());
    std::snprintf(g_pfile_name, sizeof g_pfile_name, "test.sud");
    platform::set_tsc_source(counting_tsc);
    platform::set_write_budget(-1);
    g_explorer_folder = 0;
    g_puzzle_url[0] = 0;
    gui_record().clear();
  }
  void TearDown() override {
    platform::set_tsc_source(nullptr);
    platform::set_write_budget(-1);
    g_home_dir[0] = 0;
    fs::remove_all(home_);
  }

  fs::path pfile() const { return files_ / "test.sud"; }
  fs::path clipboard() const { return home_ / CLIPBOARD_FILE_NAME; }
  fs::path backup() const { return home_ / BACKUP_FILE_NAME; }

  // A file of n puzzles titled "P0", "P1", ... with ids of their own, made
  // from one record saved by the store.
  void make_file(const fs::path& path, int n) {
    const std::string dir = path.parent_path().string(), name = path.filename().string();
    std::snprintf(g_pfile_dir, sizeof g_pfile_dir, "%s", dir.c_str());
    std::snprintf(g_pfile_name, sizeof g_pfile_name, "%s", name.c_str());
    fs::remove(path);
    ASSERT_EQ(new_pfile(dir.c_str(), name.c_str()), 1);
    for (int c = 0; c < NCANDS; c++) g_cube[c] = static_cast<uint8_t>(c % 3 == 0 ? CUBE_OPEN : 0);
    ASSERT_EQ(save_puzzle(-1, "P0"), 1);
    Bytes one = read_file(path);
    one.resize(rec_at(1), 0);
    Bytes file(rec_at(n), 0);
    std::copy_n(one.begin(), PFILE_HEADER_SIZE, file.begin());
    put_le32(file, 0, static_cast<uint32_t>(n));
    for (int i = 0; i < n; i++) {
      std::copy_n(one.begin() + PFILE_HEADER_SIZE, g_record_size, file.begin() + static_cast<long>(rec_at(i)));
      put_le32(file, rec_at(i) + 16, 0x1000 + i);
      put_le32(file, rec_at(i) + 20, 0);
      char title[16];
      const int length = std::snprintf(title, sizeof title, "P%d", i);
      std::memset(&file[rec_at(i) + 36], 0, PFILE_TITLE_SIZE);
      std::memcpy(&file[rec_at(i) + 36], title, static_cast<size_t>(length));
      file[rec_at(i) + 128 + i % NCANDS] = static_cast<uint8_t>(i);  // the records differ
    }
    write_file(path, file);
    // The file's list, read as a list of it is shown.
    list_now(path.string());
  }
  void make_file(int n) { make_file(pfile(), n); }

  // A fresh engine over a fresh file of 6 puzzles, as a start finds them: no
  // operation records, no clipboard, nothing set aside.
  void afresh(const fs::path& records) {
    reset_engine_state();
    std::snprintf(g_home_dir, sizeof g_home_dir, "%s", home_.c_str());
    fs::remove_all(records);
    fs::remove(clipboard());
    for (const fs::path& f : asides()) fs::remove(f);
    make_file(6);
  }

  void use_file(const fs::path& path) {
    std::snprintf(g_pfile_dir, sizeof g_pfile_dir, "%s", path.parent_path().c_str());
    std::snprintf(g_pfile_name, sizeof g_pfile_name, "%s", path.filename().c_str());
  }

  // A clipboard of n records taken from a file of its own.
  void make_clipboard(int n) {
    const fs::path source = home_ / "source.sud";
    make_file(source, n);
    std::vector<uint16_t> all(static_cast<size_t>(n));
    for (int i = 0; i < n; i++) all[i] = static_cast<uint16_t>(i);
    ASSERT_EQ(copy_records(all.data(), n, list_now()), 1);
    use_file(pfile());
  }

  // A file of 4 puzzles, record index loaded as the last puzzle and, with
  // the explorer's opening, as the original.
  void load_then_open_explorer(int index) {
    make_file(4);
    ASSERT_EQ(load_puzzle(index, g_puzzle_title, LOAD_PFILE, list_now()), 1);
    g_puzzle_index = index;
    g_puzzle_sel = index;
    save_last(1);
    backup_puzzle();
  }

  bool temp_files_left() const {
    return scratch_left(home_) || scratch_left(files_);
  }

  // The files the clipboard was moved aside to that are still in the home's
  // puzzle folder, where the explorer shows them (dir: another folder).
  std::vector<fs::path> asides(const fs::path& dir = {}) const {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir.empty() ? home_ / "puzzle" : dir, ec))
      if (e.path().filename().string().rfind("cut-puzzles-", 0) == 0) out.push_back(e.path());
    return out;
  }

  // Records cut from the current file, named by indices, and kept as
  // waiting for a paste: the Cut of the explorer.
  void cut(std::vector<uint16_t> indices) {
    const int n = static_cast<int>(indices.size());
    ASSERT_EQ(copy_records(indices.data(), n, list_now()), 1);
    ASSERT_EQ(cut_records(indices.data(), n, -1, list_now()), -1);
    note_cut_records(indices.data(), n);
  }

  std::vector<std::string> titles(const fs::path& path) const {
    const Bytes file = read_file(path);
    std::vector<std::string> out;
    for (int i = 0; file.size() >= rec_at(0) && i < static_cast<int>(le32(file, 0)); i++) out.push_back(title_of(file, i));
    return out;
  }

  fs::path home_, files_;
};

// ---- Copy, cut and paste -------------------------------------------------------------

TEST_F(RecordClipboard, CopyTakesEachSelectedRecordOnceInFileOrder) {
  make_file(8);
  Bytes file = read_file(pfile());
  put_le32(file, 4, 6);  // case_num, copied with the header
  write_file(pfile(), file);
  const uint16_t picked[] = {5, 2, 5};
  ASSERT_EQ(copy_records(picked, 3, list_now()), 1);
  const Bytes clip = read_file(clipboard());
  ASSERT_EQ(clip.size(), rec_at(2));
  EXPECT_EQ(le32(clip, 0), 2u);
  EXPECT_EQ(le32(clip, 4), 6u);
  EXPECT_EQ(le32(clip, 8), 1u);
  EXPECT_EQ(record_bytes(clip, 0), record_bytes(file, 2));
  EXPECT_EQ(record_bytes(clip, 1), record_bytes(file, 5));

  // Nothing selected, or a record beyond the end: the clipboard stays.
  EXPECT_EQ(copy_records(picked, 0, list_now()), 0);
  const uint16_t beyond[] = {1, 8};
  EXPECT_EQ(copy_records(beyond, 2, list_now()), 0);
  EXPECT_TRUE(gui_record_snapshot().logged("Cut beyond end of file4\n"));
  EXPECT_EQ(read_file(clipboard()), clip);
  // The clipboard lasts until it is cleared.
  clear_record_clipboard();
  EXPECT_FALSE(fs::exists(clipboard()));
  clear_record_clipboard();
}

TEST_F(RecordClipboard, PasteInsertsTheClipboardWithNewIds) {
  struct Case {
    int file, clip, position;
    int result, count, case_num, first_pasted;
    const char* logged;
  } cases[] = {
      {10, 3, 0, 3, 13, 0, 0, nullptr},
      {10, 3, 4, 3, 13, 4, 4, nullptr},
      {10, 3, 99, 3, 13, 10, 10, nullptr},  // past the end: appended
      {0, 2, 0, 2, 2, 0, 0, nullptr},
      {1990, 10, 5, 0, 1990, -1, -1, "File limit: 2000 puzzles\n"},
      {1990, 9, 5, 9, 1999, 5, 5, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.file) + " + " + std::to_string(c.clip) + " at " + std::to_string(c.position));
    gui_record().clear();
    make_clipboard(c.clip);
    const Bytes clip = read_file(clipboard());
    make_file(c.file);
    const Bytes before = read_file(pfile());
    EXPECT_EQ(paste_records(c.position, list_now()), c.result);
    if (c.logged != nullptr) {
      EXPECT_TRUE(gui_record_snapshot().logged(c.logged));
    }
    const Bytes after = read_file(pfile());
    if (c.result == 0) {
      EXPECT_EQ(after, before);
      continue;
    }
    ASSERT_EQ(after.size(), rec_at(c.count));
    EXPECT_EQ(static_cast<int>(le32(after, 0)), c.count);
    EXPECT_EQ(static_cast<int>(le32(after, 4)), c.case_num);
    EXPECT_EQ(g_case_num, c.case_num);
    for (int i = 0; i < c.count; i++) {
      const bool pasted = i >= c.first_pasted && i < c.first_pasted + c.clip;
      const int old = i < c.first_pasted ? i : i - c.clip;
      if (pasted) {
        const int k = i - c.first_pasted;
        EXPECT_EQ(title_of(after, i), title_of(clip, k));
        EXPECT_NE(id_of(after, i), id_of(clip, k)) << i;
        EXPECT_LT(id_of(after, i), 0x100000000ull) << i;  // sign-extended low word
        Bytes a = record_bytes(after, i), b = record_bytes(clip, k);
        std::fill_n(a.begin() + 16, 8, 0);
        std::fill_n(b.begin() + 16, 8, 0);
        EXPECT_EQ(a, b) << i;
      } else {
        EXPECT_EQ(record_bytes(after, i), record_bytes(before, old)) << i;
      }
    }
    EXPECT_FALSE(temp_files_left());
  }
  // The same clipboard pastes again, with ids of its own again.
  make_clipboard(2);
  make_file(3);
  ASSERT_EQ(paste_records(0, list_now()), 2);
  ASSERT_EQ(paste_records(0, list_now()), 2);
  const Bytes twice = read_file(pfile());
  EXPECT_NE(id_of(twice, 0), id_of(twice, 2));
  EXPECT_EQ(paste_records(-1, list_now()), 0);
  // A record copied without an id (a template's) is pasted with its new id
  // marked as one: a load where nothing is written back knows it by it.
  make_clipboard(1);
  Bytes no_id = read_file(clipboard());
  put_le32(no_id, rec_at(0) + 4, le32(no_id, rec_at(0) + 4) & ~static_cast<uint32_t>(ENTRY_HAS_ID));
  write_file(clipboard(), no_id);
  make_file(1);
  ASSERT_EQ(paste_records(0, list_now()), 1);
  EXPECT_TRUE(le32(read_file(pfile()), rec_at(0) + 4) & ENTRY_HAS_ID);
}

TEST_F(RecordClipboard, CutRemovesTheSelectionAndFollowsARecord) {
  struct Case {
    std::vector<uint16_t> cut;
    int follow;
    int result, count, case_num;
  } cases[] = {
      // The followed record (the current puzzle) stays: the case number
      // names it where it now stands, so that a list of the file opened
      // again marks it.
      {{4}, 6, 5, 7, 5},
      {{4}, 2, 2, 7, 2},
      {{7, 6}, 0, 0, 6, 0},
      {{1, 5, 3}, 4, 2, 5, 2},
      // No followed record, or it was cut: the record that now follows the
      // first one cut.
      {{4}, 4, -1, 7, 4},
      {{4}, -1, -1, 7, 4},
      {{7, 6}, 6, -1, 6, 5},       // the last ones: case_num on the new last record
      {{0, 1, 2, 3, 4, 5, 6, 7}, 3, -1, 0, 0},
      {{2, 5, 2}, 9, -1, 6, 2},    // a repeated index cuts once; 9 is no record
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cut.size());
    make_file(8);
    const Bytes before = read_file(pfile());
    EXPECT_EQ(cut_records(c.cut.data(), static_cast<int>(c.cut.size()), c.follow, list_now()), c.result);
    const Bytes after = read_file(pfile());
    ASSERT_EQ(after.size(), rec_at(c.count));
    EXPECT_EQ(static_cast<int>(le32(after, 0)), c.count);
    EXPECT_EQ(static_cast<int>(le32(after, 4)), c.case_num);
    EXPECT_EQ(g_case_num, c.case_num);
    int to = 0;
    for (int i = 0; i < 8; i++) {
      if (std::find(c.cut.begin(), c.cut.end(), i) != c.cut.end()) continue;
      EXPECT_EQ(record_bytes(after, to), record_bytes(before, i)) << i;
      to++;
    }
    EXPECT_FALSE(temp_files_left());
  }
  make_file(8);
  const Bytes before = read_file(pfile());
  const uint16_t beyond[] = {3, 8};
  EXPECT_EQ(cut_records(beyond, 2, 0, list_now()), -2);
  EXPECT_TRUE(gui_record_snapshot().logged("Cut beyond end of file\n"));
  EXPECT_EQ(read_file(pfile()), before);
  EXPECT_FALSE(temp_files_left());
}

// ---- Cut records that are never pasted -------------------------------------------------------

// The records of a Cut wait for a paste; let go unpasted each goes back into
// their file at its own place, with its own id, the case number on the record
// it named before the Cut (or following its record, when another removal
// moved it since). A file that cannot take them (gone, full, its folder gone, no room
// on the disk) leaves them in a file of their own beside it, else in the
// home's puzzle folder: the clipboard file that kept them, renamed there (no
// room needed), else copied; when neither works it stays in the home folder
// under a name of its own. A paste places them, and nothing waits any more.
TEST_F(RecordClipboard, UnpastedCutRecordsGoBackToTheirFileOrIntoAFileOfTheirOwn) {
  enum Meanwhile {
    kNothing, kShortened, kReplacedShort, kFileGone, kFileFull, kFolderGone, kRemovedBefore, kFollowerGone,
    kLastTwoSwapped
  };
  constexpr char kAside[] = "cut-puzzles-";
  struct Case {
    const char* name;
    int records;
    std::vector<uint16_t> cut;
    Meanwhile meanwhile;
    long long room;                   // bytes the disk takes at the put-back; -1: no limit
    int rename_error;                 // renames after the first (the clipboard's aside) fail so
    int renames_failing;              // often (-1: all)
    std::vector<std::string> titles;  // of the file afterwards
    int position;                     // of the first put back
    const char* own_file;             // relative to the home folder; null: back in their file
    const char* named = nullptr;      // what the file's case number names afterwards
    const char* by_number = nullptr;  // the log's line about records put back by their number
  } cases[] = {
      // The file's number named P0 before the Cut.
      {"as they were", 6, {2, 3}, kNothing, -1, 0, 0, {"P0", "P1", "P2", "P3", "P4", "P5"}, 2, nullptr, "P0"},
      {"apart", 6, {4, 1}, kNothing, -1, 0, 0, {"P0", "P1", "P2", "P3", "P4", "P5"}, 1, nullptr, "P0"},
      {"apart, the first and last", 7, {6, 0, 3}, kNothing, -1, 0, 0, {"P0", "P1", "P2", "P3", "P4", "P5", "P6"}, 0,
       nullptr, "P0"},
      // The second removal moved the number to P1.
      {"file shortened", 6, {4, 5}, kShortened, -1, 0, 0, {"P0", "P1", "P4", "P5"}, 2, nullptr, "P1"},
      // ... back to P2, where the Cut left it.
      {"apart, file shortened", 6, {1, 4}, kShortened, -1, 0, 0, {"P0", "P1", "P2", "P4"}, 1, nullptr, "P0"},
      // Another file of two in its place: the later one at its end.
      {"apart, file replaced", 6, {4, 1}, kReplacedShort, -1, 0, 0, {"P0", "P1", "P1", "P4"}, 1, nullptr, "P0"},
      // Another program removed P0 and P1 (and named its first record the
      // last used): back before P4, which followed it.
      {"records before it removed by another program", 6, {3}, kRemovedBefore, -1, 0, 0, {"P2", "P3", "P4", "P5"}, 1,
       nullptr, "P2"},
      // ... P0 and P4: by its number, at the end, and the log says so.
      {"the record after it removed too", 6, {3}, kFollowerGone, -1, 0, 0, {"P1", "P2", "P5", "P3"}, 3, nullptr, "P1",
       "1 cut puzzle put back in FILE by number (from number 4): the puzzle that followed it there is gone\n"},
      // Another program swapped the last two records: each goes back just
      // before its own follower, wherever that stands now, and two before
      // one follower keep their order. (The number the Cut moved onto row 1
      // names what another program put there: it follows that record.)
      {"followers swapped by another program", 5, {1, 3}, kLastTwoSwapped, -1, 0, 0, {"P0", "P3", "P4", "P1", "P2"}, 1,
       nullptr, "P4"},
      {"followers swapped, two before one", 6, {1, 2, 4}, kLastTwoSwapped, -1, 0, 0,
       {"P0", "P4", "P5", "P1", "P2", "P3"}, 1, nullptr, "P5"},
      {"file gone", 6, {3, 2}, kFileGone, -1, 0, 0, {}, 0, "files/test-cut.sud"},
      {"file full", 1999, {0}, kFileFull, -1, 0, 0, {}, 0, "files/test-cut.sud"},
      {"folder gone", 6, {2, 3}, kFolderGone, -1, 0, 0, {}, 0, "puzzle/test-cut.sud"},
      {"no room on the disk", 6, {1, 3}, kNothing, 0, 0, 0, {}, 0, "files/test-cut.sud"},
      {"gone, another file system", 6, {1, 3}, kFileGone, -1, EXDEV, 1, {}, 0, "files/test-cut.sud"},
      {"no room, no rename", 6, {1, 3}, kNothing, 0, EACCES, -1, {}, 0, kAside},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(files_);
    fs::create_directories(files_);
    fs::remove_all(home_ / "puzzle");
    fs::create_directories(home_ / "puzzle");
    for (const fs::path& a : asides()) fs::remove(a);
    make_file(c.records);
    const Bytes before = read_file(pfile());
    ASSERT_EQ(le32(before, 4), 0u);
    ASSERT_EQ(copy_records(c.cut.data(), static_cast<int>(c.cut.size()), list_now()), 1);
    ASSERT_EQ(cut_records(c.cut.data(), static_cast<int>(c.cut.size()), -1, list_now()), -1);
    EXPECT_EQ(note_cut_records(c.cut.data(), static_cast<int>(c.cut.size())).count(), 0);
    EXPECT_EQ(cut_records_waiting(), 1);
    switch (c.meanwhile) {
      case kShortened: {
        const uint16_t two[] = {2, 3};
        ASSERT_EQ(cut_records(two, 2, -1, list_now()), -1);
        break;
      }
      case kReplacedShort: {
        Bytes two(before.begin(), before.begin() + static_cast<long>(rec_at(2)));
        put_le32(two, 0, 2);
        write_file(pfile(), two);
        break;
      }
      case kFileGone:
        fs::remove(pfile());
        break;
      case kFileFull:
        ASSERT_EQ(save_puzzle(-1, "X"), 1);
        break;
      case kFolderGone:
        fs::remove_all(files_);
        break;
      case kRemovedBefore:
      case kFollowerGone: {
        // Rows of the file as the Cut left it (P0 P1 P2 P4 P5).
        const std::vector<int> gone = c.meanwhile == kRemovedBefore ? std::vector<int>{0, 1} : std::vector<int>{0, 3};
        const Bytes was = read_file(pfile());
        const int n = static_cast<int>(le32(was, 0));
        Bytes left(was.begin(), was.begin() + PFILE_HEADER_SIZE);
        for (int i = 0; i < n; i++)
          if (std::find(gone.begin(), gone.end(), i) == gone.end()) {
            const Bytes rec = record_bytes(was, i);
            left.insert(left.end(), rec.begin(), rec.end());
          }
        put_le32(left, 0, static_cast<uint32_t>(n - static_cast<int>(gone.size())));
        put_le32(left, 4, 0);
        write_file(pfile(), left);
        break;
      }
      case kLastTwoSwapped: {
        Bytes now = read_file(pfile());
        const int n = static_cast<int>(le32(now, 0));
        const Bytes last = record_bytes(now, n - 1), before_last = record_bytes(now, n - 2);
        std::copy(last.begin(), last.end(), now.begin() + static_cast<long>(rec_at(n - 2)));
        std::copy(before_last.begin(), before_last.end(), now.begin() + static_cast<long>(rec_at(n - 1)));
        write_file(pfile(), now);
        break;
      }
      case kNothing:
        break;
    }
    const Bytes mid = fs::exists(pfile()) ? read_file(pfile()) : Bytes();
    gui_record().clear();
    const CutRecords cut = take_cut_records();
    EXPECT_EQ(cut_records_waiting(), 0);
    EXPECT_EQ(cut.path, pfile().string());
    ASSERT_EQ(cut.count(), static_cast<int>(c.cut.size()));
    platform::set_write_budget(c.room);
    if (c.rename_error != 0) platform::inject_failure(platform::FileCall::renameat2, c.rename_error, 1, c.renames_failing);
    const PutBack r = put_back_records(cut);
    platform::set_write_budget(-1);
    platform::clear_injected_failures();
    EXPECT_EQ(r.count, cut.count());
    EXPECT_EQ(r.position, c.position);
    EXPECT_FALSE(temp_files_left());
    EXPECT_FALSE(fs::exists(clipboard()));  // let go with them
    std::vector<uint16_t> order = c.cut;
    std::sort(order.begin(), order.end());
    if (c.own_file == nullptr) {
      EXPECT_EQ(r.path, pfile().string());
      EXPECT_FALSE(r.own_file);
      EXPECT_TRUE(gui_record_snapshot().logged("put back in " + pfile().string())) << gui_record_snapshot().all_logs();
      if (c.by_number != nullptr) {
        std::string line = c.by_number;
        line.replace(line.find("FILE"), 4, pfile().string());
        EXPECT_EQ(gui_record_snapshot().count_logged(line), 1) << gui_record_snapshot().all_logs();
      }
      const Bytes after = read_file(pfile());
      EXPECT_EQ(titles(pfile()), c.titles);
      // Each record back with its own bytes, its id among them.
      for (int i = 0; i < static_cast<int>(c.titles.size()); i++) {
        const int was = std::stoi(c.titles[static_cast<size_t>(i)].substr(1));
        EXPECT_EQ(record_bytes(after, i), record_bytes(before, was)) << i;
      }
      EXPECT_EQ(title_of(after, static_cast<int>(le32(after, 4))), c.named);
      // Where each went, as the explorer's lists follow them.
      ASSERT_EQ(r.positions.size(), order.size());
      for (size_t j = 0; j < order.size(); j++)
        EXPECT_EQ(title_of(after, r.positions[j]), "P" + std::to_string(order[j])) << j;
      EXPECT_TRUE(asides().empty());
    } else {
      const fs::path own = c.own_file == kAside ? (asides().empty() ? fs::path() : asides().front())
                                                : home_ / c.own_file;
      EXPECT_EQ(r.path, own.string());
      EXPECT_TRUE(r.own_file);
      EXPECT_TRUE(gui_record_snapshot().logged("could not go back to " + pfile().string() + ": kept in " +
                                               own.string()))
          << gui_record_snapshot().all_logs();
      if (c.meanwhile == kFileFull) {
        EXPECT_TRUE(gui_record_snapshot().logged("File limit: 2000 puzzles\n"));
      }
      EXPECT_EQ(mid.empty() ? Bytes() : read_file(pfile()), mid);
      // A puzzle file of the records alone, in file order; nothing else kept.
      const Bytes kept = read_file(own);
      EXPECT_EQ(kept.size(), rec_at(cut.count()));
      if (kept.size() != rec_at(cut.count())) continue;
      EXPECT_EQ(static_cast<int>(le32(kept, 0)), cut.count());
      EXPECT_EQ(le32(kept, 8), 1u);
      for (int i = 0; i < cut.count(); i++)
        EXPECT_EQ(record_bytes(kept, i), record_bytes(before, order[static_cast<size_t>(i)])) << i;
      EXPECT_EQ(asides().size(), c.own_file == kAside ? 1u : 0u);
    }
    // Let go once: nothing more to put back.
    EXPECT_EQ(take_cut_records().count(), 0);
    EXPECT_EQ(put_back_records(CutRecords{}).count, 0);
  }

  // A paste places the records of a Cut: nothing waits any more.
  fs::create_directories(files_);
  make_file(4);
  cut({1});
  ASSERT_EQ(paste_records(3, list_now()), 1);
  EXPECT_EQ(cut_records_waiting(), 0);
  EXPECT_EQ(take_cut_records().count(), 0);
}

// A second Cut takes the place of the first, whose records come back to the
// caller with their places among the records that stay: a Cut or a Delete in
// their file before them moves them up; in another file they stay. The
// second Cut's records keep theirs among the first ones put back, and among
// the records a paste puts before them.
TEST_F(RecordClipboard, ASecondCutReturnsTheFirstWithItsPlaceKept) {
  make_file(8);
  cut({5, 7});
  // A Delete of two records before them (P1, P2), one between (P6).
  const uint16_t deleted[] = {1, 5, 2};
  ASSERT_EQ(cut_records(deleted, 3, -1, list_now()), -1);
  // A second Cut, of record 0 (P0).
  const uint16_t zero[] = {0};
  ASSERT_EQ(copy_records(zero, 1, list_now()), 1);
  ASSERT_EQ(cut_records(zero, 1, -1, list_now()), -1);
  const CutRecords first = note_cut_records(zero, 1);
  ASSERT_EQ(first.count(), 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(first.records.data() + 36)), "P5");
  EXPECT_EQ(first.positions, (std::vector<int>{2, 3}));
  // P3 P4 left; P5 and P7 back after them.
  ASSERT_EQ(put_back_records(first).positions, (std::vector<int>{2, 3}));
  EXPECT_EQ(titles(pfile()), (std::vector<std::string>{"P3", "P4", "P5", "P7"}));
  EXPECT_EQ(cut_records_waiting(), 1);

  // Records removed from another file leave the places alone.
  EXPECT_EQ(take_cut_records().positions, (std::vector<int>{0}));
  const uint16_t three[] = {3};
  note_cut_records(three, 1);
  make_file(home_ / "other.sud", 4);
  ASSERT_EQ(cut_records(zero, 1, -1, list_now()), -1);
  EXPECT_EQ(take_cut_records().positions, (std::vector<int>{3}));

  // A Cut of P1 and, later, of P5: the first goes back before the second
  // waits, and the second still goes back to its own place.
  make_file(8);
  cut({1});
  const uint16_t five_now[] = {4};  // P5, with P1 out
  ASSERT_EQ(copy_records(five_now, 1, list_now()), 1);
  ASSERT_EQ(cut_records(five_now, 1, -1, list_now()), -1);
  ASSERT_EQ(put_back_records(note_cut_records(five_now, 1)).position, 1);
  EXPECT_EQ(titles(pfile()), (std::vector<std::string>{"P0", "P1", "P2", "P3", "P4", "P6", "P7"}));
  // A paste of another copy before it, while it waits kept aside.
  ASSERT_EQ(copy_records(zero, 1, list_now()), 1);
  ASSERT_EQ(cut_records_waiting(), 1);
  ASSERT_EQ(paste_records(2, list_now()), 1);
  EXPECT_EQ(cut_records_waiting(), 1);
  ASSERT_EQ(put_back_records(take_cut_records()).position, 6);
  EXPECT_EQ(titles(pfile()), (std::vector<std::string>{"P0", "P1", "P0", "P2", "P3", "P4", "P5", "P6", "P7"}));
  EXPECT_TRUE(asides().empty());

  // The file's own saves and deletes before them move them too.
  make_file(6);
  cut({3});
  ASSERT_EQ(insert_puzzle(1, "X", list_now()), 2);
  ASSERT_EQ(delete_puzzle(0, list_now()), 1);
  ASSERT_EQ(put_back_records(take_cut_records()).position, 3);
  EXPECT_EQ(titles(pfile()), (std::vector<std::string>{"X", "P1", "P2", "P3", "P4", "P5"}));
}

// Cut records are kept in a file while they wait: whatever takes the
// clipboard file (a Copy, its clearing) moves it aside first, and a put-back
// that finds no place leaves them there, never in no file. A file of their
// own never takes a name in use.
TEST_F(RecordClipboard, CutRecordsWaitingAreNeverInNoFile) {
  make_file(6);
  const Bytes before = read_file(pfile());
  cut({1, 4});
  const uint16_t zero[] = {0};

  // A Copy moves them aside; with no room on the disk at the put-back the
  // file they are kept in becomes a file of their own, by a rename.
  ASSERT_EQ(copy_records(zero, 1, list_now()), 1);
  EXPECT_EQ(titles(clipboard()), (std::vector<std::string>{"P0"}));
  ASSERT_EQ(asides().size(), 1u);
  EXPECT_EQ(titles(asides().front()), (std::vector<std::string>{"P1", "P4"}));
  write_file(files_ / "test-cut.sud", Bytes{'m', 'i', 'n', 'e'});
  platform::set_write_budget(0);
  PutBack r = put_back_records(take_cut_records());
  platform::set_write_budget(-1);
  EXPECT_EQ(r.path, (files_ / "test-cut-2.sud").string());
  EXPECT_EQ(titles(files_ / "test-cut-2.sud"), (std::vector<std::string>{"P1", "P4"}));
  EXPECT_EQ(read_file(files_ / "test-cut.sud"), (Bytes{'m', 'i', 'n', 'e'}));
  EXPECT_TRUE(asides().empty());
  fs::remove(files_ / "test-cut-2.sud");
  EXPECT_EQ(titles(clipboard()), (std::vector<std::string>{"P0"}));

  // The clearing keeps them too: aside, still waiting, and back afterwards.
  write_file(pfile(), before);
  cut({2});
  clear_record_clipboard();
  EXPECT_FALSE(fs::exists(clipboard()));
  ASSERT_EQ(asides().size(), 1u);
  EXPECT_EQ(cut_records_waiting(), 1);
  ASSERT_EQ(put_back_records(take_cut_records()).position, 2);
  EXPECT_EQ(titles(pfile()), (std::vector<std::string>{"P0", "P1", "P2", "P3", "P4", "P5"}));
  EXPECT_TRUE(asides().empty());

  // No rename anywhere, no room: they stay in the clipboard file, which
  // neither the clearing nor a Copy replaces before it can go aside.
  cut({3});
  gui_record().clear();
  platform::inject_failure(platform::FileCall::renameat2, EACCES);
  platform::set_write_budget(0);
  r = put_back_records(take_cut_records());
  platform::set_write_budget(-1);
  EXPECT_EQ(r.path, clipboard().string());
  EXPECT_TRUE(gui_record_snapshot().logged("1 cut puzzle could not go back to " + pfile().string() + ": kept in " +
                                           clipboard().string()))
      << gui_record_snapshot().all_logs();
  clear_record_clipboard();
  EXPECT_EQ(titles(clipboard()), (std::vector<std::string>{"P3"}));
  EXPECT_EQ(copy_records(zero, 1, list_now()), 0);
  EXPECT_EQ(titles(clipboard()), (std::vector<std::string>{"P3"}));
  platform::clear_injected_failures();
  ASSERT_EQ(copy_records(zero, 1, list_now()), 1);
  EXPECT_EQ(titles(clipboard()), (std::vector<std::string>{"P0"}));
  ASSERT_EQ(asides().size(), 1u);
  EXPECT_EQ(titles(asides().front()), (std::vector<std::string>{"P3"}));
  EXPECT_TRUE(gui_record_snapshot().logged("1 cut puzzle kept in " + asides().front().string()));
  clear_record_clipboard();
  EXPECT_FALSE(fs::exists(clipboard()));
  EXPECT_EQ(asides().size(), 1u);
  fs::remove(asides().front());

  // While they wait in the clipboard file, a Copy that cannot move it aside
  // is refused and leaves it as it was.
  write_file(pfile(), before);
  cut({5});
  platform::inject_failure(platform::FileCall::renameat2, EACCES);
  EXPECT_EQ(copy_records(zero, 1, list_now()), 0);
  platform::clear_injected_failures();
  EXPECT_EQ(titles(clipboard()), (std::vector<std::string>{"P5"}));
  EXPECT_EQ(cut_records_waiting(), 1);
  EXPECT_FALSE(temp_files_left());

  // Kept in no file any more (the clipboard file gone meanwhile) and no
  // room: the log says so, and nothing is left behind.
  fs::remove(clipboard());
  fs::remove(pfile());
  gui_record().clear();
  platform::set_write_budget(0);
  r = put_back_records(take_cut_records());
  platform::set_write_budget(-1);
  EXPECT_TRUE(r.path.empty());
  EXPECT_TRUE(gui_record_snapshot().logged("nor into a file of their own: they wait for the next try"))
      << gui_record_snapshot().all_logs();
  EXPECT_FALSE(fs::exists(files_ / "test-cut-2.sud"));
  EXPECT_FALSE(fs::exists(home_ / "puzzle" / "test-cut.sud"));
  EXPECT_FALSE(fs::exists(home_ / "test-cut.sud"));
  EXPECT_TRUE(asides().empty());
  // They wait in memory, for the next Copy, Cut or closing, which puts them
  // back once their file is there again.
  EXPECT_EQ(cut_records_waiting(), 1);
  make_file(5);
  r = put_back_records(take_cut_records());
  EXPECT_EQ(r.position, 5);
  EXPECT_EQ(titles(pfile()), (std::vector<std::string>{"P0", "P1", "P2", "P3", "P4", "P5"}));
  EXPECT_EQ(record_bytes(read_file(pfile()), 5), record_bytes(before, 5));
}

// The records of a Cut are in no puzzle file once they are cut: when the
// clipboard cannot be read back then (gone, cut short, taken by another
// program), they wait all the same, as the Copy before the Cut wrote them,
// and go back to their places unpasted; the closing's clearing of the
// clipboard loses nothing. A Cut noted without the Copy of its records keeps
// the clipboard file instead: it is moved aside, never deleted.
TEST_F(RecordClipboard, CutRecordsWhoseClipboardCannotBeReadBackAreNotLost) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> meanwhile;
  } cases[] = {
      {"the clipboard gone", [](const fs::path& clip) { fs::remove(clip); }},
      {"the clipboard cut short", [](const fs::path& clip) { fs::resize_file(clip, 3000); }},
      {"a link at the clipboard's name",
       [this](const fs::path& clip) {
         fs::remove(clip);
         fs::create_symlink(files_ / "other.sud", clip);
       }},
  };
  const std::vector<uint16_t> rows = {4, 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_engine_state();
    std::snprintf(g_home_dir, sizeof g_home_dir, "%s", home_.c_str());
    make_file(files_ / "other.sud", 2);
    make_file(6);
    const Bytes before = read_file(pfile());
    ASSERT_EQ(copy_records(rows.data(), 2, list_now()), 1);
    ASSERT_EQ(cut_records(rows.data(), 2, -1, list_now()), -1);
    c.meanwhile(clipboard());
    gui_record().clear();
    EXPECT_EQ(note_cut_records(rows.data(), 2).count(), 0);
    EXPECT_TRUE(gui_record_snapshot().logged("Can't open copy file6\n"));
    EXPECT_TRUE(gui_record_snapshot().logged("2 cut puzzles wait to be pasted or put back in " + pfile().string()))
        << gui_record_snapshot().all_logs();
    EXPECT_EQ(cut_records_waiting(), 1);
    // The explorer's closing.
    const PutBack back = put_back_records(take_cut_records());
    clear_record_clipboard();
    EXPECT_EQ(back.positions, (std::vector<int>{1, 4}));
    EXPECT_EQ(read_file(pfile()), before);
    EXPECT_EQ(titles(files_ / "other.sud"), (std::vector<std::string>{"P0", "P1"}));
  }

  // A Cut noted without the Copy of its records (another selection than the
  // Copy's): the clipboard file keeps what it holds.
  make_file(6);
  ASSERT_EQ(copy_records(rows.data(), 2, list_now()), 1);
  ASSERT_EQ(cut_records(rows.data(), 2, -1, list_now()), -1);
  const uint16_t one[] = {1};
  gui_record().clear();
  note_cut_records(one, 1);
  EXPECT_TRUE(gui_record_snapshot().logged("1 cut puzzle kept in " + clipboard().string() + "\n"))
      << gui_record_snapshot().all_logs();
  EXPECT_EQ(cut_records_waiting(), 0);
  clear_record_clipboard();
  ASSERT_EQ(asides().size(), 1u);
  EXPECT_EQ(titles(asides().front()), (std::vector<std::string>{"P1", "P4"}));
}

// The explorer's closing ended before each call that moves or removes an
// entry or writes a file (a crash or a kill between two of its steps): each
// cut puzzle stands
// in its file, in the clipboard file or in a file of cut puzzles kept,
// never nowhere. Put back into their file, one run ends after they went back
// and before the file that kept them too goes: that last step is reached.
TEST_F(RecordClipboard, ClosingEndedBeforeEachCallLeavesEveryCutPuzzleInAFile) {
  const std::vector<uint16_t> rows = {1, 4};
  const std::vector<std::string> cut_titles = {"P1", "P4"};
  // The files that may hold them: the puzzle file, the clipboard, and the
  // files of cut puzzles kept (set aside, or the put-back's own).
  const auto holders = [this] {
    std::vector<fs::path> out = {pfile(), clipboard()};
    for (const fs::path& dir : {files_, home_ / "puzzle", home_}) {
      std::error_code ec;
      for (const auto& e : fs::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("cut-puzzles-", 0) == 0 || name.rfind("test-cut", 0) == 0) out.push_back(e.path());
      }
    }
    return out;
  };
  for (const bool park : {true, false}) {
    SCOPED_TRACE(park ? "parked: back into their file" : "no park: into a file of their own");
    bool twice = false;  // a run ended with them back in their file and kept too
    RunEnd end = RunEnd::ended;
    for (long n = 0; end == RunEnd::ended && n < 100; n++) {
      SCOPED_TRACE("ended before call " + std::to_string(n));
      reset_engine_state();
      std::snprintf(g_home_dir, sizeof g_home_dir, "%s", home_.c_str());
      for (const fs::path& f : holders()) fs::remove(f);
      make_file(6);
      cut(rows);
      ASSERT_EQ(cut_records_waiting(), 1);
      end = run_ended_before_call(
          n,
          [park] {
            put_back_records(take_cut_records(), park);
            if (park) clear_record_clipboard();
          },
          platform::kMovesAndRemovals | platform::kWrites);
      ASSERT_NE(end, RunEnd::lost);
      const std::vector<std::string> in_file = titles(pfile());
      for (const std::string& t : cut_titles) {
        SCOPED_TRACE(t);
        const bool back = std::count(in_file.begin(), in_file.end(), t) == 1;
        int kept = 0;
        for (const fs::path& f : holders()) {
          const std::vector<std::string> held = titles(f);
          if (f != pfile() && std::count(held.begin(), held.end(), t) > 0) kept++;
        }
        EXPECT_TRUE(back || kept > 0);
        if (end == RunEnd::ended && back && kept > 0) twice = true;
      }
    }
    EXPECT_EQ(end, RunEnd::finished);
    if (park) {
      EXPECT_TRUE(twice);
    }
  }
}

// A Cut and the explorer's closing, ended before each call that moves or
// removes an entry (a crash or a kill while the cut puzzles waited, or in the
// first steps of the put-back): the next start names every cut puzzle its
// file lacks, with the file that keeps it (the clipboard first moved aside
// into the home's puzzle folder, where the explorer shows it), and names them
// again at every start until they are back or that file is gone; once all
// are back in their file, a file of the program's that kept them too is
// removed, and said; no record stays then.
TEST_F(RecordClipboard, CutPuzzlesARunEndedWithAreNamedAtEveryStartUntilTheyAreBack) {
  const std::vector<uint16_t> rows = {1, 4};
  const std::vector<std::string> cut_titles = {"P1", "P4"};
  const fs::path records = home_ / "_operations";
  const std::string file = pfile().string();
  int named = 0, back_and_kept = 0;
  RunEnd end = RunEnd::ended;
  for (long n = 0; end == RunEnd::ended && n < 40; n++) {
    SCOPED_TRACE("ended before call " + std::to_string(n));
    afresh(records);
    end = run_ended_before_call(n, [&] {
      platform::set_operation_records(records.string());
      const int k = static_cast<int>(rows.size());
      if (copy_records(rows.data(), k, list_now()) != 1) ::_exit(1);
      if (cut_records(rows.data(), k, -1, list_now(), true) != -1) ::_exit(1);
      note_cut_records(rows.data(), k);
      put_back_records(take_cut_records());
      clear_record_clipboard();
    });
    ASSERT_NE(end, RunEnd::lost);
    // Done by the run's own operations' records first, as at a start.
    platform::interrupted_operations(records.string());
    const auto start = [&] {
      std::string said;
      for (const std::string& line : cut_puzzles_of_earlier_runs(records.string())) said += line;
      return said;
    };
    const std::string said = start();
    const std::vector<std::string> in_file = titles(pfile());
    int missing = 0;
    for (const std::string& t : cut_titles) missing += std::count(in_file.begin(), in_file.end(), t) == 1 ? 0 : 1;
    EXPECT_FALSE(fs::exists(clipboard()) && !said.empty() && said.find(clipboard().string()) != std::string::npos)
        << said;
    if (missing > 0) {
      named++;
      // Named with the file that keeps them, which holds each one missing.
      ASSERT_EQ(missing, 2) << said;
      const std::string prefix = "2 cut puzzles of an earlier run, missing from " + file + ", are kept in ";
      ASSERT_EQ(said.rfind(prefix, 0), 0u) << said;
      const std::string keeper = said.substr(prefix.size(), said.find(';') - prefix.size());
      EXPECT_EQ(said, prefix + keeper + "; once they are back in " + file + " or " + keeper +
                          " is removed, this notice ends\n");
      EXPECT_EQ(fs::path(keeper).parent_path(), home_ / "puzzle") << said;
      const std::vector<std::string> held = titles(keeper);
      for (const std::string& t : cut_titles) EXPECT_EQ(std::count(held.begin(), held.end(), t), 1) << t;
      // Again at the next start; no more once the user has dealt with them.
      EXPECT_EQ(start(), said);
      fs::remove(keeper);
      EXPECT_EQ(start(), "2 cut puzzles of an earlier run are missing from " + file +
                             ", and no file that kept them holds them now (this is not said again)\n");
    } else if (said.find(", which kept them too, was removed\n") != std::string::npos) {
      // Back in their file while a file of the program's kept them too: it goes.
      back_and_kept++;
      const std::string prefix = "2 cut puzzles of an earlier run are back in " + file + ": ";
      ASSERT_EQ(said.rfind(prefix, 0), 0u) << said;
      const size_t comma = said.find(", which kept them too, was removed\n");
      ASSERT_NE(comma, std::string::npos) << said;
      EXPECT_FALSE(fs::exists(said.substr(prefix.size(), comma - prefix.size())));
    }
    EXPECT_EQ(start(), "");
    EXPECT_TRUE(!fs::exists(records) || fs::is_empty(records));
  }
  EXPECT_EQ(end, RunEnd::finished);
  EXPECT_GE(named, 2);
  EXPECT_GE(back_and_kept, 1);
}

// A Cut ended before each of its calls in turn (each entry it makes, moves
// or removes, each write, each line of a record), two starts after each:
// cut puzzles that never left their file (the run ended before the Cut's new
// file was in) are said to have never left it, never to be back; the note of
// a Cut ended as it was being written goes, and is said to hold nothing; a
// new file written whole goes in (the puzzles then missing are named with
// the file that keeps them, at every start). Nothing else stands: no scratch
// file, no note that names nothing.
TEST_F(RecordClipboard, ACutEndedBeforeItsPuzzlesLeftTheirFileIsNotSaidToBeBack) {
  const std::vector<uint16_t> rows = {1, 4};
  const fs::path records = home_ / "_operations";
  const std::string file = pfile().string();
  int never_left = 0, empty_note = 0, missing = 0;
  RunEnd end = RunEnd::ended;
  for (long n = 0; end == RunEnd::ended && n < 200; n++) {
    SCOPED_TRACE("ended before call " + std::to_string(n));
    afresh(records);
    end = run_ended_before_call(
        n,
        [&] {
          platform::set_operation_records(records.string());
          const int k = static_cast<int>(rows.size());
          if (copy_records(rows.data(), k, list_now()) != 1) ::_exit(1);
          if (cut_records(rows.data(), k, -1, list_now(), true) != -1) ::_exit(1);
          note_cut_records(rows.data(), k);
        },
        platform::kEveryCall);
    ASSERT_NE(end, RunEnd::lost);
    const auto start = [&] {
      std::string said;
      for (const std::string& line : platform::interrupted_operations(records.string())) said += line;
      for (const std::string& line : cut_puzzles_of_earlier_runs(records.string())) said += line;
      return said;
    };
    const std::string said = start(), again = start();
    EXPECT_EQ(said.find("of an earlier run are back in "), std::string::npos) << said;
    const std::vector<std::string> in_file = titles(pfile());
    const bool in = std::count(in_file.begin(), in_file.end(), "P1") == 1;
    EXPECT_EQ(std::count(in_file.begin(), in_file.end(), "P4"), in ? 1 : 0) << said;
    if (said.find("2 cut puzzles of an earlier run never left " + file +
                  " (the run ended before the Cut took them out)") != std::string::npos) {
      never_left++;
      EXPECT_TRUE(in) << said;
    }
    if (said.find("An earlier run ended as it began the note of a Cut: ") != std::string::npos) empty_note++;
    if (!in) {
      // Named with the file that keeps them, at this start and the next.
      missing++;
      EXPECT_NE(said.find("2 cut puzzles of an earlier run, missing from " + file + ", are kept in "),
                std::string::npos)
          << said;
      EXPECT_EQ(again, said.substr(said.find("2 cut puzzles of an earlier run, missing")));
    } else {
      EXPECT_EQ(again, "");
      EXPECT_TRUE(!fs::exists(records) || fs::is_empty(records)) << said;
    }
    EXPECT_FALSE(scratch_left(files_)) << said;
    EXPECT_FALSE(scratch_left(home_)) << said;
  }
  EXPECT_EQ(end, RunEnd::finished);
  EXPECT_GE(never_left, 1);
  EXPECT_GE(empty_note, 1);
  EXPECT_GE(missing, 1);
}

// A run ended while puzzles it cut waited in the clipboard; then its home
// folder was copied (cp -a) and moved. Each start names the puzzles with
// the file of its own home folder that keeps them (the clipboard, moved
// aside): the moved folder's, which is the file the Cut noted, and the
// copy's, which holds them byte for byte though it is another file. Neither
// touches the other's files. A note of an earlier version names whole paths:
// one whose files' folder stands nowhere now is kept and said, never dropped
// without a word.
TEST_F(RecordClipboard, CutPuzzlesAreNamedInTheHomeFolderWhereverItIsMovedOrCopied) {
  const std::vector<uint16_t> rows = {1, 4};
  const fs::path records = home_ / "_operations";
  afresh(records);
  ASSERT_EQ(run_ended_before_call(-1, [&] {
    platform::set_operation_records(records.string());
    const int k = static_cast<int>(rows.size());
    if (copy_records(rows.data(), k, list_now()) != 1) ::_exit(1);
    if (cut_records(rows.data(), k, -1, list_now(), true) != -1) ::_exit(1);
    note_cut_records(rows.data(), k);
  }), RunEnd::finished);
  ASSERT_EQ(titles(pfile()), (std::vector<std::string>{"P0", "P2", "P3", "P5"}));
  const fs::path copy = home_.string() + "-copy", moved = home_.string() + "-moved";
  ASSERT_EQ(std::system(("cp -a " + home_.string() + " " + copy.string()).c_str()), 0);
  fs::rename(home_, moved);
  const auto start = [&](const fs::path& home) {
    std::snprintf(g_home_dir, sizeof g_home_dir, "%s", home.c_str());
    std::string said;
    for (const std::string& line : cut_puzzles_of_earlier_runs((home / "_operations").string())) said += line;
    return said;
  };
  for (const fs::path& home : {copy, moved}) {
    SCOPED_TRACE(home.string());
    const std::string said = start(home);
    const std::vector<fs::path> kept = asides(home / "puzzle");
    ASSERT_EQ(kept.size(), 1u) << said;
    const std::string file = (home / "files" / "test.sud").string();
    const std::string line = "2 cut puzzles of an earlier run, missing from " + file + ", are kept in " +
                             kept[0].string() + "; once they are back in " + file + " or " + kept[0].string() +
                             " is removed, this notice ends\n";
    EXPECT_EQ(said, line);
    EXPECT_EQ(titles(kept[0]), (std::vector<std::string>{"P1", "P4"}));
    EXPECT_EQ(start(home), line);
  }
  EXPECT_EQ(titles(copy / "files" / "test.sud"), (std::vector<std::string>{"P0", "P2", "P3", "P5"}));

  // A note of the second form, its paths those of the home folder before it
  // was moved.
  fs::remove_all(moved / "_operations");
  fs::create_directories(moved / "_operations");
  const fs::path note = moved / "_operations" / "cut-older.rec";
  {
    std::ofstream out(note, std::ios::binary);
    out << "vorel cut puzzles 2\nrun 1 1 boot elsewhere\nfile " << pfile().string() << "\ncount 4\nhash 1\nlike 1 0\n"
        << "hash 2\nlike 2 0\nkeeper " << clipboard().string() << " 1:1\nout\n";
  }
  const std::string older = "2 cut puzzles of an earlier run are missing from " + pfile().string() +
                            ", and the file that kept them was in " + home_.string() +
                            ", which stands nowhere now: the note " + note.string() +
                            " is kept, and this is said at every start until it is removed\n";
  EXPECT_EQ(start(moved), older);
  EXPECT_EQ(start(moved), older);
  EXPECT_TRUE(fs::exists(note));
  fs::remove_all(copy);
  fs::remove_all(moved);
}

// A note of the cut puzzles that cannot be written (something other than a
// file at its name): the put-back says so in the log, with the file and the
// reason, and writes the puzzles all the same, into their file or into a
// file of their own; nothing is passed over without a word.
TEST_F(RecordClipboard, ACutNoteThatCannotBeWrittenIsLogged) {
  const std::vector<uint16_t> rows = {1, 4};
  const fs::path records = home_ / "_operations";
  for (const bool into_their_file : {true, false}) {
    SCOPED_TRACE(into_their_file ? "into their file" : "into a file of their own");
    fs::remove(files_ / "test-cut.sud");
    afresh(records);
    platform::set_operation_records(records.string());
    const int k = static_cast<int>(rows.size());
    ASSERT_EQ(copy_records(rows.data(), k, list_now()), 1);
    ASSERT_EQ(cut_records(rows.data(), k, -1, list_now(), true), -1);
    // The clipboard gone: they wait in memory alone, and no file keeps them.
    fs::remove(clipboard());
    note_cut_records(rows.data(), k);
    CutRecords cut = take_cut_records();
    ASSERT_FALSE(cut.record.empty());
    // A folder where the note stands: no line goes in.
    fs::remove(cut.record);
    fs::create_directory(cut.record);
    gui_record().clear();
    const PutBack back = put_back_records(cut, into_their_file);
    EXPECT_NE(gui_record().all_logs().find("Can't write " + cut.record + ": Is a directory\n"), std::string::npos)
        << gui_record().all_logs();
    if (into_their_file) {
      const std::vector<std::string> in_file = titles(pfile());
      EXPECT_EQ(std::count(in_file.begin(), in_file.end(), "P1"), 1);
    } else {
      ASSERT_EQ(back.path, (files_ / "test-cut.sud").string());
      EXPECT_EQ(titles(back.path), (std::vector<std::string>{"P1", "P4"}));
    }
    platform::set_operation_records(std::string());
    fs::remove_all(cut.record);
  }
}

// Cut puzzles a run left waiting, which the user then pastes back into their
// file by hand from the file that keeps them (a paste gives each a new id;
// one of them has a title that fills its field, which a paste cuts to 91
// characters): the next start knows them whatever their ids, and never takes
// the copy of one that stayed in the file (the same puzzle under another id)
// for it. While some are
// missing it names the others no more; once all are back, or once the user
// has removed the file that kept them, it says so once and never again.
TEST_F(RecordClipboard, CutPuzzlesPastedBackByHandEndTheNotice) {
  const fs::path records = home_ / "_operations";
  const std::string file = pfile().string();
  struct Case {
    const char* name;
    std::vector<int> pasted;  // the keeper's rows the user pastes back, in turn
    bool keeper_removed;      // then the user removes the file that kept them
    std::string missing;      // "N cut puzzle(s) ..." still said after the paste
    std::string last;         // said once, at the start after that
  };
  const std::string back = "2 cut puzzles of an earlier run are back in " + file;
  const std::vector<Case> cases = {
      {"both pasted back", {0, 1}, false, "", back + ": KEEPER, which kept them too, was removed\n"},
      {"one pasted back", {1}, false, "1 cut puzzle of an earlier run, missing from " + file + ", is kept in KEEPER",
       ""},
      {"both pasted back, the keeper removed", {0, 1}, true, "", back + "\n"},
      {"the keeper removed, none pasted", {}, true, "",
       "2 cut puzzles of an earlier run are missing from " + file +
           ", and no file that kept them holds them now (this is not said again)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    afresh(records);
    Bytes full = read_file(pfile());
    std::memset(&full[rec_at(4) + 36], 'x', PFILE_TITLE_SIZE);
    // Row 2: P1 under an id of its own; it stays when P1 is cut.
    std::copy_n(full.begin() + static_cast<long>(rec_at(1)), g_record_size, full.begin() + static_cast<long>(rec_at(2)));
    put_le32(full, rec_at(2) + 16, 0x2002);
    write_file(pfile(), full);
    const RunEnd end = run_ended_before_call(1000, [&] {
      platform::set_operation_records(records.string());
      const std::vector<uint16_t> rows = {1, 4};
      if (copy_records(rows.data(), 2, list_now()) != 1) ::_exit(1);
      if (cut_records(rows.data(), 2, -1, list_now(), true) != -1) ::_exit(1);
      note_cut_records(rows.data(), 2);
    });
    ASSERT_EQ(end, RunEnd::finished);
    const auto start = [&] {
      std::string said;
      for (const std::string& line : cut_puzzles_of_earlier_runs(records.string())) said += line;
      return said;
    };
    const std::string prefix = "2 cut puzzles of an earlier run, missing from " + file + ", are kept in ";
    std::string said = start();
    ASSERT_EQ(said.rfind(prefix, 0), 0u) << said;
    const std::string keeper = said.substr(prefix.size(), said.find(';') - prefix.size());
    EXPECT_EQ(said, prefix + keeper + "; once they are back in " + file + " or " + keeper +
                        " is removed, this notice ends\n");
    const auto with_keeper = [&](std::string text) {
      const size_t at = text.find("KEEPER");
      return at == std::string::npos ? text : text.replace(at, 6, keeper);
    };
    // The user copies each from the keeper and pastes it at the file's end.
    for (const int row : c.pasted) {
      use_file(keeper);
      const uint16_t r = static_cast<uint16_t>(row);
      ASSERT_EQ(copy_records(&r, 1, list_now()), 1);
      use_file(pfile());
      const int at = static_cast<int>(titles(pfile()).size());
      ASSERT_EQ(paste_records(at, list_now()), 1);
    }
    const Bytes pasted = read_file(pfile());
    ASSERT_EQ(titles(pfile()).size(), 4u + c.pasted.size());
    EXPECT_NE(record_bytes(pasted, 4), record_bytes(full, 1));  // its id is new
    if (!c.missing.empty()) {
      // Named at every start while one is missing, as long as it is missing.
      said = start();
      EXPECT_EQ(said.rfind(with_keeper(c.missing) + "; once it is back", 0), 0u) << said;
      EXPECT_EQ(start(), said);
    }
    if (c.keeper_removed) fs::remove(keeper);
    if (!c.last.empty()) {
      EXPECT_EQ(start(), with_keeper(c.last));
      EXPECT_EQ(start(), "");
      EXPECT_FALSE(fs::exists(keeper));
      EXPECT_TRUE(!fs::exists(records) || fs::is_empty(records));
    }
    EXPECT_EQ(read_file(pfile()), pasted);
  }
}

// A file of the user's at a name the put-back tries for a file of the cut
// puzzles' own ("test-cut.sud", beside their file), holding exactly the cut
// puzzles, as a puzzle file of them alone: a closing that puts them there,
// ended before each call that moves or removes an entry, never has the next
// start name the user's file as keeping them, nor remove it once they are
// back in their file; the program's own files that kept them (the clipboard
// set aside, "test-cut-2.sud") are named, and removed once they are back.
TEST_F(RecordClipboard, AFileOfTheUsersAtANameTheKeeperTriedIsNeverNamedOrRemoved) {
  const std::vector<uint16_t> rows = {1, 4};
  const fs::path records = home_ / "_operations";
  const fs::path users = files_ / "test-cut.sud", ours = files_ / "test-cut-2.sud";
  int named_ours = 0;
  RunEnd end = RunEnd::ended;
  for (long n = 0; end == RunEnd::ended && n < 40; n++) {
    SCOPED_TRACE("ended before call " + std::to_string(n));
    fs::remove(ours);
    afresh(records);
    const Bytes before = read_file(pfile());
    Bytes mine(before.begin(), before.begin() + PFILE_HEADER_SIZE);
    put_le32(mine, 0, 2);
    for (const int i : {1, 4}) {
      const Bytes rec = record_bytes(before, i);
      mine.insert(mine.end(), rec.begin(), rec.end());
    }
    write_file(users, mine);
    end = run_ended_before_call(n, [&] {
      platform::set_operation_records(records.string());
      const int k = static_cast<int>(rows.size());
      if (copy_records(rows.data(), k, list_now()) != 1) ::_exit(1);
      if (cut_records(rows.data(), k, -1, list_now(), true) != -1) ::_exit(1);
      note_cut_records(rows.data(), k);
      // The closing, into a file of their own.
      put_back_records(take_cut_records(), false);
    });
    ASSERT_NE(end, RunEnd::lost);
    const auto start = [&] {
      std::string said;
      for (const std::string& line : platform::interrupted_operations(records.string())) said += line;
      for (const std::string& line : cut_puzzles_of_earlier_runs(records.string())) said += line;
      return said;
    };
    std::string said = start();
    EXPECT_EQ(said.find(users.string()), std::string::npos) << said;
    EXPECT_EQ(read_file(users), mine);
    if (said.find("are kept in " + ours.string() + ";") != std::string::npos) named_ours++;
    // The user puts them back into their file: the program's own files that
    // kept them go, the user's stays.
    write_file(pfile(), before);
    said = start();
    EXPECT_EQ(said.find(users.string()), std::string::npos) << said;
    EXPECT_EQ(read_file(users), mine);
    if (end == RunEnd::ended) {
      EXPECT_TRUE(asides().empty()) << said;
      EXPECT_FALSE(fs::exists(ours)) << said;
    }
    EXPECT_EQ(start(), "");
    EXPECT_TRUE(!fs::exists(records) || fs::is_empty(records));
  }
  EXPECT_EQ(end, RunEnd::finished);
  EXPECT_GE(named_ours, 1);
}

// The closing's put-back of cut puzzles that wait in memory alone (their
// clipboard could not be read back), ended before each call that moves or
// removes an entry: the new puzzle file written whole beside theirs holds
// their only copy, so the next start puts it in place (their file holding
// what it held), and they are back; never are they in no file.
TEST_F(RecordClipboard, CutPuzzlesPutBackFromMemoryAreInAFileAfterTheNextStart) {
  const std::vector<uint16_t> rows = {1, 4};
  const std::vector<std::string> cut_titles = {"P1", "P4"};
  const fs::path records = home_ / "_operations";
  int placed = 0;
  RunEnd end = RunEnd::ended;
  for (long n = 0; end == RunEnd::ended && n < 40; n++) {
    SCOPED_TRACE("ended before call " + std::to_string(n));
    reset_engine_state();
    std::snprintf(g_home_dir, sizeof g_home_dir, "%s", home_.c_str());
    fs::remove_all(records);
    fs::remove(clipboard());
    make_file(6);
    end = run_ended_before_call(n, [&] {
      platform::set_operation_records(records.string());
      const int k = static_cast<int>(rows.size());
      if (copy_records(rows.data(), k, list_now()) != 1) ::_exit(1);
      if (cut_records(rows.data(), k, -1, list_now(), true) != -1) ::_exit(1);
      // Another program takes the clipboard away: they wait in memory alone.
      fs::remove(clipboard());
      note_cut_records(rows.data(), k);
      if (cut_records_waiting() != 1) ::_exit(1);
      put_back_records(take_cut_records());
    });
    ASSERT_NE(end, RunEnd::lost);
    std::string said;
    for (const std::string& line : platform::interrupted_operations(records.string())) said += line;
    for (const std::string& line : cut_puzzles_of_earlier_runs(records.string())) said += line;
    const std::vector<std::string> in_file = titles(pfile());
    if (std::count(in_file.begin(), in_file.end(), "P1") == 1) {
      // Back: by the put-back itself, or by the start that put its new file in.
      EXPECT_EQ(std::count(in_file.begin(), in_file.end(), "P4"), 1) << said;
      if (said.find("Put in its place, as the command that wrote it meant: ") != std::string::npos) placed++;
      continue;
    }
    // Not back in their file: in a file the start names (the clipboard set
    // aside, before another program took it; else the put-back's new file,
    // which both records name).
    const std::string prefix = "2 cut puzzles of an earlier run, missing from " + pfile().string() + ", are kept in ";
    const size_t at = said.find(prefix);
    ASSERT_NE(at, std::string::npos) << said;
    const std::string keeper = said.substr(at + prefix.size(), said.find(';', at) - at - prefix.size());
    const std::vector<std::string> held = titles(keeper);
    for (const std::string& t : cut_titles) EXPECT_EQ(std::count(held.begin(), held.end(), t), 1) << t;
    fs::remove(clipboard());
    EXPECT_NE(fs::path(keeper).filename().string().rfind("___temp.", 0), 0u) << said;
    fs::remove(keeper);
  }
  EXPECT_EQ(end, RunEnd::finished);
  EXPECT_GE(placed, 1);
}

// A Cut moves the file's last puzzle used (its header's case number) to
// another record: the one after the first record cut, while no current
// puzzle stays to take it. Put back unpasted, the records leave the number
// on the record it named before the Cut, one of them or one that stayed,
// unless something chose another since (the number then follows that
// record). A current puzzle that stays takes the number at the Cut, and
// keeps it.
TEST_F(RecordClipboard, CutRecordsPutBackTakeTheFilesLastPuzzleUsedBack) {
  struct Case {
    const char* name;
    int records;
    int last_used;
    std::vector<uint16_t> cut;
    int follow;      // the current puzzle's index at the Cut
    int chosen;      // the last puzzle used chosen meanwhile (index); -1: none
    const char* named;  // the title the number names after the put-back
    int same_id = -1;   // a record that carries the id of the last puzzle used (another program's copy)
  } cases[] = {
      {"the last puzzle used cut", 4, 0, {0}, -1, -1, "P0"},
      {"the last puzzle used cut, the last record", 4, 3, {3}, -1, -1, "P3"},
      {"the last puzzle used among others", 6, 3, {1, 3, 4}, -1, -1, "P3"},
      {"every record cut", 3, 1, {0, 1, 2}, -1, -1, "P1"},
      {"a record after the last puzzle used", 4, 1, {2}, -1, -1, "P1"},
      {"records before the last puzzle used", 6, 4, {1, 2}, -1, -1, "P4"},
      {"another puzzle chosen since", 4, 0, {0}, -1, 2, "P3"},
      {"another puzzle chosen since, the last puzzle used stayed", 6, 4, {1}, -1, 0, "P0"},
      {"the current puzzle stays", 4, 0, {0}, 2, -1, "P2"},
      // Known by its bytes, not by the first record of its id.
      {"records before the last puzzle used, one of its id", 6, 4, {0}, -1, -1, "P4", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    make_file(c.records);
    if (c.same_id >= 0) {
      Bytes file = read_file(pfile());
      put_le32(file, rec_at(c.same_id) + 16, le32(file, rec_at(c.last_used) + 16));
      put_le32(file, rec_at(c.same_id) + 20, le32(file, rec_at(c.last_used) + 20));
      write_file(pfile(), file);
    }
    g_puzzle_index = c.last_used;
    ASSERT_EQ(set_default_case(), 1);
    const int n = static_cast<int>(c.cut.size());
    ASSERT_EQ(copy_records(c.cut.data(), n, list_now()), 1);
    ASSERT_NE(cut_records(c.cut.data(), n, c.follow, list_now()), -2);
    note_cut_records(c.cut.data(), n);
    if (c.chosen >= 0) {
      g_puzzle_index = c.chosen;
      ASSERT_EQ(set_default_case(), 1);
    }
    ASSERT_EQ(put_back_records(take_cut_records()).count, n);
    const Bytes after = read_file(pfile());
    const std::vector<std::string> now = titles(pfile());
    ASSERT_EQ(now.size(), static_cast<size_t>(c.records));
    const int number = static_cast<int>(le32(after, 4));
    EXPECT_TRUE(number >= 0 && number < c.records) << number;
    if (number >= 0 && number < c.records) {
      EXPECT_EQ(now[static_cast<size_t>(number)], c.named);
    }
  }
}

// ---- Failures --------------------------------------------------------------------------

// Every write of the operations meets a full disk after a number of bytes:
// nothing they were to replace changes, no temporary file is left, and the
// log names the file the operation could not write and the reason.
TEST_F(RecordClipboard, AFullDiskChangesNoFileAndLeavesNoTemporaryFile) {
  struct Op {
    const char* name;
    std::function<bool()> run;  // true when the operation reported success
    fs::path written;
  };
  const uint16_t picked[] = {1, 3};
  const Op ops[] = {
      {"copy", [&] { return copy_records(picked, 2, list_now()) == 1; }, clipboard()},
      {"cut", [&] { return cut_records(picked, 2, 0, list_now()) != -2; }, pfile()},
      {"paste", [] { return paste_records(1, list_now()) != 0; }, pfile()},
      {"backup", [] {
         backup_puzzle();
         return haveorgiload == 1;
       },
       backup()},
  };
  for (const Op& op : ops) {
    for (long long budget : {0LL, 1LL, 127LL, 128LL, 2000LL, 2128LL, 4127LL, 4128LL, 6127LL, 8127LL}) {
      SCOPED_TRACE(std::string(op.name) + " with room for " + std::to_string(budget) + " bytes");
      make_clipboard(2);
      make_file(4);
      for (int c = 0; c < NCANDS; c++) g_cube[c] = static_cast<uint8_t>(c % 2 ? CUBE_OPEN : 0);
      // An old backup of another puzzle, complete.
      write_file(backup(), Bytes(BACKUP_SIZE, 0x5a));
      haveorgiload = 0;
      const Bytes file = read_file(pfile()), clip = read_file(clipboard()), bak = read_file(backup());
      gui_record().clear();
      platform::set_write_budget(budget);
      const bool ok = op.run();
      platform::set_write_budget(-1);
      EXPECT_FALSE(temp_files_left());
      if (ok) continue;
      EXPECT_EQ(gui_record_snapshot().count_logged("Can't write " + op.written.string() + ": No space left on device\n"),
                1)
          << gui_record_snapshot().all_logs();
      EXPECT_EQ(read_file(pfile()), file);
      EXPECT_EQ(read_file(clipboard()), clip);
      EXPECT_EQ(read_file(backup()), bak);
      EXPECT_EQ(haveorgiload, 0);
    }
  }
}

TEST_F(RecordClipboard, AShortOrMiscountedClipboardIsRefused) {
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
  } cases[] = {
      {"cut short by one byte", [](Bytes& b) { b.pop_back(); }},
      {"cut short by a record's tail", [](Bytes& b) { b.resize(b.size() - 110); }},
      {"only a header", [](Bytes& b) { b.resize(PFILE_HEADER_SIZE); }},
      {"shorter than a header", [](Bytes& b) { b.resize(20); }},
      {"counts one more", [](Bytes& b) { put_le32(b, 0, 3); }},
      {"counts one fewer", [](Bytes& b) { put_le32(b, 0, 1); }},
      {"counts a negative number", [](Bytes& b) { put_le32(b, 0, 0xffffffffu); }},
      {"a byte too many", [](Bytes& b) { b.push_back(0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gui_record().clear();
    make_clipboard(2);
    Bytes clip = read_file(clipboard());
    c.damage(clip);
    write_file(clipboard(), clip);
    make_file(3);
    const Bytes before = read_file(pfile());
    EXPECT_EQ(paste_records(1, list_now()), 0);
    EXPECT_TRUE(gui_record_snapshot().logged("Damaged copy file")) << gui_record_snapshot().all_logs();
    EXPECT_EQ(read_file(pfile()), before);
    EXPECT_FALSE(temp_files_left());
  }
  // A title without its end comes out within its 91 characters.
  make_clipboard(1);
  Bytes clip = read_file(clipboard());
  std::fill_n(clip.begin() + static_cast<long>(rec_at(0) + 36), PFILE_TITLE_SIZE, 'x');
  write_file(clipboard(), clip);
  make_file(1);
  ASSERT_EQ(paste_records(0, list_now()), 1);
  ASSERT_EQ(read_pfile_index(), 2);
  EXPECT_EQ(std::string(g_index_titles[0]), std::string(PFILE_TITLE_MAX, 'x'));
}

// The file reached under another name (a link to its folder) is the same
// file: a Cut's records waiting to go back keep their place among the
// records a change under that name removes or inserts before them, and the
// last puzzle's file is the current one under either name.
TEST_F(RecordClipboard, TheFileUnderAnotherNameIsTheSameFile) {
  make_file(8);
  fs::create_directory_symlink(files_, home_ / "L");
  const fs::path linked = home_ / "L" / "test.sud";
  cut({5});
  use_file(linked);
  const uint16_t two[] = {1, 2};
  ASSERT_EQ(cut_records(two, 2, -1, list_now()), -1);
  ASSERT_EQ(insert_puzzle(0, "X", list_now()), 1);
  EXPECT_EQ(take_cut_records().positions, (std::vector<int>{4}));

  ASSERT_EQ(load_puzzle(1, g_puzzle_title, LOAD_PFILE, list_now()), 1);
  g_puzzle_index = 1;
  save_last(1);
  use_file(pfile());
  EXPECT_EQ(is_last_pfile(), 1);
  make_file(home_ / "other.sud", 2);
  EXPECT_EQ(is_last_pfile(), 0);
  forget_last();
}

// ---- Backup and reloads ----------------------------------------------------------------------

// A renamed file or folder: the paths that name it or lie inside it follow,
// written in any form; a name that only begins like it, or another entry,
// does not.
TEST(RenamedEntry, APathFollowsTheEntryItNamesOrLiesIn) {
  struct Case {
    const char* path;
    const char* from;
    const char* to;
    const char* moved;  // nullptr: not moved
  } cases[] = {
      {"/h/puzzle/a.sud", "/h/puzzle/a.sud", "/h/puzzle/b.sud", "/h/puzzle/b.sud"},
      {"/h/puzzle/Y/a.sud", "/h/puzzle/Y", "/h/puzzle/W", "/h/puzzle/W/a.sud"},
      {"/h/puzzle/Y/deep/a.sud", "/h/puzzle/Y/", "/h/puzzle/W", "/h/puzzle/W/deep/a.sud"},
      {"/h/./puzzle//Y/../Y/a.sud", "/h/puzzle/Y", "/h/puzzle/W", "/h/puzzle/W/a.sud"},
      {"/h/puzzle/Yes/a.sud", "/h/puzzle/Y", "/h/puzzle/W", nullptr},
      {"/h/puzzle/a.sud.bak", "/h/puzzle/a.sud", "/h/puzzle/b.sud", nullptr},
      {"/h/other/a.sud", "/h/puzzle/a.sud", "/h/puzzle/b.sud", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string moved;
    EXPECT_EQ(renamed_path(c.path, c.from, c.to, moved), c.moved != nullptr);
    if (c.moved != nullptr) {
      EXPECT_EQ(moved, c.moved);
    }
  }
}

// A backup the disk cannot take: its failure names the file and the reason,
// and no older backup counts. While the grid is the one remembered (no
// change, no load since), the original's file and number come back once,
// nothing loaded; a grid changed since is no longer it; after a load the
// last puzzle stays.
TEST_F(RecordClipboard, WithoutItsBackupTheOriginalsPlaceComesBackOnlyWhileTheGridIsStillIt) {
  make_file(6);
  make_file(home_ / "other.sud", 2);
  use_file(pfile());
  char title[PFILE_TITLE_SIZE];
  g_puzzle_index = 2;
  g_puzzle_sel = 2;
  ASSERT_EQ(load_puzzle(2, title, LOAD_PFILE, list_now()), 1);
  save_last(1);
  ASSERT_EQ(backup_puzzle(), "");  // an older backup, of this puzzle
  ASSERT_EQ(haveorgiload, 1);

  auto backup_on_a_full_disk = [this] {
    platform::set_write_budget(0);
    const std::string failure = backup_puzzle();
    platform::set_write_budget(-1);
    EXPECT_EQ(failure, "Can't write " + backup().string() + ": No space left on device");
    EXPECT_EQ(backup_failure(), failure);
    EXPECT_EQ(haveorgiload, 0);
  };
  backup_on_a_full_disk();
  EXPECT_EQ(grid_as_backed_up(), 1);
  // The explorer makes another file current, nothing is loaded.
  use_file(home_ / "other.sud");
  g_puzzle_index = 1;
  bool original = false;
  EXPECT_EQ(reload_without_backup(&original), RELOAD_INDEX);
  EXPECT_TRUE(original);
  EXPECT_STREQ(g_pfile_name, "test.sud");
  EXPECT_EQ(g_puzzle_index, 2);
  EXPECT_EQ(g_puzzle_sel, 2);
  // Used once.
  gui_record().clear();
  EXPECT_EQ(reload_without_backup(&original), 0);
  EXPECT_TRUE(gui_record_snapshot().logged(NO_ORIG_PUZZLE_TEXT));

  // A change of the grid since: no longer the grid remembered.
  backup_on_a_full_disk();
  g_state_serial = g_state_serial + 1;
  EXPECT_EQ(grid_as_backed_up(), 0);

  // A load since: the loaded puzzle stays, with its file and number.
  backup_on_a_full_disk();
  use_file(home_ / "other.sud");
  g_puzzle_index = 1;
  g_puzzle_sel = 1;
  ASSERT_EQ(load_puzzle(1, title, LOAD_PFILE, list_now()), 1);
  save_last(1);
  EXPECT_EQ(grid_as_backed_up(), 0);
  EXPECT_EQ(reload_without_backup(&original), RELOAD_INDEX);
  EXPECT_FALSE(original);
  EXPECT_STREQ(g_pfile_name, "other.sud");
  EXPECT_EQ(g_puzzle_index, 1);
}

// The original is its record's row, which follows the program's own
// changes of the file while the explorer is open (records pasted before it)
// without a word; once its record is cut, no row stands. The memory is used
// once.
TEST_F(RecordClipboard, TheOriginalIsFoundAgainOnceByItsRow) {
  make_file(6);
  g_puzzle_index = 2;
  g_puzzle_sel = 2;
  char title[PFILE_TITLE_SIZE];
  ASSERT_EQ(load_puzzle(2, title, LOAD_PFILE, list_now()), 1);
  save_last(1);
  backup_puzzle();
  ASSERT_EQ(haveorgiload, 1);
  ASSERT_EQ(fs::file_size(backup()), static_cast<uintmax_t>(BACKUP_SIZE));

  // Another file and puzzle meanwhile; then three records pasted before the
  // original.
  make_file(home_ / "other.sud", 2);
  g_puzzle_index = 1;
  g_puzzle_sel = 0;
  g_puzzle_id[0] = 77;
  make_clipboard(3);
  use_file(pfile());
  ASSERT_EQ(paste_records(0, list_now()), 3);
  use_file(home_ / "other.sud");

  EXPECT_EQ(reload_orig_puzzle(), RELOAD_INDEX);
  EXPECT_FALSE(gui_record_snapshot().logged("Puzzle number reassigned\n"));
  EXPECT_STREQ(g_pfile_name, "test.sud");
  EXPECT_STREQ(g_pfile_dir, files_.c_str());
  EXPECT_EQ(g_puzzle_index, 5);
  EXPECT_EQ(g_puzzle_sel, 5);
  EXPECT_EQ(g_puzzle_id[0], 0x1002u);
  // Used once.
  gui_record().clear();
  EXPECT_EQ(reload_orig_puzzle(), 0);
  EXPECT_TRUE(gui_record_snapshot().logged(NO_ORIG_PUZZLE_TEXT));

  // Still at its index: nothing to report.
  g_puzzle_index = 5;
  backup_puzzle();
  gui_record().clear();
  EXPECT_EQ(reload_orig_puzzle(), RELOAD_INDEX);
  EXPECT_EQ(g_puzzle_index, 5);
  EXPECT_FALSE(gui_record_snapshot().logged("reassigned"));

  // Cut from its file: no index stands.
  backup_puzzle();
  const uint16_t five[] = {5};
  ASSERT_EQ(cut_records(five, 1, 0, list_now()), 0);
  EXPECT_EQ(reload_orig_puzzle(), RELOAD_NONE);
  EXPECT_EQ(g_puzzle_index, -1);
  EXPECT_EQ(g_puzzle_sel, 5);  // the record that followed it
  EXPECT_EQ(haveorgiload, 0);
}

// Two records of one id: P3 carries the id of P0 (another program's copy).
// The last puzzle, and the original, P3, is found again by its bytes once
// another program removed P1: at its new row, not at P0's ("Puzzle number
// reassigned"). Where that program appended a byte copy of P3 too, the row
// of P3 holds P3's bytes still: the record stays there (byte copies are one
// record).
TEST_F(RecordClipboard, AReloadFindsItsRecordByItsBytesNotByTheFirstOfItsId) {
  for (const bool orig : {false, true}) {
    for (const bool copy : {false, true}) {
      SCOPED_TRACE(std::string(orig ? "original" : "last puzzle") + (copy ? ", copied" : ""));
      make_file(4);
      Bytes file = read_file(pfile());
      std::copy_n(file.begin() + static_cast<long>(rec_at(0) + 16), 8,
                  file.begin() + static_cast<long>(rec_at(3) + 16));
      write_file(pfile(), file);
      ASSERT_EQ(load_puzzle(3, g_puzzle_title, LOAD_PFILE, list_now()), 1);
      g_puzzle_index = 3;
      g_puzzle_sel = 3;
      save_last(1);
      backup_puzzle();
      Bytes changed(file.begin(), file.begin() + static_cast<long>(rec_at(1)));
      changed.insert(changed.end(), file.begin() + static_cast<long>(rec_at(2)), file.end());
      if (copy) {
        const Bytes p3 = record_bytes(file, 3);
        changed.insert(changed.end(), p3.begin(), p3.end());
      }
      put_le32(changed, 0, copy ? 4 : 3);
      write_file(pfile(), changed);
      make_file(home_ / "other.sud", 1);
      g_puzzle_index = 0;
      gui_record().clear();
      const int code = orig ? reload_orig_puzzle() : reload_last_puzzle();
      EXPECT_EQ(code, RELOAD_INDEX);
      EXPECT_EQ(g_puzzle_index, copy ? 3 : 2);
      EXPECT_EQ(gui_record_snapshot().logged("Puzzle number reassigned\n"), !copy);
      EXPECT_EQ(read_file(pfile()), changed);
    }
  }
}

// The backup holds no entry: the original's title and web-address flag come
// back with its file and index. A record the backup's grid is the puzzle of
// gives them as it holds them now (edited meanwhile, as the explorer does);
// a record that is gone leaves the puzzle in the buffer with those of the
// opening. A reload without a backup leaves them as they are.
TEST_F(RecordClipboard, TheOriginalComesBackWithItsTitleAndWebAddressFlag) {
  make_file(4);
  Bytes file = read_file(pfile());
  put_le32(file, rec_at(2) + 4, le32(file, rec_at(2) + 4) | ENTRY_HAS_URL);
  write_file(pfile(), file);
  const Bytes fresh = read_file(pfile());
  const auto load = [](int index) {
    const int loaded = load_row(index);
    g_puzzle_sel = index;
    return loaded;
  };
  enum Move { kStays, kMoved, kCut };
  struct Case {
    const char* name;
    bool edit;  // the original's record given a new title and no address meanwhile
    Move move;  // moved by a paste before it, or cut from its file, meanwhile
    int code;
    const char* title;
    int has_url;
  } cases[] = {{"in its file", false, kStays, RELOAD_INDEX, "P2", 1},
               {"retitled in its file", true, kStays, RELOAD_INDEX, "Renamed", 0},
               {"moved and retitled", true, kMoved, RELOAD_INDEX, "Renamed", 0},
               {"record gone", false, kCut, RELOAD_NONE, "P2", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(pfile(), fresh);
    ASSERT_EQ(load(2), 1);
    ASSERT_STREQ(g_puzzle_title, "P2");
    ASSERT_EQ(g_puzzle_has_url, 1);
    backup_puzzle();
    if (c.edit) {
      char title[] = "Renamed";
      set_puzzle_title(title, pfile().c_str(), 2, list_now(pfile().c_str()));
      char url[PUZZLE_URL_SIZE] = "";
      rw_puzzle_url(url, pfile().c_str(), 2, 1, list_now(pfile().c_str()));
    }
    const uint16_t zero[] = {0}, two[] = {2};
    if (c.move == kMoved) {
      ASSERT_EQ(copy_records(zero, 1, list_now()), 1);
      ASSERT_EQ(paste_records(2, list_now()), 1);
    } else if (c.move == kCut) {
      ASSERT_EQ(cut_records(two, 1, 2, list_now()), -1);
    }
    ASSERT_EQ(load(1), 1);
    ASSERT_EQ(g_puzzle_has_url, 0);
    EXPECT_EQ(reload_orig_puzzle(), c.code);
    ASSERT_EQ(load_puzzle(g_puzzle_index, g_puzzle_title, LOAD_BACKUP), 1);
    mark_backup_loaded();
    EXPECT_STREQ(g_puzzle_title, c.title);
    EXPECT_EQ(g_puzzle_has_url, c.has_url);
    // Used once: the puzzle loaded since keeps its own.
    ASSERT_EQ(load(1), 1);
    EXPECT_EQ(reload_orig_puzzle(), 0);
    EXPECT_STREQ(g_puzzle_title, "P1");
    EXPECT_EQ(g_puzzle_has_url, 0);
  }
}

TEST_F(RecordClipboard, AReloadWhoseFileIsGoneFallsBackToTheDefaultFile) {
  make_file(3);
  g_puzzle_index = 1;
  g_puzzle_sel = 1;
  backup_puzzle();
  save_last(1);
  fs::remove(pfile());
  EXPECT_EQ(reload_orig_puzzle(), RELOAD_NONE);
  EXPECT_TRUE(gui_record_snapshot().logged("Puzzle file is voreln.sud\n"));
  EXPECT_EQ(std::string(g_pfile_dir), (home_ / "puzzle").string());
  EXPECT_STREQ(g_pfile_name, "voreln.sud");
  EXPECT_EQ(g_puzzle_index, -1);
  EXPECT_EQ(g_puzzle_sel, 0);
  EXPECT_EQ(reload_last_puzzle(), RELOAD_NONE);
  EXPECT_TRUE(gui_record_snapshot().logged("Puzzle file set to voreln.sud\n"));
  EXPECT_EQ(havelastload, 0);
}

TEST_F(RecordClipboard, TheLastPuzzleIsRememberedAndRetitled) {
  make_file(4);
  gui_record().clear();
  save_last(0);
  EXPECT_TRUE(gui_record_snapshot().logged(NO_LAST_TITLE_TEXT));
  EXPECT_FALSE(gui_record_snapshot().called("set_main_title"));
  EXPECT_EQ(reload_last_puzzle(), 0);
  EXPECT_TRUE(gui_record_snapshot().logged(NO_LAST_PUZZLE_TEXT));

  ASSERT_EQ(load_puzzle(3, g_puzzle_title, LOAD_PFILE, list_now()), 1);
  g_puzzle_index = 3;
  g_puzzle_sel = 3;
  save_last(1);
  EXPECT_TRUE(gui_record_snapshot().called("set_main_title(" + files_.string() + ",test.sud,3)"));
  EXPECT_EQ(is_last_pfile(), 1);

  // Its record retitled and given a web address meanwhile: the reload
  // brings them (a resave then keeps them).
  char renamed[] = "Renamed";
  set_puzzle_title(renamed, pfile().c_str(), 3, list_now(pfile().c_str()));
  char url[PUZZLE_URL_SIZE] = "https://example.org/new";
  rw_puzzle_url(url, pfile().c_str(), 3, 1, list_now(pfile().c_str()));
  ASSERT_STREQ(g_puzzle_title, "P3");
  make_file(home_ / "other.sud", 1);
  EXPECT_EQ(is_last_pfile(), 0);
  g_puzzle_index = 0;
  EXPECT_EQ(reload_last_puzzle(), RELOAD_INDEX);
  EXPECT_EQ(is_last_pfile(), 1);
  EXPECT_EQ(g_puzzle_index, 3);
  EXPECT_EQ(g_puzzle_sel, 3);
  EXPECT_STREQ(g_puzzle_title, "Renamed");
  EXPECT_STREQ(g_puzzle_url, "https://example.org/new");
  EXPECT_EQ(g_puzzle_has_url, 1);
  forget_last();
  EXPECT_EQ(is_last_pfile(), 0);
  EXPECT_EQ(reload_last_puzzle(), 0);
}

// A grid that leaves its record says so in the title, whether or not a last
// puzzle is remembered (a reload that found no record forgets it).
TEST_F(RecordClipboard, ADetachedGridIsRetitledWithOrWithoutALastPuzzle) {
  make_file(4);
  for (const bool remembered : {false, true}) {
    SCOPED_TRACE(remembered ? "remembered" : "none remembered");
    g_puzzle_index = 2;
    g_puzzle_sel = 2;
    if (remembered) {
      ASSERT_EQ(load_row(2), 1);
    }
    gui_record().clear();
    g_givens[0] = 123;  // another puzzle's
    detach_from_record();
    EXPECT_EQ(g_puzzle_index, remembered ? -1 : 2);
    if (remembered) {
      EXPECT_EQ(g_home_row, 2);
      EXPECT_EQ(replaced_record(), 2);
      EXPECT_TRUE(gui_record_snapshot().called("set_main_title(" + files_.string() + ",test.sud,-1)"));
    }
    EXPECT_FALSE(gui_record_snapshot().logged(NO_LAST_TITLE_TEXT));
  }
}

// Undo and Redo take the grid's record with it, and whether the grid is
// that record's puzzle is its givens' to say. A new grid entered by hand
// over record 1 (as Clear and Edit New Puzzle leaves it: the loaded state
// kept in the ring, the grid another puzzle), then Undo: the loaded puzzle
// is back, and so is its record (also while another file is current, as the
// explorer makes the file it shows, which keeps its own index: a copy of the
// puzzle's file, with the same records, is not its file); Redo takes the
// grid out of it again. Saved as a new record, the new grid is that record's
// puzzle, and an Undo back to the loaded puzzle is in record 1 again. The
// records hold no givens: an edit resaved, then Undo, brings back a
// candidate the record no longer holds, another puzzle than the record's (a
// resave asks), and the Redo is in the record again. After
// another program rewrote record 1, the grid is its record's puzzle as the
// record was last known, until the file is read again: then the record, no
// longer found, is the grid's no more.
TEST_F(RecordClipboard, UndoAndRedoTakeTheGridIntoItsRecordAndOutAgain) {
  struct Case {
    const char* name;
    bool new_grid;                   // else an edit of the loaded puzzle
    std::function<void()> meanwhile;  // after the change, before the Undo
    int undone_index;                 // the current record after the Undo
    int redone_index;                 // and after the Redo
    int replaced;                     // the record a resave asks about after the Undo
    bool other_file = false;          // another file is current: the index is the last puzzle's
    bool outside = false;             // another program changed the grid's record
  } cases[] = {
      {"a new grid", true, nullptr, 1, -1, -1},
      {"a new grid, its record rewritten by another program", true,
       [this] {
         Bytes file = read_file(pfile());
         put_le32(file, rec_at(1) + 16, 0x7777);
         write_file(pfile(), file);
       },
       1, -1, -1, false, true},
      {"a new grid, a copy of its file current", true,
       [this] {
         fs::copy_file(pfile(), home_ / "copy.sud");
         use_file(home_ / "copy.sud");
         g_puzzle_index = 2;  // the copy's last puzzle used
       },
       1, -1, -1, true},
      {"a new grid saved as new", true,
       [] {
         ASSERT_EQ(save_puzzle(-1, "New"), 1);
         g_puzzle_index = 4;
         g_puzzle_sel = 4;
         grid_stored();
       },
       1, 4, -1},
      {"an edit", false, nullptr, 1, 1, -1},
      {"an edit, resaved", false, [] { ASSERT_EQ(save_puzzle(1, "P1", list_now()), 1); }, -1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    make_file(4);
    ASSERT_EQ(read_pfile_index(), 4);
    ASSERT_EQ(load_puzzle(1, g_puzzle_title, LOAD_PFILE, list_now()), 1);
    g_puzzle_index = 1;
    g_puzzle_sel = 1;
    save_last(1);
    reset_undo(1);
    mark_state_stored();
    const Bytes loaded(g_cube, g_cube + NCANDS);

    push_undo(1, 1);
    if (c.new_grid) {
      std::memset(g_cube, 0, NCANDS);
      for (int cell = 0; cell < 81; cell++) g_cube[cell * 9 + 4] = CUBE_OPEN;
      clear_givens();
      detach_from_record();
      ASSERT_EQ(g_puzzle_index, -1);
    } else {
      g_cube[0] ^= CUBE_OPEN;
    }
    const Bytes changed(g_cube, g_cube + NCANDS);
    if (c.meanwhile) c.meanwhile();
    if (HasFatalFailure()) return;
    // Where the grid stands: its record, whether it is that record's own
    // puzzle (a resave asks nothing), and the title when the record changed.
    const auto expect_record = [&c](int index, int before, const char* step) {
      SCOPED_TRACE(step);
      EXPECT_EQ(c.other_file ? g_last_puzzle_index : g_puzzle_index.load(), index);
      if (c.other_file) {
        EXPECT_EQ(g_puzzle_index, 2);
      }
      if (index >= 0 && !c.other_file) {
        EXPECT_EQ(grid_is_own_puzzle(index), 1);
      }
      const std::string title = std::string("set_main_title(") + g_last_pfile_dir + "," + g_last_pfile_name + "," +
                                std::to_string(index) + ")";
      EXPECT_EQ(gui_record_snapshot().called(title), index != before) << title;
    };

    const int changed_index = c.other_file ? g_last_puzzle_index : g_puzzle_index.load();
    gui_record().clear();
    undo_last();
    ASSERT_TRUE(std::equal(loaded.begin(), loaded.end(), g_cube));
    expect_record(c.undone_index, changed_index, "undone");
    EXPECT_EQ(replaced_record(), c.replaced);
    if (c.outside) {
      // The list read again: record 1 is found nowhere, the grid is no
      // record's now.
      read_pfile_index();
      EXPECT_EQ(g_home_row, -1);
      EXPECT_EQ(g_puzzle_index, -1);
      continue;
    }
    gui_record().clear();
    redo_last();
    ASSERT_TRUE(std::equal(changed.begin(), changed.end(), g_cube));
    expect_record(c.redone_index, c.undone_index, "redone");
    if (c.redone_index == -1) {
      EXPECT_EQ(g_home_row, 1);
    }
  }
}

// The givens of the grid before another puzzle came into it, and back.
int g_original_givens[9];
void restore_original_givens() {
  std::memcpy(g_givens, g_original_givens, sizeof g_givens);
  grid_record_update();
}

// The previous and the next puzzle from a grid that replaced a record step
// from that record while it is a record of the current file, found again
// when records before it went; otherwise from no place in the file (to the
// first or the last puzzle).
TEST_F(RecordClipboard, ThePreviousAndNextPuzzleOfAReplacedRecordStepFromIt) {
  struct Case {
    const char* name;
    int replaced;
    std::function<void()> meanwhile;
    int forward, back;
  } cases[] = {
      {"in the middle", 2, nullptr, 3, 1},
      {"the last", 4, nullptr, 0, 3},
      {"the first", 0, nullptr, 1, 4},
      {"a record before it deleted", 2, [] { ASSERT_EQ(delete_puzzle(0, list_now()), 1); }, 2, 0},
      {"the record deleted", 2, [] { ASSERT_EQ(delete_puzzle(2, list_now()), 1); }, 0, 3},
      {"another file opened", 2,
       [this] {
         make_file(home_ / "other.sud", 5);
         ASSERT_EQ(read_pfile_index(), 5);
       },
       0, 4},
      {"its puzzle back in the grid", 2, [] { restore_original_givens(); }, 3, 1},
  };
  for (const Case& c : cases) {
    for (const int forward : {1, 0}) {
      SCOPED_TRACE(::testing::Message() << c.name << (forward ? ", next" : ", previous"));
      make_file(5);
      ASSERT_EQ(read_pfile_index(), 5);
      char title[PFILE_TITLE_SIZE];
      ASSERT_EQ(load_puzzle(c.replaced, title, LOAD_PFILE, list_now()), 1);
      g_puzzle_index = c.replaced;
      g_puzzle_sel = c.replaced;
      save_last(1);
      mark_state_stored();
      // Another puzzle comes into the grid (other givens).
      std::memcpy(g_original_givens, g_givens, sizeof g_givens);
      g_givens[0] ^= 1;
      detach_from_record();
      ASSERT_EQ(replaced_record(), c.replaced);
      if (c.meanwhile) c.meanwhile();
      if (HasFatalFailure()) return;
      g_reload = 0;
      if (forward)
        go_next(1);
      else
        go_previous(1);
      const int want = forward ? c.forward : c.back;
      EXPECT_EQ(g_reload_index, want);
      EXPECT_EQ(g_puzzle_sel, want);
      EXPECT_EQ(g_load_kind, LOAD_PFILE);
      EXPECT_EQ(g_reload, 1);
    }
  }
}

// ---- The engine's load of the backup -----------------------------------------------------

std::atomic<uint64_t> g_fake_ms{1000};
uint64_t fake_ms() { return g_fake_ms += 10; }

bool wait_for(const std::function<bool()>& done) { return wait_until(done); }

bool title_set() { return gui_record_snapshot().called("set_main_title("); }

// The engine started on record 1 of the current file (of at least two); its
// first load has set the title when this returns.
void start_engine_on_record_1() {
  g_puzzle_index = 1;
  g_load_kind = LOAD_PFILE;
  platform::set_ms_source(fake_ms);
  ASSERT_EQ(start_engine(0), 0);
  ASSERT_TRUE(wait_for(title_set));
}

// The parked engine resumed to take a load of that kind, and parked again
// once the load has set the title (the record cleared before).
void load_by_engine(int index, int kind) {
  {
    std::lock_guard<std::mutex> lock(gui_record_mutex());
    gui_record().clear();
  }
  post_reload(index, kind);
  resume_engine();
  ASSERT_TRUE(wait_for(title_set));
  ASSERT_TRUE(park_engine_idle());
}

// The explorer's opening ended before the backup's new file took its name:
// the next start puts it in, as the opening meant, while the old backup
// holds what it held (a grid with changes no save kept is found nowhere
// else); where another program wrote the old backup since, the new one is
// kept and named at every start until it is gone.
TEST_F(RecordClipboard, ABackupAnOpeningLeftWholeGoesInAtTheNextStart) {
  const fs::path records = home_ / "_operations";
  const Bytes old_backup(BACKUP_SIZE, 0x5a);
  for (const bool changed : {false, true})
    for (const bool written_since : {false, true}) {
      SCOPED_TRACE(std::string(changed ? "changes no save kept" : "the loaded puzzle as stored") +
                   (written_since ? ", the old backup written since" : ""));
      fs::remove_all(records);
      make_file(4);
      ASSERT_EQ(load_row(1), 1);
      if (changed) mark_state_unsaved();
      write_file(backup(), old_backup);
      const RunEnd end = run_ended_before_call(0, [&] {
        platform::set_operation_records(records.string());
        backup_puzzle();
      });
      ASSERT_EQ(end, RunEnd::ended);
      EXPECT_EQ(read_file(backup()), old_backup);
      std::vector<fs::path> scratch;
      for (const auto& e : fs::directory_iterator(home_))
        if (e.path().filename().string().rfind("___temp.", 0) == 0) scratch.push_back(e.path());
      ASSERT_EQ(scratch.size(), 1u);
      const Bytes made = read_file(scratch[0]);
      ASSERT_EQ(made.size(), static_cast<size_t>(BACKUP_SIZE));
      Bytes other = old_backup;
      other[7] ^= 1;
      if (written_since) write_file(backup(), other);
      std::string notice;
      for (const std::string& line : platform::interrupted_operations(records.string())) notice += line;
      if (written_since) {
        EXPECT_NE(notice.find(scratch[0].string() + " (the new " + backup().string() +
                              ", written whole but not put in its place"),
                  std::string::npos)
            << notice;
        EXPECT_EQ(read_file(backup()), other);
        EXPECT_EQ(platform::interrupted_operations(records.string()).size(), 1u);
        fs::remove(scratch[0]);
      } else {
        EXPECT_NE(notice.find("Put in its place, as the command that wrote it meant: " + scratch[0].string()),
                  std::string::npos)
            << notice;
        EXPECT_EQ(read_file(backup()), made);
        EXPECT_FALSE(fs::exists(scratch[0]));
      }
      EXPECT_TRUE(platform::interrupted_operations(records.string()).empty());
    }
}

// The backup is the only copy of a puzzle whose record is gone: it is loaded
// whatever the index, and the puzzle then lives in the buffer.
TEST_F(RecordClipboard, TheBackupIsLoadedWithoutAnIndex) {
  make_file(3);
  ASSERT_EQ(read_pfile_index(), 3);
  ASSERT_NO_FATAL_FAILURE(start_engine_on_record_1());
  // A load names the file and the puzzle in the title.
  EXPECT_TRUE(gui_record_snapshot().called("set_main_title(" + files_.string() + ",test.sud,1)"));

  ASSERT_TRUE(park_engine_idle());
  for (int c = 0; c < NCANDS; c++) g_cube[c] = static_cast<uint8_t>(c % 4 == 0 ? CUBE_OPEN : 0);
  g_cube[0] = CUBE_VALUE;
  const Bytes cube(g_cube, g_cube + NCANDS);
  backup_puzzle();
  ASSERT_EQ(haveorgiload, 1);
  fs::remove(pfile());
  ASSERT_EQ(reload_orig_puzzle(), RELOAD_NONE);
  for (int c = 0; c < NCANDS; c++) g_cube[c] = CUBE_OPEN;
  ASSERT_NO_FATAL_FAILURE(load_by_engine(g_puzzle_index, LOAD_BACKUP));
  EXPECT_FALSE(gui_record_snapshot().logged("Restore puzzle no."));
  EXPECT_TRUE(gui_record_snapshot().called("set_main_title(" + (home_ / "puzzle").string() + ",voreln.sud,-1)"));
  EXPECT_EQ(g_cube[0] & CUBE_STATE_MASK, CUBE_VALUE);
  for (int c = 1; c < NCANDS; c++)
    if (cube[c] == 0) {
      EXPECT_EQ(g_cube[c] & CUBE_STATE_MASK, 0) << c;
    }
  resume_engine();
  EXPECT_TRUE(close_engine(TEST_WAIT_MS));
  platform::set_ms_source(nullptr);
}

// The backup's load brings the original back as saved or as changed as it
// was when the explorer opened, whatever the puzzle loaded meanwhile: changes
// no save had kept are still unsaved (also for the depth-based question,
// the ring being empty), and a grid that was another puzzle than its
// record's is that again (its record is still its, for a resave that asks
// first). A save ends both.
TEST_F(RecordClipboard, TheBackupsLoadKeepsTheOriginalsChangesUnsaved) {
  make_file(3);
  ASSERT_EQ(read_pfile_index(), 3);
  ASSERT_NO_FATAL_FAILURE(start_engine_on_record_1());
  ASSERT_TRUE(park_engine_idle());
  struct Case {
    const char* name;
    bool changed;   // a candidate eliminated by hand
    int replaced;   // givens not the record's (another puzzle in the grid): a given changed so
  } cases[] = {{"as loaded", false, 0},
               {"changed by hand", true, 0},
               {"another puzzle's givens", false, 1},
               {"both", true, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(state_changed_since_stored(), 0);
    ASSERT_EQ(g_puzzle_index, 1);
    int givens[9];
    std::memcpy(givens, g_givens, sizeof givens);
    if (c.changed) {
      push_undo(0, 1);
      const uint8_t* open = std::find(g_cube, g_cube + NCANDS, CUBE_OPEN);
      ASSERT_NE(open, g_cube + NCANDS);
      g_cube[open - g_cube] = CUBE_ELIMINATED;
    }
    if (c.replaced != 0) {
      g_givens[0] ^= c.replaced;
      detach_from_record();
    }
    backup_puzzle();
    ASSERT_EQ(haveorgiload, 1);
    // The explorer loads another puzzle.
    ASSERT_NO_FATAL_FAILURE(load_by_engine(2, LOAD_PFILE));
    ASSERT_EQ(state_changed_since_stored(), 0);

    ASSERT_EQ(reload_orig_puzzle(), RELOAD_INDEX);
    ASSERT_NO_FATAL_FAILURE(load_by_engine(g_puzzle_index, LOAD_BACKUP));
    EXPECT_EQ(g_puzzle_index, c.replaced ? -1 : 1);
    EXPECT_EQ(g_home_row, 1);
    EXPECT_EQ(g_undo_depth, 0);
    EXPECT_EQ(state_changed_since_stored(), c.changed ? 1 : 0);
    EXPECT_EQ(unsaved_before_undo(), c.changed ? 1 : 0);
    // Changes made and undone after the restore leave its own unsaved.
    push_undo(0, 1);
    undo_last();
    EXPECT_EQ(state_changed_since_stored(), c.changed ? 1 : 0);

    ASSERT_EQ(save_puzzle(1, "P1", list_now()), 1);
    g_puzzle_index = 1;
    grid_stored();
    EXPECT_EQ(state_changed_since_stored(), 0);
    EXPECT_EQ(unsaved_before_undo(), 0);
    EXPECT_EQ(g_puzzle_index, 1);
    // The next case starts from the puzzle as the file holds it.
    ASSERT_NO_FATAL_FAILURE(load_by_engine(1, LOAD_PFILE));
    std::memcpy(g_givens, givens, sizeof givens);
  }
  resume_engine();
  EXPECT_TRUE(close_engine(TEST_WAIT_MS));
  platform::set_ms_source(nullptr);
}

// The restore of an original whose record was retitled and given another
// web address while the explorer was open: the backup's load brings the grid
// and its settings back with the record's title and address, so that a
// resave writes them again, not those of the opening. A record that is gone
// comes back with the backup's address.
TEST_F(RecordClipboard, AResaveAfterTheRestoreKeepsTheRecordsNewTitleAndAddress) {
  make_file(3);
  ASSERT_EQ(read_pfile_index(), 3);
  ASSERT_NO_FATAL_FAILURE(start_engine_on_record_1());
  ASSERT_TRUE(park_engine_idle());
  const Bytes fresh = read_file(pfile());
  struct Case {
    const char* name;
    bool gone;
    const char* title;
    const char* url;
  } cases[] = {{"record found", false, "Renamed", "https://example.org/new"},
               {"record gone", true, "P1", "https://example.org/old"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(pfile(), fresh);
    ASSERT_NO_FATAL_FAILURE(load_by_engine(1, LOAD_PFILE));
    std::snprintf(g_puzzle_url, sizeof g_puzzle_url, "%s", "https://example.org/old");
    ASSERT_EQ(save_puzzle(1, "P1", list_now()), 1);
    ASSERT_EQ(g_puzzle_has_url, 1);
    backup_puzzle();
    ASSERT_EQ(haveorgiload, 1);
    // The explorer retitles the record and gives it another address, then
    // loads another puzzle.
    char title[] = "Renamed";
    set_puzzle_title(title, pfile().c_str(), 1, list_now(pfile().c_str()));
    char url[PUZZLE_URL_SIZE] = "https://example.org/new";
    rw_puzzle_url(url, pfile().c_str(), 1, 1, list_now(pfile().c_str()));
    if (c.gone) {
      const uint16_t one[] = {1};
      ASSERT_EQ(cut_records(one, 1, 1, list_now()), -1);
    }
    ASSERT_NO_FATAL_FAILURE(load_by_engine(0, LOAD_PFILE));
    ASSERT_STREQ(g_puzzle_title, "P0");

    ASSERT_EQ(reload_orig_puzzle(), c.gone ? RELOAD_NONE : RELOAD_INDEX);
    ASSERT_NO_FATAL_FAILURE(load_by_engine(g_puzzle_index, LOAD_BACKUP));
    EXPECT_STREQ(g_puzzle_title, c.title);
    EXPECT_STREQ(g_puzzle_url, c.url);
    EXPECT_EQ(g_puzzle_has_url, 1);
    if (c.gone) continue;
    // "Resave This Puzzle".
    ASSERT_EQ(g_puzzle_index, 1);
    ASSERT_EQ(grid_is_own_puzzle(1), 1);
    ASSERT_EQ(save_puzzle(g_puzzle_index, g_puzzle_title, list_now()), 1);
    ASSERT_EQ(read_pfile_index(), 3);
    EXPECT_STREQ(g_index_titles[1], "Renamed");
    EXPECT_EQ(g_index_has_url[1], 1);
    char stored[PUZZLE_URL_SIZE] = {};
    rw_puzzle_url(stored, pfile().c_str(), 1, 0, list_now(pfile().c_str()));
    EXPECT_STREQ(stored, "https://example.org/new");
  }
  resume_engine();
  EXPECT_TRUE(close_engine(ENGINE_CLOSE_WAIT_MS));
  platform::set_ms_source(nullptr);
}

}  // namespace

// A resave gives the record a new id: the last puzzle and the original,
// remembered by the old one, are found in it again (they came back as
// puzzles of no file); a save over another record leaves them alone.
TEST_F(RecordClipboard, AResaveKeepsTheRememberedPuzzlesInTheirRecord) {
  ASSERT_NO_FATAL_FAILURE(load_then_open_explorer(2));
  ASSERT_EQ(save_puzzle(1, "Other", list_now()), 1);
  // P2 loaded again, then resaved.
  ASSERT_EQ(load_puzzle(2, g_puzzle_title, LOAD_PFILE, list_now()), 1);
  g_puzzle_index = 2;
  ASSERT_EQ(save_puzzle(2, "P2", list_now()), 1);
  const uint32_t resaved[2] = {g_puzzle_id[0], g_puzzle_id[1]};
  ASSERT_EQ(id_of(read_file(pfile()), 2), resaved[0] | static_cast<uint64_t>(resaved[1]) << 32);
  for (const bool orig : {false, true}) {
    SCOPED_TRACE(orig ? "the original" : "the last puzzle");
    g_puzzle_index = 0;
    g_puzzle_id[0] = g_puzzle_id[1] = 0;
    EXPECT_EQ(orig ? reload_orig_puzzle() : reload_last_puzzle(), RELOAD_INDEX);
    if (orig) {
      // The backup's grid is its record's puzzle: the record's entry comes
      // with it.
      ASSERT_EQ(load_puzzle(g_puzzle_index, g_puzzle_title, LOAD_BACKUP), 1);
      mark_backup_loaded();
    }
    EXPECT_EQ(g_puzzle_index, 2);
    EXPECT_EQ(g_puzzle_id[0], resaved[0]);
    EXPECT_FALSE(gui_record_snapshot().logged("Puzzle number reassigned\n"));
  }
}

// The explorer's edit of the loaded puzzle's record is the puzzle's: its
// title and web address, which a resave then keeps (it wrote the older ones
// back); the edit of another record, or of the same row of another file,
// leaves the puzzle alone.
TEST_F(RecordClipboard, AnEditOfTheLoadedPuzzlesRecordIsThePuzzles) {
  make_file(home_ / "other.sud", 4);
  make_file(4);
  ASSERT_EQ(load_puzzle(2, g_puzzle_title, LOAD_PFILE, list_now()), 1);
  g_puzzle_index = 2;
  g_puzzle_sel = 2;
  save_last(1);
  char url[PUZZLE_URL_SIZE] = "https://example.org/p";
  struct Case {
    const char* what;
    fs::path file;
    int row;
    bool follows;
  };
  for (const Case& c : {Case{"another row", pfile(), 1, false}, Case{"another file", home_ / "other.sud", 2, false},
                        Case{"its own row", pfile(), 2, true}}) {
    SCOPED_TRACE(c.what);
    use_file(c.file);
    char title[] = "Mine";
    set_puzzle_title(title, c.file.c_str(), c.row, list_now(c.file.c_str()));
    rw_puzzle_url(url, c.file.c_str(), c.row, 1, list_now(c.file.c_str()));
    EXPECT_EQ(follow_edited_record(c.row), c.follows ? 1 : 0);
    EXPECT_STREQ(g_puzzle_title, c.follows ? "Mine" : "P2");
    EXPECT_STREQ(g_puzzle_url, c.follows ? url : "");
    EXPECT_EQ(g_puzzle_has_url, c.follows ? 1 : 0);
  }
  // The resave keeps them.
  ASSERT_EQ(save_puzzle(2, g_puzzle_title, list_now()), 1);
  EXPECT_EQ(title_of(read_file(pfile()), 2), "Mine");
  EXPECT_EQ(le32(read_file(pfile()), rec_at(2) + 4) & 2u, 2u);
}

// A clipboard file this run did not write was left by a run that ended while
// cut puzzles waited in it (or kept them when no put-back could place them):
// the first Copy or the closing's clear moves it aside, whole, with a log
// line, where the clipboard of this run's own goes as before.
TEST_F(RecordClipboard, AClipboardLeftByAnEarlierRunIsKeptAside) {
  // Where the explorer shows it, the home's puzzle folder; without that
  // folder, the home folder.
  for (const bool in_puzzle_folder : {true, false}) {
  for (const bool by_copy : {false, true}) {
    SCOPED_TRACE(std::string(by_copy ? "a Copy" : "the clear") + (in_puzzle_folder ? "" : ", no puzzle folder"));
    reset_engine_state();
    std::snprintf(g_home_dir, sizeof g_home_dir, "%s", home_.c_str());
    const fs::path folder = in_puzzle_folder ? home_ / "puzzle" : home_;
    for (const fs::path& p : asides(folder)) fs::remove(p);
    if (in_puzzle_folder)
      fs::create_directories(home_ / "puzzle");
    else
      fs::remove_all(home_ / "puzzle");
    const Bytes earlier = {1, 2, 3, 4, 5};
    write_file(clipboard(), earlier);
    make_file(3);
    gui_record().clear();
    if (by_copy) {
      const uint16_t rows[] = {1};
      ASSERT_EQ(copy_records(rows, 1, list_now()), 1);
      EXPECT_EQ(titles(clipboard()), std::vector<std::string>{"P1"});
    } else {
      clear_record_clipboard();
      EXPECT_FALSE(fs::exists(clipboard()));
    }
    const std::vector<fs::path> kept = asides(folder);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(read_file(kept[0]), earlier);
    EXPECT_TRUE(gui_record_snapshot().logged("Puzzles of an earlier run kept in " + kept[0].string() + "\n"));
    // This run's own clipboard goes without a trace.
    const uint16_t rows[] = {0, 2};
    ASSERT_EQ(copy_records(rows, 2, list_now()), 1);
    clear_record_clipboard();
    EXPECT_FALSE(fs::exists(clipboard()));
    EXPECT_EQ(asides(folder).size(), 1u);
  }
  }
}

// Two runs on a home folder that gives no lock: the clipboard file that
// keeps the cut puzzles of the other run, which still goes, is that run's.
// This run's closing and Copy leave it where and as it is (a Copy is
// refused, logged), so that no second file keeps puzzles that the other run
// puts back itself; once that run has ended, it is an earlier run's and goes
// aside. A clipboard no Cut's record names may be the other run's copy: the
// closing leaves it, and a Copy moves it aside.
TEST_F(RecordClipboard, AClipboardOfAnotherRunThatStillGoesIsLeftToIt) {
  const fs::path records = home_ / "_operations";
  const std::vector<uint16_t> rows = {1, 3};
  for (const bool cut_waits : {true, false}) {
    SCOPED_TRACE(cut_waits ? "its cut puzzles wait in it" : "a copy");
    reset_engine_state();
    std::snprintf(g_home_dir, sizeof g_home_dir, "%s", home_.c_str());
    for (const fs::path& p : asides()) fs::remove(p);
    fs::remove_all(records);
    make_file(5);
    auto other = std::make_unique<GoingRun>([&](const std::function<void()>& hold) {
      platform::set_operation_records(records.string());
      const int k = static_cast<int>(rows.size());
      if (copy_records(rows.data(), k, list_now()) != 1) return;
      if (cut_waits) {
        if (cut_records(rows.data(), k, -1, list_now(), true) != -1) return;
        note_cut_records(rows.data(), k);
      }
      hold();
    });
    ASSERT_TRUE(other->holding());
    const Bytes theirs = read_file(clipboard());
    ASSERT_EQ(titles(clipboard()), (std::vector<std::string>{"P1", "P3"}));
    platform::set_operation_records(records.string());
    platform::set_sole_run(false);
    gui_record().clear();
    clear_record_clipboard();
    EXPECT_EQ(read_file(clipboard()), theirs);
    EXPECT_TRUE(asides().empty());
    EXPECT_EQ(gui_record_snapshot().logged(clipboard().string() +
                                           " keeps the cut puzzles of another run that is still going: left to it\n"),
              cut_waits);
    const uint16_t mine[] = {0};
    EXPECT_EQ(copy_records(mine, 1, list_now()), cut_waits ? 0 : 1);
    if (cut_waits) {
      EXPECT_EQ(read_file(clipboard()), theirs);
      EXPECT_TRUE(asides().empty());
    } else {
      // A Copy keeps it aside, as one of unknown origin.
      EXPECT_EQ(titles(clipboard()), std::vector<std::string>{"P0"});
      ASSERT_EQ(asides().size(), 1u);
      EXPECT_EQ(read_file(asides()[0]), theirs);
    }
    // The other run ends without putting them back: they are an earlier
    // run's now.
    ASSERT_TRUE(other->end());
    other.reset();
    if (cut_waits) {
      // (Also where another run may be going: a Cut of an ended run names it.)
      gui_record().clear();
      clear_record_clipboard();
      EXPECT_FALSE(fs::exists(clipboard()));
      ASSERT_EQ(asides().size(), 1u);
      EXPECT_EQ(read_file(asides()[0]), theirs);
      EXPECT_TRUE(gui_record_snapshot().logged("Puzzles of an earlier run kept in " + asides()[0].string() + "\n"));
    }
    platform::set_sole_run(true);
    platform::set_operation_records(std::string());
  }
}

// A save of another puzzle over the original's record (the explorer's Save
// Puzzle to Selected after loading another puzzle, or a resave once a paste
// put other givens into the grid) makes that record another puzzle: Exit and
// Restore brings the original's grid back out of the record (the title says
// <in buffer>, a resave asks first), never with the other puzzle's number
// over the original's grid.
TEST_F(RecordClipboard, ASaveOfAnotherPuzzleOverTheOriginalsRecordLeavesTheOriginalOutOfIt) {
  const struct {
    const char* name;
    std::function<void()> save;
  } cases[] = {
      {"another puzzle loaded and saved over it",
       [] {
         ASSERT_EQ(load_puzzle(1, g_puzzle_title, LOAD_PFILE, list_now()), 1);
         g_puzzle_index = 1;
         g_puzzle_sel = 1;
         save_last(1);
         g_puzzle_sel = 2;
         ASSERT_EQ(save_puzzle(2, "P1 again", list_now()), 1);
         g_puzzle_index = 2;
         grid_stored();
       }},
      {"the grid's givens replaced, then resaved",
       [] {
         g_givens[0] ^= 1;
         detach_from_record();
         ASSERT_EQ(save_puzzle(2, "Pasted", list_now()), 1);
         g_puzzle_index = 2;
         grid_stored();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(load_then_open_explorer(2));
    ASSERT_EQ(haveorgiload, 1);
    c.save();
    if (HasFatalFailure()) return;
    EXPECT_EQ(reload_orig_puzzle(), RELOAD_INDEX);
    EXPECT_STREQ(g_puzzle_title, "P2");
    ASSERT_EQ(load_puzzle(g_puzzle_index, g_puzzle_title, LOAD_BACKUP), 1);
    mark_backup_loaded();
    EXPECT_EQ(g_home_row, 2);
    EXPECT_EQ(g_puzzle_index, -1);
    EXPECT_EQ(replaced_record(), 2);
    EXPECT_STREQ(g_puzzle_title, "P2");
  }
}

namespace {

// A grid that left its record (another puzzle pasted) knows the record by
// its row, which follows the program's own removal or paste before it: an
// Undo back to the loaded puzzle is in its record again (the title names its
// new row), and a resave writes there without a word about a changed file;
// also where the record is the file's last.
TEST_F(RecordClipboard, TheRecordAGridLeftFollowsThisRunsRemovalOrPasteBeforeIt) {
  const struct {
    const char* name;
    int loaded;
    std::function<void()> change;  // of the program's own, before the record
    int row;                       // the record's row afterwards
  } cases[] = {
      {"a record before it deleted", 3, [] { ASSERT_EQ(delete_puzzle(0), 1); }, 2},
      {"the last record, one before it deleted", 4, [] { ASSERT_EQ(delete_puzzle(1), 1); }, 3},
      {"records pasted before it", 3, [this] {
         make_clipboard(2);
         ASSERT_EQ(paste_records(1), 2);
       }, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    make_file(5);
    ASSERT_EQ(load_row(c.loaded), 1);
    reset_undo(1);
    push_undo(1, 1);
    g_givens[0] ^= 1;  // another puzzle pasted into the grid
    detach_from_record();
    ASSERT_EQ(g_puzzle_index, -1);
    c.change();
    if (HasFatalFailure()) return;
    EXPECT_EQ(g_home_row, c.row);
    EXPECT_EQ(replaced_record(), c.row);
    gui_record().clear();
    undo_last();
    EXPECT_EQ(g_puzzle_index, c.row);
    EXPECT_TRUE(gui_record_snapshot().called("set_main_title(" + files_.string() + ",test.sud," +
                                             std::to_string(c.row) + ")"));
    EXPECT_EQ(grid_is_own_puzzle(c.row), 1);
    EXPECT_EQ(save_puzzle(c.row, "resaved"), 1);
    EXPECT_FALSE(gui_record_snapshot().logged("changed since its list was read")) << gui_record_snapshot().all_logs();
  }
}

// Two byte copies of a record (another tool's): the grid loaded from one,
// the other removed by this run (Delete Puzzle from File, or the explorer's
// Delete N Puzzles): the grid stays in its record, a resave writes, and the
// explorer's Keep and Exit finds it there. Another program's retitle of the
// other copy refuses the next resave once (the file changed), the record
// followed by its bytes; tried again, the resave writes.
TEST_F(RecordClipboard, AByteCopyRemovedByThisRunLeavesTheGridInItsRecord) {
  for (const bool explorer : {false, true}) {
    SCOPED_TRACE(explorer ? "the explorer's Delete N Puzzles" : "Delete Puzzle from File");
    make_file(3);
    Bytes file = read_file(pfile());
    std::copy(file.begin() + static_cast<long>(rec_at(0)), file.begin() + static_cast<long>(rec_at(1)),
              file.begin() + static_cast<long>(rec_at(2)));
    write_file(pfile(), file);
    ASSERT_EQ(load_row(0), 1);
    if (explorer) {
      const uint16_t two[] = {2};
      ASSERT_EQ(cut_records(two, 1, 0, list_now()), 0);
    } else {
      ASSERT_EQ(delete_puzzle(2, list_now()), 1);
    }
    EXPECT_EQ(g_home_row, 0);
    EXPECT_EQ(g_puzzle_index, 0);
    if (explorer) {
      EXPECT_EQ(reload_last_puzzle(), RELOAD_INDEX);
      EXPECT_EQ(g_puzzle_index, 0);
    }
    gui_record().clear();
    EXPECT_EQ(save_puzzle(0, "P0"), 1);
    EXPECT_FALSE(gui_record_snapshot().logged("changed since its list was read"));
  }
  // The other copy retitled by another program.
  make_file(3);
  Bytes file = read_file(pfile());
  std::copy(file.begin() + static_cast<long>(rec_at(0)), file.begin() + static_cast<long>(rec_at(1)),
            file.begin() + static_cast<long>(rec_at(2)));
  write_file(pfile(), file);
  ASSERT_EQ(load_row(0), 1);
  file = read_file(pfile());
  file[rec_at(2) + 37] ^= 0x20;
  write_file(pfile(), file);
  gui_record().clear();
  EXPECT_EQ(save_puzzle(0, "P0"), 0);
  EXPECT_TRUE(gui_record_snapshot().logged("changed since its list was read"));
  EXPECT_EQ(g_home_row, 0);
  EXPECT_EQ(save_puzzle(0, "P0"), 1);
}

// Cut puzzles put back by number say why: the record that followed one
// stands more than once now (another program inserted a record before it
// and appended a byte copy of it), so neither copy can be told for it. A
// Cut of the file's last record goes back at the file's end, also after
// another program's insert before it, with no line about a number.
TEST_F(RecordClipboard, CutPuzzlesPutBackByNumberSayWhyAndTheLastGoesBackAtTheEnd) {
  const auto outside = [this](bool insert_top, int copy_of) {
    const Bytes was = read_file(pfile());
    const int n = static_cast<int>(le32(was, 0));
    Bytes out(was.begin(), was.begin() + PFILE_HEADER_SIZE);
    std::vector<Bytes> recs;
    for (int i = 0; i < n; i++) recs.push_back(record_bytes(was, i));
    if (copy_of >= 0) recs.push_back(recs[static_cast<size_t>(copy_of)]);
    if (insert_top) {
      Bytes x = recs[0];  // another record, titled "X"
      x[36] = 'X';
      x[37] = 0;
      recs.insert(recs.begin(), x);
    }
    for (const Bytes& r : recs) out.insert(out.end(), r.begin(), r.end());
    put_le32(out, 0, static_cast<uint32_t>(recs.size()));
    write_file(pfile(), out);
  };
  // The follower of P1 (P2) stands twice once the other program is done.
  make_file(4);
  const uint16_t one[] = {1};
  ASSERT_EQ(copy_records(one, 1, list_now()), 1);
  ASSERT_EQ(cut_records(one, 1, -1, list_now()), -1);
  note_cut_records(one, 1);
  outside(true, 1);  // X P0 P2 P3 P2
  gui_record().clear();
  ASSERT_EQ(put_back_records(take_cut_records()).count, 1);
  EXPECT_EQ(gui_record_snapshot().count_logged(
                "1 cut puzzle put back in " + pfile().string() +
                " by number (from number 2): the puzzle that followed it there stands more than once now, and no "
                "copy of it can be told for it\n"),
            1)
      << gui_record_snapshot().all_logs();
  EXPECT_EQ(titles(pfile()), (std::vector<std::string>{"X", "P1", "P0", "P2", "P3", "P2"}));

  // The last record cut, then another program's insert at the top.
  make_file(4);
  const uint16_t last[] = {3};
  ASSERT_EQ(copy_records(last, 1, list_now()), 1);
  ASSERT_EQ(cut_records(last, 1, -1, list_now()), -1);
  note_cut_records(last, 1);
  outside(true, -1);  // X P0 P1 P2
  gui_record().clear();
  ASSERT_EQ(put_back_records(take_cut_records()).count, 1);
  EXPECT_FALSE(gui_record_snapshot().logged("by number")) << gui_record_snapshot().all_logs();
  EXPECT_EQ(titles(pfile()), (std::vector<std::string>{"X", "P0", "P1", "P2", "P3"}));
}

}  // namespace
