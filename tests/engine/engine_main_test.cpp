#include "engine/view/engine_main.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/gui_api.h"
#include "engine/logic/chain_tables.h"
#include "engine/logic/maker.h"
#include "engine/logic/step_solver.h"
#include "engine/model/als.h"
#include "engine/model/bit_tables.h"
#include "engine/model/cans.h"
#include "engine/model/defs.h"
#include "engine/model/edit_ops.h"
#include "engine/model/grid.h"
#include "engine/model/hooks.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/trace_settings.h"
#include "engine/model/undo.h"
#include "engine/view/mouse.h"
#include "engine/view/palette.h"
#include "engine/view/path_display.h"
#include "engine/view/raster.h"
#include "platform/clock.h"
#include "platform/engine_thread.h"
#include "support/gui_recorder.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/maker_support.h"
#include "tests/support/engine_waits.h"
#include "tests/support/panel_counters.h"

namespace {

using Clock = std::chrono::steady_clock;

long long ms_since(Clock::time_point t0) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
}

// A millisecond clock that runs 10 ms per reading.
std::atomic<uint64_t> g_fake_ms{1000};
uint64_t fake_ms() { return g_fake_ms += 10; }

// A time-stamp counter that returns a programmed sequence.
std::atomic<int> g_tsc_next{0};
uint64_t g_tsc_seq[4];
uint64_t fake_tsc() { return g_tsc_seq[std::min(g_tsc_next++, 3)]; }

void program_tsc(uint64_t a, uint64_t b, uint64_t c = 0, uint64_t d = 0) {
  g_tsc_seq[0] = a;
  g_tsc_seq[1] = b;
  g_tsc_seq[2] = c;
  g_tsc_seq[3] = d;
  g_tsc_next = 0;
}

class EngineClocks : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    platform::set_ms_source(fake_ms);
    platform::set_tsc_source(fake_tsc);
    gui_record().clear();
  }
  void TearDown() override {
    platform::set_ms_source(nullptr);
    platform::set_tsc_source(nullptr);
  }
};

TEST_F(EngineClocks, CalibrationMeasuresFourHundredMillisecondsAndClamps) {
  struct Case {
    uint64_t ticks;  // counted over the 400 ms
    uint32_t per_ms;
    const char* line;
  } cases[] = {
      {1200000000ull, 3000000, "3.000 GHz. CPU\n"},
      {1000000000ull, 2500000, "2.500 GHz. CPU\n"},
      {40000000ull, TICKS_PER_MS_MIN, "0.200 GHz. CPU\n"},     // below 0.2 GHz
      {3800000000ull, TICKS_PER_MS_MAX, "9.000 GHz. CPU\n"},   // above 9 GHz
  };
  for (const Case& c : cases) {
    gui_record().clear();
    const uint64_t start = 5000;
    program_tsc(start, start + TSC_READ_COST + c.ticks);
    const uint64_t ms_before = g_fake_ms.load();
    calibrate_clock();
    EXPECT_GE(g_fake_ms.load() - ms_before, 400u);
    EXPECT_EQ(g_ticks_per_ms, c.per_ms) << c.line;
    EXPECT_EQ(g_ticks_per_us, c.per_ms / 1000) << c.line;
    ASSERT_EQ(gui_record().logs.size(), 1u);
    EXPECT_EQ(gui_record().logs[0].text, c.line);
    EXPECT_EQ(gui_record().logs[0].kind, 0);
  }
}

// The start does useful work while it waits: the work runs between the
// clock's readings until it is done or 20 ms are left, and the measure is
// that of a plain wait.
TEST_F(EngineClocks, CalibrationLendsItsWaitToWorkAndMeasuresAlike) {
  static uint64_t last_call_ms;
  static int calls, calls_left;
  auto work = [] {
    calls++;
    last_call_ms = g_fake_ms.load();
    return --calls_left > 0;
  };
  for (int pieces : {3, 1000}) {
    SCOPED_TRACE(pieces);
    calls = 0;
    calls_left = pieces;
    gui_record().clear();
    program_tsc(5000, 5000 + TSC_READ_COST + 1200000000ull);
    const uint64_t start_ms = g_fake_ms.load();
    calibrate_clock(work);
    EXPECT_EQ(g_ticks_per_ms, 3000000u);
    ASSERT_EQ(gui_record().logs.size(), 1u);
    EXPECT_EQ(gui_record().logs[0].text, "3.000 GHz. CPU\n");
    EXPECT_GE(g_fake_ms.load() - start_ms, 400u);
    if (pieces == 3) {
      EXPECT_EQ(calls, 3);  // done: not asked again
    } else {
      // A reading every 10 ms: asked at every one until 20 ms before the end.
      EXPECT_GE(calls, 30);
      EXPECT_LT(last_call_ms - start_ms, 400u - 10u);
    }
  }
}

