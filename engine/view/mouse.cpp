#include "engine/view/mouse.h"

int g_hover_row;
int g_hover_col;
int g_hover_digit;
int g_hover_cand;
int g_hover_valid;
int g_click_highlight;
uint8_t g_marked_cands[NCANDS];
int g_pick_row = -1;
int g_pick_col = -1;
int g_pick_digit = -1;
SharedWord<int> g_link_choice{0};
uint8_t g_game_marks[81];
int g_game_errors = 0;
SharedWord<int> g_mouse_rotation{0};
PanelPoint g_rotation_point;
SharedWord<int> g_drag_state{0};
SharedWord<int> g_region_mode{0};
SharedWord<int> g_region_x0{0};
SharedWord<int> g_region_y0{0};
SharedWord<int> g_region_x1{0};
SharedWord<int> g_region_y1{0};
