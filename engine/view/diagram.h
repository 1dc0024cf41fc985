// The truth/link diagram: the stored diagram that a puzzle record carries.
#pragma once

#include <cstdint>

inline constexpr int DIAG_MAX_SETS = 100;  // most rows and most columns

extern int g_diag_truth_count;  // truth (row) sets stored, at most 100
extern int g_diag_link_count;   // link (column) sets stored, at most 100
extern int g_diag_state;        // state word of the stored diagram
extern int16_t g_diag_truths[DIAG_MAX_SETS];  // truth sets in diagram order
// Column ids in diagram order: a link set, or 0x1000 + candidate.
extern int16_t g_diag_links[DIAG_MAX_SETS];
// View mode of the diagram: 0 title box only, 1 small cells, 2 large cells.
extern uint8_t g_diagram_switch;

// The current diagram: one row per truth, one column per link.
inline constexpr int DGM_MAX = 162;  // most rows and most columns
extern int16_t g_dgm_row_sets[DGM_MAX];  // set of each row; 325 the elimination row
// Pixel height of a diagram row and width of a column: 16 in the large view, 8 otherwise.
extern int g_dgm_row_h;
extern int g_dgm_col_w;
