/*
 * Checks the platform layer by what callers can observe: who holds the model lock, what the clocks
 * read, how resident memory moves, and how paths are put together. Each group names its suite
 * through an alias of EngineTest, so all run on the same fixture under separate suite names. The
 * lock tests need a second thread to ask for the lock, and the tests that take it hand it back
 * before they end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/clock.h"
#include "platform/memory.h"
#include "platform/model_lock.h"
#include "platform/paths.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/engine_waits.h"

namespace {

using ModelLock = EngineTest;

// The phase counter drives the handshake: 1 means the engine holds the lock and spins, 2 lets it
// start sleeping, 3 ends its loop.
TEST_F(ModelLock, TryLockFailsWhileTheEngineWorksAndSucceedsWhileItSleeps) {
  std::atomic<int> phase{0};
  std::atomic<bool> got{false};
  std::atomic<bool> held_after_sleeps{true};
  std::thread engine([&] {
    platform::set_engine_thread(true);
    platform::model_lock();
    phase = 1;
    while (phase.load() == 1) {
    }  // busy: holds the lock
    // Sleeps, each releasing the lock, until the other thread has had it
    // (or has given up).
    while (!got.load() && phase.load() == 2) {
      engine_sleep(5);
      // One sleep that returns without the lock makes this false for good, so later good rounds
      // cannot hide it.
      held_after_sleeps = held_after_sleeps && platform::model_held();
    }
    platform::model_unlock();
    platform::set_engine_thread(false);
  });
  while (phase.load() != 1) std::this_thread::yield();
  EXPECT_FALSE(platform::model_try_lock());
  phase = 2;
  EXPECT_TRUE(wait_until([&] {
    // The guard lives only for this one poll; the lock must be free again for the engine's sleep
    // to retake it and the join to finish.
    platform::ModelTryLock lock;
    return static_cast<bool>(lock);
  }));
  // Set even when the wait timed out, so the engine leaves its loop and can be joined.
  got = true;
  phase = 3;
  engine.join();
  EXPECT_TRUE(held_after_sleeps);
}

TEST_F(ModelLock, SleepOutsideTheEngineThreadKeepsTheLock) {
  platform::model_lock();
  engine_sleep(1);
  EXPECT_TRUE(platform::model_held());
  // Starts true, so the check passes only if the thread ran and was refused.
  std::atomic<bool> other_got{true};
  std::thread t([&] { other_got = platform::model_try_lock(); });
  t.join();
  EXPECT_FALSE(other_got);
  platform::model_unlock();
}

TEST_F(ModelLock, WithModelReleasedLetsOthersInAndRelocks) {
  platform::model_lock();
  bool inner_other = false;
  platform::with_model_released([&] {
    std::thread t([&] {
      inner_other = platform::model_try_lock();
      // Given back on the thread that took it, before the outer thread locks again.
      if (inner_other) platform::model_unlock();
    });
    t.join();
  });
  EXPECT_TRUE(inner_other);
  EXPECT_TRUE(platform::model_held());
  platform::model_unlock();
}

uint64_t fake_tsc() { return 123456789; }
uint64_t fake_ms() { return 42; }

using Clock = EngineTest;

TEST_F(Clock, SourcesCanBeInjectedAndRestored) {
  uint64_t a = platform::now_ms();
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_GE(platform::now_ms(), a + 4);
  platform::set_tsc_source(fake_tsc);
  platform::set_ms_source(fake_ms);
  EXPECT_EQ(platform::read_tsc(), 123456789u);
  EXPECT_EQ(platform::now_ms(), 42u);
  // Null brings the default source back.
  platform::set_tsc_source(nullptr);
  platform::set_ms_source(nullptr);
  EXPECT_NE(platform::read_tsc(), 123456789u);
  EXPECT_NE(platform::now_ms(), 42u);
}

using Memory = EngineTest;

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizerAllocator = true;  // keeps freed blocks for a while
#else
constexpr bool kSanitizerAllocator = false;
#endif

// The resident size counts the pages written, and no longer those given back.
TEST_F(Memory, ResidentSizeFollowsTheMemoryWritten) {
  constexpr size_t kBlock = size_t(64) << 20;  // mapped apart by the allocator
  const size_t before = platform::resident_bytes();
  ASSERT_GT(before, 0u);
  char* block = static_cast<char*>(std::malloc(kBlock));
  ASSERT_NE(block, nullptr);
  // Writing makes the pages resident; 48 of the 64 MiB must show up, which leaves room for other
  // changes in the process.
  std::memset(block, 1, kBlock);
  const size_t written = platform::resident_bytes();
  EXPECT_GT(written, before + kBlock * 3 / 4);
  EXPECT_EQ(block[kBlock - 1], 1);
  std::free(block);
  platform::return_free_memory();
  if (!kSanitizerAllocator) {
    EXPECT_LT(platform::resident_bytes(), written - kBlock * 3 / 4);
  }
}

using Paths = EngineTest;

// Joining leaves one slash at the seam, and an empty side adds none.
TEST_F(Paths, JoinAndSplit) {
  struct Case {
    const char *a, *b, *joined;
  } cases[] = {
      {"/home/v", "puzzle", "/home/v/puzzle"},
      {"/home/v/", "/puzzle/voreln.sud", "/home/v/puzzle/voreln.sud"},
      {"", "x", "x"},
      {"dir", "", "dir"},
      {"/", "x", "/x"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::join_path(c.a, c.b), c.joined);
  EXPECT_EQ(platform::dir_name("/a/b/c.sud"), "/a/b");
  EXPECT_EQ(platform::dir_name("c.sud"), ".");
  EXPECT_EQ(platform::dir_name("/c"), "/");
  EXPECT_FALSE(platform::executable_dir().empty());
}

}  // namespace
