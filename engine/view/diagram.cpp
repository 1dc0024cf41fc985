#include "engine/view/diagram.h"

int16_t g_dgm_row_sets[DGM_MAX];
int g_dgm_row_h = 8;
int g_dgm_col_w = 8;

