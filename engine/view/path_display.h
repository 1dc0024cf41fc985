// The path display: every frame of the view loop shows the current path of
// the edit buffer. show_path evaluates it when it changed (its eliminations,
// assignments, name and counters then belong to it) and draws it; this file
// also keeps the texts that describe the state for the GUI (the eleven
// counter labels and values, the status-bar texts, the class-name line) and
// draws the colour legend of the flat view.
//
// The texts are fixed buffers, always NUL-terminated within their size; the
// GUI reads them when PANEL_* bits of g_panel_dirty ask it to.
#pragma once

#include <cstdint>

inline constexpr int STATUS_TEXT_COUNT = 5;
inline constexpr int STATUS_TEXT_SIZE = 250;
inline constexpr int PANEL_SLOTS = 11;
inline constexpr int PANEL_TEXT_SIZE = 40;
// The truth part of the third status text is cut at this many characters.
inline constexpr int STATUS_TRUTHS_MAX = 240;

// Counter layouts of set_panel_labels and set_panel_values.
enum : int { PANEL_LAYOUT_LOGIC = 0, PANEL_LAYOUT_SEARCH = 1, PANEL_LAYOUT_MAKER = 2 };

// ---- Texts for the GUI -------------------------------------------------------------
extern char g_panel_labels[PANEL_SLOTS][PANEL_TEXT_SIZE];
extern char g_panel_values[PANEL_SLOTS][PANEL_TEXT_SIZE];
// The label layout written last; -1 until the first. The values written are
// always this layout's.
extern int g_panel_layout;
// Whether the solver window was open at the last look of
// follow_solver_window.
extern int g_solver_seen_open;
// Status-bar texts; the GUI shows the first three: the path number, rank and
// permutation, and the truths and links.
extern char g_status_texts[STATUS_TEXT_COUNT][STATUS_TEXT_SIZE];
// Names of the cell filters of the toolbar filter word (bits 0-2).
extern const char* const g_filter_names[5];
// Legend section headers; the legend uses the first pair.
extern const char* const g_legend_headers[2][2];

// Search counters of the search layout, written by the step solver.
extern int g_search_count;
extern int g_duplicate_count;
extern int g_reject_count;
extern int g_subpath_count;

// ---- Drawing state ---------------------------------------------------------------
// The digit plane of the box-digit sets of the path being drawn (9.9 when
// there is at most one); the box-set bars of the 3D view turn their stubs
// toward the far side of it.
extern float g_plane_mean;
// Cover group that the path display evaluated last; -1 makes the next frame
// evaluate the current path again.
extern int g_evaluated_group;
// The permutation of the current path that the display shows, 0 .. the
// path's permutation count - 1.
extern int g_perm_shown;

// ---- Operations ------------------------------------------------------------------
// Evaluates path when needed and draws it; mode bit 1 (2) only draws.
void show_path(int path, int mode);
// The colour legend of the flat view at (g_legend_x, g_legend_y).
void draw_legend();
// The board canvas for the candidate editing mode: the board drawn into it,
// the main canvas selected again, and the legend when the settings ask for it.
void draw_board_canvas(int fill);
// Writes the labels of a layout; nothing when it is the layout written last.
// Otherwise writes the layout's values with them, raises PANEL_LABELS and
// PANEL_VALUES and tells the GUI of both at once.
void set_panel_labels(int layout);
// Writes the values of the layout whose labels are shown (the logic view's
// before any are) and raises PANEL_VALUES (no callback).
void set_panel_values();
// The search counters go with the solver window: when the window has closed
// since the last call while they are shown, the logic view's labels and
// values come back. Called at every turn of the view loop.
void follow_solver_window();
// The status texts of a path; links are the n link sets being drawn.
void path_status_text(int path, const int16_t* links, int n);
// g_plane_mean from the first count truths of the path and the n link entries.
void path_centroid(int path, int count, const int16_t* links, int n);
// "Paths %d" ("%d" in the compact layout) into the first status text.
void paths_count_text();
// Empties the status texts and writes "No paths" into the first.
void clear_status_texts();
// Puzzle-derived view state back to its start after a load or a new grid:
// the undo ring emptied, the solution-list selection dropped, the click logic
// back to truths, the cursor updated.
void reset_view_state();
