// The candidate editing mode: its hit test and keys, its surroundings, the
// board it draws, and the mode run on the engine thread with a second thread
// that plays the display panel and a third that plays the user.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/gui_api.h"
#include "engine/model/bit_tables.h"
#include "engine/model/defs.h"
#include "engine/model/grid.h"
#include "engine/model/grid_eval.h"
#include "engine/model/hooks.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/record_clipboard.h"
#include "engine/model/undo.h"
#include "engine/view/board.h"
#include "engine/view/cand_edit.h"
#include "engine/view/engine_main.h"
#include "engine/view/fonts.h"
#include "engine/view/palette.h"
#include "engine/view/raster.h"
#include "engine/view/view_control.h"
#include "engine/view/view_loop.h"
#include "platform/clock.h"
#include "platform/engine_thread.h"
#include "support/gui_recorder.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/engine_waits.h"

namespace {

constexpr int kPitch = 56;  // cell size 14
const char* kPuzzle = "530070000600195000098000060800060003400803001700020006060000280000419005000080079";

// The flat board with its corner at panel (0, 0), cell size 14.
void board_at_panel_origin() {
  g_cell_size = 14;
  g_board_size = 504;
  g_display_x = 0;
  g_display_y = 0;
  g_view_left = 252 - 60;
  g_view_top = 252 - 60;
}

void point_at(int row, int col, int digit) {
  g_mouse_x = col * kPitch + (digit % 3) * 19 + 9;
  g_mouse_y = row * kPitch + (digit / 3) * 19 + 9;
}

void load_puzzle_cube() {
  for (int i = 0; i < 81; i++) SUD[i / 9][i % 9] = static_cast<uint8_t>(kPuzzle[i] - '0');
  digits_to_cube();
}

// ---- Helpers for the mode on the engine thread ------------------------------------------

std::atomic<uint64_t> g_fake_ms{1000};
uint64_t fake_ms() { return g_fake_ms += 50; }

// Runs f with the engine parked at a release point and returns its answer.
template <class F>
bool parked(F&& f) {
  if (!park_engine_idle()) return false;
  const bool answer = f();
  resume_engine();
  return answer;
}

// Waits until the model, looked at with the engine parked, satisfies pred.
template <class Pred>
bool wait_parked(Pred pred) {
  return wait_until([&] { return parked(pred); });
}

// Waits until the engine turns in its view loop: a turn that began after
// the call, past the loop's entry, which clears the command and request
// words. A word stored then is taken, once.
bool in_view_loop() {
  const uint32_t turns = g_view_turns;
  return wait_until([turns] { return g_view_turns != turns; });
}

int rebuilds() {
  const GuiRecorder r = gui_record_snapshot();
  return static_cast<int>(std::count(r.calls.begin(), r.calls.end(), "sync_menus(1)"));
}

// The display panel, as the GUI has it: the board image is copied where the
// engine hands it over, and the panel's own thread shows the copy and then
// clears the hand-over flag.
class Panel {
 public:
  Panel() {
    gui_record().on_callback = [this](int code, int) {
      if (code != CB_BOARD_READY) return;
      const int w = g_board_width;
      std::vector<uint8_t> image(g_board_image, g_board_image + w * w * 3);
      std::lock_guard<std::mutex> lock(m_);
      handed_.swap(image);
      events_++;
      cv_.notify_one();
    };
    thread_ = std::thread([this] { run(); });
  }
  // The engine, whose hand-over points at this panel, goes first.
  ~Panel() {
    platform::resume_engine_thread();
    close_engine(TEST_WAIT_MS);
    {
      std::lock_guard<std::mutex> lock(m_);
      stop_ = true;
      cv_.notify_one();
    }
    thread_.join();
    gui_record().on_callback = nullptr;
  }
  int drawn() const { return drawn_; }
  // Pixels of the open candidates' colour in the board drawn last.
  int open_pixels() const { return open_pixels_; }
  // True when the board drawn last shows the hover colour on the place of
  // digit index sub in the cell.
  bool hover_shown(int row, int col, int sub) {
    std::lock_guard<std::mutex> lock(m_);
    const int w = static_cast<int>(std::lround(std::sqrt(image_.size() / 3)));
    const int x0 = col * kPitch + (sub % 3) * kPitch / 3, y0 = row * kPitch + (sub / 3) * kPitch / 3;
    for (int y = y0; y < y0 + kPitch / 3 && y < w; y++)
      for (int x = x0; x < x0 + kPitch / 3 && x < w; x++) {
        const uint8_t* p = image_.data() + (y * w + x) * 3;
        if (p[0] == 0xa0 && p[1] == 0xa0 && p[2] == 0xa0) return true;
      }
    return false;
  }

