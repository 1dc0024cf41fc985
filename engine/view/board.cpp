#include "engine/view/board.h"

uint8_t g_board_canvas[BOARD_CANVAS_MAX * BOARD_CANVAS_MAX * 3];
int g_board_x;
int g_board_y;
const int g_code_colours[14] = {0,        0x0381ff, 0xff5703, 0xff0303,   0x03d503, 0xff5703, 0x575757,
                                0x10c060f3, 0xff03ff, 0x505053, 0x10dfdf03, 0xffddbf, 0x666666, 0xee9943};
