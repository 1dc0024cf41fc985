// Keys, mouse and the cursor in the real program: simulated input reaches the
// engine's mailboxes and mouse operations as the user would give it.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/eventfilter.h>
#include <wx/frame.h>
#include <wx/settings.h>
#include <wx/utils.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <cstdlib>
#include <functional>
#include <atomic>
#include <chrono>
#include <thread>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/gui_api.h"
#include "engine/logic/maker.h"
#include "engine/model/grid.h"
#include "engine/model/hooks.h"
#include "engine/model/marks.h"
#include "engine/model/protocol.h"
#include "gui/main/app.h"
#include "gui/main/bmp_but.h"
#include "gui/main/commands.h"
#include "gui/main/grid_menu.h"
#include "gui/main/engine_park.h"
#include "gui/main/input.h"
#include "gui/main/puzzle_list.h"
#include "gui/main/layout.h"
#include "gui/main/menu_bar.h"
#include "gui/main/settings.h"
#include "gui/main/sim_frame.h"
#include "gui/main/sim_panel.h"
#include "gui/main/toolbar.h"
#include "gui/tools/explorer_window.h"
#include "engine/model/cans.h"
#include "engine/model/defs.h"
#include "engine/model/chain_recorder.h"
#include "engine/model/paths.h"
#include "engine/model/search_state.h"
#include "engine/view/engine_main.h"
#include "engine/view/mouse.h"
#include "engine/view/palette.h"
#include "engine/view/view_control.h"
#include "engine/view/view_loop.h"
#include "platform/clock.h"
#include "platform/engine_thread.h"
#include "tests/gui/app_harness.h"
#include "tests/gui/board_clicks.h"
#include "tests/support/look_clock.h"

namespace {

using guitest::AppRun;
using guitest::HomeCopy;
using guitest::log_contents;
using guitest::pump_until;

// The program with the engine idle, its frame on the screen.
using guitest::Started;


// A click with the real pointer on a spot of the display panel beside the
// board (the top-left corner of the panel, above the counters).
void click_panel_beside_board() {
  wxUIActionSimulator sim;
  const wxPoint at = g_main_panel->ClientToScreen(wxPoint(300, 8));
  sim.MouseMove(at);
  guitest::sync_input();
  sim.MouseClick();
  guitest::sync_input();
}

// Types one key over the panel with the engine parked, so that the engine
// cannot take it before it is read; the key mailbox then, or -1 when nothing
// arrived. The mailbox holds a value no key gives before.
int key_reaching_engine(int key, int modifiers) {
  wxUIActionSimulator sim;
  const wxRect panel = g_main_panel->GetScreenRect();
  sim.MouseMove(panel.x + panel.width - 40, panel.y + 8);
  guitest::sync_input();
  auto park = guitest::park_for_test();
  if (!park) return -1;
  constexpr int kNothing = 0x7fff;
  g_key = kNothing;
  guitest::InputArrivals keys;
  sim.Char(key, modifiers);
  // The key and each modifier have come up again: the key's events are all
  // handled before the next key.
  const int ups = 1 + ((modifiers & wxMOD_SHIFT) != 0) + ((modifiers & wxMOD_CONTROL) != 0) + ((modifiers & wxMOD_ALT) != 0);
  pump_until([&] { return keys.key_ups >= ups; });
  const int got = g_key != kNothing ? static_cast<int>(g_key) : -1;
  g_key = 0;
  return got;
}

TEST(Keys, SimulatedKeysFillTheKeyMailboxWithTheProtocolsCodes) {
  Started run;
  ASSERT_TRUE(run.start());
  click_panel_beside_board();
  struct Case {
    const char* name;
    int key, modifiers, code;
  };
  const Case cases[] = {
      {"e", 'e', wxMOD_NONE, 101},          {"E", 'e', wxMOD_SHIFT, 69},
      {"Left", WXK_LEFT, wxMOD_NONE, 316},  {"Up", WXK_UP, wxMOD_NONE, 317},
      {"Right", WXK_RIGHT, wxMOD_NONE, 318}, {"Down", WXK_DOWN, wxMOD_NONE, 319},
      {"Home", WXK_HOME, wxMOD_NONE, 0},    {"F1", WXK_F1, wxMOD_NONE, 0},
      {"Page Down", WXK_PAGEDOWN, wxMOD_NONE, 0}, {"'.' without frame capture", '.', wxMOD_NONE, '.'},
      {"Enter", WXK_RETURN, wxMOD_NONE, 13}, {"Esc", WXK_ESCAPE, wxMOD_NONE, 27},
  };
  for (const Case& c : cases) EXPECT_EQ(key_reaching_engine(c.key, c.modifiers), c.code) << c.name;

  // After a menu command and after a toolbar click the keys still reach the
  // engine.
  guitest::CommandArrivals arrivals;
  ASSERT_TRUE(guitest::click_menu_item(arrivals, MENU_EXECUTE, ID_CLEAR_ALL_MARKS));
  EXPECT_EQ(key_reaching_engine('e', wxMOD_NONE), 101);
  EXPECT_EQ(key_reaching_engine(WXK_RIGHT, wxMOD_NONE), KEY_RIGHT);
  ASSERT_TRUE(guitest::click_toolbar_button(arrivals, ID_DIGIT_1));
  EXPECT_EQ(key_reaching_engine('e', wxMOD_SHIFT), 69);
  EXPECT_EQ(key_reaching_engine(WXK_DOWN, wxMOD_NONE), KEY_DOWN);
  ASSERT_TRUE(guitest::click_toolbar_button(arrivals, ID_DIGIT_1));

  // The modifier keys: a key-up clears the released key's bit.
  wxUIActionSimulator sim;
  sim.KeyDown(WXK_SHIFT);
  EXPECT_TRUE(pump_until([] { return (g_modifiers & MOD_SHIFT) != 0; }));
  sim.KeyDown(WXK_CONTROL);
  EXPECT_TRUE(pump_until([] { return g_modifiers == (MOD_SHIFT | MOD_CONTROL); }));
  sim.KeyUp(WXK_SHIFT);
  EXPECT_TRUE(pump_until([] { return g_modifiers == MOD_CONTROL; }));
  sim.KeyUp(WXK_CONTROL);
  EXPECT_TRUE(pump_until([] { return g_modifiers == 0; }));

  // The grid pop-up's key-down reaches the same handler (GTK gives an open
  // menu's keys to no wx window: the event is sent).
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    SxMenu menu("Test", 0);
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = WXK_LEFT;
    key.m_shiftDown = true;
    g_key = 0;
    menu.ProcessEvent(key);
    EXPECT_EQ(g_key, KEY_LEFT);
    EXPECT_EQ(g_modifiers, MOD_SHIFT);
    g_key = 0;
    g_modifiers = 0;
  }
}

// Runs f with the engine parked; false when the park was refused.
template <class F>
bool parked_now(F&& f) {
  auto park = guitest::park_for_test();
  if (!park) return false;
  f();
  return true;
}

TEST(Keys, WhileTheChainRecorderIsOnItTakesTypedLettersAndEnterWritesTheDumpFile) {
  Started run;
  ASSERT_TRUE(run.start());
  click_panel_beside_board();
  ASSERT_TRUE(parked_now([] { chain_mode(0); }));
  ASSERT_EQ(g_chain_mode, 1);
  wxUIActionSimulator sim;
  const wxRect panel = g_main_panel->GetScreenRect();
  sim.MouseMove(panel.x + panel.width - 40, panel.y + 8);
  // With the engine parked nothing takes the mailbox: a key the recorder
  // uses never reaches it, a key it leaves does.
  constexpr int kNothing = 0x7fff;
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    g_key = kNothing;
    for (int key : {'x', 'Y', '='}) sim.Char(key);
    EXPECT_TRUE(pump_until([] { return std::string(g_chain_text) == "xy="; })) << g_chain_text;
    guitest::sync_input();
    EXPECT_EQ(g_key, kNothing);
    sim.Char('5');
    EXPECT_TRUE(pump_until([] { return g_key == '5'; }));
    EXPECT_EQ(std::string(g_chain_text), "xy=");
    g_key = 0;
  }
  sim.Char(WXK_RETURN);
  EXPECT_TRUE(pump_until([] { return g_chain_mode == 0; }));
  std::string dump;
  EXPECT_TRUE(pump_until(
      [&] {
        std::ifstream in(run.home.path() + "/vdump.txt", std::ios::binary);
        dump.assign(std::istreambuf_iterator<char>(in), {});
        return !dump.empty();
      }));
  EXPECT_EQ(dump, "xy=.\n\n");
  EXPECT_NE(log_contents().find("Chain sent to vdump.txt"), std::string::npos);
}