// A piece of the work that overruns the wait (a slow mapping of pages, the
// thread put aside) stretches the window the counter runs over: the ticks are
// divided by the milliseconds that passed, not by the 400 waited for.
TEST_F(EngineClocks, CalibrationDividesByTheWindowActuallyMeasured) {
  static int calls, slow_call;
  static uint64_t overrun;
  auto work = [] {
    if (++calls == slow_call) g_fake_ms += overrun;  // the clock runs on during the piece
    return true;
  };
  struct Case {
    int slow_call;     // which piece overruns (the readings come every 10 ms)
    uint64_t overrun;  // by how many ms
    uint64_t window;   // the ms then measured
    uint64_t per_ms;
    const char* line;
  } cases[] = {
      {1, 590, 600, 3000000, "3.000 GHz. CPU\n"},      // the first piece
      {1, 1500, 1510, 2500000, "2.500 GHz. CPU\n"},    // a long stall
      {38, 75, 455, 3000000, "3.000 GHz. CPU\n"},      // the last piece before the margin
      {39, 75, 400, 3000000, "3.000 GHz. CPU\n"},      // no such piece: the plain 400 ms
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    calls = 0;
    slow_call = c.slow_call;
    overrun = c.overrun;
    gui_record().clear();
    program_tsc(5000, 5000 + TSC_READ_COST + c.window * c.per_ms);
    const uint64_t start_ms = g_fake_ms.load();
    calibrate_clock(work);
    // The first reading is the start; the window ends at the last one.
    EXPECT_EQ(g_fake_ms.load() - start_ms - 10, c.window);
    EXPECT_EQ(g_ticks_per_ms, c.per_ms);
    EXPECT_EQ(g_ticks_per_us, c.per_ms / 1000);
    ASSERT_EQ(gui_record().logs.size(), 1u);
    EXPECT_EQ(gui_record().logs[0].text, c.line);
  }
}

// A millisecond clock that goes back 2 s after its first reading, then runs
// 10 ms per reading: the calibration waits its 400 ms from the first reading
// on, as it would for a clock that stood still, and does not take the step
// back for a wait of billions of milliseconds.
std::atomic<int> g_back_reads{0};
uint64_t clock_going_back() {
  const int n = g_back_reads++;
  return n == 0 ? 5000 : 3000 + 10 * static_cast<uint64_t>(n - 1);
}

TEST_F(EngineClocks, CalibrationMeasuresItsWaitOnAClockThatGoesBack) {
  g_back_reads = 0;
  platform::set_ms_source(clock_going_back);
  program_tsc(5000, 5000 + TSC_READ_COST + 1200000000ull);
  calibrate_clock();
  // Back to 3000, then on to 5400: 242 readings.
  EXPECT_EQ(g_back_reads, 242);
  EXPECT_EQ(g_ticks_per_ms, 3000000u);
  ASSERT_EQ(gui_record().logs.size(), 1u);
  EXPECT_EQ(gui_record().logs[0].text, "3.000 GHz. CPU\n");
}

TEST_F(EngineClocks, CalibrationSurvivesACounterThatDidNotMove) {
  program_tsc(5000, 5000);
  calibrate_clock();
  EXPECT_GE(g_ticks_per_ms, TICKS_PER_MS_MIN);
  EXPECT_LE(g_ticks_per_ms, TICKS_PER_MS_MAX);
  EXPECT_GE(g_ticks_per_us, TICKS_PER_MS_MIN / 1000);
}

TEST_F(EngineClocks, StopwatchesSubtractTheReadingCost) {
  program_tsc(1000, 1000 + 13 + 500);
  trace_clock_start();
  EXPECT_EQ(trace_clock_ticks(), 500u);

  program_tsc(200, 200 + 13 + 7);
  search_clock_start();
  EXPECT_EQ(search_clock_ticks(), 7u);

  program_tsc(9, 9 + 13 + 40);
  aux_clock_start();
  EXPECT_EQ(aux_clock_ticks(), 40u);

  g_ticks_per_us = 3000;
  program_tsc(2000, 2000 + 13 + 9000 + 2999);
  view_clock_start();
  EXPECT_EQ(view_clock_us(), 3u);

  program_tsc(0x123456789abcull, 0);
  EXPECT_EQ(new_puzzle_id(), 0x123456789abcull);
}

using EngineStartup = EngineTest;

TEST_F(EngineStartup, OneCallInstallsTheHooksAndTouchesNothingElse) {
  // Before the call (a program that has not started its engine yet) a hook
  // does nothing but say so.
  g_engine_hooks = EngineHooks{};
  g_undo_depth = 3;
  hook_reset_view_state();
  EXPECT_EQ(g_undo_depth, 3);
  hook_classify_found_logic(0);
  hook_progress_frame(0);
  const std::vector<std::string> missing = {"No hook: reset_view_state\n", "No hook: classify_found_logic\n",
                                            "No hook: progress_frame\n"};
  ASSERT_EQ(gui_record().logs.size(), missing.size());
  for (size_t i = 0; i < missing.size(); i++) EXPECT_EQ(gui_record().logs[i].text, missing[i]);

  // What start-up logged before the call stays; the call adds nothing, and
  // calling it again changes nothing.
  log_text("Loading new puzzle file\n", 3);
  g_link_choice = 1;
  install_engine_hooks();
  const EngineHooks first = g_engine_hooks;
  install_engine_hooks();
  EXPECT_EQ(g_engine_hooks.reset_view_state, first.reset_view_state);
  EXPECT_EQ(gui_record().logs.size(), missing.size() + 1);
  EXPECT_EQ(gui_record().logs.back().text, "Loading new puzzle file\n");
  EXPECT_EQ(g_undo_depth, 3);
  EXPECT_EQ(g_link_choice, 1);

  // Installed, the model's calls reach the view: the view state of a loaded
  // puzzle is put back.
  hook_reset_view_state();
  EXPECT_EQ(g_undo_depth, 0);
  EXPECT_EQ(g_link_choice, 0);
  EXPECT_EQ(gui_record().logs.size(), missing.size() + 1);
}

TEST_F(EngineStartup, FirstTwoHundredPrimes) {
  make_primes();
  EXPECT_EQ(g_primes[0], 2);
  EXPECT_EQ(g_primes[1], 3);
  EXPECT_EQ(g_primes[24], 97);
  EXPECT_EQ(g_primes[199], 1223);
}

using EngineLoop = EngineTest;

