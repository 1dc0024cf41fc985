/*
 * Defines the word defs_favor() reads; it starts zero, no bit set.
 */
#include "engine/model/defs_favor.h"

int32_t g_defs_favor;
