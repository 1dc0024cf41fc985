// The handlers of the main window's event routes, by name: each handler that
// a route of the frame, the display panel, the grid pop-up menu, the toolbar
// buttons, the puzzle list, the focus keeper or the application reaches
// reports itself here before it acts. Nothing listens in a normal run; the
// routing test installs a hook that records every report and can make a
// handler of the frame or the pop-up return at once, so that its commands
// open, close and change nothing while every route is tried.
#pragma once

enum class Route : int {
  // SimFrame
  kFrameCommand,
  kFrameSetting,
  kFramePuzzleFile,
  kFrameToolButton,
  kFrameSolverWindow,
  kFrameExplorer,
  kFrameColour,
  kFrameContextHelp,
  kFrameHelp,
  kFrameImageDir,
  kFrameImageIndex,
  kFrameAbout,
  kFrameExit,
  kFrameCompactLayout,
  kFrameClose,
  kFrameKey,
  kFrameCharHook,
  kFrameSize,
  kFrameIconize,
  kFrameMaximize,
  kFrameMenuOpen,
  kFrameMenuClose,
  // SimPanel
  kPanelBoardReady,
  kPanelAskUser,
  kPanelCountersChanged,
  kPanelFilterButton,
  kPanelSlider,
  kPanelMouse,
  kPanelPaint,
  // The application: its key filter and the wheel no window takes.
  kAppKey,
  kWheel,
  // The key mailbox: the frame's key handler and every key bound to it (the
  // frame's controls, the pop-up menu).
  kKeyMailbox,
  // SxMenu
  kGridMenuMouse,
  kGridMenuCommand,
  // BmpBut
  kButtonLeftDown,
  // The puzzle list dropping down.
  kListDropDown,
  // SimFrameEvt2
  kFocusActivate,
  kFocusSetFocus,
  kCount
};

// The handler's name, as "SimFrame::OnCommand".
const char* route_name(Route route);

// The hook: called with each report; its result is what route_stops returns.
using RouteHook = bool (*)(Route route);
void set_route_hook(RouteHook hook);

// Reports the route; true when the handler is to return without acting.
bool route_stops(Route route);
// Reports the route of a handler that always acts.
inline void note_route(Route route) { static_cast<void>(route_stops(route)); }
