#include "gui/main/engine_park.h"

#include <chrono>
#include <thread>

#include "engine/gui_api.h"
#include "engine/model/protocol.h"
#include "engine/view/engine_main.h"
#include "engine/view/mouse.h"
#include "platform/engine_thread.h"
#include "platform/model_lock.h"

EnginePark::EnginePark(Kind kind) {
  if (platform::model_held()) {
    held_ = true;
    return;
  }
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(ENGINE_PARK_WAIT_MS);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // g_stop is 0 while a long operation runs; the engine is parked only
    // between operations, never in the middle of one that sleeps. Work the
    // GUI handed to the engine and it has not taken yet is waited for too:
    // a load (g_reload: until then the current puzzle's index names the
    // puzzle to come while the grid still holds the one before it) and the
    // rows or columns of a released drag (the grid is exchanged at the
    // engine's next turn, whatever puzzle it then holds).
    const auto handed_over = [] { return g_reload != 0 || g_drag_state == 2; };
    if (g_stop != 0 && !handed_over() && platform::park_engine_thread(left > 0 ? static_cast<int>(left) : 0)) {
      if (g_stop != 0 && !handed_over()) {
        held_ = parked_here_ = true;
        return;
      }
      resume_engine();
    }
    if (Clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (kind == kAction) log_text(ENGINE_BUSY_TEXT, 3);
}

EnginePark::~EnginePark() {
  if (parked_here_) resume_engine();
}
