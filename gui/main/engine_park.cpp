#include "gui/main/engine_park.h"

#include "engine/gui_api.h"
#include "engine/model/protocol.h"
#include "engine/view/engine_main.h"
#include "platform/model_lock.h"

EnginePark::EnginePark(Kind kind) {
  if (platform::model_held()) {
    held_ = true;
    return;
  }
  if (park_engine_for_gui()) {
    held_ = parked_here_ = true;
    return;
  }
  if (kind == kAction) log_text(ENGINE_BUSY_TEXT, 3);
}

EnginePark::~EnginePark() {
  if (parked_here_) resume_engine();
}

bool long_operation_runs(bool spare_frame) {
  if (!request_stop()) return false;
  // The engine held on this thread evaluates no frame of its own: g_stop
  // says what it stands in.
  if (platform::model_held()) return true;
  EnginePark park(EnginePark::kQuery);
  if (park) return false;
  if (!spare_frame) return g_stop == 0;
  // The mark first: a frame that ends between the two reads has raised g_stop
  // before it clears its mark (with release), and is no operation either.
  if (g_frame_evaluating.load(std::memory_order_acquire) != 0) return false;
  return g_stop.load(std::memory_order_acquire) == 0;
}

namespace {

// refused: the caller's park was refused a moment ago.
bool stop_operation(void (*before_stop)(), bool spare_frame, bool refused) {
  // Read before the wait below: an operation of the user's that ends during
  // it (on this very request, which a batch pass or a solve takes as it
  // begins, or by itself) was one to stop, not a frame to wait out.
  const bool asked = user_operation_asked();
  // With an operation of the user's asked for or running, g_stop 0 is that
  // operation: it is stopped at once, without the park's wait for a frame's
  // own evaluation. Unless a frame evaluates its path meanwhile (the
  // operation has not begun): that g_stop 0 is the frame's and stays, and the
  // request alone stops the operation as it begins.
  bool runs;
  if (asked)
    runs = request_stop() && g_frame_evaluating == 0;
  else if (refused)
    runs = request_stop();  // what long_operation_runs finds after a refused park
  else
    runs = long_operation_runs(spare_frame);
  if (!runs && !asked) return false;
  if (before_stop != nullptr) before_stop();
  if (runs) g_stop = 1;
  return true;
}

}  // namespace

bool stop_long_operation(void (*before_stop)()) { return stop_operation(before_stop, false, false); }

bool stop_after_refused_park() { return stop_operation(nullptr, false, true); }

bool start_control_stops_operation() { return stop_operation(nullptr, true, false); }
