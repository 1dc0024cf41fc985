/*
 * Tests of the view layer: handing canvas pixels to the GUI, view keys, stepping through puzzles,
 * paths and cover groups, turning the view by mouse, and choosing canvases and image regions. The
 * code under test works on global state, so a test sets globals, calls one function, then reads
 * back globals, pixel buffers and the calls that the GUI recorder noted. Those globals outlive a
 * case, which is why tests that loop over cases mostly put the fixture's starting point back
 * first. One test runs a second thread in the role of the GUI, to check how the model lock and the
 * pending flag work together during a board hand-over.
 */
#include "engine/view/view_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "engine/gui_api.h"
#include "engine/model/cover_groups.h"
#include "engine/model/cover_logic.h"
#include "engine/model/grid.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/view/board.h"
#include "engine/view/mouse.h"
#include "engine/view/palette.h"
#include "engine/view/path_display.h"
#include "engine/view/raster.h"
#include "engine/view/view_loop.h"
#include "platform/model_lock.h"
#include "support/gui_recorder.h"
#include "tests/engine/engine_fixture.h"

namespace {

// Writes a 0xRRGGBB colour low byte first, so the canvas holds blue, green, red. The images handed
// to the GUI hold red, green, blue, and the tests depend on that difference. There is no bounds
// check: x and y must lie on the canvas.
void put(int x, int y, int colour) {
  uint8_t* p = g_main_canvas + (y * CANVAS_W + x) * 3;
  p[0] = static_cast<uint8_t>(colour);
  p[1] = static_cast<uint8_t>(colour >> 8);
  p[2] = static_cast<uint8_t>(colour >> 16);
}
// Reads back the value put() stored. It undoes the canvas byte order, so its result compares
// directly with image_at(), which undoes the opposite order of the image.
int canvas_at(int x, int y) {
  const uint8_t* p = g_main_canvas + (y * CANVAS_W + x) * 3;
  return p[0] | (p[1] << 8) | (p[2] << 16);
}
// A pixel of the view image as 0xRRGGBB.
int image_at(const uint8_t* image, int k, int r) {
  const uint8_t* p = image + r * VIEW_IMAGE_STRIDE + k * 3;
  return (p[0] << 16) | (p[1] << 8) | p[2];
}

// Compares whole strings, arguments included: "end_cover_group_edit(0x800)" does not count a call
// made with 0x1000.
int count_calls(const std::string& call) {
  const auto& c = gui_record().calls;
  return static_cast<int>(std::count(c.begin(), c.end(), call));
}

// Board 504, display at (10, 20), view window offsets (3, 4): the view window
// starts at canvas (184, 35); the panel shows the canvas centre at (451, 460).
class ViewControl : public EngineTest {
 protected:
  // Image pixel (k, r) is canvas pixel (X0 + k, Y0 + r). The start moves one for one with
  // g_view_left, so an offset of 500 instead of 3 gives column 184 + 497 = 681.
  static constexpr int X0 = 184, Y0 = 35;

