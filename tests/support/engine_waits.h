// How long the tests let the engine thread take to come to a release point.
// The engine holds the model lock while it draws a frame, and a frame drawn
// under a sanitizer, or on a busy machine, takes many times longer than the
// GUI's own limit (ENGINE_PARK_WAIT_MS); parking returns as soon as the engine
// is parked, so the longer limit costs nothing when it does.
#pragma once

inline constexpr int TEST_PARK_WAIT_MS = 10000;

#include <chrono>
#include <thread>

#include "engine/model/protocol.h"
#include "platform/engine_thread.h"

// Parks the engine at a release point while it is idle. A frame that
// evaluates the current path counts as a long operation (g_stop is 0 while it
// runs), during which the GUI's park_engine refuses; tests that only need the
// engine held wait for the evaluation to end instead.
inline bool park_engine_idle(int wait_ms = TEST_PARK_WAIT_MS) {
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
