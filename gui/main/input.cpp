#include "gui/main/input.h"

#include <wx/cursor.h>
#include <wx/event.h>
#include <wx/frame.h>
#include <wx/kbdstate.h>
#include <wx/settings.h>
#include <wx/window.h>

#include <cstdint>
#include <deque>

#include "engine/gui_api.h"
#include "engine/model/chain_recorder.h"
#include "engine/model/marks.h"
#include "engine/model/protocol.h"
#include "engine/model/search_state.h"
#include "engine/model/view_settings.h"
#include "engine/view/mouse.h"
#include "engine/view/view_control.h"
#include "gui/main/app.h"
#include "gui/main/engine_park.h"
#include "gui/main/handover.h"
#include "gui/main/images.h"
#include "gui/main/puzzle_list.h"
#include "gui/main/routing.h"
#include "gui/main/sim_frame.h"
#include "gui/main/sim_panel.h"
#include "gui/main/toolbar.h"

int g_busy_cursor = 0;
int g_panel_cursor = CURSOR_ARROW;

int modifier_bits(const wxKeyboardState& state) {
  return (state.ShiftDown() ? MOD_SHIFT : 0) | (state.AltDown() ? MOD_ALT : 0) |
         (state.ControlDown() ? MOD_CONTROL : 0);
}

int mouse_modifier_bits(const wxKeyboardState& state) {
  return modifier_bits(state) | (super_key_held() ? MOD_ALT : 0);
}

int protocol_key(int wx_code) {
  switch (wx_code) {
    case WXK_LEFT:
    case WXK_NUMPAD_LEFT:
      return KEY_LEFT;
    case WXK_UP:
    case WXK_NUMPAD_UP:
      return KEY_UP;
    case WXK_RIGHT:
    case WXK_NUMPAD_RIGHT:
      return KEY_RIGHT;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN:
      return KEY_DOWN;
    default:
      return wx_code >= KEY_SPECIAL ? 0 : wx_code;
  }
}

// ---- Keys -------------------------------------------------------------------------------------

int chain_key_code(const wxKeyEvent& event) {
  // Letters come as their upper-case key codes (the recorder writes them in
  // lower case); a key that gives another Latin-1 character comes as that
  // character; the arrows and other special keys as the protocol's codes.
  const int code = event.GetKeyCode();
  if (code >= 'A' && code <= 'Z') return code;
  const wxChar ch = event.GetUnicodeKey();
  if (ch != WXK_NONE) return static_cast<int>(ch) <= 0xff ? static_cast<int>(ch) : 0;
  return protocol_key(code);
}

// Escape stops a long operation at once, as a click on the board or the
// Stop item does, and one that was asked for and has not begun yet: the
// solve or run clicked a moment ago takes the stop as it begins. The
// candidate editor reads Escape itself (it aborts the edit), and the step
// solver, which clicks leave alone, stops too. A key spent on a stop is taken
// back out of the mailbox before the stop is raised: the engine takes keys
// from it between operations, where Escape has its own meanings (the cover
// groups left, a candidate pick ended, the view rebuilt), and it must not find
// this one there once the operation has ended. (An operation that reads keys
// itself may have taken it meanwhile.)
bool escape_stops_operation() {
  if (g_cand_edit_on != 0) return false;
  // The request goes up whatever runs: an operation asked for begins with it,
  // and the next ask forgets it.
  return stop_long_operation([] { g_key.update([](int key) { return key == WXK_ESCAPE ? 0 : key; }); });
}

namespace {

// The key-down of a tool window's own key hook: Escape there stops a long
// operation as it does over the main window.
void tool_window_escape(wxKeyEvent& event) {
  if (event.GetKeyCode() == WXK_ESCAPE && escape_stops_operation()) return;
  event.Skip();
}

}  // namespace

void route_escape_to_stop(wxWindow* tool_window) { tool_window->Bind(wxEVT_CHAR_HOOK, tool_window_escape); }