  void SetUp() override {
    EngineTest::SetUp();
    prepare();
  }
  // The fixture's own starting point; a test that draws several cases puts
  // it back before each of them.
  void prepare() {
    gui_record().clear();
    // The cell size goes in before set_geometry() runs. The pixel positions in these tests hold
    // for this size alone, which gives a board 505 pixels wide.
    g_cell_size = 14;
    set_geometry();
    g_display_x = 10;
    g_display_y = 20;
    g_view_left = 3;
    g_view_top = 4;
    g_view3d = 0;
    // Bit 0 is set here and keeps the board flat however far it is tilted. The rotation test uses
    // 4 instead where a drag has to reach 3D.
    g_view_flags = 5;
    g_view_rx = g_view_ry = g_view_rz = 0.0f;
    g_tilt_sq = 0.0f;
    g_tilt_3d = 0;
    g_mouse_sensitivity = 1.0f;
    g_light_dir[0] = g_light_dir[1] = g_light_dir[2] = 0.0f;
    // With an export active, present_view() writes the filtered flat frame back into the canvas,
    // which would upset tests that expect their canvas pixels unchanged.
    g_export_active = 0;
    g_redraw = 0;
    g_stop = 0;
    g_select_mode = 0;
    g_modifiers = 0;
    g_logic_mode = MODE_TRUTHS;
    g_view_extra_bits = 0;
    g_perm_count = 0;
    g_perm_shown = 0;
    g_cover_group = 0;
    g_cover_group_count = 0;
    g_path_count = 0;
    g_cur_path = 0;
    g_chain_ramp = 0;
    g_reload = 0;
    g_board_pending = 0;
    g_mouse_buttons = 0;
    g_key = 0;
    // The grey background counts in the contrast tests: pixels a test does not set enter the
    // filter as neighbours of value 0x40.
    clear_canvas(g_main_canvas, g_zbuffer, 0x404040);
  }
};

// ---- Presentation ------------------------------------------------------------------

TEST_F(ViewControl, TheViewWindowIsHandedOverAsRedGreenBlue) {
  g_view3d = 1;  // a plain copy
  for (int y = 0; y < CANVAS_H; y++)
    for (int x = 0; x < CANVAS_W; x++) put(x, y, ((x & 0xff) << 16) | ((y & 0xff) << 8) | ((x + y) & 0xff));
  present_view();
  EXPECT_EQ(sizeof g_view_image, 839u * 669u * 3u);
  // The four corners and one inner point of the 839 by 669 image. A wrong row stride would show in
  // the last row first, where its error has added up 668 times.
  for (auto [k, r] : {std::pair{0, 0}, {838, 0}, {0, 668}, {838, 668}, {400, 300}}) {
    const int x = X0 + k, y = Y0 + r;
    EXPECT_EQ(image_at(g_view_image, k, r), canvas_at(x, y)) << k << " " << r;
    // Bytes in the order red, green, blue.
    EXPECT_EQ(g_view_image[r * 2517 + k * 3], x & 0xff) << k << " " << r;
  }
  // The GUI got the image once, as a copy of what it was handed.
  EXPECT_EQ(gui_record().view_images, 1);
  EXPECT_EQ(count_calls("draw_view_image()"), 1);
  ASSERT_EQ(gui_record().view_image.size(), sizeof g_view_image);
  EXPECT_EQ(std::memcmp(gui_record().view_image.data(), g_view_image, sizeof g_view_image), 0);
  g_view_image[0] ^= 0xff;  // the next frame's image does not change the copy
  EXPECT_NE(gui_record().view_image[0], g_view_image[0]);

  // A window that reaches past the canvas shows black there.
  g_view_left = 500;  // starts at canvas column 681
  present_view();
  // The canvas is 1250 wide. Starting at column 681, image column 568 takes the last canvas
  // column, 681 + 568 = 1249, and column 569 is the first with nothing behind it.
  EXPECT_EQ(image_at(g_view_image, 568, 10), canvas_at(1249, Y0 + 10));
  EXPECT_EQ(image_at(g_view_image, 569, 10), 0);
  EXPECT_EQ(image_at(g_view_image, 838, 668), 0);
}

// The wanted values fit a gain of 1 + 0.2 * (own - mean) / own, where mean is the average of the
// eight neighbours, held at 0.5 from below. For 0xc0 among 0x40 that is 1 + 0.2 * (192 - 64) / 192
// = 1.133, and 192 * 1.133 = 217.6 is cut to 217, which is 0xd9.
TEST_F(ViewControl, TheFlatViewGetsALocalContrast) {
  // A pixel at image position (100, 100) among eight equal neighbours.
  struct Case {
    int own, around;
    bool in_3d;
    int want;
  } cases[] = {
      {0x808080, 0x808080, false, 0x808080},  // uniform: gain exactly 1
      {0xc0c0c0, 0x404040, false, 0xd9d9d9},  // brighter: gain 1 + 0.2 * 2/3
      {0x282828, 0x8c8c8c, false, 0x141414},  // neighbours 3.5 times brighter: 0.5
      {0x101010, 0xc0c0c0, false, 0x080808},  // far darker: held at 0.5
      {0xf0f0f0, 0x000000, false, 0xffffff},  // gain 1.2, held at 255
      {0x000000, 0xffffff, false, 0x000000},  // black stays black
      {0xc0c0c0, 0x404040, true, 0xc0c0c0},   // 3D: plain
  };
  for (const Case& c : cases) {
    prepare();
    g_view3d = c.in_3d ? 1 : 0;
    const int x = X0 + 100, y = Y0 + 100;
    // The loop fills the centre too, so the pixel's own colour has to be written after it.
    for (int dy = -1; dy <= 1; dy++)
      for (int dx = -1; dx <= 1; dx++) put(x + dx, y + dy, c.around);
    put(x, y, c.own);
    present_view();
    EXPECT_EQ(image_at(g_view_image, 100, 100), c.want) << std::hex << c.own << " " << c.around;
    EXPECT_EQ(canvas_at(x, y), c.own);  // the canvas keeps its pixels
  }
  // Image row 0 is copied plain.
  prepare();
  put(X0 + 5, Y0, 0xc0c0c0);
  present_view();
  EXPECT_EQ(image_at(g_view_image, 5, 0), 0xc0c0c0);
  // This pixel has value 64, with seven neighbours of 64 and the bright one of 192 above it. Their
  // mean is 640 / 8 = 80, the gain 1 - 0.2 * 16 / 64 = 0.95, and 60.8 is cut to 60, which is 0x3c.
  EXPECT_EQ(image_at(g_view_image, 5, 1), 0x3c3c3c);  // its neighbour below sees it
}

TEST_F(ViewControl, AnExportSavesTheFilteredFlatFrame) {
  // Draws a bright line one pixel high on the grey background. An export changes the canvas, so
  // the scene has to be drawn again before the next frame is compared.
  auto scene = [] {
    clear_canvas(g_main_canvas, nullptr, 0x404040);
    for (int k = 0; k < 40; k++) put(X0 + 100 + k, Y0 + 100, 0xc0c0c0);
  };
  scene();
  present_view();
  // Keeps the frame shown without an export, because the next present_view() overwrites
  // g_view_image. The exported frame must match it byte for byte. Filtering in place would fail
  // here, since later pixels would read neighbours that were already filtered.
  std::vector<uint8_t> screen(g_view_image, g_view_image + sizeof g_view_image);
  scene();
  g_export_active = 1;
  present_view();
  // Each pixel was filtered from the unfiltered canvas, then written back.
  EXPECT_EQ(std::memcmp(screen.data(), g_view_image, screen.size()), 0);
  // Covers the 40 bright pixels at columns 100 to 139 with one background pixel on either side, in
  // the line's own row and in the row below, since the filter changes the surroundings of the line
  // as well.
  for (int k = 0; k < 42; k++) {
    EXPECT_EQ(canvas_at(X0 + 99 + k, Y0 + 100), image_at(g_view_image, 99 + k, 100)) << k;
    EXPECT_EQ(canvas_at(X0 + 99 + k, Y0 + 101), image_at(g_view_image, 99 + k, 101)) << k;
  }
  // Makes sure the comparison above means something. Inside the line the neighbours' mean is (2 *
  // 192 + 6 * 64) / 8 = 96, so the gain is 1.1 and the pixel must differ from what was drawn.
  EXPECT_NE(canvas_at(X0 + 120, Y0 + 100), 0xc0c0c0);
  // In 3D nothing goes back.
  scene();
  g_view3d = 1;
  present_view();
  EXPECT_EQ(canvas_at(X0 + 120, Y0 + 100), 0xc0c0c0);
}

TEST_F(ViewControl, TheBoardImageIsHandedOverWithTheBoardReadyCallback) {
  const int w = g_board_width;
  ASSERT_EQ(w, 505);
  // The index is spread over two channels, low byte in blue and next byte in red, with a constant
  // green. Swapped channels and shifted pixels both become visible that way.
  for (int i = 0; i < w * w; i++) {
    g_board_canvas[i * 3] = static_cast<uint8_t>(i);
    g_board_canvas[i * 3 + 1] = 0x11;
    g_board_canvas[i * 3 + 2] = static_cast<uint8_t>(i >> 8);
  }
  present_board();
  // Pixels 504 and 505 are the end of the first row and the start of the second. Checking both by
  // plain index shows that the rows follow each other without padding.
  for (int i : {0, 1, 504, 505, w * w - 1}) {
    EXPECT_EQ(g_board_image[i * 3], static_cast<uint8_t>(i >> 8)) << i;
    EXPECT_EQ(g_board_image[i * 3 + 1], 0x11) << i;
    EXPECT_EQ(g_board_image[i * 3 + 2], static_cast<uint8_t>(i)) << i;
  }
  // present_board() returns with the flag still set, because nothing in this test takes the board.
  // Waiting for the flag to clear is what present_board_wait() adds.
  EXPECT_EQ(g_board_pending, 1);
  ASSERT_EQ(gui_record().callbacks.size(), 1u);
  EXPECT_EQ(gui_record().callbacks[0], std::make_pair(int{CB_BOARD_READY}, 3));
}

// The engine thread presents a board and waits; the GUI thread can get the
// model lock meanwhile, and only its clearing of g_board_pending (and, when
// asked, the release of the mouse buttons) ends the wait.
TEST_F(ViewControl, TheBoardHandOverWaitsForTheGuiWithTheLockReleased) {
  for (int wait_buttons : {0, 1}) {
    g_mouse_buttons = wait_buttons ? MOUSE_LEFT : 0;
    // Starts at a value the flag does not take in this test, so a 1 read later must come from the
    // GUI thread after it got the lock.
    std::atomic<int> seen_pending{-1};
    std::atomic<bool> released{false};
    platform::set_engine_thread(true);
    // Taken before the GUI thread starts. That thread can then get the lock only when
    // present_board_wait() lets go of it, and seeing the flag at 1 shows that the board was
    // announced before the lock was released.
    platform::model_lock();
    std::thread gui([&] {
      while (!platform::model_try_lock()) std::this_thread::yield();
      seen_pending = g_board_pending.load(std::memory_order_acquire);
      platform::model_unlock();
      // Leaves time for a wait that ends too early to return. The released flag would then still
      // be false and the check after the call would fail.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (wait_buttons) {
        // In this round, clearing the flag is not enough: the left button is still down. The
        // released flag is set just before the button goes up, so a return based on the pending
        // flag alone is caught.
        g_board_pending.store(0, std::memory_order_release);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        released = true;
        g_mouse_buttons = 0;
      } else {
        // Set before the store that ends the wait. In the other order the engine thread could
        // return and read false although the wait was correct.
        released = true;
        g_board_pending.store(0, std::memory_order_release);
      }
    });
    present_board_wait(wait_buttons);
    EXPECT_TRUE(released) << wait_buttons;
    // The wait must take the lock again before it returns, since the caller goes on as its owner
    // and unlocks it itself.
    EXPECT_TRUE(platform::model_held()) << wait_buttons;
    platform::model_unlock();
    platform::set_engine_thread(false);
    // The thread uses this round's local variables by reference, so it has to finish before they
    // go out of scope.
    gui.join();
    EXPECT_EQ(seen_pending, 1) << wait_buttons;
    EXPECT_EQ(g_board_pending, 0);
  }
}

