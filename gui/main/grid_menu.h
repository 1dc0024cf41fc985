// The grid pop-up menu: a right click on the grid opens a menu for the
// hovered cell or candidate and for the cells or candidates marked by clicks,
// built afresh for each click from the engine's hover and mark state. Its
// commands call the engine's pop-up edits.
//
// The engine's click logic calls show_grid_menu (engine/gui_api.h) from
// mouse_right_down, which the display panel's mouse handler runs with the
// engine parked: the menu is built, shown and its command run under that one
// hold of the model lock, so the state the menu was built from is still the
// engine's when the command runs, and the engine draws no frame while the
// menu is open.
#pragma once

#include <wx/menu.h>

class wxWindow;

// Ids of the pop-up's items and sub-menu entries.
enum : int {
  ID_GRID_DIGIT_ENTRY = 18,  // "Set Digit", "Add Candidate", "Remove Given"
  ID_GRID_TRUTH_ENTRY = 19,
  ID_GRID_LINK_ENTRY = 20,
  ID_GRID_PLANE_ENTRY = 21,
  ID_GRID_BASE_SET = 246,    // 246-250 "Base Set", 251-255 "Cover set", 266-269 planes
  ID_GRID_CLEAR_CAND = 278,
  ID_GRID_CLEAR_CANDS = 279,
  ID_GRID_CLEAR_ELIMS = 280,
  ID_GRID_TOGGLE_VSET = 282,
  ID_GRID_CLEAR_VSET = 283,
  ID_GRID_TOGGLE_MARK = 284,
  ID_GRID_TOGGLE_AUR = 285,
  ID_GRID_CLEAR_AURS = 286,
  ID_GRID_BUILD_VSET = 287,
  ID_GRID_SET_CAND = 288,
  ID_GRID_UNMARK_CELLS = 289,
  ID_GRID_UNMARK_COLOUR = 290,
  ID_GRID_REPEAT = 299,      // no item carries it: the last command again
  ID_GRID_REDRAW = 300,      // no item carries it
  ID_GRID_CLEAR_LOGIC = 301,
  ID_GRID_MARK_CELL = 302,   // 302-306
  ID_GRID_HATCH = 403,       // 403-407
  ID_GRID_SET_DIGIT = 535,   // 535-543
  ID_GRID_ADD_REMOVE = 556,  // 556-564
};

// The pop-up and five of its sub-menus. A menu's title is its first line,
// which GTK makes once, from the title the menu is constructed with.
class SxMenu : public wxMenu {
 public:
  SxMenu(const wxString& title, long style);
  explicit SxMenu(long style);

  // The pop-up's commands.
  void OnCommand(wxCommandEvent& event);
  // A press inside the pop-up is logged and goes on to the library.
  void OnMouse(wxMouseEvent& event);

 private:
  void init();
  wxDECLARE_EVENT_TABLE();
};

extern const char* const g_digit_labels[9];
extern const char* const g_set_labels[5];
extern const char* const g_plane_labels[4];
// The hatch items' labels (GTK has no owner-drawn items: each carries its
// colour as a picture).
extern const char* const g_hatch_labels[5];

// The id of the last command the pop-up ran (0 none).
extern int g_last_popup_command;
// The pop-up while it is shown, else null.
extern SxMenu* g_shown_grid_menu;

// Builds the pop-up for a click on a candidate whose cube byte is kind and
// shows it on the main frame; returns when it has closed (after its command
// has run). The panel argument is not used.
void popup_grid_menu(wxWindow* panel, int kind);
