// The step-solver window's actions in the real program: Find and Solve with
// their start and stop handshake, the arrow buttons and keys, clicks in the
// solution list, the "Linking Step" indicator, refusals while the engine is
// held, and the engine's reports from its own thread while the window opens
// and closes.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

#include "engine/gui_api.h"
#include "engine/logic/step_history.h"
#include "engine/model/cans.h"
#include "engine/model/grid.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/model/search_state.h"
#include "engine/view/engine_main.h"
#include "gui/main/bmp_but.h"
#include "gui/main/engine_park.h"
#include "gui/main/handover.h"
#include "gui/main/commands.h"
#include "gui/main/sim_frame.h"
#include "gui/main/sim_panel.h"
#include "gui/tools/core/solver_report.h"
#include "gui/tools/solver_window.h"
#include "platform/clock.h"
#include "platform/model_lock.h"
#include "tests/gui/app_harness.h"
#include "tests/support/look_clock.h"
#include "tests/support/panel_counters.h"

// The step solver's list of found paths (its header's option names clash
// with the window's own).
extern PathSortKey g_path_order[MAX_LISTED_PATHS];
extern int g_listed_paths;
extern int g_found_paths;
extern int g_solve_stopped;

namespace {

using guitest::AppRun;
using guitest::HomeCopy;
using guitest::log_contents;
using guitest::pump_until;

D_POP* win() { return g_solver_window; }
bool window_up() { return solver_window_live() && win()->IsShown(); }
std::string text_of(const wxWindow* w) { return w->GetLabel().utf8_string(); }
bool idle_queue() { return pump_until([] { return gui_handover().queued() == 0; }); }

using guitest::Started;

int solver_windows() {
  int n = 0;
  for (wxWindow* w : wxTopLevelWindows)
    if (dynamic_cast<D_POP*>(w) != nullptr) n++;
  return n;
}

bool open_window() {
  for (int attempt = 0; attempt < 20 && !g_solver_window_open; attempt++) guitest::send_menu_command(68);
  return pump_until(window_up);
}

bool close_window() {
  if (!g_solver_window_open) return true;
  win()->Close();
  return pump_until([] { return !g_solver_window_open && solver_windows() == 0; });
}

void click(wxWindow* w) { EXPECT_TRUE(guitest::click_middle(w)); }

void key(int code) {
  wxKeyEvent e(wxEVT_KEY_DOWN);
  e.m_keyCode = code;
  e.SetEventObject(win()->solution_list);
  win()->solution_list->GetEventHandler()->ProcessEvent(e);
}

// A history of `steps` steps on the present grid (engine held by the caller),
// each with its own status line, then the list filled.
void write_history(int steps) {
  set_step_index(0);
  for (int i = 0; i < steps; i++) {
    g_step_status = StepStatus{};
    g_step_status.step_index = static_cast<int16_t>(i);
    g_step_status.truths = static_cast<int16_t>(2 + i);
    g_step_status.search_letter = 'f';
    std::snprintf(g_step_status.status_line, sizeof g_step_status.status_line, "S%d[%d] x.", i, 2 + i);
    std::snprintf(g_step_status.result_text, sizeof g_step_status.result_text, "r%d", i);
    save_step(1);
  }
  g_step_status = StepStatus{};
  g_step_status.step_index = static_cast<int16_t>(steps);
  save_step(0);
  g_solution_list_step = -1;
  g_step_selection_pending = 0;
}

std::string list_text() { return win()->solution_list->GetValue().ToStdString(wxConvISO8859_1); }

TEST(SolverActionsButtons, SolveTwiceStartsThenStopsAndASolvedGridDoesNothing) {
  Started s;
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(open_window());
  auto park = guitest::park_for_test();
  ASSERT_TRUE(park);
  g_command = 0;
  ASSERT_EQ(g_stop, 1);
  // An unsolved grid with open candidates, as the engine's numbering
  // leaves them.
  const int inode = g_inode, placed = g_placed_count;
  g_inode = 120;
  g_placed_count = 30;
  click(win()->solve_button);
  ASSERT_TRUE(pump_until([] { return g_command == CMD_SOLVE; }));
  EXPECT_EQ(g_solve_from_window, 1);
  EXPECT_EQ(text_of(win()->find_button), "Stop ..");
  // As the engine's step solver does while it runs.
  g_command = 0;
  g_stop = 0;
  click(win()->solve_button);
  ASSERT_TRUE(pump_until([] { return g_stop == 1; }));
  EXPECT_EQ(text_of(win()->find_button), "Find in grid");
  EXPECT_EQ(g_command, 0);
  // A solved grid: neither Find nor Solve stores a command.
  g_placed_count = 81;
  for (wxButton* b : {win()->find_button, win()->solve_button}) {
    click(b);
    EXPECT_EQ(g_command, 0);
    EXPECT_EQ(text_of(win()->find_button), "Find in grid");
  }
  g_inode = inode;
  g_placed_count = placed;
  park.reset();
  // Closing after a Solve keeps the grid: no restore is asked for.
  ASSERT_TRUE(close_window());
}

// The grid's values, row by row ('.' for an empty cell); "" while the engine
// cannot be parked.
std::string values_now() {
  EnginePark query(EnginePark::kQuery);
  if (!query) return "";
  std::string digits(81, '.');
  for (int cell = 0; cell < 81; cell++)
    for (int d = 0; d < 9; d++)
      if ((g_cube[cell * 9 + d] & CUBE_STATE_MASK) == CUBE_VALUE) digits[cell] = static_cast<char>('1' + d);
  return digits;
}

// The puzzle pasted over the grid through the clipboard, as the user pastes
// it (its question answered OK); true once the engine shows it.
bool paste_puzzle(const char* puzzle) {
  if (!wxTheClipboard->Open()) return false;
  wxTheClipboard->SetData(new wxTextDataObject(puzzle));
  wxTheClipboard->Close();
  auto& boxes = guitest::message_boxes();
  boxes.answers = {wxID_OK};
  guitest::send_menu_command(ID_PASTE_GRID);
  const bool shown = pump_until([puzzle] {
    return g_command == 0 && g_request == 0 && g_stop != 0 && values_now() == puzzle;
  });
  boxes.answers.clear();
  return shown;
}

// Ticks the check box with a real click, unless it is ticked already.
bool tick(wxCheckBox* box) {
  if (box->GetValue()) return true;
  click(box);
  return pump_until([box] { return box->GetValue(); });
}

// A puzzle whose solve with Tough Puzzles, Find More Paths and Find Longer
// Paths runs for seconds and ends, when nothing stops it, with no path
// within the limits.
constexpr char kLongSolve[] =
    "1.......2.9.4...5...6...7...5.9.3.......7.......85..4.7.....6...3...9.8...2.....1";

// A solve started from the window keeps the keyboard there: Escape typed in
// the window right after the click stops it as it does over the main window,
// also before the engine has begun the solve (the engine stands parked from
// before the click until the Escape has been handled, as a quick user's
// engine may still be in its idle sleep). The solve then ends as it begins,
// as a stop ends it ("Exit..."), not at the end of its logic ("No Path...").
TEST(SolverActionsButtons, EscapeTypedInTheWindowStopsTheSolveStartedThere) {
  Started s;
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(paste_puzzle(kLongSolve));
  ASSERT_TRUE(open_window());
  for (int k : {0, 1, 2}) ASSERT_TRUE(tick(win()->option_boxes[k])) << text_of(win()->option_labels[k]);
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    click(win()->solve_button);
    ASSERT_TRUE(pump_until([] { return g_command == CMD_SOLVE; })) << "the solve was not asked for";
    ASSERT_NE(g_stop, 0);  // asked for, not begun
    // The window holds the keyboard, its focus on a control of its own.
    ASSERT_TRUE(pump_until([] {
      wxWindow* focus = wxWindow::FindFocus();
      return guitest::has_keyboard(win()) && focus != nullptr && wxGetTopLevelParent(focus) == win();
    }));
    guitest::InputArrivals keys;
    wxUIActionSimulator sim;
    sim.Char(WXK_ESCAPE);
    ASSERT_TRUE(pump_until([&] { return keys.key_ups >= 1; }));
  }
  // The solve's end: the engine idle, the list's last step written.
  const auto ended = [] {
    const std::string text = list_text();
    return g_solving == 0 && g_stop != 0 && g_command == 0 &&
           (text.find("Exit...") != std::string::npos || text.find("No Path...") != std::string::npos);
  };
  ASSERT_TRUE(pump_until(ended, 4 * guitest::step_deadline_ms())) << list_text();
  ASSERT_TRUE(guitest::wait_engine_idle());
  const std::string text = list_text();
  EXPECT_EQ(text.find("No Path..."), std::string::npos) << text;
  // Stopped as it began: the stop's line is the list's first step, and no
  // second step follows; the step history holds that step alone.
  const std::string first = text.substr(0, text.find('\n'));
  EXPECT_EQ(first.rfind(" 1. ", 0), 0u) << text;
  EXPECT_NE(first.find("Exit..."), std::string::npos) << text;
  EXPECT_EQ(text.find(" 2. "), std::string::npos) << text;
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    EXPECT_EQ(g_step_total, 1);
  }
  // Nothing ran after it: the idle engine adds no step.
  EXPECT_TRUE(guitest::wait_engine_idle());
  EXPECT_EQ(list_text(), text);
}