// ---- Keys ----------------------------------------------------------------------------

TEST_F(ViewControl, EveryKeyOfTheViewLoop) {
  struct Case {
    const char* name;
    std::function<void()> setup;
    int key;
    int result;
    std::function<bool()> effect;
  } cases[] = {
      {"right: next path in truth editing", [] { g_path_count = 5; g_cur_path = 4; }, KEY_RIGHT, 0,
       [] { return g_cur_path == 0 && g_redraw == 1; }},
      {"left: previous path in candidate editing",
       [] { g_logic_mode = MODE_CANDIDATES; g_path_count = 5; g_cur_path = 0; }, KEY_LEFT, 0,
       [] { return g_cur_path == 4 && g_redraw == 1; }},
      {"arrows leave the paths in the cover-group mode",
       [] { g_logic_mode = MODE_COVER_GROUPS; g_path_count = 5; g_cur_path = 2; }, KEY_RIGHT, 0,
       [] { return g_cur_path == 2; }},
      {"up: next permutation", [] { g_view_extra_bits = 0x20; g_perm_count = 3; g_perm_shown = 2; }, KEY_UP, 0,
       [] { return g_perm_shown == 0 && g_redraw == 1; }},
      {"down: previous permutation, not the cover group",
       [] {
         // Both lists could answer the key here. The permutation wraps from 0 back to 2 and the
         // cover group stays at 0, which shows which list comes first.
         g_logic_mode = MODE_COVER_GROUPS;
         g_cover_group_count = 2;
         g_view_extra_bits = 0x20;
         g_perm_count = 3;
       },
       KEY_DOWN, 0, [] { return g_perm_shown == 2 && g_cover_group == 0; }},
      {"up: previous cover group",
       [] { g_logic_mode = MODE_COVER_GROUPS; g_cover_group_count = 2; g_cover_group = 0; }, KEY_UP, 0,
       [] { return g_cover_group == 2 && g_redraw == 1; }},
      {"down: next cover group",
       [] { g_logic_mode = MODE_COVER_GROUPS; g_cover_group_count = 2; g_cover_group = 2; }, KEY_DOWN, 0,
       [] { return g_cover_group == 0; }},
      {"up without permutations or cover groups", [] { g_perm_count = 3; }, KEY_UP, 0,
       [] { return g_perm_shown == 0 && g_cover_group == 0; }},
      {"Esc ends the cover-group mode", [] { g_logic_mode = MODE_COVER_GROUPS; }, 27, 0,
       [] { return count_calls("end_cover_group_edit(0x1000)") == 1 && g_stop == 0; }},
      {"Enter edits the group", [] { g_logic_mode = MODE_COVER_GROUPS; }, 13, 0,
       [] { return count_calls("end_cover_group_edit(0x800)") == 1; }},
      {"Shift+Enter edits all groups",
       [] { g_logic_mode = MODE_COVER_GROUPS; g_modifiers = MOD_SHIFT; }, 10, 0,
       [] { return count_calls("end_cover_group_edit(0x2000)") == 1; }},
      {"a digit", [] {}, '5', 0, [] { return g_stop == 0 && gui_record().calls.empty(); }},
      {"Esc stops and ends the pick mode", [] { g_select_mode = 1; }, 27, VL_ESCAPE,
       [] {
         return g_stop == 1 && g_select_mode == 0 && g_redraw == 1 && gui_record().cursors.size() == 1 &&
                gui_record().cursors[0] == 0;
       }},
      {"Esc stops", [] {}, 27, VL_ESCAPE, [] { return g_stop == 1 && gui_record().cursors.empty(); }},
      {"A: 50 paths back", [] { g_path_count = 10; g_cur_path = 3; }, 'A', 0, [] { return g_cur_path == 3; }},
      {"A: 50 of 7 paths back", [] { g_path_count = 7; g_cur_path = 3; }, 'A', 0, [] { return g_cur_path == 2; }},
      {"S: 50 of 7 paths on", [] { g_path_count = 7; g_cur_path = 3; }, 'S', 0, [] { return g_cur_path == 4; }},
      {"S with no paths", [] { g_path_count = 0; g_cur_path = 0; }, 'S', 0, [] { return g_cur_path == 0; }},
      {"M: half sensitivity", [] {}, 'M', 0, [] { return g_mouse_sensitivity == 0.5f; }},
      {"M: full sensitivity again", [] { g_mouse_sensitivity = 0.5f; }, 'M', 0,
       [] { return g_mouse_sensitivity == 1.0f; }},
      {"R: chain colours on", [] {}, 'R', 0, [] { return g_chain_ramp == 1; }},
      {"R: chain colours off", [] { g_chain_ramp = 1; }, 'R', 0, [] { return g_chain_ramp == 0; }},
      {"another key", [] { g_path_count = 5; g_cur_path = 1; }, 'x', 0,
       [] { return g_cur_path == 1 && g_stop == 0 && g_redraw == 0; }},
  };
  for (const Case& c : cases) {
    // The starting point goes back before the setup runs, so a case names just the globals that
    // matter to it, and its effect is not mixed with that of the key before.
    prepare();
    c.setup();
    EXPECT_EQ(view_key(c.key), c.result) << c.name;
    EXPECT_TRUE(c.effect()) << c.name;
  }
}