 private:
  void run() {
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
      cv_.wait(lock, [this] { return stop_ || events_ > 0; });
      if (stop_) return;
      events_--;
      std::vector<uint8_t> image;
      image.swap(handed_);
      lock.unlock();
      // Of two boards handed over before the first was shown only the newer
      // one is shown.
      if (!image.empty()) {
        int open = 0;
        for (size_t i = 0; i + 2 < image.size(); i += 3)
          open += image[i] == 0x40 && image[i + 1] == 0x40 && image[i + 2] == 0xff;
        open_pixels_ = open;
      }
      lock.lock();
      if (!image.empty()) image_.swap(image);
      drawn_++;
      g_board_pending.store(0, std::memory_order_release);
    }
  }

  std::mutex m_;
  std::condition_variable cv_;
  int events_ = 0;
  bool stop_ = false;
  std::atomic<int> drawn_{0};
  std::atomic<int> open_pixels_{-1};
  std::vector<uint8_t> handed_;  // the copy not shown yet
  std::vector<uint8_t> image_;   // the copy shown last
  std::thread thread_;
};

// Nothing runs on the engine thread until a test starts it; then a test
// ends by closing it.
class CandEdit : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    platform::set_ms_source(fake_ms);
    std::snprintf(g_home_dir, sizeof g_home_dir, "%s", VOREL_HOME_DIR);  // the fonts
    board_at_panel_origin();
    g_puzzle_count = 0;  // nothing to load: the engine keeps the cube it finds
    g_puzzle_index = 0;
    g_engine_hooks = EngineHooks{};
  }
  void TearDown() override {
    platform::resume_engine_thread();  // a hold that a failed assertion left
    EXPECT_TRUE(close_engine(TEST_WAIT_MS));
    platform::set_ms_source(nullptr);
  }

  static void start() {
    ASSERT_EQ(start_engine(0), 0);
    ASSERT_TRUE(wait_until([] { return g_stop == 1 && rebuilds() > 0; }));
  }
  // The user's command, stored as the GUI stores it; true once the mode runs.
  // A command stored just before the view loop starts is cleared by its
  // entry, as the protocol has it: it is stored once the loop turns.
  // The mode's loop runs once it has drawn the board and, with the mouse
  // over a candidate, that candidate's highlight: clicks before that are
  // forgotten.
  bool enter(int command, Panel& panel) {
    panel_ = &panel;
    point_at(8, 8, 8);
    const int drawn = panel.drawn();
    if (!in_view_loop()) return false;
    g_command = command;
    return wait_until([] { return g_cand_edit_on == 1; }) && wait_until([&] { return panel.drawn() >= drawn + 2; });
  }
  // A new edit entered, its grid empty.
  bool enter_new_edit(Panel& panel) {
    return enter(CMD_NEW_EDIT, panel) && wait_parked([] {
             for (uint8_t b : g_cube)
               if (b != 0) return false;
             return true;
           });
  }
  bool left_click(int row, int col, int digit, uint8_t becomes) {
    return click(row, col, digit, MOUSE_LEFT, [=] { return g_cube[cand_index(row, col, digit)] == becomes; });
  }
  // The mouse moves onto the candidate, and once the mode shows it hovered
  // (on a value the highlight is the value's, in the cell's centre) the
  // button goes down until the click has done its work, as a hand on a mouse
  // does: the mode takes a click only with the buttons up before it.
  template <class Pred>
  bool click(int row, int col, int digit, int button, Pred done) {
    point_at(row, col, digit);
    const bool on_value = parked([=] { return g_cube[cand_index(row, col, digit)] == CUBE_VALUE; });
    if (!wait_until([&] { return panel_->hover_shown(row, col, on_value ? 4 : digit); })) return false;
    const int drawn = panel_->drawn();
    press(button, true);
    const bool ok = wait_parked(done);
    g_mouse_buttons = 0;
    // The click is over once the board it drew has been shown and, the
    // button up, the next turn has drawn the highlight again.
    return ok && wait_until([&] { return panel_->drawn() >= drawn + 2; });
  }
  // The pointer onto the candidate, until the mode shows it hovered.
  bool hover(int row, int col, int digit) {
    point_at(row, col, digit);
    return wait_until([=, this] { return panel_->hover_shown(row, col, digit); });
  }
  // A left press held on an eliminated candidate, until the mode has opened
  // it (the mode then waits for the button to go up).
  bool hold_click_open(int row, int col, int digit) {
    if (!hover(row, col, digit)) return false;
    press(MOUSE_LEFT, true);
    return wait_parked([=] { return g_cube[cand_index(row, col, digit)] == CUBE_OPEN; });
  }
  // A press as the GUI counts it, at the pointer: its place and buttons,
  // then the number of presses, then (held) the buttons down.
  static void press(int button, bool held) {
    post_press(g_mouse_x, g_mouse_y, button | MOUSE_PRESS_TO_EDITOR);
    if (held) g_mouse_buttons.store(button, std::memory_order_release);
  }
  Panel* panel_ = nullptr;

  static bool cell_is(int row, int col, const std::vector<uint8_t>& bytes) {
    for (int d = 0; d < 9; d++)
      if (g_cube[cand_index(row, col, d)] != bytes[d]) return false;
    return true;
  }
  static bool leave_and_rebuild(const std::function<void()>& exit) {
    const int before = rebuilds();
    exit();
    return wait_until([&] { return g_cand_edit_on == 0 && rebuilds() > before && g_stop == 1; });
  }
};

