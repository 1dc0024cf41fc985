#include "platform/engine_thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/model_lock.h"

namespace platform {
namespace {

std::mutex g_state_mutex;  // guards the fields below
std::condition_variable g_state_changed;
std::thread g_thread;
bool g_started = false;   // a thread was started and not closed yet
bool g_finished = false;  // its body has returned
bool g_detached = false;  // a close gave up waiting and let it go
std::atomic<bool> g_quit{false};

void thread_main(EngineBody body) {
  set_engine_thread(true);
  model_lock();
  body();
  model_unlock();
  set_engine_thread(false);
  // Notified under the lock: once a waiter sees the flag this thread touches
  // nothing shared any more, not even the condition variable.
  std::lock_guard<std::mutex> lock(g_state_mutex);
  g_finished = true;
  g_state_changed.notify_all();
}

}  // namespace

bool start_engine_thread(EngineBody body, int head_start_ms) {
  std::unique_lock<std::mutex> lock(g_state_mutex);
  if (g_started) return false;
  g_quit.store(false);
  g_finished = false;
  g_detached = false;
  try {
    g_thread = std::thread(thread_main, body);
  } catch (const std::system_error&) {
    return false;
  }
  g_started = true;
  g_state_changed.wait_for(lock, std::chrono::milliseconds(head_start_ms > 0 ? head_start_ms : 0),
                           [] { return g_finished; });
  return true;
}

bool engine_thread_alive() {
  std::lock_guard<std::mutex> lock(g_state_mutex);
  return g_started && !g_finished;
}

bool park_engine_thread(int wait_ms) {
  if (on_engine_thread() || model_held()) return false;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  for (;;) {
    if (model_try_lock()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void resume_engine_thread() {
  if (!on_engine_thread() && model_held()) model_unlock();
}

bool engine_quit_requested() { return g_quit.load(); }

bool close_engine_thread(int wait_ms) {
  std::unique_lock<std::mutex> lock(g_state_mutex);
  if (!g_started) return true;
  g_quit.store(true);
  bool done = g_state_changed.wait_for(lock, std::chrono::milliseconds(wait_ms > 0 ? wait_ms : 0),
                                       [] { return g_finished; });
  if (g_detached) {
    // A thread let go before: nothing to join; once it has ended it is gone.
    if (done) {
      g_started = false;
      g_quit.store(false);
    }
    return done;
  }
  if (!done) {
    // Still in the middle of its work: leave it alone; the process ends next.
    g_thread.detach();
    g_detached = true;
    return false;
  }
  std::thread finished = std::move(g_thread);
  g_started = false;
  // The flag was the ended thread's: nothing is left that should quit.
  g_quit.store(false);
  lock.unlock();
  finished.join();
  return true;
}

}  // namespace platform
