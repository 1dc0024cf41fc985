// The model lock: one mutex guards the engine's model (cube, records, paths,
// undo ring, step history, files in use). The engine thread holds it while it
// works and lets go only at its release points (engine_sleep, the end of a
// view-loop turn, waits for the GUI). GUI handlers that call engine functions
// directly take it with try semantics so that they never wait on a long run.
#pragma once

#include <utility>

namespace platform {

// Blocking acquire; the engine thread uses it when it starts working.
void model_lock();
void model_unlock();
// Non-blocking acquire for the GUI thread; true when the lock was taken.
bool model_try_lock();
// True when the calling thread holds the model lock.
bool model_held();

// Marks the calling thread as the engine thread (or clears the mark).
void set_engine_thread(bool is_engine);
bool on_engine_thread();

// Runs f with the model lock released when the calling thread holds it, and
// takes the lock again afterwards. Used around calls that wait for the GUI.
template <class F>
decltype(auto) with_model_released(F&& f) {
  struct Relock {
    bool held;
    ~Relock() {
      if (held) model_lock();
    }
  } relock{model_held()};
  if (relock.held) model_unlock();
  return std::forward<F>(f)();
}

// Scoped try-lock for GUI handlers: test it before touching the model.
class ModelTryLock {
 public:
  ModelTryLock() : owned_(model_try_lock()) {}
  ~ModelTryLock() {
    if (owned_) model_unlock();
  }
  ModelTryLock(const ModelTryLock&) = delete;
  ModelTryLock& operator=(const ModelTryLock&) = delete;
  explicit operator bool() const { return owned_; }

 private:
  bool owned_;
};

// Scoped blocking lock.
class ModelLockGuard {
 public:
  ModelLockGuard() { model_lock(); }
  ~ModelLockGuard() { model_unlock(); }
  ModelLockGuard(const ModelLockGuard&) = delete;
  ModelLockGuard& operator=(const ModelLockGuard&) = delete;
};

}  // namespace platform

// Sleeps the calling thread for ms milliseconds. On the engine thread the model
// lock is released for the sleep, so that GUI handlers can get in.
void engine_sleep(int ms);

// Lets other threads in for a moment: on the engine thread holding the model
// lock, releases it, yields the processor and takes it again. Elsewhere it
// only yields. Loops that go on without sleeping call it once per turn.
void engine_yield();