TEST_F(CandEdit, TheHitTestAndTheKeys) {
  board_at_panel_origin();
  g_track_skew = 1;  // the mode draws without the skew: the hit test ignores it
  struct Hit {
    int x, y, col, row, cand;
  } hits[] = {
      {2 * kPitch + 10, kPitch + 40, 2, 1, 7},
      {2, 38, 0, 0, 7},
      {9 * kPitch - 1, 0, 8, 0, 3},
      {-1, 5, -1, -1, 0},
      {5, 9 * kPitch, -1, -1, 0},
      {32767, -32768, -1, -1, 0},
  };
  for (const Hit& h : hits) {
    g_mouse_x = h.x;
    g_mouse_y = h.y;
    int col = 99, row = 99;
    EXPECT_EQ(cand_edit_hit(&col, &row), h.cand) << h.x << "," << h.y;
    EXPECT_EQ(col, h.col) << h.x << "," << h.y;
    EXPECT_EQ(row, h.row) << h.x << "," << h.y;
  }
  g_track_skew = 0;

  struct Key {
    int ch, mods, code;
  } keys[] = {
      {13, 0, 's'}, {13, MOD_SHIFT, 'S'}, {10, 0, 's'}, {13, MOD_CONTROL, 's'}, {'1', 0, '1'}, {'9', MOD_SHIFT, '9'},
      {'0', 0, 0},  {27, 0, 27},          {'s', 0, 0},  {KEY_UP, 0, 0},
  };
  for (const Key& k : keys) {
    g_modifiers = k.mods;
    EXPECT_EQ(edit_key_code(k.ch), k.code) << k.ch << " mods " << k.mods;
  }
  g_modifiers = 0;
}

