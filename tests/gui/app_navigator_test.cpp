// The chaotic search navigator and the outcome dialog in the real program,
// opened through their openers: the settings shown and edited, the run
// buttons' command words (read with the engine parked, so that the engine
// cannot take the command first), edits refused while a long operation holds
// the engine, the engine loop's refresh, the main frame's close path with the
// tool windows open; the outcome dialog's kinds and answers.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/uiaction.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/gui_api.h"
#include "engine/model/grid_eval.h"
#include "engine/model/protocol.h"
#include "engine/model/trace_settings.h"
#include "gui/main/handover.h"
#include "gui/main/notify.h"
#include "gui/main/sim_frame.h"
#include "gui/main/tool_windows.h"
#include "gui/tools/core/solver_settings.h"
#include "gui/tools/logic_pref_editor.h"
#include "gui/tools/navigator.h"
#include "gui/tools/outcome_dialog.h"
#include "gui/tools/solver_window.h"
#include "platform/engine_thread.h"
#include "platform/model_lock.h"
#include "tests/gui/app_harness.h"
#include "tests/gui/puzzle_fixture.h"

namespace {

using guitest::AppRun;
using guitest::HomeCopy;
using guitest::log_contents;
using guitest::pump_until;

using guitest::EngineStandIn;
using guitest::Started;

int navigators() {
  int n = 0;
  for (wxWindow* w : wxTopLevelWindows)
    if (dynamic_cast<D_POP6*>(w) != nullptr && !wxTheApp->IsScheduledForDestruction(w)) n++;
  return n;
}

bool open() {
  open_navigator(g_main_frame);
  return pump_until([] { return g_navigator_ready == 1 && g_navigator_window != nullptr && g_navigator_window->IsShown(); });
}

std::string text_of(int id) { return nav_field(id)->GetValue().utf8_string(); }

// Typed as a user types it: one text event per character.
void type(int id, const std::string& text) {
  nav_field(id)->SetValue("");
  for (size_t n = 1; n <= text.size(); n++) nav_field(id)->SetValue(wxString::FromUTF8(text.substr(0, n)));
}

void leave(int id) {
  wxFocusEvent ev(wxEVT_KILL_FOCUS, id);
  ev.SetEventObject(nav_field(id));
  nav_field(id)->GetEventHandler()->ProcessEvent(ev);
}

void press(int id) {
  wxCommandEvent ev(wxEVT_BUTTON, id);
  ev.SetEventObject(nav_button(id));
  nav_button(id)->GetEventHandler()->ProcessEvent(ev);
}

void tick(wxCheckBox* box, bool on) {
  box->SetValue(on);
  wxCommandEvent ev(wxEVT_CHECKBOX, box->GetId());
  ev.SetEventObject(box);
  ev.SetInt(on ? 1 : 0);
  box->GetEventHandler()->ProcessEvent(ev);
}

void choose(wxRadioBox* box, int n) {
  box->SetSelection(n);
  wxCommandEvent ev(wxEVT_RADIOBOX, box->GetId());
  ev.SetEventObject(box);
  ev.SetInt(n);
  box->GetEventHandler()->ProcessEvent(ev);
}

size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}
size_t busy_lines() { return count_of(log_contents(), "Engine busy: stop it first\n"); }