// Once the search asked for has ended (stopped or run out) and the engine
// rests: the check, with the engine parked.
void after_the_search(const std::function<void()>& check) {
  ASSERT_TRUE(pump_until([] { return g_solving == 0 && g_stop != 0 && g_command == 0; },
                         4 * guitest::step_deadline_ms()))
      << "the search goes on";
  ASSERT_TRUE(guitest::wait_engine_idle());
  auto park = guitest::park_for_test();
  ASSERT_TRUE(park);
  check();
}

// Solve or Find clicked, and right after it a stop: Solve again, Find's
// "Stop ..", or the window closed. Each stops the search also before the
// engine has begun it (the engine stands parked from before the first click
// until the second has been handled, as a quick user's engine may still be in
// its idle sleep): the search ends as it begins. A stopped solve ends with its
// "Exit..." step alone; a stopped find has found nothing.
TEST(SolverActionsButtons, ASecondPressRightAfterTheFirstStopsTheSearchBeforeItBegins) {
  Started s;
  ASSERT_TRUE(s.start());
  enum Then { kSolveAgain, kFindsStop, kCloseWindow };
  struct Case {
    const char* name;
    bool solve;
    Then then;
  } cases[] = {
      {"Solve, then Solve again", true, kSolveAgain},
      {"Solve, then Find's Stop ..", true, kFindsStop},
      {"Find, then its Stop ..", false, kFindsStop},
      {"Find, then Solve", false, kSolveAgain},
      {"Solve, then the window closed", true, kCloseWindow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(paste_puzzle(kLongSolve));
    ASSERT_TRUE(open_window());
    for (int k : {0, 1, 2}) ASSERT_TRUE(tick(win()->option_boxes[k])) << text_of(win()->option_labels[k]);
    const int command = c.solve ? CMD_SOLVE : CMD_FIND;
    {
      auto park = guitest::park_for_test();
      ASSERT_TRUE(park);
      click(c.solve ? win()->solve_button : win()->find_button);
      ASSERT_TRUE(pump_until([&] { return g_command == command; })) << "the search was not asked for";
      ASSERT_EQ(text_of(win()->find_button), "Stop ..");
      if (c.then == kCloseWindow) {
        win()->Close();
        ASSERT_TRUE(pump_until([] { return !g_solver_window_open && solver_windows() == 0; }));
      } else {
        guitest::InputArrivals clicks;
        click(c.then == kFindsStop ? win()->find_button : win()->solve_button);
        ASSERT_TRUE(pump_until([&] { return clicks.button_ups >= 1; }));
        // The start labels are back at once.
        EXPECT_EQ(text_of(win()->find_button), "Find in grid");
      }
      // A stop: the ask stands as it was, nothing runs yet.
      EXPECT_EQ(g_command, command);
      EXPECT_NE(g_stop, 0);
    }
    after_the_search([&c] {
      if (c.solve) {
        EXPECT_EQ(g_solve_stopped, 1);
      } else {
        EXPECT_EQ(g_found_paths, 0);
      }
    });
    ASSERT_TRUE(close_window());
  }
}

// Stands in for a frame's own evaluation of its path (g_stop 0 on the idle
// engine, between operations, marked as the engine marks it) that is under
// way as the next left press arrives (the window's buttons act on the press),
// and that lasts lasts_ms of the park's clock. The clock moves on a fixed step
// at each look the park takes while the evaluation runs, and the evaluation
// ends at the look that reaches lasts_ms, however slow the machine; from
// there the clock runs on with the real one, never back.
class FrameEvaluatingAtThePress : public wxEventFilter {
 public:
  explicit FrameEvaluatingAtThePress(uint64_t lasts_ms) : lasts_ms_(lasts_ms) { wxEvtHandler::AddFilter(this); }
  ~FrameEvaluatingAtThePress() override {
    wxEvtHandler::RemoveFilter(this);
    clock_.reset();
    if (armed_) end();
  }
  FrameEvaluatingAtThePress(const FrameEvaluatingAtThePress&) = delete;
  FrameEvaluatingAtThePress& operator=(const FrameEvaluatingAtThePress&) = delete;
  int FilterEvent(wxEvent& event) override {
    if (event.GetEventType() == wxEVT_LEFT_DOWN && !armed_) {
      armed_ = true;
      g_frame_evaluating = 1;
      g_stop = 0;
      clock_ = std::make_unique<testclock::LookClock>(kStepMs, [lasts_ms = lasts_ms_](uint64_t shown_ms) {
        if (g_stop == 0 && shown_ms >= lasts_ms) end();
        return g_stop == 0 ? testclock::Pace::kStep : testclock::Pace::kReal;
      });
    }
    return Event_Skip;
  }
  // The press has come and the evaluation has ended.
  bool ended() const { return armed_ && g_stop != 0; }

 private:
  static constexpr uint64_t kStepMs = 100;
  static void end() {
    g_stop = 1;
    g_frame_evaluating = 0;
  }
  uint64_t lasts_ms_;
  bool armed_ = false;
  std::unique_ptr<testclock::LookClock> clock_;
};

// Find or Solve pressed while the engine evaluates a frame's path: the press
// waits for the frame and starts its search; it is not taken for a stop of
// the frame's evaluation and lost, also when a busy machine makes the
// evaluation outlast the park's limit for a long operation, or even the
// close's wait for the engine.
TEST(SolverActionsButtons, APressWhileAFrameEvaluatesItsPathStartsTheSearch) {
  Started s;
  ASSERT_TRUE(s.start());
  static_assert(3 * ENGINE_PARK_WAIT_MS < ENGINE_CLOSE_WAIT_MS);
  for (const uint64_t lasts_ms : {uint64_t{0}, uint64_t{3 * ENGINE_PARK_WAIT_MS},
                                  uint64_t{ENGINE_CLOSE_WAIT_MS + ENGINE_PARK_WAIT_MS}}) {
    for (const bool solve : {false, true}) {
      SCOPED_TRACE(std::string(solve ? "Solve" : "Find") + ", the frame lasting " + std::to_string(lasts_ms) +
                   " ms");
      ASSERT_TRUE(open_window());
      ASSERT_TRUE(guitest::wait_engine_idle());
      {
        // The count of the search before this one is not this one's.
        auto park = guitest::park_for_test();
        ASSERT_TRUE(park);
        g_found_paths = 0;
      }
      {
        FrameEvaluatingAtThePress frame(lasts_ms);
        click(solve ? win()->solve_button : win()->find_button);
        ASSERT_TRUE(pump_until([&frame] { return frame.ended(); }));
      }
      after_the_search([solve] {
        if (solve) {
          EXPECT_GT(g_step_total, 0) << "no solve ran";
          EXPECT_EQ(g_solve_stopped, 0);
        } else {
          EXPECT_GT(g_found_paths, 0) << "no find ran";
        }
      });
      ASSERT_TRUE(close_window());
    }
  }
}

TEST(SolverActionsList, PositionsClicksKeysAndTheLastLine) {
  Started s;
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(open_window());
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    write_history(3);
    solver_report(0, 0);
  }
  const std::string text = list_text();
  ASSERT_EQ(g_step_line_count, 4);
  // Every recorded start is where its step's line begins in the control.
  for (int i = 0; i < g_step_line_count; i++) {
    const long pos = g_step_line_starts[i];
    EXPECT_EQ(win()->solution_list->GetRange(pos, pos + 4).ToStdString(), std::string(" ") + char('1' + i) + ". ")
        << i;
  }
  // A position on the last line selects the last step, not the one before.
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    g_request = 0;
    select_solution_line(g_step_line_starts[3] + 2);
    EXPECT_EQ(g_solution_list_step, 3);
    EXPECT_EQ(g_step_selection_pending, 1);
    EXPECT_EQ(g_request, REQ_REBUILD);
    // While the selection is pending the keys only redraw.
    g_request = 0;
    win()->solution_list->SetInsertionPoint(g_step_line_starts[1]);
    key(WXK_DOWN);
    EXPECT_EQ(g_request, REQ_REBUILD);
    EXPECT_EQ(g_solution_list_step, 3);
    // Down moves to the next line and selects its step; Up on the first line
    // does nothing; Down on the line before the empty last one does nothing.
    g_step_selection_pending = 0;
    g_request = 0;
    key(WXK_DOWN);
    EXPECT_EQ(g_solution_list_step, 2);
    g_step_selection_pending = 0;
    g_solution_list_step = -1;
    g_request = 0;
    win()->solution_list->SetInsertionPoint(0);
    key(WXK_UP);
    EXPECT_EQ(g_solution_list_step, -1);
    EXPECT_EQ(g_request, 0);
    g_step_selection_pending = 0;
    const int lines = win()->solution_list->GetNumberOfLines();
    win()->solution_list->SetInsertionPoint(win()->solution_list->XYToPosition(0, lines - 2));
    key(WXK_DOWN);
    EXPECT_EQ(g_solution_list_step, -1);
    // Character keys do nothing either.
    key('a');
    EXPECT_EQ(g_request, 0);
  }
  // A path row of the shown step: that path becomes current, the step stays.
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    const int count = g_path_count, cur = g_path_count > 0 ? g_cur_path : 0;
    g_path_count = 5;  // two of them listed: two rows
    g_listed_paths = 2;
    for (int k = 0; k < 2; k++) g_path_order[k].index = static_cast<int16_t>(3 - k);
    g_step_shown = 1;
    g_solution_list_step = 1;
    g_step_selection_pending = 0;
    solver_report(0, 0);
    ASSERT_EQ(g_path_row_count, 2);
    EXPECT_EQ(win()->solution_list->GetRange(g_path_row_starts[1], g_path_row_starts[1] + 9).ToStdString(),
              "---- (3) ");
    g_redraw = 0;
    select_solution_line(g_path_row_starts[1] + 6);
    EXPECT_EQ(g_cur_path, 2);
    EXPECT_EQ(g_solution_list_step, 1);
    EXPECT_EQ(g_step_selection_pending, 1);
    EXPECT_EQ(g_redraw, 1);
    g_path_count = count;
    g_cur_path = cur;
    g_listed_paths = 0;
    g_step_shown = g_step_total;
    solver_report(0, 0);
  }
  // A click with Control, Shift or Alt held, or while the solver runs,
  // selects nothing; a plain one selects the step under the caret.
  auto release = [](bool control, bool shift, bool alt) {
    wxMouseEvent up(wxEVT_LEFT_UP);
    up.SetControlDown(control);
    up.SetShiftDown(shift);
    up.SetAltDown(alt);
    up.SetEventObject(win()->solution_list);
    up.SetId(ID_SOLUTION_LIST);
    win()->solution_list->SetInsertionPoint(g_step_line_starts[1] + 3);
    win()->solution_list->GetEventHandler()->ProcessEvent(up);
    guitest::sync_input();
  };
  g_solution_list_step = -1;
  g_step_selection_pending = 0;
  release(true, false, false);
  release(false, true, false);
  release(false, false, true);
  g_solving = 1;
  release(false, false, false);
  g_solving = 0;
  EXPECT_EQ(g_solution_list_step, -1);
  release(false, false, false);
  EXPECT_EQ(g_solution_list_step, 1);
  ASSERT_TRUE(close_window());
}

