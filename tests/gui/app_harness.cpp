/*
 * Runs the real program inside the test process and drives it with simulated input, then reads
 * back its log, its screen and the engine's state words. Waiting is built on pump_until, which
 * turns the GUI's event loop between looks at a condition, so the GUI thread keeps working while
 * the engine thread gets on. Simulated moves, clicks and keys are mostly followed by sync_input,
 * so that their events are handled before the next look. AppRun owns the order of a run:
 * constructor, start_library, init, finish; Started adds a home directory and closes the frame
 * before finish. Engine state is read under the model lock or a park, and the screen as RGB
 * captures compared pixel by pixel.
 */
#include "tests/gui/app_harness.h"

#include <fcntl.h>
#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include "engine/logic/step_solver.h"
#include "engine/model/cans.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/model/view_settings.h"
#include "engine/view/view_loop.h"
#include "gui/main/app.h"
#include "gui/main/bmp_but.h"
#include "gui/main/handover.h"
#include "gui/main/layout.h"
#include "gui/main/log.h"
#include "gui/main/sim_frame.h"
#include "gui/main/menu_bar.h"
#include "gui/main/sim_panel.h"
#include "gui/main/toolbar.h"
#include "platform/engine_thread.h"
#include "platform/model_lock.h"
#include "tests/gui/gtk_complaints.h"
#include "tests/gui/gtk_keyboard.h"
#include "tests/gui/gtk_windows.h"

namespace fs = std::filesystem;

