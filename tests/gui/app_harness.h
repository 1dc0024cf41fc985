// The harness of the in-process GUI tests: the real application started
// through OnInit on a fresh copy of the built home folder, with the real
// engine thread; the event loop pumped until a condition holds; input through
// wxUIActionSimulator; message boxes answered or watched through the dialog
// hook; screenshots with pixel statistics. One application per test process:
// wx and GTK cannot be started twice in one process.
#pragma once

#include <wx/event.h>
#include <wx/eventfilter.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/model/protocol.h"
#include "gui/main/engine_park.h"
#include "gui/main/message_box.h"
#include "platform/clock.h"
#include "tests/gui/home_copy.h"
#include "tests/gui/puzzle_fixture.h"
#include "tests/gui/step_deadline.h"
#include "tests/gui/x11_helpers.h"
#include "tests/support/look_clock.h"

class wxDialog;
class wxMenu;
class wxTopLevelWindow;
class wxWindow;
typedef struct _GtkWidget GtkWidget;

namespace guitest {

// The in-process tests' hook on a close that leaves the engine running
// behind: it names the test on standard error and ends the process with a
// failure code (set by their main; a test about that close sets none).
[[noreturn]] void fail_on_engine_left_behind();

// Pumps the GUI event loop until pred holds or timeout_ms pass (a negative
// timeout: the step deadline); the only way the tests wait on the GUI thread.
bool pump_until(const std::function<bool()>& pred, int timeout_ms = -1);

// Every input event sent to the X server so far (the simulator's pointer
// moves, clicks and keys) has reached the program and been handled: a round
// trip to the server, then the event queue pumped until it is empty. A
// handler that runs a modal loop (a pop-up menu, a dialog) returns first.
void sync_input();

// Pumps until the engine stands idle: it can be parked, no load, request,
// command or frame is asked for, no board image waits, nothing it handed to
// the GUI thread is still queued, and it has come back to its view loop
// since (no command or request it took is still to be done). Actions whose
// handlers park the engine for a moment only start from there.
bool wait_engine_idle(int timeout_ms = -1);

// True while the main frame exists and is shown.
bool frame_shown();

// The one start-up wait of the tests: pumps until the frame is shown and the
// start-up's load of the puzzle file's current puzzle is over ("Loading new
// puzzle file" logged, when the file was made from the template, or a view
// shown), the engine idle with no load pending (g_reload 0, g_stop not 0),
// its first frame shown and every call it handed to the GUI thread run. Each
// stage may take up to timeout_ms; false when one does not come.
bool wait_for_startup(int timeout_ms = -1);

// Parks the engine as a GUI handler does (a query, refused quietly), trying
// again with the events pumped in between for up to timeout_ms: on a busy
// machine a frame that evaluates its path can outlast the handler's own
// limit. The held park, or null.
std::unique_ptr<EnginePark> park_for_test(int timeout_ms = -1);

// The end of a solve that the test asked for: pumps until the rebuild that
// ran it has ended and the engine stands idle, then reads with the engine
// parked how it ended. "" when it stopped as it began (its stop marked, still
// `placed` values placed); else what differs.
std::string how_the_solve_ended(int placed);

// Standard error, collected into a file while the application runs (the log
// goes there until the log window exists) and shown again at the end. Every
// line that no window may print (gtk_complaints: a GTK or GLib critical, a
// widget given a negative size) fails the running test, at the latest when
// the capture ends.
class StderrCapture {
 public:
  StderrCapture();
  ~StderrCapture();
  std::string text() const;
  // Fails the running test once for each such line printed since the last
  // check; the number of lines.
  int fail_on_complaints();

