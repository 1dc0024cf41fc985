// Hover and click selection on the board. The hovered and picked candidates,
// the click marks and the link choice that the edit operations read are in
// engine/model/marks.h.
#pragma once

#include <cstdint>

#include "engine/model/marks.h"
#include "engine/model/shared_word.h"

// 1 while the candidate clicked last is highlighted (its grid menu is shown).
extern int g_click_highlight;

// The view follows the mouse (3D rotation) while set.
extern SharedWord<int> g_mouse_rotation;
// Panel point remembered for switching the mouse rotation on.
struct PanelPoint {
  int x;
  int y;
};
extern PanelPoint g_rotation_point;
// Ctrl+Alt morph drag: 0 none, 1 dragging, 2 released.
extern SharedWord<int> g_drag_state;
// A region for image export is being chosen.
extern SharedWord<int> g_region_mode;
// The rubber-band rectangle of that region, in main-canvas pixels.
extern SharedWord<int> g_region_x0;
extern SharedWord<int> g_region_y0;
extern SharedWord<int> g_region_x1;
extern SharedWord<int> g_region_y1;
