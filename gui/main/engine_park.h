// The one way GUI handlers call engine functions directly: with the engine
// parked at a release point (the model lock held by the GUI thread).
//
//   if (EnginePark park{}; park) { ...engine calls... }
//
// An action (the default) that meets a long operation is refused with the log
// line "Engine busy: stop it first\n" (kind 3); a query is refused quietly and
// the caller skips it. Either first waits for the engine's turn to end, so
// that a click meeting one is not refused: a turn of the engine's view loop
// (a frame, with its evaluation of its path, which runs with g_stop 0; a
// rebuild), which a busy machine can make long, is waited out, and so is the
// work handed to the engine (a load asked for, a released drag's exchange),
// which it takes at the end of its turn, so that the puzzle's index and the
// grid agree; in all up to the time the close gives the engine to park
// (ENGINE_CLOSE_WAIT_MS). Only a long operation that runs without a break for
// the park's limit (ENGINE_PARK_WAIT_MS) refuses sooner. The rule is the
// engine's park_engine_for_gui, which the image export uses too when it parks
// the engine itself.
// A call made while the GUI thread already holds the lock (from inside a
// handler that parked the engine, such as the grid pop-up opened under a
// mouse handler's park) runs under that hold: the platform layer refuses a
// second park on one thread.
#pragma once

class EnginePark {
 public:
  enum Kind { kAction, kQuery };

  explicit EnginePark(Kind kind = kAction);
  ~EnginePark();
  EnginePark(const EnginePark&) = delete;
  EnginePark& operator=(const EnginePark&) = delete;

  // True when the engine stands (parked here, or already held by this thread).
  explicit operator bool() const { return held_; }

 private:
  bool held_ = false;
  bool parked_here_ = false;
};

// The stop request raised (request_stop), and whether a long operation runs.
// A frame's own evaluation of its path also runs with g_stop 0: it is waited
// out as a turn, and is no operation unless it outlasts the close's wait; with
// spare_frame, not even then.
bool long_operation_runs(bool spare_frame = false);

// A stop control pressed (a Stop item, Escape, a tool window closing): a long
// operation that runs is stopped (g_stop = 1), and one asked for and not yet
// begun ends as it begins. True when there was either; false while the
// engine is idle with nothing asked for (also while a frame merely evaluates
// its path, unless the evaluation outlasts the close's wait). before_stop,
// when given, runs once there is one to stop, before g_stop is raised.
bool stop_long_operation(void (*before_stop)() = nullptr);

// A stop control whose own park was just refused (a click on the grid, a
// load from the puzzle list): as stop_long_operation, without a second wait
// for the engine, which the refused park has shown to be at work.
bool stop_after_refused_park();

// A start control pressed (Find, Solve, a navigator run, Batch, Re-evaluate,
// New Puzzle): as stop_long_operation, except that a frame's own evaluation
// of its path is never stopped by it, also one that outlasts the close's
// wait: false then, and the control goes on to ask for its operation, which
// the engine takes after the frame (a control that parks first may still be
// refused as busy). Such a press is no stop: cut short, the step's logic
// would lose its name.
bool start_control_stops_operation();

// Runs f with the engine parked; false, without running it, when refused.
template <class F>
bool with_engine_parked(F&& f, EnginePark::Kind kind = EnginePark::kAction) {
  EnginePark park(kind);
  if (!park) return false;
  f();
  return true;
}
