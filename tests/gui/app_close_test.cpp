// Closing the real application: the exit questions, the engine's own close
// request, closes while the engine waits for the GUI or does not stop, and a
// start-up whose engine thread cannot be made.
#include <gtest/gtest.h>
#include <unistd.h>

#include <wx/uiaction.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/model/defs.h"
#include "engine/model/grid.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/undo.h"
#include "engine/view/engine_main.h"
#include "gui/main/app.h"
#include "gui/main/engine_control.h"
#include "gui/main/engine_park.h"
#include "gui/main/handover.h"
#include "gui/main/sim_frame.h"
#include "platform/engine_thread.h"
#include "platform/files.h"
#include "platform/model_lock.h"
#include "tests/gui/app_harness.h"
#include "tests/support/list_rows.h"

namespace {

using guitest::AppRun;
using guitest::HomeCopy;
using guitest::pump_until;
using Clock = std::chrono::steady_clock;

long long ms_since(Clock::time_point t0) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
}

size_t file_size(const std::string& path) {
  std::error_code ec;
  const auto n = std::filesystem::file_size(path, ec);
  return ec ? 0 : static_cast<size_t>(n);
}

// A change to the grid as a GUI handler makes one: under a park, the snapshot
// first. Toggles an open candidate of the given cell.
void change_grid(int k) {
  auto park = guitest::park_for_test();
  ASSERT_TRUE(park);
  push_undo(1, 1);
  const int c = 8 * 81 + (k % 9) * 9 + (k / 9) % 9;  // row 9: open in the template's first puzzle
  g_cube[c] = g_cube[c] == CUBE_ELIMINATED ? CUBE_OPEN : CUBE_ELIMINATED;
}

// The puzzle store's save, as the GUI's save command makes it.
void save_grid() {
  auto park = guitest::park_for_test();
  ASSERT_TRUE(park);
  ASSERT_EQ(save_puzzle(0, "Sample 1", list_now()), 1);
  g_saved_undo_depth = g_undo_depth.load();
}

// Loads puzzle 1 of the puzzle file the way the puzzle list does.
void load_first_puzzle() {
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    ASSERT_EQ(read_pfile_index(), 4);
    g_puzzle_title[0] = 0;
    post_reload(0, LOAD_PFILE);
  }
  ASSERT_TRUE(pump_until(
      [] {
        EnginePark query(EnginePark::kQuery);
        return query && g_reload == 0 && std::strcmp(g_puzzle_title, "Sample 1") == 0;
      }));
}

// Closes with the close box, answering its question with key when one comes;
// true when a question came.
bool close_box_asks(int key) {
  const size_t before = guitest::message_boxes().seen.size();
  guitest::BoxDriver driver(kExitCaption, key);
  g_main_frame->Close();
  return guitest::message_boxes().seen.size() > before;
}

bool exit_item_asks(int key) {
  const size_t before = guitest::message_boxes().seen.size();
  guitest::BoxDriver driver(kExitCaption, key);
  wxCommandEvent exit_item(wxEVT_MENU, ID_EXIT);
  g_main_frame->GetEventHandler()->ProcessEvent(exit_item);
  return guitest::message_boxes().seen.size() > before;
}

const MessageBoxCall& last_box() { return guitest::message_boxes().seen.back(); }

