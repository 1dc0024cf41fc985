#include "engine/model/search_state.h"
#include "engine/view/view_loop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "engine/gui_api.h"
#include "engine/logic/step_history.h"
#include "engine/model/cans.h"
#include "engine/model/chain_recorder.h"
#include "engine/model/cover_groups.h"
#include "engine/model/defs.h"
#include "engine/model/grid.h"
#include "engine/model/grid_eval.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/trace_settings.h"
#include "engine/model/undo.h"
#include "engine/view/board.h"
#include "engine/view/engine_main.h"
#include "engine/view/fonts.h"
#include "engine/view/mouse.h"
#include "engine/view/palette.h"
#include "engine/view/path_display.h"
#include "engine/view/raster.h"
#include "engine/view/view_control.h"
#include "engine/view/view_math.h"
#include "platform/clock.h"
#include "platform/engine_thread.h"
#include "platform/model_lock.h"
#include "support/gui_recorder.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/engine_waits.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

const char* kPuzzle =
    "530070000600195000098000060800060003400803001700020006060000280000419005000080079";

void load_digits(const char* digits) {
  for (int i = 0; i < 81; i++) SUD[i / 9][i % 9] = static_cast<uint8_t>(digits[i] - '0');
  digits_to_cube();
  make_cand_recs();
  make_sets();
  make_links();
}

int count_calls(const GuiRecorder& r, const std::string& call) {
  return static_cast<int>(std::count(r.calls.begin(), r.calls.end(), call));
}

// Every word the loop reads, at the values of an idle engine.
class ViewLoop : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    prepare();
  }
  // The fixture's own starting point; a test that draws several cases puts
  // it back before each of them.
  void prepare() {
    {
      std::lock_guard<std::mutex> lock(gui_record_mutex());
      gui_record().clear();
    }
    g_request = 0;
    g_command = 0;
    g_key = 0;
    g_reload = 0;
    g_select_mode = 0;
    g_select_command = 0;
    g_redraw = 0;
    g_stop = 1;
    g_logic_mode = MODE_TRUTHS;
    g_modifiers = 0;
    g_clear_on_return = 0;
    g_assume_flags = 0;
    g_path_count = 0;
    g_cur_path = 0;
    g_view_flags = 5;
    g_view_flags_req = 5;
    g_last_view_flags = -1;
    g_view3d = 0;
    g_view_rx = g_view_ry = g_view_rz = 0.0f;
    g_just_loaded = 0;
    g_explorer_view_preset = 0;
    g_style_flags = 0;
    g_cell_size = 14;
    g_board_size = 504;
    g_display_x = 10;
    g_display_y = 20;
    g_view_left = 3;
    g_view_top = 4;
    g_mouse_x = 0;
    g_mouse_y = 0;
    g_mouse_rotation = 0;
    g_drag_state = 0;
    g_region_mode = 0;
    g_path_step = 0;
    g_filter_digits = 0;
    g_grid_status = 0;
    g_grid_check = 0;
    g_blink_used = 0;
    g_click_pending = 0;
    g_panel_dirty = 0;
    g_cover_group = 0;
    g_cover_group_count = 0;
    g_batch_mode = 0;
  }
};

// ---- Requests and commands ----------------------------------------------------------

TEST_F(ViewLoop, EveryRequestGivesItsResultAndClearsTheWord) {
  const uint32_t kCover = MODE_COVER_GROUPS | MODE_AUTO;
  struct Case {
    int request;
    int result;
    bool clears_canvas;    // g_clear_on_return raised
    uint32_t mode_after;   // g_logic_mode afterwards
    bool cursor;           // update_cursor(0) called
  } cases[] = {
      {REQ_SINGLES, VL_SINGLES, false, kCover, false},
      {REQ_CLEAR_CELL_COLOURS, 0, false, kCover, false},
      {REQ_CLEAR_CAND_MARKS, 0, false, kCover, false},
      {REQ_CLEAR_USER_MARKS, 0, false, kCover, false},
      {REQ_RESTORE_ORIGINAL, VL_REBUILD_QUIET, false, kCover, false},
      {REQ_REBUILD, VL_REBUILD_QUIET, false, kCover, false},
      {REQ_UNDO, VL_REBUILD_QUIET, false, kCover, false},
      {REQ_REDO, VL_REBUILD_QUIET, false, kCover, false},
      {REQ_BASE_COVER, VL_REBUILD, false, kCover, false},
      {REQ_NEW_PUZZLE, VL_NEW_PUZZLE, true, kCover, false},
      // Editing with a group ends the cover-group mode.
      {REQ_EDIT_GROUP, VL_REBUILD, false, MODE_TRUTHS | MODE_AUTO, true},
      {REQ_EDIT_ALL_GROUPS, VL_REBUILD, false, MODE_TRUTHS | MODE_AUTO, true},
      {REQ_END_GROUP_EDIT, VL_REBUILD, false, MODE_TRUTHS | MODE_AUTO, true},
      {REQ_REMOVE_LINKS, 0, false, kCover, false},
      {REQ_ALL_ELIMS, 0, false, kCover, false},
      {REQ_CLEANUP_BUFFER, 0, false, kCover, false},
      // The first bit in precedence order decides.
      {REQ_CLEANUP_BUFFER | REQ_SINGLES, VL_SINGLES, false, kCover, false},
      {REQ_NEW_PUZZLE | REQ_UNDO, VL_REBUILD_QUIET, false, kCover, false},
      {REQ_END_GROUP_EDIT | REQ_EDIT_GROUP, VL_REBUILD, false, MODE_TRUTHS | MODE_AUTO, true},
      {REQ_REMOVE_LINKS | REQ_END_GROUP_EDIT, VL_REBUILD, false, MODE_TRUTHS | MODE_AUTO, true},
      // Bits that are no request.
      {0x10, 0, false, kCover, false},
      {0, 0, false, kCover, false},
  };
  for (const Case& c : cases) {
    gui_record().clear();
    g_logic_mode = kCover;
    g_clear_on_return = 0;
    g_redraw = 0;
    g_request = c.request;
    EXPECT_EQ(tool_command(), c.result) << std::hex << c.request;
    EXPECT_EQ(g_request, 0) << std::hex << c.request;
    EXPECT_EQ(g_redraw, 1) << std::hex << c.request;
    EXPECT_EQ(g_clear_on_return, c.clears_canvas ? 1 : 0) << std::hex << c.request;
    EXPECT_EQ(g_logic_mode, c.mode_after) << std::hex << c.request;
    EXPECT_EQ(gui_record().cursors, c.cursor ? std::vector<int>{0} : std::vector<int>{}) << std::hex << c.request;
  }
}

// The new puzzle's request is taken a moment before the maker begins (the
// turn ends first, with the lock let go): from the take on, the run shows as
// going and as one the user asked for, though the request word is clear, so
// that a stop control pressed then stops it at once rather than asking for
// another; a stop asked for since the ask stays up. A view loop entered anew
// (a load taken before the maker began) ends that run.
TEST_F(ViewLoop, TheNewPuzzleRunGoesFromTheTakeOfItsRequest) {
  for (const bool stop_asked : {false, true}) {
    SCOPED_TRACE(stop_asked);
    g_stop = 1;
    post_user_request(REQ_NEW_PUZZLE);
    if (stop_asked) {
      EXPECT_FALSE(request_stop());
    }
    EXPECT_EQ(tool_command(), VL_NEW_PUZZLE);
    EXPECT_EQ(g_request, 0);
    EXPECT_EQ(g_stop, stop_asked ? 1 : 0);
    EXPECT_TRUE(user_operation_asked()) << "the run is no operation of the user's";
    if (!stop_asked) {
      EXPECT_TRUE(request_stop()) << "a stop control finds nothing to stop";
    }
    g_stop = 1;
    ViewTrackers t;
    view_loop_enter(VIEW_INTERACTIVE, t);
    EXPECT_FALSE(user_operation_asked());
  }
}

