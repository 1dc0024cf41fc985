#include "platform/gui_handover.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine_thread.h"
#include "platform/model_lock.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/engine_waits.h"

namespace {

using Clock = std::chrono::steady_clock;

using HandOver = EngineTest;
using ImageSlot = EngineTest;

// Drains on the calling (owner) thread until pred holds or ms pass.
template <class Pred>
bool drain_until(platform::HandOver& h, Pred pred, int ms = TEST_WAIT_MS) {
  const auto t0 = Clock::now();
  while (!pred()) {
    h.drain();
    if (Clock::now() - t0 > std::chrono::milliseconds(ms)) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

TEST_F(HandOver, CallsFromAnotherThreadRunOnTheOwnerInCallOrder) {
  platform::HandOver h;
  std::atomic<int> wakes_seen{0};
  h.attach([&] { wakes_seen++; });
  std::vector<int> order;  // touched on the owner thread only
  std::vector<int> answers;
  std::atomic<bool> done{false};

  std::thread producer([&] {
    EXPECT_FALSE(h.on_owner_thread());
    for (int i = 0; i < 2000; i++) {
      if (i % 250 == 0) {
        // A call that waits: it runs after everything queued before it.
        answers.push_back(h.ask<int>([&order, i] {
          order.push_back(i);
          return static_cast<int>(order.size());
        }, -1));
      } else {
        h.run([&order, i] { order.push_back(i); });
      }
    }
    done = true;
  });
  const bool drained = drain_until(h, [&] { return done.load(); });
  if (!drained) h.cancel_waits();  // the producer's ask gives up: it can end
  producer.join();
  ASSERT_TRUE(drained);
  h.drain();

  ASSERT_EQ(order.size(), 2000u);
  for (int i = 0; i < 2000; i++) ASSERT_EQ(order[i], i);
  ASSERT_EQ(answers.size(), 8u);
  for (int k = 0; k < 8; k++) EXPECT_EQ(answers[k], k * 250 + 1);
  EXPECT_EQ(wakes_seen.load(), static_cast<int>(h.wakes()));

  // On the owner a call acts at once, ahead of nothing queued.
  int direct = 0;
  h.run([&] { direct = 1; });
  EXPECT_EQ(direct, 1);
  EXPECT_EQ(h.ask<int>([] { return 7; }, -1), 7);
  EXPECT_EQ(h.queued(), 0u);
}

// A title handed over by the engine and then set by a handler of the owner's
// own: the handler's comes last, so the newer state is the one that stays.
// A job the queue runs keeps the jobs queued behind it behind it, even when
// it calls run itself.
TEST_F(HandOver, TheOwnersOwnCallComesAfterWhatWasQueuedBeforeIt) {
  platform::HandOver h;
  h.attach([] {});
  std::vector<std::string> shown;  // touched on the owner thread only
  std::thread([&] {
    h.run([&] { shown.push_back("older"); });
    h.run([&] { shown.push_back("old"); });
  }).join();
  ASSERT_EQ(h.queued(), 2u);
  h.run([&] { shown.push_back("new"); });
  EXPECT_EQ(shown, (std::vector<std::string>{"older", "old", "new"}));
  EXPECT_EQ(h.queued(), 0u);
  EXPECT_EQ(h.ask<int>([&] { return static_cast<int>(shown.size()); }, -1), 3);

  shown.clear();
  std::thread([&] {
    h.run([&] {
      shown.push_back("first begins");
      h.run([&] { shown.push_back("first's own step"); });
      shown.push_back("first ends");
    });
    h.run([&] { shown.push_back("second"); });
  }).join();
  EXPECT_EQ(h.drain(), 2);
  EXPECT_EQ(shown, (std::vector<std::string>{"first begins", "first's own step", "first ends",
                                             "second"}));
}

TEST_F(HandOver, AFloodOfCallsCostsOneWakeUpPerDrain) {
  platform::HandOver h;
  std::atomic<int> wakes{0};
  h.attach([&] { wakes++; });
  int ran = 0;
  std::thread producer([&] {
    for (int i = 0; i < 10000; i++) h.run([&ran] { ran++; });
  });
  producer.join();
  EXPECT_EQ(wakes.load(), 1);
  EXPECT_EQ(h.queued(), 10000u);
  EXPECT_EQ(h.drain(), 10000);
  EXPECT_EQ(ran, 10000);
  EXPECT_EQ(wakes.load(), 1);

  // A drain runs only what was queued when it began; a call queued by a job
  // wakes the owner once more and waits for the next drain.
  std::thread([&] {
    h.run([&] {
      ran++;
      std::thread([&] { h.run([&ran] { ran += 100; }); }).join();
    });
  }).join();
  EXPECT_EQ(wakes.load(), 2);
  EXPECT_EQ(h.drain(), 1);
  EXPECT_EQ(ran, 10001);
  EXPECT_EQ(wakes.load(), 3);
  EXPECT_EQ(h.drain(), 1);
  EXPECT_EQ(ran, 10101);
  EXPECT_EQ(h.drain(), 0);
}

TEST_F(HandOver, AWaitingCallGetsItsAnswerOrIsCancelled) {
  platform::HandOver h;
  h.attach([] {});

  // Answered: the caller waits for the owner's drain.
  std::atomic<int> got{0};
  std::thread asker([&] { got = h.ask<int>([] { return 42; }, -1); });
  const bool answered = drain_until(h, [&] { return got.load() != 0; });
  if (!answered) h.cancel_waits();  // the ask gives up: the asker can end
  asker.join();
  ASSERT_TRUE(answered);
  EXPECT_EQ(got.load(), 42);

  // Cancelled: the caller gives up with the cancel answer, and the job it
  // left behind does not run when the owner drains later.
  std::atomic<bool> job_ran{false};
  std::thread waiting([&] { got = h.ask<int>([&] { job_ran = true; return 1; }, -5); });
  const bool asked = wait_until([&] { return h.waiting() != 0; });
  EXPECT_EQ(h.waiting(), 1u);
  h.cancel_waits();
  waiting.join();
  ASSERT_TRUE(asked);
  EXPECT_EQ(got.load(), -5);
  EXPECT_EQ(h.drain(), 1);
  EXPECT_FALSE(job_ran.load());
  // Later calls from other threads answer at once.
  std::thread([&] { got = h.ask<int>([] { return 3; }, -6); }).join();
  EXPECT_EQ(got.load(), -6);

  // Detached: calls are dropped, none runs.
  h.detach();
  std::thread([&] { h.run([&] { job_ran = true; }); }).join();
  EXPECT_EQ(h.queued(), 0u);
  EXPECT_EQ(h.drain(), 0);
  EXPECT_FALSE(job_ran.load());
}

// The engine thread's ask waits with the model lock let go, and gives up when
// the quit flag rises, so that a close never waits on an engine that waits on
// the GUI.
platform::HandOver* g_engine_handover = nullptr;
std::atomic<int> g_engine_answer{0};

void asking_body() { g_engine_answer = g_engine_handover->ask<int>([] { return 1; }, -1); }

TEST_F(HandOver, TheEngineThreadsWaitLetsTheLockGoAndEndsWhenTheQuitFlagRises) {
  platform::HandOver h;
  h.attach([] {});
  g_engine_handover = &h;
  g_engine_answer = 0;
  ASSERT_TRUE(platform::start_engine_thread(asking_body, 0));
  ASSERT_TRUE(wait_until([&] { return h.waiting() != 0; }));
  ASSERT_EQ(h.waiting(), 1u);
  // The engine waits without the lock: it can be parked meanwhile.
  ASSERT_TRUE(platform::park_engine_thread(TEST_WAIT_MS));
  platform::resume_engine_thread();
  // The owner never answers; the quit flag ends the wait and the body, at
  // once rather than at the end of the close's wait.
  const auto t1 = Clock::now();
  EXPECT_TRUE(platform::close_engine_thread(TEST_WAIT_MS));
  EXPECT_LT(Clock::now() - t1, std::chrono::milliseconds(TEST_WAIT_MS / 2));
  EXPECT_EQ(g_engine_answer.load(), -1);
  EXPECT_EQ(h.waiting(), 0u);
  g_engine_handover = nullptr;
}

TEST_F(ImageSlot, KeepsTheNewestImageAndNeverHandsOverATornOne) {
  platform::ImageSlot slot;
  platform::ImageSlot::Image img;
  EXPECT_FALSE(slot.take(img));

  // The producer tells the owner only when the slot was empty.
  const uint8_t a[3] = {1, 1, 1};
  const uint8_t b[6] = {2, 2, 2, 2, 2, 2};
  EXPECT_TRUE(slot.put(a, sizeof a, 1, 1));
  EXPECT_FALSE(slot.put(b, sizeof b, 2, 1));
  ASSERT_TRUE(slot.take(img));
  EXPECT_EQ(img.serial, 2u);
  EXPECT_EQ(img.width, 2);
  EXPECT_EQ(img.pixels, std::vector<uint8_t>(b, b + 6));
  EXPECT_FALSE(slot.take(img));
  EXPECT_EQ(img.serial, 2u);

  // Under a fast producer every image taken is whole: all its bytes carry its
  // own serial and its size matches its width and height.
  constexpr int kImages = 3000;
  std::atomic<bool> done{false};
  std::thread producer([&] {
    std::vector<uint8_t> pixels;
    for (int n = 3; n < 3 + kImages; n++) {
      const int w = 20 + n % 37, h = 10 + n % 11;
      pixels.assign(static_cast<size_t>(w) * h * 3, static_cast<uint8_t>(n));
      slot.put(pixels.data(), pixels.size(), w, h);
    }
    done = true;
  });
  uint64_t last = 2;
  int taken = 0;
  bool whole = true;
  for (;;) {
    const bool finished = done.load();
    if (slot.take(img)) {
      taken++;
      whole = whole && img.serial > last &&
              img.pixels.size() == static_cast<size_t>(img.width) * img.height * 3;
      for (uint8_t v : img.pixels) whole = whole && v == img.pixels[0];
      // The producer's image n (serial n) is filled with the byte n.
      whole = whole && img.pixels[0] == static_cast<uint8_t>(img.serial) &&
              img.width == 20 + static_cast<int>(img.serial % 37);
      last = img.serial;
    } else if (finished) {
      break;
    }
  }
  producer.join();
  EXPECT_TRUE(whole);
  EXPECT_GT(taken, 0);
  EXPECT_EQ(last, static_cast<uint64_t>(kImages + 2));
}

}  // namespace