// ---- The chosen step in view ------------------------------------------------------------------

// The solution list's GTK text view (a multi-line wx text control is a
// scrolled window around it).
GtkTextView* list_view() {
  GtkWidget* w = win()->solution_list->GetHandle();
  return GTK_IS_TEXT_VIEW(w) ? GTK_TEXT_VIEW(w) : GTK_TEXT_VIEW(gtk_bin_get_child(GTK_BIN(w)));
}

// Where step line n stands against the part of the list shown, in the
// view's own pixels: all its wrapped rows, and the list's visible area.
struct LinePlace {
  int top = 0, bottom = 0;              // the line's rows
  int shown_top = 0, shown_bottom = 0;  // the visible area
  bool whole() const { return bottom > top && top >= shown_top && bottom <= shown_bottom; }
  bool partly() const { return top < shown_bottom && bottom > shown_top; }
};

LinePlace place_of_step_line(int n) {
  GtkTextView* view = list_view();
  GtkTextIter at;
  gtk_text_buffer_get_iter_at_offset(gtk_text_view_get_buffer(view), &at, g_step_line_starts[n]);
  LinePlace p;
  int height = 0;
  gtk_text_view_get_line_yrange(view, &at, &p.top, &height);
  p.bottom = p.top + height;
  GdkRectangle shown;
  gtk_text_view_get_visible_rect(view, &shown);
  p.shown_top = shown.y;
  p.shown_bottom = shown.y + shown.height;
  return p;
}