TEST_F(CandEdit, TheModeSetsUpItsSurroundingsAndPutsThemBack) {
  g_cand_marker_style = 1;
  g_track_skew = 1;
  g_defs.settings = PREF_SIZE_A | PREF_GAME_MODE;
  cand_edit_mode(1);
  EXPECT_EQ(g_cand_edit_on, 1);
  EXPECT_EQ(g_cand_marker_style, 0);
  EXPECT_EQ(g_track_skew, 0);
  EXPECT_EQ(g_defs.settings, PREF_GAME_MODE);
  EXPECT_EQ(g_draw_buf, g_board_canvas);
  EXPECT_EQ(g_redraw, 1);
  g_defs.settings = PREF_GAME_MODE | PREF_LEGEND;  // changed meanwhile: the saved word comes back
  // The undo ring as the mode leaves it: Undo and Redo follow it, not the mask.
  g_undo_enabled = 0;
  g_redo_enabled = 1;
  cand_edit_mode(0);
  EXPECT_EQ(g_cand_edit_on, 0);
  EXPECT_EQ(g_cand_marker_style, 1);
  EXPECT_EQ(g_track_skew, 1);
  EXPECT_EQ(g_defs.settings, PREF_SIZE_A | PREF_GAME_MODE);
  EXPECT_EQ(g_draw_buf, g_main_canvas);
  const std::vector<std::string> calls = gui_record().calls;
  const std::vector<std::string> want = {
      "disable_toolbar_buttons(0xfffff)", "enable_top_menus(0xfff,0xc04)",  "enable_cand_edit_menu(1)",
      "enable_toolbar_buttons(0xfffff)",  "enable_undo(0)",                "enable_redo(1)",
      "enable_top_menus(0xfff,0xfff)",    "enable_cand_edit_menu(0)",
  };
  EXPECT_EQ(calls, want);
  g_defs.settings = 0;
}

// The eliminated state's colour is the paper of the plain candidate style:
// a candidate drawn in it vanishes, one drawn open shows.
TEST_F(CandEdit, AnEliminatedCandidateVanishesAndAnOpenOneShows) {
  init_bit_tables();
  std::snprintf(g_home_dir, sizeof g_home_dir, "%s", VOREL_HOME_DIR);
  loadfont();
  g_home_dir[0] = 0;
  board_at_panel_origin();
  set_geometry();
  std::memset(g_cube, CUBE_ELIMINATED, sizeof g_cube);
  g_edit_state_colours[0] = ((g_background >> 1) + g_background_dark) >> 1;
  cand_edit_mode(1);
  paint_cells(1);
  draw_all_cells(1);
  const size_t bytes = static_cast<size_t>(g_board_width) * g_board_width * 3;
  const std::vector<uint8_t> empty(g_board_canvas, g_board_canvas + bytes);
  for (int digit = 1; digit <= 9; digit++) draw_cell(4, 4, digit, g_edit_state_colours[0]);
  EXPECT_EQ(std::memcmp(empty.data(), g_board_canvas, bytes), 0);
  draw_cell(4, 4, 5, EDIT_OPEN_COLOUR);
  EXPECT_NE(std::memcmp(empty.data(), g_board_canvas, bytes), 0);
  cand_edit_mode(0);
}

// ---- On the engine thread, with a panel thread and a user thread ---------------------------

