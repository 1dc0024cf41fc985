// The application started for real in this process: what OnInit sets up, the
// engine thread and the hand-over to the GUI thread, the park helper, the
// About box, and a close while the engine works.
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/cshelp.h>
#include <wx/image.h>
#include <wx/settings.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/gui_api.h"
#include "engine/model/defs.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/view/engine_main.h"
#include "gui/main/app.h"
#include "gui/main/engine_calls.h"
#include "gui/main/engine_control.h"
#include "gui/main/engine_park.h"
#include "gui/main/frame_position.h"
#include "gui/main/handover.h"
#include "gui/main/sim_frame.h"
#include "gui/main/sim_panel.h"
#include "gui/main/bmp_but.h"
#include "gui/main/toolbar.h"
#include "platform/clock.h"
#include "platform/engine_thread.h"
#include "platform/file_calls.h"
#include "platform/files.h"
#include "platform/home_lock.h"
#include "platform/model_lock.h"
#include "platform/op_records.h"
#include "gui/main/interrupted.h"
#include "tests/gui/app_harness.h"
#include "tests/support/going_run.h"

namespace {

using guitest::AppRun;
using guitest::HomeCopy;
using guitest::pump_until;
using Clock = std::chrono::steady_clock;

long long ms_since(Clock::time_point t0) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
}

std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

TEST(FramePosition, TheStoredPositionIsKeptOnTheScreen) {
  struct Case {
    int x, y, want_x, want_y;
  } cases[] = {
      {0, 0, 0, 0},          {-20, 5000, 0, 984},     {5000, -1, 1240, 0},
      {1240, 984, 1240, 984}, {1241, 985, 1240, 984}, {-32768, 32767, 0, 984},
      {300, 200, 300, 200},
  };
  for (const Case& c : cases) {
    const FramePosition p = clamp_frame_position(c.x, c.y, 1280, 1024);
    EXPECT_EQ(p.x, c.want_x) << c.x << "," << c.y;
    EXPECT_EQ(p.y, c.want_y) << c.x << "," << c.y;
  }
}

