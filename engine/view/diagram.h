// The truth/link diagram. The stored diagram that a puzzle record carries is
// in engine/model/view_settings.h.
#pragma once

#include <cstdint>

#include "engine/model/view_settings.h"

// The current diagram: one row per truth, one column per link.
inline constexpr int DGM_MAX = 162;  // most rows and most columns
extern int16_t g_dgm_row_sets[DGM_MAX];  // set of each row; 325 the elimination row
// Pixel height of a diagram row and width of a column: 16 in the large view, 8 otherwise.
extern int g_dgm_row_h;
extern int g_dgm_col_w;