// ---- Puzzles and paths ---------------------------------------------------------------------

TEST_F(ViewControl, PreviousAndNextPuzzleWrapAndPostAReload) {
  // Stepping wraps at both ends of the file. An index already outside counts as being past the
  // nearest end: 9 of 5 goes forward to 0, and -3 goes back to the last puzzle, 4.
  struct Case {
    int count, index, forward, want;
  } cases[] = {
      {5, 4, 1, 0}, {5, 2, 1, 3}, {5, 0, 0, 4}, {5, 3, 0, 2},
      {5, 9, 1, 0}, {5, -3, 0, 4},  // outside the file: back inside
      {0, 0, 1, 0}, {0, 0, 0, -1},  // an empty file: both outside, the load reports it
  };
  for (const Case& c : cases) {
    prepare();
    gui_record().clear();
    g_puzzle_count = c.count;
    g_puzzle_index = c.index;
    // Starts with a different kind than the one expected, so the check below shows that stepping
    // sets it.
    g_load_kind = LOAD_BACKUP;
    if (c.forward)
      go_next(1);
    else
      go_previous(1);
    EXPECT_EQ(g_reload_index, c.want) << c.count << " " << c.index << " " << c.forward;
    // Stepping only posts a request: the target goes into g_reload_index and the selection, while
    // the current index keeps naming the puzzle still on the grid.
    EXPECT_EQ(g_puzzle_index, c.index);  // until the load is done
    EXPECT_EQ(g_puzzle_sel, c.want);
    EXPECT_EQ(g_load_kind, LOAD_PFILE);
    EXPECT_EQ(g_reload.load(std::memory_order_acquire), 1);
    EXPECT_EQ(count_calls("refresh_puzzle_list(9)"), 1);
    // The view loop answers the reload.
    ViewTrackers t;
    EXPECT_EQ(view_loop_poll(t), VL_RELOAD);
  }
  // Puzzle 0 steps through the edit buffer instead.
  struct PathCase {
    // An argument of 0 moves between paths with the same wrapping but without a reload. With no
    // paths the index stays at 0, and a redraw is still asked for.
    int count, cur, forward, want;
  } paths[] = {{5, 4, 1, 0}, {5, 0, 0, 4}, {5, 2, 1, 3}, {0, 0, 0, 0}};
  for (const PathCase& c : paths) {
    prepare();
    g_path_count = c.count;
    g_cur_path = c.cur;
    if (c.forward)
      go_next(0);
    else
      go_previous(0);
    EXPECT_EQ(g_cur_path, c.want) << c.count << " " << c.cur;
    EXPECT_EQ(g_redraw, 1);
    EXPECT_EQ(g_reload, 0);
  }
}

