// How the tests wait for another thread: for a condition it brings about, for
// the engine thread to come to a release point, for a thread to leave. Every
// wait ends as soon as what it waits for holds, and its limit is as long as a
// very busy machine may need (a frame drawn under a sanitizer beside many
// busy processes takes many times the GUI's own limits), so that such a
// machine makes a test slower, never wrong. No test waits a fixed time for
// another thread to have acted.
#pragma once

#include <chrono>
#include <functional>
#include <thread>
#include <utility>

#include "engine/model/protocol.h"
#include "platform/engine_thread.h"

// The longest a test waits for what it needs.
inline constexpr int TEST_WAIT_MS = 60000;

// Polls pred every millisecond until it holds (true) or ms pass (false).
template <class Pred>
bool wait_until(Pred pred, int ms = TEST_WAIT_MS) {
  const auto t0 = std::chrono::steady_clock::now();
  while (!pred()) {
    if (std::chrono::steady_clock::now() - t0 > std::chrono::milliseconds(ms)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Parks the engine at a release point while it is idle. A frame that
// evaluates the current path counts as a long operation (g_stop is 0 while it
// runs), during which the GUI's park_engine refuses; tests that only need the
// engine held wait for the evaluation to end instead.
inline bool park_engine_idle(int wait_ms = TEST_WAIT_MS) {
  const auto t0 = std::chrono::steady_clock::now();
  for (;;) {
    if (g_stop != 0 && platform::park_engine_thread(wait_ms)) {
      if (g_stop != 0) return true;
      platform::resume_engine_thread();
    }
    if (std::chrono::steady_clock::now() - t0 > std::chrono::milliseconds(wait_ms)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Runs f when it goes out of scope, also when a failed assertion returns
// from the test: what a test started (a thread, a hold of the engine, a hook
// that points at its locals) is ended before the test's locals go.
class OnScopeExit {
 public:
  explicit OnScopeExit(std::function<void()> f) : f_(std::move(f)) {}
  ~OnScopeExit() {
    if (f_) f_();
  }
  OnScopeExit(const OnScopeExit&) = delete;
  OnScopeExit& operator=(const OnScopeExit&) = delete;

 private:
  std::function<void()> f_;
};
