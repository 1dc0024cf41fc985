// The event routing of the main window, audited in the real program: every
// event kind and id of the routing table below is sent to the real windows
// (the frame, the display panel and its controls, the toolbar buttons, the
// puzzle list, a grid pop-up menu, the application), and the handlers that
// report themselves (gui/main/routing.h) must be exactly the ones the table
// names, in order. While the audit runs the handlers of the frame and the
// pop-up's commands return before they act, so that no dialog, tool window
// or engine command starts; the panel's, the buttons' and the application's
// handlers run as they are, so that their pass-on rules are seen. Also: the
// statics' first values before the program starts and their release at its
// normal end.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/slider.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/model/protocol.h"
#include "gui/main/app.h"
#include "gui/main/bmp_but.h"
#include "gui/main/grid_menu.h"
#include "gui/main/layout.h"
#include "gui/main/notify.h"
#include "gui/main/puzzle_list.h"
#include "gui/main/routing.h"
#include "gui/main/sim_frame.h"
#include "gui/main/sim_panel.h"
#include "gui/main/toolbar.h"
#include "gui/tools/logic_pref_editor.h"
#include "tests/gui/app_harness.h"
#include "tests/gui/puzzle_fixture.h"

namespace {

using guitest::AppRun;
using guitest::HomeCopy;
using guitest::pump_until;
using Routes = std::vector<Route>;

// ---- The routing table --------------------------------------------------------------------

struct Span {
  int first, last;
};

// The frame's menu ids and button ids, by handler.
struct FrameRow {
  Route route;
  std::vector<Span> menu;
  std::vector<Span> button;
};

const std::vector<FrameRow>& frame_table() {
  static const std::vector<FrameRow> table = {
      {Route::kFrameCommand,
       {{17, 17},   {23, 25},   {28, 30},   {33, 34},   {48, 49},   {52, 56},   {67, 67},   {85, 86},
        {89, 90},   {93, 95},   {101, 101}, {124, 124}, {129, 129}, {148, 159}, {168, 171}, {180, 184},
        {190, 190}, {226, 227}, {230, 230}, {234, 238}, {241, 242}},
       {{66, 67}, {240, 242}}},
      {Route::kFrameSetting,
       {{11, 11},   {31, 32},   {39, 42},   {45, 46},   {59, 62},   {78, 82},   {84, 84},   {87, 88},
        {96, 100},  {102, 118}, {125, 127}, {132, 136}, {139, 139}, {141, 142}, {144, 147}, {160, 164},
        {167, 167}, {191, 191}, {195, 198}, {201, 202}, {206, 206}, {210, 216}, {221, 221}, {233, 233},
        {239, 239}},
       {{63, 65}, {137, 137}}},
      {Route::kFramePuzzleFile, {{186, 189}, {192, 193}, {217, 220}, {222, 225}}, {{245, 245}}},
      {Route::kFrameToolButton, {}, {{243, 244}, {7777, 7787}}},
      {Route::kFrameSolverWindow, {{68, 68}}, {{68, 68}}},
      {Route::kFrameExplorer, {{71, 72}, {165, 165}}, {{166, 166}}},
      {Route::kFrameColour, {{128, 128}, {130, 131}}, {}},
      {Route::kFrameContextHelp, {{3, 3}}, {}},
      {Route::kFrameHelp, {{4, 9}}, {}},
      {Route::kFrameImageDir, {{199, 199}}, {}},
      {Route::kFrameImageIndex, {{200, 200}}, {}},
      {Route::kFrameAbout, {{204, 204}}, {}},
      {Route::kFrameExit, {{5006, 5006}}, {}},
      // The "Compact Layout" item at the end of Settings / Grid Size.
      {Route::kFrameCompactLayout, {{5010, 5010}}, {}},
  };
  return table;
}

// The pop-up menu's command ids, in its table's order.
const std::vector<Span> kGridMenuIds = {
    {280, 280}, {279, 279}, {278, 278}, {284, 287}, {281, 283}, {301, 310}, {403, 411}, {434, 444}, {535, 544},
    {556, 565}, {288, 288}, {291, 292}, {300, 300}, {299, 299}, {293, 293}, {289, 290}, {246, 276},
};

bool in_spans(const std::vector<Span>& spans, int id) {
  for (const Span& s : spans)
    if (id >= s.first && id <= s.last) return true;
  return false;
}

Routes expected_frame_route(int id, bool button) {
  for (const FrameRow& row : frame_table())
    if (in_spans(button ? row.button : row.menu, id)) return {row.route};
  return {};
}

// The ids tried: every id up to 700 and the ends of the higher ranges.
std::vector<int> ids_to_try() {
  std::vector<int> ids;
  for (int id = 0; id <= 700; id++) ids.push_back(id);
  for (int id = 4995; id <= 5015; id++) ids.push_back(id);
  for (int id = 7770; id <= 7795; id++) ids.push_back(id);
  return ids;
}

// ---- The recorder -------------------------------------------------------------------------

Routes g_seen;

bool is_frame_route(Route r) { return r >= Route::kFrameCommand && r <= Route::kFrameMenuClose; }

// Records every report; the frame's handlers (but the close request) and the
// pop-up's commands return at once.
bool record_route(Route r) {
  g_seen.push_back(r);
  return (is_frame_route(r) && r != Route::kFrameClose) || r == Route::kGridMenuCommand;
}

struct RouteRecorder {
  RouteRecorder() {
    g_seen.clear();
    set_route_hook(record_route);
  }
  ~RouteRecorder() { set_route_hook(nullptr); }
};

std::string names(const Routes& routes) {
  std::string s = "[";
  for (size_t i = 0; i < routes.size(); i++) s += (i ? ", " : "") + std::string(route_name(routes[i]));
  return s + "]";
}

// Sends the event to the handler (the window's chain, with its pushed
// handlers first) and returns what reported itself.
Routes send(wxEvtHandler* handler, wxEvent& event) {
  g_seen.clear();
  handler->ProcessEvent(event);
  return g_seen;
}

Routes send_to_window(wxWindow* window, wxEvent& event) {
  event.SetEventObject(window);
  return send(window->GetEventHandler(), event);
}

Routes send_command(wxWindow* window, wxEventType type, int id) {
  wxCommandEvent e(type, id);
  return send_to_window(window, e);
}

// A mouse event at (5, 5) with Shift and Control held: no click of the
// engine's takes that pair, so the panel's handler fills its mailboxes and
// starts nothing.
wxMouseEvent quiet_mouse(wxEventType type) {
  wxMouseEvent e(type);
  e.SetPosition(wxPoint(5, 5));
  e.SetShiftDown(true);
  e.SetControlDown(true);
  return e;
}

// A key that gives the engine nothing (F12 is outside its codes).
wxKeyEvent quiet_key(wxEventType type) {
  wxKeyEvent e(type);
  e.m_keyCode = WXK_F12;
  return e;
}

struct Started : guitest::Started {
  Started() : guitest::Started({{"Routes", ""}}, 0) {}
  ~Started() { set_route_hook(nullptr); }
};

// ---- The frame ------------------------------------------------------------------------------

TEST(Routing, FrameRoutesReachTheHandlersOfTheTableAndTheStaticsAreReleasedAtTheEnd) {
  // Before the program starts: the statics as static initialisation made them.
  EXPECT_EQ(static_cast<int>(g_list_x), 253);
  EXPECT_FALSE(g_custom_cursor.IsOk());
  EXPECT_FALSE(g_panel_font.IsOk());
  EXPECT_FALSE(g_system_font.IsOk());
  EXPECT_FALSE(g_face_colour.IsOk());
  // The program's own event types exist, made in this order.
  EXPECT_EQ(EVT_COUNTERS_CHANGED, EVT_ASK_USER + 1);
  EXPECT_EQ(EVT_BOARD_READY, EVT_ASK_USER + 2);
  const char* const kTips[FILTER_BUTTONS] = {
      "CELL Filter: Cells with All Selected Candidates. SHIFT KEY: Cells With Any Selected Candidate, Gray for "
      "Multiple Candidates.",
      "HATCH Filter: Highlight all Cells Seen by Assigned Digit",
      "HIDE Filter: Hide All Candidates Except Selected",
      "TRUTH Filter: Truths that have Selected Number of Candidates",
  };
  for (int k = 0; k < FILTER_BUTTONS; k++) EXPECT_STREQ(g_filter_table[k].tip1, kTips[k]) << k;

  Started run;
  ASSERT_TRUE(run.start());
  EXPECT_TRUE(g_custom_cursor.IsOk());
  EXPECT_TRUE(g_panel_font.IsOk());
  EXPECT_TRUE(g_system_font.IsOk());
  EXPECT_TRUE(g_face_colour.IsOk());
  {
    RouteRecorder recorder;
    SimFrame* frame = g_main_frame;

    // Every id as a menu selection and as a button click, sent to the frame.
    std::ostringstream wrong;
    for (const int id : ids_to_try()) {
      for (const bool button : {false, true}) {
        const Routes got = send_command(frame, button ? wxEVT_BUTTON : wxEVT_MENU, id);
        const Routes want = expected_frame_route(id, button);
        if (got != want)
          wrong << (button ? "button " : "menu ") << id << ": " << names(got) << " not " << names(want) << "\n";
      }
    }
    EXPECT_EQ(wrong.str(), "");

    // An id in no table: only the library's defaults, which take nothing.
    {
      wxCommandEvent e(wxEVT_MENU, 91);
      e.SetEventObject(frame);
      g_seen.clear();
      EXPECT_FALSE(frame->GetEventHandler()->ProcessEvent(e));
      EXPECT_TRUE(g_seen.empty()) << names(g_seen);
    }

    // The real toolbar buttons: each click goes up from the button itself.
    for (BmpBut* b : g_toolbar_buttons) {
      if (b == nullptr) continue;
      EXPECT_EQ(names(send_command(b, wxEVT_BUTTON, b->GetId())), names(expected_frame_route(b->GetId(), true)))
          << b->GetId();
    }

    // The puzzle list: its selection, and its drop-down, which widens it
    // over the toolbar where the layout leaves room (the route in place of a
    // left press on the list).
    PuzzleCombo* list = g_puzzle_combo;
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(names(send_command(list, wxEVT_COMBOBOX, ID_PUZZLE_LIST)), names({Route::kFramePuzzleFile}));
    EXPECT_EQ(names(send_command(list, wxEVT_COMBOBOX_DROPDOWN, ID_PUZZLE_LIST)), names({Route::kListDropDown}));
    restore_puzzle_list();

    // The frame's other events; the focus keeper pushed on the frame sees
    // activation and focus first and keeps them.
    struct Other {
      const char* what;
      std::unique_ptr<wxEvent> event;
      Routes want;
    };
    std::vector<Other> others;
    others.push_back({"key down", std::make_unique<wxKeyEvent>(quiet_key(wxEVT_KEY_DOWN)),
                      {Route::kAppKey, Route::kFrameKey}});
    others.push_back({"character", std::make_unique<wxKeyEvent>(quiet_key(wxEVT_CHAR)), {Route::kFrameKey}});
    others.push_back({"key up", std::make_unique<wxKeyEvent>(quiet_key(wxEVT_KEY_UP)), {Route::kAppKey}});
    others.push_back(
        {"char hook", std::make_unique<wxKeyEvent>(quiet_key(wxEVT_CHAR_HOOK)), {Route::kFrameCharHook}});
    others.push_back({"size", std::make_unique<wxSizeEvent>(frame->GetSize(), frame->GetId()), {Route::kFrameSize}});
    others.push_back({"iconize", std::make_unique<wxIconizeEvent>(frame->GetId(), true), {Route::kFrameIconize}});
    others.push_back({"maximize", std::make_unique<wxMaximizeEvent>(frame->GetId()), {Route::kFrameMaximize}});
    others.push_back({"menu open", std::make_unique<wxMenuEvent>(wxEVT_MENU_OPEN), {Route::kFrameMenuOpen}});
    others.push_back({"menu close", std::make_unique<wxMenuEvent>(wxEVT_MENU_CLOSE), {Route::kFrameMenuClose}});
    others.push_back(
        {"activate", std::make_unique<wxActivateEvent>(wxEVT_ACTIVATE, true, frame->GetId()), {Route::kFocusActivate}});
    others.push_back(
        {"set focus", std::make_unique<wxFocusEvent>(wxEVT_SET_FOCUS, frame->GetId()), {Route::kFocusSetFocus}});
    for (Other& o : others) EXPECT_EQ(names(send_to_window(frame, *o.event)), names(o.want)) << o.what;

    // The close request, last: it runs as it is and ends the program.
    g_exit_confirmed = 1;
    g_seen.clear();
    frame->Close(true);
    ASSERT_FALSE(g_seen.empty());
    EXPECT_EQ(g_seen.front(), Route::kFrameClose);
    ASSERT_TRUE(pump_until([&run] { return run.app->frame_gone(); }));
  }

  // The normal end lets go of the library's objects before the library does.
  run.stop();
  EXPECT_FALSE(g_custom_cursor.IsOk());
  EXPECT_FALSE(g_system_font.IsOk());
  EXPECT_FALSE(g_panel_font.IsOk());
  EXPECT_FALSE(g_face_colour.IsOk());
  for (const wxBitmap& b : g_bitmaps) EXPECT_FALSE(b.IsOk());
  for (const wxBitmap& b : g_logic_tree_bitmaps) EXPECT_FALSE(b.IsOk());
}

// ---- The panel, the pop-up menu, the buttons and the application -----------------------------

TEST(Routing, PanelPopupButtonAndApplicationRoutesPassOnAsTheTableSays) {
  Started run;
  ASSERT_TRUE(run.start());
  RouteRecorder recorder;
  SimPanel* panel = g_main_panel;

  // The program's own events, with any id.
  auto& boxes = guitest::message_boxes();
  for (const int id : {0, 4321}) {
    EXPECT_EQ(names(send_command(panel, EVT_BOARD_READY, id)), names({Route::kPanelBoardReady})) << id;
    EXPECT_EQ(names(send_command(panel, EVT_COUNTERS_CHANGED, id)), names({Route::kPanelCountersChanged})) << id;
    const size_t asked = boxes.seen.size();
    boxes.answers.push_back(wxID_OK);
    g_dialog_answer = 0;
    EXPECT_EQ(names(send_command(panel, EVT_ASK_USER, id)), names({Route::kPanelAskUser})) << id;
    EXPECT_EQ(boxes.seen.size(), asked + 1);
    EXPECT_EQ(g_dialog_answer, 1);
  }

  // The four filter buttons, each click from the button up to the panel.
  for (BmpBut* b : g_filter_buttons) {
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(names(send_command(b, wxEVT_BUTTON, b->GetId())), names({Route::kPanelFilterButton})) << b->GetId();
  }

  // The slider's nine scroll events, from the slider; another id takes none.
  for (const wxEventType type : {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN,
                                 wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK,
                                 wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED}) {
    wxScrollEvent e(type, ID_LOGIC_SLIDER, g_logic_slider->GetValue());
    EXPECT_EQ(names(send_to_window(g_logic_slider, e)), names({Route::kPanelSlider})) << type;
  }
  {
    wxScrollEvent e(wxEVT_SCROLL_THUMBTRACK, ID_LOGIC_SLIDER + 1, 0);
    EXPECT_EQ(names(send_to_window(panel, e)), names({}));
  }

  // The mouse: entering goes on from the mouse handler to the paint handler
  // (which asks for a frame), leaving stops at the mouse handler.
  struct MouseRow {
    wxEventType type;
    Routes want;
  };
  const MouseRow mouse[] = {
      {wxEVT_ENTER_WINDOW, {Route::kPanelMouse, Route::kPanelPaint}},
      {wxEVT_LEAVE_WINDOW, {Route::kPanelMouse}},
      {wxEVT_RIGHT_DCLICK, {Route::kPanelMouse}},
      {wxEVT_LEFT_DCLICK, {Route::kPanelMouse}},
      {wxEVT_RIGHT_DOWN, {Route::kPanelMouse}},
      {wxEVT_LEFT_DOWN, {Route::kPanelMouse}},
      {wxEVT_RIGHT_UP, {Route::kPanelMouse}},
      {wxEVT_LEFT_UP, {Route::kPanelMouse}},
      {wxEVT_MOTION, {Route::kPanelMouse}},
      // No window takes the wheel: it reaches the application last.
      {wxEVT_MOUSEWHEEL, {Route::kWheel}},
  };
  for (const MouseRow& row : mouse) {
    g_redraw = 0;
    wxMouseEvent e = quiet_mouse(row.type);
    EXPECT_EQ(names(send_to_window(panel, e)), names(row.want)) << row.type;
    if (row.type == wxEVT_ENTER_WINDOW) {
      EXPECT_EQ(static_cast<int>(g_redraw), 1);
    }
  }
  EXPECT_EQ(static_cast<int>(g_mouse_x), 5);
  EXPECT_EQ(static_cast<int>(g_mouse_buttons), 0);
  {
    wxMouseEvent e = quiet_mouse(wxEVT_MOUSEWHEEL);
    EXPECT_EQ(names(send(wxTheApp, e)), names({Route::kWheel}));
  }

  // A paint of the system's.
  g_seen.clear();
  panel->Refresh();
  EXPECT_TRUE(pump_until([] {
    for (Route r : g_seen)
      if (r == Route::kPanelPaint) return true;
    return false;
  }));

  // Keys: the application's key filter sees every key-down and key-up first;
  // the panel's keys go on to the key mailbox.
  {
    wxKeyEvent down = quiet_key(wxEVT_KEY_DOWN), up = quiet_key(wxEVT_KEY_UP);
    EXPECT_EQ(names(send(wxTheApp, down)), names({Route::kAppKey}));
    EXPECT_EQ(names(send(wxTheApp, up)), names({Route::kAppKey}));
    wxKeyEvent on_panel = quiet_key(wxEVT_KEY_DOWN);
    EXPECT_EQ(names(send_to_window(panel, on_panel)), names({Route::kAppKey, Route::kKeyMailbox}));
  }

  // The grid pop-up menu: presses are logged and passed on, its key-down goes
  // to the key mailbox, and exactly its table's ids reach its command handler.
  {
    SxMenu menu(0);
    for (const wxEventType type : {wxEVT_RIGHT_DOWN, wxEVT_LEFT_DOWN}) {
      wxMouseEvent e(type);
      EXPECT_EQ(names(send(&menu, e)), names({Route::kGridMenuMouse})) << type;
    }
    EXPECT_NE(guitest::log_contents().find("MenuM butdown"), std::string::npos);
    wxKeyEvent key = quiet_key(wxEVT_KEY_DOWN);
    EXPECT_EQ(names(send(&menu, key)), names({Route::kAppKey, Route::kKeyMailbox}));
    std::ostringstream wrong;
    for (int id = 0; id <= 700; id++) {
      wxCommandEvent e(wxEVT_MENU, id);
      const Routes got = send(&menu, e);
      const Routes want = in_spans(kGridMenuIds, id) ? Routes{Route::kGridMenuCommand} : Routes{};
      if (got != want) wrong << id << ": " << names(got) << " not " << names(want) << "\n";
    }
    EXPECT_EQ(wrong.str(), "");
  }

  // A toolbar button's press notes the modifier keys and goes on to the
  // button, which shows itself pressed; released outside, it sends nothing.
  {
    BmpBut* b = g_toolbar_buttons[TB_LOAD];
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->IsEnabled());
    g_button_modifiers = 0;
    wxMouseEvent press(wxEVT_LEFT_DOWN);
    press.SetPosition(wxPoint(3, 3));
    press.SetLeftDown(true);
    press.SetShiftDown(true);
    EXPECT_EQ(names(send_to_window(b, press)), names({Route::kButtonLeftDown}));
    EXPECT_EQ(g_button_modifiers, 1);
    EXPECT_TRUE(b->shows_pressed());
    wxMouseEvent release(wxEVT_LEFT_UP);
    release.SetPosition(wxPoint(-50, -50));
    EXPECT_EQ(names(send_to_window(b, release)), names({}));
    EXPECT_FALSE(b->shows_pressed());
  }
}

}  // namespace