TEST_F(CandEdit, ANewEditStartsEmptyAndShiftEnterAddsTheCandidatesBack) {
  load_puzzle_cube();
  Panel panel;
  start();
  ASSERT_TRUE(enter_new_edit(panel));
  ASSERT_TRUE(wait_until([&] { return panel.drawn() > 0; }));
  EXPECT_EQ(panel.open_pixels(), 0);  // every candidate eliminated

  // Left clicks open candidates one by one.
  ASSERT_TRUE(left_click(1, 1, 0, CUBE_OPEN));
  ASSERT_TRUE(left_click(1, 1, 4, CUBE_OPEN));
  ASSERT_TRUE(parked([] {
    int open = 0;
    for (uint8_t b : g_cube) open += b == CUBE_OPEN;
    return open == 2;
  }));
  EXPECT_TRUE(wait_until([&] { return panel.open_pixels() > 0; }));
  // A second left click takes one out again.
  ASSERT_TRUE(left_click(1, 1, 4, CUBE_ELIMINATED));
  // A quick click, its button up again before the mode's turn looks, is a
  // click at the place of its press, though the pointer is elsewhere: the
  // board drawn with it, then the hover again.
  point_at(2, 3, 5);
  const int press_x = g_mouse_x, press_y = g_mouse_y;
  ASSERT_TRUE(hover(7, 7, 7));
  const int drawn = panel.drawn();
  post_press(press_x, press_y, MOUSE_LEFT | MOUSE_PRESS_TO_EDITOR);
  ASSERT_TRUE(wait_until([&] { return panel.drawn() >= drawn + 2 && panel.hover_shown(7, 7, 7); }));
  EXPECT_TRUE(parked([] { return g_cube[cand_index(2, 3, 5)] == CUBE_OPEN && g_cube[cand_index(7, 7, 7)] == 0; }));
  // A button held with no press counted is no click.
  g_mouse_buttons = MOUSE_LEFT;
  ASSERT_TRUE(hover(7, 7, 6));
  // One turn more: the turn that drew the hover is over.
  ASSERT_TRUE(hover(7, 7, 5));
  EXPECT_TRUE(parked([] { return g_cube[cand_index(7, 7, 7)] == 0 && g_cube[cand_index(7, 7, 6)] == 0; }));
  g_mouse_buttons = 0;
  ASSERT_TRUE(left_click(2, 3, 5, CUBE_ELIMINATED));
  // Presses that come while the mode waits for a click's buttons to go up
  // are each a click, in order, once they are up; one made with another
  // button held is none.
  ASSERT_TRUE(hold_click_open(5, 5, 0));
  point_at(5, 5, 1);
  press(MOUSE_LEFT, false);
  point_at(5, 5, 2);
  press(MOUSE_LEFT | MOUSE_RIGHT, false);
  point_at(5, 5, 3);
  press(MOUSE_LEFT, false);
  point_at(5, 5, 4);
  press(MOUSE_LEFT, false);
  g_mouse_buttons = 0;
  ASSERT_TRUE(wait_parked([] { return g_cube[cand_index(5, 5, 4)] == CUBE_OPEN; }));
  EXPECT_TRUE(parked([] {
    return g_cube[cand_index(5, 5, 1)] == CUBE_OPEN && g_cube[cand_index(5, 5, 2)] == 0 &&
           g_cube[cand_index(5, 5, 3)] == CUBE_OPEN;
  }));

  // A right click places a value and clears the rest of its cell; a second
  // one on the value clears the cell.
  ASSERT_TRUE(click(1, 1, 2, MOUSE_RIGHT, [] { return cell_is(1, 1, {0, 0, CUBE_VALUE, 0, 0, 0, 0, 0, 0}); }));
  ASSERT_TRUE(click(1, 1, 2, MOUSE_RIGHT, [] { return cell_is(1, 1, {0, 0, 0, 0, 0, 0, 0, 0, 0}); }));
  // A left click on a value takes it out and leaves it open.
  ASSERT_TRUE(click(6, 6, 8, MOUSE_RIGHT, [] { return g_cube[cand_index(6, 6, 8)] == CUBE_VALUE; }));
  ASSERT_TRUE(left_click(6, 6, 8, CUBE_OPEN));
  // A value to keep.
  ASSERT_TRUE(click(4, 4, 8, MOUSE_RIGHT, [] { return g_cube[cand_index(4, 4, 8)] == CUBE_VALUE; }));

  // Shift+Enter: every other candidate comes back, but those the value
  // excludes; then the grid is evaluated and the engine rebuilds.
  ASSERT_TRUE(leave_and_rebuild([] {
    g_modifiers = MOD_SHIFT;
    g_key = 13;
  }));
  g_modifiers = 0;
  ASSERT_TRUE(parked([] {
    for (int c = 0; c < NCANDS; c++) {
      const int row = c / 81, col = c / 9 % 9, digit = c % 9;
      const bool value = c == cand_index(4, 4, 8);
      const bool peer = !value && digit == 8 && (row == 4 || col == 4 || box_of(row, col) == 4);
      const bool same_cell = !value && row == 4 && col == 4;
      const uint8_t state = g_cube[c] & CUBE_STATE_MASK;
      const uint8_t want = value ? CUBE_VALUE : (peer || same_cell) ? CUBE_ELIMINATED : CUBE_OPEN;
      if (state != want) return false;
    }
    return true;
  }));
  const GuiRecorder r = gui_record_snapshot();
  EXPECT_TRUE(r.called("enable_cand_edit_menu(1)"));
  EXPECT_TRUE(r.called("disable_toolbar_buttons(0xfffff)"));
  EXPECT_TRUE(r.called("enable_toolbar_buttons(0xfffff)"));
  EXPECT_EQ(g_cand_edit_on, 0);
}