TEST_F(ViewControl, CoverGroupsWrapAndTheOpacityStaysAWeight) {
  // Three groups give four positions, 0 to 3, because the count itself is a valid index. Going
  // back from 0 therefore lands on 3, and going on from there returns to 0.
  g_cover_group_count = 3;
  prev_cover_group();
  EXPECT_EQ(g_cover_group, 3);  // the entry of all groups
  next_cover_group();
  EXPECT_EQ(g_cover_group, 0);
  next_cover_group();
  EXPECT_EQ(g_cover_group, 1);
  EXPECT_EQ(g_redraw, 1);

  // A step is 0.05. From 0.96 it would reach 1.01 and is held at 1, yet from 0.98 the value stays
  // as it is; downwards, 0.03 goes to 0 and 0.02 stays.
  struct Case {
    float before;
    int up;
    float after;
  } cases[] = {{0.5f, 1, 0.55f}, {0.5f, 0, 0.45f}, {0.98f, 1, 0.98f}, {0.02f, 0, 0.02f},
               // a step never leaves 0..1
               {0.96f, 1, 1.0f}, {0.03f, 0, 0.0f}};
  for (const Case& c : cases) {
    g_opacity = c.before;
    opacity_step(c.up);
    EXPECT_NEAR(g_opacity, c.after, 1e-6) << c.before << " " << c.up;
  }
}

