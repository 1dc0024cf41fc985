// A word shared between the GUI thread and the engine thread. Plain reads and
// assignments are relaxed atomic loads and stores; |= and &= are atomic
// read-modify-writes, so bits that both threads set and clear never get lost.
// Words that publish other data use store(release)/load(acquire) explicitly.
#pragma once

#include <atomic>

template <class T>
class SharedWord {
 public:
  constexpr SharedWord(T init = T{}) noexcept : v_(init) {}
  SharedWord(const SharedWord&) = delete;
  SharedWord& operator=(const SharedWord&) = delete;

  operator T() const noexcept { return v_.load(std::memory_order_relaxed); }
  SharedWord& operator=(T x) noexcept {
    v_.store(x, std::memory_order_relaxed);
    return *this;
  }

  T load(std::memory_order o = std::memory_order_relaxed) const noexcept { return v_.load(o); }
  void store(T x, std::memory_order o = std::memory_order_relaxed) noexcept { v_.store(x, o); }
  T exchange(T x, std::memory_order o = std::memory_order_relaxed) noexcept { return v_.exchange(x, o); }
  T fetch_or(T x) noexcept { return v_.fetch_or(x, std::memory_order_relaxed); }
  T fetch_and(T x) noexcept { return v_.fetch_and(x, std::memory_order_relaxed); }
  T fetch_add(T x) noexcept { return v_.fetch_add(x, std::memory_order_relaxed); }
  // Stores f(old) in one atomic step (a compare-exchange loop); returns the new value.
  template <class F>
  T update(F f) noexcept {
    T old = v_.load(std::memory_order_relaxed);
    T next = f(old);
    while (!v_.compare_exchange_weak(old, next, std::memory_order_relaxed)) next = f(old);
    return next;
  }
  T operator|=(T x) noexcept { return fetch_or(x) | x; }
  T operator&=(T x) noexcept { return fetch_and(x) & x; }

 private:
  std::atomic<T> v_;
};
