// Hands work from other threads to one owning thread (the GUI thread) without
// any GUI library: the GUI fills in how its thread is woken.
//
// - run(job): on the owner the job runs at once; from any other thread it is
//   queued, in call order, and the call returns. The job carries copies of
//   what it needs.
// - ask(fn, cancel): the same, but the caller waits for fn's answer, with the
//   model lock released while it waits. It gives up with the cancel answer
//   when cancel_waits() is called or, on the engine thread, when the quit flag
//   rises; a job whose caller gave up is skipped.
// - drain(): the owner runs, in one pass, the jobs queued when it started.
//   The first job queued after a drain began wakes the owner once; the ones
//   after it wait for that wake-up, so a fast producer costs one wake-up per
//   drain however many jobs it queues.
// - ImageSlot keeps only the newest image not yet taken: the producer copies
//   an image in, the owner takes the newest one; an image is swapped in and
//   out whole, never seen half written.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

class HandOver {
 public:
  using Job = std::function<void()>;
  // Asks the owner to call drain() soon; called from any thread, without a
  // lock of this object held.
  using Wake = std::function<void()>;

  // Makes the calling thread the owner. Until then every call runs at once
  // on its own thread (there is nobody to hand it to).
  void attach(Wake wake);
  // Owner only: jobs queued from now on are dropped, queued ones too, and
  // every waiting or later ask answers its cancel value.
  void detach();
  // Back to the state before attach (tests).
  void reset();

  bool on_owner_thread() const;

  // Runs job on the owner's thread: at once when called there, else queued.
  // Every job runs in the order of the calls, whichever thread made them: on
  // the owner's thread the jobs queued before the call run first (a title or
  // a list the engine handed over before a handler's own would otherwise
  // come after it and show an older state).
  void run(Job job);

  template <class T>
  T ask(std::function<T()> fn, T cancel_answer) {
    if (runs_here()) {
      run_queued_first();
      return fn();
    }
    auto answer = std::make_shared<std::optional<T>>();
    if (!wait_for([fn = std::move(fn), answer] { answer->emplace(fn()); })) return cancel_answer;
    return answer->has_value() ? std::move(**answer) : cancel_answer;
  }

  // Owner only: runs the jobs queued before the call, in order; the count.
  int drain();

  // Every waiting ask, and every later one from another thread, answers its
  // cancel value at once.
  void cancel_waits();

  // A job given to run runs at once on this thread: the owner's, or any
  // before the hand-over is attached.
  bool runs_here() const;

  // For tests and the close path.
  size_t queued() const;
  size_t waiting() const;
  uint64_t wakes() const;

 private:
  // On the owner's thread: the jobs queued so far, before a call of its own.
  void run_queued_first();

  struct Waiter {
    bool done = false;
    bool given_up = false;
  };

  // Queues job; false (and the job is not queued) when the queue is closed.
  bool enqueue(Job job);
  // Queues job and waits until it has run; false when the wait was given up.
  bool wait_for(Job job);

  mutable std::mutex m_;
  std::condition_variable answered_;
  std::deque<Job> queue_;
  Wake wake_;
  std::thread::id owner_{};
  bool attached_ = false;
  bool closed_ = false;
  bool wake_pending_ = false;
  bool cancelled_ = false;
  // Drains running now, nested; touched on the owner's thread only.
  int drain_depth_ = 0;
  size_t waiting_ = 0;
  uint64_t wakes_ = 0;
};

// A newest-only slot for one kind of image.
class ImageSlot {
 public:
  struct Image {
    std::vector<uint8_t> pixels;
    int width = 0;
    int height = 0;
    uint64_t serial = 0;  // 1 for the first image put, then counting up
  };

  // Copies size bytes in, replacing an image not yet taken. True when the
  // slot was empty, that is when the owner has to be told.
  bool put(const uint8_t* pixels, size_t size, int width, int height);
  // Moves the newest image into out (out's old buffer is kept for reuse);
  // false, and out unchanged, when none waits.
  bool take(Image& out);
  bool full() const;

 private:
  mutable std::mutex m_;
  Image pending_;
  std::vector<uint8_t> spare_;
  bool full_ = false;
  uint64_t serial_ = 0;
};

}  // namespace platform