TEST(Navigator, OpensOnceShowsTheEngineSettingsAndStoresEdits) {
  Started s;
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(open());
  D_POP6* first = g_navigator_window;
  open_navigator(g_main_frame);
  guitest::sync_input();
  EXPECT_EQ(navigators(), 1);
  EXPECT_EQ(g_navigator_window, first);
  EXPECT_EQ(first->GetTitle(), "VOREL Chaotic Search Navigator");
  // The designed size is the least: the window grows to its controls' texts.
  EXPECT_GE(first->GetSize().x, NAVIGATOR_WIDTH);
  EXPECT_GE(first->GetSize().y, NAVIGATOR_HEIGHT);

  // The display at opening; showing stored nothing.
  EXPECT_EQ(text_of(ID_NAV_START), "N11");
  EXPECT_EQ(text_of(ID_NAV_END), "N99");
  EXPECT_EQ(text_of(ID_NAV_SELECT_1), "876");
  EXPECT_EQ(text_of(ID_NAV_SELECT_N), "621");
  EXPECT_EQ(text_of(ID_NAV_MAX_MS), "999");
  EXPECT_EQ(text_of(ID_NAV_RETRACE_KPERMS), "3500000");
  EXPECT_EQ(g_trace_limits.retrace_max_kperms, 3500000u);
  EXPECT_EQ(nav_radio_box(ID_NAV_RETRACE_ORDER)->GetSelection(), 1);  // g_trace_tie_mode
  EXPECT_EQ(nav_radio_box(ID_NAV_RETRACE_MODE)->GetSelection(), 2);   // g_trace_seed_mode
  for (int bit = 0; bit < NAV_FLAG_BOXES; bit++) {
    if (bit != NAV_MARKS_SLOT) {
      EXPECT_EQ(nav_flag_box(bit)->GetValue(), bit < 7) << bit;
    }
  }

  // Limits keep their caps, in the setting and in the field.
  type(ID_NAV_MAX_MS, "70000");
  EXPECT_EQ(g_trace_limits.max_ms, 60000);
  EXPECT_EQ(text_of(ID_NAV_MAX_MS), "60000");
  type(ID_NAV_RETRACE_LENGTH, "250");
  EXPECT_EQ(g_trace_limits.retrace_max_length, 200);
  EXPECT_EQ(text_of(ID_NAV_RETRACE_LENGTH), "200");

  // The candidate selectors, key by key.
  struct Case {
    const char* typed;
    int stored;
    const char* shown;
  } cases[] = {{"534", 345, "534"}, {"7", -7, "7"},     {"50", 999, "50"},   {"120", 999, "120"},
               {"-5", 999, "-5"},   {"0", 999, "0"},    {"1000", 999, "999"}, {"999", 728, "999"}};
  for (int id : {ID_NAV_SELECT_1, ID_NAV_SELECT_N})
    for (const Case& c : cases) {
      type(id, c.typed);
      const int stored = id == ID_NAV_SELECT_1 ? g_trace_limits.select_1 : g_trace_limits.select_n;
      EXPECT_EQ(stored, c.stored) << id << " " << c.typed;
      EXPECT_EQ(text_of(id), c.shown) << id << " " << c.typed;
    }

  // The range: a set name on leaving the field; a bad name keeps the start.
  type(ID_NAV_START, "C45");
  leave(ID_NAV_START);
  EXPECT_EQ(g_trace_limits.range_start, 112);
  EXPECT_EQ(text_of(ID_NAV_START), "C45");
  type(ID_NAV_START, "x");
  leave(ID_NAV_START);
  EXPECT_EQ(g_trace_limits.range_start, 112);
  EXPECT_EQ(text_of(ID_NAV_START), "C45");

  // Any box of 2011 rebuilds the flags: bit 12 and the bits above 20 but
  // 28-30 go.
  g_trace_flags = 0x7f | 0x1000 | 0x200000 | 0x08000000 | 0x20000000;
  nav_flag_radio(1)->SetValue(true);
  tick(nav_flag_box(10), true);
  EXPECT_EQ(g_trace_flags, 0x7f | 0x400 | 0x20000000);
  // The orders and "Use Marks".
  choose(nav_radio_box(ID_NAV_ORDER), 3);
  tick(nav_flag_box(NAV_MARKS_SLOT), true);
  EXPECT_EQ(g_trace_option, 7);
  choose(nav_radio_box(ID_NAV_RETRACE_ORDER), 3);
  EXPECT_EQ(g_trace_tie_mode, 3);
  choose(nav_radio_box(ID_NAV_RETRACE_MODE), 0);
  EXPECT_EQ(g_trace_seed_mode, 0);

  // Exit closes it; the settings stay.
  press(ID_NAV_EXIT);
  ASSERT_TRUE(pump_until([] { return navigators() == 0; }));
  EXPECT_EQ(g_navigator_open, 0);
  EXPECT_EQ(g_trace_limits.range_start, 112);
}

