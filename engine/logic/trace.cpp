/*
 * Holds the start values of the trace settings and scores.
 */
#include "engine/logic/trace.h"

int g_trace_flags = 0x7f;
uint8_t g_trace_scores[NCANDS];
TraceLimits g_trace_limits = {242, 162, 414, 626, 77, 100, 777, 999, 3500000, 9999};