void main_frame_key(wxKeyEvent& event) {
  note_route(Route::kKeyMailbox);
  // GTK opens the menu bar with it, once the key goes on (no item of the
  // program uses it, and the engine has no meaning for it).
  if (opens_menu_bar(event)) {
    event.Skip();
    return;
  }
  int code;
  if (event.GetEventType() == wxEVT_CHAR) {
    // The character itself (Latin-1); a special key that arrives as a
    // character event is translated like its key-down.
    const wxChar ch = event.GetUnicodeKey();
    if (ch != WXK_NONE)
      code = static_cast<int>(ch) <= 0xff ? static_cast<int>(ch) : 0;
    else
      code = protocol_key(event.GetKeyCode());
  } else {
    // A key that gives a character: its character event brings it (the
    // key-down's code would be the upper-case letter).
    if (event.GetKeyCode() < KEY_SPECIAL) {
      event.Skip();
      return;
    }
    code = protocol_key(event.GetKeyCode());
  }
  // The modifiers first: the engine reads them once it has taken the key.
  g_modifiers = modifier_bits(event);
  g_key = code;
  if (code == WXK_ESCAPE) escape_stops_operation();
  // With frame capture on, '.' saves the bordered grid as the next frame.
  if (g_frame_capture != 0 && code == '.') {
    auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
    save_grid_image(window != nullptr ? window : g_main_frame, IMAGE_FRAME_CAPTURE | 3);
  }
}

void SimFrame::OnKey(wxKeyEvent& event) {
  if (route_stops(Route::kFrameKey)) return;
  main_frame_key(event);
}

void SimPanel::SetCanFocus(bool /*can_focus*/) { wxPanel::SetCanFocus(true); }

void SimFrame::SetFocus() {
  if (g_main_panel != nullptr)
    g_main_panel->SetFocusIgnoringChildren();
  else
    wxFrame::SetFocus();
}

void route_keys_to_main_frame(wxWindow* window) {
  for (wxWindow* child : window->GetChildren()) {
    // Tool windows and dialogs keep their own keys.
    if (child->IsTopLevel()) continue;
    child->Bind(wxEVT_KEY_DOWN, main_frame_key);
    child->Bind(wxEVT_CHAR, main_frame_key);
    route_keys_to_main_frame(child);
  }
}

void MyApp::OnKey(wxKeyEvent& event) {
  note_route(Route::kAppKey);
  // The event's modifiers are those held before it: the modifier key itself
  // counts as held on its key-down and as released on its key-up.
  int bits = modifier_bits(event);
  int own = 0;
  switch (event.GetKeyCode()) {
    case WXK_SHIFT:
      own = MOD_SHIFT;
      break;
    case WXK_ALT:
      own = MOD_ALT;
      break;
    case WXK_CONTROL:
      own = MOD_CONTROL;
      break;
    default:
      break;
  }
  if (event.GetEventType() == wxEVT_KEY_UP)
    bits &= ~own;
  else
    bits |= own;
  g_modifiers = bits;
  // While the chain recorder is on it sees every key first; a key it uses is
  // consumed. A refused park passes the key on as usual.
  if (g_chain_mode && event.GetEventType() == wxEVT_KEY_DOWN) {
    const int code = chain_key_code(event);
    int used = 0;
    if (code != 0) {
      if (EnginePark park{}; park) used = chain_key(code);
    }
    if (used != 0) return;
  }
  event.Skip();
}

int MyApp::FilterEvent(wxEvent& event) {
  const wxEventType type = event.GetEventType();
  if (type != wxEVT_KEY_DOWN && type != wxEVT_KEY_UP) return Event_Skip;
  auto& key = static_cast<wxKeyEvent&>(event);
  key.Skip(false);
  OnKey(key);
  if (!key.GetSkipped()) return Event_Processed;
  key.Skip(false);
  return Event_Skip;
}

// ---- Mouse ------------------------------------------------------------------------------------

