/*
 * Checks what the GUI side and the engine side have to agree on: constant values, the ring of
 * mouse presses and the shared words. The constants are compared with literal numbers, and the
 * order tables are searched for repeated bits. Presses are posted into the ring and taken out
 * again by a reader that keeps its own count. Last, a second thread plays the engine and takes
 * requests, a reload and a key from global words, while the test's thread posts them and edits a
 * counter under the model lock.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/gui_api.h"
#include "engine/model/protocol.h"
#include "platform/model_lock.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/engine_waits.h"

namespace {

using Protocol = EngineTest;

// A changed constant fails here by name. One number may occur in two families, as 0x20 does for
// REQ_UNDO and CMD_PASTE_SETS, because requests and commands travel in separate words, g_request
// and g_command.
TEST_F(Protocol, ConstantsMatchTheProtocolTables) {
  struct Entry {
    const char* name;
    long long value;
    long long expect;
  } table[] = {
      {"REQ_BATCH", REQ_BATCH, 0x80},
      {"REQ_SINGLES", REQ_SINGLES, 0x100},
      {"REQ_CLEAR_CELL_COLOURS", REQ_CLEAR_CELL_COLOURS, 0x40},
      {"REQ_CLEAR_CAND_MARKS", REQ_CLEAR_CAND_MARKS, 0x400},
      {"REQ_CLEAR_USER_MARKS", REQ_CLEAR_USER_MARKS, 0x200000},
      {"REQ_RESTORE_ORIGINAL", REQ_RESTORE_ORIGINAL, 0x400000},
      {"REQ_REBUILD", REQ_REBUILD, 1},
      {"REQ_UNDO", REQ_UNDO, 0x20},
      {"REQ_REDO", REQ_REDO, 0x200},
      {"REQ_BASE_COVER", REQ_BASE_COVER, 0x8000},
      {"REQ_NEW_PUZZLE", REQ_NEW_PUZZLE, 2},
      {"REQ_EDIT_GROUP", REQ_EDIT_GROUP, 0x800},
      {"REQ_EDIT_ALL_GROUPS", REQ_EDIT_ALL_GROUPS, 0x2000},
      {"REQ_END_GROUP_EDIT", REQ_END_GROUP_EDIT, 0x1000},
      {"REQ_REMOVE_LINKS", REQ_REMOVE_LINKS, 0x4000},
      {"REQ_ALL_ELIMS", REQ_ALL_ELIMS, 0x40000},
      {"REQ_CLEANUP_BUFFER", REQ_CLEANUP_BUFFER, 0x80000},
      {"CMD_PASTE_GRID", CMD_PASTE_GRID, 0x100000},
      {"CMD_PASTE_SETS", CMD_PASTE_SETS, 0x20},
      {"CMD_PASTE_NRCZT", CMD_PASTE_NRCZT, 0x80},
      {"CMD_PASTE_RIBBON", CMD_PASTE_RIBBON, 0x40},
      {"CMD_PASTE_EUREKA", CMD_PASTE_EUREKA, 0x4000},
      {"CMD_PASTE_EUREKA_ASIS", CMD_PASTE_EUREKA_ASIS, 0x8000},
      {"CMD_ADD_EUREKA", CMD_ADD_EUREKA, 0x10000},
      {"CMD_ADD_EUREKA_ASIS", CMD_ADD_EUREKA_ASIS, 0x20000},
      {"CMD_NICE_LOOP", CMD_NICE_LOOP, 1},
      {"CMD_BACKTRACK", CMD_BACKTRACK, 2},
      {"CMD_BACKTRACK_SAVE", CMD_BACKTRACK_SAVE, 0x4000000},
      {"CMD_QUICK_EDIT", CMD_QUICK_EDIT, 0x100},
      {"CMD_NEW_EDIT", CMD_NEW_EDIT, 0x200},
      {"CMD_CONVERT_TRUTHS", CMD_CONVERT_TRUTHS, 0x2000000},
      {"CMD_COVER_GROUPS", CMD_COVER_GROUPS, 8},
      {"CMD_TOGGLE_ASSUMES", CMD_TOGGLE_ASSUMES, 0x80000},
      {"CMD_REEVAL", CMD_REEVAL, 0x1000},
      {"CMD_FIND", CMD_FIND, 0x8000000},
      {"CMD_SOLVE", CMD_SOLVE, 4},
      {"CMD_CHAOS", CMD_CHAOS, 0x40000000},
      {"CMD_NO_AUTO", CMD_NO_AUTO, 0x10},
      {"CMD_SOLVE2", CMD_SOLVE2, 0x40000},
      {"CMD_EDIT_SAVE", CMD_EDIT_SAVE, 0x400},
      {"CMD_EDIT_ABORT", CMD_EDIT_ABORT, 0x800},
      {"CMD_EDIT_ADD_CANDS", CMD_EDIT_ADD_CANDS, 0x1000000},
      {"VL_PICKED", VL_PICKED, 6},
      {"VL_ESCAPE", VL_ESCAPE, 27},
      {"VL_NEW_EDIT", VL_NEW_EDIT, 69},
      {"VL_QUICK_EDIT", VL_QUICK_EDIT, 101},
      {"VL_QUIT", VL_QUIT, 113},
      {"VL_REBUILD_QUIET", VL_REBUILD_QUIET, 1000},
      {"VL_NEW_PUZZLE", VL_NEW_PUZZLE, 1001},
      {"VL_POLL", VL_POLL, 1005},
      {"VL_EXIT", VL_EXIT, 1006},
      {"VL_RELOAD", VL_RELOAD, 1007},
      {"VL_REBUILD", VL_REBUILD, 1008},
      {"VL_PASTE_GRID", VL_PASTE_GRID, 1009},
      {"VL_SINGLES", VL_SINGLES, 1010},
      {"VL_PASTE_NRCZT", VL_PASTE_NRCZT, 1013},
      {"VL_PASTE_SETS", VL_PASTE_SETS, 1014},
      {"VL_PASTE_NICE_LOOP", VL_PASTE_NICE_LOOP, 1016},
      {"VL_PASTE_EUREKA", VL_PASTE_EUREKA, 1017},
      {"VL_PASTE_EUREKA_ASIS", VL_PASTE_EUREKA_ASIS, 1018},
      {"VL_ADD_EUREKA", VL_ADD_EUREKA, 1019},
      {"VL_ADD_EUREKA_ASIS", VL_ADD_EUREKA_ASIS, 1020},
      {"VL_PASTE_RIBBON", VL_PASTE_RIBBON, 1021},
      {"MODE_MORE_DETAIL", MODE_MORE_DETAIL, 0x10},
      {"MODE_LOG_PATHS", MODE_LOG_PATHS, 0x100},
      {"MODE_APPLY_VS", MODE_APPLY_VS, 0x200},
      {"MODE_SHOW_FINS", MODE_SHOW_FINS, 0x400},
      {"MODE_LINKS_TO_ELIMS", MODE_LINKS_TO_ELIMS, 0x1000},
      {"MODE_TRUTHS", MODE_TRUTHS, 0x8000},
      {"MODE_STRONG_LINKS", MODE_STRONG_LINKS, 0x80000},
      {"MODE_APPLY_AURS", MODE_APPLY_AURS, 0x400000},
      {"MODE_NO_MULTI_ELIM", MODE_NO_MULTI_ELIM, 0x1000000},
      {"MODE_IGNORE_BOXLINE", MODE_IGNORE_BOXLINE, 0x2000000},
      {"MODE_CANDIDATES", MODE_CANDIDATES, 0x4000000},
      {"MODE_COVER_GROUPS", MODE_COVER_GROUPS, 0x8000000},
      {"MODE_IGNORE_SINGLES", MODE_IGNORE_SINGLES, 0x10000000},
      {"MODE_AUTO", MODE_AUTO, 0x20000000},
      {"MODE_EDIT_MASK", MODE_EDIT_MASK, 0x0c008000},
      {"KEY_SPECIAL", KEY_SPECIAL, 300},
      {"KEY_LEFT", KEY_LEFT, 316},
      {"KEY_UP", KEY_UP, 317},
      {"KEY_RIGHT", KEY_RIGHT, 318},
      {"KEY_DOWN", KEY_DOWN, 319},
      {"MOD_SHIFT", MOD_SHIFT, 1},
      {"MOD_ALT", MOD_ALT, 2},
      {"MOD_CONTROL", MOD_CONTROL, 4},
      {"MOUSE_LEFT", MOUSE_LEFT, 1},
      {"MOUSE_RIGHT", MOUSE_RIGHT, 2},
      {"CB_BOARD_READY", CB_BOARD_READY, 102},
      {"CB_COUNTERS_CHANGED", CB_COUNTERS_CHANGED, 104},
      {"PANEL_VALUES", PANEL_VALUES, 1},
      {"PANEL_LABELS", PANEL_LABELS, 2},
      {"PANEL_STATUS", PANEL_STATUS, 4},
      {"LOAD_PFILE", LOAD_PFILE, 1},
      {"LOAD_BACKUP", LOAD_BACKUP, 3},
      {"LOG_INPLACE", LOG_INPLACE, 0x1000},
  };
  for (const auto& e : table) EXPECT_EQ(e.value, e.expect) << e.name;

  // The precedence order of the request bits, and every bit used once.
  const int order[] = {0x80,  0x100,  0x40,   0x400,   0x200000, 0x400000, 1,       0x20,   0x200,
                       0x8000, 2,     0x800,  0x2000,  0x1000,   0x4000,   0x40000, 0x80000};
  // Has to stop the test on a mismatch: the loop below indexes kRequestOrder by the length of
  // order and would read past the end of a shorter table.
  ASSERT_EQ(std::size(kRequestOrder), std::size(order));
  // Gathers the bits passed so far, so a repeated one gives a non-zero AND. The order is not
  // numeric: 1 stands seventh, after 0x400000.
  int seen = 0;
  for (size_t i = 0; i < std::size(order); i++) {
    EXPECT_EQ(kRequestOrder[i], order[i]) << i;
    EXPECT_EQ(seen & order[i], 0);
    seen |= order[i];
  }
  // Each edit mode lies inside the edit mask.
  EXPECT_EQ(MODE_TRUTHS | MODE_CANDIDATES | MODE_COVER_GROUPS, MODE_EDIT_MASK);
  // The view commands get the same search for repeats, and none of them may lie in CMD_OUTER_MASK,
  // so no command belongs to both groups.
  int cmd_seen = 0;
  for (int bit : kViewCommandOrder) {
    EXPECT_EQ(cmd_seen & bit, 0);
    EXPECT_EQ(bit & CMD_OUTER_MASK, 0);
    cmd_seen |= bit;
  }
}

// The GUI thread writes the shared words while the engine thread works under
// the model lock and releases it only in engine_sleep. Run under
// ThreadSanitizer this catches any unsynchronised access to the model.
// The presses come out as they went in, in order, with their place and
// buttons, across the wrap of the count; of more than the ring holds the
// oldest are passed over, and a reader that saw none has none.
TEST_F(Protocol, PressesComeOutInOrderAcrossTheWrapOfTheirCount) {
  // The second start lies 8 below 2^24 and the third 8 below 2^32; from 0xffffffff the very first
  // press takes the count to 0.
  const uint32_t starts[] = {0, 0x00fffff8, 0xfffffff8, 0xffffffff};
  for (const uint32_t start : starts) {
    SCOPED_TRACE(start);
    // With the writer's and the reader's count equal nothing is pending, so the first take_press
    // has to return false.
    g_mouse_presses = start;
    uint32_t seen = start;
    int x = 0, y = 0, buttons = 0;
    EXPECT_FALSE(take_press(&seen, &x, &y, &buttons));
    // Four more than the ring holds, so presses 1 to 4 are lost and the first one taken is number
    // 5, with x = 5 * 3 - 40 = -25 and y = -5.
    const int kPosted = static_cast<int>(MOUSE_PRESS_RING) + 4;
    // The | binds tighter than the ?:, so odd presses carry MOUSE_LEFT and even ones carry
    // MOUSE_RIGHT together with the editor flag.
    for (int i = 1; i <= kPosted; i++) post_press(i * 3 - 40, -i, i % 2 ? MOUSE_LEFT : MOUSE_RIGHT | MOUSE_PRESS_TO_EDITOR);
    for (int i = kPosted - static_cast<int>(MOUSE_PRESS_RING) + 1; i <= kPosted; i++) {
      ASSERT_TRUE(take_press(&seen, &x, &y, &buttons)) << i;
      // The unsigned sum wraps just as the count does: from 0xffffffff, press 5 has count 4.
      EXPECT_EQ(seen, start + static_cast<uint32_t>(i));
      EXPECT_EQ(x, i * 3 - 40);
      EXPECT_EQ(y, -i);
      EXPECT_EQ(buttons, i % 2 ? MOUSE_LEFT : MOUSE_RIGHT | MOUSE_PRESS_TO_EDITOR);
    }
    EXPECT_FALSE(take_press(&seen, &x, &y, &buttons));
    // Coordinates are limited to the signed 16-bit range, not cut off: 40000 comes out as 32767,
    // where dropping the upper bits would give -25536.
    post_press(40000, -40000, MOUSE_LEFT);
    ASSERT_TRUE(take_press(&seen, &x, &y, &buttons));
    EXPECT_EQ(x, 32767);
    EXPECT_EQ(y, -32768);
  }
}

TEST_F(Protocol, EngineAndGuiThreadsShareWordsAndTheModel) {
  // A plain int, so the model lock is its sole protection, and a lock that failed would show as a
  // data race or a lost addition.
  static int model_counter = 0;  // stands for the engine's model
  model_counter = 0;
  g_stop = 0;
  g_request = 0;
  g_command = 0;
  g_logic_mode = MODE_TRUTHS;
  g_reload = 0;
  std::atomic<bool> engine_done{false};
  // This and reload_index are written by the engine thread and read after join, which orders the
  // accesses, so they need not be atomic.
  int requests_seen = 0;
  int reload_index = -1;

  std::thread engine([&] {
    platform::set_engine_thread(true);
    // Taken once for the whole loop; the break leaves with the lock held, hence the unlock after
    // it.
    platform::model_lock();
    while (true) {
      model_counter++;  // work on the model
      // Reads and clears in one step, so a request posted meanwhile is not wiped unseen. Several
      // posts can merge into one, which is why the test asks for no exact number.
      int req = g_request.exchange(0);
      if (req) requests_seen++;
      // The index is read after the flag is seen, and the flag is cleared once the index is
      // copied; the GUI side waits for that zero.
      if (g_reload.load(std::memory_order_acquire)) {
        reload_index = g_reload_index;
        g_reload = 0;
      }
      if (g_key.exchange(0) == 'q') break;
      engine_sleep(1);
    }
    g_stop = 1;
    platform::model_unlock();
    platform::set_engine_thread(false);
    engine_done = true;
  });

  // Two hundred rounds at least, and on until the GUI has got the lock for
  // some edits (a busy machine may hold the engine off the lock's release
  // for all of the two hundred).
  int gui_edits = 0;
  const auto t0 = std::chrono::steady_clock::now();
  // Twenty edits or the time limit end the loop even before round 200; after that round it goes on
  // just while no edit has got in.
  for (int i = 0; (i < 200 || gui_edits == 0) && gui_edits < 20 &&
                  std::chrono::steady_clock::now() - t0 < std::chrono::milliseconds(TEST_WAIT_MS);
       i++) {
    g_request = REQ_REBUILD;
    // Setting and clearing the bit leaves the word as it was, so the final check expects exactly
    // MODE_TRUTHS.
    g_logic_mode |= MODE_AUTO;
    g_logic_mode &= ~static_cast<uint32_t>(MODE_AUTO);
    // The GUI side does not wait: a failed try skips this round's edit. The lock lives as long as
    // the if statement, so it is released before the pause.
    if (platform::ModelTryLock lock; lock) {
      model_counter += 1000;  // a direct edit from the GUI thread
      gui_edits++;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  post_reload(7, LOAD_PFILE);
  while (g_reload.load(std::memory_order_acquire)) std::this_thread::yield();
  // Sent after the reload has been taken. The engine looks at the reload flag before the key, so
  // if both arrived between those two checks, the loop would end with the reload unread.
  g_key = 'q';
  engine.join();

  EXPECT_TRUE(engine_done);
  EXPECT_EQ(g_stop, 1);
  EXPECT_EQ(reload_index, 7);
  EXPECT_GT(requests_seen, 0);
  EXPECT_GT(gui_edits, 0);
  platform::ModelLockGuard lock;
  // Each GUI edit adds 1000 and each engine pass adds 1, so three edits mean at least 3000; losing
  // one of them would normally drop the total below the limit.
  EXPECT_GE(model_counter, gui_edits * 1000);
  EXPECT_EQ(g_logic_mode, MODE_TRUTHS);
}

}  // namespace
