#include "engine/model/engine_state.h"

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

struct Slot {
  void* where = nullptr;
  std::size_t size = 0;
  std::unique_ptr<uint8_t[]> initial;  // null: all zero
  std::function<void()> restore;
};

// Filled during static initialisation, before main.
std::vector<Slot>& slots() {
  static std::vector<Slot> s;
  return s;
}

// Whether n bytes are all zero. Reading memory that was never written costs
// no memory (the pages stay unmapped zero pages); the sanitizers are kept out
// of this loop so that they add no shadow memory for it either.
__attribute__((no_sanitize("thread", "address"))) bool all_zero(const uint8_t* p, std::size_t n) {
  std::size_t i = 0;
  for (; i + sizeof(uint64_t) <= n; i += sizeof(uint64_t)) {
    uint64_t w;
    __builtin_memcpy(&w, p + i, sizeof w);
    if (w) return false;
  }
  for (; i < n; i++)
    if (p[i]) return false;
  return true;
}

// The program's zero-initialised data (bounds from the linker, where it gives
// them). A variable there starts all zero: engine state is initialised by
// constants only, never by code run at start-up.
extern "C" char __bss_start[] __attribute__((weak));
extern "C" char _end[] __attribute__((weak));

bool starts_zero(const void* where, std::size_t size) {
  const char* p = static_cast<const char*>(where);
  if (__bss_start != nullptr && _end != nullptr && p >= __bss_start && p + size <= _end) return true;
  return all_zero(static_cast<const uint8_t*>(where), size);
}

// Zeroes the bytes, writing only the pages that are not zero already: a
// variable nothing has touched since the last reset costs nothing.
void zero_bytes(uint8_t* p, std::size_t n) {
  constexpr std::size_t kChunk = 4096;
  for (std::size_t i = 0; i < n; i += kChunk) {
    const std::size_t len = n - i < kChunk ? n - i : kChunk;
    if (!all_zero(p + i, len)) std::memset(p + i, 0, len);
  }
}

}  // namespace

namespace engine_state {

void add_bytes(void* where, std::size_t size) {
  Slot s;
  s.where = where;
  s.size = size;
  const auto* bytes = static_cast<const uint8_t*>(where);
  if (!starts_zero(where, size)) {
    s.initial = std::make_unique<uint8_t[]>(size);
    std::memcpy(s.initial.get(), bytes, size);
  }
  slots().push_back(std::move(s));
}

void add_restore(std::function<void()> restore) {
  Slot s;
  s.restore = std::move(restore);
  slots().push_back(std::move(s));
}

}  // namespace engine_state

void reset_engine_state() {
  for (Slot& s : slots()) {
    if (s.restore)
      s.restore();
    else if (s.initial)
      std::memcpy(s.where, s.initial.get(), s.size);
    else
      zero_bytes(static_cast<uint8_t*>(s.where), s.size);
  }
}