 private:
  int saved_ = -1;
  std::string path_;
  size_t checked_ = 0;
};

// ---- Dialogs and menus on the screen ------------------------------------------------

// The mapped top-level GTK window whose title begins with prefix (a message
// box, a dialog of the library), or null.
GtkWidget* mapped_toplevel_titled(const std::string& prefix);
// True once the dialog runs modally (ShowModal's own loop) and is mapped:
// only then may a test end it.
bool shown_modally(wxDialog* dialog);
// True while a key typed now reaches the top-level window: it has the
// toplevel focus, or it is modal (GTK's grab) and the X server gives the
// keyboard to a window of this program.
bool has_keyboard(wxTopLevelWindow* window);
// Moves the pointer over the window (the middle of its top band) and waits
// until it has the keyboard; false when it does not get it in the deadline.
bool keyboard_to(wxTopLevelWindow* window);
// The same for a top-level GTK window that wx does not list (a dialog of
// GTK's own, such as the folder chooser).
bool keyboard_to(GtkWidget* top);
// keyboard_to, then one key (wxMOD_* modifiers) goes to it and is handled.
bool type_into(wxTopLevelWindow* window, int key, int modifiers = 0);

// True once the window is on the screen where wx placed it: mapped, and its
// GTK allocation on the screen is wx's screen rectangle (a window moved or
// resized in code is laid out by GTK later).
bool laid_out(wxWindow* window);

// A GTK widget's allocation on the screen.
xtest::Rect gtk_screen_rect(GtkWidget* w);

// True once the GTK menu is on the screen and laid out: mapped, its items
// allocated and its window at the same place on two looks in a row.
bool menu_laid_out(GtkWidget* menu);
// Moves the pointer over the item of the open GTK menu (a wx menu item's
// widget) until the menu has selected it, taking the item's place afresh
// after each move (a menu can still move while it opens); false when it is
// not selected within the deadline.
bool point_at_menu_item(GtkWidget* item);
// point_at_menu_item, then a click on it.
bool click_open_menu_item(GtkWidget* item);

// Message boxes: each is recorded; the next queued answer (wxID_OK,
// wxID_CANCEL, ...) answers it, or, with no answer queued, the box is shown
// for real (and a test drives it).
struct MessageBoxes {
  std::vector<MessageBoxCall> seen;
  std::deque<int> answers;
  // Runs for each box answered from the queue, once its answer is taken and
  // before it is given: what happens while the user reads the box (a box it
  // opens takes the next answer).
  std::function<void(const MessageBoxCall&)> while_shown;
};
MessageBoxes& message_boxes();

// What a real message box showed once GTK had settled its window
// (window_settled on two looks in a row).
struct BoxLook {
  bool taken = false;
  xtest::Rect window;     // on the screen
  xtest::Rect work_area;  // of its monitor
  std::vector<xtest::Rect> buttons;
  std::vector<std::string> icons;  // shown_icons
  int added_glyphs = 0;            // added_glyphs
};

// Presses key (WXK_RETURN for OK, WXK_ESCAPE for Cancel) once over the
// message box whose title begins with caption, once it shows and has the
// keyboard, while its own event loop runs; again only if it is still there
// long after. The pointer is moved over it first: under a bare X server the
// keyboard goes to the window under the pointer. With look, the key waits
// until the box is settled and look has been taken.
class BoxDriver {
 public:
  BoxDriver(const std::string& caption, int key, BoxLook* look = nullptr);
  ~BoxDriver();
  BoxDriver(const BoxDriver&) = delete;
  BoxDriver& operator=(const BoxDriver&) = delete;
  int presses() const { return presses_; }

 private:
  void* timer_ = nullptr;
  int presses_ = 0;
};

// The application in this process.
class AppRun {
 public:
  // args are the command-line words after the program's name.
  explicit AppRun(const std::string& home, std::vector<std::string> args = {});
  ~AppRun();
  AppRun(const AppRun&) = delete;
  AppRun& operator=(const AppRun&) = delete;

  // Starts wx (the application object comes from the program's factory).
  bool start_library();
  // MyApp::OnInit; its result.
  bool init();
  bool start() { return start_library() && init(); }
  // True once the main frame has been destroyed (the close path's end).
  bool frame_gone() const;
  // After the frame is gone: the library's end, the application object's
  // destructor (which writes the preferences).
  void finish();

 private:
  std::vector<std::string> words_;
  std::vector<char*> argv_;
  int argc_ = 0;
  bool library_ = false;
  bool finished_ = false;
  void* loop_ = nullptr;
};

// A test's application on a fresh copy of the home folder, its standard
// error captured. The constructors write the home's puzzle file first (the
// puzzles, puzzle current loaded at start) or let prepare change the home.
// The application is closed as after Exit (if its frame is still there) and
// ended when the object goes.
struct Started {
  HomeCopy home;
  StderrCapture err;
  std::unique_ptr<AppRun> app;

  Started();
  explicit Started(const std::vector<Puzzle>& puzzles, int current = 0);
  explicit Started(const std::function<void(const HomeCopy&)>& prepare);
  ~Started();
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;