TEST(Startup, OnInitSetsUpTheProgramAndTheEngineServesItThroughTheGuiThread) {
  HomeCopy home;
  guitest::StderrCapture err;
  AppRun app(home.path(), {"puzzle-word", "ignored-word"});
  ASSERT_TRUE(app.start_library());
  const auto t0 = Clock::now();
  ASSERT_TRUE(app.init());
  // The engine's head start.
  EXPECT_GE(ms_since(t0), 480);

  // The home folder is the current directory; the paths are made from it.
  const std::string h = home.path();
  EXPECT_EQ(std::string(g_home_dir), h);
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(h));
  EXPECT_EQ(std::string(g_pfile_dir), h + "/puzzle");
  EXPECT_EQ(std::string(g_pfile_name), "voreln.sud");
  EXPECT_EQ(std::string(g_library_dir), h + "/library");
  EXPECT_EQ(std::string(g_explorer_start_dir), h + "/puzzle");
  EXPECT_TRUE(std::filesystem::exists(home.file("puzzle/voreln.sud")));  // made from the template
  EXPECT_EQ(std::string(g_start_file), "puzzle-word");
  EXPECT_EQ(g_interface_level, 2);

  EXPECT_EQ(g_panel_font.GetPointSize(), 8);
  EXPECT_EQ(g_panel_font.GetStyle(), wxFONTSTYLE_NORMAL);
  EXPECT_EQ(g_panel_font.GetWeight(), wxFONTWEIGHT_NORMAL);
  EXPECT_FALSE(g_panel_font.GetUnderlined());
  EXPECT_TRUE(g_system_font.IsOk());
  EXPECT_EQ(g_face_colour, wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));

  // PNG, GIF and ICO (the library keeps its BMP handler by itself).
  std::set<std::string> handlers;
  for (auto* node = wxImage::GetHandlers().GetFirst(); node != nullptr; node = node->GetNext())
    handlers.insert(static_cast<wxImageHandler*>(node->GetData())->GetName().ToStdString());
  EXPECT_EQ(handlers, (std::set<std::string>{"Windows bitmap file", "PNG file", "GIF file", "Windows icon file"}));
  EXPECT_NE(dynamic_cast<wxHelpControllerHelpProvider*>(wxHelpProvider::Get()), nullptr);

  // The frame: hidden until the engine shows it, at the stored position (0, 0
  // in the default record), titled, the top window, with the focus keeper.
  ASSERT_NE(g_main_frame, nullptr);
  EXPECT_FALSE(g_main_frame->IsShown());
  EXPECT_EQ(g_main_frame->GetSize(), wxSize(920, 768));
  EXPECT_EQ(g_main_frame->GetTitle().ToStdString(), "VOREL Master  v1.31a Welcome/ - puzzle 1");
  EXPECT_EQ(wxTheApp->GetTopWindow(), g_main_frame);
  EXPECT_NE(dynamic_cast<SimFrameEvt2*>(g_main_frame->GetEventHandler()), nullptr);
  // The system's face colour, stored by OnInit as the frame colour.
  EXPECT_EQ(g_main_frame->GetBackgroundColour(), g_face_colour);
  // The bitmaps, the toolbar and the filter buttons; the frame's icon.
  EXPECT_EQ(g_bitmaps_loaded, 1);
  for (int i = 0; i < TOOLBAR_BUTTONS; i++) EXPECT_EQ(g_toolbar_buttons[i]->GetParent(), g_main_frame) << i;
  for (int k = 0; k < FILTER_BUTTONS; k++) EXPECT_EQ(g_filter_buttons[k]->GetParent(), g_main_panel) << k;
  EXPECT_TRUE(g_main_frame->GetIcon().IsOk());
  EXPECT_EQ(g_main_frame->GetIcon().GetWidth(), FRAME_ICON_SIDE);

  // The engine thread.
  EXPECT_NE(g_engine_thread, std::thread::native_handle_type{});
  EXPECT_NE(g_engine_thread_id, 0);
  EXPECT_NE(g_engine_thread_id, current_thread_id());
  EXPECT_EQ(g_engine_running, 1);
  EXPECT_EQ(in_engine_thread(), 0);

  ASSERT_TRUE(pump_until([] { return g_main_frame->IsShown(); }));
  EXPECT_EQ(g_main_frame->GetPosition(), wxPoint(0, 0));
  ASSERT_TRUE(guitest::wait_for_startup());
  EXPECT_NE(guitest::log_contents().find("Loading new puzzle file\n"), std::string::npos);
  EXPECT_EQ(count_of(guitest::log_contents(), "cmd=puzzle-word\n"), 1);
  EXPECT_EQ(guitest::log_contents().find("ignored-word"), std::string::npos);

  // On the screen: the top row left of the puzzle list in the frame colour
  // around the toolbar buttons (the toolbar's test looks at them).
  xtest::Capture shot;
  xtest::Rect top_row = guitest::screen_rect_of_client(g_main_frame);
  top_row.width = 400;
  top_row.height = top_row_height();
  const int face = g_face_colour.Red() << 16 | g_face_colour.Green() << 8 | g_face_colour.Blue();
  const bool coloured = pump_until(
      [&] {
        shot = guitest::capture(top_row);
        for (BmpBut* b : g_toolbar_buttons) {
          const wxRect r = b->GetRect();
          guitest::paint_over(shot, {r.x, r.y, r.width, r.height}, face);
        }
        return guitest::count_near(shot, face, 2) > shot.width * shot.height * 9 / 10;
      });
  EXPECT_TRUE(coloured) << "saved " << guitest::save_capture(shot, "frame");

  // The About box, driven for real.
  {
    guitest::BoxDriver ok("About Vorel Cube", WXK_RETURN);
    wxCommandEvent about(wxEVT_MENU, ID_ABOUT);
    g_main_frame->GetEventHandler()->ProcessEvent(about);
    EXPECT_GE(ok.presses(), 1);
  }
  ASSERT_EQ(guitest::message_boxes().seen.size(), 1u);
  const MessageBoxCall& box = guitest::message_boxes().seen[0];
  EXPECT_EQ(box.caption, "About Vorel Cube");
  EXPECT_EQ(box.text.rfind("VOREL Master Version 1.31a\n\n\n", 0), 0u) << box.text;
  EXPECT_GT(box.text.size(), std::string("VOREL Master Version 1.31a\n\n\n").size() + 20);

  // Engine thread control: unknown operations do nothing; 3 parks, 4 resumes.
  EXPECT_EQ(engine_thread_control(0), -1);
  EXPECT_EQ(engine_thread_control(5), -1);
  EXPECT_TRUE(platform::engine_thread_alive());
  // The park waits a limited time: it starts with no frame under way.
  ASSERT_TRUE(guitest::wait_engine_idle());
  ASSERT_EQ(engine_thread_control(3), 0);
  EXPECT_TRUE(platform::model_held());
  EXPECT_EQ(engine_thread_control(4), 0);
  EXPECT_FALSE(platform::model_held());

  // The thread helpers.
  log_thread_value("probe", 17);
  EXPECT_TRUE(pump_until([&] {
    return guitest::log_contents().find("probe[" + std::to_string(current_thread_id()) + "] = 17\n") !=
           std::string::npos;
  }));

  // Calls from another thread run on the GUI thread, in call order; the
  // title from the engine side too; an answer comes back to the caller.
  std::vector<int> order;
  bool all_on_gui = true;
  std::atomic<int> answer{0};
  std::thread caller([&] {
    for (int i = 0; i < 200; i++)
      run_on_gui([&order, &all_on_gui, i] {
        order.push_back(i);
        all_on_gui = all_on_gui && wxIsMainThread();
      });
    set_main_title("dir", "file", -1);
    answer = ask_gui<int>([&order] { return static_cast<int>(order.size()); }, -1);
  });
  // Joined before anything can return from the test (its jobs point at the
  // test's locals); an ask left unanswered gives up first.
  const bool answered = pump_until([&] { return answer.load() != 0; });
  if (!answered) gui_handover().cancel_waits();
  caller.join();
  ASSERT_TRUE(answered);
  EXPECT_EQ(answer.load(), 200);
  ASSERT_EQ(order.size(), 200u);
  for (int i = 0; i < 200; i++) EXPECT_EQ(order[i], i);
  EXPECT_TRUE(all_on_gui);
  EXPECT_EQ(g_main_frame->GetTitle().ToStdString(), "VOREL Master  v1.31a dir/file <in buffer>");
  set_main_title("dir", "file", 4);
  EXPECT_EQ(g_main_frame->GetTitle().ToStdString(), "VOREL Master  v1.31a dir/file - puzzle 5");

  // Images from another thread: the GUI paints the newest one. (A slot of
  // the test's own: the engine's frames go through the view image's slot.)
  static std::atomic<uint64_t> painted{0};
  static std::atomic<int> paints{0};
  static platform::ImageSlot slot;
  std::thread producer([] {
    std::vector<uint8_t> pixels(839 * 669 * 3);
    for (int n = 1; n <= 50; n++) {
      std::fill(pixels.begin(), pixels.end(), static_cast<uint8_t>(n));
      hand_over_image(slot, pixels.data(), pixels.size(), 839, 669, [] {
        platform::ImageSlot::Image img;
        if (slot.take(img) && img.pixels[0] == static_cast<uint8_t>(img.serial) && wxIsMainThread())
          painted = img.serial;
        paints++;
      });
    }
  });
  EXPECT_TRUE(pump_until([] { return painted.load() == 50; }));
  producer.join();  // (its hand-overs never wait for the GUI)
  EXPECT_LE(paints.load(), 50);

  // The park helper: an idle engine parks; a call made under the park runs
  // under it; an action waits for a frame's evaluation to end.
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    EXPECT_TRUE(platform::model_held());
    {
      EnginePark nested;
      EXPECT_TRUE(static_cast<bool>(nested));
    }
    EXPECT_TRUE(platform::model_held());
  }
  EXPECT_FALSE(platform::model_held());
  ASSERT_TRUE(guitest::wait_engine_idle());
  {
    // As while a frame evaluates its path (g_stop 0), an evaluation that
    // ends while the park waits for it, however slow the machine: the park's
    // clock stands still from its first look until its next, at which the
    // evaluation ends; then the clock runs again.
    static std::atomic<uint64_t> first_look{0};
    first_look = 0;
    g_stop = 0;
    platform::set_ms_source([]() -> uint64_t {
      const auto now = static_cast<uint64_t>(ms_since(Clock::time_point{}));
      if (g_stop != 0) return now;
      if (first_look == 0) return first_look = now;
      g_stop = 1;
      return first_look;
    });
    EnginePark park;
    platform::set_ms_source(nullptr);
    EXPECT_TRUE(static_cast<bool>(park));
    EXPECT_EQ(g_stop, 1);
  }

  // A long operation (the make-and-solve loop, whose maker has a target it
  // does not reach, so that its first pass lasts until the program ends): an
  // action is refused with the busy line, a query quietly.
  g_maker_options = 20;
  g_request = REQ_BATCH;
  // A pass of the loop that ends while the park waits leaves the engine idle
  // for a moment, and the park then gets through: try again.
  int busy_before = 0;
  bool refused = false;
  for (int attempt = 0; attempt < 5 && !refused; attempt++) {
    // A loaded machine can end the loop itself (a solve stopped at its limit).
    if (attempt > 0 && g_batch_mode == 0) g_request = REQ_BATCH;
    // The start-up load may still be under way and take the request with it:
    // ask again while neither the request nor the loop is there.
    ASSERT_TRUE(pump_until([] {
      if (g_batch_mode == 0 && g_request == 0) g_request = REQ_BATCH;
      return g_stop == 0 && g_batch_mode == 1;
    }));
    busy_before = count_of(guitest::log_contents(), ENGINE_BUSY_TEXT);
    EnginePark park;
    if (park) continue;
    refused = true;
    EnginePark query(EnginePark::kQuery);
    EXPECT_FALSE(static_cast<bool>(query));
  }
  EXPECT_TRUE(refused);
  EXPECT_TRUE(pump_until([&] { return count_of(guitest::log_contents(), ENGINE_BUSY_TEXT) == busy_before + 1; }));
  EXPECT_FALSE(platform::model_held());

  // The close box while the engine works: the maker has put a grid of its
  // own in place of the loaded one, so the question of unsaved changes comes;
  // answered OK, the engine stops within the close's wait (it has ended, not
  // been left behind), the preferences are written with the frame's position
  // while the frame is still there (a failure could still be said), then the
  // frame goes; the program's end writes them no more.
  g_defs.frame_x = 77;
  guitest::message_boxes().answers.push_back(wxID_OK);
  g_main_frame->Close();
  ASSERT_TRUE(pump_until([&] { return app.frame_gone(); }));
  ASSERT_EQ(guitest::message_boxes().seen.size(), 2u);  // the About box, then the question
  EXPECT_EQ(guitest::message_boxes().seen[1].caption, kExitCaption);
  EXPECT_FALSE(platform::engine_thread_alive());
  ASSERT_TRUE(std::filesystem::exists(home.file("vorel.dfs")));
  std::filesystem::last_write_time(home.file("vorel.dfs"), std::filesystem::file_time_type{});
  app.finish();
  EXPECT_EQ(std::filesystem::last_write_time(home.file("vorel.dfs")), std::filesystem::file_time_type{});
  const std::string dfs = guitest::read_file(home.file("vorel.dfs"));
  ASSERT_EQ(dfs.size(), static_cast<size_t>(DEFS_SIZE));
  EXPECT_EQ(dfs[752], 0);  // frame_x, stored by the close
  EXPECT_EQ(dfs[754], 0);
}