// No test means to hold a key down, but on a busy machine the release of a
// typed key can come long after its press: the tests' X server repeats no
// key, so that such a key stays one key.
TEST(Keys, AKeyHeldPastTheRepeatDelayArrivesOnce) {
  Started run;
  ASSERT_TRUE(run.start());
  xtest::KeyRepeat repeat;
  ASSERT_TRUE(xtest::key_repeat_timing(repeat));
  ASSERT_TRUE(guitest::keyboard_to(g_main_frame));
  guitest::InputArrivals keys;
  wxUIActionSimulator sim;
  sim.KeyDown('x');
  guitest::sync_input();
  ASSERT_TRUE(pump_until([&] { return keys.key_downs >= 1; }));
  // Held for the delay and a few repeats more.
  const auto until = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(repeat.delay_ms + 4 * std::max(repeat.interval_ms, 1));
  pump_until([&] { return std::chrono::steady_clock::now() >= until; });
  sim.KeyUp('x');
  ASSERT_TRUE(pump_until([&] { return keys.key_ups >= 1; }));
  EXPECT_EQ(keys.key_downs, 1) << "repeat delay " << repeat.delay_ms << " ms, interval " << repeat.interval_ms << " ms";
}

// ---- Escape and long operations ----------------------------------------------------------------

// Types Escape with the real keyboard over the display panel; returns once
// its events are handled.
void type_escape() {
  wxUIActionSimulator sim;
  const wxRect panel = g_main_panel->GetScreenRect();
  sim.MouseMove(panel.x + panel.width - 40, panel.y + 8);
  guitest::sync_input();
  guitest::InputArrivals keys;
  sim.Char(WXK_ESCAPE);
  pump_until([&] { return keys.key_ups >= 1; });
}

// "Make Harder and Harder" sets a target the maker never reaches: its run
// goes on until something stops it. Escape does, as a click would.
TEST(Keys, EscapeStopsTheMakersEndlessRun) {
  Started run;
  ASSERT_TRUE(run.start());
  guitest::send_menu_command(ID_MAKER_HARDER, 1);
  ASSERT_EQ(g_maker_options & 0xffff, 20u);
  guitest::CommandArrivals arrivals;
  ASSERT_TRUE(guitest::click_toolbar_button(arrivals, ID_NEW_PUZZLE));
  // Running: the maker's button offers to accept its current puzzle.
  BmpBut* maker = g_toolbar_buttons[TB_MAKER];
  ASSERT_TRUE(pump_until([maker] { return g_stop == 0 && maker->GetToolTipText() == "Accept Current Puzzle"; }));
  type_escape();
  // Only a stop ends the run. (Whether the Escape is spent on the stop, and
  // so never reaches the view loop, is seen where the engine is held and
  // cannot take the key mailbox itself: KeysOnBoard below.)
  EXPECT_TRUE(guitest::wait_engine_idle());
}

// The rule against a stand-in operation: the step solver, which clicks
// leave alone, stops; the candidate editor keeps Escape for itself (it aborts
// the edit). A key that stopped an operation is spent and leaves the mailbox
// empty; the candidate editor's reaches it.
TEST(Keys, EscapeStopsEveryLongOperationButTheCandidateEditorsKey) {
  Started run;
  ASSERT_TRUE(run.start());
  click_panel_beside_board();
  struct Case {
    const char* name;
    SharedWord<int>* flag;
    bool stops;
  } cases[] = {
      {"a search", nullptr, true},
      {"the step solver", &g_solving, true},
      {"the candidate editor", &g_cand_edit_on, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    guitest::LongOperation operation;
    ASSERT_TRUE(operation.started());
    if (c.flag != nullptr) *c.flag = 1;
    g_key = 0;
    type_escape();
    EXPECT_EQ(g_key, c.stops ? 0 : 27);
    EXPECT_EQ(g_stop, c.stops ? 1 : 0);
    if (c.flag != nullptr) *c.flag = 0;
    g_key = 0;
  }
}

// Escape over the main window right after a solve was asked for, before the
// engine has begun it (the engine held from the ask until the key has been
// handled): the solve stops as it begins, and the key is spent on that stop,
// out of the mailbox before the engine could take it for an Escape of its own.
TEST(Keys, EscapeRightAfterTheAskStopsTheSolveAsItBeginsAndIsSpent) {
  Started run;
  ASSERT_TRUE(run.start());
  click_panel_beside_board();
  ASSERT_TRUE(guitest::wait_engine_idle());
  int placed = -1;
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    placed = g_placed_count;
    ASSERT_LT(placed, 81);
    // As the solver window's Solve asks for it.
    post_user_command(CMD_SOLVE);
    g_key = 0;
    type_escape();
    EXPECT_EQ(g_key, 0);
    EXPECT_EQ(g_stop, 1);
  }
  // Stopped as it began, it placed nothing.
  EXPECT_EQ(guitest::how_the_solve_ended(placed), "");
}

// Escape over the main window, or the button again, right after Make a New
// Puzzle was clicked, before the engine has begun the maker (the engine held
// from the click until the stop has been handled): "Make Harder and Harder",
// which only a stop ends, stops as it begins, with its best, the complete
// grid, after no round; the key is spent on the stop.
TEST(Keys, AStopRightAfterANewPuzzleIsAskedStopsTheMakerAsItBegins) {
  Started run;
  ASSERT_TRUE(run.start());
  click_panel_beside_board();
  guitest::send_menu_command(ID_MAKER_HARDER, 1);
  guitest::CommandArrivals arrivals;
  for (const bool escape : {true, false}) {
    SCOPED_TRACE(escape ? "Escape" : "the button again");
    ASSERT_TRUE(guitest::wait_engine_idle());
    {
      auto park = guitest::park_for_test();
      ASSERT_TRUE(park);
      g_maker_rounds = -1;
      ASSERT_TRUE(guitest::click_toolbar_button(arrivals, ID_NEW_PUZZLE));
      ASSERT_EQ(g_request, REQ_NEW_PUZZLE);
      g_key = 0;
      if (escape) {
        type_escape();
        EXPECT_EQ(g_key, 0);
      } else {
        ASSERT_TRUE(guitest::click_toolbar_button(arrivals, ID_NEW_PUZZLE));
        EXPECT_EQ(g_request, REQ_NEW_PUZZLE);
      }
    }
    // The request taken and the maker's search over (its counters are the
    // engine's own: read with the engine parked).
    const bool ended = pump_until([] { return g_request == 0 && g_new_puzzle_run == 0 && g_stop != 0; });
    if (!ended) g_stop = 1;  // the run goes on: it is ended here, the test has failed
    ASSERT_TRUE(ended) << "the maker goes on";
    ASSERT_TRUE(guitest::wait_engine_idle());
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    EXPECT_EQ(g_maker_rounds, 0);
    EXPECT_EQ(g_placed_count, 81);
  }
}

