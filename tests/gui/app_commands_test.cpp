// The command dispatcher in the real program: the words each command leaves
// for the engine, reached through the real controls where there are some
// (accelerators, toolbar clicks, menu clicks) and by the id's event
// otherwise, with the engine held in a park so that it takes none of them;
// the stop handshake; the parked engine calls; the browser dialog and the
// puzzle's web address opened with a recording launcher and recording
// programs; and the commands while a long operation runs.
#include <gtest/gtest.h>

#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "engine/gui_api.h"
#include "engine/model/cans.h"
#include "engine/model/defs.h"
#include "engine/model/edit_ops.h"
#include "engine/model/grid_eval.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/results.h"
#include "engine/model/trace_settings.h"
#include "engine/model/undo.h"
#include "engine/view/engine_main.h"
#include "gui/main/bmp_but.h"
#include "gui/main/commands.h"
#include "gui/main/engine_calls.h"
#include "gui/main/engine_park.h"
#include "gui/main/handover.h"
#include "gui/main/layout.h"
#include "gui/main/menu_bar.h"
#include "gui/main/sim_frame.h"
#include "gui/main/sim_panel.h"
#include "gui/main/toolbar.h"
#include "platform/clock.h"
#include "platform/model_lock.h"
#include "platform/web_launch.h"
#include "tests/gui/app_harness.h"