TEST_F(EngineLoop, SinglesMask) {
  const int off = 0, always = PREF_ALWAYS_SINGLES, keep = PREF_NO_SOLVED_SINGLES;
  struct Case {
    int carried;
    int settings;
    int command;
    int mask;
  } cases[] = {
      {0, off, 0, 0x1000},               // solved singles are assigned
      {0, keep, 0, 0},
      {0, always, 0, 0x100f},
      {0, always | keep, 0, 0xf},
      {0xf, keep, 0, 0xf},               // "Place singles" works with Always off
      {0xf, keep, CMD_NO_AUTO, 0},       // but not in a quiet rebuild
      {0, always, CMD_NO_AUTO | CMD_REEVAL, 0},
      {0, always, CMD_REEVAL, 0x100f},
  };
  for (const Case& c : cases)
    EXPECT_EQ(singles_mask(c.carried, static_cast<unsigned>(c.settings), c.command), c.mask)
        << c.carried << " " << c.settings << " " << c.command;
}

TEST_F(EngineLoop, OuterCommandTakesTheFirstMatch) {
  struct Case {
    int command;
    int just_loaded;
    int expect;
  } cases[] = {
      {0, 0, OUTER_NONE},
      {CMD_NO_AUTO, 0, OUTER_NONE},
      {CMD_FIND | CMD_SOLVE, 0, OUTER_FIND},
      {CMD_CHAOS | CMD_FIND | CMD_SOLVE, 0, OUTER_CHAOS},
      {CMD_SOLVE | CMD_SOLVE2, 0, OUTER_SOLVE},
      {CMD_SOLVE2 | CMD_REEVAL, 0, OUTER_SOLVE2},
      {CMD_REEVAL, 0, OUTER_REEVAL},
      {0, 1, OUTER_REEVAL},
      {CMD_FIND, 1, OUTER_FIND},
  };
  for (const Case& c : cases)
    EXPECT_EQ(outer_command(c.command, c.just_loaded), c.expect) << std::hex << c.command;
}

TEST_F(EngineLoop, ViewLoopResults) {
  struct Case {
    int result;
    int command_before;
    int action;
    int command_after;
    int carried;
    bool closes;
  } cases[] = {
      {VL_PICKED, CMD_FIND | CMD_NO_AUTO, LOOP_REBUILD, CMD_REEVAL, 0, false},
      {VL_ESCAPE, CMD_SOLVE, LOOP_REBUILD, CMD_SOLVE, 0, false},
      // The candidate editing mode runs and is left at once by its abort
      // command; the rebuild then re-evaluates.
      {VL_NEW_EDIT, CMD_EDIT_ABORT, LOOP_REBUILD, CMD_REEVAL, 0, false},
      {VL_QUICK_EDIT, CMD_EDIT_ABORT, LOOP_REBUILD, CMD_REEVAL, 0, false},
      {VL_QUIT, CMD_FIND, LOOP_LEAVE, CMD_FIND, 0, true},
      {VL_EXIT, 0, LOOP_LEAVE, 0, 0, true},
      {VL_REBUILD_QUIET, CMD_REEVAL, LOOP_REBUILD, CMD_REEVAL | CMD_NO_AUTO, 0, false},
      {VL_NEW_PUZZLE, CMD_PASTE_SETS, LOOP_REBUILD, CMD_REEVAL, 0, false},
      {VL_POLL, CMD_FIND, LOOP_POLL, CMD_FIND, 0, false},
      {VL_RELOAD, 0, LOOP_RELOAD, 0, 0, false},
      {VL_REBUILD, 0, LOOP_REBUILD, 0, 0, false},
      {VL_SINGLES, 0, LOOP_REBUILD, 0, 0xf, false},
      {VL_PASTE_GRID, 0, LOOP_REBUILD, CMD_NO_AUTO, 0, false},
      {VL_PASTE_NRCZT, 0, LOOP_REBUILD, CMD_NO_AUTO, 0, false},
      {VL_PASTE_SETS, 0, LOOP_REBUILD, CMD_NO_AUTO, 0, false},
      {VL_PASTE_NICE_LOOP, 0, LOOP_REBUILD, CMD_NO_AUTO, 0, false},
      {VL_PASTE_EUREKA, 0, LOOP_REBUILD, CMD_NO_AUTO, 0, false},
      {VL_PASTE_EUREKA_ASIS, 0, LOOP_REBUILD, CMD_NO_AUTO, 0, false},
      {VL_ADD_EUREKA, 0, LOOP_REBUILD, CMD_NO_AUTO, 0, false},
      {VL_ADD_EUREKA_ASIS, 0, LOOP_REBUILD, CMD_NO_AUTO, 0, false},
      {VL_PASTE_RIBBON, CMD_REEVAL, LOOP_REBUILD, CMD_REEVAL | CMD_NO_AUTO, 0, false},
      {12345, CMD_FIND, LOOP_REBUILD, CMD_FIND, 0, false},
  };
  // VL_NEW_PUZZLE runs the puzzle maker: with its tables, a buffer to work
  // in and a seed of its own, it makes a puzzle of level 0.
  init_bit_tables();
  init_box_tables();
  init_search_tables();
  reset_edit_buffer();
  g_logic_mode = MODE_TRUTHS;
  g_maker_options = 0;
  maker_test::seed_maker(3);
  // The board images of the editing mode are drawn at once.
  gui_record().on_callback = [](int code, int) {
    if (code == CB_BOARD_READY) g_board_pending = 0;
  };
  for (const Case& c : cases) {
    gui_record().clear();
    g_command = c.command_before;
    g_select_mode = 0;
    int carried = 0;
    EXPECT_EQ(view_result_action(c.result, &carried), c.action) << c.result;
    EXPECT_EQ(g_command, c.command_after) << c.result;
    EXPECT_EQ(carried, c.carried) << c.result;
    EXPECT_EQ(gui_record().called("close_main_window()"), c.closes) << c.result;
    const bool edits = c.result == VL_NEW_EDIT || c.result == VL_QUICK_EDIT;
    EXPECT_EQ(gui_record().called("enable_cand_edit_menu(1)"), edits) << c.result;
  }
  // A pasted grid is read before the rebuild.
  gui_record().clear();
  std::strcpy(g_paste_text, ".5..83.17...1..4..3.4..56.8....3...9.9.8245....6....7...9....5...729..861.36.72.4");
  int pasted = 0;
  EXPECT_EQ(view_result_action(VL_PASTE_GRID, &pasted), LOOP_REBUILD);
  EXPECT_TRUE(gui_record().logged("Input 1 puzzle \n"));
  EXPECT_EQ(g_cube[1 * 9 + 4], CUBE_VALUE);
  // A pick stays in the pick mode and has the cursor recomputed.
  gui_record().clear();
  int carried = 0;
  view_result_action(VL_PICKED, &carried);
  EXPECT_EQ(g_select_mode, 1);
  EXPECT_EQ(gui_record().cursors, std::vector<int>{0});
}