// The maker's start (its board view set up, the first thing it does) held
// on the engine thread until a stop control has raised g_stop, or until the
// press went on to a park instead (it looked at the park's clock) or is over
// (the test lets it go): the run then goes on, and the test sees it; and
// what the key mailbox holds as the run ends.
namespace maker_start {
std::atomic<int> starts{0};
std::atomic<int> key_at_end{-1};
std::atomic<int> park_looks{0};
std::atomic<bool> let_go{false};
void (*engine_view)(int) = nullptr;

void held_view(int board) {
  if (board == 1 && starts.fetch_add(1) == 0) {
    while (g_stop == 0 && !let_go && park_looks == 0 && !platform::engine_quit_requested())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (board == 0) key_at_end = g_key;
  engine_view(board);
}

// Installs held_view while it lives (the engine parked for each change); a
// start still held when it goes is let go.
struct Held {
  bool installed = false;
  Held() {
    let_go = false;
    auto park = guitest::park_for_test();
    if (!park) return;
    engine_view = g_engine_hooks.flat_board_view;
    g_engine_hooks.flat_board_view = held_view;
    installed = true;
  }
  ~Held() {
    let_go = true;
    if (!installed) return;
    auto park = guitest::park_for_test();
    if (park) g_engine_hooks.flat_board_view = engine_view;
  }
};
}  // namespace maker_start

// Escape, or the button again, once the engine has taken the new puzzle's
// request (the request word clear again) and before the maker begins: the
// turn's end lets the lock go there, and the maker then starts in a moment.
// The press stops the run as it begins, with its best, the complete grid, and
// is spent on that stop: it asks for no second run (Make Harder and Harder
// would run on), and its Escape is out of the mailbox before the engine is
// back in its view loop. The park's clock stands still for the press: a press
// not taken for a stop waits until the engine stands idle again, as on any
// machine where the stopped maker ends within the park's limit.
TEST(Keys, AStopAfterTheNewPuzzleIsTakenAndBeforeTheMakerBeginsStopsItAndIsSpent) {
  Started run;
  ASSERT_TRUE(run.start());
  click_panel_beside_board();
  guitest::send_menu_command(ID_MAKER_HARDER, 1);
  ASSERT_TRUE(guitest::wait_engine_idle());
  maker_start::Held held;
  ASSERT_TRUE(held.installed);
  guitest::CommandArrivals arrivals;
  for (const bool escape : {true, false}) {
    SCOPED_TRACE(escape ? "Escape" : "the button again");
    ASSERT_TRUE(guitest::wait_engine_idle());
    maker_start::starts = 0;
    maker_start::let_go = false;
    maker_start::key_at_end = -1;
    g_key = 0;
    ASSERT_TRUE(guitest::click_toolbar_button(arrivals, ID_NEW_PUZZLE));
    ASSERT_TRUE(pump_until([] { return maker_start::starts >= 1; })) << "the maker did not start";
    ASSERT_EQ(g_request, 0);
    maker_start::park_looks = 0;
    platform::set_ms_source([]() -> uint64_t {
      maker_start::park_looks++;
      return 1;
    });
    if (escape) {
      type_escape();
    } else {
      EXPECT_TRUE(guitest::click_toolbar_button(arrivals, ID_NEW_PUZZLE));
    }
    platform::set_ms_source(nullptr);
    maker_start::let_go = true;  // the press is over: a start it did not stop goes on
    // The first run's end, then the engine idle, or a second run.
    ASSERT_TRUE(pump_until([] {
      return maker_start::starts >= 2 ||
             (maker_start::key_at_end >= 0 && g_stop != 0 && g_request == 0 && g_command == 0);
    }));
    const bool again = maker_start::starts >= 2;
    if (again) g_stop = 1;  // the second run goes on: it is ended here, the test has failed
    EXPECT_FALSE(again) << "the press asked for another run";
    if (escape) {
      EXPECT_EQ(maker_start::key_at_end, 0) << "the Escape was left for the view loop";
    }
    ASSERT_TRUE(guitest::wait_engine_idle());
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    if (!again) {
      EXPECT_EQ(g_maker_rounds, 0);
      EXPECT_EQ(g_placed_count, 81);
    }
  }
}

// Escape typed while the make-and-solve loop stands between two passes (the
// engine idle there, where a park gets through) stops the loop before its
// next pass, and is spent: it once went to the engine as a key of its own.
TEST(Keys, EscapeBetweenTwoPassesOfTheBatchLoopStopsItAndIsSpent) {
  Started run;
  ASSERT_TRUE(run.start());
  click_panel_beside_board();
  ASSERT_TRUE(guitest::wait_engine_idle());
  guitest::send_menu_command(ID_BATCH);
  ASSERT_TRUE(pump_until([] { return g_batch_mode == 1 && g_stop == 0; })) << "the loop did not start";
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    ASSERT_EQ(g_batch_mode, 1);
    g_key = 0;
    type_escape();
    EXPECT_EQ(g_key, 0);
  }
  EXPECT_TRUE(pump_until([] { return g_batch_mode == 0 && g_stop != 0 && g_request == 0; })) << "the loop goes on";
}

// ---- The mouse --------------------------------------------------------------------------------

// Runs f with the engine parked; false when the park was refused.
template <class F>
bool parked(F&& f) {
  auto park = guitest::park_for_test();
  if (!park) return false;
  f();
  return true;
}

std::vector<uint8_t> cube_now() {
  std::vector<uint8_t> cube;
  parked([&] { cube.assign(g_cube, g_cube + NCANDS); });
  return cube;
}

bool cell_has_value(const std::vector<uint8_t>& cube, int row, int col) {
  for (int d = 0; d < 9; d++)
    if ((cube[cand_index(row, col, d)] & CUBE_STATE_MASK) == CUBE_VALUE) return true;
  return false;
}

bool open_in_empty_cell(const std::vector<uint8_t>& cube, int row, int col, int digit) {
  return !cell_has_value(cube, row, col) && cube_open(cube[cand_index(row, col, digit)]);
}

// Two open candidates of one digit in one row, in cells without a value.
struct RowPair {
  int row = -1, digit = -1, col_a = -1, col_b = -1;
};

RowPair find_row_pair(const std::vector<uint8_t>& cube) {
  for (int r = 0; r < 9; r++)
    for (int d = 0; d < 9; d++) {
      int first = -1;
      for (int c = 0; c < 9; c++) {
        if (!open_in_empty_cell(cube, r, c, d)) continue;
        if (first < 0) {
          first = c;
        } else {
          return {r, d, first, c};
        }
      }
    }
  return {};
}

int marks_now() {
  int n = -1;
  parked([&] { n = count_marked_cands() + count_marked_cells(); });
  return n;
}

bool truth_present(int set) {
  bool present = false;
  parked([&] { present = g_cur_truths != nullptr && setbits_test(*g_cur_truths, set); });
  return present;
}

size_t log_count(const std::string& text) {
  const std::string log = log_contents();
  size_t n = 0;
  for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) n++;
  return n;
}

// A point of the panel beside the board: left of its first cell.
wxPoint beside_board() {
  const wxPoint p = guitest::candidate_point(4, 0, 0);
  return guitest::panel_to_screen(wxPoint(p.x - g_cell_pitch, p.y));
}

// Clicks beside the board, which drops the selection.
void drop_selection() {
  guitest::click_at(beside_board(), wxMOUSE_BTN_LEFT);
  EXPECT_TRUE(pump_until([] { return marks_now() == 0; }));
}

// The program started with the test puzzle on the flat board, and a row in
// which one digit has two open candidates in cells without a value.
class BoardWithRowPair : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(guitest::load_grid(guitest::kTestPuzzle));
    ASSERT_EQ(g_view3d, 0);
    pair = find_row_pair(cube_now());
    ASSERT_GE(pair.row, 0) << "no row with two open candidates of one digit";
  }

  Started run;
  RowPair pair;
};
using MouseOnBoard = BoardWithRowPair;
using KeysOnBoard = BoardWithRowPair;

// An Escape that stopped an operation is spent there: the view loop does not
// take it afterwards for an Escape of its own, which would end the pick of
// "Manually Toggle Assumes" (and rebuild the view). The truth the user had
// stays. With no operation running, Escape still ends the pick, and the truth
// still stays.
TEST_F(KeysOnBoard, AnEscapeThatStoppedAnOperationDoesNotActAgainInTheView) {
  const int set = pair.row * 9 + pair.digit;
  guitest::click_candidate(pair.row, pair.col_a, pair.digit, wxMOUSE_BTN_LEFT);
  guitest::click_candidate(pair.row, pair.col_b, pair.digit, wxMOUSE_BTN_LEFT);
  ASSERT_TRUE(pump_until([&] { return truth_present(set); }));
  guitest::CommandArrivals arrivals;
  ASSERT_TRUE(guitest::click_menu_item(arrivals, MENU_ASSUME, ID_TOGGLE_ASSUMES));
  ASSERT_TRUE(pump_until([] { return g_select_mode == 1; }));
  ASSERT_TRUE(guitest::wait_engine_idle());

  {
    guitest::LongOperation operation;
    ASSERT_TRUE(operation.started());
    type_escape();
    EXPECT_EQ(g_stop, 1);
    EXPECT_EQ(g_key, 0);
  }
  // The engine back in its view loop, a few turns on: a key left in the
  // mailbox would have been taken by now.
  const uint32_t turns = g_view_turns;
  ASSERT_TRUE(pump_until([turns] { return g_view_turns - turns >= 3; }));
  ASSERT_TRUE(guitest::wait_engine_idle());
  EXPECT_EQ(g_select_mode, 1);
  EXPECT_TRUE(truth_present(set));

  type_escape();
  EXPECT_TRUE(pump_until([] { return g_select_mode == 0; }));
  ASSERT_TRUE(guitest::wait_engine_idle());
  EXPECT_TRUE(truth_present(set));
}

