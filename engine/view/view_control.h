// View state: the flat board or the 3D cube, and the angles of the 3D view.
#pragma once

#include "engine/view/shared_word.h"

// View word: bit 0x1 flat board only, bits 0x4 and 0x8 the board frame on or
// off, 0x10 perspective. The view loop adopts the GUI's requested flags into
// it every turn; the GUI reads it for its menus.
extern SharedWord<int> g_view_flags;
// Angles of the 3D view, in radians.
extern float g_view_rx;
extern float g_view_ry;
extern float g_view_rz;
// 1 while the view shows the cube in 3D, 0 in the flat view.
extern SharedWord<int> g_view3d;
