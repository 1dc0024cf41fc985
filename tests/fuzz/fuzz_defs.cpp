// Fuzz target: the bytes of the preference file "vorel.dfs" through its load,
// the palette and geometry made from it, one frame of the view drawn with its
// settings, and a save.
//
// Besides memory safety and defined behaviour it checks that the load takes
// any file that opens, and that a saved file, loaded again and saved, gives
// the same bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/gui_api.h"
#include "engine/model/defs.h"
#include "engine/model/grid.h"
#include "engine/model/protocol.h"
#include "engine/view/engine_main.h"
#include "engine/view/palette.h"
#include "engine/view/view_loop.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr char kPuzzle[] = "4...3.......6..8..........1....5..9..8....6...7.2........1.27..5.3....4.9........";

// A freshly started engine with a puzzle in its model, as the view draws it.
void start() {
  fuzz::start_engine();
  for (int i = 0; i < 81; i++) SUD[i / 9][i % 9] = static_cast<uint8_t>(kPuzzle[i] == '.' ? 0 : kPuzzle[i] - '0');
  digits_to_cube();
  g_stop = 1;
  rebuild_model(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  start();
  const std::string path = fuzz::scratch_path("vorel.dfs");
  fuzz::write_bytes(path, data, size);

  fuzz::check(load_defs() == 1, "a preference file that opens was not loaded");
  make_palette();
  set_geometry();
  g_stop = 1;
  view_loop(VIEW_ONE_FRAME);

  save_defs();
  const std::vector<uint8_t> saved = fuzz::read_bytes(path);
  fuzz::check(saved.size() == DEFS_SIZE, "the saved preference file has the wrong size");
  fuzz::check(load_defs() == 1, "the saved preference file was not loaded");
  make_palette();
  save_defs();
  fuzz::check(fuzz::read_bytes(path) == saved, "a saved preference file does not read back as saved");
  return 0;
}