TEST(Mouse, TheModifierKeysChooseTheEnginesOperation) {
  Started run;
  ASSERT_TRUE(run.start());
  ASSERT_TRUE(guitest::load_grid(guitest::kTestPuzzle));
  ASSERT_EQ(g_view3d, 0);
  ASSERT_TRUE(g_logic_mode & MODE_TRUTHS);
  const std::vector<uint8_t> cube = cube_now();
  const RowPair pair = find_row_pair(cube);
  ASSERT_GE(pair.row, 0) << "no row with two open candidates of one digit";
  const int set = pair.row * 9 + pair.digit;

  // Without modifiers: two candidates of one digit in a row make its truth,
  // and the same two clicks take it back.
  guitest::click_candidate(pair.row, pair.col_a, pair.digit, wxMOUSE_BTN_LEFT);
  EXPECT_TRUE(pump_until([] { return marks_now() == 1; }));
  guitest::click_candidate(pair.row, pair.col_b, pair.digit, wxMOUSE_BTN_LEFT);
  EXPECT_TRUE(pump_until([&] { return truth_present(set); }));
  EXPECT_EQ(marks_now(), 0);
  EXPECT_EQ(log_count("Add Truth"), 1u);
  guitest::click_candidate(pair.row, pair.col_a, pair.digit, wxMOUSE_BTN_LEFT);
  guitest::click_candidate(pair.row, pair.col_b, pair.digit, wxMOUSE_BTN_LEFT);
  EXPECT_TRUE(pump_until([&] { return !truth_present(set); }));

  // The combinations that call nothing: no click reaches the engine.
  for (int mods : {wxMOD_SHIFT | wxMOD_CONTROL, wxMOD_SHIFT | wxMOD_ALT, wxMOD_SHIFT | wxMOD_ALT | wxMOD_CONTROL}) {
    SCOPED_TRACE(mods);
    ASSERT_TRUE(parked([] { g_click_button = 0; }));
    guitest::click_candidate(pair.row, pair.col_a, pair.digit, wxMOUSE_BTN_LEFT, mods);
    guitest::click_candidate(pair.row, pair.col_a, pair.digit, wxMOUSE_BTN_RIGHT, mods);
    int button = -1;
    ASSERT_TRUE(parked([&] { button = g_click_button; }));
    EXPECT_EQ(button, 0);
    EXPECT_EQ(marks_now(), 0);
    EXPECT_EQ(guitest::shown_lines(g_shown_grid_menu).size(), 0u);
  }

  // A left double click: without modifiers the link choice flips; with
  // Shift it is a single click again (the link choice stays).
  guitest::click_candidate(pair.row, pair.col_a, pair.digit, wxMOUSE_BTN_LEFT, 0, true);
  EXPECT_TRUE(pump_until([] { return g_link_choice == 1; }));
  drop_selection();
  // (The click's handler has run when the click returns.)
  guitest::click_candidate(pair.row, pair.col_a, pair.digit, wxMOUSE_BTN_LEFT, wxMOD_SHIFT, true);
  EXPECT_EQ(g_link_choice, 1);
  int button = -1;
  ASSERT_TRUE(parked([&] { button = g_click_button; }));
  EXPECT_EQ(button, 1);
  guitest::click_candidate(pair.row, pair.col_a, pair.digit, wxMOUSE_BTN_LEFT, 0, true);
  EXPECT_TRUE(pump_until([] { return g_link_choice == 0; }));
  drop_selection();

  // Alt + Control: the press starts a drag, the release ends it. Made right
  // after a click on the same spot, the press is a press of its own (not the
  // second of a double click, which starts nothing).
  guitest::click_candidate(pair.row, pair.col_a, pair.digit, wxMOUSE_BTN_LEFT);
  {
    guitest::start_drag_at(guitest::panel_to_screen(guitest::candidate_point(pair.row, pair.col_a, pair.digit)),
                           wxMOD_ALT | wxMOD_CONTROL);
    wxUIActionSimulator sim;
    EXPECT_TRUE(pump_until([] { return g_drag_state == 1; }));
    int row = -1, col = -1, digit = -1;
    ASSERT_TRUE(parked([&] {
      row = g_drag_row;
      col = g_drag_col;
      digit = g_drag_digit;
    }));
    EXPECT_EQ(row, pair.row);
    EXPECT_EQ(col, pair.col_a);
    EXPECT_EQ(digit, pair.digit);
    sim.MouseUp();
    EXPECT_TRUE(pump_until([] { return g_drag_state != 1; }));
    sim.KeyUp(WXK_CONTROL);
    sim.KeyUp(WXK_ALT);
    guitest::sync_input();
  }
  drop_selection();

  // A right double click switches to the 3D view and back.
  guitest::click_at(beside_board(), wxMOUSE_BTN_RIGHT, 0, true);
  EXPECT_TRUE(pump_until([] { return g_view3d == 1; }));
  guitest::click_at(beside_board(), wxMOUSE_BTN_RIGHT, 0, true);
  EXPECT_TRUE(pump_until([] { return g_view3d == 0; }));
}

TEST(Mouse, TheWheelStepsThePathsAndCandidateEditingTakesOnlyTheMailboxes) {
  Started run;
  ASSERT_TRUE(run.start());
  // Two paths in the edit buffer, the second current.
  guitest::send_menu_command(ID_NEW_PATH);
  int paths = 0, current = -1;
  ASSERT_TRUE(parked([&] {
    paths = g_path_count;
    current = g_cur_path;
  }));
  ASSERT_GE(paths, 2);
  const wxPoint over = beside_board();
  wxUIActionSimulator sim;
  sim.MouseMove(over);
  guitest::sync_input();
  // The position the wheel must leave alone.
  g_mouse_x = 7;
  g_mouse_y = 9;
  const auto path_now = [] {
    int p = -1;
    parked([&] { p = g_cur_path; });
    return p;
  };
  // Wheel up is a step back, wheel down a step forward.
  ASSERT_EQ(std::system("xdotool click 4"), 0);
  EXPECT_TRUE(pump_until([&] { return path_now() == current - 1; }));
  ASSERT_EQ(std::system("xdotool click 5"), 0);
  EXPECT_TRUE(pump_until([&] { return path_now() == current; }));
  EXPECT_EQ(g_mouse_x, 7);
  EXPECT_EQ(g_mouse_y, 9);

  // Candidate editing: a click fills the mailboxes and takes the focus to
  // the main frame, and no mouse operation of the engine runs.
  ASSERT_TRUE(pump_until([] {
    if (g_cand_edit_on == 0) g_command = CMD_QUICK_EDIT;
    return g_cand_edit_on == 1;
  }));
  ASSERT_TRUE(parked([] { g_click_button = 0; }));
  g_puzzle_combo->SetFocus();
  ASSERT_TRUE(pump_until([] { return !guitest::main_frame_has_focus(); }));
  const wxPoint at = guitest::candidate_point(2, 3, 4);
  guitest::click_at(guitest::panel_to_screen(at), wxMOUSE_BTN_LEFT);
  EXPECT_TRUE(pump_until(guitest::main_frame_has_focus));
  EXPECT_EQ(g_mouse_x, at.x);
  EXPECT_EQ(g_mouse_y, at.y);
  int button = -1;
  ASSERT_TRUE(parked([&] { button = g_click_button; }));
  EXPECT_EQ(button, 0);
  // Esc, typed: the mode ends.
  sim.Char(WXK_ESCAPE);
  EXPECT_TRUE(pump_until([] { return g_cand_edit_on == 0; }));
}

// ---- A logic built by clicking ------------------------------------------------------------

// The board's square on the screen: the nine cells and a little of the edge.
xtest::Rect board_on_screen() {
  const BoardCorner at = board_origin();
  const wxPoint p = guitest::panel_to_screen(wxPoint(at.x, at.y));
  const int side = 9 * g_cell_pitch;
  return {p.x - 2, p.y - 2, side + 4, side + 4};
}