namespace {

enum class MouseOp { kNone, kLeftDown, kLeftUp, kLeftDClick, kRightDown, kToggle3D, kDragPress, kDragRelease };

// The engine operation of a button event under the modifier keys held.
MouseOp mouse_op(wxEventType type, int mods) {
  if (mods == 0 || mods == MOD_SHIFT || mods == MOD_ALT || mods == MOD_CONTROL) {
    if (type == wxEVT_LEFT_DOWN) return MouseOp::kLeftDown;
    if (type == wxEVT_LEFT_UP) return MouseOp::kLeftUp;
    if (type == wxEVT_LEFT_DCLICK) return mods == 0 ? MouseOp::kLeftDClick : MouseOp::kLeftDown;
    if (type == wxEVT_RIGHT_DOWN) return MouseOp::kRightDown;
    if (type == wxEVT_RIGHT_DCLICK) return mods == 0 ? MouseOp::kToggle3D : MouseOp::kNone;
    return MouseOp::kNone;
  }
  if (mods == (MOD_ALT | MOD_CONTROL)) {
    if (type == wxEVT_LEFT_DOWN) return MouseOp::kDragPress;
    if (type == wxEVT_LEFT_UP) return MouseOp::kDragRelease;
  }
  return MouseOp::kNone;
}

void run_mouse_op(MouseOp op) {
  switch (op) {
    case MouseOp::kLeftDown:
      mouse_left_down();
      break;
    case MouseOp::kLeftUp:
      mouse_left_up();
      break;
    case MouseOp::kLeftDClick:
      mouse_left_dclick();
      break;
    case MouseOp::kRightDown:
      // The grid pop-up it may open runs under this same park.
      mouse_right_down();
      break;
    case MouseOp::kToggle3D:
      toggle_view_3d();
      break;
    case MouseOp::kDragPress:
      mouse_drag(1);
      break;
    case MouseOp::kDragRelease:
      mouse_drag(0);
      break;
    case MouseOp::kNone:
      break;
  }
}

// The presses that reach the engine's click logic, which stops a running
// operation.
bool is_click(MouseOp op) {
  return op == MouseOp::kLeftDown || op == MouseOp::kLeftDClick || op == MouseOp::kRightDown;
}

bool left_held(const wxMouseEvent& e) {
  if (e.LeftUp()) return false;
  return e.LeftIsDown() || e.LeftDown() || e.LeftDClick();
}

bool right_held(const wxMouseEvent& e) {
  if (e.RightUp()) return false;
  return e.RightIsDown() || e.RightDown() || e.RightDClick();
}

// A press of either button, or a double click.
bool is_press(const wxMouseEvent& e) {
  return e.LeftDown() || e.RightDown() || e.LeftDClick() || e.RightDClick();
}

// The desktop's double-click time, or the usual half second where the
// library does not know it.
int double_click_ms() {
  const int ms = wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC);
  return ms > 0 ? ms : 500;
}

// One mouse event as the mailboxes take it.
struct MouseInput {
  wxEventType type = wxEVT_NULL;
  int x = 0;
  int y = 0;
  int mods = 0;
  int buttons = 0;
  bool press = false;  // a press of either button, or a double click
  // The candidate editor's, not the mouse operations': the mode was on when
  // the event came.
  bool to_editor = false;
};

// The panel's mouse events that have not reached the engine yet, oldest
// first. A right press that waits for a second one stays at the front (its
// place and buttons are in the mailboxes, its operation waits) and holds
// back everything after it: the engine gets its release and motion only
// after the press itself.
struct MouseQueue {
  std::deque<MouseInput> events;
  bool front_waits = false;  // the front is a right press waiting for a second one
  bool wait_over = false;    // its double-click time has passed
  bool draining = false;     // drain() runs (an operation's modal loop may bring events)
};
MouseQueue g_mouse_queue;

// A right press that may be the first of a double click: without modifier
// keys, on the flat board (where it opens the grid pop-up, which would take
// the second press), on one of its cells. The engine is parked.
bool may_start_double_click(MouseOp op, int mods) {
  if (op != MouseOp::kRightDown || mods != 0) return false;
  if (!(g_view_flags & VIEW_FLAT_ONLY)) return false;
  int col = -1, row = -1;
  hit_test_2d(&col, &row);
  return col >= 0 && row >= 0;
}

