#include "platform/engine_thread.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>

#include "platform/model_lock.h"

namespace platform {
namespace {

std::mutex g_state_mutex;  // guards the fields below
std::condition_variable g_state_changed;
std::thread g_thread;
bool g_started = false;   // a thread was started and not closed yet
bool g_finished = false;  // its body has returned
bool g_detached = false;  // a close gave up waiting and let it go
int g_system_id = 0;      // the running thread's kernel id, once it has begun
std::thread::native_handle_type g_handle{};
std::atomic<bool> g_quit{false};
std::atomic<bool> g_refuse_starts{false};

void thread_main(EngineBody body) {
  {
    std::lock_guard<std::mutex> lock(g_state_mutex);
    g_system_id = current_system_thread_id();
    g_state_changed.notify_all();
  }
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

// With the state lock held: joins a thread whose body has returned. The quit
// flag was the ended thread's: nothing is left that should quit, so it is
// lowered.
void join_finished(std::unique_lock<std::mutex>& lock) {
  if (g_detached) {
    // A thread let go before: nothing to join; it is gone now.
    g_started = false;
    g_quit.store(false);
    return;
  }
  std::thread finished = std::move(g_thread);
  g_started = false;
  g_quit.store(false);
  lock.unlock();
  finished.join();
  lock.lock();
}

}  // namespace

int current_system_thread_id() { return static_cast<int>(::syscall(SYS_gettid)); }

bool start_engine_thread(EngineBody body, int head_start_ms) {
  std::unique_lock<std::mutex> lock(g_state_mutex);
  if (g_started) return false;
  if (g_refuse_starts.load()) return false;
  g_quit.store(false);
  g_finished = false;
  g_detached = false;
  g_system_id = 0;
  try {
    g_thread = std::thread(thread_main, body);
  } catch (const std::system_error&) {
    return false;
  }
  g_started = true;
  g_handle = g_thread.native_handle();
  // The thread tells its id first; then it has its head start.
  g_state_changed.wait(lock, [] { return g_system_id != 0 || g_finished; });
  g_state_changed.wait_for(lock, std::chrono::milliseconds(head_start_ms > 0 ? head_start_ms : 0),
                           [] { return g_finished; });
  return true;
}

bool engine_thread_alive() {
  std::lock_guard<std::mutex> lock(g_state_mutex);
  return g_started && !g_finished;
}

std::thread::native_handle_type engine_thread_handle() {
  std::lock_guard<std::mutex> lock(g_state_mutex);
  return g_handle;
}

int engine_thread_system_id() {
  std::lock_guard<std::mutex> lock(g_state_mutex);
  return g_system_id;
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

void request_engine_quit() { g_quit.store(true); }

bool wait_engine_thread(int wait_ms) {
  std::unique_lock<std::mutex> lock(g_state_mutex);
  if (!g_started) {
    // No thread runs that a raised flag could be meant for.
    g_quit.store(false);
    return true;
  }
  if (!g_state_changed.wait_for(lock, std::chrono::milliseconds(wait_ms > 0 ? wait_ms : 0),
                                [] { return g_finished; }))
    return false;
  join_finished(lock);
  return true;
}

void abandon_engine_thread() {
  std::lock_guard<std::mutex> lock(g_state_mutex);
  if (!g_started || g_detached) return;
  g_thread.detach();
  g_detached = true;
}

bool close_engine_thread(int wait_ms) {
  request_engine_quit();
  if (wait_engine_thread(wait_ms)) return true;
  // Still in the middle of its work: leave it alone; the process ends next.
  abandon_engine_thread();
  return false;
}

void refuse_engine_thread_starts(bool refuse) { g_refuse_starts.store(refuse); }

}  // namespace platform