TEST_F(EngineLoop, PickCyclesAnAssumptionAndSinglesStoreAnUndoState) {
  init_bit_tables();
  const char* solved = "534678912672195348198342567859761423426853791713924856961537284287419635345286179";
  for (int i = 0; i < 81; i++) SUD[i / 9][i % 9] = static_cast<uint8_t>(solved[i] - '0');
  digits_to_cube();
  for (int c = 0; c < 2 * 81; c++) g_cube[c] = CUBE_OPEN;
  make_cand_recs();
  make_sets();
  make_links();
  init_cans();
  const int cand = cand_index(1, 4, 6);
  g_hover_row = 1;
  g_hover_col = 4;
  g_hover_digit = 6;
  int carried = 0;

  // A pick in another select mode leaves the assumptions alone.
  g_select_command = CMD_PASTE_SETS;
  view_result_action(VL_PICKED, &carried);
  EXPECT_EQ(g_assume_flags, 0);
  // A pick for "Manually Toggle Assumes" steps the hovered candidate's one.
  g_select_command = CMD_TOGGLE_ASSUMES;
  g_hover_valid = 1;
  view_result_action(VL_PICKED, &carried);
  EXPECT_TRUE(can_has(g_assume_false, g_can_index[cand]));
  EXPECT_EQ(g_hover_valid, 0);
  view_result_action(VL_PICKED, &carried);
  EXPECT_TRUE(can_has(g_assume_true, g_can_index[cand]));
  EXPECT_EQ(g_command, CMD_REEVAL);

  // "Solve singles" stores the state before the singles are placed.
  reset_undo(0);
  reset_edit_buffer();
  ASSERT_EQ(new_path(1), 1);
  gui_record().clear();
  EXPECT_EQ(view_result_action(VL_SINGLES, &carried), LOOP_REBUILD);
  EXPECT_EQ(g_undo_depth, 1);
  EXPECT_TRUE(gui_record().called("enable_undo(1)"));

  // A new puzzle: the maker makes it (a puzzle of level 0 from a fixed
  // seed), then the edit buffer is empty and no sets are current.
  init_box_tables();
  init_search_tables();
  g_maker_options = 0;
  maker_test::seed_maker(5);
  setbits_set(*g_cur_truths, 5);
  setbits_set(*g_cur_links, 6);
  gui_record().clear();
  g_panel_layout = 0;
  view_result_action(VL_NEW_PUZZLE, &carried);
  EXPECT_EQ(g_path_count, 0);
  EXPECT_FALSE(setbits_test(*path_truths(0), 5));
  EXPECT_FALSE(setbits_test(*path_links(0), 6));
  EXPECT_LE(maker_test::clue_count(maker_test::clues_of_cube()), 23);
  EXPECT_EQ(maker_test::plain_count(maker_test::clues_of_cube()), 1);
  // The counters show the maker's labels while it runs, then the logic's,
  // each time with their values.
  const std::pair<int, int> labels{CB_COUNTERS_CHANGED, PANEL_LABELS | PANEL_VALUES};
  const auto& cb = gui_record().callbacks;
  EXPECT_EQ(std::count(cb.begin(), cb.end(), labels), 2);
  EXPECT_EQ(g_panel_layout, 0);
  EXPECT_STREQ(g_panel_labels[2], "Solutions");
}

// ---- The engine thread driven from a second thread ------------------------------

const char* kPuzzle =
    "530070000600195000098000060800060003400803001700020006060000280000419005000080079";

int count_calls(const GuiRecorder& r, const std::string& call) {
  return static_cast<int>(std::count(r.calls.begin(), r.calls.end(), call));
}

int call_index(const GuiRecorder& r, const std::string& call) {
  auto it = std::find(r.calls.begin(), r.calls.end(), call);
  return it == r.calls.end() ? -1 : static_cast<int>(it - r.calls.begin());
}

// Posts a reload with the engine parked and waits until the engine has
// loaded and rebuilt again.
// The load ends with sync_menus(0); the rebuild after it, and every frame
// that evaluates the path, with sync_menus(1).
void reload_and_wait(int index) {
  const int loads = count_calls(gui_record_snapshot(), "sync_menus(0)");
  ASSERT_TRUE(park_engine_idle());
  post_reload(index, LOAD_PFILE);
  resume_engine();
  ASSERT_TRUE(wait_until([&] {
    const GuiRecorder r = gui_record_snapshot();
    if (count_calls(r, "sync_menus(0)") <= loads) return false;
    const auto load = std::find(r.calls.rbegin(), r.calls.rend(), "sync_menus(0)");
    return std::find(r.calls.rbegin(), load, "sync_menus(1)") != load;
  }));
}

