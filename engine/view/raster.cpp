#include "engine/view/raster.h"

int16_t g_cross_x;
int16_t g_cross_y;
