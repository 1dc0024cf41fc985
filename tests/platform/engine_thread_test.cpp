#include "platform/engine_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/model_lock.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/engine_waits.h"

namespace {

using Clock = std::chrono::steady_clock;

long long ms_since(Clock::time_point t0) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
}

std::atomic<int> g_turns{0};
std::atomic<bool> g_saw_engine_mark{false};
std::atomic<bool> g_saw_lock{false};
std::atomic<bool> g_hold_busy{false};
std::atomic<bool> g_ignore_quit{false};

// An engine body of the usual shape: it works holding the lock and sleeps
// (releasing it) between turns until the quit flag rises.
void idle_body() {
  g_saw_engine_mark = platform::on_engine_thread();
  g_saw_lock = platform::model_held();
  while (!platform::engine_quit_requested() || g_ignore_quit.load()) {
    g_turns++;
    while (g_hold_busy.load()) {
    }  // a long operation: no release point
    engine_sleep(5);
  }
}

void quick_body() {}

// A test that stops half-way lets a held engine go before the thread is
// ended: the body leaves once it sees the quit flag.
class EngineThread : public EngineTest {
 protected:
  void TearDown() override {
    g_hold_busy = false;
    g_ignore_quit = false;
  }
};

TEST_F(EngineThread, StartGivesAHeadStartAndTheBodyRunsAsEngineHoldingTheLock) {
  g_turns = 0;
  g_saw_engine_mark = false;
  g_saw_lock = false;
  auto t0 = Clock::now();
  ASSERT_TRUE(platform::start_engine_thread(idle_body, 300));
  EXPECT_GE(ms_since(t0), 290);
  EXPECT_TRUE(platform::engine_thread_alive());
  // What the body saw as it began (a busy machine may begin it late).
  ASSERT_TRUE(wait_until([] { return g_turns.load() > 0; }));
  EXPECT_TRUE(g_saw_engine_mark.load());
  EXPECT_TRUE(g_saw_lock.load());
  EXPECT_FALSE(platform::on_engine_thread());
  EXPECT_FALSE(platform::start_engine_thread(idle_body, 0));  // one at a time

  // The close returns once the thread has left, not at the end of its wait.
  t0 = Clock::now();
  EXPECT_TRUE(platform::close_engine_thread(TEST_WAIT_MS));
  EXPECT_LT(ms_since(t0), TEST_WAIT_MS / 2);
  EXPECT_FALSE(platform::engine_thread_alive());
  // The flag was the joined thread's; engine code run now is not told to quit.
  EXPECT_FALSE(platform::engine_quit_requested());
  EXPECT_TRUE(platform::close_engine_thread(0));  // nothing left to close
  EXPECT_FALSE(platform::engine_quit_requested());
}

TEST_F(EngineThread, HeadStartEndsWhenTheThreadEnds) {
  auto t0 = Clock::now();
  ASSERT_TRUE(platform::start_engine_thread(quick_body, TEST_WAIT_MS));
  EXPECT_LT(ms_since(t0), TEST_WAIT_MS / 2);
  EXPECT_FALSE(platform::engine_thread_alive());
  // Its body has returned: the close joins it without waiting.
  EXPECT_TRUE(platform::close_engine_thread(0));
  // After a close a new thread can start.
  ASSERT_TRUE(platform::start_engine_thread(quick_body, TEST_WAIT_MS));
  EXPECT_TRUE(platform::close_engine_thread(0));
}

TEST_F(EngineThread, ParkedEngineStandsStillUntilResumed) {
  g_turns = 0;
  ASSERT_TRUE(platform::start_engine_thread(idle_body, 0));
  ASSERT_TRUE(wait_until([] { return g_turns.load() > 2; }));
  ASSERT_TRUE(platform::park_engine_thread(TEST_WAIT_MS));
  EXPECT_TRUE(platform::model_held());
  int turns = g_turns.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(g_turns.load(), turns);  // stuck at its release point
  platform::resume_engine_thread();
  EXPECT_FALSE(platform::model_held());
  EXPECT_TRUE(wait_until([&] { return g_turns.load() > turns; }));
  EXPECT_TRUE(platform::close_engine_thread(TEST_WAIT_MS));
}

TEST_F(EngineThread, ParkIsRefusedWhileTheEngineKeepsTheLock) {
  g_turns = 0;
  g_hold_busy = true;
  ASSERT_TRUE(platform::start_engine_thread(idle_body, 0));
  ASSERT_TRUE(wait_until([] { return g_turns.load() > 0; }));
  auto t0 = Clock::now();
  EXPECT_FALSE(platform::park_engine_thread(50));
  EXPECT_GE(ms_since(t0), 45);
  EXPECT_FALSE(platform::model_held());
  g_hold_busy = false;
  EXPECT_TRUE(platform::park_engine_thread(TEST_WAIT_MS));
  platform::resume_engine_thread();
  EXPECT_TRUE(platform::close_engine_thread(TEST_WAIT_MS));
}

TEST_F(EngineThread, CloseGivesUpOnAnEngineThatDoesNotLeave) {
  g_ignore_quit = true;
  ASSERT_TRUE(platform::start_engine_thread(idle_body, 0));
  // The close gives up at the end of its wait (a bound far above it: a busy
  // machine may wake this thread late).
  auto t0 = Clock::now();
  EXPECT_FALSE(platform::close_engine_thread(100));
  EXPECT_GE(ms_since(t0), 95);
  EXPECT_LT(ms_since(t0), TEST_WAIT_MS / 2);
  EXPECT_TRUE(platform::engine_thread_alive());  // let go, still working
  EXPECT_FALSE(platform::start_engine_thread(quick_body, 0));
  EXPECT_TRUE(platform::engine_quit_requested());  // still meant for it
  g_ignore_quit = false;
  EXPECT_TRUE(platform::close_engine_thread(TEST_WAIT_MS));
  EXPECT_FALSE(platform::engine_thread_alive());
  EXPECT_FALSE(platform::engine_quit_requested());
}

}  // namespace
