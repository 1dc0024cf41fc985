#include "engine/model/results.h"

uint8_t g_result_flags[NCANDS];
int g_elim_count;
int g_assign_count;