// Steps 4-7 of the panel's mouse handling for one event: the mailboxes, then
// the engine's operation. False when the event is a right press that now
// waits for a second one (its operation not run).
bool deliver(const MouseInput& in, bool may_wait) {
  // 4.
  g_mouse_x = in.x;
  g_mouse_y = in.y;
  g_modifiers = in.mods;
  g_mouse_buttons.store(in.buttons, std::memory_order_release);
  // 5. The candidate editor reads the mailboxes and its presses itself; an
  // event that came before the mode began goes to neither once it is on.
  if (in.to_editor || g_cand_edit_on != 0) return true;
  if (in.type == wxEVT_RIGHT_DOWN && g_region_mode != 0) {
    // 6. A right press ends a region selection, whatever the modifiers,
    // and saves the region.
    g_region_mode = 0;
    if (g_main_panel != nullptr) save_grid_image(g_main_panel, 1);
    return true;
  }
  const MouseOp op = mouse_op(in.type, in.mods);
  if (op == MouseOp::kNone) return true;
  // 7. With the engine parked; while a long operation runs a click only
  // stops it (not the step solver, which clicks leave alone) and selects
  // nothing. The stop is the one of the stop controls: an operation asked
  // for that has not begun (the maker after its request was taken) takes it
  // as it begins.
  if (EnginePark park(EnginePark::kQuery); park) {
    if (may_wait && g_main_panel != nullptr && may_start_double_click(op, in.mods)) return false;
    run_mouse_op(op);
  } else if (is_click(op) && g_solving == 0) {
    stop_after_refused_park();
  }
  return true;
}

// Gives the queued events to the engine in order, up to a right press that
// waits (and what it holds back). Once its time is over the waiting press
// goes first and the events behind it follow; a later press ends the wait
// instead (a right double click, or a new click): the waiting press never
// reaches the engine, and neither do the release and motion held behind it,
// but a held release of a press the engine did get (the left button, down
// across the wait) still reaches its operation.
void drain() {
  MouseQueue& q = g_mouse_queue;
  // An operation's modal loop (the grid pop-up) may bring new events: they
  // wait behind the ones taken now.
  if (q.draining) return;
  q.draining = true;
  while (!q.events.empty()) {
    if (q.front_waits) {
      if (q.wait_over) {
        const MouseInput press = q.events.front();
        q.events.pop_front();
        q.front_waits = false;
        deliver(press, false);
        continue;
      }
      size_t next_press = 1;
      while (next_press < q.events.size() && !q.events[next_press].press) next_press++;
      // Nothing but releases and motion behind it: they wait with it.
      if (next_press == q.events.size()) break;
      q.front_waits = false;
      if (g_main_panel != nullptr) g_main_panel->stop_waiting_for_second_press();
      q.events.pop_front();
      for (size_t i = 1; i < next_press; i++) {
        const MouseInput held = q.events.front();
        q.events.pop_front();
        if (mouse_op(held.type, held.mods) != MouseOp::kNone) deliver(held, false);
      }
      continue;
    }
    const MouseInput in = q.events.front();
    if (deliver(in, true)) {
      q.events.pop_front();
    } else {
      q.front_waits = true;
      q.wait_over = false;
      g_main_panel->wait_for_second_press(double_click_ms());
    }
  }
  q.draining = false;
}

}  // namespace

bool right_press_waiting() { return g_mouse_queue.front_waits && !g_mouse_queue.wait_over; }

void right_press_time_up() {
  if (!right_press_waiting()) return;
  g_mouse_queue.wait_over = true;
  drain();
}

void mouse_wheel_event(wxMouseEvent& event) {
  note_route(Route::kWheel);
  const int rotation = event.GetWheelRotation();
  if (rotation == 0) {
    event.Skip();
    return;
  }
  int used = 0;
  if (EnginePark park(EnginePark::kQuery); park) used = mouse_wheel(rotation);
  // Not used: the control under the pointer scrolls as usual.
  if (used == 0) event.Skip();
}

