#include "engine/view/board.h"
#include "engine/model/engine_state.h"

uint8_t g_board_canvas[BOARD_CANVAS_MAX * BOARD_CANVAS_MAX * 3];
int g_board_x;
int g_board_y;
const int g_code_colours[14] = {0,        0x0381ff, 0xff5703, 0xff0303,   0x03d503, 0xff5703, 0x575757,
                                0x10c060f3, 0xff03ff, 0x505053, 0x10dfdf03, 0xffddbf, 0x666666, 0xee9943};

const int g_digit_bright[9] = {0xffff01, 0x80ff01, 0x00fffd, 0x5555fd, 0xff8001,
                               0x00ff81, 0xd555d5, 0x0080fd, 0xff2b29};
const int8_t g_glyph_row[10] = {1, 0, 0, 0, 1, 1, 1, 2, 2, 2};
const int8_t g_glyph_col[10] = {1, 0, 1, 2, 0, 1, 2, 0, 1, 2};
int g_track_skew = 0;

namespace {
const EngineState kState{g_board_canvas, g_board_x, g_board_y, g_track_skew};
}  // namespace
const int g_skew_dx[9] = {-4, -4, -4, 0, 0, 0, 4, 4, 4};
const int g_skew_dy[9] = {-4, 0, 4, -4, 0, 4, -4, 0, 4};
