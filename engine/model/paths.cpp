#include "engine/model/paths.h"

uint16_t g_set_flags[NSETS];