void SimPanel::OnMouse(wxMouseEvent& event) {
  note_route(Route::kPanelMouse);
  // 1. A widened puzzle list goes back to its place, the toolbar buttons it
  // covered shown again.
  restore_puzzle_list();

  // 2.
  if (event.Leaving()) return;
  if (event.Entering()) {
    event.Skip();
    return;
  }
  // 3.
  if (event.GetEventType() == wxEVT_MOUSEWHEEL) {
    mouse_wheel_event(event);
    return;
  }
  // 4-7, in the order of the events: behind a right press that waits for a
  // second one the event waits too.
  MouseInput in;
  in.type = event.GetEventType();
  in.x = event.GetX();
  in.y = event.GetY();
  in.mods = mouse_modifier_bits(event);
  in.buttons = (left_held(event) ? MOUSE_LEFT : 0) | (right_held(event) ? MOUSE_RIGHT : 0);
  in.press = is_press(event);
  // Counted once, as it comes (a right press that waits is delivered again),
  // and given to the candidate editor or to the mouse operations, never to
  // both: the editor takes the presses marked as its own.
  in.to_editor = g_cand_edit_on.load(std::memory_order_acquire) != 0;
  if (in.press) post_press(in.x, in.y, in.buttons | (in.to_editor ? MOUSE_PRESS_TO_EDITOR : 0));
  g_mouse_queue.events.push_back(in);
  drain();
  // 8. The keys go to the main frame after a click.
  if (in.buttons != 0 && g_main_frame != nullptr) g_main_frame->SetFocus();
}

// ---- The cursor -------------------------------------------------------------------------------

namespace {

PanelCursor chosen_cursor() {
  if (g_busy_cursor) return CURSOR_BUSY;
  if (g_chain_mode) return (g_modifiers & MOD_SHIFT) ? CURSOR_SPRAY : CURSOR_CROSS;
  if (g_select_mode == 1) return CURSOR_HAND;
  const uint32_t mode = g_logic_mode;
  if (mode & MODE_COVER_GROUPS) return CURSOR_MAGNIFIER;
  if (mode & MODE_CANDIDATES) return CURSOR_RIGHT_ARROW;
  const int style = g_style_flags;
  if ((style & STYLE_HIDE_CANDS) && (style & STYLE_HIDE_LOGIC)) return CURSOR_PENCIL;
  if (g_link_choice) return CURSOR_CUSTOM;
  return CURSOR_ARROW;
}

wxCursor cursor_of(PanelCursor c) {
  switch (c) {
    case CURSOR_BUSY:
      return wxCursor(wxCURSOR_ARROWWAIT);
    case CURSOR_SPRAY:
      return wxCursor(wxCURSOR_SPRAYCAN);
    case CURSOR_CROSS:
      return wxCursor(wxCURSOR_CROSS);
    case CURSOR_HAND:
      return wxCursor(wxCURSOR_HAND);
    case CURSOR_MAGNIFIER:
      return wxCursor(wxCURSOR_MAGNIFIER);
    case CURSOR_RIGHT_ARROW:
      return wxCursor(wxCURSOR_RIGHT_ARROW);
    case CURSOR_PENCIL:
      return wxCursor(wxCURSOR_PENCIL);
    case CURSOR_CUSTOM:
      if (g_custom_cursor.IsOk()) return g_custom_cursor;
      return wxCursor(wxCURSOR_ARROW);
    case CURSOR_ARROW:
      break;
  }
  return wxCursor(wxCURSOR_ARROW);
}

void update_cursor_now(int kind) {
  // 1.
  if (kind == 1) g_busy_cursor = 1;
  if (kind == 2) g_busy_cursor = 0;
  // 2.
  const PanelCursor c = chosen_cursor();
  g_panel_cursor = c;
  SimPanel* panel = g_main_panel;
  if (panel != nullptr) {
    panel->SetCursor(cursor_of(c));
    // 3. X11 moves the pointer; Wayland does not let a program do it.
    if (kind != 0) panel->WarpPointer(g_mouse_x, g_mouse_y);
  }
  // 4.
  g_redraw = 1;
}

}  // namespace

void update_cursor(int kind) {
  if (on_gui_thread()) {
    update_cursor_now(kind);
    return;
  }
  run_on_gui([kind] { update_cursor_now(kind); });
}
