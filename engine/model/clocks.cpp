#include "engine/model/clocks.h"

#include "engine/gui_api.h"
#include "engine/model/engine_state.h"
#include "platform/clock.h"

// Until the calibration has run the lower clamp stands, so that no divisor is 0.
uint32_t g_ticks_per_ms = TICKS_PER_MS_MIN;
uint32_t g_ticks_per_us = TICKS_PER_MS_MIN / 1000;

namespace {

struct Stopwatch {
  uint64_t start = 0;
  uint64_t last = 0;
};
Stopwatch g_trace_clock, g_search_clock, g_view_clock, g_aux_clock;

const EngineState kState{g_aux_clock, g_view_clock, g_trace_clock, g_search_clock, g_ticks_per_ms,
                          g_ticks_per_us};
uint64_t g_puzzle_id_stamp = 0;

void stopwatch_start(Stopwatch& w) { w.start = platform::read_tsc(); }
uint64_t stopwatch_ticks(Stopwatch& w) {
  w.last = platform::read_tsc();
  return w.last - w.start - TSC_READ_COST;
}

}  // namespace

void calibrate_clock(bool (*work)()) {
  trace_clock_start();
  const uint64_t t0 = platform::now_ms();
  // The work stops a little before the end, so that a piece of it does not
  // stretch the wait past 400 ms.
  constexpr uint64_t kWorkMargin = 20;
  uint64_t elapsed = 0;
  for (; elapsed < static_cast<uint64_t>(CALIBRATION_MS); elapsed = platform::ms_between(t0, platform::now_ms())) {
    if (work && elapsed + kWorkMargin < static_cast<uint64_t>(CALIBRATION_MS) && !work()) work = nullptr;
  }
  const uint64_t ticks = trace_clock_ticks();
  // A piece of work can still overrun the end (a slow page mapping, the thread
  // descheduled): the ticks are divided by the milliseconds that passed, not by
  // the 400 waited for. The loop only ends with at least 400 of them.
  uint32_t per_ms = static_cast<uint32_t>(ticks / elapsed);
  if (per_ms < TICKS_PER_MS_MIN) per_ms = TICKS_PER_MS_MIN;
  if (per_ms > TICKS_PER_MS_MAX) per_ms = TICKS_PER_MS_MAX;
  g_ticks_per_ms = per_ms;
  g_ticks_per_us = per_ms / 1000;
  log_printf(0, "%5.3f GHz. CPU\n", per_ms * 1e-6);
}

void trace_clock_start() { stopwatch_start(g_trace_clock); }
uint64_t trace_clock_ticks() { return stopwatch_ticks(g_trace_clock); }
void search_clock_start() { stopwatch_start(g_search_clock); }
uint64_t search_clock_ticks() { return stopwatch_ticks(g_search_clock); }
void view_clock_start() { stopwatch_start(g_view_clock); }
uint64_t view_clock_us() { return stopwatch_ticks(g_view_clock) / g_ticks_per_us; }
void aux_clock_start() { stopwatch_start(g_aux_clock); }
uint64_t aux_clock_ticks() { return stopwatch_ticks(g_aux_clock); }

uint64_t new_puzzle_id() {
  g_puzzle_id_stamp = platform::read_tsc();
  return g_puzzle_id_stamp;
}