std::ostream& operator<<(std::ostream& out, const LinePlace& p) {
  return out << "rows " << p.top << "-" << p.bottom << ", shown " << p.shown_top << "-" << p.shown_bottom;
}

// A real click on the part of step line n that shows, near its left end,
// once the list stands still after its last rebuild.
void click_step_line(int n) {
  ASSERT_TRUE(pump_until(list_settled));
  GtkTextView* view = list_view();
  const LinePlace p = place_of_step_line(n);
  const int y = (std::max(p.top, p.shown_top) + std::min(p.bottom, p.shown_bottom)) / 2;
  int wx = 0, wy = 0;
  gtk_text_view_buffer_to_window_coords(view, GTK_TEXT_WINDOW_TEXT, 30, y, &wx, &wy);
  int ox = 0, oy = 0;
  gdk_window_get_origin(gtk_text_view_get_window(view, GTK_TEXT_WINDOW_TEXT), &ox, &oy);
  wxUIActionSimulator sim;
  sim.MouseMove(ox + wx, oy + wy);
  guitest::sync_input();
  sim.MouseClick();
  guitest::sync_input();
}

// The window shows step n (its counter) with the engine idle and nothing
// pending, the list has settled, and the step's whole line stands in its
// visible area.
bool step_shown_whole(int n) {
  return pump_until([n] {
    return g_step_selection_pending == 0 && g_request == 0 && g_stop != 0 && list_settled() &&
           text_of(win()->step_counter).rfind(std::to_string(n + 1) + "/", 0) == 0 && place_of_step_line(n).whole();
  });
}