// A key acts after every press that came before it: a click pressed while
// the mode waited for the buttons, then a digit key, and the click's
// candidate is switched before the digit's switch (which opens it with the
// rest of its digit).
TEST_F(CandEdit, AKeyComesAfterThePressesBeforeIt) {
  load_puzzle_cube();
  Panel panel;
  start();
  ASSERT_TRUE(enter_new_edit(panel));
  ASSERT_TRUE(hold_click_open(1, 1, 0));
  point_at(2, 2, 2);
  press(MOUSE_LEFT, false);
  g_key = '3';
  g_mouse_buttons = 0;
  // Two turns later both are done, in whichever order they were taken.
  ASSERT_TRUE(hover(6, 6, 6));
  ASSERT_TRUE(hover(7, 7, 7));
  EXPECT_TRUE(parked([] {
    for (int cell = 0; cell < 81; cell++)
      if (g_cube[cell * 9 + 2] != CUBE_OPEN) return false;
    return g_key == 0;
  })) << "the digit's switch came before the click pressed before it";
  ASSERT_TRUE(leave_and_rebuild([] { g_command = CMD_EDIT_ABORT; }));
}

TEST_F(CandEdit, DigitKeysSwitchADigitAndEscRestoresTheGridExactly) {
  load_puzzle_cube();
  Panel panel;
  start();
  // Digit 5 open in exactly 30 cells.
  std::vector<uint8_t> before(NCANDS);
  ASSERT_TRUE(parked([&] {
    int open = 0;
    for (int cell = 0; cell < 81; cell++) {
      uint8_t& b = g_cube[cell * 9 + 4];
      if ((b & CUBE_STATE_MASK) != CUBE_VALUE) b = open++ < 30 ? CUBE_OPEN : CUBE_ELIMINATED;
    }
    std::memcpy(before.data(), g_cube, NCANDS);
    return open > 30;
  }));
  auto digit5_all = [](uint8_t b) {
    return [b] {
      for (int cell = 0; cell < 81; cell++)
        if (g_cube[cell * 9 + 4] != b) return false;
      return true;
    };
  };

  ASSERT_TRUE(enter(CMD_QUICK_EDIT, panel));
  g_key = '5';
  ASSERT_TRUE(wait_parked(digit5_all(CUBE_OPEN)));  // 30 of 81 open: all open
  g_key = '5';
  ASSERT_TRUE(wait_parked(digit5_all(CUBE_ELIMINATED)));  // then all gone, values included
  ASSERT_TRUE(left_click(0, 2, 0, CUBE_ELIMINATED));
  ASSERT_TRUE(leave_and_rebuild([] { g_key = 27; }));
  ASSERT_TRUE(parked([&] { return std::memcmp(before.data(), g_cube, NCANDS) == 0; }));

  // "Save and Exit" keeps the edit, and the grid before it can be had back.
  ASSERT_TRUE(enter(CMD_QUICK_EDIT, panel));
  ASSERT_TRUE(left_click(0, 2, 0, CUBE_ELIMINATED));
  ASSERT_TRUE(leave_and_rebuild([] { g_command = CMD_EDIT_SAVE; }));
  ASSERT_TRUE(parked([] { return g_cube[cand_index(0, 2, 0)] == CUBE_ELIMINATED; }));
  ASSERT_TRUE(parked([&] {
    undo_last();
    return std::memcmp(before.data(), g_cube, NCANDS) == 0;
  }));

  // "Abort and Exit" from the menu, as Esc.
  ASSERT_TRUE(enter(CMD_QUICK_EDIT, panel));
  g_key = '5';
  ASSERT_TRUE(wait_parked(digit5_all(CUBE_OPEN)));
  ASSERT_TRUE(leave_and_rebuild([] { g_command = CMD_EDIT_ABORT; }));
  ASSERT_TRUE(parked([&] { return std::memcmp(before.data(), g_cube, NCANDS) == 0; }));
  EXPECT_GT(panel.drawn(), 6);
}