TEST(Close, BothExitQuestionsAskOnAChangedGridAndTheExitItemNotAtUndoDepthZero) {
  HomeCopy home;
  guitest::StderrCapture err;
  AppRun app(home.path());
  ASSERT_TRUE(app.start());
  ASSERT_TRUE(guitest::wait_for_startup());
  load_first_puzzle();

  // A changed grid: each way out asks with its own text; Cancel keeps
  // everything running.
  change_grid(0);
  EXPECT_TRUE(close_box_asks(WXK_ESCAPE));
  EXPECT_EQ(last_box().caption, "Exit Vorel...");
  EXPECT_EQ(last_box().text, "\nAbandon Changes?             \n");
  EXPECT_TRUE(exit_item_asks(WXK_ESCAPE));
  EXPECT_EQ(last_box().caption, "Exit Vorel...");
  EXPECT_EQ(last_box().text, "\nAbandon Changes?            \n");
  EXPECT_FALSE(app.frame_gone());
  EXPECT_TRUE(g_main_frame->IsShown());
  EXPECT_EQ(g_exit_confirmed, 0);
  EXPECT_TRUE(platform::engine_thread_alive());
  EXPECT_EQ(g_engine_running, 1);

  // 300 changes after a save that was made with the ring already full: the
  // undo depth is 255 both times, yet the changes are not saved.
  for (int k = 1; k <= 300; k++) change_grid(k);
  save_grid();
  for (int k = 301; k <= 600; k++) change_grid(k);
  EXPECT_EQ(g_undo_depth, 255);
  EXPECT_EQ(g_saved_undo_depth, 255);
  EXPECT_TRUE(close_box_asks(WXK_ESCAPE));
  EXPECT_TRUE(exit_item_asks(WXK_ESCAPE));

  // Undo past the saved state, back to an undo depth of 0: the grid differs
  // from the saved one, and the close box asks. The Exit item asks only on
  // an undo depth above 0 (or no puzzle): it ends the program at once.
  load_first_puzzle();
  change_grid(0);
  save_grid();
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    undo_last();
  }
  EXPECT_EQ(g_undo_depth, 0);
  EXPECT_TRUE(close_box_asks(WXK_ESCAPE));
  EXPECT_FALSE(exit_item_asks(WXK_ESCAPE));
  ASSERT_TRUE(pump_until([&] { return app.frame_gone(); }));
  EXPECT_EQ(g_exit_confirmed, 1);
  app.finish();
  EXPECT_EQ(file_size(home.file("vorel.dfs")), static_cast<size_t>(DEFS_SIZE));
}

TEST(Close, AGridSavedThroughThePuzzleStoreClosesWithoutAQuestion) {
  HomeCopy home;
  guitest::StderrCapture err;
  AppRun app(home.path());
  ASSERT_TRUE(app.start());
  ASSERT_TRUE(guitest::wait_for_startup());
  load_first_puzzle();
  change_grid(0);
  save_grid();
  // And with the question answered OK, driven for real, the close goes on.
  EXPECT_FALSE(close_box_asks(WXK_RETURN));
  ASSERT_TRUE(pump_until([&] { return app.frame_gone(); }));
  app.finish();
  EXPECT_EQ(file_size(home.file("vorel.dfs")), static_cast<size_t>(DEFS_SIZE));
}

// After a changed puzzle was saved the undo depth is still above 0: the Exit
// item asks, the close box in the same state does not.
TEST(Close, AfterASaveTheExitItemAsksAndTheCloseBoxDoesNot) {
  HomeCopy home;
  guitest::StderrCapture err;
  AppRun app(home.path());
  ASSERT_TRUE(app.start());
  ASSERT_TRUE(guitest::wait_for_startup());
  load_first_puzzle();
  change_grid(0);
  save_grid();
  ASSERT_GT(g_undo_depth, 0);
  EXPECT_TRUE(exit_item_asks(WXK_ESCAPE));
  EXPECT_EQ(last_box().text, "\nAbandon Changes?            \n");
  ASSERT_FALSE(app.frame_gone());
  EXPECT_EQ(g_exit_confirmed, 0);
  EXPECT_FALSE(close_box_asks(WXK_ESCAPE));
  ASSERT_TRUE(pump_until([&] { return app.frame_gone(); }));
  app.finish();
}

TEST(Close, AnOkToTheQuestionCloses) {
  HomeCopy home;
  guitest::StderrCapture err;
  AppRun app(home.path());
  ASSERT_TRUE(app.start());
  ASSERT_TRUE(guitest::wait_for_startup());
  change_grid(0);
  EXPECT_TRUE(close_box_asks(WXK_RETURN));
  ASSERT_TRUE(pump_until([&] { return app.frame_gone(); }));
  app.finish();
  EXPECT_EQ(file_size(home.file("vorel.dfs")), static_cast<size_t>(DEFS_SIZE));
}

// Exit on a full disk: the preferences that cannot be written are said in a
// box while the window is still up, naming the file and the system's reason;
// Yes tries again, No exits without them. Either way the program ends, and
// nothing about them is printed after the window is gone.
struct FullDiskExit {
  HomeCopy home;
  std::vector<uint8_t> before;
  int boxes_with_window = 0;

