#include "engine/view/palette.h"

int g_shade_level = 205;
