// The engine's clocks: the time-stamp stopwatches of the searches, the trace,
// the view loop and the puzzle ids, and the processor clock they are measured
// in (calibrated once when the engine thread starts).
#pragma once

#include <cstdint>

inline constexpr uint32_t TICKS_PER_MS_MIN = 200000;   // a 0.2 GHz processor
inline constexpr uint32_t TICKS_PER_MS_MAX = 9000000;  // a 9 GHz processor
inline constexpr int CALIBRATION_MS = 400;
inline constexpr uint64_t TSC_READ_COST = 13;  // ticks one counter reading costs

extern uint32_t g_ticks_per_ms;  // time-stamp ticks per millisecond
extern uint32_t g_ticks_per_us;  // g_ticks_per_ms / 1000

// Measures the time-stamp counter against the millisecond clock over at least
// 400 ms (ticks per millisecond actually measured) and logs "%5.3f GHz. CPU\n".
// The wait is busy; between two readings of the clock it calls `work` (when
// given) until that returns false or the end is near, so the start can do
// something useful meanwhile: the measure is the same.
void calibrate_clock(bool (*work)() = nullptr);

// ---- Stopwatches --------------------------------------------------------------
// Each elapsed value is reading - start - TSC_READ_COST, unsigned 64-bit.
void trace_clock_start();
uint64_t trace_clock_ticks();
void search_clock_start();
uint64_t search_clock_ticks();
void view_clock_start();
uint64_t view_clock_us();  // elapsed ticks / g_ticks_per_us
void aux_clock_start();
uint64_t aux_clock_ticks();
// A new 64-bit puzzle id: the time-stamp counter now.
uint64_t new_puzzle_id();
