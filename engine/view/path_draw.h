// Set bars and path drawing: sets drawn as bars through their candidates, and
// a whole logic path with its truths, links, eliminations, assignments, AUR
// rectangles and zone bands, built from the boxes of the candidate cube
// renderer (cube_render.h).
//
// The type of a set is set / 81 (0 row, 1 column, 2 cell, 3 box, 4 the two
// virtual sets); its kind, as draw_set_bar and mark_track_line take it, is the
// bit 0x100 << type (SET_KIND_*).
//
// Bars and tracks share the occupancy grid g_track_grid: every cell is split
// into 9 x 9 track positions, and digit index d of cell (r, c) sits at grid
// row 9r + g_track_sub_row[d], grid column 9c + g_track_sub_col[d]. The path
// display clears the grid and the per-set drawn marks before a path is drawn.
#pragma once

#include <cstdint>

#include "engine/model/grid.h"
#include "engine/model/paths.h"

// Set kinds.
enum : int {
  SET_KIND_ROW = 0x100,
  SET_KIND_COL = 0x200,
  SET_KIND_CELL = 0x400,
  SET_KIND_BOX = 0x800,
  SET_KIND_VIRTUAL = 0x1000,
};
inline constexpr int set_kind(int set) { return 0x100 << (set / 81); }

// Flags of mark_set_2d besides the cube flags.
enum : int {
  ZONE_TRUTH = 0x10,            // a truth's band: thinner in 3D, outlined as a truth
  ZONE_LINK = 0x20,             // a link's band, in the link-zone colour
  ZONE_HOVER = 0x20000000,      // the sets of the hovered candidate during a morph drag
  ZONE_HIGHLIGHT = 0x40000000,  // a thin highlight line along the set
};

// Outline bits of SetInfo::flags that the 2D board painter reads.
enum : int16_t { OUTLINE_TRUTH = 4, OUTLINE_LINK = 8 };

inline constexpr int TRACK_GRID_SIZE = 81;
inline constexpr int MAX_VIEW_SETS = 160;
// Room for the candidates of every truth a path may list, repeats included
// (the virtual set may hold every can).
inline constexpr int MAX_DRAWN_TRUTH_CANDS = MAX_LIST_SETS * 9 + 320;

// ---- Per-frame records ---------------------------------------------------------
// Occupancy of bars and tracks; read by the box-set bars when g_route_choice
// is set.
extern int8_t g_track_grid[TRACK_GRID_SIZE][TRACK_GRID_SIZE];
extern const int8_t g_track_sub_row[9];
extern const int8_t g_track_sub_col[9];
// Box-set bars choose the less occupied of their two L-routes while set.
extern int g_route_choice;
// By set: its flat-view zone band has been drawn in this frame.
extern uint8_t g_set_drawn_2d[NSETS];
// The links drawn by the last draw_path, handed to the status texts.
extern int16_t g_view_sets[MAX_VIEW_SETS];
extern int g_view_set_count;
// Bit 31 of the flags of the path being drawn (an illegal logic is dimmed).
extern uint32_t g_path_dimmed;
// The candidate records of the truths of the path drawn last, in base-list
// order with repeats.
extern const CandInfo* g_drawn_truth_cands[MAX_DRAWN_TRUTH_CANDS];
extern int g_drawn_truth_cand_count;

// ---- Colour tables ---------------------------------------------------------------
// By type: row, column, cell, box, and the link-zone grey.
extern const int g_set_type_colours[5];
// By type: row, column, cell, box, the virtual sets.
extern const int g_set_kind_colours[5];
// Truth bars by type: row, column, cell, box.
extern const int g_truth_kind_colours[4];
extern const int g_aur_colours[8];

// ---- Drawing ------------------------------------------------------------------------
// A bar from candidate position (r1, c1, d1) to (r2, c2, d2) of size w (the
// bar's half-thickness is w - 1), in the cube flags; CUBE_SET_ONE draws one
// box at the first end instead, lengthened along the kind's direction.
// Leaves g_blend_weight at 0.9.
void draw_set_bar(int r1, int c1, int d1, int r2, int c2, int d2, int w, int colour, int flags, int kind);
// Marks a run of g_track_grid: kind SET_KIND_ROW along a grid row, SET_KIND_COL
// along a grid column (others nothing), and lowers the entries just outside
// both ends by 1.
void mark_track_line(int c1, int r1, int d1, int c2, int r2, int d2, int kind);
// A zone band along a set, and the set's outline bit for the 2D board.
// Leaves g_blend_weight at the band's weight.
void mark_set_2d(int set, int flags);
// One set with its candidates (the Truth cell filter of the view loop):
// emphasised in a dark colour when plain is set.
void draw_set(int set, int size, int cube_size, int plain);
// One truth of a path, with the colours and colour codes of its candidates;
// order is its place in an ordered chain of count truths, or -1.
void draw_path_set(int path, int set, int order, int count, int draw);
// A whole path; with draw 0 only the colour codes, zones and texts.
void draw_path(int path, int draw);

// ---- Helpers that nothing calls --------------------------------------------------------
void mark_set_2d_if(int set, int flags);
void draw_cand_set_box(int cand, int set, int colour, int flags);
void draw_cand_stub(int cand, int set, int colour, int flags);
void draw_cell_box2d(int unused, int row, int col, int flags, int colour);
void draw_aur_boxes();

// ---- Per-frame clearing (the path display) --------------------------------------------
void clear_track_grid();
void clear_set_drawn_2d();