TEST(Navigator, RunButtonsPostTheirKindOrOnlyStopARun) {
  Started s;
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(open());
  std::unique_ptr<EnginePark> park = guitest::park_for_test();
  ASSERT_TRUE(park);
  struct Case {
    int id, kind;
  } cases[] = {{ID_NAV_RETRACE, 2}, {ID_NAV_SCAN, 1}, {ID_NAV_TRACE_RETRACE, 3}, {ID_NAV_MARKS, 5}};
  for (const Case& c : cases) {
    g_command = 0;
    g_trace_kind = 0;
    press(c.id);
    EXPECT_EQ(g_command, CMD_CHAOS) << c.id;
    EXPECT_EQ(g_trace_kind, c.kind) << c.id;
    // During a run a press only stops it.
    g_command = 0;
    g_trace_kind = 0;
    g_stop = 0;
    press(c.id);
    EXPECT_EQ(g_stop, 1) << c.id;
    EXPECT_EQ(g_command, 0) << c.id;
    EXPECT_EQ(g_trace_kind, 0) << c.id;
  }
  // Solve: kind 7 and "Save" until the next handled event; while a node path
  // is shown, 9 and nothing posted.
  press(ID_NAV_SOLVE);
  EXPECT_EQ(g_command, CMD_CHAOS);
  EXPECT_EQ(g_trace_kind, 7);
  EXPECT_EQ(nav_button(ID_NAV_SOLVE)->GetLabel(), "Save");
  g_command = 0;
  g_trace_kind = 8;
  press(ID_NAV_SOLVE);
  EXPECT_EQ(g_trace_kind, 9);
  EXPECT_EQ(g_command, 0);
  EXPECT_EQ(nav_button(ID_NAV_SOLVE)->GetLabel(), "Solve");
  g_trace_kind = 0;
  g_command = 0;
}

// Scan Trace on a real puzzle: the engine runs the chaotic search over the
// range typed into the fields and ends with "done"; pressed again while a run
// goes on, the button stops it.
TEST(Navigator, ScanTraceRunsTheSearchOverTheTypedRangeAndASecondPressStopsIt) {
  Started s({{"Scan", ""}}, 0);
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(pump_until([] { return g_reload == 0 && g_stop != 0 && g_command == 0; }));
  ASSERT_TRUE(pump_until([] { return gui_handover().queued() == 0; }));
  ASSERT_TRUE(open());
  const auto done_lines = [] { return count_of(log_contents(), "done\n"); };
  const auto set_range = [](const char* from, const char* to) {
    type(ID_NAV_START, from);
    leave(ID_NAV_START);
    type(ID_NAV_END, to);
    leave(ID_NAV_END);
  };

  // Two rows: a short run, which ends by itself.
  set_range("R11", "R21");
  EXPECT_EQ(g_trace_limits.range_start, 0);
  EXPECT_EQ(g_trace_limits.range_end, 9);
  size_t done = done_lines();
  size_t logged = log_contents().size();
  press(ID_NAV_SCAN);
  EXPECT_EQ(g_trace_kind, 1);
  ASSERT_TRUE(pump_until([&] { return done_lines() == done + 1; }));
  EXPECT_TRUE(pump_until([] { return g_stop != 0 && g_command == 0; }));
  EXPECT_EQ(g_trace_limits.range_start, 0);
  // Its pass logged its result.
  EXPECT_NE(log_contents().find('[', logged), std::string::npos) << log_contents().substr(logged);

  // Rows to the last cell: a second press right after the first stops the
  // run, also before the engine has begun it (the engine stands parked from
  // before the first press until the second has been handled). The run then
  // ends as it begins: its "done" comes without a pass's result line, which
  // opens with the grid's counts in brackets.
  set_range("R11", "N99");
  EXPECT_EQ(g_trace_limits.range_end, 242);
  done = done_lines();
  logged = log_contents().size();
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    press(ID_NAV_SCAN);
    ASSERT_EQ(g_command, CMD_CHAOS) << "the run was not asked for";
    EXPECT_EQ(g_trace_kind, 1);
    press(ID_NAV_SCAN);
    // A stop: the ask stands as it was, nothing runs yet.
    EXPECT_EQ(g_command, CMD_CHAOS);
    EXPECT_NE(g_stop, 0);
  }
  ASSERT_TRUE(pump_until([&] { return done_lines() == done + 1 && g_stop != 0 && g_command == 0; }))
      << "the run goes on";
  // A run posted after all would hold the engine until its line.
  EXPECT_TRUE(guitest::wait_engine_idle());
  EXPECT_EQ(done_lines(), done + 1);
  const std::string run_log = log_contents().substr(logged);
  EXPECT_EQ(run_log.find('['), std::string::npos) << run_log;
}

