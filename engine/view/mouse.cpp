#include "engine/view/mouse.h"
#include "engine/model/engine_state.h"

int g_click_highlight;
SharedWord<int> g_mouse_rotation{0};
PanelPoint g_rotation_point;
SharedWord<int> g_drag_state{0};
SharedWord<int> g_region_mode{0};
SharedWord<int> g_region_x0{0};
SharedWord<int> g_region_y0{0};
SharedWord<int> g_region_x1{0};
SharedWord<int> g_region_y1{0};

namespace {
const EngineState kState{g_click_highlight, g_drag_state, g_mouse_rotation, g_region_mode,
                          g_region_x0, g_region_x1, g_region_y0, g_region_y1, g_rotation_point};
}  // namespace
