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
  const auto start = Clock::now();
  const auto limit = std::chrono::milliseconds(ENGINE_PARK_WAIT_MS);
  const auto longest = std::chrono::milliseconds(ENGINE_CLOSE_WAIT_MS);
  // Since when the engine has stood busy without a break: in a long
  // operation, or with work handed to it that it has not taken yet.
  auto busy_since = start;
  for (;;) {
    // g_stop is 0 while a long operation runs; the engine is parked only
    // between operations, never in the middle of one that sleeps. Work the
    // GUI handed to the engine and it has not taken yet is waited for too:
    // a load (g_reload: until then the current puzzle's index names the
    // puzzle to come while the grid still holds the one before it) and the
    // rows or columns of a released drag (the grid is exchanged at the
    // engine's next turn, whatever puzzle it then holds).
    const auto handed_over = [] { return g_reload != 0 || g_drag_state == 2; };
    // Otherwise the engine is in a turn of its view loop (a frame, a
    // rebuild) and lets the lock go at its end. A busy machine can stretch a
    // turn well past the park's limit: the turn is waited out, so that a
    // click or a key that meets it is not lost.
    const bool in_turn = g_stop != 0 && !handed_over();
    if (in_turn && platform::park_engine_thread(0)) {
      if (g_stop != 0 && !handed_over()) {
        held_ = parked_here_ = true;
        return;
      }
      resume_engine();
    }
    const auto now = Clock::now();
    if (in_turn) busy_since = now;
    if (now - busy_since >= limit || now - start >= longest) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (kind == kAction) log_text(ENGINE_BUSY_TEXT, 3);
}

EnginePark::~EnginePark() {
  if (parked_here_) resume_engine();
}