namespace {

namespace fs = std::filesystem;
using guitest::AppRun;
using guitest::HomeCopy;
using guitest::log_contents;
using guitest::pump_until;

size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

size_t log_count(const std::string& line) { return count_of(log_contents(), line); }

bool handed_over() {
  return pump_until([] { return gui_handover().queued() == 0; });
}

// The program with the engine idle, its frame on the screen.
struct Started : guitest::Started {
  ~Started() { platform::set_launcher(nullptr); }
};

// ---- Ways to reach the handler ---------------------------------------------------------------

void menu_event(int id) { guitest::send_menu_command(id); }
void button_event(int id) { guitest::send_button_click(id); }

// ---- The words a command leaves ------------------------------------------------------------

struct Words {
  int request = 0;
  int command = 0;
  int stop = 1;
  int marks = 0;
  int batch = 0;
  int grid = 0x55;  // a grid status the tests start from
  bool operator==(const Words& o) const {
    return request == o.request && command == o.command && stop == o.stop && marks == o.marks &&
           batch == o.batch && grid == o.grid;
  }
};

std::ostream& operator<<(std::ostream& os, const Words& w) {
  return os << std::hex << "{request 0x" << w.request << ", command 0x" << w.command << ", stop " << w.stop
            << ", marks " << std::dec << w.marks << ", batch " << w.batch << ", grid 0x" << std::hex << w.grid << "}";
}

void set_words(const Words& w) {
  g_request = w.request;
  g_command = w.command;
  g_stop = w.stop;
  g_clear_mark_bits = w.marks;
  g_batch_mode = w.batch;
  g_grid_status = w.grid;
}

Words words() { return {g_request, g_command, g_stop, g_clear_mark_bits, g_batch_mode, g_grid_status}; }

// The engine idle again and nothing left for it to take.
void leave_idle() { set_words({0, 0, 1, 0, 0, 0}); }

bool frame_has_focus() { return guitest::main_frame_has_focus(); }

// ---- The command table ------------------------------------------------------------------------

enum Via { EVENT, BUTTON_EVENT, ACCEL, CLICK, MENU_CLICK };

struct Row {
  int id;
  Via via;
  Words before;
  Words after;
  int key = 0;        // ACCEL: the key and its modifiers
  int modifiers = 0;  // MENU_CLICK: the top menu in key
};

Words with(int request, int command = 0, int stop = 1, int marks = 0, int batch = 0, int grid = 0x55) {
  return {request, command, stop, marks, batch, grid};
}

const Words kIdle = with(0);
const Words kRunning = with(0, 0, 0);

TEST(Commands, EveryRowLeavesItsWordsForTheEngineThroughItsControl) {
  Started run;
  ASSERT_TRUE(run.start());
  guitest::CommandArrivals arrivals;
  auto park = guitest::park_for_test();
  ASSERT_TRUE(park);
  // The controls that the engine's state disables with nothing to apply,
  // undo or redo.
  enable_toolbar_buttons(1 << TB_APPLY);
  enable_undo(1);
  enable_redo(1);
  ASSERT_TRUE(handed_over());

  const Row rows[] = {
      {17, EVENT, kRunning, kIdle},
      {17, MENU_CLICK, kIdle, kIdle, MENU_LOGIC_TOOLS},
      {23, ACCEL, kIdle, with(REQ_RESTORE_ORIGINAL), WXK_F4, wxMOD_NONE},
      {24, EVENT, kIdle, with(REQ_REMOVE_LINKS)},
      {25, MENU_CLICK, kIdle, with(REQ_ALL_ELIMS), MENU_LOGIC_TOOLS},
      // Outside the cover-group mode its three commands store nothing.
      {28, EVENT, kIdle, kIdle},
      {29, EVENT, kIdle, kIdle},
      {30, EVENT, kIdle, kIdle},
      {33, EVENT, kIdle, with(0, CMD_CONVERT_TRUTHS)},
      {34, MENU_CLICK, kIdle, with(REQ_BASE_COVER), MENU_LOGIC_TOOLS},
      {48, EVENT, kIdle, with(0, CMD_BACKTRACK)},
      {49, EVENT, kIdle, with(0, CMD_BACKTRACK_SAVE)},
      {52, MENU_CLICK, kIdle, with(0, CMD_QUICK_EDIT), MENU_EDIT},
      {53, EVENT, kIdle, with(0, CMD_NEW_EDIT)},
      {54, EVENT, kIdle, with(0, CMD_EDIT_SAVE)},
      {55, EVENT, kIdle, with(0, CMD_EDIT_ABORT)},
      {56, EVENT, kIdle, with(0, CMD_EDIT_ADD_CANDS)},
      {66, CLICK, kIdle, with(REQ_REBUILD)},
      // While an operation runs Apply only stops it.
      {66, CLICK, kRunning, kIdle},
      {67, BUTTON_EVENT, kRunning, kIdle},
      {67, EVENT, kRunning, kIdle},
      {85, ACCEL, kIdle, with(REQ_SINGLES), WXK_F12, wxMOD_NONE},
      {86, EVENT, kIdle, with(REQ_BATCH)},
      {86, EVENT, kRunning, kIdle},
      {124, EVENT, kIdle, with(0, CMD_REEVAL)},
      {129, EVENT, kIdle, with(0, CMD_REEVAL)},
      {129, EVENT, kRunning, kIdle},
      // The assumption edits of the marked candidates ask for a
      // re-evaluation.
      {180, EVENT, kIdle, with(0, CMD_REEVAL)},
      {181, MENU_CLICK, kIdle, with(0, CMD_TOGGLE_ASSUMES), MENU_ASSUME},
      {182, EVENT, kIdle, with(0, CMD_REEVAL)},
      {183, MENU_CLICK, kIdle, with(0, CMD_REEVAL), MENU_ASSUME},
      {184, EVENT, kIdle, with(0, CMD_REEVAL)},
      {190, EVENT, kIdle, with(REQ_CLEANUP_BUFFER)},
      {230, EVENT, kIdle, with(0, CMD_REEVAL)},
      {234, ACCEL, kIdle, with(REQ_CLEAR_CELL_COLOURS), 'Q', wxMOD_CONTROL},
      {235, MENU_CLICK, kIdle, with(REQ_CLEAR_USER_MARKS, 0, 1, 12), MENU_EXECUTE},
      {236, MENU_CLICK, kIdle, with(REQ_CLEAR_USER_MARKS, 0, 1, 4), MENU_EXECUTE},
      {237, EVENT, kIdle, with(REQ_CLEAR_USER_MARKS, 0, 1, 8)},
      {238, ACCEL, kIdle, with(REQ_CLEAR_CAND_MARKS), 'M', wxMOD_CONTROL},
      // "Make a New Puzzle" idle, while an operation runs, while the batch
      // loop runs (during a pass: it only clears the batch word, which ends
      // the loop after the pass).
      {240, CLICK, kIdle, with(REQ_NEW_PUZZLE, 0, 1, 0, 0, 0)},
      {240, CLICK, kRunning, kIdle},
      {240, CLICK, with(0, 0, 0, 0, 1), kRunning},
      {241, ACCEL, kIdle, with(REQ_UNDO), 'Z', wxMOD_CONTROL},
      {241, CLICK, kRunning, with(REQ_UNDO)},
      {242, ACCEL, kIdle, with(REQ_REDO), 'Z', wxMOD_CONTROL | wxMOD_SHIFT},
      {242, CLICK, kRunning, with(REQ_REDO)},
      // "Transpose Grid" transposes in the park and asks for a re-evaluation
      // without automatic singles.
      {101, MENU_CLICK, kIdle, with(0, CMD_REEVAL | CMD_NO_AUTO), MENU_EXECUTE},
      // Rows whose engine calls come later still reach the handler.
      {148, ACCEL, kIdle, kIdle, 'V', wxMOD_CONTROL},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "id " << row.id << " via " << row.via << " from " << row.before);
    set_words(row.before);
    g_puzzle_combo->SetFocus();
    const int before = arrivals.count;
    switch (row.via) {
      case EVENT:
        menu_event(row.id);
        break;
      case BUTTON_EVENT:
        button_event(row.id);
        break;
      case ACCEL:
        // Apply's undo state (row 66) turned Redo off, and a disabled item
        // takes its key and does nothing.
        if (row.id == ID_UNDO || row.id == ID_REDO) {
          enable_undo(1);
          enable_redo(1);
          ASSERT_TRUE(handed_over());
        }
        ASSERT_TRUE(guitest::press_accelerator(arrivals, row.key, row.modifiers));
        break;
      case CLICK:
        ASSERT_TRUE(guitest::click_toolbar_button(arrivals, row.id));
        break;
      case MENU_CLICK:
        ASSERT_TRUE(guitest::click_menu_item(arrivals, row.key, row.id));
        break;
    }
    EXPECT_EQ(arrivals.count, before + 1);
    EXPECT_EQ(words(), row.after);
    EXPECT_TRUE(pump_until(frame_has_focus));
  }
  leave_idle();
}