// The board once the engine has drawn its last frame.
xtest::Capture steady_board() { return guitest::steady_capture(board_on_screen()); }

TEST(Mouse, ALogicBuiltByClicksChangesOnlyItsRowAndARightClickOpensThePopup) {
  Started run;
  ASSERT_TRUE(run.start());
  ASSERT_TRUE(guitest::load_grid(guitest::kTestPuzzle));
  const std::vector<uint8_t> cube = cube_now();
  const RowPair pair = find_row_pair(cube);
  ASSERT_GE(pair.row, 0);
  const wxPoint away = beside_board();
  wxUIActionSimulator sim;
  sim.MouseMove(away);
  const xtest::Capture before = steady_board();

  guitest::click_candidate(pair.row, pair.col_a, pair.digit, wxMOUSE_BTN_LEFT);
  guitest::click_candidate(pair.row, pair.col_b, pair.digit, wxMOUSE_BTN_LEFT);
  ASSERT_TRUE(pump_until([&] { return truth_present(pair.row * 9 + pair.digit); }));
  sim.MouseMove(away);
  guitest::sync_input();
  const xtest::Capture after = steady_board();

  // Every pixel that changed lies in the row's band (the capture starts two
  // pixels above the board; the set's outline may stand a pixel or two out).
  const int pitch = g_cell_pitch;
  const int top = 2 + pair.row * pitch - 3, bottom = 2 + (pair.row + 1) * pitch + 3;
  int changed = 0, outside = 0;
  ASSERT_EQ(before.rgb.size(), after.rgb.size());
  for (int y = 0; y < after.height; y++)
    for (int x = 0; x < after.width; x++) {
      const size_t i = (static_cast<size_t>(y) * after.width + x) * 3;
      bool differs = false;
      for (int k = 0; k < 3; k++) differs = differs || std::abs(before.rgb[i + k] - after.rgb[i + k]) > 8;
      if (!differs) continue;
      changed++;
      if (y < top || y >= bottom) outside++;
    }
  EXPECT_GT(changed, 50);
  EXPECT_EQ(outside, 0);
  if (changed <= 50 || outside != 0) {
    guitest::save_capture(before, "before");
    guitest::save_capture(after, "after");
  }

  // A right click on an open candidate opens the grid pop-up.
  int other_row = (pair.row + 1) % 9, other_col = -1, other_digit = -1;
  for (int r = 0; r < 9 && other_col < 0; r++)
    for (int c = 0; c < 9 && other_col < 0; c++)
      for (int d = 0; d < 9; d++)
        if (r != pair.row && open_in_empty_cell(cube, r, c, d)) {
          other_row = r;
          other_col = c;
          other_digit = d;
          break;
        }
  ASSERT_GE(other_col, 0);
  std::vector<guitest::MenuLine> lines;
  guitest::GridMenuDriver driver([&](wxMenu* menu) {
    lines = guitest::shown_lines(menu);
    guitest::close_grid_menu();
  });
  guitest::click_candidate(other_row, other_col, other_digit, wxMOUSE_BTN_RIGHT);
  EXPECT_TRUE(pump_until([&] { return driver.ran() && g_shown_grid_menu == nullptr; }));
  ASSERT_FALSE(lines.empty());
  char title[64];
  std::snprintf(title, sizeof title, "Candidate %dr%dc%d", other_digit + 1, other_row + 1, other_col + 1);
  EXPECT_EQ(lines[0].label, title);
}

// ---- Clicks while a long operation runs ---------------------------------------------------------