// A new grid is entered by hand: it has no givens, so that its copies carry
// none and Restore Original Puzzle does not bring the cleared puzzle back over
// it. Esc, or Undo after Enter, gives the puzzle back with its givens.
TEST_F(CandEdit, ANewGridHasNoGivensAndEscOrUndoBringsThePuzzlesBack) {
  load_puzzle_cube();
  pack_givens();
  const auto givens_now = [] {
    char text[128] = {};
    givens_text(text);
    return std::string(text, 81);
  };
  const std::string givens = givens_now(), none(81, '0');
  ASSERT_NE(givens, none);
  Panel panel;
  start();
  std::vector<uint8_t> before(NCANDS);
  ASSERT_TRUE(parked([&] {
    std::memcpy(before.data(), g_cube, NCANDS);
    return givens_now() == givens;
  }));

  ASSERT_TRUE(enter(CMD_NEW_EDIT, panel));
  ASSERT_TRUE(parked([&] { return givens_now() == none; }));
  ASSERT_TRUE(leave_and_rebuild([] { g_key = 27; }));
  ASSERT_TRUE(parked([&] { return givens_now() == givens && std::memcmp(before.data(), g_cube, NCANDS) == 0; }));

  ASSERT_TRUE(enter(CMD_NEW_EDIT, panel));
  g_key = '5';
  ASSERT_TRUE(wait_parked([] { return g_cube[4] == CUBE_OPEN; }));
  ASSERT_TRUE(leave_and_rebuild([] { g_key = 13; }));
  ASSERT_TRUE(parked([&] { return givens_now() == none && g_cube[4] == CUBE_OPEN; }));
  ASSERT_TRUE(parked([&] {
    undo_last();
    return givens_now() == givens && std::memcmp(before.data(), g_cube, NCANDS) == 0;
  }));
}