// The main window's controls that stop a long operation, used right after a
// solve was asked for (as the solver window asks for it) and before the
// engine has begun it (the engine stands parked from the ask until the
// control has been handled): each stops the solve as it begins, as it stops
// one that runs, and stores nothing of its own but Undo's request, which the
// solve's end drops.
TEST(Commands, TheStopControlsRightAfterASolveWasAskedForStopItAsItBegins) {
  Started run;
  ASSERT_TRUE(run.start());
  guitest::CommandArrivals arrivals;
  struct Case {
    const char* name;
    int id;
    Via via;
    int request;  // left in the request word
  } cases[] = {
      {"*Stop", ID_STOP, MENU_CLICK, 0},
      {"Make a New Puzzle", ID_NEW_PUZZLE, CLICK, 0},
      {"Re-evaluate", ID_REEVAL, EVENT, 0},
      {"Undo", ID_UNDO, CLICK, REQ_UNDO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The puzzle loaded again, unsolved.
    ASSERT_TRUE(guitest::wait_engine_idle());
    {
      auto park = guitest::park_for_test();
      ASSERT_TRUE(park);
      ASSERT_GT(g_puzzle_count, 0);
      post_reload(g_puzzle_index, LOAD_PFILE);
    }
    ASSERT_TRUE(guitest::wait_engine_idle());
    int placed = -1;
    {
      auto park = guitest::park_for_test();
      ASSERT_TRUE(park);
      enable_undo(1);
      ASSERT_TRUE(handed_over());
      placed = g_placed_count;
      ASSERT_LT(placed, 81);
      post_user_command(CMD_SOLVE);
      const int before = arrivals.count;
      switch (c.via) {
        case MENU_CLICK:
          ASSERT_TRUE(guitest::click_menu_item(arrivals, MENU_LOGIC_TOOLS, c.id));
          break;
        case CLICK:
          ASSERT_TRUE(guitest::click_toolbar_button(arrivals, c.id));
          break;
        default:
          menu_event(c.id);
          break;
      }
      guitest::sync_input();
      EXPECT_EQ(arrivals.count, before + 1);
      // Only the stop: the ask stands as it was, the engine idle still.
      EXPECT_EQ(words(), with(c.request, CMD_SOLVE, 1, 0, 0, g_grid_status));
    }
    // Stopped as it began, it placed nothing.
    EXPECT_EQ(guitest::how_the_solve_ended(placed), "");
  }
}

TEST(Commands, BeforeTheEngineRunsNothingChangesAndTheFocusStays) {
  Started run;
  ASSERT_TRUE(run.start());
  auto park = guitest::park_for_test();
  ASSERT_TRUE(park);
  g_engine_running = 0;
  const int paths = g_path_count;
  for (const Words& start : {kIdle, kRunning}) {
    for (int id : {17, 23, 66, 67, 86, 124, 129, 230, 236, 240, 241, 242}) {
      SCOPED_TRACE(id);
      set_words(start);
      g_puzzle_combo->SetFocus();
      ASSERT_TRUE(pump_until([] { return !guitest::main_frame_has_focus(); }));
      wxWindow* focus = wxWindow::FindFocus();
      (id == 66 || id == 240 || id == 241 || id == 242) ? button_event(id) : menu_event(id);
      // Whatever the command queued has run.
      guitest::sync_input();
      EXPECT_EQ(words(), start);
      EXPECT_EQ(wxWindow::FindFocus(), focus);
    }
  }
  EXPECT_EQ(g_path_count, paths);
  g_engine_running = 1;
  leave_idle();
}

TEST(Commands, LaterRequestsReplaceEarlierOnesAndApplyWaitsForTheSolverWindow) {
  Started run;
  ASSERT_TRUE(run.start());
  auto park = guitest::park_for_test();
  ASSERT_TRUE(park);

  // Undo then Redo before the engine's turn: only the redo is left.
  set_words(kIdle);
  menu_event(ID_UNDO);
  menu_event(ID_REDO);
  EXPECT_EQ(words(), with(REQ_REDO));
  // Clear Red then Clear Blue: only the blue marks are cleared.
  set_words(kIdle);
  menu_event(ID_CLEAR_RED_MARKS);
  menu_event(ID_CLEAR_BLUE_MARKS);
  EXPECT_EQ(words(), with(REQ_CLEAR_USER_MARKS, 0, 1, 8));
  // A request replaces a pending one; a command leaves the request alone.
  set_words(kIdle);
  menu_event(ID_SINGLES);
  menu_event(ID_ALL_ELIMS);
  menu_event(ID_CONVERT_TRUTHS);
  EXPECT_EQ(words(), with(REQ_ALL_ELIMS, CMD_CONVERT_TRUTHS));

  // Apply while the solver window shows its steps changes no word, idle or not.
  g_solver_window_open = 1;
  for (const Words& start : {kIdle, kRunning}) {
    set_words(start);
    button_event(ID_APPLY);
    EXPECT_EQ(words(), start);
  }
  g_solver_window_open = 0;

  // Apply keeps the grid as an undo state and commits the current result
  // (the grid's commit itself is checked with the engine's tests).
  {
    std::memset(g_result_flags, 0, NCANDS);
    g_elim_count = 1;
    const int depth = g_undo_depth;
    set_words(kIdle);
    button_event(ID_APPLY);
    EXPECT_EQ(words(), with(REQ_REBUILD));
    EXPECT_EQ(g_elim_count, 0);
    EXPECT_EQ(g_undo_depth, depth + 1);
    EXPECT_EQ(g_undo_enabled, 1);
  }

  // In the cover-group mode its three commands store their requests.
  const uint32_t mode = g_logic_mode;
  for (int id : {ID_EDIT_GROUP, ID_EDIT_ALL_GROUPS, ID_RETURN_TO_EDIT}) {
    g_logic_mode = (mode & ~static_cast<uint32_t>(MODE_EDIT_MASK)) | MODE_COVER_GROUPS;
    set_words(kIdle);
    menu_event(id);
    const int want = id == ID_EDIT_GROUP ? REQ_EDIT_GROUP : id == ID_EDIT_ALL_GROUPS ? REQ_EDIT_ALL_GROUPS
                                                                                      : REQ_END_GROUP_EDIT;
    EXPECT_EQ(words(), with(want)) << id;
  }
  g_logic_mode = mode;

  // "Manually Toggle Assumes" enables "Remove All Assumptions".
  enable_remove_assumptions(0);
  menu_event(ID_TOGGLE_ASSUMES);
  ASSERT_TRUE(handed_over());
  EXPECT_TRUE(g_menu_bar->FindItem(ID_REMOVE_ASSUMPTIONS)->IsEnabled());

  // The parked engine calls: a new empty path at the end of the buffer, made
  // current; the swap of the path's base re-evaluates.
  set_words(kIdle);
  const int paths = g_path_count;
  menu_event(ID_NEW_PATH);
  EXPECT_EQ(g_path_count, paths + 1);
  EXPECT_EQ(g_cur_path, paths);
  set_words(kIdle);
  g_redraw = 0;
  menu_event(ID_SWAP_PATH_BASE);
  EXPECT_EQ(g_redraw, 1);
  EXPECT_EQ(words(), with(0, CMD_REEVAL));
  leave_idle();
}

// ---- The browser ------------------------------------------------------------------------------

// Answers the browser dialog once it shows: notes what it proposes, puts the
// answer in its text field and presses OK (or Cancel with no answer).
class BrowserDialogDriver {
 public:
  explicit BrowserDialogDriver(const char* answer) : answer_(answer != nullptr ? answer : ""), ok_(answer != nullptr) {
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { tick(); });
    timer_.Start(50);
  }
  bool done() const { return done_; }
  std::string proposed;
  std::string message;
  int width = 0;
  wxWindow* parent = nullptr;

 private:
  static wxTextCtrl* text_field(wxWindow* w) {
    for (wxWindow* child : w->GetChildren()) {
      if (auto* t = dynamic_cast<wxTextCtrl*>(child)) return t;
      if (wxTextCtrl* t = text_field(child)) return t;
    }
    return nullptr;
  }
  void tick() {
    if (done_) return;
    for (wxWindow* w : wxTopLevelWindows) {
      auto* dialog = dynamic_cast<wxTextEntryDialog*>(w);
      // Only a dialog in its modal run can be ended.
      if (dialog == nullptr || !guitest::shown_modally(dialog) || dialog->GetTitle() != kBrowserCaption) continue;
      wxTextCtrl* field = text_field(dialog);
      if (field == nullptr) return;
      proposed = field->GetValue().utf8_string();
      for (wxWindow* child : dialog->GetChildren())
        if (child->GetLabel() == kBrowserMessage) message = kBrowserMessage;
      width = dialog->GetSize().x;
      parent = dialog->GetParent();
      field->ChangeValue(wxString::FromUTF8(answer_));
      wxCommandEvent press(wxEVT_BUTTON, ok_ ? wxID_OK : wxID_CANCEL);
      press.SetEventObject(dialog);
      dialog->GetEventHandler()->ProcessEvent(press);
      done_ = true;
      timer_.Stop();
      return;
    }
  }
  wxTimer timer_;
  std::string answer_;
  bool ok_;
  bool done_ = false;
};