TEST_F(ViewLoop, EveryCommandGivesItsResultAndClearsTheWordUnlessTheOuterLoopTakesIt) {
  struct Case {
    int command;
    int result;
    int command_after;
    bool clears_canvas;
  } cases[] = {
      {CMD_PASTE_GRID, VL_PASTE_GRID, 0, false},
      {CMD_PASTE_SETS, VL_PASTE_SETS, 0, false},
      {CMD_PASTE_NRCZT, VL_PASTE_NRCZT, 0, false},
      {CMD_PASTE_RIBBON, VL_PASTE_RIBBON, 0, false},
      {CMD_PASTE_EUREKA, VL_PASTE_EUREKA, 0, false},
      {CMD_PASTE_EUREKA_ASIS, VL_PASTE_EUREKA_ASIS, 0, false},
      {CMD_ADD_EUREKA, VL_ADD_EUREKA, 0, false},
      {CMD_ADD_EUREKA_ASIS, VL_ADD_EUREKA_ASIS, 0, false},
      {CMD_NICE_LOOP, VL_PASTE_NICE_LOOP, 0, false},
      {CMD_QUICK_EDIT, VL_QUICK_EDIT, 0, true},
      {CMD_NEW_EDIT, VL_NEW_EDIT, 0, true},
      {CMD_CONVERT_TRUTHS, VL_REBUILD, 0, false},
      {CMD_COVER_GROUPS, 0, 0, false},
      // Left to the outer loop: the word stays for its dispatch.
      {CMD_REEVAL, VL_ESCAPE, CMD_REEVAL, false},
      {CMD_FIND, VL_ESCAPE, CMD_FIND, false},
      {CMD_SOLVE, VL_ESCAPE, CMD_SOLVE, false},
      {CMD_CHAOS, VL_ESCAPE, CMD_CHAOS, false},
      {CMD_FIND | CMD_SOLVE | CMD_NO_AUTO, VL_ESCAPE, CMD_FIND | CMD_SOLVE | CMD_NO_AUTO, false},
      // The first table goes before the outer bits, in its own order.
      {CMD_PASTE_SETS | CMD_REEVAL, VL_PASTE_SETS, 0, false},
      {CMD_NICE_LOOP | CMD_PASTE_GRID, VL_PASTE_GRID, 0, false},
      {CMD_NEW_EDIT | CMD_QUICK_EDIT, VL_QUICK_EDIT, 0, true},
      // Bits read elsewhere, or none: result 0 and the word cleared.
      {CMD_NO_AUTO, 0, 0, false},
      {CMD_SOLVE2, 0, 0, false},
      {CMD_EDIT_SAVE | CMD_EDIT_ABORT | CMD_EDIT_ADD_CANDS, 0, 0, false},
  };
  for (const Case& c : cases) {
    g_clear_on_return = 0;
    g_redraw = 0;
    g_command = c.command;
    EXPECT_EQ(view_command(), c.result) << std::hex << c.command;
    EXPECT_EQ(g_command, c.command_after) << std::hex << c.command;
    EXPECT_EQ(g_clear_on_return, c.clears_canvas ? 1 : 0) << std::hex << c.command;
    if (c.command == CMD_CONVERT_TRUTHS) {
      EXPECT_EQ(g_redraw, 1);
    }
    EXPECT_EQ(g_select_mode, 0) << std::hex << c.command;
  }
}

TEST_F(ViewLoop, ToggleAssumesStartsThePickModeAndRebuildsOnlyWithAssumptions) {
  for (int assumed : {0, 1, 2}) {
    gui_record().clear();
    g_select_mode = 0;
    g_select_command = 0;
    g_redraw = 0;
    g_assume_flags = assumed;
    std::memset(g_result_marks, 4, sizeof g_result_marks);
    g_command = CMD_TOGGLE_ASSUMES | CMD_NO_AUTO;
    EXPECT_EQ(view_command(), assumed ? VL_REBUILD : 0) << assumed;
    EXPECT_EQ(g_command, 0);
    EXPECT_EQ(g_select_mode, 1);
    EXPECT_EQ(g_select_command, CMD_TOGGLE_ASSUMES | CMD_NO_AUTO);  // the whole word
    EXPECT_EQ(gui_record().cursors, std::vector<int>{0});
    EXPECT_EQ(std::count(g_result_marks, g_result_marks + NCANDS, 0), NCANDS);
  }
}

TEST_F(ViewLoop, BacktrackCommandsCountTheSolutionsAsALongOperation) {
  load_digits(kPuzzle);
  g_solution_count = 0;
  g_command = CMD_BACKTRACK;
  EXPECT_EQ(view_command(), 0);
  EXPECT_EQ(g_command, 0);
  EXPECT_EQ(g_solution_count, 1);
  EXPECT_EQ(g_stop, 1);  // idle again afterwards

  // The save form keeps the solution as a path; g_stop is 0 while it runs.
  int stop_while_running = -1;
  gui_record().on_log = [&](const std::string&, int) { stop_while_running = g_stop; };
  g_path_count = 0;
  g_command = CMD_BACKTRACK_SAVE;
  EXPECT_EQ(view_command(), 0);
  gui_record().on_log = nullptr;
  EXPECT_EQ(g_command, 0);
  EXPECT_EQ(gui_record().count_logged("Backtrack, Save 1\n"), 1);
  EXPECT_EQ(stop_while_running, 0);
  EXPECT_EQ(g_stop, 1);
}

TEST_F(ViewLoop, UndoAndRedoRequestsWalkTheUndoRing) {
  load_digits(kPuzzle);
  reset_undo(1);
  const std::vector<uint8_t> before(g_cube, g_cube + NCANDS);
  int open = 0;
  while (!(g_cube[open] & CUBE_OPEN)) open++;
  push_undo(1, 1);  // the snapshot before a change
  g_cube[open] = CUBE_ELIMINATED;
  g_request = REQ_UNDO;
  EXPECT_EQ(tool_command(), VL_REBUILD_QUIET);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), g_cube));
  g_request = REQ_REDO;
  EXPECT_EQ(tool_command(), VL_REBUILD_QUIET);
  EXPECT_EQ(g_cube[open], CUBE_ELIMINATED);
}

// ---- One turn -----------------------------------------------------------------------

