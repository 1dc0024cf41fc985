// Test support for the step solver: the default preference record the build
// makes, puzzles loaded the way the engine loads them, and a fixture with the
// search tables ready.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/gui_api.h"
#include "engine/logic/chain_tables.h"
#include "engine/logic/step_history.h"
#include "engine/logic/step_solver.h"
#include "engine/model/bit_tables.h"
#include "engine/model/clocks.h"
#include "engine/model/defs.h"
#include "engine/model/grid_eval.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/model/search_state.h"
#include "support/gui_recorder.h"
#include "support/logic_oracle.h"
#include "tests/engine/engine_fixture.h"

namespace solver {

// The default preference record the build writes into the home folder, as
// load_defs takes it (automatic mode on).
inline bool load_default_defs() {
  const std::string path = std::string(VOREL_HOME_DIR) + "/vorelbak.dfs";
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  uint8_t bytes[DEFS_SIZE] = {};
  const bool whole = ::read(fd, bytes, sizeof bytes) == DEFS_SIZE;
  ::close(fd);
  if (!whole) return false;
  defs_from_bytes(g_defs, bytes);
  g_defs.solver_options |= SOLVER_OPT_AUTO;
  return true;
}

// The puzzle in the cube (givens placed, what they exclude removed), the
// model rebuilt and the grid evaluated (solution count and solution). As the
// engine's load does, the result marks that finds gather are cleared.
inline void load(const std::string& puzzle) {
  clear_result_marks();
  oracle::load_puzzle(puzzle);
  g_stop = 1;
  eval_grid(0);
  g_stop = 1;
  oracle::rebuild();
}

// The search grid from the cube, as the solver loads it.
inline void cube_to_search_grid() {
  for (int cell = 0; cell < 81; cell++) {
    int mask = 0, value = 0;
    for (int d = 0; d < 9; d++) {
      if (g_cube[cell * 9 + d] & CUBE_OPEN) mask |= 1 << d;
      if (g_cube[cell * 9 + d] == CUBE_VALUE) value = d + 1;
    }
    g_search_cells[cell] = static_cast<int16_t>(value ? 0 : mask);
    g_search_values[cell] = static_cast<uint8_t>(value);
  }
}

// The puzzle loaded, with its singles placed in the cube.
inline void load_after_singles(const std::string& puzzle) {
  load(puzzle);
  cube_to_search_grid();
  g_stop = 0;
  EXPECT_GE(search_singles(), 0);
  g_stop = 1;
  EXPECT_TRUE(search_grid_to_cube());
  oracle::rebuild();
}

// The 81 digits of the cube's values (0 for a cell without one).
inline std::string values() {
  std::string out(81, '0');
  for (int c = 0; c < NCANDS; c++)
    if (g_cube[c] == CUBE_VALUE) out[c / 9] = static_cast<char>('1' + c % 9);
  return out;
}

// What in the cube contradicts the solution: a solution digit eliminated, or
// a value other than the solution's digit. Empty when nothing does.
inline std::string contradiction(const uint8_t* cube, const std::vector<uint8_t>& solution) {
  for (int c = 0; c < NCANDS; c++) {
    const int cell = c / 9, d = c % 9;
    const bool solution_digit = solution[cell] == d + 1;
    if (solution_digit && (cube[c] & CUBE_STATE_MASK) == CUBE_ELIMINATED)
      return "solution digit " + std::to_string(d + 1) + " of cell " + std::to_string(cell) + " removed";
    if (!solution_digit && (cube[c] & CUBE_STATE_MASK) == CUBE_VALUE)
      return "wrong value " + std::to_string(d + 1) + " in cell " + std::to_string(cell);
  }
  return "";
}

inline bool logged(const std::string& text) { return gui_record_snapshot().logged(text); }
inline std::string all_logs() { return gui_record_snapshot().all_logs(); }

// The search tables and the default preferences the step solver works with;
// false when the preference record cannot be read.
inline bool ready_solver() {
  init_bit_tables();
  init_box_tables();
  init_search_tables();
  g_ticks_per_ms = 3000000;
  return load_default_defs();
}

class SolverFixture : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(ready_solver());
    g_logic_mode = MODE_TRUTHS;
    methodflag = 0;
    g_solver_method_options = 0;
    g_solver_window_open = 0;
    g_batch_mode = 0;
    g_stop = 1;
    reset_edit_buffer();
  }
  void TearDown() override {
    g_stop = 1;
    g_solver_window_open = 0;
  }
};

}  // namespace solver