std::string stored_browser() { return std::string(g_defs.browser, strnlen(g_defs.browser, sizeof g_defs.browser)); }

TEST(Commands, TheBrowserDialogProposesTheDesktopsOpenerAndKeeps199Characters) {
  Started run;
  ASSERT_TRUE(run.start());
  g_defs.settings &= static_cast<uint16_t>(~PREF_BROWSER);
  std::memset(g_defs.browser, 0, sizeof g_defs.browser);

  // Cancel changes nothing.
  {
    BrowserDialogDriver driver(nullptr);
    menu_event(ID_SET_BROWSER);
    ASSERT_TRUE(driver.done());
    EXPECT_EQ(driver.proposed, platform::kDesktopOpener);
    EXPECT_EQ(driver.message, kBrowserMessage);
    EXPECT_EQ(driver.width, 400);
    EXPECT_EQ(driver.parent, g_main_frame);
    EXPECT_EQ(g_defs.settings & PREF_BROWSER, 0);
    EXPECT_EQ(stored_browser(), "");
  }
  // 199 characters are kept, and proposed the next time.
  const std::string longest = "/opt/" + std::string(BROWSER_PATH_MAX - 5, 'b');
  {
    BrowserDialogDriver driver(longest.c_str());
    menu_event(ID_SET_BROWSER);
    ASSERT_TRUE(driver.done());
    EXPECT_EQ(driver.proposed, platform::kDesktopOpener);
    EXPECT_EQ(g_defs.settings & PREF_BROWSER, PREF_BROWSER);
    EXPECT_EQ(stored_browser(), longest);
  }
  // 200 are refused with the log line; the old path stays.
  {
    const size_t lines = log_count(kBrowserTooLong);
    BrowserDialogDriver driver((longest + "c").c_str());
    menu_event(ID_SET_BROWSER);
    ASSERT_TRUE(driver.done());
    EXPECT_EQ(driver.proposed, longest);
    EXPECT_EQ(log_count(kBrowserTooLong), lines + 1);
    EXPECT_EQ(stored_browser(), longest);
  }
  // A shorter path replaces the whole longer one.
  {
    BrowserDialogDriver driver("firefox");
    menu_event(ID_SET_BROWSER);
    ASSERT_TRUE(driver.done());
    EXPECT_EQ(stored_browser(), "firefox");
    EXPECT_EQ(g_defs.browser[sizeof g_defs.browser - 1], 0);
  }
}

