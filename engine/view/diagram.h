// The truth/link diagram: the current logic path as a matrix with one row per
// truth (base set), one column per link (cover set), and in each cell the
// candidates that the row's truth and the column's link have in common. A
// candidate that occurs in more than one cell carries a letter, so that the
// reader can follow it across the matrix.
//
// The diagram is rebuilt for the current path after every evaluation (the path
// display calls build_diagram), drawn beside the board by the view loop, can
// be rearranged by dragging rows and columns with the mouse, and its row and
// column order can be stored with the puzzle and applied again later. The
// stored diagram that a puzzle record carries is in engine/model/view_settings.h
// (g_diag_*, g_diagram_switch), the flag of a diagram stored since the last
// save in engine/model/puzzle_file.h (g_diagram_unsaved). In the simple
// interface (g_interface_level 0) nothing is built, drawn or clicked.
//
// Threads: build_diagram and draw_diagram run where the frame is drawn (the
// engine thread); diagram_mouse, store_diagram and retrieve_diagram run on the
// GUI thread. Both hold the model lock, which guards every table here.
#pragma once

#include <cstdint>

#include "engine/model/grid.h"
#include "engine/model/view_settings.h"

// Most truths a diagram takes (rows besides the elimination row), most rows,
// and most columns. The tables have one spare row and one spare column beyond
// them: moving a row or column goes through the spare one.
inline constexpr int DGM_MAX_TRUTHS = 161;
inline constexpr int DGM_MAX = 162;
inline constexpr int DGM_MAX_COLS = 161;
inline constexpr int DGM_ROOM = DGM_MAX + 1;
// Rows of a path with ordered truths (a chain): its first ordered truths.
inline constexpr int DGM_ORDERED_ROWS = 80;
// Slots of a cell: candidate references (candidate + 1, 0 none).
inline constexpr int DGM_SLOTS = 3;
// Column ids at and above this are candidate columns (DGM_CAND_COLUMN +
// candidate): a candidate of a truth that no selected link covers.
inline constexpr int DGM_CAND_COLUMN = 0x1000;
// Letter values: reference values 0..729.
inline constexpr int DGM_LETTERS = NCANDS + 1;

// Extent bits of g_dgm_extents.
enum : uint8_t {
  DGM_ROW_SPAN = 0x01,   // between the first and last non-empty cell of its row
  DGM_COL_SPAN = 0x02,   // between the first and last non-empty cell of its column
  DGM_ROW_FIRST = 0x04,
  DGM_COL_FIRST = 0x08,
  DGM_ROW_LAST = 0x10,
  DGM_COL_LAST = 0x20,
};

// Where the diagram lies for the mouse (display-panel pixels): the cell area
// starts at (DGM_MOUSE_X, DGM_MOUSE_Y); the toggle area of the view mode is
// the open rectangle between the toggle corners.
inline constexpr int DGM_MOUSE_X = 215;
inline constexpr int DGM_MOUSE_Y = 66;
inline constexpr int DGM_TOGGLE_X0 = 162;
inline constexpr int DGM_TOGGLE_Y0 = 36;
// Results of diagram_mouse.
enum : int { DGM_MOUSE_NONE = 0, DGM_MOUSE_DRAG = 1, DGM_MOUSE_TOGGLE = 2 };

// Colours of the drawing.
inline constexpr int DGM_LINE_COLOUR = 0x404040;
inline constexpr int DGM_CAND_LABEL_INK = 0x770000;
inline constexpr int DGM_TARGET_ROW_PAPER = 0xf08080;
inline constexpr int DGM_TARGET_COL_PAPER = 0x80f080;
inline constexpr int DGM_TWO_REFS_INK = 0xff0000;
inline constexpr int DGM_THREE_REFS_INK = 0xff00ff;
inline constexpr int DGM_BOX_FILLS[4] = {0, 0x00ff66, 0xeeee00, 0xee6600};  // by references
inline constexpr int DGM_BOX_DRAG_FILL = 0xcccc00;
inline constexpr int DGM_STATE_INKS[4] = {0x909090, 0x333333, 0x333333, 0xcc4444};  // by state
// The row label: the set's name and this number ("%s %2d").
inline constexpr int DGM_ROW_LABEL_NUMBER = 48;
// A row whose top lies below this ends the drawing.
inline constexpr int DGM_LAST_ROW_TOP = 930;

