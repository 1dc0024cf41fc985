#include "engine/view/diagram.h"

int g_diag_truth_count;
int g_diag_link_count;
int g_diag_state;
int16_t g_diag_truths[DIAG_MAX_SETS];
int16_t g_diag_links[DIAG_MAX_SETS];
uint8_t g_diagram_switch;

int16_t g_dgm_row_sets[DGM_MAX];
int g_dgm_row_h = 8;
int g_dgm_col_w = 8;