// ---- The web address ------------------------------------------------------------------------------

struct Launches {
  std::vector<std::vector<std::string>> calls;
  Launches() {
    platform::set_launcher([this](const std::string& program, const std::string& argument) {
      calls.push_back({program, argument});
      return true;
    });
  }
  ~Launches() { platform::set_launcher(nullptr); }
};

void set_puzzle_url(const char* text) {
  std::memset(g_puzzle_url, 0, sizeof g_puzzle_url);
  std::strncpy(g_puzzle_url, text, sizeof g_puzzle_url - 1);
}

// A program that writes each of its arguments on a line of a record file.
struct RecordingProgram {
  fs::path dir;
  fs::path record;
  RecordingProgram(const std::string& name) {
    char t[] = "/tmp/vorel-browser-XXXXXX";
    dir = mkdtemp(t);
    record = dir / "args.txt";
    const fs::path program = dir / name;
    std::ofstream(program) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << (dir / "tmp").string()
                           << "'; done\nmv '" << (dir / "tmp").string() << "' '" << record.string() << "'\n";
    fs::permissions(program, fs::perms::owner_all);
  }
  ~RecordingProgram() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::vector<std::string> args() const {
    std::ifstream in(record);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

TEST(Commands, GotoUrlHandsACheckedAddressToTheBrowserAsOneArgument) {
  Started run;
  ASSERT_TRUE(run.start());
  Launches launches;
  std::strcpy(g_defs.browser, "/usr/bin/recording-browser");
  g_defs.settings |= PREF_BROWSER;

  struct Case {
    const char* url;
    const char* line;     // the log line, or null when the browser starts
    const char* address;  // what it gets
  } cases[] = {
      {"https://example.org/a b", nullptr, "https://example.org/ab"},
      {"HTTP://EXAMPLE.ORG/x", nullptr, "HTTP://EXAMPLE.ORG/x"},
      {"http://x.y", nullptr, "http://x.y"},
      {"--flag=http://x.y", kInvalidUrl, nullptr},
      {"file:///etc/passwd", kInvalidUrl, nullptr},
      {"javascript:alert(1).x", kInvalidUrl, nullptr},
      {"http://x.y/\x01z", kInvalidUrl, nullptr},
      {"x.y", kInvalidUrl, nullptr},
      {"ab", kNoUrl, nullptr},
      {"", kNoUrl, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    {
      auto park = guitest::park_for_test();
      ASSERT_TRUE(park);
      set_puzzle_url(c.url);
    }
    launches.calls.clear();
    const size_t lines = c.line != nullptr ? log_count(c.line) : 0;
    EXPECT_EQ(open_puzzle_url(), c.line == nullptr ? 1 : 0);
    if (c.line != nullptr) {
      EXPECT_EQ(log_count(c.line), lines + 1);
      EXPECT_TRUE(launches.calls.empty());
    } else {
      EXPECT_EQ(launches.calls,
                (std::vector<std::vector<std::string>>{{"/usr/bin/recording-browser", c.address}}));
    }
  }

  // Through Ctrl-G, with a real program that records its arguments.
  platform::set_launcher(nullptr);
  RecordingProgram browser("browser");
  std::strcpy(g_defs.browser, (browser.dir / "browser").c_str());
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    set_puzzle_url("https://example.org/a b;$(touch x)");
    enable_menu_item(ID_GOTO_URL, true);
    guitest::CommandArrivals arrivals;
    ASSERT_TRUE(guitest::press_accelerator(arrivals, 'G', wxMOD_CONTROL));
  }
  ASSERT_TRUE(pump_until([&] { return fs::exists(browser.record); }));
  EXPECT_EQ(browser.args(), std::vector<std::string>{"https://example.org/ab;$(touchx)"});

  // No browser chosen: the desktop's opener on PATH gets the address.
  RecordingProgram opener(platform::kDesktopOpener);
  const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  setenv("PATH", (opener.dir.string() + ":" + path).c_str(), 1);
  g_defs.settings &= static_cast<uint16_t>(~PREF_BROWSER);
  menu_event(ID_GOTO_URL);
  ASSERT_TRUE(pump_until([&] { return fs::exists(opener.record); }));
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(opener.args(), std::vector<std::string>{"https://example.org/ab;$(touchx)"});
  // A browser that cannot be started: 0.
  g_defs.settings |= PREF_BROWSER;
  std::strcpy(g_defs.browser, (browser.dir / "none").c_str());
  EXPECT_EQ(open_puzzle_url(), 0);
}

// ---- While a long operation runs ------------------------------------------------------------------

// Apply while a long search runs: the search stops, and once the engine is
// back in its loop the result it shows goes into the grid, the grid before it
// kept as an undo state; no rebuild is asked for, and nothing is refused.
TEST(Commands, ApplyDuringALongSearchStopsItAndWritesTheResultIn) {
  guitest::Started run({{"Hard", ""}}, 0);
  ASSERT_TRUE(run.start());
  // A logic on show with eliminations: a row's candidates of one digit that
  // lie in one box as the truth, that box's set of the digit as the link;
  // the digit's other candidates in the box go.
  std::vector<int> eliminated;
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    const auto open = [](int r, int c, int d) {
      for (int k = 0; k < 9; k++)
        if ((g_cube[cand_index(r, c, k)] & CUBE_STATE_MASK) == CUBE_VALUE) return false;
      return cube_open(g_cube[cand_index(r, c, d)]);
    };
    for (int r = 0; r < 9 && eliminated.empty(); r++)
      for (int d = 0; d < 9 && eliminated.empty(); d++) {
        int box = -1, count = 0;
        bool one_box = true;
        for (int c = 0; c < 9; c++) {
          if (!open(r, c, d)) continue;
          count++;
          if (box >= 0 && box != c / 3) one_box = false;
          box = c / 3;
        }
        if (count < 2 || !one_box) continue;
        std::vector<int> others;
        for (int rr = r / 3 * 3; rr < r / 3 * 3 + 3; rr++)
          for (int c = box * 3; c < box * 3 + 3; c++)
            if (rr != r && open(rr, c, d)) others.push_back(cand_index(rr, c, d));
        if (others.empty()) continue;
        eliminated = others;
        ASSERT_NE(toggle_set_clean(r * 9 + d, 0), 0);
        ASSERT_NE(toggle_set_clean(243 + (r / 3 * 3 + box) * 9 + d, 1), 0);
        g_command = CMD_REEVAL;
      }
    ASSERT_FALSE(eliminated.empty());
  }
  ASSERT_TRUE(pump_until(
      [] {
        EnginePark query(EnginePark::kQuery);
        return query && g_command == 0 && g_elim_count > 0;
      },
      20000));

  // The chaotic search over every set of a hard puzzle: it runs until it is
  // stopped.
  const size_t searches = log_count("Chaos ");
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    g_trace_limits.range_start = 0;
    g_trace_limits.range_end = NCSETS - 1;
    g_trace_kind = 1;
    g_command = CMD_CHAOS;
  }
  ASSERT_TRUE(pump_until([&] { return g_stop == 0 && log_count("Chaos ") > searches; }));
  const size_t busy = log_count(ENGINE_BUSY_TEXT);
  const size_t done = log_count("done\n");
  button_event(ID_APPLY);
  EXPECT_EQ(log_count(ENGINE_BUSY_TEXT), busy);
  EXPECT_NE(g_stop, 0);
  EXPECT_EQ(g_request, 0);
  EXPECT_EQ(log_count("done\n"), done + 1);
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    EXPECT_EQ(g_undo_enabled, 1);
    EXPECT_EQ(g_elim_count, 0);
    const uint8_t* kept = g_undo_grids[(g_undo_pos + UNDO_STATES - 1) % UNDO_STATES];
    for (int c : eliminated) {
      EXPECT_TRUE(cube_open(kept[c])) << c;
      EXPECT_FALSE(cube_open(g_cube[c])) << c;
    }
    int before = 0, after = 0;
    for (int c = 0; c < NCANDS; c++) {
      before += cube_open(kept[c]) ? 1 : 0;
      after += cube_open(g_cube[c]) ? 1 : 0;
    }
    EXPECT_EQ(after, before - static_cast<int>(eliminated.size()));
  }

  // An operation that does not come back to the engine's loop: after the
  // wait the busy line, and the grid and the undo ring stay as they were.
  const std::vector<uint8_t> cube(g_cube, g_cube + NCANDS);
  const int depth = g_undo_depth;
  {
    // A long operation: the lock held and g_stop 0 until it ends.
    guitest::LongOperation operation;
    ASSERT_TRUE(operation.started());
    button_event(ID_APPLY);
    EXPECT_EQ(log_count(ENGINE_BUSY_TEXT), busy + 1);
    EXPECT_EQ(g_undo_depth, depth);
  }
  auto park = guitest::park_for_test();
  ASSERT_TRUE(park);
  EXPECT_TRUE(std::vector<uint8_t>(g_cube, g_cube + NCANDS) == cube) << "the grid changed";
}