// Clear and Edit New Puzzle puts another puzzle than the loaded record into
// the grid: from its start a save into that record asks first, and the grid
// kept with Enter is no record of the file any more, as a pasted one (the
// record is kept for a resave that asks). Esc gives the record's own puzzle
// back; Quick Edit changes the loaded puzzle and keeps it the record's.
TEST_F(CandEdit, ANewGridIsAnotherPuzzleThanTheLoadedRecordUntilEscBringsItBack) {
  // A file of three records of the puzzle; the engine loads the third, the
  // grid's record.
  char folder[] = "/tmp/vorel-cand-edit-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  std::snprintf(g_pfile_dir, sizeof g_pfile_dir, "%s", folder);
  std::snprintf(g_pfile_name, sizeof g_pfile_name, "cand.sud");
  ASSERT_EQ(new_pfile(folder, "cand.sud"), 1);
  load_puzzle_cube();
  pack_givens();
  for (int i = 0; i < 3; i++) ASSERT_EQ(save_puzzle(-1, "p"), 1);
  ASSERT_EQ(read_pfile_index(), 3);
  g_puzzle_index = 2;
  Panel panel;
  start();
  struct Case {
    const char* what;
    int command;
    int key;
    int index;  // the grid's record as the list marks it after the mode
  } cases[] = {{"Clear and Edit, Esc", CMD_NEW_EDIT, 27, 2},
               {"Quick Edit, Enter", CMD_QUICK_EDIT, 13, 2},
               {"Clear and Edit, Enter", CMD_NEW_EDIT, 13, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(parked([] { return g_puzzle_index == 2 && g_home_row == 2; }));
    ASSERT_TRUE(enter(c.command, panel));
    ASSERT_TRUE(leave_and_rebuild([&c] { g_key = c.key; }));
    // The grid entered anew is another puzzle than its record's (its givens
    // are none); the record stays the grid's, for a resave that asks first.
    EXPECT_TRUE(parked([&c] { return g_puzzle_index == c.index && g_home_row == 2; }))
        << "index " << g_puzzle_index << ", record " << g_home_row;
  }
  std::filesystem::remove_all(folder);
}

// The undo ring as the user sees it: its indexes, counts and the state of the
// Undo and Redo controls.
struct Ring {
  int pos, first, top, depth, size, undo_on, redo_on;
  bool operator==(const Ring&) const = default;
};
Ring ring_now() {
  return {g_undo_pos, g_undo_first, g_undo_top, g_undo_depth, g_undo_size, g_undo_enabled, g_redo_enabled};
}
std::ostream& operator<<(std::ostream& os, const Ring& r) {
  return os << "pos " << r.pos << " first " << r.first << " top " << r.top << " depth " << r.depth << " size "
            << r.size << " undo " << r.undo_on << " redo " << r.redo_on;
}

// An abort leaves the grid and the undo ring as they were before the mode,
// whether its start stored a snapshot or found the state stored already, and
// a redo that was offered before is offered again and goes where it went.
TEST_F(CandEdit, AnAbortLeavesTheUndoRingAsBefore) {
  load_puzzle_cube();
  Panel panel;
  start();
  auto first_open = [] {
    for (int c = 0; c < NCANDS; c++)
      if (g_cube[c] == CUBE_OPEN) return c;
    return -1;
  };
  struct Case {
    const char* name;
    std::function<void()> prepare;  // run parked
    int command;
    bool by_key;
  } cases[] = {
      {"a change since the newest snapshot",
       [&] {
         push_undo(1, 1);
         g_cube[first_open()] = CUBE_ELIMINATED;
       },
       CMD_QUICK_EDIT, true},
      {"no change since the newest snapshot", [] { push_undo(1, 1); }, CMD_QUICK_EDIT, false},
      {"a change undone, its redo offered",
       [&] {
         push_undo(1, 1);
         g_cube[first_open()] = CUBE_ELIMINATED;
         undo_last();
       },
       CMD_QUICK_EDIT, true},
      {"a new grid",
       [&] {
         push_undo(1, 1);
         g_cube[first_open()] = CUBE_ELIMINATED;
       },
       CMD_NEW_EDIT, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> before(NCANDS);
    Ring ring{};
    ASSERT_TRUE(parked([&] {
      c.prepare();
      std::memcpy(before.data(), g_cube, NCANDS);
      ring = ring_now();
      return true;
    }));
    ASSERT_TRUE(enter(c.command, panel));
    g_key = '5';
    ASSERT_TRUE(wait_parked([&] { return std::memcmp(before.data(), g_cube, NCANDS) != 0; }));
    ASSERT_TRUE(leave_and_rebuild([&] {
      if (c.by_key)
        g_key = 27;
      else
        g_command = CMD_EDIT_ABORT;
    }));
    ASSERT_TRUE(parked([&] {
      EXPECT_EQ(ring_now(), ring);
      return std::memcmp(before.data(), g_cube, NCANDS) == 0;
    }));
    const GuiRecorder r = gui_record_snapshot();
    const auto last_redo = std::find_if(r.calls.rbegin(), r.calls.rend(),
                                        [](const std::string& s) { return s.rfind("enable_redo(", 0) == 0; });
    ASSERT_NE(last_redo, r.calls.rend());
    EXPECT_EQ(*last_redo, "enable_redo(" + std::to_string(ring.redo_on) + ")");

    // Redo, as the key asks for it, also when its control is off.
    std::vector<uint8_t> redone(NCANDS);
    ASSERT_TRUE(parked([&] {
      std::memcpy(redone.data(), g_undo_grids[g_undo_pos == g_undo_top ? g_undo_pos : (g_undo_pos + 1) % UNDO_STATES],
                  NCANDS);
      return true;
    }));
    const int rebuilt = rebuilds();
    ASSERT_TRUE(in_view_loop());
    g_request = REQ_REDO;
    ASSERT_TRUE(wait_until([&] { return rebuilds() > rebuilt && g_request == 0 && g_stop == 1; }));
    ASSERT_TRUE(parked([&] {
      if (ring.redo_on) return std::memcmp(redone.data(), g_cube, NCANDS) == 0 && g_undo_pos == ring.pos + 1;
      return std::memcmp(before.data(), g_cube, NCANDS) == 0 && ring_now() == ring;
    }));
  }
}

}  // namespace
