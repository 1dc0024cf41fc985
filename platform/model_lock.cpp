/*
 * Pairs one process-wide mutex with a per-thread flag, so a thread can tell whether it holds the
 * lock; the sleep and yield calls use that to open a gap for others.
 */
#include "platform/model_lock.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace platform {
namespace {
std::mutex g_model_mutex;
thread_local bool t_holds_model = false;
thread_local bool t_is_engine = false;
}  // namespace

void model_lock() {
  g_model_mutex.lock();
  t_holds_model = true;
}

void model_unlock() {
  t_holds_model = false;
  g_model_mutex.unlock();
}

bool model_try_lock() {
  if (!g_model_mutex.try_lock()) return false;
  t_holds_model = true;
  return true;
}

bool model_held() { return t_holds_model; }

void set_engine_thread(bool is_engine) { t_is_engine = is_engine; }
bool on_engine_thread() { return t_is_engine; }

}  // namespace platform

void engine_sleep(int ms) {
  if (ms < 0) ms = 0;
  // Decided once, before unlocking: model_unlock clears the flag, so testing model_held() again
  // after the sleep would leave the lock untaken.
  bool release = platform::on_engine_thread() && platform::model_held();
  if (release) platform::model_unlock();
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  if (release) platform::model_lock();
}

void engine_yield() {
  bool release = platform::on_engine_thread() && platform::model_held();
  if (release) platform::model_unlock();
  std::this_thread::yield();
  if (release) platform::model_lock();
}
