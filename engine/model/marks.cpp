/*
 * Holds the marks and pointer state that the view and the edit operations share. Everything starts
 * at zero except the last hovered candidate and the pick anchor, where 0 would be a real
 * candidate, row, column or digit.
 */
#include "engine/model/marks.h"
#include "engine/model/engine_state.h"

int g_hover_row;
int g_hover_col;
int g_hover_digit;
int g_hover_cand;
int g_hover_valid;
int g_hover_bits;
// With -1 here, hovering candidate 0 first still counts as a change.
int g_last_hover_cand = -1;
uint8_t g_marked_cands[NCANDS];
uint8_t g_marked_cells[81];
int g_pick_row = -1;
int g_pick_col = -1;
int g_pick_digit = -1;
SharedWord<int> g_link_choice{0};

uint8_t g_cell_colours[81];
uint8_t g_game_marks[81];
int g_game_errors = 0;

namespace {
const EngineState kState{g_cell_colours, g_game_errors, g_game_marks, g_hover_bits, g_hover_cand,
                          g_hover_col, g_hover_digit, g_hover_row, g_hover_valid, g_last_hover_cand,
                          g_link_choice, g_marked_cands, g_marked_cells, g_pick_col, g_pick_digit, g_pick_row};
}  // namespace
