/*
 * Serves tick and millisecond readings, each through an atomic function pointer that can be
 * swapped at run time; a null pointer selects the real clock.
 */
#include "platform/clock.h"

#include <atomic>
#include <chrono>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#define VOREL_HAVE_RDTSC 1
#endif

namespace platform {
namespace {
std::atomic<TickSource> g_tsc_source{nullptr};
std::atomic<TickSource> g_ms_source{nullptr};

uint64_t real_tsc() {
#ifdef VOREL_HAVE_RDTSC
  return __rdtsc();
#else
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
#endif
}

uint64_t real_ms() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}
}  // namespace

uint64_t read_tsc() {
  // Loaded once into a local, so a concurrent reset to null cannot slip between the test and the
  // call.
  TickSource s = g_tsc_source.load(std::memory_order_relaxed);
  return s ? s() : real_tsc();
}

uint64_t now_ms() {
  TickSource s = g_ms_source.load(std::memory_order_relaxed);
  return s ? s() : real_ms();
}

// Relaxed order publishes the pointer alone; data that a new source reads needs its own
// synchronisation.
void set_tsc_source(TickSource source) { g_tsc_source.store(source, std::memory_order_relaxed); }
void set_ms_source(TickSource source) { g_ms_source.store(source, std::memory_order_relaxed); }

}  // namespace platform