// A solution longer than the list: a click on the step line cut by the
// list's bottom edge, then the step arrows and the arrow keys, past both
// edges; each time the chosen step's whole line is in view (the shown step's
// line is bold and may wrap to a second row).
TEST(SolverActionsList, TheChosenStepIsScrolledIntoViewWhole) {
  Started s;  // the default puzzle file's first sample
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(open_window());
  click(win()->solve_button);
  ASSERT_TRUE(pump_until([] {
    return g_solving == 0 && g_stop != 0 && g_command == 0 && g_request == 0 &&
           list_text().find("Solution") != std::string::npos && text_of(win()->step_counter).rfind("1/", 0) == 0;
  }));
  ASSERT_TRUE(guitest::wait_engine_idle());
  // The solution's steps, as the counter gives them.
  const int steps = std::atoi(text_of(win()->step_counter).substr(2).c_str());
  ASSERT_GT(steps, 25);
  // The first line the list's bottom edge cuts (a click reaches only what
  // shows of it).
  int cut = -1;
  ASSERT_TRUE(pump_until([&] {
    cut = -1;
    for (int n = 0; n < steps && cut < 0; n++)
      if (place_of_step_line(n).partly() && !place_of_step_line(n).whole()) cut = n;
    return cut > 0 && place_of_step_line(0).whole();
  })) << "no line stands at the list's bottom edge";

  click_step_line(cut);
  EXPECT_TRUE(step_shown_whole(cut)) << "step " << cut + 1 << ": " << place_of_step_line(cut);
  // A line wholly in view already: the list keeps its place.
  const int list_top = place_of_step_line(cut).shown_top;
  click_step_line(cut - 3);
  EXPECT_TRUE(step_shown_whole(cut - 3)) << "step " << cut - 2 << ": " << place_of_step_line(cut - 3);
  EXPECT_EQ(place_of_step_line(cut - 3).shown_top, list_top);
  click_step_line(cut);
  EXPECT_TRUE(step_shown_whole(cut)) << "step " << cut + 1 << ": " << place_of_step_line(cut);

  // The step arrows, with real clicks: down past the list's bottom edge to
  // the last step, then twenty steps back.
  int shown = cut;
  const auto arrow = [&](PictureButton* button, int step) {
    click(button);
    shown += step;
    EXPECT_TRUE(step_shown_whole(shown)) << "step " << shown + 1 << ": " << place_of_step_line(shown);
  };
  while (shown < steps - 1) arrow(win()->step_next_button, 1);
  const int top = shown - 20;
  while (shown > top) arrow(win()->step_back_button, -1);

  // The arrow keys in the list, after a click on the line shown: up past the
  // list's top edge to the first step, then down to the last.
  click_step_line(shown);
  ASSERT_TRUE(step_shown_whole(shown));
  wxUIActionSimulator sim;
  const auto key = [&](int code, int step) {
    guitest::InputArrivals keys;
    sim.Char(code);
    ASSERT_TRUE(pump_until([&] { return keys.key_ups >= 1; }));
    shown += step;
    EXPECT_TRUE(step_shown_whole(shown)) << "step " << shown + 1 << ": " << place_of_step_line(shown);
  };
  while (shown > 0) key(WXK_UP, -1);
  while (shown < steps - 1) key(WXK_DOWN, 1);
  ASSERT_TRUE(close_window());
}