// Apply pressed while the engine evaluates a frame's path (g_stop 0 between
// operations, the frame's mark up), also an evaluation that a busy machine
// makes outlast the park's limit: that is no operation to stop. Apply goes
// through the stop controls' stop, which waits the evaluation out instead of
// cutting it short (its logic would lose its name), and then writes the
// result in.
TEST(Commands, ApplyWhileAFrameEvaluatesItsPathWaitsForTheEvaluation) {
  guitest::Started run;
  ASSERT_TRUE(run.start());
  const size_t busy = log_count(ENGINE_BUSY_TEXT);
  for (const uint64_t lasts_ms : {uint64_t{0}, uint64_t{3 * ENGINE_PARK_WAIT_MS}}) {
    SCOPED_TRACE(lasts_ms);
    ASSERT_TRUE(guitest::wait_engine_idle());
    guitest::FrameEvaluatingAtThePress frame(lasts_ms);
    frame.arm();
    button_event(ID_APPLY);
    EXPECT_FALSE(frame.cut()) << "Apply cut the frame's evaluation short";
    EXPECT_TRUE(frame.ended());
  }
  EXPECT_EQ(log_count(ENGINE_BUSY_TEXT), busy);
}

TEST(Commands, WhileALongOperationRunsTheParkedCallsAreRefusedWithTheBusyLine) {
  Started run;
  ASSERT_TRUE(run.start());
  Launches launches;
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    set_puzzle_url("http://x.y");
  }
  // The make-and-solve loop, whose maker has a target it does not reach: its
  // first pass lasts until something stops it.
  g_maker_options = 20;
  menu_event(ID_BATCH);
  ASSERT_TRUE(pump_until([] { return g_stop == 0 && g_batch_mode == 1; }));
  for (int id : {int{ID_NEW_PATH}, int{ID_SWAP_PATH_BASE}, int{ID_GOTO_URL}, int{ID_ASSUME_TRUE}, int{ID_REMOVE_ASSUMPTIONS}}) {
    SCOPED_TRACE(id);
    const size_t busy = log_count(ENGINE_BUSY_TEXT);
    g_command = 0;
    menu_event(id);
    EXPECT_EQ(log_count(ENGINE_BUSY_TEXT), busy + 1);
    EXPECT_EQ(g_command, 0);
  }
  EXPECT_TRUE(launches.calls.empty());
  // Stop, Undo and Redo need no park: no busy line (their tail, which
  // clears the click marks, is a query and skipped quietly).
  const size_t busy = log_count(ENGINE_BUSY_TEXT);
  for (int id : {ID_UNDO, ID_REDO, ID_STOP}) menu_event(id);
  EXPECT_EQ(log_count(ENGINE_BUSY_TEXT), busy);
  // "Make a New Puzzle" ends the loop after its pass.
  button_event(ID_NEW_PUZZLE);
  EXPECT_EQ(g_batch_mode, 0);
}

