// The settings of the view that every puzzle record keeps with its puzzle: the
// view word and angles, the cross-hair, the logic-view options and the stored
// truth/link diagram. The view above reads and changes them while it draws;
// the puzzle record (engine/model/puzzle_file.h) stores and restores them.
#pragma once

#include <cstdint>

#include "engine/model/shared_word.h"

// View word. The view loop adopts the GUI's requested flags (g_view_flags_req
// of the view) into it every turn; the GUI reads it for its menus.
extern SharedWord<int> g_view_flags;
enum : int {
  VIEW_FLAT_ONLY = 0x1,    // the flat board only
  VIEW_FRAME = 0x4,        // the board frame on ...
  VIEW_NO_FRAME = 0x8,     // ... or off; also the side of the walls
  VIEW_PERSPECTIVE = 0x10,
};
// Angles of the 3D view, in radians.
extern float g_view_rx;
extern float g_view_ry;
extern float g_view_rz;
// Position of the 3D cross-hair on the main canvas.
extern int16_t g_cross_x;
extern int16_t g_cross_y;

// Logic-view options.
extern SharedWord<uint8_t> g_logic_view_bits;
enum : uint8_t {
  VIEW_BITS_AURS_BLACK = 0x04,   // "Show AURs as Black Cand."
  VIEW_BITS_RANK0_BLACK = 0x08,  // "Show Rank-0 Links as Black"
  // A switch from candidate to truth editing keeps every listed link, not
  // only the flagged ones; the cover progress of an evaluation also raises it
  // while it shows its frame.
  VIEW_KEEP_ALL_LINKS = 0x20,
  VIEW_COVER_PROGRESS = 0x20,
};
// Further view options: 0x20 show candidate permutations; 0x80 read by the
// diagram painter.
extern SharedWord<uint8_t> g_view_extra_bits;
inline constexpr uint8_t VIEW_EXTRA_PERMS = 0x20;
// View options.
extern int g_view_options;
// Alt and Control turn the light of the 3D view with the mouse, and the faces
// of the cubes are shaded.
inline constexpr int VIEW_OPTION_LIGHT = 0x4;

// ---- The stored truth/link diagram ------------------------------------------------
inline constexpr int DIAG_MAX_SETS = 100;  // most rows and most columns

extern int g_diag_truth_count;  // truth (row) sets stored, at most 100
extern int g_diag_link_count;   // link (column) sets stored, at most 100
extern int g_diag_state;        // state word of the stored diagram
extern int16_t g_diag_truths[DIAG_MAX_SETS];  // truth sets in diagram order
// Column ids in diagram order: a link set, or 0x1000 + candidate.
extern int16_t g_diag_links[DIAG_MAX_SETS];
// View mode of the diagram: 0 title box only, 1 small cells, 2 large cells.
extern uint8_t g_diagram_switch;
