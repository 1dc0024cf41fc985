// Hover and click selection on the board: the mouse position mapped to a
// candidate of the flat board or of the 3D cube, the hovered candidate, the
// selection of marked cells and candidates, truth and link sets formed from
// two clicked candidates, pencil marks while candidates are hidden, the
// select-candidate pick, image regions, the switches between 2D, 3D and mouse
// rotation, the Ctrl+Alt drag, the wheel, and the game check of a puzzle
// against its solution.
//
// The hovered and picked candidates, the click marks and the link choice that
// the edit operations read are in engine/model/marks.h.
//
// Threads: the display panel's mouse handler calls these operations on the GUI
// thread with the engine parked (the model lock held, taken through the park
// helper); the view loop calls update_hover, draw_rubber_band and the morph
// drag's pieces on the engine thread, which holds the lock while it draws.
// Every function here assumes the caller holds the model lock. Mouse positions
// come from g_mouse_x / g_mouse_y in display-panel pixels.
#pragma once

#include <cstdint>

#include "engine/model/marks.h"
#include "engine/model/shared_word.h"

// 1 while the candidate clicked last is highlighted (its grid menu is shown).
extern int g_click_highlight;
// The candidate clicked last (-1 none): a second click on it is a repeat.
extern int g_last_click_cand;
// The button of the click being handled: 1 left, 2 right.
extern int g_click_button;

// The view follows the mouse (3D rotation) while set.
extern SharedWord<int> g_mouse_rotation;
// Panel point remembered for switching the mouse rotation on.
struct PanelPoint {
  int x;
  int y;
};
extern PanelPoint g_rotation_point;
// Ctrl+Alt morph drag: 0 none, 1 dragging, 2 released.
extern SharedWord<int> g_drag_state;
// Where the drag began: row, column and digit index of the candidate.
extern int g_drag_row;
extern int g_drag_col;
extern int g_drag_digit;
// A region for image export is being chosen.
extern SharedWord<int> g_region_mode;
// The rubber-band rectangle of that region, in main-canvas pixels.
extern SharedWord<int> g_region_x0;
extern SharedWord<int> g_region_y0;
extern SharedWord<int> g_region_x1;
extern SharedWord<int> g_region_y1;

inline constexpr int RUBBER_BAND_COLOUR = 0x505050;
// A right click this close to the remembered point (squared distance in panel
// pixels) switches the mouse rotation on.
inline constexpr int ROTATION_PICK_DIST_SQ = 29;
// A drawn candidate centre this close to the pointer (squared distance) is hit.
inline constexpr int HIT_3D_DIST_SQ = 99;

// ---- Mapping the mouse ------------------------------------------------------------
// The main-canvas pixel under a panel point.
int panel_to_canvas_x(int mx);
int panel_to_canvas_y(int my);
// Flat board: col and row 0..8 (both -1 when the point is beside the board);
// the sub-cell digit 1..9, or 0 beside the board. With the skewed candidate
// layout the point is first moved back by the skew of the digit it lies on.
int hit_test_2d(int* col, int* row);
// 3D cube: the nearest drawn candidate centre within HIT_3D_DIST_SQ (the
// first in candidate order on a tie); its digit index 0..8, or -1 with col =
// row = -1.
int hit_test_3d(int* col, int* row);
// The hit test of the view shown (3D, or 2D with the digit made 0..8); the
// digit index, or -1 on a miss.
int hit_test(int* col, int* row);

// ---- Hover ----------------------------------------------------------------------------
// The candidate under the mouse becomes the hovered one: 1 on a hit, else 0
// with g_hover_valid = 0. A new candidate raises g_redraw.
int update_hover();
// The hovered cell's pattern (as g_hover_bits) from the cube.
int cell_candidate_bits();
// update_hover, then the base set of the current path that holds the hovered
// candidate (find_path_set: set | 0x8000 and its member position), 0 when none.
int hover_path_set(int* position);

// ---- Clicks ------------------------------------------------------------------------------
// The click logic: popup 0 a left click, 1 a right click with the grid menu.
void click_select(int popup);
void mouse_left_down();
void mouse_left_up();
// A left double click: the click logic in candidate or automatic editing,
// otherwise the link choice flips.
void mouse_left_dclick();
void mouse_right_down();
// A right double click: the flat board and the 3D view change places.
void toggle_view_3d();
// The wheel; delta < 0 is a step forward. 1 when the wheel was used.
int mouse_wheel(int delta);
// Ctrl+Alt press (1) and release (0); the view loop morphs the grid after a
// release.
void mouse_drag(int press);

// ---- Image regions -------------------------------------------------------------------------
// The region mode on, its first corner at the mouse.
void start_rubber_band();
// The second corner at the mouse and the rectangle on the current drawing
// target; every edge goes through the clipping line primitive.
void draw_rubber_band();

// ---- Marks ------------------------------------------------------------------------------------
// Bit 0 of which: clears the marked cells and candidates.
void clear_marks(int which);
int count_marked_cands();
int count_marked_cells();
// Cells whose whole colour byte equals colour.
int count_colour_cells(int colour);
// 3 the candidate is marked, 2 its cell is marked, else 0.
int mark_state(int row, int col, int digit);
// 1 when set (at most 324) holds both candidates among its open ones.
int set_has_pair(int set, int a, int b);
// The index of the n-th (from 0) marked entry in array order, or -1.
int nth_marked_cell(int n);
int nth_marked_cand(int n);

// ---- Game check ---------------------------------------------------------------------------------
inline constexpr uint8_t GAME_MARK_LOST = 'F';   // the solution digit lost its candidate
inline constexpr uint8_t GAME_MARK_WRONG = 0x87;  // another digit is placed
// With exactly one solution: the game marks are cleared and, in game mode
// (settings bit PREF_GAME_MODE), GAME_MARK_LOST marks a cell whose solution
// digit is neither open nor placed and GAME_MARK_WRONG a cell with another
// digit placed; g_game_errors becomes the OR of the marks written (0 out of
// game mode). Returns g_game_errors then; with
// no unique solution nothing is touched and arg comes back.
int check_game(int arg);

// ---- Pixels ---------------------------------------------------------------------------------------
// Copies a w x h rectangle of 24-bit pixels from (sx, sy) of src to (dx, dy)
// of dst; each buffer is given with its width and rows. Pixels outside either
// buffer are left out.
void copy_block(uint8_t* dst, int dst_w, int dst_h, int dx, int dy, const uint8_t* src, int src_w, int src_h,
                int sx, int sy, int w, int h);
