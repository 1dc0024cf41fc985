#include "engine/model/path_logic.h"

uint8_t g_result_flag_store[NCANDS];
uint8_t* g_result_flags = g_result_flag_store;
