#include "engine/logic/trace.h"

int g_trace_flags = 0x7f;
uint8_t g_trace_scores[NCANDS];
