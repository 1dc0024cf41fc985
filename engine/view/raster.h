// Frame buffers and raster primitives.
#pragma once

#include <cstdint>

// Position of the 3D cross-hair on the main canvas.
extern int16_t g_cross_x;
extern int16_t g_cross_y;
