#include "engine/view/palette.h"

#include "engine/view/board.h"

SharedWord<int> g_shade_level{205};
const int g_digit_colours[10] = {0x000000, 0xff3939, 0x39ff39, 0x3939fd, 0xffff39,
                                 0x39fffd, 0xff39fd, 0xff9c39, 0xbd7bfd, 0x393939};

SharedWord<int> g_chequer_light{0xecead8};
SharedWord<int> g_chequer_dark{0xe4e2d0};
SharedWord<int> g_cell_line_colour{0xd0d0d0};
SharedWord<int> g_box_line_colour{0x909090};
SharedWord<int> g_value_ink{0x606063};
SharedWord<int> g_cand_default_colour{3};
SharedWord<int> g_digit_light[9];
SharedWord<int> g_digit_dark[9];
SharedWord<int> g_set_outline_colours[6];
SharedWord<const int*> g_code_colour_table{g_code_colours};

// Cell size 14 until the first layout.
SharedWord<int> g_cell_pitch{56};
SharedWord<int> g_half_pitch{28};
SharedWord<int> g_board_width{505};
SharedWord<int> g_value_font{4};

int g_colour_ramp[COLOUR_RAMP_SIZE];
int g_bar_shown;
int g_bar_colour;
int g_bar_segments;
int g_bar_segment_width;
int g_bar_width;
int g_bar_filled;
int g_saved_colours[6];