// The result is the set number with 0x8000 added, and 0 means not found. The extra bit is needed
// because 0 is itself a valid set number. The position counts from 0 over the members that are
// still open, so eliminated candidates do not take up a place.
TEST_F(ViewControl, FindPathSetNamesTheBaseSetThatHoldsTheCandidate) {
  for (int i = 0; i < NCANDS; i++) g_cube[i] = CUBE_OPEN;
  g_cube[cand_index(0, 0, 4)] = CUBE_ELIMINATED;
  // Both tables are built after the cube is filled, because the expected positions depend on the
  // elimination in r1c1.
  make_cand_recs();
  make_sets();
  const int row_set = 0 * 9 + 4;         // digit 5 in row 1: c2..c9 open
  const int cell_set = 162 + 0 * 9 + 5;  // r1c6: all nine open
  // The path does not hold its base sets itself: it names a start and a count in g_base_pool. The
  // order in that pool decides which set is reported when two hold the candidate.
  g_paths[0].base_index = PATH_LIST_INDEX;
  g_paths[0].base_count = 2;
  g_base_pool[PATH_LIST_INDEX] = static_cast<int16_t>(row_set);
  g_base_pool[PATH_LIST_INDEX + 1] = static_cast<int16_t>(cell_set);
  int pos = -1;
  EXPECT_EQ(find_path_set(0, cand_index(0, 3, 4), &pos), row_set | 0x8000);
  EXPECT_EQ(pos, 2);  // the third open member: c2, c3, c4
  // r1c6 digit 5 is in both: the first set of the list wins.
  EXPECT_EQ(find_path_set(0, cand_index(0, 5, 4), &pos), row_set | 0x8000);
  EXPECT_EQ(pos, 4);
  EXPECT_EQ(find_path_set(0, cand_index(0, 5, 7), &pos), cell_set | 0x8000);
  // Digit 8 is not in the row set of digit 5, so the search goes on to the cell set. All nine
  // candidates of r1c6 are open, so the position equals the digit index.
  EXPECT_EQ(pos, 7);
  EXPECT_EQ(find_path_set(0, cand_index(0, 0, 4), &pos), 0);  // eliminated
  EXPECT_EQ(find_path_set(0, cand_index(5, 5, 5), &pos), 0);
  // Path numbers just below and just above the valid range give "not found" too.
  EXPECT_EQ(find_path_set(-1, 0, &pos), 0);
  EXPECT_EQ(find_path_set(PATH_SLOTS, 0, &pos), 0);
}

// ---- Rotation ---------------------------------------------------------------------------

