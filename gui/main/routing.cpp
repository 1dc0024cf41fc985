/*
 * Hands each reported route to one installed hook, whose answer tells the handler whether to
 * return early, and turns a route into its printable name. With no hook set, route_stops is false
 * and the handlers go on.
 */
#include "gui/main/routing.h"

namespace {

RouteHook g_route_hook = nullptr;

// Indexed by the enum's value, so the order must follow Route's: a new route needs its name at the
// same place.
constexpr const char* kRouteNames[static_cast<int>(Route::kCount)] = {
    "SimFrame::OnCommand",
    "SimFrame::OnSetting",
    "SimFrame::OnPuzzleFile",
    "SimFrame::OnToolButton",
    "SimFrame::OnSolverWindow",
    "SimFrame::OnExplorer",
    "SimFrame::OnColour",
    "SimFrame::OnContextHelp",
    "SimFrame::OnHelp",
    "SimFrame::OnImageDir",
    "SimFrame::OnImageIndex",
    "SimFrame::OnAbout",
    "SimFrame::OnExit",
    "SimFrame::OnCompactLayout",
    "SimFrame::OnClose",
    "SimFrame::OnKey",
    "SimFrame::OnCharHook",
    "SimFrame::OnSize",
    "SimFrame::OnIconize",
    "SimFrame::OnMaximize",
    "SimFrame::OnMenuOpen",
    "SimFrame::OnMenuClose",
    "SimPanel::OnBoardReady",
    "SimPanel::OnAskUser",
    "SimPanel::OnCountersChanged",
    "SimPanel::OnFilterButton",
    "SimPanel::OnSlider",
    "SimPanel::OnMouse",
    "SimPanel::OnPaint",
    "MyApp::OnKey",
    "mouse_wheel_event",
    "main_frame_key",
    "SxMenu::OnMouse",
    "SxMenu::OnCommand",
    "BmpBut::OnLeftDown",
    "the puzzle list's drop-down",
    "SimFrameEvt2::OnActivate",
    "SimFrameEvt2::OnSetFocus",
};

}  // namespace

const char* route_name(Route route) {
  const int i = static_cast<int>(route);
  // kCount and values outside the enum give "?" rather than a read past the table.
  return i >= 0 && i < static_cast<int>(Route::kCount) ? kRouteNames[i] : "?";
}

void set_route_hook(RouteHook hook) { g_route_hook = hook; }

bool route_stops(Route route) { return g_route_hook != nullptr && g_route_hook(route); }