// Solve's run steps through its sets on the main window's keys: started from
// the navigator, which keeps the keyboard, it waits there for good. One
// Escape typed in the navigator right after the click stops it, also before
// the engine has begun the run (the engine stands parked from before the
// click until the Escape has been handled): the run ends as it begins.
TEST(Navigator, EscapeTypedInTheNavigatorStopsTheRunStartedThere) {
  Started s;
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(open());
  const auto done_lines = [] { return count_of(log_contents(), "done\n"); };
  const size_t done = done_lines();
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    ASSERT_TRUE(guitest::click_middle(nav_button(ID_NAV_SOLVE)));
    ASSERT_TRUE(pump_until([] { return g_command == CMD_CHAOS; })) << "the run was not asked for";
    ASSERT_NE(g_stop, 0);  // asked for, not begun
    ASSERT_TRUE(pump_until([] { return guitest::has_keyboard(g_navigator_window); }));
    guitest::InputArrivals keys;
    wxUIActionSimulator sim;
    sim.Char(WXK_ESCAPE);
    ASSERT_TRUE(pump_until([&] { return keys.key_ups >= 1; }));
  }
  ASSERT_TRUE(pump_until([&] { return done_lines() == done + 1 && g_stop != 0 && g_command == 0; }))
      << "the run goes on";
  EXPECT_TRUE(guitest::wait_engine_idle());
  EXPECT_EQ(done_lines(), done + 1);
}

TEST(Navigator, EditsDuringARunAreRefusedOncePerFieldAndTheEngineRefreshShowsWithoutStoring) {
  Started s;
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(open());
  {
    // A long operation: the lock held and g_stop 0 until it ends.
    guitest::LongOperation operation;
    ASSERT_TRUE(operation.started());
    const size_t before = busy_lines();
    type(ID_NAV_MAX_MS, "1234");
    EXPECT_EQ(busy_lines(), before + 1);
    EXPECT_EQ(g_trace_limits.max_ms, 999);
    leave(ID_NAV_MAX_MS);
    EXPECT_EQ(text_of(ID_NAV_MAX_MS), "999");
    const int32_t flags = g_trace_flags;
    tick(nav_flag_box(13), true);
    EXPECT_EQ(busy_lines(), before + 2);
    EXPECT_EQ(g_trace_flags, flags);
    EXPECT_FALSE(nav_flag_box(13)->GetValue());
  }

  // The engine loop's refresh: the settings copied on its thread, shown on
  // the GUI thread, and nothing stored by showing them.
  {
    std::atomic<bool> done{false};
    EngineStandIn engine([&done](std::atomic<bool>&) {
      platform::model_lock();
      g_trace_limits.max_ms = 1234;
      g_trace_limits.range_end = 80;  // R99
      refresh_tool_windows();
      platform::model_unlock();
      done = true;
    });
    ASSERT_TRUE(pump_until([&done] { return done.load(); }));
  }
  ASSERT_TRUE(pump_until([] { return text_of(ID_NAV_MAX_MS) == "1234"; }));
  EXPECT_EQ(text_of(ID_NAV_END), "R99");
  EXPECT_EQ(text_of(ID_NAV_RETRACE_KPERMS), "3500000");
  // The fields' change events have run.
  guitest::sync_input();
  EXPECT_EQ(g_trace_limits.retrace_max_kperms, 3500000u);
  EXPECT_EQ(g_trace_limits.max_ms, 1234);
}

TEST(Navigator, TheMainFrameClosesWithTheToolWindowsOpenAndWritesThePreferences) {
  Started s;
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(open());
  {
    // The solver window's opener parks the engine: held here, so that a busy
    // machine's start-up evaluation cannot refuse it.
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    guitest::send_menu_command(68);
  }
  ASSERT_TRUE(pump_until([] { return solver_window_live(); }));
  wxCommandEvent ev(wxEVT_MENU, ID_LOGIC_PREFERENCES);
  g_solver_window->GetEventHandler()->ProcessEvent(ev);
  ASSERT_TRUE(pump_until([] { return g_logic_editor_open && g_logic_editor_window != nullptr; }));
  // The window manager's close box: a close event the frame may veto.
  g_exit_confirmed = 1;
  g_main_frame->Close(false);
  ASSERT_TRUE(pump_until([&s] { return s.app->frame_gone(); }));
  // The engine stopped within the close's wait: it ended, not left behind.
  EXPECT_FALSE(platform::engine_thread_alive());
  EXPECT_EQ(g_navigator_open, 0);
  EXPECT_EQ(g_logic_editor_open, 0);
  s.app->finish();
  const std::string bytes = guitest::read_file(s.home.file("vlogic.set"));
  ASSERT_EQ(bytes.size(), 2056u);
  EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 105);
}

