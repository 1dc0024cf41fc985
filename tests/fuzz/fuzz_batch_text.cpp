// Fuzz target: the text file of the backtracker's batch test, 82-byte records
// of 81 grid characters and a line end. Besides memory safety and defined
// behaviour it checks that the batch test ends idle and reports exactly the
// records that the grid counter, a second entry into the same search, does
// not count one solution for.
#include <cstdint>
#include <string>

#include "engine/gui_api.h"
#include "engine/model/backtrack.h"
#include "engine/model/grid_eval.h"
#include "engine/model/protocol.h"
#include "support/gui_recorder.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr size_t kRecord = 82;
constexpr size_t kMaxInput = 64 * kRecord;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::start_engine();
  if (size > kMaxInput) size = kMaxInput;
  const std::string path = fuzz::scratch_path("batch.txt");
  fuzz::write_bytes(path, data, size);

  // What the batch test must report, from the grid counter.
  int expected = 0;
  for (size_t at = 0; at + 81 <= size; at += kRecord) {
    uint8_t digits[81];
    for (int c = 0; c < 81; c++) {
      const uint8_t ch = data[at + c];
      // The batch text ends a record's grid at a NUL byte.
      if (ch == 0) {
        for (int k = c; k < 81; k++) digits[k] = 0;
        break;
      }
      digits[c] = ch >= '1' && ch <= '9' ? static_cast<uint8_t>(ch - '0') : 0;
    }
    g_stop = 1;
    const int count = count_solutions81(2, digits);
    if (count != 1 && count != BT_COUNT_UNKNOWN) expected++;
  }

  g_stop = 1;
  bt_batch_test(path.c_str());
  fuzz::check(g_stop == 1, "the batch test did not end idle");
  int reported = 0;
  {
    std::lock_guard<std::mutex> lock(gui_record_mutex());
    reported = gui_record().count_logged("ret!=1\n");
  }
  fuzz::check(reported == expected, "the batch test and the grid counter disagree");
  return 0;
}
