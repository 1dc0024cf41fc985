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
// The milliseconds from an earlier reading of now_ms to a later one; 0 when
// the later one reads less (a replaced clock that went back), never a count
// wrapped round to a huge one.
inline uint64_t ms_between(uint64_t earlier, uint64_t later) { return later > earlier ? later - earlier : 0; }

// Replace the sources; nullptr restores the real one.
void set_tsc_source(TickSource source);
void set_ms_source(TickSource source);

}  // namespace platform
