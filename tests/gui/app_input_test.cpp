// Keys, mouse and the cursor in the real program: simulated input reaches the
// engine's mailboxes and mouse operations as the user would give it.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/gui_api.h"
#include "engine/model/grid.h"
#include "engine/model/marks.h"
#include "engine/model/protocol.h"
#include "gui/main/app.h"
#include "gui/main/commands.h"
#include "gui/main/grid_menu.h"
#include "gui/main/input.h"
#include "gui/main/menu_bar.h"
#include "gui/main/sim_frame.h"
#include "gui/main/sim_panel.h"
#include "gui/main/toolbar.h"
#include "tests/gui/app_harness.h"

namespace {

using guitest::AppRun;
using guitest::HomeCopy;
using guitest::log_contents;
using guitest::pump_until;

bool frame_shown() { return g_main_frame != nullptr && g_main_frame->IsShown(); }

// The program with the engine idle, its frame on the screen.
struct Started {
  HomeCopy home;
  guitest::StderrCapture err;
  std::unique_ptr<AppRun> app = std::make_unique<AppRun>(home.path());

  bool start() {
    return app->start() && pump_until(frame_shown) &&
           pump_until([] { return log_contents().find("Loading new puzzle file\n") != std::string::npos; }) &&
           pump_until([] { return g_stop == 1; });
  }
  ~Started() {
    if (g_main_frame != nullptr) {
      g_exit_confirmed = 1;
      g_main_frame->Close(true);
      pump_until([this] { return app->frame_gone(); });
    }
    app->finish();
  }
};

void settle(int ms) {
  pump_until([] { return false; }, ms);
}

// A click with the real pointer on a spot of the display panel beside the
// board (the top-left corner of the panel, above the counters).
void click_panel_beside_board() {
  wxUIActionSimulator sim;
  const wxPoint at = g_main_panel->ClientToScreen(wxPoint(300, 8));
  sim.MouseMove(at);
  settle(30);
  sim.MouseClick();
  settle(30);
}

// Types one key over the panel with the engine parked, so that the engine
// cannot take it before it is read; the key mailbox then, or -1 when nothing
// arrived. The mailbox holds a value no key gives before.
int key_reaching_engine(int key, int modifiers) {
  wxUIActionSimulator sim;
  const wxRect panel = g_main_panel->GetScreenRect();
  sim.MouseMove(panel.x + panel.width - 40, panel.y + 8);
  auto park = guitest::park_for_test();
  if (!park) return -1;
  constexpr int kNothing = 0x7fff;
  g_key = kNothing;
  sim.Char(key, modifiers);
  int got = -1;
  pump_until([&] { return g_key != kNothing; }, 3000);
  if (g_key != kNothing) got = g_key;
  // The key-up arrives too before the next key.
  settle(20);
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
  EXPECT_TRUE(pump_until([] { return (g_modifiers & MOD_SHIFT) != 0; }, 3000));
  sim.KeyDown(WXK_CONTROL);
  EXPECT_TRUE(pump_until([] { return g_modifiers == (MOD_SHIFT | MOD_CONTROL); }, 3000));
  sim.KeyUp(WXK_SHIFT);
  EXPECT_TRUE(pump_until([] { return g_modifiers == MOD_CONTROL; }, 3000));
  sim.KeyUp(WXK_CONTROL);
  EXPECT_TRUE(pump_until([] { return g_modifiers == 0; }, 3000));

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

}  // namespace