// A line with a word far wider than the list wraps within it: the list
// never scrolls sideways, so no scroll bar shows over its bottom line.
TEST(SolverActionsList, AWordWiderThanTheListWrapsWithinIt) {
  Started s;
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(open_window());
  GtkTextView* view = list_view();
  GtkScrolledWindow* outer = GTK_SCROLLED_WINDOW(gtk_widget_get_parent(GTK_WIDGET(view)));
  win()->solution_list->SetValue(std::string(400, 'r') + "\nend\n");
  const auto laid_out = [&] {
    GtkTextIter first;
    gtk_text_buffer_get_start_iter(gtk_text_view_get_buffer(view), &first);
    int top = 0, height = 0;
    gtk_text_view_get_line_yrange(view, &first, &top, &height);
    GtkTextIter end;
    gtk_text_buffer_get_iter_at_line(gtk_text_view_get_buffer(view), &end, 1);
    int end_top = 0, end_height = 0;
    gtk_text_view_get_line_yrange(view, &end, &end_top, &end_height);
    // Several rows for the long word, one for the line after it.
    return end_height > 0 && height >= 3 * end_height;
  };
  EXPECT_TRUE(pump_until(laid_out)) << "the long word did not wrap";
  GtkAdjustment* sideways = gtk_scrolled_window_get_hadjustment(outer);
  EXPECT_LE(gtk_adjustment_get_upper(sideways), gtk_adjustment_get_page_size(sideways));
  EXPECT_FALSE(gtk_widget_get_child_visible(gtk_scrolled_window_get_hscrollbar(outer)));
  ASSERT_TRUE(close_window());
}