using EngineThreadBody = EngineTest;

TEST_F(EngineThreadBody, StartsRebuildsIdlesParksAndCloses) {
  platform::set_ms_source(fake_ms);  // no need to spend 400 real ms calibrating
  {
    std::lock_guard<std::mutex> lock(gui_record_mutex());
    gui_record().clear();
  }
  for (int i = 0; i < 81; i++) SUD[i / 9][i % 9] = static_cast<uint8_t>(kPuzzle[i] - '0');
  digits_to_cube();
  std::memset(SUD, 0, sizeof SUD);
  std::strcpy(g_start_file, "game.sud");
  g_default_file_made = 1;
  g_modifiers = MOD_SHIFT;
  g_puzzle_count = 0;
  g_puzzle_index = 0;  // equal to the count: nothing to load
  g_logic_mode = MODE_COVER_GROUPS | MODE_AUTO | MODE_MORE_DETAIL;
  g_style_flags = 0x10;
  g_defs.image_index = 7;
  g_chain_mode = 1;
  g_perm_shown = 3;
  g_stop = 0;
  g_als_count = 0;
  g_engine_hooks = EngineHooks{};  // the thread installs them itself

  auto t0 = Clock::now();
  ASSERT_EQ(start_engine(ENGINE_HEAD_START_MS), 0);
  EXPECT_GE(ms_since(t0), ENGINE_HEAD_START_MS - 10);  // the full head start
  EXPECT_EQ(g_engine_running, 1);
  EXPECT_EQ(start_engine(0), -1);  // one engine at a time
  ASSERT_TRUE(wait_until([] { return g_stop == 1; }));

  // The GUI side keeps writing the protocol words while the engine runs. Its
  // CMD_FIND, which runs a find, is held back until the edit mode the start
  // leaves has been read: a find switches the edit mode to truths and clears
  // the automatic mode.
  std::atomic<int> find_command{0};
  std::jthread writer([&](std::stop_token stop) {
    for (int i = 0; !stop.stop_requested(); i++) {
      g_request = REQ_UNDO;
      g_command = (i & 1) ? find_command.load() : 0;
      g_key = 'a' + i % 26;
      g_mouse_x = i;
      g_mouse_y = 2 * i;
      g_mouse_buttons = i & 3;
      g_redraw = 1;
      g_logic_mode |= MODE_LOG_PATHS;
      g_style_flags |= 0x10;
      g_panel_dirty &= ~PANEL_VALUES;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });

  // Parked, the model can be read: the rebuild ran on the puzzle's cube.
  ASSERT_TRUE(park_engine_idle());
  for (int i = 0; i < 81; i++) EXPECT_EQ(SUD[i / 9][i % 9], kPuzzle[i] - '0') << i;
  EXPECT_EQ(g_set_info[162].open_count, 0);  // r1c1 holds a value
  EXPECT_GT(g_set_info[162 + 2].open_count, 0);  // r1c3 is empty
  // and listed the almost locked sets of that grid
  const int als = g_als_count;
  EXPECT_GT(als, 0);
  EXPECT_EQ(find_all_als(), als);
  EXPECT_EQ(g_primes[199], 1223);
  EXPECT_EQ(g_bitcount[511], 9);
  EXPECT_NE(g_engine_hooks.progress_frame, nullptr);
  EXPECT_NE(g_engine_hooks.classify_found_logic, nullptr);
  EXPECT_NE(g_engine_hooks.reset_view_state, nullptr);
  EXPECT_NE(g_engine_hooks.progress_bar_on, nullptr);
  EXPECT_NE(g_engine_hooks.progress_bar_off, nullptr);
  EXPECT_GE(g_ticks_per_ms, TICKS_PER_MS_MIN);
  EXPECT_LE(g_ticks_per_ms, TICKS_PER_MS_MAX);
  EXPECT_EQ(g_defs.image_index, 0);
  EXPECT_EQ(g_chain_mode, 0);
  EXPECT_EQ(g_default_file_made, 0);
  // The loaded state opened an empty undo ring, and the rebuild opened an
  // empty path to edit.
  EXPECT_EQ(g_undo_depth, 0);
  EXPECT_EQ(g_path_count, 1);
  EXPECT_EQ(g_cur_path, 0);
  EXPECT_EQ(g_perm_shown, 0);  // the display starts at the first permutation
  // The view was set up: the canvas cleared to the background, the palette
  // made, the hue ramp built.
  const uint8_t* last = g_main_canvas + sizeof g_main_canvas - 3;
  const int background = g_background;
  for (const uint8_t* p : {static_cast<const uint8_t*>(g_main_canvas), last}) {
    EXPECT_EQ(p[0], background & 0xff);
    EXPECT_EQ(p[1], (background >> 8) & 0xff);
    EXPECT_EQ(p[2], (background >> 16) & 0xff);
  }
  EXPECT_EQ(g_chequer_light, background & 0xfffffc);
  EXPECT_EQ(g_colour_ramp[127], 0xdd0000);
  // The counters: the labels of the layout written last, with the values
  // of the rebuilt grid that those labels name.
  ASSERT_TRUE(g_panel_layout == 0 || g_panel_layout == 1);
  EXPECT_STREQ(g_panel_labels[2], g_panel_layout == 1 ? "Searchs" : "Solutions");
  EXPECT_EQ(counters::disagreements(counters::engine_labels(), counters::engine_values()), "");

  EXPECT_EQ(g_logic_mode & MODE_EDIT_MASK, MODE_TRUTHS);  // the cover-group mode ends
  EXPECT_NE(g_logic_mode & MODE_AUTO, 0u);
  EXPECT_NE(g_logic_mode & MODE_MORE_DETAIL, 0u);
  EXPECT_EQ(g_style_flags & (0x40000 | 0x200 | 0x10), 0x40000 | 0x200 | 0x10);
  find_command = CMD_FIND;
  resume_engine();

  GuiRecorder r = gui_record_snapshot();
  int ghz = -1;
  for (size_t i = 0; i < r.logs.size(); i++)
    if (r.logs[i].text.find(" GHz. CPU\n") != std::string::npos) ghz = static_cast<int>(i);
  ASSERT_GE(ghz, 0);
  EXPECT_EQ(r.logs[ghz].kind, 0);
  EXPECT_EQ(r.count_logged("cmd=game.sud\n"), 1);
  EXPECT_EQ(r.count_logged("Restore puzzle no.\n"), 1);
  EXPECT_EQ(r.count_logged("Loading new puzzle file\n"), 1);
  for (const auto& l : r.logs) {
    if (l.text == "Restore puzzle no.\n" || l.text == "Loading new puzzle file\n") {
      EXPECT_EQ(l.kind, 3);
    }
  }
  // Start-up before the first load, the case question before the puzzle,
  // and a rebuild that ends idle.
  int edit_menu = call_index(r, "enable_cand_edit_menu(0)");
  int relayout = call_index(r, "relayout_main_window(1)");
  int ask = call_index(r, "ask_case_number()");
  int load_menus = call_index(r, "sync_menus(0)");
  int idle_menus = call_index(r, "sync_menus(1)");
  EXPECT_GE(edit_menu, 0);
  EXPECT_LT(edit_menu, relayout);
  EXPECT_LT(relayout, ask);
  EXPECT_LT(ask, load_menus);
  EXPECT_LT(load_menus, idle_menus);
  EXPECT_NE(std::find(r.callbacks.begin(), r.callbacks.end(), std::make_pair(+CB_COUNTERS_CHANGED, +PANEL_VALUES)),
            r.callbacks.end());

  // A reload posted while the engine is parked waits for the resume.
  {
    const int restores = gui_record_snapshot().count_logged("Restore puzzle no.\n");
    ASSERT_TRUE(park_engine_idle());
    post_reload(4, LOAD_PFILE);
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    EXPECT_EQ(gui_record_snapshot().count_logged("Restore puzzle no.\n"), restores);
    resume_engine();
    EXPECT_TRUE(wait_until(
        [&] { return gui_record_snapshot().count_logged("Restore puzzle no.\n") > restores; }));
  }

  // The writer stops here: its CMD_FIND runs a find, and a find switches the
  // edit mode to truths, which the mode cases below would then read. The
  // engine is parked for the last pending command to be dropped.
  writer.request_stop();
  writer.join();
  ASSERT_TRUE(park_engine_idle());
  g_command = 0;
  resume_engine();

  // The edit mode a load leaves: candidate editing alone stays, else truths.
  struct ModeCase {
    uint32_t before, after;
  } modes[] = {
      {MODE_CANDIDATES, MODE_CANDIDATES},
      {MODE_CANDIDATES | MODE_TRUTHS, MODE_TRUTHS},
      {MODE_CANDIDATES | MODE_COVER_GROUPS, MODE_CANDIDATES},
      {0, MODE_TRUTHS},
  };
  for (const ModeCase& m : modes) {
    g_logic_mode &= ~static_cast<uint32_t>(MODE_EDIT_MASK);
    g_logic_mode |= m.before;
    reload_and_wait(0);
    EXPECT_EQ(g_logic_mode & MODE_EDIT_MASK, m.after) << std::hex << m.before;
  }
  // Only the first load asks for the puzzle number.
  EXPECT_EQ(count_calls(gui_record_snapshot(), "ask_case_number()"), 1);

  // While a long operation runs the engine cannot be parked. The engine is
  // held parked meanwhile so that no rebuild of its own marks it idle again.
  ASSERT_TRUE(park_engine_idle());
  g_stop = 0;
  EXPECT_FALSE(park_engine(ENGINE_PARK_WAIT_MS));
  g_stop = 1;
  r = gui_record_snapshot();  // before the resumed engine can log
  resume_engine();
  ASSERT_FALSE(r.logs.empty());
  EXPECT_EQ(r.logs.back().text, ENGINE_BUSY_TEXT);
  EXPECT_EQ(r.logs.back().kind, 3);

  // The close ends the idle engine at once, not at the end of its wait.
  t0 = Clock::now();
  EXPECT_TRUE(close_engine(TEST_WAIT_MS));
  EXPECT_LT(ms_since(t0), TEST_WAIT_MS / 2);
  EXPECT_EQ(g_engine_running, 0);
  EXPECT_EQ(g_stop, 1);
  platform::set_ms_source(nullptr);
}

// The user's stop and the operation asked for: the real engine thread, this
// thread playing the GUI. A stop typed after the ask stops the operation as it
// begins, whether the engine had not yet taken the ask (it is parked while the
// GUI asks and stops) or stands at the last step before the search begins
// (held there by a gate). A stop typed before the ask belongs to no operation:
// the later one runs to its end. The program's close, as a solve is about to
// begin, stops it in the same way.
enum StopWhen { kStopBeforeAsk, kStopAfterAsk, kStopAtStart };

// The gate: the rebuild switches the counters to the search's labels right
// before it calls the step solver or the chaotic search. Armed, the engine
// thread waits there until the test opens it.
struct SearchStartGate {
  std::atomic<bool> armed{false}, reached{false}, open{false};
  std::atomic<int> stop_word_there{-1};
  void install() {
    std::lock_guard<std::mutex> lock(gui_record_mutex());
    gui_record().on_callback = [this](int code, int value) {
      if (code != CB_COUNTERS_CHANGED || !(value & PANEL_LABELS) || g_panel_layout != PANEL_LAYOUT_SEARCH) return;
      if (!armed.exchange(false)) return;
      stop_word_there = g_stop;
      reached = true;
      while (!open) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
  }
};

// With the engine parked: the puzzle back in the cube, and a load that finds
// nothing to load (the count is 0) and so rebuilds that cube with the logic
// view's labels.
void put_back_puzzle() {
  const int loads = count_calls(gui_record_snapshot(), "sync_menus(0)");
  ASSERT_TRUE(park_engine_idle());
  for (int i = 0; i < 81; i++) SUD[i / 9][i % 9] = static_cast<uint8_t>(kPuzzle[i] - '0');
  digits_to_cube();
  post_reload(0, LOAD_PFILE);
  resume_engine();
  ASSERT_TRUE(wait_until([&] {
    const GuiRecorder r = gui_record_snapshot();
    return count_calls(r, "sync_menus(0)") > loads && g_stop == 1 && g_panel_layout == PANEL_LAYOUT_LOGIC;
  }));
}

TEST_F(EngineThreadBody, AStopTypedAfterTheAskStopsTheOperationAsItBegins) {
  platform::set_ms_source(fake_ms);
  g_puzzle_count = 0;
  g_puzzle_index = 0;
  for (int i = 0; i < 81; i++) SUD[i / 9][i % 9] = static_cast<uint8_t>(kPuzzle[i] - '0');
  digits_to_cube();
  g_engine_hooks = EngineHooks{};
  SearchStartGate gate;
  gate.install();
  // Whatever the test's end, the engine is let through the gate and closed
  // before the gate, which its hook points at, goes.
  const OnScopeExit close_first([&gate] {
    platform::resume_engine_thread();
    gate.open = true;
    close_engine(TEST_WAIT_MS);
    std::lock_guard<std::mutex> lock(gui_record_mutex());
    gui_record().on_callback = nullptr;
  });
  ASSERT_EQ(start_engine(0), 0);
  ASSERT_TRUE(wait_until([] { return g_stop == 1; }));

  struct Case {
    const char* name;
    int command;
    StopWhen when;
    bool stops;
  } cases[] = {
      {"a solve, the stop typed before the ask", CMD_SOLVE, kStopBeforeAsk, false},
      {"a solve, the stop typed before the engine took the ask", CMD_SOLVE, kStopAfterAsk, true},
      {"a solve, the stop typed as its search begins", CMD_SOLVE, kStopAtStart, true},
      {"a navigator run, the stop typed before the engine took the ask", CMD_CHAOS, kStopAfterAsk, true},
      {"a navigator run, the stop typed as its search begins", CMD_CHAOS, kStopAtStart, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put_back_puzzle();
    ASSERT_TRUE(park_engine_idle());
    const int placed = g_placed_count;
    ASSERT_LT(placed, 81);
    const size_t logs = gui_record_snapshot().logs.size();
    g_trace_kind = 1;  // the navigator's set pass, when the command is its run
    // Nothing runs while the engine is parked: request_stop says so.
    if (c.when == kStopBeforeAsk) {
      EXPECT_FALSE(request_stop());
    }
    gate.reached = false;
    gate.open = false;
    gate.armed = c.when == kStopAtStart;
    post_user_command(c.command);
    if (c.when == kStopAfterAsk) {
      EXPECT_FALSE(request_stop());
    }
    resume_engine();
    if (c.when == kStopAtStart) {
      ASSERT_TRUE(wait_until([&] { return gate.reached.load(); }));
      // The engine took the ask and has not begun: the stop word says idle.
      EXPECT_EQ(gate.stop_word_there, 1);
      EXPECT_NE(g_command & c.command, 0);
      EXPECT_FALSE(request_stop());
      gate.open = true;
    }
    // The rebuild that ran the operation ends with the command word cleared.
    ASSERT_TRUE(wait_until([] { return g_command == 0 && g_stop == 1; }));
    ASSERT_TRUE(park_engine_idle());
    const GuiRecorder r = gui_record_snapshot();
    std::string logged;
    bool pass_line = false;
    for (size_t i = logs; i < r.logs.size(); i++) {
      logged += r.logs[i].text;
      pass_line = pass_line || r.logs[i].text.rfind("[", 0) == 0;
    }
    if (c.command == CMD_SOLVE) {
      EXPECT_EQ(g_solve_stopped, c.stops ? 1 : 0) << logged;
      EXPECT_EQ(logged.find("Exit...\n") != std::string::npos, c.stops) << logged;
      // Stopped as it began, it placed nothing; else it solved the grid.
      EXPECT_EQ(g_placed_count, c.stops ? placed : 81) << logged;
    } else {
      // The run's end; a pass that ran would have logged its best result,
      // a line that opens with the grid's counts in brackets.
      EXPECT_NE(logged.find("done\n"), std::string::npos) << logged;
      EXPECT_EQ(pass_line, !c.stops) << logged;
    }
    resume_engine();
  }

  // Last, the program closes as a solve is about to begin: the close's stop
  // reaches it too, and the engine leaves without having solved anything.
  put_back_puzzle();
  ASSERT_TRUE(park_engine_idle());
  const int placed = g_placed_count;
  const size_t logs = gui_record_snapshot().logs.size();
  gate.reached = false;
  gate.open = false;
  gate.armed = true;
  post_user_command(CMD_SOLVE);
  resume_engine();
  ASSERT_TRUE(wait_until([&] { return gate.reached.load(); }));
  std::atomic<bool> closed{false};
  std::thread closer([&] { closed = close_engine(TEST_WAIT_MS); });
  // The close raises its stop before it tells the engine to quit.
  EXPECT_TRUE(wait_until([] { return platform::engine_quit_requested(); }));
  gate.open = true;
  closer.join();
  EXPECT_TRUE(closed);
  EXPECT_EQ(g_engine_running, 0);
  const GuiRecorder r = gui_record_snapshot();
  std::string logged;
  for (size_t i = logs; i < r.logs.size(); i++) logged += r.logs[i].text;
  EXPECT_EQ(g_solve_stopped, 1) << logged;
  EXPECT_EQ(g_placed_count, placed) << logged;
  platform::set_ms_source(nullptr);
}

// An engine that holds the model without a release point until it is let go,
// then starts a long operation and sleeps in it (its release point) until the
// test has made its park: the GUI's park, asked for while the engine was
// still idle, reaches it only in that sleep, however late a busy machine lets
// either thread run.
std::atomic<bool> g_start_long_op{false};
std::atomic<bool> g_in_long_op{false};
std::atomic<bool> g_park_made{false};
std::atomic<bool> g_long_op_over{false};
std::atomic<bool> g_body_began{false};
void late_long_op_body() {
  // The body runs holding the model lock.
  g_body_began = true;
  while (!g_start_long_op.load() && !platform::engine_quit_requested()) {
  }
  g_stop = 0;
  g_in_long_op = true;
  platform::with_model_released([] {
    while (!g_park_made.load() && !platform::engine_quit_requested())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  g_stop = 1;
  g_long_op_over = true;
  while (!platform::engine_quit_requested()) engine_sleep(5);
}

// The GUI's park on a clock that goes back (3 s after its first look) while
// a long operation runs: no time has gone for its limits, and it is not
// refused at once. The operation ends at the park's fifth look; the clock
// stands still from there, so that only the operation's end decides.
std::atomic<int> g_park_looks{0};
uint64_t park_clock_going_back() {
  const int n = g_park_looks++;
  return n == 0 ? 10000 : 7000 + static_cast<uint64_t>(std::min(n, 5));
}
void op_until_fifth_look_body() {
  g_stop = 0;
  while (g_park_looks < 5 && !platform::engine_quit_requested()) {
  }
  g_stop = 1;
  while (!platform::engine_quit_requested()) engine_sleep(1);
}

TEST_F(EngineThreadBody, AParkTakesAClockThatGoesBackForNoTimeGone) {
  g_stop = 1;
  g_park_looks = 0;
  ASSERT_TRUE(platform::start_engine_thread(op_until_fifth_look_body, 0));
  const OnScopeExit close_engine_thread([] {
    platform::resume_engine_thread();
    platform::close_engine_thread(TEST_WAIT_MS);
  });
  ASSERT_TRUE(wait_until([] { return g_stop == 0; }));
  platform::set_ms_source(park_clock_going_back);
  const bool parked = park_engine_for_gui();
  platform::set_ms_source(nullptr);
  EXPECT_TRUE(parked) << "refused after " << g_park_looks << " looks";
  EXPECT_GE(g_park_looks, 5);
  EXPECT_EQ(g_stop, 1);
  platform::resume_engine_thread();
}

// How often the thread with the kernel id has waited so far (slept or
// blocked): its count of voluntary context switches; -1 when unknown.
long waits_of_thread(int tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/status");
  const std::string key = "voluntary_ctxt_switches:";
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
  return -1;
}

TEST_F(EngineThreadBody, AParkThatMeetsALongOperationInItsSleepIsRefused) {
  g_stop = 1;
  g_start_long_op = false;
  g_in_long_op = false;
  g_park_made = false;
  g_long_op_over = false;
  g_body_began = false;
  ASSERT_TRUE(platform::start_engine_thread(late_long_op_body, 0));
  // The engine begins its operation once this thread waits in the park for
  // the lock: two of the park's sleeps between its tries have been seen, so
  // it has read the word while it said idle.
  const int me = platform::current_system_thread_id();
  std::atomic<long> waits_before{-1};
  std::jthread let_go([me, &waits_before](std::stop_token stop) {
    while (!stop.stop_requested() &&
           (waits_before < 0 || waits_of_thread(me) < waits_before + 2))
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    g_start_long_op = true;
  });
  // Whatever the test's end, no thread is left: the engine let go of every
  // wait of this test, a hold of it given back, both threads ended.
  const OnScopeExit end_threads([&let_go] {
    g_start_long_op = true;
    g_park_made = true;
    platform::resume_engine_thread();
    let_go.request_stop();
    if (let_go.joinable()) let_go.join();
    platform::close_engine_thread(TEST_WAIT_MS);
  });

  // The engine holds the model lock once its body runs; a busy machine may
  // begin it after the start has returned.
  ASSERT_TRUE(wait_until([] { return g_body_began.load(); }));
  waits_before = waits_of_thread(me);
  ASSERT_GE(waits_before, 0);
  const bool parked = park_engine(TEST_WAIT_MS);
  g_park_made = true;
  EXPECT_FALSE(parked) << "the park took the engine in the middle of its operation";
  EXPECT_TRUE(g_in_long_op.load());
  EXPECT_FALSE(platform::model_held());
  const GuiRecorder r = gui_record_snapshot();
  ASSERT_FALSE(r.logs.empty());
  EXPECT_EQ(r.logs.back().text, ENGINE_BUSY_TEXT);
  // Once the operation has ended the park gets through.
  ASSERT_TRUE(wait_until([] { return g_long_op_over.load(); }));
  EXPECT_TRUE(park_engine(TEST_WAIT_MS));
  platform::resume_engine_thread();
  EXPECT_TRUE(platform::close_engine_thread(TEST_WAIT_MS));
}

}  // namespace