// Where the file system gives no lock, the run starts all the same, and its
// log says that a second start is not stopped there. The record of a file
// operation that another run still has going is not taken for one of an
// ended run: it stays, and what it notes stays, unnamed.
TEST(Startup, WhereTheHomeFolderGivesNoLockTheRunStartsAndItsLogSaysSo) {
  HomeCopy home;
  guitest::StderrCapture err;
  // The other run: a rewrite in progress, its scratch file noted.
  const std::string records = home.file(OPERATION_RECORDS_FOLDER), scratch = home.file("puzzle/.vorel-going.tmp");
  GoingRun other_run([&](const std::function<void()>& hold) {
    platform::set_operation_records(records);
    platform::OperationRecord record("rewrite", home.file("puzzle/voreln.sud"), std::string());
    std::FILE* f = std::fopen(scratch.c_str(), "w");
    if (f == nullptr) return;
    std::fclose(f);
    platform::note_entry(platform::LeftEntry::scratch, scratch);
    hold();
  });
  ASSERT_TRUE(other_run.holding());
  const std::vector<std::string> going = names_in(records);
  ASSERT_EQ(going.size(), 1u);

  platform::HomeLock::inject_lock_failure(ENOLCK);
  AppRun app(home.path());
  ASSERT_TRUE(app.start());
  ASSERT_TRUE(guitest::wait_for_startup());
  const std::string line = "No lock on " + home.file("vorel.lock") +
                           " (No locks available): a second start from this home folder is not stopped.\n";
  EXPECT_EQ(count_of(guitest::log_contents(), line), 1) << guitest::log_contents();
  EXPECT_EQ(count_of(guitest::log_contents(), "An earlier run ended"), 0) << guitest::log_contents();
  EXPECT_EQ(names_in(records), going);
  EXPECT_TRUE(std::filesystem::exists(scratch));
  ASSERT_TRUE(other_run.end());
  // The run holds nothing.
  platform::HomeLock other;
  EXPECT_EQ(other.take(home.path()), platform::HomeLock::State::kTaken);
}

