#include "engine/view/view_control.h"

SharedWord<int> g_view_flags{5};
float g_view_rx;
float g_view_ry;
float g_view_rz;
SharedWord<int> g_view3d{0};
