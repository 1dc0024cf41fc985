#include "platform/gui_handover.h"

#include <chrono>

#include "platform/engine_thread.h"
#include "platform/model_lock.h"

namespace platform {

namespace {
// How often a waiting ask looks at the quit flag.
constexpr auto kQuitPoll = std::chrono::milliseconds(5);
}  // namespace

void HandOver::attach(Wake wake) {
  std::lock_guard<std::mutex> lock(m_);
  wake_ = std::move(wake);
  owner_ = std::this_thread::get_id();
  attached_ = true;
  closed_ = false;
  wake_pending_ = false;
  cancelled_ = false;
}

void HandOver::detach() {
  std::deque<Job> dropped;
  {
    std::lock_guard<std::mutex> lock(m_);
    closed_ = true;
    cancelled_ = true;
    dropped.swap(queue_);
  }
  answered_.notify_all();
  // The dropped jobs die here, outside the lock.
}

void HandOver::reset() {
  std::deque<Job> dropped;
  {
    std::lock_guard<std::mutex> lock(m_);
    dropped.swap(queue_);
    wake_ = nullptr;
    owner_ = std::thread::id{};
    attached_ = false;
    closed_ = false;
    wake_pending_ = false;
    cancelled_ = false;
    wakes_ = 0;
  }
  answered_.notify_all();
}

bool HandOver::on_owner_thread() const {
  std::lock_guard<std::mutex> lock(m_);
  return attached_ && owner_ == std::this_thread::get_id();
}

bool HandOver::runs_here() const {
  std::lock_guard<std::mutex> lock(m_);
  return !attached_ || owner_ == std::this_thread::get_id();
}

bool HandOver::enqueue(Job job) {
  Wake wake;
  {
    std::lock_guard<std::mutex> lock(m_);
    if (closed_) return false;
    queue_.push_back(std::move(job));
    if (wake_pending_) return true;
    wake_pending_ = true;
    wakes_++;
    wake = wake_;
  }
  if (wake) wake();
  return true;
}

void HandOver::run_queued_first() {
  // Inside a job the queue ran, the later jobs stay behind it: draining them
  // here would run them before the rest of the job that came first.
  if (on_owner_thread() && drain_depth_ == 0) drain();
}

void HandOver::run(Job job) {
  if (runs_here()) {
    run_queued_first();
    job();
    return;
  }
  enqueue(std::move(job));
}

bool HandOver::wait_for(Job job) {
  auto waiter = std::make_shared<Waiter>();
  {
    std::lock_guard<std::mutex> lock(m_);
    if (cancelled_) return false;
    waiting_++;
  }
  const bool queued = enqueue([this, waiter, job = std::move(job)] {
    {
      std::lock_guard<std::mutex> lock(m_);
      if (waiter->given_up) return;
    }
    job();
    {
      std::lock_guard<std::mutex> lock(m_);
      waiter->done = true;
    }
    answered_.notify_all();
  });
  const bool engine = on_engine_thread();
  return with_model_released([&] {
    std::unique_lock<std::mutex> lock(m_);
    if (queued) {
      while (!waiter->done && !cancelled_ && !(engine && engine_quit_requested()))
        answered_.wait_for(lock, kQuitPoll);
    }
    if (!waiter->done) waiter->given_up = true;
    waiting_--;
    return waiter->done;
  });
}

int HandOver::drain() {
  size_t n;
  {
    std::lock_guard<std::mutex> lock(m_);
    wake_pending_ = false;
    n = queue_.size();
  }
  // One job at a time, each taken from the front: a drain nested inside a job
  // (a modal dialog's own event loop) goes on with the next jobs in order.
  int ran = 0;
  drain_depth_++;
  struct Left {
    int& depth;
    ~Left() { depth--; }
  } left{drain_depth_};
  for (size_t i = 0; i < n; i++) {
    Job job;
    {
      std::lock_guard<std::mutex> lock(m_);
      if (queue_.empty()) break;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    job();
    ran++;
  }
  return ran;
}

void HandOver::cancel_waits() {
  {
    std::lock_guard<std::mutex> lock(m_);
    cancelled_ = true;
  }
  answered_.notify_all();
}

size_t HandOver::queued() const {
  std::lock_guard<std::mutex> lock(m_);
  return queue_.size();
}

size_t HandOver::waiting() const {
  std::lock_guard<std::mutex> lock(m_);
  return waiting_;
}

uint64_t HandOver::wakes() const {
  std::lock_guard<std::mutex> lock(m_);
  return wakes_;
}

// ---- ImageSlot ---------------------------------------------------------------------

bool ImageSlot::put(const uint8_t* pixels, size_t size, int width, int height) {
  std::vector<uint8_t> buffer;
  {
    std::lock_guard<std::mutex> lock(m_);
    buffer.swap(spare_);
  }
  // The copy is made outside the lock, into a buffer nobody else sees.
  buffer.assign(pixels, pixels + size);
  std::lock_guard<std::mutex> lock(m_);
  const bool was_empty = !full_;
  pending_.pixels.swap(buffer);
  pending_.width = width;
  pending_.height = height;
  pending_.serial = ++serial_;
  full_ = true;
  // The replaced image's buffer is kept for the next copy.
  if (spare_.capacity() < buffer.capacity()) spare_.swap(buffer);
  return was_empty;
}

bool ImageSlot::take(Image& out) {
  std::lock_guard<std::mutex> lock(m_);
  if (!full_) return false;
  out.pixels.swap(pending_.pixels);
  out.width = pending_.width;
  out.height = pending_.height;
  out.serial = pending_.serial;
  full_ = false;
  if (spare_.capacity() < pending_.pixels.capacity()) spare_.swap(pending_.pixels);
  pending_.pixels.clear();
  return true;
}

bool ImageSlot::full() const {
  std::lock_guard<std::mutex> lock(m_);
  return full_;
}

}  // namespace platform
