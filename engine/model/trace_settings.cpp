/*
 * Sets the starting values of the trace settings and hands them to an EngineState object.
 */
#include "engine/model/trace_settings.h"
#include "engine/model/engine_state.h"

int32_t g_trace_flags = 0x7f;
uint8_t g_trace_scores[NCANDS];
uint8_t g_trace_aux_option = 0xFF;
uint8_t g_trace_seed_mode = 2;
uint8_t g_trace_tie_mode = 1;
uint8_t g_trace_option = 0;
SharedWord<int> g_trace_kind{0};
// Filled by position, so the values must keep TraceLimits' field order: range_end 242 stands
// before range_start 162.
TraceLimits g_trace_limits = {242, 162, 414, 626, 77, 100, 777, 999, 3500000, 9999};

namespace {
const EngineState kState{g_trace_aux_option, g_trace_flags, g_trace_kind, g_trace_limits,
                          g_trace_option, g_trace_scores, g_trace_seed_mode, g_trace_tie_mode};
}  // namespace
