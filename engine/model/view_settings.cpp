/*
 * Gives the view settings their starting values. The values are plain globals, and one EngineState
 * object lists them all, so a setting added here belongs in that list too.
 */
#include "engine/model/view_settings.h"
#include "engine/model/engine_state.h"

// 5 is VIEW_FLAT_ONLY (0x1) plus VIEW_FRAME (0x4).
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

namespace {
const EngineState kState{g_cross_x, g_cross_y, g_diag_link_count, g_diag_links, g_diag_state,
                          g_diag_truth_count, g_diag_truths, g_diagram_switch, g_logic_view_bits,
                          g_view_extra_bits, g_view_flags, g_view_options, g_view_rx, g_view_ry,
                          g_view_rz};
}  // namespace