// A run killed in the middle of a rewrite that its parent has not collected
// yet still has its number and start time: the next start takes it for
// ended, names the rewrite and removes its scratch file (the log says so).
TEST(Startup, AKilledRunNotYetCollectedIsAnEndedRun) {
  HomeCopy home;
  guitest::StderrCapture err;
  const std::string records = home.file(OPERATION_RECORDS_FOLDER), scratch = home.file("puzzle/.vorel-going.tmp");
  GoingRun other_run([&](const std::function<void()>& hold) {
    platform::set_operation_records(records);
    platform::OperationRecord record("rewrite", home.file("puzzle/voreln.sud"), std::string());
    std::FILE* f = std::fopen(scratch.c_str(), "w");
    if (f == nullptr) return;
    std::fclose(f);
    platform::note_entry(platform::LeftEntry::scratch, scratch);
    hold();
  });
  ASSERT_TRUE(other_run.holding());
  ASSERT_EQ(names_in(records).size(), 1u);
  ASSERT_TRUE(other_run.kill_uncollected());

  AppRun app(home.path());
  ASSERT_TRUE(app.start());
  ASSERT_TRUE(guitest::wait_for_startup());
  const std::string log = guitest::log_contents();
  EXPECT_NE(log.find("An earlier run ended during a rewrite of " + home.file("puzzle/voreln.sud") +
                     ". Removed, as the program's own and holding nothing that is not elsewhere: " + scratch),
            std::string::npos)
      << log;
  EXPECT_FALSE(std::filesystem::exists(scratch));
  EXPECT_TRUE(names_in(records).empty());
  ASSERT_TRUE(other_run.end());
}

