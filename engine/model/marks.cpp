#include "engine/model/marks.h"

int g_hover_row;
int g_hover_col;
int g_hover_digit;
int g_hover_cand;
int g_hover_valid;
uint8_t g_marked_cands[NCANDS];
int g_pick_row = -1;
int g_pick_col = -1;
int g_pick_digit = -1;
SharedWord<int> g_link_choice{0};

uint8_t g_cell_colours[81];
uint8_t g_game_marks[81];
int g_game_errors = 0;