TEST_F(ViewLoop, ATurnPollsKeyPickReloadCommandAndRequestInThatOrder) {
  struct Case {
    const char* name;
    int select;
    int reload;
    int command;
    int request;
    int result;
    int command_after;
    int request_after;
  } cases[] = {
      {"pick before all", 2, 1, CMD_PASTE_GRID, REQ_SINGLES, VL_PICKED, CMD_PASTE_GRID, REQ_SINGLES},
      {"reload before command", 0, 1, CMD_PASTE_GRID, REQ_SINGLES, VL_RELOAD, CMD_PASTE_GRID, REQ_SINGLES},
      {"command before request", 0, 0, CMD_PASTE_GRID, REQ_SINGLES, VL_PASTE_GRID, 0, REQ_SINGLES},
      {"command of result 0, then the request", 0, 0, CMD_COVER_GROUPS, REQ_SINGLES, VL_SINGLES, 0, 0},
      {"outer command keeps its word", 0, 0, CMD_FIND, REQ_SINGLES, VL_ESCAPE, CMD_FIND, REQ_SINGLES},
      {"late pick after the command", 5, 0, CMD_PASTE_SETS, 0, VL_PASTE_SETS, 0, 0},
      {"late pick after the request", 5, 0, 0, REQ_NEW_PUZZLE, VL_NEW_PUZZLE, 0, 0},
      {"late pick after a request of result 0", 5, 0, 0, REQ_REMOVE_LINKS, VL_PICKED, 0, 0},
      {"waiting for a pick", 1, 0, 0, 0, 0, 0, 0},
      {"nothing", 0, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    g_key = 'k';
    g_select_mode = c.select;
    g_reload = c.reload;
    g_command = c.command;
    g_request = c.request;
    ViewTrackers t;
    EXPECT_EQ(view_loop_poll(t), c.result) << c.name;
    EXPECT_EQ(g_key, 0) << c.name;  // the key is always taken first
    EXPECT_EQ(g_command, c.command_after) << c.name;
    EXPECT_EQ(g_request, c.request_after) << c.name;
    EXPECT_EQ(g_reload, c.reload) << c.name;
    EXPECT_EQ(g_select_mode, c.select) << c.name;
  }
}

TEST_F(ViewLoop, KeyAnswersThatEndTheLoop) {
  for (int a : {int{'e'}, int{'E'}, int{'q'}, 27, 1001, 1050, 1100}) EXPECT_TRUE(key_answer_ends_loop(a)) << a;
  for (int a : {0, int{'a'}, int{'Q'}, 6, 1000, 1101, -1}) EXPECT_FALSE(key_answer_ends_loop(a)) << a;
}

TEST_F(ViewLoop, TheRequestedViewFlagsTakeEffectInATurn) {
  g_view_flags_req = 0x9;
  ViewTrackers t;
  EXPECT_EQ(view_loop_poll(t), 0);
  EXPECT_EQ(g_view_flags, 0x9);
  // Not before a pick has been answered.
  g_view_flags_req = 0x5;
  g_select_mode = 5;
  EXPECT_EQ(view_loop_poll(t), VL_PICKED);
  EXPECT_EQ(g_view_flags, 0x9);
}

TEST_F(ViewLoop, MorphDragEndsWhenTheModifiersAreReleased) {
  ViewTrackers t;
  g_drag_state = 1;
  g_modifiers = MOD_CONTROL | MOD_ALT;
  EXPECT_EQ(view_loop_poll(t), 0);  // still dragging
  EXPECT_EQ(g_drag_state, 1);
  g_modifiers = 0;
  g_command = 0;
  // The drag ends where the mouse is: the hovered candidate follows it.
  // The board's corner lies at panel (199, 208): 2 cells and 40 pixels
  // across is column 3, digit 3; 5 cells and 10 pixels down is row 6.
  g_mouse_x = 199 + 2 * 56 + 40;
  g_mouse_y = 208 + 5 * 56 + 10;
  g_hover_valid = 0;
  EXPECT_EQ(view_loop_poll(t), VL_ESCAPE);
  EXPECT_EQ(g_drag_state, 0);
  EXPECT_EQ(g_command, CMD_REEVAL | CMD_NO_AUTO);
  EXPECT_EQ(g_hover_valid, 1);
  EXPECT_EQ(g_hover_cand, cand_index(5, 2, 2));
  // A release the GUI already reported ends it with the modifiers held.
  g_drag_state = 2;
  g_modifiers = MOD_SHIFT;
  g_command = 0;
  EXPECT_EQ(view_loop_poll(t), VL_ESCAPE);
  EXPECT_EQ(g_command, CMD_REEVAL | CMD_NO_AUTO);
}

TEST_F(ViewLoop, WheelStepsWrapAroundTheEditBuffer) {
  struct Case {
    int count, cur, step, after;
  } cases[] = {
      {5, 4, 1, 0}, {5, 0, -1, 4}, {5, 2, 1, 3}, {5, 2, -1, 1}, {1, 0, 1, 0}, {1, 0, -1, 0},
      // An empty buffer (a solved grid) has no path to step to.
      {0, 0, -1, 0}, {0, 0, 1, 0},
  };
  for (const Case& c : cases) {
    g_path_count = c.count;
    g_cur_path = c.cur;
    g_path_step = c.step;
    g_redraw = 0;
    ViewTrackers t;
    EXPECT_EQ(view_loop_poll(t), 0);
    EXPECT_EQ(g_cur_path, c.after) << c.count << " " << c.cur << " " << c.step;
    EXPECT_EQ(g_path_step, 2);  // done, until the frame clears it
    EXPECT_EQ(g_redraw, 1);
  }
  // No step pending: the path stays.
  for (int none : {0, 2}) {
    g_path_count = 5;
    g_cur_path = 3;
    g_path_step = none;
    ViewTrackers t;
    view_loop_poll(t);
    EXPECT_EQ(g_cur_path, 3);
    EXPECT_EQ(g_path_step, none);
  }
}

// A time-stamp counter under the test's control that moves on a little with
// every reading.
std::atomic<uint64_t> g_fake_tsc{0};
uint64_t fake_tsc() { return g_fake_tsc += 100; }

TEST_F(ViewLoop, AClickRestartsTheBlinkWhichFlipsEvery524Milliseconds) {
  platform::set_tsc_source(fake_tsc);
  const uint32_t saved_per_us = g_ticks_per_us;
  g_ticks_per_us = 1;  // one tick per microsecond
  ViewTrackers t;
  g_fake_tsc = 1000000;
  g_click_pending = 1;
  view_loop_poll(t);
  EXPECT_EQ(g_click_pending, 0);
  EXPECT_EQ(g_blink, 0);
  EXPECT_EQ(g_blink_latch, 1);
  const uint64_t start = 1000000 + 100;  // the stamp the click took
  struct Step {
    uint64_t us;
    int blink;
  } steps[] = {{0x7ff00, 0}, {0x80000 + 13, 1}, {0xfff00, 1}, {0x100000 + 13, 0}, {0x180000 + 13, 1}};
  for (const Step& s : steps) {
    g_fake_tsc = start + s.us - 100;  // the next reading is start + us
    view_loop_poll(t);
    EXPECT_EQ(g_blink, s.blink) << std::hex << s.us;
  }
  g_ticks_per_us = saved_per_us;
  platform::set_tsc_source(nullptr);
}

// ---- Change detection ----------------------------------------------------------------

TEST_F(ViewLoop, DrawsOnceAfterEntryAndThenOnlyOnAChange) {
  ViewTrackers t;
  view_loop_enter(VIEW_INTERACTIVE, t);
  ASSERT_EQ(view_loop_poll(t), 0);
  ASSERT_TRUE(view_frame_due(t));
  view_frame(VIEW_INTERACTIVE, t);
  EXPECT_EQ(g_redraw, 0);
  EXPECT_EQ(g_last_drawn_path, 0);
  EXPECT_EQ(g_last_view_flags, 5);
  for (int i = 0; i < 3; i++) {
    ASSERT_EQ(view_loop_poll(t), 0);
    EXPECT_FALSE(view_frame_due(t)) << i;
  }

  struct Trigger {
    const char* name;
    std::function<void()> change;
    bool draws;
  } triggers[] = {
      {"mouse one pixel right", [] { g_mouse_x = g_mouse_x + 1; }, true},
      {"mouse one pixel down", [] { g_mouse_y = g_mouse_y + 1; }, true},
      {"redraw raised", [] { g_redraw = 1; }, true},
      {"region mode", [] { g_region_mode = 1; }, true},
      {"another path", [] { g_path_count = 3; g_cur_path = 2; }, true},
      {"view flags", [] { g_view_flags_req = 0x4; }, true},
      {"mouse rotation", [] { g_mouse_rotation = 1; }, true},
      {"grid check", [] { g_grid_check = CHECK_TWO_VALUES; }, true},
      {"grid status", [] { g_grid_status = GRID_SOLVED; }, true},
      {"blink in 2D without blinking marks", [] { g_blink = !g_blink; }, false},
      {"blink with blinking marks", [] { g_blink_used = 1; g_blink = !g_blink; }, true},
      {"blink in 3D", [] { g_view3d = 1; g_blink = !g_blink; }, true},
      {"style flags", [] { g_style_flags = 0x10; }, false},
      {"modifier keys", [] { g_modifiers = MOD_SHIFT; }, false},
  };
  for (const Trigger& tr : triggers) {
    g_blink_latch = 2;  // keeps the clock from flipping the blink in these turns
    tr.change();
    ASSERT_EQ(view_loop_poll(t), 0) << tr.name;
    EXPECT_EQ(view_frame_due(t), tr.draws) << tr.name;
    if (view_frame_due(t)) view_frame(VIEW_INTERACTIVE, t);
    g_region_mode = 0;
    g_blink_used = 0;
    g_view3d = 0;
    g_mouse_rotation = 0;
    view_frame(VIEW_INTERACTIVE, t);
    ASSERT_EQ(view_loop_poll(t), 0) << tr.name;
    EXPECT_FALSE(view_frame_due(t)) << tr.name << ": settled";
  }
}

// A change that asks for a new frame while a frame is being drawn (the board
// colour set from a menu after the board was painted) gets the next frame; the
// frame's own reasons for a whole redraw do not outlive it.
TEST_F(ViewLoop, ARedrawAskedForWhileAFrameDrawsGetsTheNextFrame) {
  ViewTrackers t;
  view_loop_enter(VIEW_INTERACTIVE, t);
  ASSERT_EQ(view_loop_poll(t), 0);
  view_frame(VIEW_INTERACTIVE, t);
  ASSERT_FALSE(view_frame_due(t));

  int asked = 0;
  gui_record().on_view_image = [&] {
    if (asked++ == 0) g_redraw = 1;
  };
  g_view_flags_req = 0x4;  // a frame that also raises the redraw for itself
  ASSERT_EQ(view_loop_poll(t), 0);
  ASSERT_TRUE(view_frame_due(t));
  view_frame(VIEW_INTERACTIVE, t);
  ASSERT_EQ(asked, 1);
  ASSERT_EQ(view_loop_poll(t), 0);
  EXPECT_TRUE(view_frame_due(t)) << "the request made during the frame was lost";
  view_frame(VIEW_INTERACTIVE, t);
  ASSERT_EQ(view_loop_poll(t), 0);
  EXPECT_FALSE(view_frame_due(t));
}

TEST_F(ViewLoop, AFrameKeepsItsBookkeepingPerMode) {
  struct Case {
    int mode;
    bool bookkeeping;  // last drawn path and view flags remembered
    bool blink_reset;  // the interactive redraw resets the blink
  } cases[] = {{VIEW_INTERACTIVE, true, true},
               {VIEW_ONE_FRAME, true, false},
               {VIEW_NO_BOOKKEEPING, false, false},
               {VIEW_NO_BOOKKEEPING | VIEW_ONE_FRAME, false, false}};
  for (const Case& c : cases) {
    ViewTrackers t;
    g_path_count = 4;
    g_cur_path = 3;
    g_last_drawn_path = -1;
    g_last_view_flags = -1;
    g_path_step = 2;
    g_redraw = 1;
    g_blink = 1;
    g_panel_dirty = 0;
    view_frame(c.mode, t);
    EXPECT_EQ(g_redraw, 0) << c.mode;
    EXPECT_EQ(g_path_step, 0) << c.mode;
    EXPECT_EQ(g_last_drawn_path, c.bookkeeping ? 3 : -1) << c.mode;
    EXPECT_EQ(g_last_view_flags, c.bookkeeping ? 5 : -1) << c.mode;
    EXPECT_EQ(g_blink, c.blink_reset ? 0 : 1) << c.mode;
    EXPECT_EQ(g_panel_dirty & PANEL_STATUS, c.bookkeeping || c.blink_reset ? PANEL_STATUS : 0) << c.mode;
  }
  // A change to the flat board stops the mouse rotation.
  ViewTrackers t;
  g_last_view_flags = 4;
  g_view_flags = 5;
  g_mouse_rotation = 1;
  view_frame(VIEW_INTERACTIVE, t);
  EXPECT_EQ(g_mouse_rotation, 0);
}

// ---- Entry ------------------------------------------------------------------------------

TEST_F(ViewLoop, TheTiltThresholdsDecideBetweenTheFlatAndThe3DView) {
  struct Case {
    float rx, ry;
    int flags;
    int view3d_before;
    int view3d_after;
    int tilt_3d;
    bool angles_kept;
  } cases[] = {
      {0.05f, 0.0173f, 0, 1, 0, 0, false},  // 0.0028: flat, angles zeroed
      {0.06f, 0.0283f, 0, 0, 0, 0, true},   // 0.0044: the 2D state stays
      {0.06f, 0.0283f, 0, 1, 1, 0, true},   // 0.0044: the 3D state stays
      {0.06f, 0.05f, 0, 0, 1, 1, true},     // 0.0061: 3D
      {0.06f, 0.05f, 1, 0, 0, 1, true},     // 0.0061 with the flat board only
      {0.0f, 0.0f, 0, 1, 0, 0, true},
  };
  for (const Case& c : cases) {
    g_view_rx = c.rx;
    g_view_ry = c.ry;
    g_view_flags = c.flags;
    g_view3d = c.view3d_before;
    g_redraw = 0;
    view_tilt_threshold();
    EXPECT_FLOAT_EQ(g_tilt_sq, c.rx * c.rx + c.ry * c.ry);
    EXPECT_EQ(g_view3d, c.view3d_after) << c.rx << " " << c.ry;
    EXPECT_EQ(g_tilt_3d, c.tilt_3d) << c.rx << " " << c.ry;
    EXPECT_EQ(g_view_rx, c.angles_kept ? c.rx : 0.0f);
    EXPECT_EQ(g_view_ry, c.angles_kept ? c.ry : 0.0f);
    EXPECT_EQ(g_redraw, c.view3d_before != c.view3d_after ? 1 : 0) << c.rx << " " << c.ry;
  }
}

TEST_F(ViewLoop, SizesFollowTheViewTheStyleAndTheCellSize) {
  struct Case {
    int view3d, style, cell;
    int bar, set, cand;
  } cases[] = {
      {0, 0x200000 | 0x2000, 9, 18, 6, 8},  // 2D: always the same
      {1, 0, 14, 18, 6, 8},
      {1, 0x40000, 14, 18, 6, 8},
      {1, 0x80000, 14, 26, 12, 8},
      {1, 0x200000, 12, 26, 12, 8},
      {1, 0x80000 | 0x100000, 14, 18, 6, 8},
      {1, 0x80000 | 0x2000, 14, 26, 13, 9},
      {1, 0x80000 | 0x8000, 14, 26, 11, 7},
      {1, 0x80000 | 0x2000 | 0x8000, 14, 26, 12, 8},
      {1, 0x40000 | 0x8000, 12, 18, 5, 7},
      {1, 0x80000 | 0x2000, 9, 26, 4, 7},
      {1, 0x2000, 11, 18, 5, 7},
  };
  for (const Case& c : cases) {
    g_view3d = c.view3d;
    g_style_flags = c.style;
    g_cell_size = c.cell;
    compute_3d_sizes();
    EXPECT_EQ(g_bar_size3d, c.bar) << std::hex << c.style << " " << std::dec << c.cell;
    EXPECT_EQ(g_set_size3d, c.set) << std::hex << c.style << " " << std::dec << c.cell;
    EXPECT_EQ(g_cand_size3d, c.cand) << std::hex << c.style << " " << std::dec << c.cell;
  }
  // A change of the style flags is picked up by the next turn.
  g_view3d = 1;
  g_cell_size = 14;
  g_style_flags = 0;
  ViewTrackers t;
  view_loop_poll(t);
  EXPECT_EQ(g_bar_size3d, 18);
  g_style_flags = 0x80000;
  view_loop_poll(t);
  EXPECT_EQ(g_bar_size3d, 26);
}

TEST_F(ViewLoop, EntryOfTheInteractiveLoopClearsTheWordsAndTheTextsButOtherModesDoNot) {
  for (int mode : {+VIEW_INTERACTIVE, +VIEW_ONE_FRAME, VIEW_NO_BOOKKEEPING | VIEW_ONE_FRAME}) {
    const bool interactive = mode == VIEW_INTERACTIVE;
    g_command = CMD_FIND;
    g_request = REQ_UNDO;
    g_redraw = 0;
    g_view_rz = 0.5f;
    g_last_drawn_path = 2;
    g_evaluated_group = 3;
    g_grid_check = CHECK_SOLVED;
    g_cover_group = 2;
    g_path_count = 3;
    g_cur_path = 7;
    g_panel_dirty = 0;
    std::memset(g_cand_colour_codes, 5, sizeof g_cand_colour_codes);
    std::strcpy(g_status_texts[0], "Path 1/3");
    std::strcpy(g_status_texts[2], "T2 = 1R1 2R2");
    ViewTrackers t;
    view_loop_enter(mode, t);
    EXPECT_EQ(g_redraw, 1);
    EXPECT_EQ(g_view_rz, 0.0f);
    EXPECT_STREQ(g_status_texts[0], "No paths");
    EXPECT_STREQ(g_status_texts[2], "");
    EXPECT_EQ(std::count(g_cand_colour_codes, g_cand_colour_codes + NCANDS, 0), NCANDS);
    EXPECT_EQ(g_cur_path_mask, g_paths[7].mask);
    EXPECT_EQ(t.last_mouse_x, 504 - 60);
    EXPECT_EQ(t.last_mouse_y, 504 - 60);
    EXPECT_EQ(g_command, interactive ? 0 : CMD_FIND) << mode;
    EXPECT_EQ(g_request, interactive ? 0 : REQ_UNDO) << mode;
    EXPECT_EQ(g_last_drawn_path, interactive ? -1 : 2) << mode;
    EXPECT_EQ(g_evaluated_group, interactive ? -1 : 3) << mode;
    EXPECT_EQ(g_grid_check, interactive ? 0 : CHECK_SOLVED) << mode;
    EXPECT_EQ(g_cover_group, interactive ? 0 : 2) << mode;
    EXPECT_EQ(g_cur_path, interactive ? 0 : 7) << mode;  // past the buffer's end
    EXPECT_EQ(g_panel_dirty, interactive ? PANEL_STATUS : 0) << mode;
  }
  // A current path index outside the records takes path 0's mask.
  g_cur_path = -3;
  ViewTrackers t;
  view_loop_enter(VIEW_ONE_FRAME, t);
  EXPECT_EQ(g_cur_path_mask, g_paths[0].mask);
}

TEST_F(ViewLoop, AFreshlyLoadedPuzzleTakesTheExplorersViewPreset) {
  struct Case {
    int preset;
    int flags_before;
    float rx_before;
    int view3d;
    int flags_after;
    float rx_after, ry_after;
  } cases[] = {
      {1, 0x5, 0.0f, 1, 0x4, -1.225f, -0.5f},  // 3D tilt
      {2, 0x4, 0.5f, 0, 0x5, 0.0f, 0.0f},      // flat
      {0, 0x4, 0.5f, 1, 0x4, 0.5f, 0.0f},      // 3D unless the flat board only
      {0, 0x5, 0.5f, 0, 0x5, 0.5f, 0.0f},
  };
  for (const Case& c : cases) {
    g_just_loaded = 1;
    g_explorer_view_preset = c.preset;
    g_view_flags = c.flags_before;
    g_view_flags_req = 0x8;
    g_view_rx = c.rx_before;
    g_view_ry = 0.0f;
    g_view3d = 0;
    g_cross_x = g_cross_y = 0;
    g_rotation_point = {0, 0};
    g_cover_group_count = 4;
    ViewTrackers t;
    view_loop_enter(VIEW_INTERACTIVE, t);
    EXPECT_EQ(g_view3d, c.view3d) << c.preset << " " << c.flags_before;
    EXPECT_EQ(g_view_flags, c.flags_after) << c.preset;
    EXPECT_EQ(g_view_flags_req, c.flags_after) << c.preset;
    EXPECT_FLOAT_EQ(g_view_rx, c.rx_after) << c.preset;
    EXPECT_FLOAT_EQ(g_view_ry, c.ry_after) << c.preset;
    EXPECT_EQ(g_cross_x, 625);
    EXPECT_EQ(g_cross_y, 475);
    // The panel point that shows the canvas centre.
    EXPECT_EQ(g_rotation_point.x, 504 + 10 - 3 - 60);
    EXPECT_EQ(g_rotation_point.y, 504 + 20 - 4 - 60);
    EXPECT_EQ(g_cover_group_count, 0);
  }
  // Without a fresh load the view stays as it was.
  g_just_loaded = 0;
  g_explorer_view_preset = 1;
  g_view_flags = 0x5;
  g_view_flags_req = 0x8;
  g_view_rx = 0.0f;
  g_cover_group_count = 4;
  ViewTrackers t;
  view_loop_enter(VIEW_INTERACTIVE, t);
  EXPECT_EQ(g_view3d, 0);
  EXPECT_EQ(g_view_flags_req, 0x8);
  EXPECT_EQ(g_cover_group_count, 4);
}

// ---- The Truth cell filter ----------------------------------------------------------------

TEST_F(ViewLoop, TheTruthFilterShowsTheChosenSizesAndEmphasisesTheSmallest) {
  const auto word = [](std::initializer_list<int> sizes, int mode = 3) {
    int w = mode;
    for (int n : sizes) w |= 1 << (n + 5);
    return w;
  };
  struct Case {
    int filter, open_count, emphasis;
  } cases[] = {
      {word({2, 3}), 2, 1},
      {word({2, 3}), 3, 0},
      {word({2, 3}), 4, -1},
      {word({2}), 2, 0},
      {word({2}), 3, -1},
      {word({3, 5, 8}), 3, 1},
      {word({3, 5, 8}), 8, 0},
      {word({1, 2}), 1, 1},
      {word({2, 3}, 0), 2, -1},  // the Cell filter
      {word({2, 3}, 2), 2, -1},  // the Hide filter
      {3 | (1 << 14), 9, -1},    // sets of nine are never chosen
      {word({}), 2, -1},
      {word({2}), 0, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(truth_filter_emphasis(c.open_count, c.filter), c.emphasis) << std::hex << c.filter << " " << c.open_count;

  // A frame with the Truth filter on a grid with open candidates shows it.
  load_digits(kPuzzle);
  ViewTrackers t;
  for (const auto& [filter, drawn] : {std::pair{word({2}), 1}, std::pair{word({}), 0}, std::pair{word({2}, 1), 0}}) {
    g_filter_digits = filter;
    g_filter_drawn = -1;
    view_frame(VIEW_INTERACTIVE, t);
    EXPECT_EQ(g_filter_drawn, drawn) << std::hex << filter;
  }
}

// The style word belongs to the user: a frame that keeps style bits out of
// part of its drawing (the Truth filter's sets are drawn without shadows and
// without the bar styles) masks them in its own copy of the word. A menu
// change made meanwhile stands, and the GUI never sees bits cleared that the
// user did not clear. Run under ThreadSanitizer as well.
TEST_F(ViewLoop, TheGuisStyleChangesStandWhileFramesDraw) {
  set_geometry();
  load_digits(kPuzzle);
  g_filter_digits = 3 | (1 << 7) | (1 << 8);  // the Truth filter: sets of two and three
  const int kept = STYLE_THIN_BARS | STYLE_ZONES;
  g_style_flags = kept | STYLE_SHADOWS;
  std::atomic<int> frames{0};
  std::atomic<bool> done{false};
  int wrong = 0;
  std::thread gui([&] {
    // The user turns the shadows off and on while frames are drawn, and
    // leaves them off. A slow build (a sanitizer on a loaded machine) may
    // take seconds for six frames: the toggling waits for them, up to a
    // deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int i = 0; (i < 400 || frames < 6) && std::chrono::steady_clock::now() < deadline; i++) {
      if (i & 1)
        g_style_flags |= STYLE_SHADOWS;
      else
        g_style_flags &= ~STYLE_SHADOWS;
      if ((g_style_flags & kept) != kept) wrong++;
      std::this_thread::yield();
    }
    g_style_flags &= ~STYLE_SHADOWS;
    done = true;
  });
  while (!done) {
    view_loop(VIEW_ONE_FRAME);
    frames++;
  }
  gui.join();
  for (int i = 0; i < 2; i++) view_loop(VIEW_ONE_FRAME);
  EXPECT_GE(frames, 6);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(g_style_flags, kept);
  EXPECT_EQ(g_draw_style, kept);
}

// ---- Batch --------------------------------------------------------------------------------

class BatchReport : public ViewLoop {
 protected:
  void SetUp() override {
    ViewLoop::SetUp();
    char tmpl[] = "/tmp/vorel-view-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    home_ = tmpl;
    std::snprintf(g_home_dir, sizeof g_home_dir, "%s", home_.c_str());
    close_dump_files();
  }
  void TearDown() override {
    close_dump_files();
    g_home_dir[0] = 0;
    fs::remove_all(home_);
  }
  std::string dump() {
    close_dump_files();
    std::ifstream in(home_ / "vdump.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path home_;
};

TEST_F(BatchReport, ShortSolutionsWithOneLargeStepGoToTheDumpFile) {
  load_digits(kPuzzle);
  const std::string grid(kPuzzle);
  struct Case {
    const char* name;
    int batch_mode;
    std::vector<int> truths;  // ordered truths per step
    std::string dumped;
    std::vector<std::string> logs;
  } cases[] = {
      {"one large step of five", 3, {1, 3, 1, 1, 2}, grid + "+\n", {"Save 6B\n"}},
      {"one large step of four", 3, {1, 2, 4, 1}, grid + "+\n" + grid + "*\n",
       {"Save 6B\n", "Special!\n", "Save 6B\n"}},
      {"two large steps", 3, {3, 3}, "", {}},
      {"no large step", 3, {1, 2, 2}, "", {}},
      {"ten steps", 3, {1, 1, 1, 1, 1, 1, 1, 1, 1, 5}, "", {}},
      {"nine steps", 3, {1, 1, 1, 1, 1, 1, 1, 1, 5}, grid + "+\n", {"Save 6B\n"}},
      {"not solved by the batch", 1, {3}, "", {}},
  };
  for (const Case& c : cases) {
    close_dump_files();
    fs::remove(home_ / "vdump.txt");
    gui_record().clear();
    g_batch_mode = c.batch_mode;
    g_step_total = static_cast<int>(c.truths.size());
    for (size_t i = 0; i < c.truths.size(); i++) g_step_truth_counts[i] = static_cast<int16_t>(c.truths[i]);
    batch_pass_report();
    EXPECT_EQ(g_batch_mode, 1) << c.name;
    EXPECT_EQ(dump(), c.dumped) << c.name;
    std::vector<std::string> logs;
    for (const auto& l : gui_record().logs) logs.push_back(l.text);
    EXPECT_EQ(logs, c.logs) << c.name;
    for (const auto& l : gui_record().logs) EXPECT_EQ(l.kind, l.text == "Special!\n" ? 3 : 1);
  }
}

// ---- The loop on an engine thread ---------------------------------------------------------

// Runs view_loop(0) on a thread of its own that works as the engine thread:
// it holds the model lock and lets go of it only between turns. A test that
// ends before it joined the loop (a failed assertion) ends it with the quit
// flag, after giving back a hold it kept.
class LoopThread {
 public:
  LoopThread() {
    g_request = REQ_CLEANUP_BUFFER;  // cleared by the entry
    thread_ = std::thread([this] {
      platform::set_engine_thread(true);
      platform::model_lock();
      result_ = view_loop(VIEW_INTERACTIVE);
      platform::model_unlock();
      platform::set_engine_thread(false);
    });
  }
  // Parks the loop between two turns (after its entry): the caller holds the
  // model lock until resume().
  bool park() {
    if (!wait_until([] { return g_request == 0; })) return false;
    return platform::park_engine_thread(TEST_WAIT_MS);
  }
  void resume() { platform::resume_engine_thread(); }
  int join() {
    thread_.join();
    return result_;
  }
  ~LoopThread() {
    if (!thread_.joinable()) return;
    platform::resume_engine_thread();
    platform::request_engine_quit();
    thread_.join();
    platform::wait_engine_thread(0);  // no engine thread runs: the flag goes down
  }
  LoopThread(const LoopThread&) = delete;
  LoopThread& operator=(const LoopThread&) = delete;

 private:
  std::thread thread_;
  int result_ = -1;
};

TEST_F(ViewLoop, OfTwoRequestsStoredBetweenTurnsOnlyTheLaterIsCarriedOut) {
  g_logic_mode = MODE_COVER_GROUPS;
  LoopThread loop;
  ASSERT_TRUE(loop.park());
  g_request = REQ_END_GROUP_EDIT;
  g_request = REQ_SINGLES;
  loop.resume();
  EXPECT_EQ(loop.join(), VL_SINGLES);
  EXPECT_EQ(g_logic_mode, MODE_COVER_GROUPS);  // the first request was replaced
  EXPECT_EQ(g_request, 0);
  EXPECT_TRUE(gui_record_snapshot().cursors.empty());
}

TEST_F(ViewLoop, AKeyIsTakenInTheNextTurnAndTheReloadComesBeforeCommandAndRequest) {
  LoopThread loop;
  ASSERT_TRUE(loop.park());
  g_key = 'k';
  loop.resume();
  EXPECT_TRUE(wait_until([] { return g_key == 0; }));

  ASSERT_TRUE(loop.park());
  g_request = REQ_SINGLES;
  g_command = CMD_PASTE_GRID;
  post_reload(3, LOAD_PFILE);
  loop.resume();
  EXPECT_EQ(loop.join(), VL_RELOAD);
  EXPECT_EQ(g_command, CMD_PASTE_GRID);
  EXPECT_EQ(g_request, REQ_SINGLES);
  EXPECT_EQ(g_stop, 1);  // the loop runs with the engine idle
}

TEST_F(ViewLoop, AReloadPostedDuringALongOperationIsHonouredWhenItEnds) {
  load_digits(kPuzzle);
  // The GUI posts the reload while the backtracking runs (from its log line).
  std::atomic<int> stop_seen{-1};
  gui_record().on_log = [&](const std::string& text, int) {
    if (text.rfind("Backtrack, Save", 0) == 0) {
      stop_seen = g_stop;
      post_reload(2, LOAD_PFILE);
    }
  };
  LoopThread loop;
  ASSERT_TRUE(loop.park());
  g_command = CMD_BACKTRACK_SAVE;
  loop.resume();
  EXPECT_EQ(loop.join(), VL_RELOAD);
  {
    std::lock_guard<std::mutex> lock(gui_record_mutex());
    gui_record().on_log = nullptr;
  }
  EXPECT_EQ(stop_seen, 0);
  EXPECT_EQ(g_command, 0);
  EXPECT_EQ(g_solution_count, 1);
}

TEST_F(ViewLoop, TheCanvasIsClearedForTheOuterLoopOnlyOnce) {
  LoopThread loop;
  ASSERT_TRUE(loop.park());
  g_request = REQ_NEW_PUZZLE;
  loop.resume();
  EXPECT_EQ(loop.join(), VL_NEW_PUZZLE);
  EXPECT_EQ(g_clear_on_return, 0);
}

// ---- The frame ----------------------------------------------------------------------------

int canvas_px(int x, int y) {
  const uint8_t* p = g_main_canvas + (y * CANVAS_W + x) * 3;
  return p[0] | (p[1] << 8) | (p[2] << 16);
}

// Pixels of a colour inside a canvas rectangle.
int count_in(int colour, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y <= y1; y++)
    for (int x = x0; x <= x1; x++) n += canvas_px(x, y) == colour;
  return n;
}

void load_built_fonts() {
  std::snprintf(g_home_dir, sizeof g_home_dir, "%s", VOREL_HOME_DIR);
  loadfont();
  g_home_dir[0] = 0;
}

// The view window of the fixture's layout starts at canvas (184, 35).
constexpr int kWindowX = 184, kWindowY = 35;

TEST_F(ViewLoop, AFrameDrawsTheBoardAndHandsItToTheGui) {
  set_geometry();
  make_palette();
  load_built_fonts();
  g_background = 0xecead8;
  // The value of the centre cell: the painter draws it into the board canvas
  // in its solid ink, which shows through the board plane around the centre
  // of the canvas.
  g_cube[cand_index(4, 4, 6)] = CUBE_VALUE;
  g_blink_used = 1;  // the last frame drew blinking marks, this one does not
  ViewTrackers t;
  view_loop_enter(VIEW_INTERACTIVE, t);
  view_frame(VIEW_INTERACTIVE, t);
  EXPECT_EQ(g_blink_used, 0);
  const auto board_px = [](int x, int y) {
    const uint8_t* p = g_board_canvas + (y * 505 + x) * 3;
    return p[0] | (p[1] << 8) | (p[2] << 16);
  };
  int in_board = 0;
  for (int y = 224; y < 280; y++)
    for (int x = 224; x < 280; x++) in_board += board_px(x, y) == 0x606063;
  EXPECT_GT(in_board, 30);
  EXPECT_EQ(count_in(0x606063, CANVAS_CX - 28, CANVAS_CY - 28, CANVAS_CX + 27, CANVAS_CY + 27), in_board);
  EXPECT_EQ(canvas_px(624 - 252 - 1, 400), 0x808080);  // the bevel around the flat board
  EXPECT_EQ(canvas_px(200, 100), 0xecead8);
  EXPECT_EQ(g_draw_buf, g_main_canvas);
  const GuiRecorder r = gui_record_snapshot();
  EXPECT_EQ(r.view_images, 1);
  ASSERT_EQ(r.view_image.size(), sizeof g_view_image);
  const uint8_t* p = &r.view_image[((100 - kWindowY) * VIEW_IMAGE_W + 200 - kWindowX) * 3];
  EXPECT_EQ(p[0], 0xec);
  EXPECT_EQ(p[1], 0xea);
  EXPECT_EQ(p[2], 0xd8);
  // No cross-hair in 2D.
  EXPECT_NE(canvas_px(CANVAS_CX, CANVAS_CY - 8), 0x000003);
}

TEST_F(ViewLoop, The3DFrameHasItsCrossHairOnlyInTheInteractiveLoop) {
  set_geometry();
  for (int mode : {VIEW_INTERACTIVE, VIEW_ONE_FRAME}) {
    g_view_flags = 4;
    g_view_flags_req = 4;
    g_last_view_flags = -1;
    g_view_rx = -1.225f;
    g_view_ry = -0.5f;
    g_cross_x = CANVAS_CX;
    g_cross_y = CANVAS_CY;
    ViewTrackers t;
    view_loop_enter(mode, t);
    ASSERT_EQ(g_view3d, 1);
    view_frame(mode, t);
    const bool cross = mode == VIEW_INTERACTIVE;
    EXPECT_EQ(canvas_px(CANVAS_CX - 8, CANVAS_CY) == 0x000000, cross) << mode;
    EXPECT_EQ(canvas_px(CANVAS_CX, CANVAS_CY - 8) == 0x000003, cross) << mode;
    EXPECT_EQ(canvas_px(CANVAS_CX, CANVAS_CY + 8) == 0x000003, cross) << mode;
    // The tilted view is seen through its angles.
    RotMatrix want;
    rot_matrix(want, -1.225f, -0.5f, 0);
    for (int i = 0; i < 9; i++) EXPECT_FLOAT_EQ(g_view_matrix.m[i], want.m[i]) << i;
  }
  // While the mouse turns the view there is no cross-hair.
  g_mouse_rotation = 1;
  g_mouse_x = 300;
  g_mouse_y = 300;
  ViewTrackers t;
  view_loop_enter(VIEW_INTERACTIVE, t);
  view_frame(VIEW_INTERACTIVE, t);
  view_frame(VIEW_INTERACTIVE, t);
  EXPECT_NE(canvas_px(CANVAS_CX, CANVAS_CY - 8), 0x000003);
}

TEST_F(ViewLoop, TheMouseTurnsTheViewOrMovesTheLightInAFrame) {
  set_geometry();
  g_view_flags = 4;
  g_view_flags_req = 4;
  g_view_rx = -1.0f;
  g_view_ry = -0.5f;
  ViewTrackers t;
  view_loop_enter(VIEW_INTERACTIVE, t);
  view_frame(VIEW_INTERACTIVE, t);  // the flags are taken in
  // The fixture's panel shows the canvas centre at (451, 460).
  g_mouse_rotation = 1;
  g_mouse_x = 451 - 50;
  g_mouse_y = 460 + 30;
  view_frame(VIEW_INTERACTIVE, t);
  const float s = 1.0f / (504.0f * (1.0f / 9.0f) * 3.14159265f);
  EXPECT_FLOAT_EQ(g_view_ry, 50 * s);
  EXPECT_FLOAT_EQ(g_view_rx, 30 * s);
  RotMatrix want;
  rot_matrix(want, 30 * s, 50 * s, 0);
  EXPECT_FLOAT_EQ(g_view_matrix.m[2], want.m[2]);
  EXPECT_FLOAT_EQ(g_view_matrix.m[5], want.m[5]);
  // Alt and Control with the shading option move the light instead.
  g_mouse_rotation = 0;
  g_view_options = 0x4;
  g_modifiers = MOD_ALT | MOD_CONTROL;
  g_mouse_x = 451 - 20;
  g_mouse_y = 460;
  view_frame(VIEW_INTERACTIVE, t);
  EXPECT_FLOAT_EQ(g_light_dir[1], 20 * s);
  EXPECT_FLOAT_EQ(g_view_ry, 50 * s);
  g_view_options = 0;
}

TEST_F(ViewLoop, AViewThatWentFlatIsNotSeenThroughTheOldRotation) {
  rot_matrix(g_view_matrix, -1.0f, 0.7f, 0);  // a 3D view shown before
  g_view_rx = 0.01f;  // the next puzzle lies flat
  g_view_ry = 0.0f;
  g_last_view_flags = 5;
  ViewTrackers t;
  view_loop_enter(VIEW_INTERACTIVE, t);
  EXPECT_EQ(g_view3d, 0);
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int i = 0; i < 9; i++) EXPECT_FLOAT_EQ(g_view_matrix.m[i], identity[i]) << i;
}

void chain_text_at(int mode, const char* text) {
  g_chain_mode = mode;
  std::snprintf(g_chain_text, sizeof g_chain_text, "%s", text);
  g_path_text_x = 300;
  g_path_text_y = 600;
}

TEST_F(ViewLoop, TheOverlaysOfTheInteractiveFrame) {
  set_geometry();
  load_built_fonts();
  struct Case {
    const char* name;
    std::function<void()> setup;
    int mode;
    int ink;
    int x0, y0, x1, y1;  // where the ink must be
    bool drawn;
  } cases[] = {
      {"the pick prompt", [] { g_select_mode = 1; }, VIEW_INTERACTIVE, 0xcc2203, 750, 539, 860, 547, true},
      {"no pick prompt in a single frame", [] { g_select_mode = 1; }, VIEW_ONE_FRAME, 0xcc2203, 750, 539, 860, 547,
       false},
      {"the region prompt", [] { g_region_mode = 1; }, VIEW_INTERACTIVE, 0xcc2203, 750, 499, 990, 507, true},
      // From the first corner to the mouse's corner (0 + 93, 0 + 104).
      {"the rubber band",
       [] {
         g_region_mode = 1;
         g_region_x0 = 40;
         g_region_y0 = 50;
       },
       VIEW_INTERACTIVE, 0x505050, 40, 50, 93, 50, true},
      {"the rubber band's far edge",
       [] {
         g_region_mode = 1;
         g_region_x0 = 40;
         g_region_y0 = 50;
       },
       VIEW_INTERACTIVE, 0x505050, 93, 51, 93, 104, true},
      {"no rubber band in a single frame",
       [] {
         g_region_mode = 1;
         g_region_x0 = 40;
         g_region_y0 = 50;
       },
       VIEW_ONE_FRAME, 0x505050, 40, 50, 93, 104, false},
      {"the solution digits",
       [] {
         g_defs.settings = PREF_SHOW_SOLUTION;
         g_solution_count = 1;
         for (int i = 0; i < 81; i++) g_solution[i] = static_cast<uint8_t>(1 + i % 9);
         g_legend_x = 100;
       },
       VIEW_INTERACTIVE, 0x404040, 90, 750, 170, 830, true},
      {"no solution digits while none is known",
       [] {
         g_defs.settings = PREF_SHOW_SOLUTION;
         g_solution_count = 0;
         g_legend_x = 100;
       },
       VIEW_INTERACTIVE, 0x404040, 90, 750, 170, 830, false},
      {"no solution digits in the compact layout",
       [] {
         g_defs.settings = PREF_SHOW_SOLUTION | PREF_COMPACT;
         g_solution_count = 1;
         g_legend_x = 100;
       },
       VIEW_INTERACTIVE, 0x404040, 90, 750, 170, 830, false},
      // Columns at 10 + 252 - 60 + 56 i + 45 on row 200, rows at x 200 on 246 + 56 i.
      {"the axis numbers", [] { g_defs.settings = PREF_SHOW_AXIS; }, VIEW_ONE_FRAME, 0xb0b0b0, 247, 200, 255, 215,
       true},
      {"the row numbers", [] { g_defs.settings = PREF_SHOW_AXIS; }, VIEW_ONE_FRAME, 0xb0b0b0, 200, 246, 208, 261,
       true},
      {"no axis numbers in 3D",
       [] {
         g_defs.settings = PREF_SHOW_AXIS;
         g_view_flags = 4;
         g_view_flags_req = 4;
         g_view_rx = -1.0f;
       },
       VIEW_ONE_FRAME, 0xb0b0b0, 247, 200, 255, 215, false},
      // The chain recorder's text under the board at (300, 600), lines 18 apart.
      {"the chain text's links", [] { chain_text_at(1, "(4)r5c3=(4)r5c7"); }, VIEW_INTERACTIVE, 0xb00003, 300, 600,
       520, 615, true},
      {"the chain text's nodes", [] { chain_text_at(1, "(4)r5c3=(4)r5c7"); }, VIEW_INTERACTIVE, 0x000003, 300, 600,
       520, 615, true},
      {"the chain text's second line", [] { chain_text_at(1, std::string(150, 'r').c_str()); }, VIEW_INTERACTIVE,
       0x000003, 300, 618, 1000, 633, true},
      {"one line for a short chain", [] { chain_text_at(1, "(4)r5c3=(4)r5c7"); }, VIEW_INTERACTIVE, 0x000003, 300,
       618, 1000, 633, false},
      {"no chain text in a single frame", [] { chain_text_at(1, "(4)r5c3=(4)r5c7"); }, VIEW_ONE_FRAME, 0xb00003, 300,
       600, 520, 615, false},
      {"no chain text while the recorder is off", [] { chain_text_at(0, "(4)r5c3=(4)r5c7"); }, VIEW_INTERACTIVE,
       0xb00003, 300, 600, 520, 615, false},
  };
  for (const Case& c : cases) {
    prepare();
    g_defs.settings = 0;
    c.setup();
    ViewTrackers t;
    view_loop_enter(c.mode, t);
    view_frame(c.mode, t);
    EXPECT_EQ(count_in(c.ink, c.x0, c.y0, c.x1, c.y1) > 0, c.drawn) << c.name;
  }
  g_defs.settings = 0;
  g_solution_count = 0;
  chain_text_at(0, "");
}

TEST_F(ViewLoop, TheSegmentBarLiesBelowTheBoard) {
  set_geometry();
  progress_bar_on(2, 7);  // segments 72 wide, the bar 505
  progress_bar_set(2);    // three filled
  ViewTrackers t;
  view_loop_enter(VIEW_ONE_FRAME, t);
  view_frame(VIEW_ONE_FRAME, t);
  // 270 below the centre; the first segment from -252 to -180.
  EXPECT_EQ(canvas_px(CANVAS_CX - 216, CANVAS_CY + 270), g_digit_colours[2]);
  EXPECT_EQ(canvas_px(CANVAS_CX - 72, CANVAS_CY + 270), g_digit_colours[2]);
  EXPECT_EQ(canvas_px(CANVAS_CX + 144, CANVAS_CY + 270), 0xa0a0a0);  // the empty frame
  EXPECT_EQ(canvas_px(CANVAS_CX + 144, CANVAS_CY + 270 + 9), 0xecead8);
  // The filled boxes are 6 high in the flat view (half-size 3: rows 267 to
  // 273 below the centre, their edges darker), the frame two more (266 to
  // 274).
  const auto rows_not = [](int x, int colour) {
    int n = 0;
    for (int y = CANVAS_CY + 256; y < CANVAS_CY + 300; y++) n += canvas_px(x, y) != colour;
    return n;
  };
  const auto rows_of = [](int x, int colour) {
    int n = 0;
    for (int y = CANVAS_CY + 256; y < CANVAS_CY + 300; y++) n += canvas_px(x, y) == colour;
    return n;
  };
  EXPECT_EQ(rows_not(CANVAS_CX + 144, 0xecead8), 9);
  EXPECT_NE(canvas_px(CANVAS_CX + 144, CANVAS_CY + 266), 0xecead8);
  EXPECT_NE(canvas_px(CANVAS_CX + 144, CANVAS_CY + 274), 0xecead8);
  EXPECT_EQ(rows_not(CANVAS_CX - 216, 0xecead8), 9);
  EXPECT_EQ(rows_of(CANVAS_CX - 216, g_digit_colours[2]), 5);
  EXPECT_EQ(canvas_px(CANVAS_CX - 216, CANVAS_CY + 268), g_digit_colours[2]);
  EXPECT_EQ(canvas_px(CANVAS_CX - 216, CANVAS_CY + 272), g_digit_colours[2]);
  progress_bar_off();
  clear_canvas(g_main_canvas, g_zbuffer, 0);
  view_frame(VIEW_ONE_FRAME, t);
  EXPECT_EQ(canvas_px(CANVAS_CX - 216, CANVAS_CY + 270), 0xecead8);
}

TEST_F(ViewLoop, TheKeyMailboxReachesTheKeyHandler) {
  g_stop = 0;
  g_key = 27;
  ViewTrackers t;
  EXPECT_EQ(view_loop_poll(t), VL_ESCAPE);
  EXPECT_EQ(g_stop, 1);
  EXPECT_EQ(g_key, 0);
  g_path_count = 3;
  g_cur_path = 2;
  g_key = KEY_RIGHT;
  EXPECT_EQ(view_loop_poll(t), 0);
  EXPECT_EQ(g_cur_path, 0);
}

TEST_F(ViewLoop, ReturningForTheOuterLoopLeavesABlankCanvasOnTheScreen) {
  set_geometry();
  g_background = 0x102030;
  g_clear_on_return = 1;
  g_view_flags = 4;
  g_view_flags_req = 4;
  g_view_rx = -1.0f;
  EXPECT_EQ(view_loop(VIEW_ONE_FRAME), 0);
  EXPECT_EQ(g_clear_on_return, 0);
  EXPECT_EQ(count_in(0x102030, 0, 0, CANVAS_W - 1, CANVAS_H - 1), CANVAS_W * CANVAS_H);
  const GuiRecorder r = gui_record_snapshot();
  EXPECT_EQ(r.view_images, 2);  // the frame, then the blank canvas
  for (size_t i = 0; i + 2 < r.view_image.size(); i += 3 * 997) {
    ASSERT_EQ(r.view_image[i], 0x10);
    ASSERT_EQ(r.view_image[i + 2], 0x30);
  }
  g_background = 0xecead8;
}

// ---- The engine thread with the real view loop, driven through the words ----------------

std::atomic<uint64_t> g_fake_ms{1000};
uint64_t fake_ms() { return g_fake_ms += 10; }

int rebuilds() { return count_calls(gui_record_snapshot(), "sync_menus(1)"); }

// Stores words the way a GUI handler does while the engine idles in its view
// loop: a request stored before the loop is entered would be dropped by the
// entry, so the test first parks the engine at one of its release points.
void store_while_idle(const std::function<void()>& store) {
  ASSERT_TRUE(park_engine_idle());
  store();
  resume_engine();
}

TEST_F(ViewLoop, TheEngineThreadAnswersTheProtocolWordsAndQuits) {
  platform::set_ms_source(fake_ms);  // no 400 real ms of calibration
  load_digits(kPuzzle);
  g_puzzle_count = 0;
  g_puzzle_index = 0;
  g_stop = 0;
  ASSERT_EQ(start_engine(0), 0);
  ASSERT_TRUE(wait_until([] { return rebuilds() >= 1; }));
  // Idle in the view loop; the first frame's path evaluation may still hold
  // the word at 0 for a moment after the rebuild.
  EXPECT_TRUE(wait_until([] { return g_stop == 1; }));

  // Leaving the cover-group mode.
  int before = 0;
  store_while_idle([&] {
    before = rebuilds();
    g_logic_mode = MODE_COVER_GROUPS | MODE_AUTO;
    g_request = REQ_END_GROUP_EDIT;
  });
  EXPECT_TRUE(wait_until([&] { return rebuilds() > before; }));
  EXPECT_EQ(g_logic_mode, MODE_TRUTHS | MODE_AUTO);

  // The pick mode: started by a command; a pick rebuilds and stays in it.
  store_while_idle([] { g_command = CMD_TOGGLE_ASSUMES; });
  EXPECT_TRUE(wait_until([] { return g_select_mode == 1; }));
  store_while_idle([&] {
    before = rebuilds();
    g_select_mode = 2;
  });
  EXPECT_TRUE(wait_until([&] { return rebuilds() > before && g_select_mode == 1; }));
  EXPECT_EQ(g_command, 0);

  // A key is taken.
  store_while_idle([] { g_key = 'k'; });
  EXPECT_TRUE(wait_until([] { return g_key == 0; }));

  // Singles once, and a reload, which needs no parking: the flag stays until
  // the load clears it.
  store_while_idle([&] {
    before = rebuilds();
    g_request = REQ_SINGLES;
  });
  EXPECT_TRUE(wait_until([&] { return rebuilds() > before; }));
  const int restores = gui_record_snapshot().count_logged("Restore puzzle no.\n");
  post_reload(5, LOAD_PFILE);
  EXPECT_TRUE(wait_until([&] { return gui_record_snapshot().count_logged("Restore puzzle no.\n") > restores; }));
  EXPECT_TRUE(wait_until([] { return g_stop == 1; }));

  // Closing raises the quit flag: the view loop and the engine leave at once,
  // not at the end of the close's wait.
  const auto t0 = Clock::now();
  EXPECT_TRUE(close_engine(TEST_WAIT_MS));
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count(), TEST_WAIT_MS / 2);
  EXPECT_EQ(g_engine_running, 0);
  EXPECT_FALSE(gui_record_snapshot().called("close_main_window()"));
  platform::set_ms_source(nullptr);
}

TEST_F(ViewLoop, TheBatchLoopRunsUntilTheEngineIsClosed) {
  platform::set_ms_source(fake_ms);
  g_puzzle_count = 0;
  g_stop = 0;
  ASSERT_EQ(start_engine(0), 0);
  ASSERT_TRUE(wait_until([] { return rebuilds() >= 1; }));
  store_while_idle([] { g_request = REQ_BATCH; });
  ASSERT_TRUE(wait_until([] { return g_batch_mode == 1; }));
  // Four passes, each of which makes and solves a puzzle.
  EXPECT_TRUE(wait_until([] { return count_calls(gui_record_snapshot(), "solver_window_ready()") > 3; }));
  EXPECT_TRUE(close_engine(TEST_WAIT_MS));
  EXPECT_EQ(g_engine_running, 0);
  platform::set_ms_source(nullptr);
}

}  // namespace
