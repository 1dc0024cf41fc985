// View state: the flat board or the 3D cube, and the angles of the 3D view.
#pragma once

#include "engine/view/shared_word.h"

// View word: bit 0x1 flat board only, bits 0x4 and 0x8 the board frame on or
// off, 0x10 perspective. The view loop adopts the GUI's requested flags into
// it every turn; the GUI reads it for its menus.
extern SharedWord<int> g_view_flags;
// The view flags the GUI asks for (same bits); initially 5.
extern SharedWord<int> g_view_flags_req;
// 1 while the 3D cube is shown, 0 for the flat board; the GUI reads it.
extern SharedWord<int> g_view3d;
// Angles of the 3D view, in radians.
extern float g_view_rx;
extern float g_view_ry;
extern float g_view_rz;
