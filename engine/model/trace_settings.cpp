#include "engine/model/trace_settings.h"

int32_t g_trace_flags = 0x7f;
uint8_t g_trace_scores[NCANDS];
uint8_t g_trace_aux_option = 0xFF;
uint8_t g_trace_seed_mode = 2;
uint8_t g_trace_tie_mode = 1;
uint8_t g_trace_option = 0;
int g_trace_kind = 0;
TraceLimits g_trace_limits = {242, 162, 414, 626, 77, 100, 777, 999, 3500000, 9999};

