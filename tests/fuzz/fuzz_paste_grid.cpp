// Fuzz target: pasted text read as puzzles, pencil-mark grids, candidate
// layers and letter templates. Besides memory safety and defined behaviour it
// checks that the paste text stays terminated and that a text in which
// nothing was recognised leaves the cube and the solution count alone.
#include <cstdint>
#include <cstring>

#include "engine/gui_api.h"
#include "engine/model/edit_ops.h"
#include "engine/model/grid.h"
#include "engine/model/grid_eval.h"
#include "engine/model/paths.h"
#include "engine/model/undo.h"
#include "engine/view/paste_grid.h"
#include "support/gui_recorder.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::start_engine();
  reset_edit_buffer();
  g_cur_truths = &g_work_truths;
  g_cur_links = &g_work_links;
  new_path(1);
  reset_undo(0);
  // A position to keep: every candidate open but one per cell.
  std::memset(g_cube, CUBE_OPEN, NCANDS);
  for (int cell = 0; cell < 81; cell++) g_cube[cell * 9 + cell % 9] = CUBE_ELIMINATED;
  g_solution_count = 7;
  uint8_t before[NCANDS];
  std::memcpy(before, g_cube, NCANDS);

  // The GUI hands over at most PASTE_TEXT_SIZE - 1 characters; the rest of
  // the buffer is whatever it held, here a filler without a NUL.
  std::memset(g_paste_text, 'x', PASTE_TEXT_SIZE);
  const size_t n = size < static_cast<size_t>(PASTE_TEXT_SIZE - 1) ? size : PASTE_TEXT_SIZE - 1;
  if (n != 0) std::memcpy(g_paste_text, data, n);
  g_paste_text[n] = 0;

  g_stop = 1;
  const int result = paste_grid();
  fuzz::check(g_paste_text[PASTE_TEXT_SIZE - 1] == 0 || std::memchr(g_paste_text, 0, PASTE_TEXT_SIZE) != nullptr,
              "the paste text lost its end");
  if (result == 0) {
    fuzz::check(std::memcmp(before, g_cube, NCANDS) == 0, "an unrecognised text changed the cube");
    fuzz::check(g_solution_count == 7, "an unrecognised text changed the solution count");
  }
  fuzz::clear_gui_record();
  return 0;
}
