// The make-and-solve loop of REQ_BATCH on the engine thread, driven through
// the protocol words the way the GUI drives it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "engine/gui_api.h"
#include "engine/logic/maker.h"
#include "engine/logic/step_history.h"
#include "engine/model/defs.h"
#include "engine/model/grid.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/view/engine_main.h"
#include "engine/view/view_loop.h"
#include "platform/clock.h"
#include "platform/engine_thread.h"
#include "support/gui_recorder.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/maker_support.h"
#include "tests/engine/solver_support.h"
#include "tests/support/engine_waits.h"

namespace {

const char* kPuzzle = "530070000600195000098000060800060003400803001700020006060000280000419005000080079";

std::atomic<uint64_t> g_fake_ms{1000};
uint64_t fake_ms() { return g_fake_ms += 10; }

int count_calls(const std::string& call) {
  const GuiRecorder r = gui_record_snapshot();
  return static_cast<int>(std::count(r.calls.begin(), r.calls.end(), call));
}
// Every rebuild ends with sync_menus(1); every batch pass with
// solver_window_ready().
int rebuilds() { return count_calls("sync_menus(1)"); }
int passes() { return count_calls("solver_window_ready()"); }

// The engine thread started on a puzzle in the cube, idle in its view loop.
class BatchLoop : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    platform::set_ms_source(fake_ms);  // no 400 real ms of calibration
    // A time-stamp counter that stands still: the calibration starts its
    // stopwatch at 0, and every run of the maker takes the seed set here.
    maker_test::g_tsc_reading = 0;
    platform::set_tsc_source(maker_test::fixed_tsc);
    ASSERT_TRUE(solver::load_default_defs());
    g_solver_method_options = g_defs.method_options[0];
    g_maker_options = 0;
    for (int i = 0; i < 81; i++) SUD[i / 9][i % 9] = static_cast<uint8_t>(kPuzzle[i] - '0');
    digits_to_cube();
    g_puzzle_count = 0;  // "Restore puzzle no.": the cube stays
    g_puzzle_index = 0;
    g_stop = 0;
    ASSERT_EQ(start_engine(0), 0);
    ASSERT_TRUE(wait_until([] { return rebuilds() >= 1; }));
    ASSERT_TRUE(wait_until([] { return g_stop == 1; }));
    maker_test::seed_maker(101);
  }
  void TearDown() override {
    platform::resume_engine_thread();  // a hold that a failed assertion left
    EXPECT_TRUE(close_engine(TEST_WAIT_MS));
    platform::set_ms_source(nullptr);
  }
  // Stores the batch request while the engine idles in its view loop.
  static void start_batch() {
    ASSERT_TRUE(park_engine_idle());
    g_request = REQ_BATCH;
    resume_engine();
    ASSERT_TRUE(wait_until([] { return g_batch_mode != 0; }));
  }
};