TEST(SolverActionsLinking, IndicatorTextsAndColoursThenPrint) {
  Started s;
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(open_window());
  show_linking_step(3);
  EXPECT_EQ(text_of(win()->linking_label), "Linking Step 3");
  EXPECT_EQ(win()->linking_label->GetForegroundColour(), wxColour(224, 0, 0));
  EXPECT_EQ(win()->solution_list->GetBackgroundColour(), wxColour(216, 216, 216));
  show_linking_step(-1);
  EXPECT_EQ(text_of(win()->linking_label), "Linking Step 3");
  EXPECT_EQ(win()->linking_label->GetForegroundColour(), wxColour(224, 224, 224));
  EXPECT_EQ(win()->solution_list->GetBackgroundColour(), wxColour(244, 240, 236));
  // Print: the header, then the score of the history (step 0 only).
  click(win()->print_button);
  const std::string dump_file = s.home.file("vdump.txt");
  ASSERT_TRUE(pump_until([&] { return guitest::read_file(dump_file).find("\nSCORE: ") != std::string::npos; }));
  const std::string dump = guitest::read_file(dump_file);
  EXPECT_NE(dump.find("\nTEZ solver solution:\n\n\nSCORE: Truths: total=0, longest=0, top 3 avg.=0.00 Perms: total="),
            std::string::npos)
      << dump;
  ASSERT_TRUE(close_window());
}

TEST(SolverActionsBusy, StepArrowsAndApplyPathDuringARunAreRefused) {
  Started s;
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(open_window());
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    write_history(3);
    goto_step(1);
  }
  // A find runs (the step solver's flag).
  g_solving = 1;
  const size_t busy_before = log_contents().size();
  wxCommandEvent back(wxEVT_BUTTON, ID_SOLVER_STEP_BACK);
  win()->GetEventHandler()->ProcessEvent(back);
  wxCommandEvent next(wxEVT_BUTTON, ID_SOLVER_STEP_NEXT);
  win()->GetEventHandler()->ProcessEvent(next);
  click(win()->apply_button);
  g_solving = 0;
  EXPECT_NE(log_contents().find("Engine busy: stop it first\n", busy_before), std::string::npos);
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    EXPECT_EQ(g_step_shown, 1);
    EXPECT_EQ(g_step_total, 3);
  }
  // Idle: the arrow loads the step after it.
  wxCommandEvent again(wxEVT_BUTTON, ID_SOLVER_STEP_NEXT);
  win()->GetEventHandler()->ProcessEvent(again);
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    EXPECT_EQ(g_step_shown, 2);
  }
  ASSERT_TRUE(close_window());
}

TEST(SolverActionsClose, WithoutASearchTheGridOfTheOpeningComesBackAfterASolveItStays) {
  Started s;
  ASSERT_TRUE(s.start());
  struct Case {
    int solve_from_window;
    bool restored;
  } cases[] = {{0, true}, {1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.solve_from_window);
    ASSERT_TRUE(open_window());
    uint8_t opening[NCANDS];
    uint8_t changed[NCANDS];
    {
      auto park = guitest::park_for_test();
      ASSERT_TRUE(park);
      std::memcpy(opening, g_cube, NCANDS);
      // The grid changes after the opening (as a step or Apply Path changes
      // it); a Solve from the window marks it.
      for (int k = 0; k < NCANDS; k += 7) g_cube[k] = static_cast<uint8_t>(g_cube[k] == 0);
      std::memcpy(changed, g_cube, NCANDS);
      g_solve_from_window = c.solve_from_window;
    }
    ASSERT_TRUE(close_window());
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    EXPECT_EQ(std::memcmp(g_cube, c.restored ? opening : changed, NCANDS), 0);
    std::memcpy(g_cube, opening, NCANDS);
  }
}

