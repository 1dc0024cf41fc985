#include "engine/model/view_settings.h"

SharedWord<int> g_view_flags{5};
float g_view_rx;
float g_view_ry;
float g_view_rz;
int16_t g_cross_x;
int16_t g_cross_y;

SharedWord<uint8_t> g_logic_view_bits{0};
SharedWord<uint8_t> g_view_extra_bits{0};
int g_view_options;

int g_diag_truth_count;
int g_diag_link_count;
int g_diag_state;
int16_t g_diag_truths[DIAG_MAX_SETS];
int16_t g_diag_links[DIAG_MAX_SETS];
uint8_t g_diagram_switch;

