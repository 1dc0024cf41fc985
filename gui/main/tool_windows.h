// The main window's openers of the tool windows and the refreshers that keep
// them in step with the engine. Each tool window exists at most once; its
// pointer and open flag are its own globals (the step-solver window's in
// gui/tools/solver_window.h).
//
// The engine calls refresh_tool_windows and solver_window_ready
// (engine/gui_api.h), and through the first refresh_solver_window, on its own
// thread: the engine calls they make run there at the call, under the model
// lock the engine holds, and the window work is handed to the GUI thread,
// where it first tests the window's open flag again, so that a window closed
// meanwhile is never touched. On the GUI thread the engine calls run with the
// engine parked (skipped while a long operation runs).
#pragma once

// The tool windows' frame style: a caption with the system menu and a close
// box (a Linux window manager shows the close box only when asked), no resize
// border, no minimise or maximise box.
long tool_window_style();

// While the step-solver window is open: the step history starts afresh with
// the present grid as step 0, the window shows the stored settings, its list
// and counters are refilled, and it is repainted.
void refresh_solver_window();

class wxWindow;

// The name the user knows the explorer by in mode (1 puzzle files, 2 the
// sample library, 3 the library opened for editing): "Puzzle File
// Explorer" or "Sudoku Methods Library".
const char* explorer_name(int mode);

// Opens the chaotic search navigator on parent, or raises the open one.
void open_navigator(wxWindow* parent);
// While the navigator is open it shows the stored settings. From the engine
// thread the settings are copied there, at the call, and shown on the GUI
// thread.
void refresh_navigator();

// The outcome dialog of kind, without parent, shown modally: its result (1,
// 2 or 3 by the button; the library's cancel code for the close box).
int run_outcome_dialog(int kind);
// The same on parent with the present g_outcome_kind; the result goes into
// g_dialog_answer.
void run_outcome_dialog_on(wxWindow* parent);