// ---- The current diagram (build_diagram) ------------------------------------------
extern int g_dgm_rows;  // truths plus the elimination row, at most DGM_MAX
extern int g_dgm_cols;  // at most DGM_MAX_COLS
// The set of each row: a truth 0..324, or 325 for the elimination row.
extern int16_t g_dgm_row_sets[DGM_ROOM];
// The id of each column: a link set, or DGM_CAND_COLUMN + candidate.
extern int16_t g_dgm_col_sets[DGM_ROOM];
// Per cell up to three candidate references, filled from the first slot.
extern int16_t g_dgm_cells[DGM_ROOM][DGM_ROOM][DGM_SLOTS];
// The letter of each reference value (index 0 and a candidate in no cell ' ',
// a candidate in one cell '*', else "A".."Z", "a".."z" and the codes after
// 'z' in candidate order, up to 255, which every later one shares).
extern uint8_t g_dgm_letters[DGM_LETTERS];
// The line extents of rows and columns (DGM_ROW_* and DGM_COL_* bits).
extern uint8_t g_dgm_extents[DGM_ROOM][DGM_ROOM];
// Build counter, and per set the build in which it became a row.
extern int g_dgm_build;
extern int g_dgm_row_build[NSETS];
// The truths being placed by the build, and how many.
extern int16_t g_dgm_truths[NSETS];
extern int g_dgm_truth_count;

// ---- Drawing and dragging --------------------------------------------------------------
// Pixel height of a row and width of a column: 16 in the large view, 8
// otherwise; set by draw_diagram.
extern int g_dgm_row_h;
extern int g_dgm_col_w;
// A drag runs; the cell pressed; the cell under the pointer (-1 none).
extern int g_dgm_drag;
extern int g_dgm_pick_row;
extern int g_dgm_pick_col;
extern int g_dgm_target_row;
extern int g_dgm_target_col;
// The diagram as it was when the drag started.
extern int16_t g_dgm_saved_cells[DGM_ROOM][DGM_ROOM][DGM_SLOTS];
extern int16_t g_dgm_saved_row_sets[DGM_ROOM];
extern int16_t g_dgm_saved_col_sets[DGM_ROOM];

// ---- Operations --------------------------------------------------------------------------
// Rebuilds the current diagram from the path (a failure leaves it empty and
// forgets the stored diagram's counts). A rebuild ends a drag.
void build_diagram(int path);
// The index into truths (n entries) of the truth that becomes the row: the
// unplaced truth with the most cans in reach of the eliminations (row 0) or of
// the previous rows, else the first unplaced one.
int diagram_rows(const int16_t* truths, int n, int row);
// Fills the row for the set, adding columns; 0, or -1 when the columns
// overflow.
int diagram_columns(int set, int row, int n);
// Draws the diagram with its top-left corner at (x, y) on the main canvas,
// with the drag's preview, and compares it with the stored diagram.
void draw_diagram(int x, int y);
// Press (0) or release (1) at the mouse: DGM_MOUSE_TOGGLE on the toggle area,
// DGM_MOUSE_DRAG when a press started a drag, else DGM_MOUSE_NONE.
int diagram_mouse(int release);
// Keeps the current order as the stored diagram; 1, or 0 (and a log line)
// when it has more than DIAG_MAX_SETS rows or columns.
int store_diagram();
// Applies the stored order to the current diagram when it matches; the result
// of the application (1 applied, 0 not).
int retrieve_diagram();
// Matches the current diagram with the stored one and, with apply, reorders it
// into the stored order; 1 on a match.
int reorder_diagram(int apply);
// g_diag_state from a comparison of the current and the stored diagram.
void compare_diagram();
// Fills g_dgm_extents from the cells.
void compute_diagram_extents();
// Cells of the row (column) whose first reference has the letter ch.
int count_row_letter(int ch, int row);
int count_col_letter(int ch, int col);