// Answers the next modal outcome dialog with act once it is up.
void when_modal(const std::function<void(D_POP8*)>& act) {
  wxTheApp->CallAfter([act] {
    for (wxWindow* w : wxTopLevelWindows)
      if (auto* d = dynamic_cast<D_POP8*>(w); d != nullptr && d->IsModal()) {
        act(d);
        return;
      }
    when_modal(act);
  });
}

void click(wxButton* b) {
  wxCommandEvent ev(wxEVT_BUTTON, b->GetId());
  ev.SetEventObject(b);
  b->GetEventHandler()->ProcessEvent(ev);
}

TEST(OutcomeDialog, EachKindShowsItsTextsAndEndsWithTheButtonPressed) {
  Started s;
  ASSERT_TRUE(s.start());
  struct Case {
    int kind;
    const char* title;
    const char* message;
    const char* labels[3];
  } cases[] = {
      {1, "VOREL Game .... ", "You have won the game! .. ", {"New Game", "Replay Game", "Do Nothing"}},
      {2, "VOREL Game .... ", "The game has failed .. ", {"New Game", "Replay Game", "Undo Move"}},
      {3, "Monte Carlo", "End Monte Carlo  .. ", {"Return", "Solve Again", "Save Solution"}},
      {4, "", "Return to Edit Buffer .. ", {"Return Logic", "Return Only", "Don't Return"}},
      {0, "", "The end of time .. ", {"No where", "No way", "No Time"}},
      {5, "", "The end of time .. ", {"No where", "No way", "No Time"}},
  };
  {
    // A puzzle with a solution: every first button enabled.
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    g_solution_count = 1;
  }
  int answer = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_STREQ(outcome_texts(c.kind).message, c.message);
    bool checked = false;
    when_modal([&c, &checked, answer](D_POP8* d) {
      EXPECT_EQ(d->GetTitle(), c.title);
      // The designed size and places are the least: the buttons grow to
      // their labels and stand in their row, left to right.
      EXPECT_GE(d->GetSize().x, OUTCOME_WIDTH);
      EXPECT_GE(d->GetSize().y, OUTCOME_HEIGHT);
      wxButton* buttons[3] = {d->button1, d->button2, d->button3};
      const int xs[3] = {25, 125, 225};
      for (int k = 0; k < 3; k++) {
        ASSERT_NE(buttons[k], nullptr);
        EXPECT_EQ(buttons[k]->GetLabel(), c.labels[k]);
        EXPECT_EQ(buttons[k]->GetId(), ID_OUTCOME_1 + k);
        EXPECT_GE(buttons[k]->GetPosition().x, xs[k]);
        EXPECT_EQ(buttons[k]->GetPosition().y, buttons[0]->GetPosition().y);
        if (k > 0) {
          EXPECT_GT(buttons[k]->GetPosition().x, buttons[k - 1]->GetRect().GetRight());
        }
      }
      EXPECT_EQ(buttons[0]->GetPosition().x, xs[0]);
      EXPECT_TRUE(d->button1->IsEnabled());
      checked = true;
      click(buttons[answer - 1]);
    });
    EXPECT_EQ(run_outcome_dialog(c.kind), answer);
    EXPECT_TRUE(checked);
    EXPECT_EQ(g_outcome_kind, c.kind);
    answer = answer % 3 + 1;
  }

  // No solution: kind 1 greys "New Game", kind 2 never does.
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    g_solution_count = 0;
  }
  for (int kind : {1, 2}) {
    bool enabled = true;
    when_modal([&enabled](D_POP8* d) {
      enabled = d->button1->IsEnabled();
      d->Close();  // the close box
    });
    EXPECT_EQ(run_outcome_dialog(kind), wxID_CANCEL);
    EXPECT_EQ(enabled, kind == 2) << kind;
  }

  // On a parent, the answer goes into g_dialog_answer.
  g_outcome_kind = 3;
  when_modal([](D_POP8* d) {
    EXPECT_EQ(d->GetParent(), g_main_frame);
    click(d->button2);
  });
  run_outcome_dialog_on(g_main_frame);
  EXPECT_EQ(g_dialog_answer, 2);
}

}  // namespace
