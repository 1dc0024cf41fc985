// Fuzz target: pasted logic notations. The first byte chooses the reader (set
// list, ribbon, nrczt, Eureka; the Eureka flags from its higher bits), the
// rest is the pasted text, read against a grid with a few open cells. A
// reader answers 0 or 1, keeps its lists within their limit, and a text it
// refuses leaves the cube and the edit buffer as they were.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/model/bit_tables.h"
#include "engine/model/edit_ops.h"
#include "engine/model/paste_notation.h"
#include "engine/model/paths.h"
#include "engine/model/undo.h"
#include "support/logic_oracle.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr size_t kMaxText = 4096;

void grid_with_open_cells() {
  init_bit_tables();
  oracle::load_opened({{0, 0, {2, 4, 8}},
                       {0, 1, {2, 4}},
                       {0, 6, {4, 8}},
                       {2, 0, {0, 7}},
                       {2, 2, {0, 7}},
                       {2, 5, {1, 6}},
                       {2, 8, {1, 6}},
                       {1, 2, {1, 4}},
                       {1, 3, {0, 4}},
                       {1, 5, {0, 1, 4}}});
  reset_edit_buffer();
  new_path(1);
  setbits_set(*g_cur_truths, 81);
  reset_undo(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzz::fresh_engine();
  grid_with_open_cells();
  const int selector = data[0];
  size_t len = size - 1;
  if (len > kMaxText) len = kMaxText;
  const std::string text(reinterpret_cast<const char*>(data + 1), len);

  const std::vector<uint8_t> cube(g_cube, g_cube + NCANDS);
  const int paths = g_path_count;
  int stored = 0;
  switch (selector & 3) {
    case 0: stored = paste_sets_text(text.c_str(), (selector >> 2) & 1); break;
    case 1: stored = paste_ribbon_text(text.c_str()); break;
    case 2: stored = paste_nrczt_text(text.c_str()); break;
    default: stored = paste_eureka_text(text.c_str(), (selector >> 2) & 3); break;
  }
  fuzz::check(stored == 0 || stored == 1, "a reader answered neither 0 nor 1");
  fuzz::check(g_paste_truth_count >= 0 && g_paste_truth_count <= PASTE_MAX_SETS, "a truth list past its limit");
  fuzz::check(g_paste_link_count >= 0 && g_paste_link_count <= PASTE_MAX_SETS, "a link list past its limit");
  if (stored == 0) {
    fuzz::check(std::memcmp(cube.data(), g_cube, NCANDS) == 0, "a refused paste changed the cube");
    fuzz::check(g_path_count == paths, "a refused paste changed the edit buffer");
  } else {
    fuzz::check(g_path_count == 1, "a stored paste is not the only path");
  }
  return 0;
}