TEST_F(ViewControl, DraggingTurnsTheViewAndSwitchesBetween2DAnd3D) {
  // One radian per 504/9 * pi = 175.9 pixels.
  const float s = 1.0f / (504.0f * (1.0f / 9.0f) * 3.14159265f);
  // The angles come from the distance to the centre: ry = (451 - mx) * s and rx = (my - 460) * s.
  // The squared tilt picks the mode with a band between two limits: 0.0021 falls back to flat and
  // zeroes the angles, 0.0063 goes to 3D, and 0.0039 keeps whichever mode was on, so the view does
  // not flicker between the two near a limit.
  struct Case {
    const char* name;
    int mx, my;
    int flags;
    int view3d_before;
    float rx, ry;
    int view3d, tilt_3d;
  } cases[] = {
      {"the centre", 451, 460, 4, 1, 0, 0, 0, 0},
      {"a small tilt flattens", 443, 460, 4, 1, 0, 0, 0, 0},         // (8 s)^2 = 0.0021
      {"0.0039 keeps 2D with the angles", 440, 460, 4, 0, 0, 11 * s, 0, 0},
      {"0.0039 keeps 3D", 440, 460, 4, 1, 0, 11 * s, 1, 0},
      {"0.0063 goes 3D", 451, 474, 4, 0, 14 * s, 0, 1, 1},
      {"0.0063 with the flat board only", 451, 474, 5, 1, 14 * s, 0, 0, 1},
      {"left of the display: held at its edge", -300, 460, 4, 0, 0, 441 * s, 1, 1},
      {"right of it", 2000, 460, 4, 0, 0, (451 - (10 + 1008 - 120)) * s, 1, 1},
  };
  for (const Case& c : cases) {
    prepare();
    g_view_flags = c.flags;
    g_view3d = c.view3d_before;
    // The angles are set from the cursor position, not added to the old ones. Any part of this 0.7
    // left in the result would fail the checks.
    g_view_rx = g_view_ry = 0.7f;
    g_mouse_x = c.mx;
    g_mouse_y = c.my;
    drag_rotate(0);
    EXPECT_FLOAT_EQ(g_view_rx, c.rx) << c.name;
    EXPECT_FLOAT_EQ(g_view_ry, c.ry) << c.name;
    EXPECT_EQ(g_view3d, c.view3d) << c.name;
    EXPECT_EQ(g_tilt_3d, c.tilt_3d) << c.name;
    // In these cases drag_rotate() asks for a redraw only when the mode switches, not for a change
    // of angle.
    EXPECT_EQ(g_redraw, c.view3d != c.view3d_before ? 1 : 0) << c.name;
    // A flattened view reports zero angles although the cursor was off centre, so the squared tilt
    // is compared only where an angle remains.
    if (c.rx != 0 || c.ry != 0) {
      EXPECT_FLOAT_EQ(g_tilt_sq, c.rx * c.rx + c.ry * c.ry) << c.name;
    }
  }
  // Half the sensitivity turns twice as far.
  prepare();
  // The distance is divided by the sensitivity: 11 / 0.5 = 22 pixels' worth of turn.
  g_mouse_sensitivity = 0.5f;
  g_mouse_x = 440;
  g_mouse_y = 460;
  drag_rotate(0);
  EXPECT_FLOAT_EQ(g_view_ry, 22 * s);
  // The light: only its direction moves.
  prepare();
  g_view_rx = 0.3f;
  g_mouse_x = 441;
  g_mouse_y = 465;
  drag_rotate(1);
  // The same distances are used for the light: 451 - 441 = 10 across goes to entry 1, and 465 -
  // 460 = 5 down goes to entry 2.
  EXPECT_FLOAT_EQ(g_light_dir[1], 10 * s);
  EXPECT_FLOAT_EQ(g_light_dir[2], 5 * s);
  EXPECT_FLOAT_EQ(g_view_rx, 0.3f);
  EXPECT_EQ(g_redraw, 0);
}

// ---- Canvases and saved regions -----------------------------------------------------------