TEST_F(BatchLoop, AClearedBatchModeEndsTheLoopAfterThePassAndTheEngineServesRequestsAgain) {
  start_batch();
  ASSERT_TRUE(wait_until([] { return passes() >= 2; }));
  const int rebuilt = rebuilds();
  const int before = passes();
  g_batch_mode = 0;  // "Make a New Puzzle" while the loop runs
  // The loop ends after the pass that runs now (or the next one, when the
  // word was cleared in the instant the pass reads it), answering a rebuild.
  ASSERT_TRUE(wait_until([&] { return rebuilds() > rebuilt; }));
  EXPECT_LE(passes() - before, 2);
  EXPECT_TRUE(wait_until([] { return g_stop == 1; }));
  EXPECT_EQ(g_batch_mode, 0);

  // The grid is the puzzle the last pass made (and its solve left as it
  // was).
  ASSERT_TRUE(park_engine_idle());
  const maker_test::Digits puzzle = maker_test::clues_of_cube();
  EXPECT_EQ(maker_test::plain_count(puzzle), 1);
  EXPECT_EQ(maker_test::clue_count(puzzle), g_nasa);
  EXPECT_LE(g_nasa, MAKER_CLUE_LIMIT + 1);
  resume_engine();

  // Back in the view loop, which serves requests again.
  const int served = rebuilds();
  ASSERT_TRUE(park_engine_idle());
  g_request = REQ_REBUILD;
  resume_engine();
  EXPECT_TRUE(wait_until([&] { return rebuilds() > served; }));
  EXPECT_EQ(g_request, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(g_batch_mode, 0);
}

// The close ends the loop within the pass that runs: its stop ends the pass
// early, and no pass begins after it. The maker is given a target it never
// reaches, so that the pass ends only when something stops it: the close
// returns (the engine thread ended) with no pass reported, the maker's solve
// never begun.
TEST_F(BatchLoop, TheQuitFlagEndsTheLoopAtOnce) {
  g_maker_options = 20;  // a target the maker does not reach: it runs until stopped
  start_batch();
  // The first pass's maker is at work.
  ASSERT_TRUE(wait_until([] { return g_stop == 0; }));
  ASSERT_EQ(passes(), 0);
  EXPECT_TRUE(close_engine(TEST_WAIT_MS));
  EXPECT_EQ(g_engine_running, 0);
  EXPECT_EQ(passes(), 0);
  EXPECT_EQ(g_batch_mode, 0);
  EXPECT_EQ(g_stop, 1);
}

TEST_F(BatchLoop, TheEngineCanBeParkedBetweenPassesWhileTheLoopRuns) {
  start_batch();
  // A park meets either a pass (refused: g_stop is 0) or the pause between
  // two passes, where it gets through.
  ASSERT_TRUE(wait_until([] { return park_engine(ENGINE_PARK_WAIT_MS); }));
  EXPECT_EQ(g_stop, 1);
  EXPECT_EQ(g_batch_mode, 1);
  const int held = passes();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(passes(), held);  // the loop waits while the GUI holds the engine
  resume_engine();
  // And goes on afterwards.
  EXPECT_TRUE(wait_until([&] { return passes() > held + 1; }));
  EXPECT_EQ(g_batch_mode, 1);
}

TEST_F(BatchLoop, AStopWhileTheMakerRunsEndsTheLoopAfterThatPass) {
  g_maker_options = 20;  // a target the maker does not reach: it runs until stopped
  start_batch();
  // The first pass's maker is at work.
  ASSERT_TRUE(wait_until([] { return g_stop == 0; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(g_stop, 0);
  EXPECT_EQ(passes(), 0);
  const int rebuilt = rebuilds();
  g_stop = 1;  // "*Stop", or the maker button
  // The pass goes on with the solve of the best puzzle; then the loop ends.
  ASSERT_TRUE(wait_until([&] { return rebuilds() > rebuilt; }));
  EXPECT_EQ(passes(), 1);
  EXPECT_EQ(g_batch_mode, 0);
  EXPECT_TRUE(wait_until([] { return g_stop == 1; }));
}

// A stop control pressed while the loop stands between two passes sees no
// operation run (g_stop is 1 there): only its request is raised. The loop
// ends on it before it makes another puzzle.
TEST_F(BatchLoop, AStopAskedForBetweenTwoPassesEndsTheLoopBeforeTheNextPass) {
  ASSERT_TRUE(park_engine_idle());
  post_user_request(REQ_BATCH);
  resume_engine();
  ASSERT_TRUE(wait_until([] { return g_batch_mode != 0; }));
  ASSERT_TRUE(wait_until([] { return park_engine(ENGINE_PARK_WAIT_MS); }));
  ASSERT_EQ(g_batch_mode, 1);
  EXPECT_FALSE(request_stop());  // between passes: nothing runs
  EXPECT_TRUE(user_operation_asked());
  const int held = passes();
  const int rebuilt = rebuilds();
  resume_engine();
  ASSERT_TRUE(wait_until([&] { return rebuilds() > rebuilt; }));
  EXPECT_EQ(passes(), held);
  EXPECT_EQ(g_batch_mode, 0);
  // The frame after the rebuild evaluates its path with g_stop 0 for a
  // moment (where the grid the loop left is not solved): the word is waited
  // for, not read once.
  EXPECT_TRUE(wait_until([] { return g_stop == 1; }));
}

TEST_F(BatchLoop, WithTheSolverWindowOpenAShortSolutionWithOneLargeStepGoesToTheDumpFile) {
  char tmpl[] = "/tmp/vorel-batch-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::filesystem::path home = tmpl;
  ASSERT_TRUE(park_engine_idle());
  std::snprintf(g_home_dir, sizeof g_home_dir, "%s", tmpl);
  close_dump_files();
  g_solver_window_open = 1;
  // The puzzle of this seed and target solves in four steps, one of them
  // with more than two truths.
  g_maker_options = 3;
  maker_test::seed_maker(46);
  resume_engine();
  start_batch();
  ASSERT_TRUE(wait_until([] { return gui_record_snapshot().count_logged("Special!\n") >= 1; }));
  g_batch_mode = 0;
  ASSERT_TRUE(wait_until([] { return g_batch_mode == 0 && g_stop == 1; }));
  ASSERT_TRUE(park_engine_idle());
  close_dump_files();
  g_solver_window_open = 0;
  g_home_dir[0] = 0;
  resume_engine();

  std::ifstream in(home / "vdump.txt", std::ios::binary);
  const std::string dump(std::istreambuf_iterator<char>(in), {});
  std::filesystem::remove_all(home);
  ASSERT_GE(dump.size(), 83u * 2);
  // The made puzzle, once with '+' and once with '*'.
  const std::string line = dump.substr(0, 81);
  EXPECT_EQ(dump.substr(0, 83), line + "+\n");
  EXPECT_EQ(dump.substr(83, 83), line + "*\n");
  const maker_test::Digits puzzle = maker_test::digits_of(line);
  EXPECT_EQ(maker_test::plain_count(puzzle), 1);
  EXPECT_LE(maker_test::clue_count(puzzle), MAKER_CLUE_LIMIT + 1);
  const GuiRecorder r = gui_record_snapshot();
  EXPECT_GE(r.count_logged("Save 6B\n"), 2);
}

}  // namespace
