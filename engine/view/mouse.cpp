#include "engine/view/mouse.h"

int g_hover_row;
int g_hover_col;
int g_hover_digit;
int g_hover_cand;
uint8_t g_marked_cands[NCANDS];
int g_game_errors = 0;