  // The application started and its start-up over.
  bool start();
  // Closes the main frame, if it is there, as after Exit, and waits until
  // it has gone.
  void close_frame();
  // close_frame(), then the application's end (the preferences written).
  void stop();
};

// A thread standing in for the engine: runs body with a stop flag, marked as
// the engine's thread while it does; the flag is set and the thread joined
// when the object goes.
struct EngineStandIn {
  std::atomic<bool> stop{false};
  std::thread thread;
  explicit EngineStandIn(std::function<void(std::atomic<bool>&)> body);
  ~EngineStandIn();
  EngineStandIn(const EngineStandIn&) = delete;
  EngineStandIn& operator=(const EngineStandIn&) = delete;
};

// A long operation on a thread standing in for the engine: it holds the
// model lock with g_stop 0 until the object goes.
struct LongOperation {
  std::atomic<bool> holding{false};
  EngineStandIn engine;
  LongOperation();
  // Pumps until the lock is held; false when not within the step deadline.
  bool started();
};

// The log control's text (UTF-8), once the lines that other threads queued
// are written; "" before the log exists.
std::string log_contents();
// How often text occurs in the log control.
size_t log_count(const std::string& text);

// ---- Commands to the main frame ---------------------------------------------------

// True while the main frame has the keyboard focus: the display panel holds
// it for the frame (a GTK frame cannot hold it itself).
bool main_frame_has_focus();

// The id's own event, as a menu item (checked: the check it brings) or a
// button sends it to the main frame.
void send_menu_command(int id, int checked = -1);
void send_button_click(int id);

// Counts the menu and button commands that reach the main frame (and lets
// them go on to it): pushed in front of the frame's handlers while it lives.
class CommandArrivals : public wxEvtHandler {
 public:
  CommandArrivals();
  ~CommandArrivals() override;
  int count = 0;
};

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
    if (event.GetEventType() == wxEVT_LEFT_DOWN && !armed_) arm();
    return Event_Skip;
  }
  // The evaluation begins now (as a left press begins it).
  void arm() {
    armed_ = true;
    g_frame_evaluating = 1;
    g_stop = 0;
    clock_ = std::make_unique<testclock::LookClock>(kStepMs, [lasts_ms = lasts_ms_](uint64_t shown_ms) {
      if (g_stop == 0 && shown_ms >= lasts_ms) end();
      return g_stop == 0 ? testclock::Pace::kStep : testclock::Pace::kReal;
    });
  }
  // The press has come and the evaluation has ended.
  bool ended() const { return armed_ && g_stop != 0; }
  // Something raised g_stop while the evaluation ran: it was cut short.
  bool cut() const { return armed_ && g_stop != 0 && g_frame_evaluating != 0; }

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

// Counts the key and mouse-button events that reach the program, in front of
// every handler, while it lives: once a pump has returned after the count
// grew, the handlers of the event have run too.
class InputArrivals : public wxEventFilter {
 public:
  InputArrivals();
  ~InputArrivals() override;
  InputArrivals(const InputArrivals&) = delete;
  InputArrivals& operator=(const InputArrivals&) = delete;
  int FilterEvent(wxEvent& event) override;
  int key_downs = 0, chars = 0, key_ups = 0;
  int button_downs = 0, button_ups = 0, wheels = 0;
};

// A key with its modifiers (wxMOD_*), typed with the pointer over the
// display panel (a bare X server gives the keyboard to the window under the
// pointer); true once a command arrived.
bool press_accelerator(CommandArrivals& arrivals, int key, int modifiers);
// A real click in the middle of a control once it is laid out, handled when
// this returns (a button's command has run); false when it is not laid out
// within the step deadline.
bool click_middle(wxWindow* w);
// A click with the real pointer in the middle of the toolbar button with the
// id, the modifier keys (wxMOD_SHIFT, wxMOD_CONTROL) held; false when it is
// disabled or no command arrived.
bool click_toolbar_button(CommandArrivals& arrivals, int id, int modifiers = 0);
// A real click on item id of top menu top (its place on the bar): the menu
// opened by a click on its title, the item clicked where GTK shows it; true
// once the command arrived and the menu closed.
bool click_menu_item(CommandArrivals& arrivals, int top, int id);

// ---- Screenshots --------------------------------------------------------------

struct Colour {
  double r = 0, g = 0, b = 0;
};
// The rectangle of a window on the screen (client area of a wx window).
xtest::Rect screen_rect_of_client(wxWindow* window);
xtest::Capture capture(const xtest::Rect& r);
// Every frame the engine handed over has been painted (no view or board
// image waits, nothing queued for the GUI thread).
bool frames_painted();
// Every window's pending repaint done now and on the server: a capture shows
// what the program last drew.
void paint_pending();
// A capture of r once the engine stands idle with its frames painted, and
// two captures in a row, each after the pending repaints, agree.
xtest::Capture steady_capture(const xtest::Rect& r);
Colour mean_colour(const xtest::Capture& c);
// Pixels within tolerance (per channel) of colour 0xRRGGBB.
int count_near(const xtest::Capture& c, int rgb, int tolerance);
// Paints the rectangle (capture pixels) of the capture with colour 0xRRGGBB:
// what stands there is left out of the counts that follow.
void paint_over(xtest::Capture& c, const xtest::Rect& r, int rgb);
// Pixels in memory (red, green, blue; rows of stride bytes) as a capture of
// the rectangle (x, y, width, height) of them.
xtest::Capture capture_of(const uint8_t* rgb, int stride, const xtest::Rect& r);
// The share of pixels that differ by more than tolerance in some channel.
double fraction_differing(const xtest::Capture& a, const xtest::Capture& b, int tolerance);
// Saves the capture as a PNG file beside the test log, named after the test
// and label; the path.
std::string save_capture(const xtest::Capture& c, const std::string& label);

// The puzzle list's rows as shown, and a row picked as the user does: the
// list's selection event.
std::vector<std::string> list_rows();
void pick_list_row(int row);

}  // namespace guitest
