// Fuzz target: one puzzle record as the engine thread meets it on a load: the
// load itself, the rebuild (the grid's evaluation and solution count, the
// model, automatic singles, the record's logic as the current path) and one
// frame of the view loop, which evaluates, names and draws that logic and
// hands the image to the GUI.
//
// The input is the record: entry, cube and settings block, filled with zeros
// to their size when shorter, cut at one record when longer. With bit 0 of
// entry byte 24 (reserved in the format) set, its cube and settings block are
// loaded as the backup file instead, which holds just these two.
//
// Each input starts from a freshly started engine, so that a partial load
// (which keeps the settings it does not carry) sees what it would see after
// start-up. Evaluations still running after half a second are stopped as the user would
// stop them.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "engine/gui_api.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/view/engine_main.h"
#include "engine/view/view_loop.h"
#include "platform/clock.h"
#include "support/gui_recorder.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr char kFileName[] = "frame.sud";

uint64_t g_tsc = 0;
uint64_t counting_tsc() { return ++g_tsc; }

// When the user stops: after half a second, or after VOREL_FUZZ_STOP_MS.
int stop_after_ms() {
  static const int ms = [] {
    const char* v = std::getenv("VOREL_FUZZ_STOP_MS");
    return v && *v ? std::atoi(v) : 500;
  }();
  return ms;
}

int view_images() {
  std::lock_guard<std::mutex> lock(gui_record_mutex());
  return gui_record().view_images;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::start_engine();
  g_tsc = 0;
  platform::set_tsc_source(counting_tsc);

  // A file of this one record.
  uint8_t file[PFILE_HEADER_SIZE + g_record_size] = {};
  PfileHeader h{};
  h.count = 1;
  h.version = PFILE_VERSION;
  header_to_bytes(h, file);
  if (size > static_cast<size_t>(g_record_size)) size = g_record_size;
  if (size > 0) std::memcpy(file + PFILE_HEADER_SIZE, data, size);
  const size_t length = PFILE_HEADER_SIZE + (size > RECORD_DATA_SIZE ? size : RECORD_DATA_SIZE);
  fuzz::write_bytes(fuzz::scratch_path(kFileName), file, length);
  const bool backup = size > 24 && (data[24] & 1) != 0;
  if (backup) fuzz::write_bytes(fuzz::scratch_path(BACKUP_FILE_NAME), file + PFILE_HEADER_SIZE + REC_CUBE, BACKUP_SIZE);
  std::snprintf(g_pfile_dir, sizeof g_pfile_dir, "%s", fuzz::scratch_dir().c_str());
  std::snprintf(g_pfile_name, sizeof g_pfile_name, "%s", kFileName);

  g_stop = 1;
  g_puzzle_count = 1;
  g_puzzle_index = 0;
  g_load_kind = backup ? LOAD_BACKUP : LOAD_PFILE;

  fuzz::StopControl stop(stop_after_ms());
  load_current_puzzle(true);
  rebuild_model(0);
  const int shown = view_images();
  view_loop(VIEW_ONE_FRAME);
  fuzz::check(view_images() == shown + 1, "the frame did not reach the GUI");
  fuzz::check(g_stop == 1, "the engine did not go idle after the frame");

  platform::set_tsc_source(nullptr);
  return 0;
}