  std::vector<uint8_t> record() const {
    std::ifstream in(home.file("vorel.dfs"), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  // Closes with the close box on a full disk, each box of the preferences
  // answered in turn; meanwhile runs for each box (the user at the box).
  void close(AppRun& app, std::vector<int> answers, const std::function<void(int box)>& meanwhile) {
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(guitest::wait_for_startup());
    {
      auto park = guitest::park_for_test();
      ASSERT_TRUE(park);
      ASSERT_EQ(save_defs(), "");  // the record of an earlier session
      g_board_colour = 0x0a0b0c;   // a preference of this session
    }
    before = record();
    ASSERT_EQ(before.size(), static_cast<size_t>(DEFS_SIZE));
    ASSERT_NE(before[4], 0x0c);
    auto& boxes = guitest::message_boxes();
    boxes.answers.assign(answers.begin(), answers.end());
    int shown = 0;
    boxes.while_shown = [&](const MessageBoxCall& box) {
      if (box.caption == kPreferencesCaption && !app.frame_gone() && g_main_frame->IsShown()) boxes_with_window++;
      meanwhile(shown++);
    };
    platform::set_write_budget(0);
    g_main_frame->Close();
    ASSERT_TRUE(pump_until([&] { return app.frame_gone(); }));
    app.finish();
    boxes.while_shown = nullptr;
    platform::set_write_budget(-1);
    EXPECT_EQ(static_cast<int>(boxes.seen.size()), static_cast<int>(answers.size()));
    for (const MessageBoxCall& box : boxes.seen) {
      EXPECT_EQ(box.caption, kPreferencesCaption);
      EXPECT_EQ(box.text.rfind("Can't write " + home.file("vorel.dfs") + ": No space left on device\n", 0), 0u)
          << box.text;
      EXPECT_EQ(box.style & (wxYES_NO | wxICON_WARNING), wxYES_NO | wxICON_WARNING);
    }
  }
};

TEST(Close, APreferenceFileTheDiskCannotTakeIsSaidBeforeTheWindowClosesAndWrittenOnceThereIsRoom) {
  FullDiskExit exit;
  guitest::StderrCapture err;
  {
    AppRun app(exit.home.path());
    // The disk still full at the first try; room made while the second box
    // is read.
    exit.close(app, {wxID_YES, wxID_YES}, [](int box) {
      if (box == 1) platform::set_write_budget(-1);
    });
  }
  EXPECT_EQ(exit.boxes_with_window, 2);
  const std::vector<uint8_t> now = exit.record();
  ASSERT_EQ(now.size(), static_cast<size_t>(DEFS_SIZE));
  EXPECT_EQ(now[4] | now[5] << 8 | now[6] << 16, 0x0a0b0c);
  EXPECT_EQ(file_size(exit.home.file("vlogic.set")), 2056u);
  EXPECT_EQ(err.text().find("vorel.dfs"), std::string::npos) << err.text();
}

TEST(Close, APreferenceFileTheDiskCannotTakeMayBeLeftUnsaved) {
  FullDiskExit exit;
  guitest::StderrCapture err;
  {
    AppRun app(exit.home.path());
    exit.close(app, {wxID_NO}, [](int) {});
  }
  EXPECT_EQ(exit.boxes_with_window, 1);
  EXPECT_EQ(exit.record(), exit.before);
  EXPECT_EQ(err.text().find("vorel.dfs"), std::string::npos) << err.text();
}

// Started with Shift held, the engine finds the modifier before its first
// load. The engine's close request closes without a question, even with
// changes, and the preferences are written.
TEST(Close, TheEnginesCloseRequestClosesWithoutAQuestion) {
  HomeCopy home;
  guitest::StderrCapture err;
  AppRun app(home.path());
  ASSERT_TRUE(app.start_library());
  {
    wxUIActionSimulator sim;
    sim.KeyDown(WXK_SHIFT);
    ASSERT_TRUE(app.init());
    sim.KeyUp(WXK_SHIFT);
  }
  EXPECT_NE(g_modifiers & MOD_SHIFT, 0);
  g_modifiers = 0;
  ASSERT_TRUE(pump_until([] { return g_main_frame->IsShown(); }));
  change_grid(0);

  // A thread standing in for the engine thread, holding the model lock around
  // its calls as the engine does; a second request meets a close under way.
  std::thread([] {
    platform::set_engine_thread(true);
    EXPECT_EQ(in_engine_thread(), 1);
    platform::model_lock();
    close_main_window();
    close_main_window();
    platform::model_unlock();
  }).join();
  ASSERT_TRUE(pump_until([&] { return app.frame_gone(); }));
  EXPECT_TRUE(guitest::message_boxes().seen.empty());
  EXPECT_EQ(g_exit_confirmed, 1);
  EXPECT_FALSE(platform::engine_thread_alive());
  app.finish();
  EXPECT_EQ(file_size(home.file("vorel.dfs")), static_cast<size_t>(DEFS_SIZE));
}

// The engine waits for the GUI thread (to show the frame) when the close comes:
// its wait is cancelled and it leaves within the close's wait (it has ended,
// not been left behind).
TEST(Close, ACloseWhileTheEngineWaitsForTheGuiEndsInTime) {
  HomeCopy home;
  guitest::StderrCapture err;
  AppRun app(home.path());
  ASSERT_TRUE(app.start());
  // No events are pumped: the engine's call stays unanswered.
  const auto t0 = Clock::now();
  while (gui_handover().waiting() == 0 && ms_since(t0) < guitest::step_deadline_ms())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(gui_handover().waiting(), 1u);
  EXPECT_FALSE(g_main_frame->IsShown());
  g_main_frame->Close();
  ASSERT_TRUE(pump_until([&] { return app.frame_gone(); }));
  EXPECT_FALSE(platform::engine_thread_alive());
  app.finish();
  EXPECT_EQ(file_size(home.file("vorel.dfs")), static_cast<size_t>(DEFS_SIZE));
}

// The program closed while its engine cannot stop (it cannot come back from
// its release point: a thread keeps it parked); the close does not come back.
void close_with_the_engine_held(const std::string& home) {
  AppRun app(home);
  if (!app.start() || !pump_until([] { return g_main_frame->IsShown(); })) _exit(3);
  std::atomic<bool> held{false};
  std::thread([&held] {
    if (!platform::park_engine_thread(guitest::step_deadline_ms())) return;
    held = true;
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
  }).detach();
  if (!pump_until([&held] { return held.load(); })) _exit(4);
  g_main_frame->Close();
  _exit(5);
}

// An engine that does not stop within the close's 2 seconds is left behind:
// the preferences are written and the process ends, with code 0 (were it to
// wait for the engine, ctest's timeout would end the test).
TEST(CloseDeathTest, AnEngineThatDoesNotStopIsLeftBehindAfterThePreferencesAreWritten) {
  HomeCopy home;
  EXPECT_EXIT(
      {
        set_leave_hook(nullptr);  // the program's own way out, not the tests'
        close_with_the_engine_held(home.path());
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(file_size(home.file("vorel.dfs")), static_cast<size_t>(DEFS_SIZE));
}

// In a test that way out is a failure, which names the test: its checks
// were cut short, and the process's code 0 would have ctest count it passed.
TEST(CloseDeathTest, ATestWhoseCloseLeavesTheEngineBehindFails) {
  HomeCopy home;
  EXPECT_EXIT(close_with_the_engine_held(home.path()), ::testing::ExitedWithCode(1),
              "CloseDeathTest\\.ATestWhoseCloseLeavesTheEngineBehindFails: the close left the engine running");
}

// An engine thread that cannot be made is reported in a "Startup Error" box
// (driven for real) and on standard error, and the process ends with a
// failure code, writing no preferences.
TEST(StartupDeathTest, AnEngineThreadThatCannotBeMadeIsReported) {
  HomeCopy home;
  EXPECT_EXIT(
      {
        platform::refuse_engine_thread_starts(true);
        AppRun app(home.path());
        if (!app.start_library()) _exit(3);
        guitest::BoxDriver ok("Startup Error", WXK_RETURN);
        app.init();
        _exit(4);
      },
      ::testing::ExitedWithCode(STARTUP_FAILURE_EXIT), "Error:Can't start the engine thread\\.");
  EXPECT_FALSE(std::filesystem::exists(home.file("vorel.dfs")));
}

}  // namespace