// The stop of the stop controls while a long operation runs: one the user
// asked for (a solve, the batch loop, the maker's search for a new puzzle) is
// stopped at once, without the wait that tells a frame's own evaluation of
// its path from an operation (a second press of Solve shows the start labels
// at once); any other still gets that wait (the park's clock is read). The
// clock here runs a second a read, so that a wait ends at its first look.
// A solve asked for while a frame evaluates its path has not begun: the stop
// is its request alone, and the frame's evaluation goes on (g_stop 0).
TEST(Commands, TheStopOfAnOperationTheUserAskedForDoesNotWait) {
  Started run;
  ASSERT_TRUE(run.start());
  ASSERT_TRUE(guitest::wait_engine_idle());
  struct Case {
    const char* what;
    int command;
    int batch;
    int new_puzzle;
    bool frame;
    bool waits;
  } cases[] = {
      {"a solve", CMD_SOLVE, 0, 0, false, false},
      {"the batch loop", 0, 1, 0, false, false},
      {"a new puzzle's run", 0, 0, 1, false, false},
      {"a solve asked for while a frame evaluates its path", CMD_SOLVE, 0, 0, true, false},
      {"an operation of the engine's own", 0, 0, 0, false, true},
  };
  static std::atomic<int> reads{0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    guitest::LongOperation operation;
    ASSERT_TRUE(operation.started());
    g_command = c.command;
    g_batch_mode = c.batch;
    g_new_puzzle_run = c.new_puzzle;
    g_frame_evaluating = c.frame ? 1 : 0;
    g_stop_request = 0;
    reads = 0;
    platform::set_ms_source([]() -> uint64_t { return 1000 * static_cast<uint64_t>(++reads); });
    EXPECT_TRUE(stop_long_operation());
    platform::set_ms_source(nullptr);
    EXPECT_EQ(g_stop, c.frame ? 0 : 1);
    EXPECT_EQ(g_stop_request, 1);
    EXPECT_EQ(reads > 0, c.waits) << reads;
    g_command = 0;
    g_batch_mode = 0;
    g_new_puzzle_run = 0;
    g_frame_evaluating = 0;
  }
}