// A link (or anything else the program never puts there) at the lock file's
// name: moved aside and kept, the log says so, and the run holds the lock.
// So is a link at the name of the records folder: no record is read or
// written where it leads.
TEST(Startup, ALinkAtTheLockFilesNameIsMovedAsideAndTheRunHoldsTheLock) {
  HomeCopy home;
  guitest::StderrCapture err;
  const std::string elsewhere = home.file("elsewhere.lock");
  std::filesystem::create_symlink(elsewhere, home.file("vorel.lock"));
  const std::string other_records = home.file("other-records");
  std::filesystem::create_directory(other_records);
  {
    std::FILE* f = std::fopen((other_records + "/op-abcdef.rec").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("vorel operation 2\nwhat rename\nsource /nowhere -\n", f);
    std::fclose(f);
  }
  std::filesystem::create_directory_symlink(other_records, home.file(OPERATION_RECORDS_FOLDER));
  AppRun app(home.path());
  ASSERT_TRUE(app.start());
  ASSERT_TRUE(guitest::wait_for_startup());
  std::string kept;
  for (const std::string& name : names_in(home.path()))
    if (name.rfind("vorel-kept-", 0) == 0) kept = home.file(name);
  ASSERT_FALSE(kept.empty());
  EXPECT_TRUE(std::filesystem::is_symlink(kept));
  EXPECT_EQ(std::filesystem::read_symlink(kept), elsewhere);
  EXPECT_FALSE(std::filesystem::exists(elsewhere));
  EXPECT_EQ(count_of(guitest::log_contents(), "Not the program's own file: " + home.file("vorel.lock") +
                                                  " (a link) kept as " + kept + "\n"),
            1)
      << guitest::log_contents();
  EXPECT_EQ(count_of(guitest::log_contents(), "No lock on"), 0) << guitest::log_contents();
  platform::HomeLock second;
  EXPECT_EQ(second.take(home.path()), platform::HomeLock::State::kHeld);
  // The records folder's link, kept; the record where it led, unread.
  std::string kept_records;
  for (const std::string& name : names_in(home.path()))
    if (name.rfind(std::string(OPERATION_RECORDS_FOLDER) + "-kept-", 0) == 0) kept_records = home.file(name);
  ASSERT_FALSE(kept_records.empty());
  EXPECT_TRUE(std::filesystem::is_symlink(kept_records));
  EXPECT_EQ(count_of(guitest::log_contents(), "Not the program's own file: " + home.file(OPERATION_RECORDS_FOLDER) +
                                                  " (a link) kept as " + kept_records + "\n"),
            1)
      << guitest::log_contents();
  EXPECT_TRUE(std::filesystem::exists(other_records + "/op-abcdef.rec"));
  EXPECT_EQ(count_of(guitest::log_contents(), "An earlier run ended"), 0) << guitest::log_contents();
}

// A start killed while it made the default puzzle file from the template
// leaves the copy's scratch file with the copy's record: the next start
// removes the scratch file, which holds nothing yet (it ended before its
// first write), says so, and makes the file afresh (its own copy's record is
// not taken for the killed start's).
TEST(Startup, ATemplateCopyThatAKillEndedIsRemovedAndNamedByTheNextStart) {
  HomeCopy home;
  guitest::StderrCapture err;
  ASSERT_FALSE(std::filesystem::exists(home.file("puzzle/voreln.sud")));
  constexpr int kEnded = 71;
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t killed = ::fork();
  if (killed == 0) {
    // Ended before the copy's first write.
    platform::end_process_before_call(0, kEnded, platform::kWrites);
    AppRun app(home.path());
    app.start();
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(killed, &status, 0), killed);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kEnded) << status;
  ASSERT_FALSE(std::filesystem::exists(home.file("puzzle/voreln.sud")));
  std::string scratch;
  for (const std::string& name : names_in(home.file("puzzle")))
    if (name.rfind("___temp.", 0) == 0) scratch = home.file("puzzle/" + name);
  ASSERT_FALSE(scratch.empty()) << "the killed start's scratch file";

  AppRun app(home.path());
  ASSERT_TRUE(app.start());
  ASSERT_TRUE(guitest::wait_for_startup());
  const std::string log = guitest::log_contents();
  const size_t line = log.find("An earlier run ended during");
  ASSERT_NE(line, std::string::npos) << log;
  const std::string file = home.file("puzzle/voreln.sud");
  EXPECT_NE(log.find("Removed, as the program's own and holding nothing that is not elsewhere: " + scratch +
                         " (an empty scratch file it had just made, holding nothing, so the command that wrote it "
                         "changed nothing: no file stands at " +
                         file + ").\n",
                     line),
            std::string::npos)
      << log;
  EXPECT_FALSE(std::filesystem::exists(scratch));
  EXPECT_TRUE(std::filesystem::exists(home.file("puzzle/voreln.sud")));
  std::vector<std::string> puzzles = names_in(home.file("puzzle"));
  EXPECT_EQ(puzzles, (std::vector<std::string>{"__vnew__.su_", "voreln.sud"}));
  EXPECT_TRUE(names_in(home.file(OPERATION_RECORDS_FOLDER)).empty());
}

