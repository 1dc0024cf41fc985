// Fuzz target: the bytes of a puzzle clipboard file pasted into a small
// puzzle file, then a cut, a copy back into the clipboard and a second paste.
//
// Besides memory safety and defined behaviour it checks that
// - a paste takes exactly the records of a clipboard that holds the whole
//   records its header counts, and refuses any other clipboard leaving the
//   puzzle file byte for byte as it was;
// - the pasted file lists at most MAX_PUZZLES titles of at most 91
//   characters, with its count the old count plus the records pasted;
// - a cut and a copy of the pasted file's records keep their counts, and no
//   temporary file is left behind.
//
// The first byte past the header chooses the paste position.
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/gui_api.h"
#include "engine/model/grid.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/record_clipboard.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/scratch_left.h"
#include "tests/support/list_rows.h"

namespace {

constexpr char kFileName[] = "fuzz.sud";
constexpr int kRecords = 2;
// Longer inputs are cut: a few records show every path of the paste.
constexpr size_t kMaxInput = PFILE_HEADER_SIZE + 5 * g_record_size;

uint64_t g_tsc = 0;
uint64_t counting_tsc() { return ++g_tsc; }

using Bytes = std::vector<uint8_t>;

long header_count(const Bytes& b) {
  if (b.size() < 4) return -1;
  return static_cast<int32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
}

void check_index(int n) {
  fuzz::check(n >= 0 && n <= MAX_PUZZLES, "index count out of range");
  for (int i = 0; i < n; i++)
    fuzz::check(g_index_titles[i] != nullptr && strnlen(g_index_titles[i], PFILE_TITLE_SIZE) <= PFILE_TITLE_MAX,
                "index title too long");
}

bool temp_left() { return scratch_left(fuzz::scratch_path("")); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::fresh_engine();
  if (size > kMaxInput) size = kMaxInput;
  g_tsc = 0;
  platform::set_tsc_source(counting_tsc);
  std::snprintf(g_pfile_dir, sizeof g_pfile_dir, "%s", fuzz::scratch_dir().c_str());
  std::snprintf(g_pfile_name, sizeof g_pfile_name, "%s", kFileName);
  const std::string path = fuzz::scratch_path(kFileName);
  ::unlink(path.c_str());
  new_pfile(fuzz::scratch_dir().c_str(), kFileName);
  for (int i = 0; i < kRecords; i++) save_puzzle(-1, "record");
  const std::string clip_path = fuzz::scratch_path(CLIPBOARD_FILE_NAME);
  fuzz::write_bytes(clip_path, data, size);

  const Bytes before = fuzz::read_bytes(path);
  const int position = size > PFILE_HEADER_SIZE ? data[PFILE_HEADER_SIZE] % 4 : 0;
  const long count = header_count(Bytes(data, data + size));
  const int whole = count >= 0 && count <= MAX_PUZZLES ? clipboard_records(static_cast<int32_t>(count),
                                                                            static_cast<long long>(size))
                                                       : -1;
  const int pasted = paste_records(position, list_now());
  fuzz::check(!temp_left(), "a paste left its temporary file");
  if (whole > 0) {
    fuzz::check(pasted == whole, "a whole clipboard was not pasted whole");
  } else {
    fuzz::check(pasted == 0, "a damaged clipboard was pasted");
    fuzz::check(fuzz::read_bytes(path) == before, "a refused paste changed the puzzle file");
  }
  const int n = read_pfile_index();
  check_index(n);
  fuzz::check(n == kRecords + pasted, "the pasted file counts the wrong number of records");

  // The pasted file's records cut, copied back and pasted again.
  const uint16_t picked[] = {0, static_cast<uint16_t>(n - 1)};
  const int follow = cut_records(picked, 1, n - 1, list_now());
  fuzz::check(follow == n - 2 || (n == 1 && follow == -1), "a cut lost the record it followed");
  fuzz::check(!temp_left(), "a cut left its temporary file");
  const int left = read_pfile_index();
  fuzz::check(left == n - 1, "a cut removed the wrong number of records");
  if (left > 0) {
    const uint16_t all[] = {0, static_cast<uint16_t>(left - 1)};
    fuzz::check(copy_records(all, 2, list_now()) == 1, "a copy of existing records failed");
    const int again = paste_records(0, list_now());
    fuzz::check(again == (left > 1 ? 2 : 1), "a copied clipboard did not paste whole");
    check_index(read_pfile_index());
  }
  fuzz::check(!temp_left(), "an operation left its temporary file");
  platform::set_tsc_source(nullptr);
  return 0;
}
