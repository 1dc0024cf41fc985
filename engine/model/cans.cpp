#include "engine/model/cans.h"

uint16_t g_vset_truths;
int g_vset_count;
