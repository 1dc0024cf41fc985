// The view palette and its colour ramps.
#pragma once

// Shade level of the palette, 130..230; kept in the preference record.
extern int g_shade_level;
