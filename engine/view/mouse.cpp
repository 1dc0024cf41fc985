#include "engine/view/mouse.h"

uint8_t g_marked_cands[NCANDS];
