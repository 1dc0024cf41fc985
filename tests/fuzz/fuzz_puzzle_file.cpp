// Fuzz target: the bytes of a puzzle file through every operation of the
// store, one after another on the same file: the index, loads, the id checks,
// the web address and title, an append, an insert and a delete. The same
// bytes are also the template from which a default puzzle file is made.
//
// Besides memory safety and defined behaviour it checks that
// - the index holds at most MAX_PUZZLES titles of at most 91 characters and a
//   case number within its count;
// - a load changes nothing in the file but the header's case number and, for
//   a record without an id, the entry's flags and id;
// - an append, whether or not its writes reach the disk, leaves a header that
//   counts no record the file does not hold, when that held before;
// - a rewrite (insert, delete) writes no more than the records the file holds
//   and one more, whatever the header's count says;
// - a default file made from the template is the template's copy.
//
// Bytes 12-13 of the header (reserved in the format) steer the append: with
// bit 15 set, bits 0-10 are the bytes the disk takes before it is full.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/gui_api.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/record_clipboard.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/list_rows.h"

namespace {

constexpr char kFileName[] = "fuzz.sud";
// Longer inputs are cut: a few records show every path of the store.
constexpr size_t kMaxInput = PFILE_HEADER_SIZE + 6 * g_record_size;
// The last record may end after its settings block.
constexpr long kShortTail = g_record_size - RECORD_DATA_SIZE;

uint64_t g_tsc = 0;
uint64_t counting_tsc() { return ++g_tsc; }

using Bytes = std::vector<uint8_t>;

std::string file_path() { return fuzz::scratch_path(kFileName); }

long header_count(const Bytes& b) {
  if (b.size() < 4) return 0;
  return static_cast<int32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
}

// Whole records the file holds.
long records_held(const Bytes& b) {
  const long size = static_cast<long>(b.size());
  return size < PFILE_HEADER_SIZE ? 0 : (size - PFILE_HEADER_SIZE + kShortTail) / g_record_size;
}

void check_index(int n) {
  fuzz::check(n >= 0 && n <= MAX_PUZZLES, "index count out of range");
  for (int i = 0; i < n; i++)
    fuzz::check(g_index_titles[i] != nullptr && strnlen(g_index_titles[i], PFILE_TITLE_SIZE) <= PFILE_TITLE_MAX,
                "index title too long");
  fuzz::check(g_case_num >= 0 && g_case_num <= n, "index case number outside the count");
}

// A load may write the header's case number and a new id into its record.
void check_load_changes(const Bytes& before, const Bytes& after, int index) {
  fuzz::check(before.size() == after.size(), "a load changed the file's size");
  const size_t rec = PFILE_HEADER_SIZE + static_cast<size_t>(index) * g_record_size;
  for (size_t i = 0; i < before.size(); i++) {
    if (before[i] == after[i]) continue;
    const bool case_num = i >= 4 && i < 8;
    const bool flags = i >= rec + 4 && i < rec + 8;
    const bool id = i >= rec + 16 && i < rec + 24;
    fuzz::check(case_num || flags || id, "a load changed a byte other than the case number, flags or id");
  }
}

void append_with_budget(long long budget) {
  const Bytes before = fuzz::read_bytes(file_path());
  const long count = header_count(before);
  const bool whole = count >= 0 && count <= records_held(before);
  platform::set_write_budget(budget);
  save_puzzle(-1, "appended");
  platform::set_write_budget(-1);
  const Bytes after = fuzz::read_bytes(file_path());
  if (whole) fuzz::check(header_count(after) <= records_held(after), "an append left a count of missing records");
}

// Runs a rewrite with room for the file's records and one more; the fault is
// a rewrite that ran out of that room.
template <class Op>
void rewrite_within_records(Op op, const char* what) {
  const long long size = static_cast<long long>(fuzz::read_bytes(file_path()).size());
  platform::set_write_budget(size + 3LL * g_record_size);
  op();
  const bool exhausted = platform::write_budget() == 0;
  platform::set_write_budget(-1);
  fuzz::check(!exhausted, what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::start_engine();
  if (size > kMaxInput) size = kMaxInput;
  const std::string path = file_path();
  fuzz::write_bytes(path, data, size);
  std::snprintf(g_pfile_dir, sizeof g_pfile_dir, "%s", fuzz::scratch_dir().c_str());
  std::snprintf(g_pfile_name, sizeof g_pfile_name, "%s", kFileName);
  g_tsc = 0;
  platform::set_tsc_source(counting_tsc);

  const std::string tmpl = fuzz::scratch_path(TEMPLATE_PFILE_NAME);
  fuzz::write_bytes(tmpl, data, size);
  if (make_default_pfile(fuzz::scratch_dir().c_str()) == 1)
    fuzz::check(fuzz::read_bytes(fuzz::scratch_path(DEFAULT_PFILE_NAME)) == Bytes(data, data + size),
                "the default file is no copy of its template");

  const int n = read_pfile_index();
  check_index(n);

  // Loads of the first and the last record and of one past the end.
  char title[PFILE_TITLE_SIZE + 8];
  std::vector<int> loads = {0};
  if (n - 1 > 0) loads.push_back(n - 1);
  if (n > 0) loads.push_back(n);
  for (int index : loads) {
    const Bytes before = fuzz::read_bytes(path);
    std::memset(title, 'x', sizeof title);
    if (load_puzzle(index, title, LOAD_PFILE, list_now()) == 1)
      fuzz::check(strnlen(title, PFILE_TITLE_SIZE) < PFILE_TITLE_SIZE, "a loaded title without its end");
    check_load_changes(before, fuzz::read_bytes(path), index);
  }

  find_puzzle_id(nullptr, g_puzzle_id[0], g_puzzle_id[1]);
  grid_is_own_puzzle(0);
  grid_is_own_puzzle(n);

  char url[PUZZLE_URL_SIZE + 8];
  // Left as it is when the record cannot be read.
  std::memset(url, 'x', sizeof url);
  url[0] = 0;
  rw_puzzle_url(url, nullptr, 0, 0, list_now());
  fuzz::check(strnlen(url, sizeof url) < PUZZLE_URL_SIZE, "a web address without its end");
  char new_url[] = "https://example.org/puzzle";
  rw_puzzle_url(new_url, nullptr, n > 1 ? 1 : 0, 1, list_now());
  char new_title[] = "A title that is longer than the ninety-one characters a record keeps of it, cut at the end";
  set_puzzle_title(new_title, nullptr, 0, list_now());

  long long budget = -1;
  if (size >= 14 && (data[13] & 0x80)) budget = (data[12] | data[13] << 8) & 0x7ff;
  append_with_budget(budget);

  rewrite_within_records([] { insert_puzzle(1, "inserted", list_now()); }, "an insert wrote records the file does not hold");
  rewrite_within_records([] { delete_puzzle(0, list_now()); }, "a delete wrote records the file does not hold");

  check_index(read_pfile_index());
  platform::set_tsc_source(nullptr);
  return 0;
}
