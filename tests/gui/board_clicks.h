// Clicks on the engine's flat board with the real pointer, and the pop-up
// menu driven while its modal run is open, for the in-process GUI tests; the
// same pointer on the rows of a list and the items of a tree, and the wheel
// with Shift held.
#pragma once

#include <wx/gdicmn.h>

#include <functional>
#include <string>
#include <vector>

class RowList;
class wxMenu;
class wxTreeCtrl;
class wxTreeItemId;

namespace guitest {

// A classic puzzle with a unique solution; r1c1 holds 5.
inline constexpr char kTestPuzzle[] =
    "530070000600195000098000060800060003400803001700020006060000280000419005000080079";

// Puts the 81 digits ('0' for an empty cell) into the grid with the engine
// parked, the candidates seen by a value removed, and has the engine rebuild
// its model; returns once the engine is idle again.
bool load_grid(const char* digits);

// The display panel's point in the middle of candidate (row, col, digit
// 0..8) of the flat board.
wxPoint candidate_point(int row, int col, int digit);
// A panel point on the screen.
wxPoint panel_to_screen(const wxPoint& p);

// Moves the real pointer to the screen point, holds the modifier keys
// (wxMOD_SHIFT, wxMOD_ALT, wxMOD_CONTROL), and presses and releases button
// (wxMOUSE_BTN_LEFT or wxMOUSE_BTN_RIGHT) once, or twice as a double click.
// A press near the last click waits out GTK's double-click time first, so
// that a single click never joins the click before it. Returns once the
// events were handled (a right press that opens the grid pop-up returns
// after the pop-up has closed).
void click_at(const wxPoint& screen, int button, int modifiers = 0, bool double_click = false);
void click_candidate(int row, int col, int digit, int button, int modifiers = 0, bool double_click = false);
// The press of a drag: moves the real pointer to the screen point, holds the
// modifier keys and presses the left button, once the press cannot join the
// last click into a double click (click_at waits the same way); it is then
// the last click. The button and the keys stay down: the caller moves the
// pointer, releases the button, then the keys.
void start_drag_at(const wxPoint& screen, int modifiers);

// A click with the button on the label of the tree's item, scrolled into
// view first; false when the tree does not show it within the step deadline.
bool click_tree_item(wxTreeCtrl* tree, const wxTreeItemId& item, int button);
// A click in the middle of the list's row, at the pixels where GTK itself
// shows it (its hit test), scrolled into view first; false when the row is
// not shown within the step deadline.
bool click_list_row(RowList* list, int row);
// One step of the wheel at the screen point with Shift held, down (forward)
// or up; true once the program has the wheel event.
bool shift_wheel_at(const wxPoint& screen, bool forward);

// Pumps the events for ms milliseconds. A test step waits for the condition
// it needs instead (sync_input, wait_engine_idle, pump_until with the step
// deadline); this stays for callers written before those.
void settle(int ms);

// One line of an open GTK menu, as it shows it.
struct MenuLine {
  std::string label;  // "" for a separator
  bool separator = false;
  bool sensitive = true;
  bool submenu = false;
  bool bold = false;  // the label is drawn in bold
};
// The lines a wx menu shows now, from its GTK widgets; the first line of a
// titled menu is its title.
std::vector<MenuLine> shown_lines(wxMenu* menu);
// True while the menu's GTK widget is mapped (on the screen).
bool menu_shown(wxMenu* menu);
// The screen rectangle of the line with wx item id of menu.
wxRect item_screen_rect(wxMenu* menu, int id);

// Runs act once, from a timer, as soon as the grid pop-up is on the screen
// and laid out; act runs inside the pop-up's modal run and must close it
// (choose an item or press Escape). ran() tells whether it ran.
class GridMenuDriver {
 public:
  explicit GridMenuDriver(std::function<void(wxMenu* menu)> act);
  ~GridMenuDriver();
  GridMenuDriver(const GridMenuDriver&) = delete;
  GridMenuDriver& operator=(const GridMenuDriver&) = delete;
  bool ran() const { return ran_; }

 private:
  void* timer_ = nullptr;
  bool ran_ = false;
  std::function<void(wxMenu*)> act_;
};

// Inside a driver's act: presses Escape, once per open menu level, until the
// pop-up has closed.
void close_grid_menu();
// Inside a driver's act: a real click on the item with the id of menu (the
// pop-up or one of its open sub-menus), once the menu has selected it under
// the pointer.
void choose_menu_item(wxMenu* menu, int id);

}  // namespace guitest
