// Clocks: the processor's time-stamp counter (for stopwatches and puzzle ids)
// and a monotonic millisecond clock. Both can be replaced by tests.
#pragma once

#include <cstdint>

namespace platform {

using TickSource = uint64_t (*)();

// Time-stamp counter: rdtsc on x86-64, steady_clock nanoseconds elsewhere.
uint64_t read_tsc();
// Milliseconds of a monotonic clock (never the C library's clock()).
uint64_t now_ms();

// Replace the sources; nullptr restores the real one.
void set_tsc_source(TickSource source);
void set_ms_source(TickSource source);

}  // namespace platform
