// The main frame: a frame of fixed size with the puzzle list along its top,
// the display panel below it and the status bar; its layout for each size
// mode; the About box; and the close path (the close box and the Exit item)
// that stops the engine, closes the tool windows and ends the program.
#pragma once

#include <wx/frame.h>

#include "gui/main/puzzle_combo.h"

class wxStatusBar;

// Ids of this part of the frame.
enum : int {
  ID_ABOUT = 204,
  ID_EXIT = 5006,
  // The check item "Compact Layout" at the end of the "Grid Size" menu: the
  // same switch as the maximize box, which GTK cannot veto and which a window
  // manager may not offer on a frame of fixed size.
  ID_COMPACT_LAYOUT = 5010,
  ID_PUZZLE_LIST = 194,
  // The explorer's openers: menu "Puzzle File Explorer", the toolbar's "Open
  // Puzzle File Explorer", menu "Sudoku Methods Library", and the library
  // editor, which no control carries.
  ID_OPEN_EXPLORER = 165,
  ID_OPEN_EXPLORER_BUTTON = 166,
  ID_OPEN_LIBRARY = 71,
  ID_EDIT_LIBRARY = 72,
};

class SimFrame : public wxFrame {
 public:
  SimFrame(wxWindow* parent, const wxString& title, const wxPoint& pos, const wxSize& size, long style);
  ~SimFrame() override;

  void OnAbout(wxCommandEvent& event);
  void OnExit(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnIconize(wxIconizeEvent& event);
  void OnMaximize(wxMaximizeEvent& event);
  void OnMenuOpen(wxMenuEvent& event);
  void OnMenuClose(wxMenuEvent& event);
  void OnCompactLayout(wxCommandEvent& event);
  // Every key first: the menu accelerators go before the controls.
  void OnCharHook(wxKeyEvent& event);
  // Key-down and character events: the key mailbox (gui/main/input.cpp).
  void OnKey(wxKeyEvent& event);
  // The keyboard focus of the main frame: GTK cannot give it to the frame
  // itself and would pass it to the first control that takes it (the puzzle
  // list, which makes no character events); the display panel holds it.
  void SetFocus() override;
  // The colour dialogs: ids 128 (frame background), 130 (board) and 131
  // (shadow).
  void OnColour(wxCommandEvent& event);
  // Id 3: the next click on a control shows its help text.
  void OnContextHelp(wxCommandEvent& event);
  // Ids 4-9: the help book.
  void OnHelp(wxCommandEvent& event);
  // The toolbar's previous and next path, the filter icon and the digits.
  void OnToolButton(wxCommandEvent& event);
  // The commands on the puzzle and its logic (gui/main/commands.cpp).
  void OnCommand(wxCommandEvent& event);
  // The settings: check and radio items, four toolbar buttons
  // (gui/main/settings.cpp).
  void OnSetting(wxCommandEvent& event);
  // Id 68 (menu "Tessel Sudoku Solver", toolbar "Open the Tessel Solver"):
  // opens the step-solver window, or raises it when it is open
  // (gui/main/tool_windows.cpp).
  void OnSolverWindow(wxCommandEvent& event);
  // Ids 165 and 166 (puzzle files), 71 (sample library) and 72 (library
  // editing): opens the puzzle file explorer in that mode, raises it when it
  // is open in that mode, or names the open one (gui/main/tool_windows.cpp).
  void OnExplorer(wxCommandEvent& event);
  // The puzzle-file commands: menu ids 186-189, 192, 193, 217-220, 222-225,
  // the Load button (245) and the puzzle list's selection (194)
  // (gui/main/puzzle_list.cpp).
  void OnPuzzleFile(wxCommandEvent& event);
  // Id 199 "Set Image Directory" and id 200 "Set Image File Index"
  // (gui/main/images.cpp).
  void OnImageDir(wxCommandEvent& event);
  void OnImageIndex(wxCommandEvent& event);

 private:
  wxDECLARE_EVENT_TABLE();
};

extern SimFrame* g_main_frame;
extern wxStatusBar* g_status_bar;
extern PuzzleCombo* g_puzzle_combo;

// The context-help text of the puzzle list.
extern const char kPuzzleListHelp[];

// Lays out and shows the frame for the current size mode (declared with the
// engine's calls in engine/gui_api.h): relayout_main_window(show).

// Puts the first three status texts into the status bar's fields (the middle
// one only with three fields) and repaints it.
void show_status_texts();
// Toggles the compact layout (kept on in the simple interface) and lays the
// frame out again: the maximize box and the "Compact Layout" item.
void toggle_compact_layout();
// The height of the row above the display panel: the puzzle list and the
// toolbar buttons at their real heights.
int top_row_height();

// 1 once the Exit item (or the engine's close request) has settled the
// question: the close that follows asks nothing. Never cleared.
extern int g_exit_confirmed;

// The preferences written by the close, while its window is still up: a
// write that fails (a full disk) is said in a box that names the file and
// the reason and asks whether to try again (after the user made room) or to
// exit without them. Once it has run (whatever the answer), the application
// object's end writes them no more.
extern const char kPreferencesCaption[];
void save_preferences_at_close(wxWindow* parent);
bool preferences_settled_at_close();

// 1 when closing would lose something: the grid changed since it was loaded
// or last stored, or no puzzle is current. The close box asks on it.
bool unsaved_changes();
// The Exit item's own condition: any change in the undo ring (saved or not),
// changes older than the ring that no save has kept (the explorer's restore
// brings a changed puzzle back with an empty ring), or no puzzle current.
bool exit_item_asks();

// The tool windows' steps of the close path, called in this order once the
// engine has stopped. Each clears its window's open flag and closes the
// window when it exists; the tool windows install them when they are built.
enum ToolWindowCloser : int { CLOSE_EXPLORER, CLOSE_NAVIGATOR, CLOSE_SOLVER, TOOL_WINDOW_CLOSERS };
void set_tool_window_closer(ToolWindowCloser which, void (*close)());

// Called, when set, as the close leaves an engine that did not stop within
// its wait behind, just before the process ends (with code 0): a process that
// runs the window for other work (the in-process tests) learns that its work
// was cut short there.
void set_leave_hook(void (*hook)());

// The log line of a grid shown smaller than the one chosen, with the pixels
// shown, chosen, and those of grid images.
extern const char kGridShownSmaller[];

// The texts of the About box and of the two exit questions.
extern const char kAboutCaption[];
extern const char kExitCaption[];
extern const char kCloseBoxQuestion[];
extern const char kExitItemQuestion[];
wxString about_text();
