#include "gui/main/engine_control.h"

#include <chrono>

#include "engine/gui_api.h"
#include "engine/model/protocol.h"
#include "engine/view/engine_main.h"
#include "gui/main/app.h"
#include "gui/main/handover.h"
#include "gui/main/notify.h"
#include "platform/engine_thread.h"
#include "platform/model_lock.h"

std::thread::native_handle_type g_engine_thread{};
int g_engine_thread_id = 0;

namespace {

// The close waits for the engine in steps this long, running what the engine
// hands over in between, so that neither thread waits on the other.
constexpr int kClosePollMs = 10;

bool stop_engine_for_close() {
  // Also an operation asked for a moment ago: it ends as it begins.
  request_stop();
  g_stop = 1;
  platform::request_engine_quit();
  gui_handover().cancel_waits();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ENGINE_CLOSE_WAIT_MS);
  while (!platform::wait_engine_thread(kClosePollMs)) {
    gui_handover().drain();
    if (std::chrono::steady_clock::now() >= deadline) return false;
  }
  gui_handover().drain();
  return true;
}

}  // namespace

int engine_thread_control(int op) {
  switch (op) {
    case 1:
      if (start_engine(ENGINE_HEAD_START_MS) != 0) return -1;
      g_engine_thread = platform::engine_thread_handle();
      g_engine_thread_id = platform::engine_thread_system_id();
      return 0;
    case 2:
      return stop_engine_for_close() ? 0 : 1;
    case 3:
      return park_engine(ENGINE_PARK_WAIT_MS) ? 0 : -1;
    case 4:
      resume_engine();
      return 0;
    default:
      return -1;
  }
}

int start_engine_thread(SimFrame* /*frame*/) {
  const int result = engine_thread_control(1);
  // Raising a hidden frame would show it: the engine shows it when it is ready.
  if (g_main_frame != nullptr && g_main_frame->IsShown()) g_main_frame->Raise();
  return result;
}

int current_thread_id() { return platform::current_system_thread_id(); }

int in_engine_thread() { return platform::on_engine_thread() ? 1 : 0; }

void log_thread_value(const char* name, int value) {
  log_printf(in_engine_thread() ? 3 : 0, "%s[%d] = %d\n", name, current_thread_id(), value);
}

void exit_engine_thread() {
  gui_callback_code(CB_THREAD_EXIT);
  platform::request_engine_quit();
}
