/*
 * Dirties globals of many kinds, calls reset_engine_state() once and expects their start values
 * back. Each value is changed before the reset, because a global still at its start value would
 * pass without proving anything.
 */
#include "engine/model/engine_state.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/model/bit_tables.h"
#include "engine/model/defs.h"
#include "engine/model/hooks.h"
#include "engine/model/paths.h"
#include "engine/model/perms.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/results.h"
#include "engine/model/undo.h"
#include "engine/view/engine_main.h"
#include "engine/view/palette.h"
#include "tests/engine/engine_fixture.h"

namespace {

using EngineReset = EngineTest;

// Words of every kind a file registers, changed and put back by one reset.
TEST_F(EngineReset, OneResetPutsEveryKindOfStateBackToTheProgramStart) {
  // Words that start non-zero, zero, atomic or as pointers; arrays; the
  // preference record with its atomic fields; tables filled at engine start.
  init_bit_tables();
  g_logic_mode = MODE_CANDIDATES;
  g_opacity = 0.25f;
  g_stop = 1;
  std::strcpy(g_pfile_dir, "/elsewhere/");
  g_puzzle_count = 12;
  g_cur_truths = &g_swap_truths;
  // Static, so the pointer stays valid after the test body even if the reset fails to replace it.
  static uint8_t other_flags[NCANDS];
  g_result_flags = other_flags;
  g_defs.settings = 0x8000;
  g_defs.favor = 5;
  g_shade_level = 150;
  g_digit_light[3] = 1;
  g_perm_head = 77;
  std::memset(g_class_name, 'x', 10);
  g_state_serial = 9;
  g_stored_serial = 3;
  // Without a hook installed beforehand, the null check at the end would prove nothing.
  ASSERT_NE(g_engine_hooks.reset_view_state, nullptr);

  reset_engine_state();

  EXPECT_EQ(g_logic_mode, MODE_TRUTHS);
  // Start values such as 0.9 and 205 are not zero, so merely clearing memory would fail here.
  EXPECT_FLOAT_EQ(g_opacity, 0.9f);
  EXPECT_EQ(g_stop, 0);
  EXPECT_STREQ(g_pfile_dir, "./puzzle/");
  EXPECT_EQ(g_puzzle_count, 0);
  EXPECT_EQ(g_cur_truths, &g_work_truths);
  EXPECT_EQ(g_result_flags, g_result_flag_store);
  EXPECT_EQ(g_defs.settings, 0);
  EXPECT_EQ(g_defs.favor, 0);
  EXPECT_EQ(g_shade_level, 205);
  EXPECT_EQ(g_digit_light[3], 0);
  EXPECT_EQ(g_perm_head, 0);
  EXPECT_EQ(g_class_name[0], 0);
  // The serial restarts at 1, not 0, and the state must still count as unchanged.
  EXPECT_EQ(g_state_serial, 1u);
  EXPECT_EQ(state_changed_since_stored(), 0);
  EXPECT_EQ(g_bitcount[511], 0) << "the tables are filled again by whoever needs them";
  EXPECT_EQ(g_engine_hooks.reset_view_state, nullptr) << "the hooks are installed again by the fixture";
}

}  // namespace