TEST_F(ViewControl, CanvasesAreClearedAndChosen) {
  g_zbuffer[17] = 5;
  // A null canvas or a null depth buffer is skipped, so either can be cleared alone. The first and
  // last entries are probed to show that a clear covers the whole buffer.
  clear_canvas(nullptr, g_zbuffer, 0x123456);
  EXPECT_EQ(g_zbuffer[17], Z_EMPTY);
  EXPECT_EQ(canvas_at(0, 0), 0x404040);
  g_zbuffer[ZBUF_SIZE - 1] = 5;
  clear_canvas(g_main_canvas, nullptr, 0x123456);
  EXPECT_EQ(canvas_at(0, 0), 0x123456);
  EXPECT_EQ(canvas_at(1249, 949), 0x123456);
  EXPECT_EQ(g_zbuffer[ZBUF_SIZE - 1], 5);

  // The drawing target, its row width and the board origin change together. The board canvas has
  // the board at its corner, while the main canvas places it by the display position.
  select_canvas(1);
  EXPECT_EQ(g_draw_buf, g_board_canvas);
  EXPECT_EQ(g_draw_width, 505);
  EXPECT_EQ(g_board_x, 0);
  EXPECT_EQ(g_board_y, 0);
  select_canvas(0);
  EXPECT_EQ(g_draw_buf, g_main_canvas);
  EXPECT_EQ(g_draw_width, CANVAS_W);
  EXPECT_EQ(g_board_x, 10 + 252 - 60);
  EXPECT_EQ(g_board_y, 20);
}

// The first argument picks the region: 1 the rubber band, 2 the board, 3 the board with a margin,
// 4 the last region used. The board is centred on the canvas, 373 + 252 = 625 and 223 + 252 = 475,
// and the margin is 4 pixels a side, which makes 504 + 8 = 512.
TEST_F(ViewControl, SavedImageRegionsAndTheLastRegion) {
  ImageRegion r;
  ASSERT_TRUE(view_image_region(2, &r));
  EXPECT_EQ(r.x0, 373);
  EXPECT_EQ(r.y0, 223);
  EXPECT_EQ(r.x1 - r.x0, 504);
  EXPECT_EQ(r.y1 - r.y0, 504);
  ASSERT_TRUE(view_image_region(3, &r));
  EXPECT_EQ(r.x0, 369);
  EXPECT_EQ(r.y0, 219);
  EXPECT_EQ(r.x1 - r.x0, 512);
  EXPECT_EQ(count_calls("update_region_menu()"), 0);
  EXPECT_FALSE(view_image_region(5, &r));

  // Nothing saved yet: the last region is empty and type 4 does nothing.
  EXPECT_FALSE(view_image_region(4, &r));
  EXPECT_EQ(count_calls("update_region_menu()"), 0);

  // A rubber band drawn up and to the left is put in order and kept.
  g_region_x0 = 300;
  g_region_y0 = 200;
  g_region_x1 = 100;
  g_region_y1 = 50;
  // The ordered corners go to three places: the returned region, the rubber band globals and
  // g_last_region. The menu is told once.
  ASSERT_TRUE(view_image_region(1, &r));
  EXPECT_EQ(r.x0, 100);
  EXPECT_EQ(r.y0, 50);
  EXPECT_EQ(r.x1, 300);
  EXPECT_EQ(r.y1, 200);
  EXPECT_EQ(g_region_x0, 100);
  EXPECT_EQ(g_region_y1, 200);
  EXPECT_EQ(g_last_region.x0, 100);
  EXPECT_EQ(g_last_region.y1, 200);
  EXPECT_EQ(count_calls("update_region_menu()"), 1);

  // The last region comes back into the rubber band.
  g_region_x0 = 0;
  g_region_y0 = 0;
  g_region_x1 = 0;
  g_region_y1 = 0;
  // Using the last region also refreshes the menu, hence a count of 2 below.
  ASSERT_TRUE(view_image_region(4, &r));
  EXPECT_EQ(g_region_x0, 100);
  EXPECT_EQ(g_region_x1, 300);
  EXPECT_EQ(r.x1 - r.x0, 200);
  EXPECT_EQ(r.y1 - r.y0, 150);
  EXPECT_EQ(count_calls("update_region_menu()"), 2);

  // Only canvas pixels are saved; the rectangle itself is kept as drawn.
  g_region_x0 = -20;
  g_region_y0 = 900;
  g_region_x1 = 40;
  g_region_y1 = 1000;
  // The end coordinates are exclusive, so clipping to the canvas gives 950 rather than 949.
  // g_last_region keeps the corners from before the clipping.
  ASSERT_TRUE(view_image_region(1, &r));
  EXPECT_EQ(r.x0, 0);
  EXPECT_EQ(r.x1, 40);
  EXPECT_EQ(r.y0, 900);
  EXPECT_EQ(r.y1, 950);
  EXPECT_EQ(g_last_region.x0, -20);
  EXPECT_EQ(g_last_region.y1, 1000);
  // A region wholly off the canvas has nothing to save.
  g_region_x0 = 1300;
  g_region_x1 = 1400;
  // The rows still overlap the canvas, but columns 1300 to 1400 start beyond its width of 1250, so
  // the clipped width is empty and the call refuses.
  EXPECT_FALSE(view_image_region(1, &r));
}

}  // namespace