// A records folder that cannot be looked at for another reason than its
// absence (here a path too long for the system) is said in the log, with
// the reason, and no records are kept: never is it passed over as missing.
TEST(Startup, ARecordsFolderThatCannotBeLookedAtIsSaidAndNoRecordsAreKept) {
  HomeCopy home;
  guitest::StderrCapture err;
  AppRun app(home.path());
  ASSERT_TRUE(app.start());
  ASSERT_TRUE(guitest::wait_for_startup());
  auto park = guitest::park_for_test();
  ASSERT_TRUE(park);
  const std::string far = "/tmp/" + std::string(4100, 'h');
  keep_operation_records(far, true);
  EXPECT_EQ(platform::operation_records(), "");
  note_interrupted_operations(far);
  const std::string line = "Can't use " + far + "/" + OPERATION_RECORDS_FOLDER +
                           ", the folder of the records of file operations: " + platform::error_text(ENAMETOOLONG) +
                           ": no records of file operations are kept\n";
  EXPECT_EQ(count_of(guitest::log_contents(), line), 1) << guitest::log_contents().substr(0, 400);
  keep_operation_records(home.path(), true);
  EXPECT_EQ(platform::operation_records(), home.file(OPERATION_RECORDS_FOLDER));
}

// Exit killed just before the new preference file took its name: it stands
// whole under its scratch name, and the next start puts it in place before
// it reads the preferences, and says so: the session's preferences are the
// ones it starts with.
TEST(Startup, ThePreferencesOfAnExitKilledBeforeTheirRenameAreTheOnesTheNextStartReads) {
  HomeCopy home;
  guitest::StderrCapture err;
  constexpr int kEnded = 71;
  constexpr int kColour = 0x0a0b0c;
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t killed = ::fork();
  if (killed == 0) {
    AppRun app(home.path());
    if (!app.start() || !guitest::wait_for_startup()) ::_exit(1);
    auto park = guitest::park_for_test();
    if (!park) ::_exit(1);
    g_board_colour = kColour;  // a preference of this session
    // Ended before its first rename: the one of vorel.dfs.
    platform::end_process_before_call(0, kEnded, platform::kMovesAndRemovals);
    save_defs();
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(killed, &status, 0), killed);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kEnded) << status;
  std::string scratch;
  for (const std::string& name : names_in(home.path()))
    if (name.rfind("vorel.dfs.", 0) == 0) scratch = home.file(name);
  ASSERT_FALSE(scratch.empty()) << "the killed Exit's new preference file";

  AppRun app(home.path());
  ASSERT_TRUE(app.start());
  ASSERT_TRUE(guitest::wait_for_startup());
  const std::string log = guitest::log_contents();
  const std::string file = home.file("vorel.dfs");
  EXPECT_NE(log.find("An earlier run ended during a rewrite of " + file +
                     ". Put in its place, as the command that wrote it meant: " + scratch + " (the new " + file +
                     ", written whole; " + file +
                     " still held what it held as the rewrite read it, and holds the new file now).\n"),
            std::string::npos)
      << log;
  const int colour = g_board_colour;
  EXPECT_EQ(colour, kColour);
  EXPECT_FALSE(std::filesystem::exists(scratch));
  EXPECT_TRUE(names_in(home.file(OPERATION_RECORDS_FOLDER)).empty());
}

}  // namespace
