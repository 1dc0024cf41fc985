// A millisecond clock for the GUI's park of the engine (platform::now_ms)
// that a test drives while the object lives, so that the park's limits
// measure what the test lets pass, not how slowly a busy machine runs.
//
// The clock never goes back. Its first look reads the real clock; from then
// on each look moves it as the test's pace, asked at every look with the
// milliseconds shown since the first one, says:
// - kStep: by the fixed step (a stand-in for the engine is busy, and each of
//   the park's looks finds it so for step_ms more);
// - kStand: not at all (the test waits for its stand-in to let go, however
//   late a busy machine lets it run);
// - kReal: as the real clock moved since the look before.
// The platform's clock is a plain function, so one such clock lives at a
// time. It is put in and taken out while no park looks at it: the parks of
// the tests that use it run on the thread that makes and ends it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>

#include "platform/clock.h"

namespace testclock {

enum class Pace { kStep, kStand, kReal };

class LookClock {
 public:
  using PaceOf = std::function<Pace(uint64_t shown_ms)>;

  LookClock(uint64_t step_ms, PaceOf pace) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.step_ms = step_ms;
    s.pace_of = std::move(pace);
    s.pace = Pace::kStep;
    s.looks = 0;
    s.first = s.shown = s.real_before = 0;
    platform::set_ms_source(read);
  }
  ~LookClock() {
    platform::set_ms_source(nullptr);
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.pace_of = nullptr;
  }
  LookClock(const LookClock&) = delete;
  LookClock& operator=(const LookClock&) = delete;

 private:
  struct State {
    std::mutex mutex;
    uint64_t step_ms = 0;
    PaceOf pace_of;
    Pace pace = Pace::kStep;
    uint64_t looks = 0;
    uint64_t first = 0, shown = 0, real_before = 0;
  };
  static State& state() {
    static State s;
    return s;
  }
  static uint64_t real_ms() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
  }
  static uint64_t read() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    const uint64_t real = real_ms();
    if (s.looks == 0) {
      s.first = s.shown = real;
    } else if (s.pace == Pace::kStep) {
      s.shown += s.step_ms;
    } else if (s.pace == Pace::kReal && real > s.real_before) {
      s.shown += real - s.real_before;
    }
    s.real_before = real;
    s.looks++;
    if (s.pace_of) s.pace = s.pace_of(s.shown - s.first);
    return s.shown;
  }
};

}  // namespace testclock