// The Batch item pressed again while the make-and-solve loop runs stops it,
// as a second press of any start control stops its operation, also where the
// press finds the engine idle. Between two passes, where a park gets through
// (g_stop 1), it once asked for the loop again.
TEST(Commands, BatchPressedAgainBetweenTwoPassesStopsTheLoop) {
  Started run;
  ASSERT_TRUE(run.start());
  menu_event(ID_BATCH);
  ASSERT_TRUE(pump_until([] { return g_batch_mode == 1 && g_stop == 0; })) << "the loop did not start";
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    ASSERT_EQ(g_batch_mode, 1);
    menu_event(ID_BATCH);
  }
  EXPECT_TRUE(pump_until([] { return g_batch_mode == 0 && g_stop != 0 && g_request == 0; })) << "the loop goes on";
}

// A press that meets a pass waits to see whether an operation runs; the next
// pass takes its stop as it begins, and the loop has ended when the press
// looks. The press stopped it: it asks for no new loop. The loop stands in
// here, its pass held until the stop comes.
TEST(Commands, BatchPressedAgainAsThePassEndsOnItsStopAsksForNoNewLoop) {
  Started run;
  ASSERT_TRUE(run.start());
  ASSERT_TRUE(guitest::wait_engine_idle());
  std::atomic<bool> in_pass{false};
  {
    guitest::EngineStandIn loop([&in_pass](std::atomic<bool>& stop) {
      platform::model_lock();
      g_batch_mode = 1;
      g_stop = 0;
      in_pass = true;
      while (!stop && g_stop_request == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      g_batch_mode = 0;
      g_stop = 1;
      platform::model_unlock();
    });
    ASSERT_TRUE(pump_until([&in_pass] { return in_pass.load(); }));
    menu_event(ID_BATCH);
    EXPECT_EQ(g_request, 0) << "the loop was asked for again";
  }
  EXPECT_TRUE(guitest::wait_engine_idle());
  EXPECT_EQ(g_batch_mode, 0);
}

}  // namespace
