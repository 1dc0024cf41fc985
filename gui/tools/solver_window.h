// The step-solver window, "Tessel Sudoku Solver": the tool window in which the
// user chooses how the engine's step solver searches (method, automatic or
// manual limits, kinds and sizes of truths, preferred logic), with its
// buttons, solution list, arrow buttons, counters and its two menus. At most
// one exists; the main window's opener (gui/main/tool_windows.cpp) makes it
// on first use and raises it afterwards.
//
// Threads: the window and everything here run on the GUI thread. The engine
// reaches the window only through the hand-over (refresh_solver_window,
// solver_window_ready), whose queued work tests g_solver_window_open again on
// the GUI thread. The settings the engine reads while it finds or solves are
// written with the engine parked; while a long operation runs a change is
// refused with the busy line and the controls show the stored settings again.
#pragma once

#include <wx/frame.h>
#include <wx/textctrl.h>

#include "gui/main/control_fit.h"
#include "gui/tools/core/solver_settings.h"

class PictureButton;
class wxButton;
class wxCheckBox;
class wxMenu;
class wxMenuBar;
class wxRadioButton;
class wxStaticText;

class D_POP;

// Pushed onto EXIT, Find, Apply Path, Solve, Print and the solution list; its
// left-button-down entry comes with the window's button handlers.
class D_POPEvt : public wxEvtHandler {
 public:
  explicit D_POPEvt(D_POP* owner) : pop(owner) {}
  // Left button down on the control: the window's D_POP::OnButton.
  void OnLeftDown(wxMouseEvent& event);
  D_POP* pop;

 private:
  wxDECLARE_EVENT_TABLE();
};

// The solution list (id 3339).
class LTextCtrl : public wxTextCtrl {
 public:
  LTextCtrl(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos, const wxSize& size,
            long style);
  // Focus lost: the event goes on.
  void OnKillFocus(wxFocusEvent& event);
  // Left button released: the step or path row under the caret is selected.
  void OnLeftUp(wxMouseEvent& event);

 private:
  wxDECLARE_EVENT_TABLE();
};

// The six number fields (ids 16397 to 16402).
class STextCtrl : public wxTextCtrl {
 public:
  STextCtrl(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos, const wxSize& size);
  // Reads the field as atoi does, limits it, stores it (engine parked) and
  // writes it back, keeping the insertion point.
  void OnKillFocus(wxFocusEvent& event);

 private:
  wxDECLARE_EVENT_TABLE();
};

class D_POP : public wxFrame {
 public:
  D_POP(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size, long style,
        const wxString& name);
  ~D_POP() override;

  // g_solver_window_open = 1 before the first control exists.
  virtual void BeginCreate();
  // The flag again; the frame centred and refreshed.
  virtual void EndCreate();

  void CreateControls();
  // methodflag from the record, and the option boxes' labels for it.
  void UpdateMethodLabels(int refresh);
  void UpdateEnabling();
  // Automatic (auto_mode 1) or manual (0) arrangement.
  void SetLayout(int auto_mode);
  // Find and Solve idle (their start labels) or searching, Apply Path enabled
  // with can_apply.
  void SetSearchButtons(int idle, int can_apply);
  void ShowPermControls(int show);
  // Controls into the settings: part 0 all, 1 all but the truth sizes, 3 only
  // the truth sizes, any other part nothing.
  void ControlsToSettings(int part);
  // Settings into the controls: part 0 all, 1 all but the fields and the truth
  // sizes, 3 only the truth sizes; every part the menu checks and the layout
  // rule.
  void SettingsToControls(int part);
  void ShowSettings();

