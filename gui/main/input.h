// Keyboard and mouse input of the main window: the key and mouse mailboxes
// the engine reads (g_key, g_modifiers, g_mouse_x, g_mouse_y,
// g_mouse_buttons), the engine's mouse operations called for clicks, double
// clicks, the wheel and the Ctrl+Alt drag, and the display panel's cursor.
//
// The handlers are members where the event tables name them
// (SimFrame::OnKey, MyApp::OnKey, SimPanel::OnMouse); the bodies that other
// objects share (the grid pop-up's keys, the application's wheel) are the
// free functions below, so that no handler runs as a method of an object of
// another class.
//
// Threads: everything here runs on the GUI thread, except update_cursor
// (engine/gui_api.h), which the engine also calls from its own thread and
// which then hands its work over. The engine's mouse operations run with the
// engine parked (a query: while a long operation runs a press only stops it).
#pragma once

class wxKeyEvent;
class wxMouseEvent;
class wxKeyboardState;
class wxWindow;

// The panel cursors, in the order update_cursor looks at them.
enum PanelCursor : int {
  CURSOR_ARROW,
  CURSOR_BUSY,         // arrow with hourglass
  CURSOR_SPRAY,        // chain recorder with Shift
  CURSOR_CROSS,        // chain recorder
  CURSOR_HAND,         // a candidate pick is awaited
  CURSOR_MAGNIFIER,    // cover-group editing
  CURSOR_RIGHT_ARROW,  // candidate editing
  CURSOR_PENCIL,       // candidates and logic hidden
  CURSOR_CUSTOM,       // clicks form link sets
};

// 1 from update_cursor(1) until update_cursor(2). GUI thread.
extern int g_busy_cursor;
// The cursor update_cursor gave the panel last (two wx cursors of one stock
// shape do not compare equal, so this says which one it was). GUI thread.
extern int g_panel_cursor;

// Shift 1, Alt 2, Control 4 of the event.
int modifier_bits(const wxKeyboardState& state);
// True while a Super (logo) key is held, from the display's keyboard state:
// wx reports it in no mouse event.
bool super_key_held();
// The key is the one that opens the menu bar in every GTK window (the
// desktop's setting, F10 unless changed): the program leaves it to GTK.
bool opens_menu_bar(const wxKeyEvent& event);
// The modifier bits of a mouse event: as modifier_bits, with a Super key
// counted as Alt. Window managers take Alt with a click for themselves (to
// move the window), others take Super: every desktop leaves one of the two
// to the program. Keys keep their own bits.
int mouse_modifier_bits(const wxKeyboardState& state);

// A right press without modifier keys over the flat board waits for the
// desktop's double-click time before it reaches the engine (and opens the
// grid pop-up): a second right press within that time makes a double click,
// which switches to the 3D view instead. The release and motion that come
// meanwhile wait behind the press: the engine gets them after it, in order,
// or, when a second press ends the wait, not at all. True while a press
// waits.
bool right_press_waiting();
// The wait is over: the waiting press, with the place, buttons and modifier
// keys it was made with, goes to the engine, then the events held behind it.
// Called by the panel's timer.
void right_press_time_up();
// The protocol's code of a wx key code: the arrows (also the keypad's) become
// KEY_LEFT, KEY_UP, KEY_RIGHT, KEY_DOWN; every other code from KEY_SPECIAL on
// becomes 0; a character code stays.
int protocol_key(int wx_code);
// The code a key-down gives the chain recorder (0: none).
int chain_key_code(const wxKeyEvent& event);

// The main frame's key handler (SimFrame::OnKey), also bound to the grid
// pop-up menu: a special key's key-down, or a character, fills the key
// mailbox and the modifiers, and is consumed (not the key that opens the
// menu bar, which goes on to GTK untouched); the key-down of a key that
// gives a character stores nothing and is passed on, so that its character
// event follows. Escape also stops a long operation that runs (outside the
// candidate editor), as a click does, and is then spent: it does not stay
// in the mailbox.
void main_frame_key(wxKeyEvent& event);

// Escape typed over the main window or a tool window that starts long
// operations: while one runs (not the candidate editor, which reads Escape
// itself) it is stopped, as a click stops it, and true is returned; so is a
// solve, find or navigator run asked for and not yet begun, which then ends
// as it begins. The key is then spent: an Escape waiting in the key mailbox is
// taken back out of it before the stop, so that the engine never takes it for
// its own Escape once the operation has ended. False while the engine is idle
// with nothing asked for, or the operation ends within the park's wait: the
// key then goes on as any other (the stop request it raised is forgotten by
// the next ask).
bool escape_stops_operation();

// Binds a tool window's key hook: Escape typed anywhere in it stops a long
// operation (escape_stops_operation); any other key, and an Escape that
// stopped nothing, goes on to the window as before.
void route_escape_to_stop(wxWindow* tool_window);

// Binds main_frame_key to the key-down and character events of every window
// inside window (not the tool windows): the keys of the main frame reach the
// engine whichever of its controls holds the focus (on GTK the frame's focus
// goes to its first control that takes one).
void route_keys_to_main_frame(wxWindow* window);

// The wheel, from the display panel or from the application (a wheel no
// window took): mouse_wheel(rotation) with the engine parked; passed on when
// the engine did not use it. The stored mouse position stays.
void mouse_wheel_event(wxMouseEvent& event);
