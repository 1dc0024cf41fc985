// The make-and-solve loop of REQ_BATCH on the engine thread, driven through
// the protocol words the way the GUI drives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "engine/gui_api.h"
#include "engine/model/defs.h"
#include "engine/model/grid.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/view/engine_main.h"
#include "engine/view/view_loop.h"
#include "platform/clock.h"
#include "platform/engine_thread.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/solver_support.h"
#include "tests/support/engine_waits.h"
#include "tests/support/gui_recorder.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* kPuzzle = "530070000600195000098000060800060003400803001700020006060000280000419005000080079";

std::atomic<uint64_t> g_fake_ms{1000};
uint64_t fake_ms() { return g_fake_ms += 10; }

template <class Pred>
bool wait_until(Pred pred, int ms = 20000) {
  const auto t0 = Clock::now();
  while (!pred()) {
    if (Clock::now() - t0 > std::chrono::milliseconds(ms)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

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
    ASSERT_TRUE(solver::load_default_defs());
    for (int i = 0; i < 81; i++) SUD[i / 9][i % 9] = static_cast<uint8_t>(kPuzzle[i] - '0');
    digits_to_cube();
    g_puzzle_count = 0;  // "Restore puzzle no.": the cube stays
    g_puzzle_index = 0;
    g_stop = 0;
    ASSERT_EQ(start_engine(0), 0);
    ASSERT_TRUE(wait_until([] { return rebuilds() >= 1; }));
    ASSERT_TRUE(wait_until([] { return g_stop == 1; }));
  }
  void TearDown() override {
    EXPECT_TRUE(close_engine(ENGINE_CLOSE_WAIT_MS));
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

TEST_F(BatchLoop, TheQuitFlagEndsTheLoopAtOnce) {
  start_batch();
  ASSERT_TRUE(wait_until([] { return passes() >= 1; }));
  const auto t0 = Clock::now();
  EXPECT_TRUE(close_engine(ENGINE_CLOSE_WAIT_MS));
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count(), 1500);
  EXPECT_EQ(g_engine_running, 0);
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

}  // namespace