  void OnOptionChanged(wxCommandEvent& event);
  void OnMenu(wxCommandEvent& event);
  // EXIT, Find, Apply Path, Solve, Print and the list, by the event's source.
  void OnButton(wxMouseEvent& event);
  // The arrow buttons 3335 to 3338.
  void OnNavButton(wxCommandEvent& event);
  // Key-down of the frame and of the list (bound to the window).
  void OnKeyDown(wxKeyEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnLogicPreferences(wxCommandEvent& event);

  // SetSearchButtons with the shown step given (as the engine's thread read it).
  void SetSearchButtonsAt(int idle, int can_apply, int step_shown);
  // The Solve button's text for the report.
  void SetSolveLabel(int step, int step_shown);
  // The shown controls fitted to their texts, the window to them.
  void Refit();

  wxStaticText* step_counter = nullptr;
  wxStaticText* path_counter = nullptr;
  wxTextCtrl* score_box = nullptr;
  LTextCtrl* solution_list = nullptr;
  wxButton* exit_button = nullptr;
  wxButton* find_button = nullptr;
  wxButton* apply_button = nullptr;
  wxButton* solve_button = nullptr;
  wxButton* print_button = nullptr;
  PictureButton* step_back_button = nullptr;
  PictureButton* step_next_button = nullptr;
  PictureButton* path_back_button = nullptr;
  PictureButton* path_next_button = nullptr;
  wxCheckBox* ignore_singles_box = nullptr;  // never made in this window
  wxCheckBox* cand_truth_boxes[TRUTH_SIZES] = {};
  wxCheckBox* truth_type_boxes[TRUTH_TYPES] = {};
  wxCheckBox* auto_box = nullptr;
  wxCheckBox* rank0_box = nullptr;
  wxCheckBox* option_boxes[OPTION_BOXES] = {};
  wxStaticText* option_labels[OPTION_BOXES] = {};
  wxStaticText* linking_label = nullptr;
  wxRadioButton* truth_type_radios[TRUTH_TYPES] = {};
  wxRadioButton* method_radios[SOLVER_METHODS] = {};
  wxStaticText* method_labels[SOLVER_METHODS] = {};

 private:
  SolverControls read_controls() const;
  void show_menu_checks();
  void show_number_fields();
  bool is_truth_radio(const wxObject* object) const;

  // GTK keeps one button of a radio group selected: while the stored
  // truth-type choice is above 3 and the user has picked no button since,
  // the group shows its last button and the stored choice is kept.
  bool keep_truth_choice_ = false;
  ControlFit fit_;

  wxDECLARE_EVENT_TABLE();
};

// ---- The window's state -------------------------------------------------------------------------------
// g_solver_window_open is the engine's word (engine/model/protocol.h).

// The window; kept when it is destroyed, so every user tests
// g_solver_window_open first.
extern D_POP* g_solver_window;
// 0 while CreateControls builds the controls (the fields and option
// controls then ignore their events), 1 after.
extern int g_solver_controls_ready;
// Bit 0: the engine is idle and Find and Solve show their start labels; bit
// 1: Apply Path is enabled.
extern int g_solver_button_state;
// The frame colour (0xBBGGRR) taken at construction: the background of the
// frame and of the arrow buttons.
extern int g_solver_colour;
extern wxMenuBar* g_solver_menu_bar;
extern wxMenu* g_solver_settings_menu;
// Lives on while it is off the bar (the simple interface).
extern wxMenu* g_solver_favor_menu;
extern wxStaticText* g_solver_auto_label;
extern wxStaticText* g_solver_mode_label;
extern wxStaticText* g_solver_found_label;
extern wxStaticText* g_solver_time_label;
extern STextCtrl* g_field_min_truths;
extern STextCtrl* g_field_max_truths;
extern STextCtrl* g_field_min_perms;
extern STextCtrl* g_field_max_perms;
extern STextCtrl* g_field_link_width;
extern STextCtrl* g_field_forward_width;
// The static texts of the manual section in creation order; the
// permutation labels are [g_solver_perm_labels_first, g_solver_perm_labels_end).
extern wxStaticText* g_solver_manual_labels[MANUAL_LABELS];
extern int g_solver_manual_label_count;
extern int g_solver_perm_labels_first;
extern int g_solver_perm_labels_end;
// State last given to ShowPermControls: -1 not yet, 0 hidden, 1 shown.
extern int g_solver_perm_shown;

// 1 once Find or Solve was started from the window since it opened: closing
// then keeps the grid.
extern int g_solve_from_window;
// The positions of the list's step lines and path rows, as the last applied
// report wrote them (GUI thread only).
extern int g_step_line_starts[400];
extern int g_step_line_count;  // step lines written
extern int g_path_row_starts[100];
extern int g_path_row_count;
extern int g_path_rows_end;
extern int g_list_scroll_pos;
extern int g_list_insertion;
// The values last written to the "Time:" and "Found:" lines, kept across
// windows.
extern double g_shown_time_ms;
extern int g_shown_found_paths;
// The lines last written show a run's values (false: "Time:" and "Found:").
extern bool g_shown_run;

// The step whose line the list was last brought into view for (-1: none
// since the window opened); a report that shows another step brings that
// step's line into view whole (GUI thread only).
extern int g_list_step_in_view;

// Maps a character position of the list to a path row or a step and tells
// the engine (GUI thread).
void select_solution_line(long pos);

// The list's vertical scroll position in pixels (the one a settle still
// under way brings it to), as a rebuild saves it (GUI thread).
int list_scroll_position(wxTextCtrl* list);
// After a rebuild of the list: from the frames that follow, once GTK has laid
// out the new text, the list's scroll position back at top (as far as the
// text reaches), then, with line (a position in the text) not -1, moved by
// as little as it takes to show that whole line: a line that wraps shows all
// its rows, a line taller than the list its first. caret is the insertion
// point just placed. A newer call replaces one under way (GUI thread).
void settle_list(wxTextCtrl* list, int top, long line, long caret);
// The list wraps its lines to its width (a word longer than the width
// between its characters) and never scrolls sideways: no horizontal scroll
// bar appears, not even for a moment while GTK lays out a new text, over its
// bottom line (GUI thread).
void wrap_list_only(wxTextCtrl* list);
// True while a settle that brings a line into view is under way.
bool list_line_settling();
// True while no settle is under way: the list stays where it stands.
bool list_settled();
// Ends a settle under way where the list stands.
void forget_list_settle();

// True while the window is open and its controls are built: the queued work
// of the engine's calls acts only then.
bool solver_window_live();

// The settings dispatcher's interface switch, while the window is open: the
// Auto box, the method buttons and the Favor menu follow g_interface_level.
void solver_window_apply_mode();
// The Solve button's text for step (the report's call); from the engine's
// thread the change is handed to the GUI thread.
void set_solve_label(int step);