// Holds the engine as a long operation holds it: the model lock taken (here
// by a thread of its own, at one of the engine's release points) and g_stop
// 0. The engine's real searches let the lock go between their inner steps
// and raise g_stop there, so a click may meet one where it could select; the
// handler's decision rests on these two alone.
class LongOperation {
 public:
  LongOperation()
      : thread_([this] {
          if (!platform::park_engine_thread(guitest::step_deadline_ms())) {
            state_ = -1;
            return;
          }
          g_stop = 0;
          state_ = 1;
          while (!release_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          g_stop = 1;
          platform::resume_engine_thread();
        }) {}
  ~LongOperation() { end(); }
  bool running() { return pump_until([this] { return state_ != 0; }) && state_ == 1; }
  void end() {
    release_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::atomic<int> state_{0};
  std::atomic<bool> release_{false};
  std::thread thread_;
};

TEST(Mouse, AClickWhileALongOperationRunsStopsItUnlessTheSolverRunsAndSelectsNothing) {
  Started run;
  ASSERT_TRUE(run.start());
  ASSERT_TRUE(guitest::load_grid(guitest::kTestPuzzle));
  const RowPair pair = find_row_pair(cube_now());
  ASSERT_GE(pair.row, 0);
  const size_t busy = log_count(ENGINE_BUSY_TEXT);
  {
    LongOperation operation;
    ASSERT_TRUE(operation.running());
    // While the step solver runs a click changes nothing.
    g_solving = 1;
    guitest::click_candidate(pair.row, pair.col_a, pair.digit, wxMOUSE_BTN_LEFT);
    guitest::click_candidate(pair.row, pair.col_b, pair.digit, wxMOUSE_BTN_RIGHT);
    EXPECT_EQ(g_stop, 0);
    EXPECT_EQ(g_shown_grid_menu, nullptr);
    g_solving = 0;
    // Otherwise a click only stops the operation.
    guitest::click_candidate(pair.row, pair.col_a, pair.digit, wxMOUSE_BTN_LEFT);
    EXPECT_EQ(g_stop, 1);
  }
  EXPECT_EQ(marks_now(), 0);
  EXPECT_EQ(log_count(ENGINE_BUSY_TEXT), busy);
  // With the engine idle the same click selects.
  guitest::click_candidate(pair.row, pair.col_b, pair.digit, wxMOUSE_BTN_LEFT);
  EXPECT_TRUE(pump_until([] { return marks_now() == 1; }));
}

// A click on the grid, or a load from the puzzle list, once the engine has
// taken the new puzzle's request and before the maker begins: the engine's
// park is refused there (the run stands as it begins, g_stop 0), and the
// control stops the run through the stop controls' one stop, so that the
// maker takes the stop as it begins: "Make Harder and Harder", which only a
// stop ends, ends with its best, the complete grid, after no round. The load
// then goes on with the puzzle it asked for.
TEST(Mouse, AClickOrALoadAfterTheNewPuzzleIsTakenAndBeforeTheMakerBeginsStopsIt) {
  Started run({{"One", ""}, {"Two", ""}, {"Three", ""}}, 0);
  ASSERT_TRUE(run.start());
  click_panel_beside_board();
  guitest::send_menu_command(ID_MAKER_HARDER, 1);
  ASSERT_TRUE(guitest::wait_engine_idle());
  const RowPair pair = find_row_pair(cube_now());
  ASSERT_GE(pair.row, 0);
  maker_start::Held held;
  ASSERT_TRUE(held.installed);
  guitest::CommandArrivals arrivals;
  for (const bool click : {true, false}) {
    SCOPED_TRACE(click ? "a click on the grid" : "a load from the puzzle list");
    ASSERT_TRUE(guitest::wait_engine_idle());
    if (!click) guitest::pick_list_row(2);
    maker_start::starts = 0;
    maker_start::key_at_end = -1;
    ASSERT_TRUE(guitest::click_toolbar_button(arrivals, ID_NEW_PUZZLE));
    ASSERT_TRUE(pump_until([] { return maker_start::starts >= 1; })) << "the maker did not start";
    ASSERT_EQ(g_request, 0);
    if (click)
      guitest::click_candidate(pair.row, pair.col_a, pair.digit, wxMOUSE_BTN_LEFT);
    else
      guitest::send_menu_command(ID_LOAD_PUZZLE);
    const bool ended = pump_until([] { return maker_start::key_at_end >= 0 && g_stop != 0 && g_request == 0; });
    if (!ended) stop_long_operation();  // the run goes on: it is ended here, the test has failed
    ASSERT_TRUE(ended) << "the maker goes on";
    ASSERT_TRUE(guitest::wait_engine_idle());
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    EXPECT_EQ(g_maker_rounds, 0);
    EXPECT_EQ(maker_start::starts, 1);
    if (click) {
      EXPECT_EQ(g_placed_count, 81);
      EXPECT_EQ(marks_now(), 0);
    } else {
      EXPECT_EQ(g_puzzle_index, 2);
      EXPECT_LT(g_placed_count, 81);
    }
  }
}

// ---- Input that meets a long turn of the engine -----------------------------------------------------

// Holds the engine as a turn of its view loop holds it (a frame, a rebuild)
// when a busy machine makes the turn long: the model lock taken by a thread
// of its own, g_stop left at 1 (no long operation runs). The turn lasts its
// time on the park's clock, which the test drives from lasts() on: each of
// the park's looks finds the turn 100 ms longer; once its time is up the
// clock stands still until the thread has let the lock go (however late a
// busy machine lets it run), then runs on with the real one, never back.
class SlowTurn {
 public:
  SlowTurn()
      : thread_([this] {
          if (!platform::park_engine_thread(guitest::step_deadline_ms())) {
            state_ = -1;
            return;
          }
          state_ = 1;
          while (!end_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          platform::resume_engine_thread();
          released_ = true;
        }) {}
  ~SlowTurn() {
    clock_.reset();
    end_ = true;
    if (thread_.joinable()) thread_.join();
  }
  SlowTurn(const SlowTurn&) = delete;
  SlowTurn& operator=(const SlowTurn&) = delete;
  bool holding() { return pump_until([this] { return state_ != 0; }) && state_ == 1; }
  // The turn lasts ms of the park's clock from the park's next look; only
  // the first call counts.
  void lasts(int ms) {
    if (clock_) return;
    clock_ = std::make_unique<testclock::LookClock>(100, [this, ms](uint64_t shown_ms) {
      if (released_) return testclock::Pace::kReal;
      if (shown_ms >= static_cast<uint64_t>(ms)) {
        end_ = true;
        return testclock::Pace::kStand;
      }
      return testclock::Pace::kStep;
    });
  }

 private:
  std::atomic<int> state_{0};
  std::atomic<bool> end_{false}, released_{false};
  std::unique_ptr<testclock::LookClock> clock_;
  std::thread thread_;
};

// Runs f as each left press reaches the program, before its handlers.
class OnLeftPress : public wxEventFilter {
 public:
  explicit OnLeftPress(std::function<void()> f) : f_(std::move(f)) { wxEvtHandler::AddFilter(this); }
  ~OnLeftPress() override { wxEvtHandler::RemoveFilter(this); }
  OnLeftPress(const OnLeftPress&) = delete;
  OnLeftPress& operator=(const OnLeftPress&) = delete;
  int FilterEvent(wxEvent& event) override {
    if (event.GetEventType() == wxEVT_LEFT_DOWN) f_();
    return Event_Skip;
  }

 private:
  std::function<void()> f_;
};

int path_count_now() {
  int n = -1;
  parked([&] { n = g_path_count; });
  return n;
}

// A click or a command that meets a turn of the engine lasting longer than
// the park's limit waits for the turn's end and then acts: it is neither lost
// nor refused as busy. Only a turn that outlasts the close's wait for the
// engine refuses it, as a long operation does after the limit.
TEST(Mouse, AClickOrCommandMeetingALongTurnOfTheEngineActsWhenTheTurnEnds) {
  Started run;
  ASSERT_TRUE(run.start());
  ASSERT_TRUE(guitest::load_grid(guitest::kTestPuzzle));
  const RowPair pair = find_row_pair(cube_now());
  ASSERT_GE(pair.row, 0);
  const int long_turn = 2 * ENGINE_PARK_WAIT_MS;

  // A click on a candidate marks it.
  {
    SlowTurn turn;
    ASSERT_TRUE(turn.holding());
    OnLeftPress pressed([&turn, long_turn] { turn.lasts(long_turn); });
    guitest::click_candidate(pair.row, pair.col_a, pair.digit, wxMOUSE_BTN_LEFT);
  }
  EXPECT_TRUE(pump_until([] { return marks_now() == 1; })) << "the click was lost";
  drop_selection();
  ASSERT_TRUE(guitest::wait_engine_idle());

  // "New Path" from the menu adds a path; a turn that outlasts the close's
  // wait refuses it with the busy line.
  struct Case {
    const char* name;
    int turn_ms;
    bool acts;
  };
  for (const Case& c : {Case{"a long turn", long_turn, true},
                        Case{"a turn longer than the close's wait", 2 * ENGINE_CLOSE_WAIT_MS, false}}) {
    SCOPED_TRACE(c.name);
    const int paths = path_count_now();
    ASSERT_GE(paths, 0);
    const size_t busy = log_count(ENGINE_BUSY_TEXT);
    {
      SlowTurn turn;
      ASSERT_TRUE(turn.holding());
      turn.lasts(c.turn_ms);
      guitest::send_menu_command(ID_NEW_PATH);
    }
    EXPECT_EQ(path_count_now(), c.acts ? paths + 1 : paths);
    EXPECT_EQ(log_count(ENGINE_BUSY_TEXT), c.acts ? busy : busy + 1);
    ASSERT_TRUE(guitest::wait_engine_idle());
  }
}

// A command that meets work handed to the engine and not taken yet, a load
// as the restore of an explorer just closed hands over, while a long turn
// holds the engine: the engine takes the load when the turn ends, and the
// command waits for both. The explorer's Library opens; nothing is refused.
TEST(Mouse, ACommandMeetingALoadHandedOverDuringALongTurnActsOnceTheLoadIsTaken) {
  Started run;
  ASSERT_TRUE(run.start());
  ASSERT_GE(g_puzzle_index, 0);
  const auto explorer_up = [] {
    return g_explorer_mode != 0 && g_explorer_window != nullptr && g_explorer_window->IsShown();
  };
  const size_t busy = log_count(ENGINE_BUSY_TEXT);
  {
    SlowTurn turn;
    ASSERT_TRUE(turn.holding());
    // The puzzle the engine holds, again from its file.
    post_reload(g_puzzle_index, LOAD_PFILE);
    turn.lasts(2 * ENGINE_PARK_WAIT_MS);
    guitest::send_menu_command(ID_OPEN_LIBRARY);
  }
  EXPECT_EQ(g_reload, 0);
  EXPECT_TRUE(pump_until(explorer_up)) << "the command was lost";
  EXPECT_EQ(log_count(ENGINE_BUSY_TEXT), busy);
  if (explorer_up()) {
    g_explorer_window->Close();
    EXPECT_TRUE(pump_until([] { return g_explorer_mode == 0; }));
  }
}

// ---- The cursor -------------------------------------------------------------------------------------

TEST(Cursor, EachStateGivesThePanelItsCursor) {
  Started run;
  ASSERT_TRUE(run.start());
  auto park = guitest::park_for_test();
  ASSERT_TRUE(park);
  const uint32_t mode = g_logic_mode;
  const int style = g_style_flags;
  const auto neutral = [mode, style] {
    g_logic_mode = (mode & ~static_cast<uint32_t>(MODE_EDIT_MASK)) | MODE_TRUTHS;
    g_style_flags = style & ~(STYLE_HIDE_CANDS | STYLE_HIDE_LOGIC);
    g_link_choice = 0;
    g_select_mode = 0;
    g_chain_mode = 0;
    g_modifiers = 0;
  };
  const auto with_mode = [](uint32_t bits) {
    return [bits] { g_logic_mode = (g_logic_mode & ~static_cast<uint32_t>(MODE_EDIT_MASK)) | bits; };
  };
  struct Case {
    const char* name;
    std::function<void()> set;
    int cursor;
  };
  const Case cases[] = {
      {"nothing special", [] {}, CURSOR_ARROW},
      {"link choice", [] { g_link_choice = 1; }, CURSOR_CUSTOM},
      {"candidates and logic hidden", [] { g_style_flags |= STYLE_HIDE_CANDS | STYLE_HIDE_LOGIC; }, CURSOR_PENCIL},
      {"only the candidates hidden", [] { g_style_flags |= STYLE_HIDE_CANDS; }, CURSOR_ARROW},
      {"hidden before the link choice",
       [] {
         g_style_flags |= STYLE_HIDE_CANDS | STYLE_HIDE_LOGIC;
         g_link_choice = 1;
       },
       CURSOR_PENCIL},
      {"candidate editing", with_mode(MODE_CANDIDATES), CURSOR_RIGHT_ARROW},
      {"cover groups", with_mode(MODE_COVER_GROUPS), CURSOR_MAGNIFIER},
      {"a pick awaited in cover groups",
       [] {
         g_select_mode = 1;
         g_logic_mode |= MODE_COVER_GROUPS;
       },
       CURSOR_HAND},
      {"a pick already made", [] { g_select_mode = 2; }, CURSOR_ARROW},
      {"chain recorder", [] { g_chain_mode = 1; }, CURSOR_CROSS},
      {"chain recorder with Shift",
       [] {
         g_chain_mode = 1;
         g_modifiers = MOD_SHIFT;
         g_select_mode = 1;
       },
       CURSOR_SPRAY},
  };
  for (const Case& c : cases) {
    neutral();
    c.set();
    g_redraw = 0;
    update_cursor(0);
    EXPECT_EQ(g_panel_cursor, c.cursor) << c.name;
    EXPECT_EQ(g_redraw, 1) << c.name;
  }
  // The link choice shows the cursor made from the bitmap.
  neutral();
  g_link_choice = 1;
  update_cursor(0);
  ASSERT_TRUE(g_custom_cursor.IsOk());
  EXPECT_EQ(g_main_panel->GetCursor().GetCursor(), g_custom_cursor.GetCursor());

  // Busy, from another thread (handed over), before everything; kind 0
  // keeps it, kind 2 ends it. A non-zero kind moves the pointer to the
  // stored mouse position.
  neutral();
  g_chain_mode = 1;
  g_mouse_x = 150;
  g_mouse_y = 160;
  std::thread([] { update_cursor(1); }).join();
  EXPECT_TRUE(pump_until([] { return g_panel_cursor == CURSOR_BUSY; }));
  EXPECT_EQ(g_busy_cursor, 1);
  EXPECT_TRUE(pump_until([] { return wxGetMousePosition() == g_main_panel->ClientToScreen(wxPoint(150, 160)); }));
  update_cursor(0);
  EXPECT_EQ(g_panel_cursor, CURSOR_BUSY);
  update_cursor(2);
  EXPECT_EQ(g_busy_cursor, 0);
  EXPECT_EQ(g_panel_cursor, CURSOR_CROSS);
  neutral();
  g_logic_mode = mode;
  g_style_flags = style;
  update_cursor(0);
}

// ---- Click marks after commands and settings; the Assume menu ------------------------------------------

// 1 assumed true, -1 assumed false, 0 neither.
int assumption_of(int cand) {
  int how = 0;
  parked([&] {
    const int k = g_can_index[cand];
    if (k == NO_CAN) return;
    how = can_has(g_assume_true, k) ? 1 : can_has(g_assume_false, k) ? -1 : 0;
  });
  return how;
}

TEST(Marks, CommandsAndSettingsEmptyTheClickMarksAndTheAssumeMenuWorksOnThem) {
  Started run;
  ASSERT_TRUE(run.start());
  ASSERT_TRUE(guitest::load_grid(guitest::kTestPuzzle));
  const RowPair pair = find_row_pair(cube_now());
  ASSERT_GE(pair.row, 0);
  guitest::CommandArrivals arrivals;

  // A command (a menu click) and a setting (a check item clicked twice).
  guitest::click_candidate(pair.row, pair.col_a, pair.digit, wxMOUSE_BTN_LEFT);
  ASSERT_TRUE(pump_until([] { return marks_now() == 1; }));
  ASSERT_TRUE(guitest::click_menu_item(arrivals, MENU_EXECUTE, ID_CLEAR_ALL_MARKS));
  EXPECT_EQ(marks_now(), 0);
  // (A click on the anchor again would only drop it: the other candidate.)
  guitest::click_candidate(pair.row, pair.col_b, pair.digit, wxMOUSE_BTN_LEFT);
  ASSERT_TRUE(pump_until([] { return marks_now() == 1; }));
  ASSERT_TRUE(guitest::click_menu_item(arrivals, MENU_SETTINGS, ID_SHOW_LEGEND));
  EXPECT_EQ(marks_now(), 0);
  ASSERT_TRUE(guitest::click_menu_item(arrivals, MENU_SETTINGS, ID_SHOW_LEGEND));

  // Two candidates marked with Control held are assumed true, then every
  // assumption goes.
  const int a = cand_index(pair.row, pair.col_a, pair.digit), b = cand_index(pair.row, pair.col_b, pair.digit);
  guitest::click_candidate(pair.row, pair.col_a, pair.digit, wxMOUSE_BTN_LEFT, wxMOD_CONTROL);
  guitest::click_candidate(pair.row, pair.col_b, pair.digit, wxMOUSE_BTN_LEFT, wxMOD_CONTROL);
  ASSERT_TRUE(pump_until([] { return marks_now() == 2; }));
  ASSERT_TRUE(guitest::click_menu_item(arrivals, MENU_ASSUME, ID_ASSUME_TRUE));
  EXPECT_TRUE(pump_until([&] { return assumption_of(a) == 1 && assumption_of(b) == 1; }));
  EXPECT_EQ(marks_now(), 0);
  EXPECT_TRUE(g_menu_bar->FindItem(ID_REMOVE_ASSUMPTIONS)->IsEnabled());
  ASSERT_TRUE(guitest::click_menu_item(arrivals, MENU_ASSUME, ID_REMOVE_ASSUMPTIONS));
  EXPECT_TRUE(pump_until([&] { return assumption_of(a) == 0 && assumption_of(b) == 0; }));
  EXPECT_FALSE(g_menu_bar->FindItem(ID_REMOVE_ASSUMPTIONS)->IsEnabled());
  // Assumed false, one at a time.
  guitest::click_candidate(pair.row, pair.col_a, pair.digit, wxMOUSE_BTN_LEFT);
  ASSERT_TRUE(pump_until([] { return marks_now() == 1; }));
  ASSERT_TRUE(guitest::click_menu_item(arrivals, MENU_ASSUME, ID_ASSUME_FALSE));
  EXPECT_TRUE(pump_until([&] { return assumption_of(a) == -1; }));
  EXPECT_EQ(assumption_of(b), 0);
}

// ---- Right double click and the Super key ----------------------------------------------------

// A single right click on a cell opens the grid pop-up (once the double-click
// time has passed); a right double click there switches to the 3D view and
// opens none.
TEST_F(MouseOnBoard, ARightDoubleClickOnTheBoardShowsThe3DViewAndNoPopup) {
  std::vector<guitest::MenuLine> lines;
  {
    guitest::GridMenuDriver driver([&](wxMenu* menu) {
      lines = guitest::shown_lines(menu);
      guitest::close_grid_menu();
    });
    guitest::click_candidate(pair.row, pair.col_a, pair.digit, wxMOUSE_BTN_RIGHT);
    EXPECT_TRUE(pump_until([&] { return driver.ran() && g_shown_grid_menu == nullptr; }));
  }
  ASSERT_FALSE(lines.empty());
  char title[64];
  std::snprintf(title, sizeof title, "Candidate %dr%dc%d", pair.digit + 1, pair.row + 1, pair.col_a + 1);
  EXPECT_EQ(lines[0].label, title);
  drop_selection();

  wxUIActionSimulator sim;
  sim.MouseMove(beside_board());
  const xtest::Rect board = board_on_screen();
  const xtest::Capture flat = steady_board();
  guitest::GridMenuDriver driver([](wxMenu*) { guitest::close_grid_menu(); });
  guitest::click_candidate(pair.row, pair.col_b, pair.digit, wxMOUSE_BTN_RIGHT, 0, true);
  // The switch is made; the cube then turns with the pointer (flat while it
  // stands near the board's middle), so it is moved towards a corner.
  EXPECT_TRUE(pump_until([] { return (g_view_flags_req & VIEW_FLAT_ONLY) == 0 && g_mouse_rotation == 1; }));
  // The second press ended the wait of the first: no pop-up can follow.
  EXPECT_FALSE(right_press_waiting());
  EXPECT_FALSE(driver.ran());
  // The first frame of the cube drawn, then the pointer moved: the next
  // frames turn it.
  ASSERT_TRUE(guitest::wait_engine_idle());
  sim.MouseMove(board.x + board.width / 8, board.y + board.height / 8);
  guitest::sync_input();
  EXPECT_TRUE(pump_until([&] {
    guitest::paint_pending();
    return g_view3d == 1 && guitest::fraction_differing(flat, guitest::capture(board), 40) > 0.05;
  }));
  xtest::Capture cube_view = guitest::steady_capture(board);
  const double differing = guitest::fraction_differing(flat, cube_view, 40);
  EXPECT_GT(differing, 0.05);
  if (differing <= 0.05 || g_view3d != 1) {
    guitest::save_capture(flat, "flat");
    guitest::save_capture(cube_view, "3d");
  }
}

// The desktop's double-click time raised for a test, so that a press, a move
// and a release made step by step surely fall within it; put back when the
// object goes.
class LongDoubleClickTime {
 public:
  explicit LongDoubleClickTime(int ms) {
    g_object_get(gtk_settings_get_default(), "gtk-double-click-time", &saved_, nullptr);
    g_object_set(gtk_settings_get_default(), "gtk-double-click-time", ms, nullptr);
  }
  ~LongDoubleClickTime() { g_object_set(gtk_settings_get_default(), "gtk-double-click-time", saved_, nullptr); }
  LongDoubleClickTime(const LongDoubleClickTime&) = delete;
  LongDoubleClickTime& operator=(const LongDoubleClickTime&) = delete;

 private:
  gint saved_ = 400;
};

struct MouseMailboxes {
  int x = -1, y = -1, buttons = -1;
  bool operator==(const MouseMailboxes& o) const { return x == o.x && y == o.y && buttons == o.buttons; }
};

MouseMailboxes mailboxes_now() { return {g_mouse_x, g_mouse_y, g_mouse_buttons}; }

std::ostream& operator<<(std::ostream& out, const MouseMailboxes& m) {
  return out << "(" << m.x << ", " << m.y << ") buttons " << m.buttons;
}

// A right press over the board waits for a possible second one; the release
// and motion that come meanwhile reach the engine after the press, in
// order: while the press's operation runs (its grid pop-up is open) the
// mailboxes hold the press, afterwards the last event; the press is counted
// once. A second press ends
// the wait with no pop-up, and the release held behind the first press
// never reaches the engine after it.
TEST_F(MouseOnBoard, ARightPressThatWaitsReachesTheEngineBeforeItsReleaseAndMotion) {
  LongDoubleClickTime long_wait(3000);
  const wxPoint press = guitest::candidate_point(pair.row, pair.col_a, pair.digit);
  const wxPoint release = guitest::candidate_point(pair.row, pair.col_b, pair.digit);
  const wxPoint rest = guitest::candidate_point((pair.row + 4) % 9, 4, 4);
  wxUIActionSimulator sim;
  const uint32_t presses = g_mouse_presses;

  std::vector<guitest::MenuLine> lines;
  MouseMailboxes during;
  {
    guitest::GridMenuDriver driver([&](wxMenu* menu) {
      during = mailboxes_now();
      lines = guitest::shown_lines(menu);
      guitest::close_grid_menu();
    });
    sim.MouseMove(guitest::panel_to_screen(press));
    guitest::sync_input();
    sim.MouseDown(wxMOUSE_BTN_RIGHT);
    guitest::sync_input();
    ASSERT_TRUE(right_press_waiting());
    sim.MouseMove(guitest::panel_to_screen(release));
    guitest::sync_input();
    sim.MouseUp(wxMOUSE_BTN_RIGHT);
    guitest::sync_input();
    sim.MouseMove(guitest::panel_to_screen(rest));
    guitest::sync_input();
    // All three came while the press waited.
    ASSERT_TRUE(right_press_waiting());
    EXPECT_TRUE(pump_until([&] { return driver.ran() && g_shown_grid_menu == nullptr; }));
  }
  EXPECT_EQ(during, (MouseMailboxes{press.x, press.y, MOUSE_RIGHT}));
  // Delivered again once its wait is over, the press is still one press.
  EXPECT_EQ(g_mouse_presses - presses, 1u);
  ASSERT_FALSE(lines.empty());
  char title[64];
  std::snprintf(title, sizeof title, "Candidate %dr%dc%d", pair.digit + 1, pair.row + 1, pair.col_a + 1);
  EXPECT_EQ(lines[0].label, title);
  const MouseMailboxes after{rest.x, rest.y, 0};
  EXPECT_TRUE(pump_until([&] { return mailboxes_now() == after; })) << mailboxes_now();
  drop_selection();

  // A double click elsewhere, its second press held: the mailboxes hold
  // that press, not the first press's release.
  const wxPoint twice = guitest::candidate_point((pair.row + 2) % 9, 7, 0);
  {
    guitest::GridMenuDriver driver([](wxMenu*) { guitest::close_grid_menu(); });
    sim.MouseMove(guitest::panel_to_screen(twice));
    guitest::sync_input();
    sim.MouseDown(wxMOUSE_BTN_RIGHT);
    guitest::sync_input();
    ASSERT_TRUE(right_press_waiting());
    sim.MouseUp(wxMOUSE_BTN_RIGHT);
    guitest::sync_input();
    sim.MouseDown(wxMOUSE_BTN_RIGHT);
    guitest::sync_input();
    EXPECT_FALSE(right_press_waiting());
    EXPECT_TRUE(pump_until([] { return (g_view_flags_req & VIEW_FLAT_ONLY) == 0; }));
    EXPECT_EQ(mailboxes_now(), (MouseMailboxes{twice.x, twice.y, MOUSE_RIGHT}));
    sim.MouseUp(wxMOUSE_BTN_RIGHT);
    guitest::sync_input();
    EXPECT_EQ(mailboxes_now(), (MouseMailboxes{twice.x, twice.y, 0}));
    EXPECT_FALSE(driver.ran());
  }
}

// Super (the logo key) counts as Alt for the mouse: clicking the same digit
// in another cell of the box and of the row builds the box set, not the row
// set.
TEST(Mouse, SuperWithAClickBuildsTheBoxSetAsAltDoes) {
  Started run;
  ASSERT_TRUE(run.start());
  ASSERT_TRUE(guitest::load_grid(guitest::kTestPuzzle));
  ASSERT_TRUE(g_logic_mode & MODE_TRUTHS);
  const std::vector<uint8_t> cube = cube_now();
  // Two open candidates of one digit in one row and one box.
  RowPair pair;
  for (int r = 0; r < 9 && pair.row < 0; r++)
    for (int d = 0; d < 9 && pair.row < 0; d++)
      for (int a = 0; a < 9 && pair.row < 0; a++)
        for (int b = a + 1; b < 9; b++)
          if (a / 3 == b / 3 && open_in_empty_cell(cube, r, a, d) && open_in_empty_cell(cube, r, b, d)) {
            pair = {r, d, a, b};
            break;
          }
  ASSERT_GE(pair.row, 0) << "no row with two open candidates of one digit in one box";
  const int box_set = 243 + (pair.row / 3 * 3 + pair.col_a / 3) * 9 + pair.digit;
  const int row_set = pair.row * 9 + pair.digit;

  struct Modifier {
    const char* name;
    int wx_modifiers;        // held through the simulator
    const char* xdotool_key;  // held through the X server's test extension
  } modifiers[] = {{"Alt", wxMOD_ALT, nullptr}, {"Super", 0, "Super_L"}};
  for (const Modifier& m : modifiers) {
    SCOPED_TRACE(m.name);
    // The same two clicks build the set and take it back again.
    for (bool present : {true, false}) {
      guitest::click_candidate(pair.row, pair.col_a, pair.digit, wxMOUSE_BTN_LEFT);
      ASSERT_TRUE(pump_until([] { return marks_now() == 1; }));
      if (m.xdotool_key != nullptr) {
        ASSERT_EQ(std::system((std::string("xdotool keydown ") + m.xdotool_key).c_str()), 0);
        ASSERT_TRUE(pump_until(super_key_held));
      }
      guitest::click_candidate(pair.row, pair.col_b, pair.digit, wxMOUSE_BTN_LEFT, m.wx_modifiers);
      if (m.xdotool_key != nullptr) {
        ASSERT_EQ(std::system((std::string("xdotool keyup ") + m.xdotool_key).c_str()), 0);
        ASSERT_TRUE(pump_until([] { return !super_key_held(); }));
      }
      EXPECT_TRUE(pump_until([&] { return truth_present(box_set) == present; }));
      EXPECT_FALSE(truth_present(row_set));
      EXPECT_EQ(marks_now(), 0);
    }
  }
}

}  // namespace
