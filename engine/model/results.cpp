#include "engine/model/results.h"

uint8_t g_result_flag_store[NCANDS];
uint8_t* g_result_flags = g_result_flag_store;
int g_elim_count;
int g_assign_count;