// ---- The main panel's counters -------------------------------------------------------------------

struct ShownCounters {
  std::vector<std::string> labels, values;
};

// The counters' labels and values as the main window's controls show them.
ShownCounters shown_counters() {
  ShownCounters s;
  for (int i = 0; i < COUNTERS; i++) {
    s.labels.push_back(g_counter_labels[i]->GetLabel().utf8_string());
    s.values.push_back(g_counter_values[i]->GetLabel().utf8_string());
  }
  return s;
}

// Pumps until the engine stands idle and the window shows the labels of the
// layout with the very texts the engine holds for its counters (every
// message of the engine's has reached the controls).
bool window_caught_up(int layout) {
  return pump_until([layout] {
    if (g_stop == 0 || g_command != 0 || g_request != 0 || g_reload != 0) return false;
    const ShownCounters s = shown_counters();
    if (counters::layout_of(s.labels) != layout) return false;
    EnginePark park(EnginePark::kQuery);
    return park && s.labels == counters::engine_labels() && s.values == counters::engine_values();
  });
}

// Each label and value of the window beside the engine's variable that the
// label names, read with the engine parked: the pairs that differ.
std::string window_disagreements() {
  const ShownCounters s = shown_counters();
  auto park = guitest::park_for_test();
  if (!park) return "the engine could not be parked";
  return counters::disagreements(s.labels, s.values);
}

TEST(SolverActionsCounters, AfterASolveAndAfterTheWindowClosesEachCounterShowsTheVariableOfItsLabel) {
  Started s;
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(window_caught_up(counters::kLogic));
  EXPECT_EQ(window_disagreements(), "");

  // Solve from the window, with a real click; the engine takes the solve and
  // ends it.
  ASSERT_TRUE(open_window());
  click(win()->solve_button);
  ASSERT_TRUE(pump_until([] { return g_command == 0 && g_stop != 0 && g_solving == 0; }));
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    EXPECT_GT(g_step_total, 0) << "no solve ran";
  }
  // The search counters, each under its own label.
  ASSERT_TRUE(window_caught_up(counters::kSearch)) << "labels: " << shown_counters().labels[2];
  EXPECT_EQ(window_disagreements(), "");

  // The window closed with its Exit button: the logic view's labels come
  // back, with the logic view's values.
  click(win()->exit_button);
  ASSERT_TRUE(pump_until([] { return !g_solver_window_open && solver_windows() == 0; }));
  EXPECT_TRUE(window_caught_up(counters::kLogic)) << "labels: " << shown_counters().labels[2];
  EXPECT_EQ(window_disagreements(), "");
}

using guitest::EngineStandIn;

TEST(SolverActionsThreads, ReportsFromTheEngineThreadAreCoalescedAndNeverOutliveTheWindow) {
  Started s;
  ASSERT_TRUE(s.start());
  std::atomic<int> calls{0};
  std::atomic<int> last_kind{0};
  {
    EngineStandIn engine([&](std::atomic<bool>& stop) {
      const int kinds[3] = {2, 3, 7};
      while (!stop) {
        platform::model_lock();
        const int kind = kinds[calls % 3];
        solver_report(kind, 0);
        show_linking_step(calls % 2 ? -1 : 4);
        last_kind = kind;
        platform::model_unlock();
        calls++;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    int opened = 0;
    for (int round = 0; round < 20; round++) {
      if (!open_window()) continue;
      opened++;
      // A few reports, more in some rounds than in others, reach the open
      // window before it closes.
      const int reports = calls + round % 7;
      pump_until([&] { return calls >= reports; });
      win()->Close();
      ASSERT_TRUE(pump_until([] { return !g_solver_window_open && solver_windows() == 0; }));
    }
    EXPECT_GE(opened, 8);
    ASSERT_TRUE(open_window());
    const int reports = calls + 3;
    ASSERT_TRUE(pump_until([&] { return calls >= reports; }));
  }
  ASSERT_TRUE(idle_queue());
  guitest::sync_input();
  // The engine stopped: the list shows its newest report.
  ASSERT_TRUE(window_up());
  SolverReport expected;
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    ASSERT_TRUE(format_solver_report(last_kind, 0, expected));
  }
  EXPECT_EQ(list_text(), expected.text);
  ASSERT_TRUE(close_window());
  ASSERT_TRUE(idle_queue());
  EXPECT_EQ(solver_windows(), 0);
}

}  // namespace