namespace guitest {

// Ends the whole process at once: _Exit runs no destructors or exit handlers, which would
// otherwise tear down objects the still running engine thread may be using. Outside a running test
// current_test_info() is null and the message says "the program" instead.
void fail_on_engine_left_behind() {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  std::fprintf(stderr, "%s%s%s: the close left the engine running (it did not stop within its wait)\n",
               test != nullptr ? test->test_suite_name() : "", test != nullptr ? "." : "",
               test != nullptr ? test->name() : "the program");
  // _Exit need not write out buffered streams, so they are flushed first or the message and the
  // test output before it could be lost.
  std::fflush(nullptr);
  std::_Exit(1);
}

namespace {

// mkdtemp writes the chosen letters over the X's in place, which is why it gets the string's own
// buffer. An empty result means that no directory was made.
std::string make_temp_dir(const char* stem) {
  std::string t = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
  if (mkdtemp(t.data()) == nullptr) return "";
  return t;
}

}  // namespace

// ---- Event loop -----------------------------------------------------------------------

namespace {
// GetActive finds whichever loop is active now, so this also works inside a dialog's modal loop.
// The idle step matters: wx does layout updates and the deletion of closed windows there.
void pump_once() {
  wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  if (loop != nullptr)
    while (loop->Pending()) loop->Dispatch();
  if (wxTheApp != nullptr) {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
  }
}
}  // namespace

// The condition is looked at after a pump and before the clock, so it gets at least one look even
// with a timeout of 0, and one that came true during a long pump still counts. A negative timeout
// means step_deadline_ms(). The condition may itself pump, as many here do through sync_input; the
// deadline is checked again when it returns.
bool pump_until(const std::function<bool()>& pred, int timeout_ms) {
  if (timeout_ms < 0) timeout_ms = step_deadline_ms();
  const auto t0 = std::chrono::steady_clock::now();
  for (;;) {
    pump_once();
    if (pred()) return true;
    if (std::chrono::steady_clock::now() - t0 > std::chrono::milliseconds(timeout_ms)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void sync_input() {
  // The simulator's requests went out on a connection of their own; one
  // round trip on that of this test makes the server handle what it has
  // read, a second one on GDK's brings every event it made into GDK's queue.
  xtest::sync_server();
  gdk_display_sync(gdk_display_get_default());
  // The deadline keeps events that go on making new ones from holding the test here for good.
  const auto t0 = std::chrono::steady_clock::now();
  wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  while (loop != nullptr && loop->Pending() &&
         std::chrono::steady_clock::now() - t0 < std::chrono::milliseconds(step_deadline_ms()))
    loop->Dispatch();
  pump_once();
}

bool wait_engine_idle(int timeout_ms) {
  // The engine clears a command or request word as it takes it, and the
  // turn that took it ends with the lock let go before the work is done (a
  // paste read, an undo's rebuild, the frame after them): a quiet look can
  // fall there. A quiet look counts once a turn of the view loop has begun
  // since an earlier one, that is once the engine has come back to its loop
  // after whatever it took; at once where no such turn comes (the candidate
  // editor reads its words itself; an engine that has ended).
  bool looked = false;
  uint32_t looked_at = 0;
  return pump_until(
      [&] {
        // A cheap look without the lock turns most busy moments away; the words that decide are
        // read again below under the lock.
        if (g_stop == 0 || g_reload != 0 || g_request != 0 || g_command != 0 || gui_handover().queued() != 0)
          return false;
        // Trying rather than waiting for the lock keeps this thread pumping while the engine holds
        // it.
        if (!platform::model_try_lock()) return false;
        // (A view that follows the pointer draws only when it moves.)
        const bool quiet = g_stop != 0 && g_reload == 0 && g_request == 0 && g_command == 0 && g_redraw == 0 &&
                           g_board_pending == 0 && g_last_drawn_path == g_cur_path &&
                           g_last_view_flags == g_view_flags;
        // Copied under the lock, so the turn number belongs to the same moment as the quiet look.
        const uint32_t turns = g_view_turns;
        platform::model_unlock();
        // The queue is looked at again after the lock is let go, because work handed over
        // meanwhile still has to run on this thread.
        if (!quiet || gui_handover().queued() != 0) return false;
        if (g_cand_edit_on != 0 || !platform::engine_thread_alive()) return true;
        // Example: the first quiet look sees turn 41, stores it and returns false; further looks
        // at 41 return false too, and a quiet look at 42 ends the wait. Comparing with != keeps
        // this right when the 32-bit counter wraps.
        if (!looked) {
          looked = true;
          looked_at = turns;
          return false;
        }
        return turns != looked_at;
      },
      timeout_ms);
}

bool frame_shown() { return g_main_frame != nullptr && g_main_frame->IsShown(); }

// The stages run in order and stop at the first that fails. The timeout applies to each of the
// four waits, so a start can take up to four times as long before false comes back.
bool wait_for_startup(int timeout_ms) {
  const auto views = [] { return g_main_panel != nullptr ? g_main_panel->views_shown() : 0; };
  // The load has happened: its line in the log or a view drawn after it.
  const auto loaded = [&] {
    return views() > 0 || log_contents().find("Loading new puzzle file\n") != std::string::npos;
  };
  // g_stop starts at 0 and goes to 1 only at the end of the first rebuild,
  // and the engine draws its first frame after that: once that frame is on
  // the screen and the engine idle, the GUI thread runs what is still queued.
  const auto idle = [&] { return g_reload == 0 && g_stop != 0 && views() > 0; };
  return pump_until(frame_shown, timeout_ms) && pump_until(loaded, timeout_ms) && pump_until(idle, timeout_ms) &&
         pump_until([&] { return idle() && gui_handover().queued() == 0; }, timeout_ms);
}

// Gives null when the engine could not be parked in time, so callers must test the result. Each
// try makes a new park and drops a failed one before the next pump. Callers keep the pointer for
// as long as they read or change the model.
std::unique_ptr<EnginePark> park_for_test(int timeout_ms) {
  std::unique_ptr<EnginePark> park;
  pump_until(
      [&] {
        park = std::make_unique<EnginePark>(EnginePark::kQuery);
        if (*park) return true;
        park.reset();
        return false;
      },
      timeout_ms);
  return park;
}

// An empty string means the solve ended as wanted: stopped, with exactly the given number of
// values placed. Anything else is text for the failure message.
std::string how_the_solve_ended(int placed) {
  // A solve that runs on ends within this, to show how it ended.
  if (!pump_until([] { return g_command == 0 && g_stop != 0; }, 4 * step_deadline_ms())) return "it goes on";
  if (!wait_engine_idle()) return "the engine does not come back";
  auto park = park_for_test();
  if (!park) return "the engine cannot be parked";
  // Both differences can appear together: a solve that ran on and placed 12 values where 10 were
  // wanted gives "not stopped; 12 values placed, not 10".
  std::string differs;
  if (g_solve_stopped != 1) differs += "not stopped; ";
  if (g_placed_count != placed)
    differs += std::to_string(g_placed_count) + " values placed, not " + std::to_string(placed);
  return differs;
}

// ---- Dialogs and menus on the screen ------------------------------------------------

xtest::Rect gtk_screen_rect(GtkWidget* w) {
  GtkAllocation a;
  gtk_widget_get_allocation(w, &a);
  GdkWindow* window = gtk_widget_get_window(w);
  int x = 0, y = 0;
  if (window != nullptr) gdk_window_get_origin(window, &x, &y);
  // A widget without a window of its own draws in its parent's, and its allocation is then an
  // offset in that window. With the window at (100, 50) and an allocation at (8, 4), such a widget
  // is at (108, 54); one with its own window is at the window's origin, and the offset must not be
  // added again.
  if (!gtk_widget_get_has_window(w)) {
    x += a.x;
    y += a.y;
  }
  return {x, y, a.width, a.height};
}

namespace {

bool same_rect(const xtest::Rect& a, const xtest::Rect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

bool gtk_window_has_keyboard(GtkWidget* w) { return keys_reach(w); }

// Moves the pointer into the top-level GTK window, to the screen point at or
// (at the default) the middle of its top band, clear of its buttons, until
// the window has the keyboard.
bool bring_keyboard(GtkWidget* top, wxPoint at_point = wxDefaultPosition) {
  wxUIActionSimulator sim;
  // With a given point the pointer goes there even if the window already has the keyboard, since
  // the loop below returns at once in that case and would leave the pointer elsewhere.
  if (at_point != wxDefaultPosition && wxGetMousePosition() != at_point) {
    sim.MouseMove(at_point);
    sync_input();
  }
  // Repeated because the window may not be mapped or placed yet, and its rectangle is read afresh
  // at each try. A null window simply runs into the timeout.
  return pump_until([&] {
    if (top == nullptr || !gtk_widget_get_mapped(top)) return false;
    if (gtk_window_has_keyboard(top)) return true;
    const xtest::Rect r = gtk_screen_rect(top);
    if (r.width <= 0 || r.height <= 0) return false;
    // For a window 300 by 200 at (0, 0) the spot is (150, 10); one just 12 high gets y = 6, which
    // keeps the pointer inside.
    const wxPoint want =
        at_point != wxDefaultPosition ? at_point : wxPoint(r.x + r.width / 2, r.y + std::min(10, r.height / 2));
    const wxPoint at = wxGetMousePosition();
    // Off the spot and back when the pointer is there already: a window
    // mapped under a still pointer is not told that it has come.
    if (at == want) sim.MouseMove(want.x + 1, want.y);
    sim.MouseMove(want);
    sync_input();
    return gtk_window_has_keyboard(top);
  });
}

}  // namespace

// A title matches if it starts with the prefix; rfind from position 0 tests just that. Of several
// matches the first in GTK's list is taken. The list belongs to this function but the windows in
// it do not, so g_list_free frees the list alone.
GtkWidget* mapped_toplevel_titled(const std::string& prefix) {
  GList* all = gtk_window_list_toplevels();
  GtkWidget* found = nullptr;
  for (GList* l = all; l != nullptr && found == nullptr; l = l->next) {
    GtkWidget* w = GTK_WIDGET(l->data);
    const char* title = gtk_window_get_title(GTK_WINDOW(w));
    if (title != nullptr && std::string(title).rfind(prefix, 0) == 0 && gtk_widget_get_mapped(w)) found = w;
  }
  g_list_free(all);
  return found;
}

// A dialog can be modal before GTK has mapped its window, and input sent in that gap would not
// reach it, so both are asked for.
bool shown_modally(wxDialog* dialog) {
  return dialog != nullptr && dialog->IsModal() && dialog->m_widget != nullptr && gtk_widget_get_mapped(dialog->m_widget);
}

bool has_keyboard(wxTopLevelWindow* window) {
  return window != nullptr && gtk_window_has_keyboard(window->m_widget);
}

bool keyboard_to(wxTopLevelWindow* window) { return window != nullptr && bring_keyboard(window->m_widget); }

bool keyboard_to(GtkWidget* top) { return top != nullptr && bring_keyboard(top); }

// The key goes to whichever window has the keyboard, so none is sent unless this one got it. True
// means the key was sent, not that the window acted on it.
bool type_into(wxTopLevelWindow* window, int key, int modifiers) {
  if (!keyboard_to(window)) return false;
  wxUIActionSimulator sim;
  sim.Char(key, modifiers);
  sync_input();
  return true;
}

// While a resize is under way wx and GTK can disagree about the rectangle; a click aimed by wx's
// figures could then miss. The window counts as laid out once both agree.
bool laid_out(wxWindow* window) {
  if (window == nullptr || window->m_widget == nullptr || !gtk_widget_get_mapped(window->m_widget)) return false;
  const xtest::Rect r = gtk_screen_rect(window->m_widget);
  const wxRect w = window->GetScreenRect();
  return same_rect(r, {w.x, w.y, w.width, w.height});
}

// Takes two looks with a round trip to the server between them; a menu still moving or growing
// gives two different rectangles and fails.
bool menu_laid_out(GtkWidget* menu) {
  const auto look = [menu](xtest::Rect& r) {
    if (menu == nullptr || !gtk_widget_get_mapped(menu)) return false;
    GdkWindow* window = gtk_widget_get_window(gtk_widget_get_toplevel(menu));
    if (window == nullptr || !gdk_window_is_viewable(window)) return false;
    r = gtk_screen_rect(menu);
    // GTK gives a widget the size 1 by 1 until it is laid out, so such a rectangle is not a real
    // one.
    return r.width > 1 && r.height > 1;
  };
  xtest::Rect first, second;
  if (!look(first)) return false;
  sync_input();
  return look(second) && same_rect(first, second);
}

// Success is judged by the menu's own selected item, not by where the pointer is, because the menu
// may not have handled the motion yet.
bool point_at_menu_item(GtkWidget* item) {
  if (item == nullptr) return false;
  GtkWidget* shell = gtk_widget_get_parent(item);
  if (shell == nullptr || !GTK_IS_MENU_SHELL(shell)) return false;
  wxUIActionSimulator sim;
  int nudge = 0;
  return pump_until([&] {
    if (!menu_laid_out(shell) || !gtk_widget_get_mapped(item)) return false;
    if (gtk_menu_shell_get_selected_item(GTK_MENU_SHELL(shell)) == item) return true;
    const xtest::Rect r = gtk_screen_rect(item);
    // A pointer that does not move makes no motion: each try lands on a
    // spot of its own near the middle.
    nudge = (nudge + 1) % 3;
    // The offset runs 1, 2, 0: for an item 60 wide at x 100 the tries land on x 131, 132 and 130.
    sim.MouseMove(r.x + r.width / 2 + nudge, r.y + r.height / 2);
    sync_input();
    return gtk_menu_shell_get_selected_item(GTK_MENU_SHELL(shell)) == item;
  });
}

// True means the click was sent. Whether the command arrived is for the caller to wait for, as
// click_menu_item does.
bool click_open_menu_item(GtkWidget* item) {
  if (!point_at_menu_item(item)) return false;
  wxUIActionSimulator sim;
  sim.MouseClick();
  sync_input();
  return true;
}

// ---- Standard error ------------------------------------------------------------------------

StderrCapture::StderrCapture() {
  const std::string dir = make_temp_dir("vorel-stderr");
  path_ = dir + "/stderr.txt";
  // Text buffered before the switch is written out first, or it would land in the capture file.
  std::fflush(stderr);
  saved_ = dup(2);
  const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd >= 0) {
    // The descriptor is replaced, not the stdio stream, so output written straight to descriptor 2
    // by libraries is caught as well.
    dup2(fd, 2);
    close(fd);
  }
}

// The real standard error comes back first, so the complaints and the reprinted text below reach
// the terminal instead of the file being read.
StderrCapture::~StderrCapture() {
  std::fflush(stderr);
  if (saved_ >= 0) {
    dup2(saved_, 2);
    close(saved_);
  }
  fail_on_complaints();
  const std::string t = text();
  if (!t.empty()) std::fprintf(stderr, "---- standard error of the application ----\n%s----\n", t.c_str());
  std::error_code ec;
  fs::remove_all(fs::path(path_).parent_path(), ec);
}

std::string StderrCapture::text() const {
  std::fflush(stderr);
  return read_file(path_);
}

int StderrCapture::fail_on_complaints() {
  const std::string t = text();
  // checked_ is the offset up to which the text has been searched; if the file is now shorter than
  // that, the search starts over.
  if (checked_ > t.size()) checked_ = 0;
  // Only whole lines: a line still being written is checked the next time.
  const size_t end = t.rfind('\n');
  // With "a\nbc" in the file the newline is at 1, so "a\n" is checked and checked_ becomes 2; "bc"
  // waits until its line ends. Without a new whole line there is nothing to do.
  if (end == std::string::npos || end + 1 <= checked_) return 0;
  const std::vector<std::string> found = gtk_complaints(t.substr(checked_, end + 1 - checked_));
  checked_ = end + 1;
  for (const std::string& line : found) ADD_FAILURE() << "printed on standard error: " << line;
  return static_cast<int>(found.size());
}

// ---- Message boxes ----------------------------------------------------------------------------

MessageBoxes& message_boxes() {
  // One shared record: the hook AppRun installs fills it and takes answers from it, and tests
  // queue answers and read the calls. AppRun's constructor empties it, so nothing carries over
  // between runs.
  static MessageBoxes boxes;
  return boxes;
}

// ---- Driving message boxes ---------------------------------------------------------------

BoxDriver::BoxDriver(const std::string& caption, int key, BoxLook* look) {
  // The code that opens a modal box is stuck until the box closes, so the key is sent from a
  // timer, which also fires inside the box's own loop. The handler uses this object and look, so
  // both must outlive the timer.
  auto* timer = new wxTimer;
  timer_ = timer;
  auto pressed_at = std::make_shared<std::chrono::steady_clock::time_point>();
  timer->Bind(wxEVT_TIMER, [this, caption, key, look, pressed_at](wxTimerEvent&) {
    GtkWidget* box = mapped_toplevel_titled(caption);
    if (box == nullptr) {
      // After a key was sent and the box has gone, the timer stops, so a later box with the same
      // caption gets no key from this driver. Before the first key it goes on waiting.
      if (presses_ > 0) static_cast<wxTimer*>(timer_)->Stop();
      return;
    }
    // The look is taken before the key, because the key closes the box. Two settled looks with the
    // same rectangle around a sync are needed; otherwise the next tick tries again.
    if (look != nullptr && !look->taken) {
      xtest::Rect first, second;
      if (!window_settled(box, first)) return;
      sync_input();
      if (!window_settled(box, second) || !same_rect(first, second)) return;
      look->window = second;
      look->work_area = work_area_of(box);
      look->buttons = button_rects(box);
      look->icons = shown_icons(box);
      look->added_glyphs = added_glyphs(box);
      look->taken = true;
    }
    // One key per box: a second one would go to the window under the
    // pointer once the box has gone. Only a box still there long after its
    // key gets another.
    if (presses_ > 0 &&
        std::chrono::steady_clock::now() - *pressed_at < std::chrono::milliseconds(step_deadline_ms() / 4))
      return;
    if (!bring_keyboard(box)) return;
    wxUIActionSimulator sim;
    sim.Char(key);
    // Counted and timed before sync_input, which dispatches events and may run this handler again;
    // the nested run then sees that the key is out and holds back.
    presses_++;
    *pressed_at = std::chrono::steady_clock::now();
    sync_input();
  });
  timer->Start(100);
}

// Deleting the timer stops it, so no tick can come after this object is gone.
BoxDriver::~BoxDriver() { delete static_cast<wxTimer*>(timer_); }

// ---- The application ---------------------------------------------------------------------------

namespace {
// Turns a wx assertion into a test failure at wx's own file and line, instead of wx's dialog, and
// lets the run go on.
void fail_on_wx_assert(const wxString& file, int line, const wxString& func, const wxString& cond,
                       const wxString& msg) {
  ADD_FAILURE_AT(file.ToStdString().c_str(), line)
      << "wx assertion in " << func.ToStdString() << ": " << cond.ToStdString() << " " << msg.ToStdString();
}
}  // namespace

AppRun::AppRun(const std::string& home, std::vector<std::string> args) {
  words_.push_back(std::string(VOREL_HOME_DIR) + "/vorel");
  for (auto& a : args) words_.push_back(std::move(a));
  // The pointers are taken only once words_ is complete: a growing vector moves its strings, and
  // pointers taken earlier could dangle. With one extra argument argc_ is 2 and argv_ has 3
  // entries, the last one null.
  for (auto& w : words_) argv_.push_back(w.data());
  argv_.push_back(nullptr);
  argc_ = static_cast<int>(words_.size());
  set_home_override(home.c_str());
  remember_command_line(argc_, argv_.data());
  message_boxes() = MessageBoxes{};
  set_message_box_hook([](const MessageBoxCall& call) {
    MessageBoxes& boxes = message_boxes();
    boxes.seen.push_back(call);
    // A box without a queued answer is still recorded, but gets 0 and does not run while_shown.
    if (boxes.answers.empty()) return 0;
    const int answer = boxes.answers.front();
    // The answer is taken off before the callback runs, so a box opened by the callback gets the
    // next one.
    boxes.answers.pop_front();
    if (boxes.while_shown) {
      // A copy is called, so the callback may replace or clear while_shown without destroying the
      // function that is running.
      const auto meanwhile = boxes.while_shown;
      meanwhile(call);
    }
    return answer;
  });
  wxSetAssertHandler(fail_on_wx_assert);
}

bool AppRun::start_library() {
  if (!wxEntryStart(argc_, argv_.data())) return false;
  // Set only after a successful start, since finish must not clean up a library that never
  // started.
  library_ = true;
  auto* loop = wxTheApp->GetTraits()->CreateEventLoop();
  // The loop is not run, just made active, so that pump_once finds it and turns it by hand. This
  // object owns it until finish deletes it.
  wxEventLoopBase::SetActive(loop);
  loop_ = loop;
  return true;
}

bool AppRun::init() { return wxTheApp->CallOnInit(); }

// A closed top-level window is destroyed later, in idle time, so callers pump until this turns
// true.
bool AppRun::frame_gone() const { return wxTopLevelWindows.IsEmpty(); }

void AppRun::finish() {
  // Does nothing the second time, so a test, Started and the destructor may each call it.
  if (!library_ || finished_) return;
  finished_ = true;
  // The order matters: OnExit runs while the loop is still active, the loop is made inactive
  // before it is deleted, and the library goes last.
  wxTheApp->OnExit();
  wxEventLoopBase::SetActive(nullptr);
  delete static_cast<wxEventLoopBase*>(loop_);
  loop_ = nullptr;
  wxEntryCleanup();
}

AppRun::~AppRun() {
  if (library_ && !finished_) {
    // A test that stopped half-way: close the way the engine's request does.
    if (g_main_frame != nullptr && !frame_gone()) {
      g_exit_confirmed = 1;
      g_main_frame->Close(true);
      pump_until([this] { return frame_gone(); });
    }
    finish();
  }
  // Cleared after finish, because closing the program may still show a box or use the home
  // directory. The command line is forgotten too, since its strings go away with this object.
  set_message_box_hook(nullptr);
  set_home_override(nullptr);
  remember_command_line(0, nullptr);
}

// ---- The log -------------------------------------------------------------------------------------

Started::Started() : app(std::make_unique<AppRun>(home.path())) {}

Started::Started(const std::vector<Puzzle>& puzzles, int current) {
  // The puzzle file has to be in place before the program starts and reads it; the constructor
  // taking a prepare function keeps the same order.
  write_puzzle_file(home.path(), puzzles, current);
  app = std::make_unique<AppRun>(home.path());
}

Started::Started(const std::function<void(const HomeCopy&)>& prepare) {
  if (prepare) prepare(home);
  app = std::make_unique<AppRun>(home.path());
}

Started::~Started() { stop(); }

bool Started::start() { return app->start() && wait_for_startup(); }

void Started::close_frame() {
  if (g_main_frame == nullptr) return;
  // Set before Close, as for a confirmed exit, so that no question holds up the closing.
  g_exit_confirmed = 1;
  g_main_frame->Close(true);
  pump_until([this] { return app->frame_gone(); });
}

// Can be called by a test and again by the destructor: with the frame gone close_frame returns at
// once, and finish acts a single time. The frame must go first, since finish takes down the
// library its windows need.
void Started::stop() {
  close_frame();
  app->finish();
}

EngineStandIn::EngineStandIn(std::function<void(std::atomic<bool>&)> body)
    : thread([this, body = std::move(body)] {
        // The thread counts as the engine thread for just as long as the body runs.
        platform::set_engine_thread(true);
        body(stop);
        platform::set_engine_thread(false);
      }) {}

EngineStandIn::~EngineStandIn() {
  // The join waits for the body, so a body must watch the flag and return, or the test hangs here.
  stop = true;
  if (thread.joinable()) thread.join();
}

LongOperation::LongOperation()
    : engine([this](std::atomic<bool>& stop) {
        platform::model_lock();
        g_stop = 0;
        // Set after the lock is taken and g_stop is 0, so once started() returns true the engine
        // looks busy and the model is held.
        holding = true;
        while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // Put back before the unlock, so whoever takes the lock next finds g_stop at 1 again.
        g_stop = 1;
        platform::model_unlock();
      }) {}

bool LongOperation::started() {
  return pump_until([this] { return holding.load(); });
}

std::string log_contents() {
  // Lines still waiting in the queue are moved to the log control first, or the text would lag
  // behind. Without a panel or control the log counts as empty.
  flush_log_queue();
  if (g_main_panel == nullptr || g_main_panel->log_ctrl == nullptr) return "";
  return g_main_panel->log_ctrl->GetValue().utf8_string();
}

size_t log_count(const std::string& text) {
  const std::string log = log_contents();
  size_t n = 0;
  // Steps over each match, so matches do not overlap: "aa" in "aaaa" counts 2. An empty text gives
  // 0; without that test the search would stay at one place for good.
  for (size_t at = log.find(text); !text.empty() && at != std::string::npos; at = log.find(text, at + text.size())) n++;
  return n;
}

// ---- Commands to the main frame ------------------------------------------------------------------

bool main_frame_has_focus() {
  const wxWindow* focus = wxWindow::FindFocus();
  return focus != nullptr && (focus == g_main_frame || focus == g_main_panel);
}

// The handlers run before this returns, without pointer or keyboard. Going through GetEventHandler
// lets handlers pushed on the frame, such as CommandArrivals, see the command. A negative checked
// leaves the event's number unset.
void send_menu_command(int id, int checked) {
  wxCommandEvent e(wxEVT_MENU, id);
  if (checked >= 0) e.SetInt(checked);
  g_main_frame->GetEventHandler()->ProcessEvent(e);
}

void send_button_click(int id) {
  wxCommandEvent e(wxEVT_BUTTON, id);
  g_main_frame->GetEventHandler()->ProcessEvent(e);
}

CommandArrivals::CommandArrivals() {
  auto seen = [this](wxCommandEvent& e) {
    count++;
    // Skip passes the command on to the frame; without it the command would be counted but not
    // carried out.
    e.Skip();
  };
  Bind(wxEVT_MENU, seen);
  Bind(wxEVT_BUTTON, seen);
  g_main_frame->PushEventHandler(this);
}

CommandArrivals::~CommandArrivals() {
  // Pops only itself, and false keeps wx from deleting an object the test owns.
  if (g_main_frame != nullptr && g_main_frame->GetEventHandler() == this) g_main_frame->PopEventHandler(false);
}


// A filter sees events of the whole application ahead of their handlers, so input is counted
// whichever window it reaches.
InputArrivals::InputArrivals() { wxEvtHandler::AddFilter(this); }

InputArrivals::~InputArrivals() { wxEvtHandler::RemoveFilter(this); }

int InputArrivals::FilterEvent(wxEvent& event) {
  const wxEventType t = event.GetEventType();
  if (t == wxEVT_KEY_DOWN) key_downs++;
  else if (t == wxEVT_CHAR) chars++;
  else if (t == wxEVT_KEY_UP) key_ups++;
  else if (t == wxEVT_LEFT_DOWN || t == wxEVT_RIGHT_DOWN || t == wxEVT_MIDDLE_DOWN || t == wxEVT_LEFT_DCLICK ||
           t == wxEVT_RIGHT_DCLICK || t == wxEVT_MIDDLE_DCLICK)
    button_downs++;
  else if (t == wxEVT_LEFT_UP || t == wxEVT_RIGHT_UP || t == wxEVT_MIDDLE_UP) button_ups++;
  else if (t == wxEVT_MOUSEWHEEL) wheels++;
  // Lets the event go on as if no filter were there.
  return Event_Skip;
}

bool press_accelerator(CommandArrivals& arrivals, int key, int modifiers) {
  const wxRect panel = g_main_panel->GetScreenRect();
  if (!bring_keyboard(g_main_frame->m_widget, wxPoint(panel.x + panel.width / 2, panel.y + panel.height - 20)))
    return false;
  // Counted after the pointer has settled and just before the key, so commands that came earlier
  // do not pass for this one. The wait tells that a command arrived, not which.
  const int before = arrivals.count;
  wxUIActionSimulator sim;
  sim.Char(key, modifiers);
  return pump_until([&] { return arrivals.count > before; });
}

bool click_middle(wxWindow* w) {
  if (!pump_until([w] { return laid_out(w); })) return false;
  wxUIActionSimulator sim;
  const wxRect r = w->GetScreenRect();
  sim.MouseMove(r.x + r.width / 2, r.y + r.height / 2);
  // The window handles the pointer's arrival before the press, so the click finds it under the
  // pointer.
  sync_input();
  sim.MouseClick();
  sync_input();
  return true;
}

bool click_toolbar_button(CommandArrivals& arrivals, int id, int modifiers) {
  BmpBut* button = nullptr;
  for (BmpBut* b : g_toolbar_buttons)
    if (b != nullptr && b->GetId() == id) button = b;
  // A missing or disabled button gives false at once, without a click or a wait.
  if (button == nullptr || !button->IsEnabled()) return false;
  if (!pump_until([button] { return laid_out(button); })) return false;
  wxUIActionSimulator sim;
  // The pointer leaves the toolbar first, so that no tooltip stands in the way.
  sim.MouseMove(1200, 1000);
  sync_input();
  const wxRect r = button->GetScreenRect();
  sim.MouseMove(r.x + r.width / 2, r.y + r.height / 2);
  sync_input();
  const int before = arrivals.count;
  // MouseClick takes no modifiers, so the keys are held down around it and released in reverse
  // order.
  if (modifiers & wxMOD_SHIFT) sim.KeyDown(WXK_SHIFT);
  if (modifiers & wxMOD_CONTROL) sim.KeyDown(WXK_CONTROL);
  sim.MouseClick();
  if (modifiers & wxMOD_CONTROL) sim.KeyUp(WXK_CONTROL);
  if (modifiers & wxMOD_SHIFT) sim.KeyUp(WXK_SHIFT);
  return pump_until([&] { return arrivals.count > before; });
}

bool click_menu_item(CommandArrivals& arrivals, int top, int id) {
  wxMenu* menu = g_menu_bar->GetMenu(top);
  wxMenuItem* item = menu->FindItem(id);
  if (item == nullptr) return false;
  wxUIActionSimulator sim;
  const xtest::Rect title = gtk_screen_rect(menu->m_owner);
  sim.MouseMove(title.x + title.width / 2, title.y + title.height / 2);
  sync_input();
  sim.MouseClick();
  GtkWidget* w = item->GetMenuItem();
  // The pop-up needs a few turns to open; pointing at the item waits until the program counts its
  // menu as open and GTK has laid it out.
  if (!pump_until([&] { return g_menu_open == 1 && menu_laid_out(menu->m_menu) && gtk_widget_get_mapped(w); }))
    return false;
  const int before = arrivals.count;
  if (!click_open_menu_item(w)) return false;
  // Also waits for the menu to close, since an open menu would catch the caller's next input.
  return pump_until([&] { return arrivals.count > before && g_menu_open == 0; });
}

// ---- Screenshots ---------------------------------------------------------------------------------

xtest::Rect screen_rect_of_client(wxWindow* window) {
  const wxPoint at = window->ClientToScreen(wxPoint(0, 0));
  const wxSize size = window->GetClientSize();
  return {at.x, at.y, size.x, size.y};
}

xtest::Capture capture(const xtest::Rect& r) {
  xtest::Capture c;
  xtest::capture_screen(r, c);
  return c;
}

bool frames_painted() {
  return !view_image_slot().full() && !board_image_slot().full() && gui_handover().queued() == 0;
}

void paint_pending() {
  // Update paints what is due now instead of at some later turn, and the sync makes the server
  // take in the drawing before the screen is read.
  for (wxWindow* w : wxTopLevelWindows)
    if (w->IsShown()) w->Update();
  gdk_display_sync(gdk_display_get_default());
}

xtest::Capture steady_capture(const xtest::Rect& r) {
  wait_engine_idle();
  xtest::Capture last, now;
  pump_until([&] {
    if (!frames_painted()) return false;
    paint_pending();
    now = capture(r);
    // The first capture has nothing to be compared with, so at least two are taken, and a single
    // differing pixel means another round.
    const bool same = !last.rgb.empty() && fraction_differing(now, last, 0) == 0.0;
    last = std::move(now);
    return same;
  });
  // If the picture does not settle in time the latest capture is returned all the same, which is
  // empty if none was taken.
  return last;
}

Colour mean_colour(const xtest::Capture& c) {
  Colour m;
  const size_t n = c.rgb.size() / 3;
  // An empty capture gives the default colour and avoids dividing by zero.
  if (n == 0) return m;
  for (size_t i = 0; i < n; i++) {
    m.r += c.rgb[3 * i];
    m.g += c.rgb[3 * i + 1];
    m.b += c.rgb[3 * i + 2];
  }
  m.r /= n;
  m.g /= n;
  m.b /= n;
  return m;
}

// The tolerance is per channel and inclusive: for 0x102030 and 2, red must be 14 to 18, green 30
// to 34 and blue 46 to 50, all three at once.
int count_near(const xtest::Capture& c, int rgb, int tolerance) {
  const int want[3] = {(rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff};
  int n = 0;
  for (size_t i = 0; i + 2 < c.rgb.size(); i += 3) {
    bool near = true;
    for (int k = 0; k < 3; k++) near = near && std::abs(c.rgb[i + k] - want[k]) <= tolerance;
    if (near) n++;
  }
  return n;
}

void paint_over(xtest::Capture& c, const xtest::Rect& r, int rgb) {
  // The rectangle is in the capture's own coordinates, not the screen's, and is clipped to it: x =
  // -5 with width 20 paints columns 0 to 14.
  for (int y = std::max(0, r.y); y < std::min(c.height, r.y + r.height); y++)
    for (int x = std::max(0, r.x); x < std::min(c.width, r.x + r.width); x++) {
      uint8_t* p = &c.rgb[(static_cast<size_t>(y) * c.width + x) * 3];
      p[0] = static_cast<uint8_t>(rgb >> 16);
      p[1] = static_cast<uint8_t>(rgb >> 8);
      p[2] = static_cast<uint8_t>(rgb);
    }
}

// Copies row by row because the source rows may be padded. With a stride of 32 and r at (2, 1),
// the first row starts at byte 1 * 32 + 2 * 3 = 38. Nothing is clipped, so r must lie inside the
// source.
xtest::Capture capture_of(const uint8_t* rgb, int stride, const xtest::Rect& r) {
  xtest::Capture c;
  c.width = r.width;
  c.height = r.height;
  c.rgb.resize(static_cast<size_t>(r.width) * r.height * 3);
  for (int y = 0; y < r.height; y++)
    std::copy_n(rgb + static_cast<size_t>(r.y + y) * stride + static_cast<size_t>(r.x) * 3, r.width * 3,
                c.rgb.begin() + static_cast<size_t>(y) * r.width * 3);
  return c;
}

double fraction_differing(const xtest::Capture& a, const xtest::Capture& b, int tolerance) {
  // Captures of different size, or an empty one, count as wholly different.
  if (a.width != b.width || a.height != b.height || a.rgb.empty()) return 1.0;
  size_t differ = 0;
  for (size_t i = 0; i + 2 < a.rgb.size(); i += 3) {
    for (int k = 0; k < 3; k++) {
      if (std::abs(a.rgb[i + k] - b.rgb[i + k]) > tolerance) {
        // A pixel counts once however many of its channels are off: 3 such pixels in 200 give
        // 0.015.
        differ++;
        break;
      }
    }
  }
  return static_cast<double>(differ) / static_cast<double>(a.rgb.size() / 3);
}

std::string save_capture(const xtest::Capture& c, const std::string& label) {
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info != nullptr ? std::string(info->test_suite_name()) + "." + info->name() : "capture";
  const std::string path = std::string(VOREL_GUI_ARTIFACT_DIR) + "/" + name + "-" + label + ".png";
  fs::create_directories(VOREL_GUI_ARTIFACT_DIR);
  // The path comes back even when nothing is written, here or below when no PNG handler is
  // registered, so a returned path does not prove that a file exists.
  if (c.rgb.empty()) return path;
  wxImage image(c.width, c.height, false);
  std::copy(c.rgb.begin(), c.rgb.end(), image.GetData());
  if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) return path;
  image.SaveFile(wxString::FromUTF8(path.c_str()), wxBITMAP_TYPE_PNG);
  return path;
}

std::vector<std::string> list_rows() {
  std::vector<std::string> out;
  for (unsigned i = 0; i < g_puzzle_combo->GetCount(); i++)
    out.push_back(g_puzzle_combo->GetString(i).ToStdString(wxConvISO8859_1));
  return out;
}

void pick_list_row(int row) {
  // SetSelection sends no event, so the one a user's pick would cause is made by hand, with the
  // row and the list as its source.
  g_puzzle_combo->SetSelection(row);
  wxCommandEvent picked(wxEVT_COMBOBOX, ID_PUZZLE_LIST);
  picked.SetInt(row);
  picked.SetEventObject(g_puzzle_combo);
  g_puzzle_combo->GetEventHandler()->ProcessEvent(picked);
}

}  // namespace guitest
