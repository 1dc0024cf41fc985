/*
 * Derives the board's colours and pixel geometry from the current settings and stores them in
 * shared words for drawing code on either thread to read. Palette and geometry rebuilds take one
 * mutex, but readers do not, so the stored values must make sense word by word. View start-up
 * needs fonts and palette in place before it draws the board frame. The colour ramp, segment bar
 * and print colours are plain variables outside that mutex. Printing swaps the palette words for a
 * flat scheme and later puts the saved ones back.
 */
#include "engine/view/palette.h"

#include <cstdint>
#include <mutex>

#include "engine/gui_api.h"
#include "engine/model/defs.h"
#include "engine/model/engine_state.h"
#include "engine/model/grid.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/view/board.h"
#include "engine/view/fonts.h"
#include "engine/view/raster.h"
#include "platform/engine_thread.h"
#include "platform/model_lock.h"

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

namespace {
const EngineState kState{g_bar_colour, g_bar_filled, g_bar_segment_width, g_bar_segments,
                          g_bar_shown, g_bar_width, g_board_width, g_box_line_colour,
                          g_cand_default_colour, g_cell_line_colour, g_cell_pitch, g_chequer_dark,
                          g_chequer_light, g_code_colour_table, g_colour_ramp, g_digit_dark,
                          g_digit_light, g_half_pitch, g_saved_colours, g_set_outline_colours,
                          g_value_font, g_value_ink};
}  // namespace

namespace {

// The masks leave each channel at its own bit position, so channel arithmetic needs no shifting
// down and back.
constexpr uint32_t CHANNELS[3] = {0xff0000, 0xff00, 0xff};
constexpr int SET_OUTLINE_COLOURS[6] = {0xe7a2b9, 0xa2e7b9, 0xa2bbe5, 0xe7bb89, 0x9c9c99, 0x939391};

// make_palette and set_geometry may run on both threads at once; one at a time
// keeps each rebuild whole.
std::mutex g_palette_mutex;

}  // namespace

// Each channel is subtracted in place, and a negative difference is dropped, leaving that channel
// 0. For 0x050a10 minus 0x080808, red would go below zero and becomes 0, green gives 2 and blue 8,
// so the result is 0x000208.
int colour_diff(int a, int b) {
  int out = 0;
  for (uint32_t m : CHANNELS) {
    const int d = static_cast<int>(static_cast<uint32_t>(a) & m) - static_cast<int>(static_cast<uint32_t>(b) & m);
    if (d >= 0) out |= d;
  }
  return out;
}

// When a channel of a is below that of b, the difference wraps; the final mask discards the
// wrapped high bits, so the blend still moves downwards. Blending 0xffffff over 0xff3939 with
// alpha 105 adds 198 * 105 / 256 = 81 to green and blue, giving 0xff8a8a.
int colour_blend(int a, int b, int alpha) {
  const uint32_t ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b);
  const uint32_t ualpha = static_cast<uint32_t>(alpha);
  uint32_t out = 0;
  for (uint32_t m : CHANNELS) out |= (((((ua & m) - (ub & m)) * ualpha) >> 8) + ub) & m;
  return static_cast<int>(out);
}

void make_palette() {
  std::lock_guard<std::mutex> lock(g_palette_mutex);
  int shade = g_shade_level;
  // An out-of-range level is replaced and written back, so the setting agrees with the colours
  // built from it. The range also keeps the blend weight shade - 100 within 30..130.
  if (shade < 130 || shade > 230) {
    shade = 205;
    g_shade_level = shade;
  }
  const int background = g_background;
  if (!g_cand_edit_on) {
    g_chequer_light = background & 0xfffffc;
    g_background_dark = colour_diff(background, 0x080808);
    g_cell_line_colour = 0xc0c0cc;
    g_box_line_colour = 0x90909c;
    g_chequer_dark = static_cast<int>(g_background_dark);
  } else {
    // The grey scheme of the candidate editing mode.
    g_chequer_light = background;
    // g_background_dark is not rebuilt in this mode and keeps its earlier value.
    g_chequer_dark = background - 0x0a0a0c;
    g_cell_line_colour = 0xc0c0c0;
    g_box_line_colour = 0xc0c0c0;
  }
  g_value_ink = 0x606063;
  g_cand_default_colour = 3;
  g_code_colour_table = g_code_colours;
  // The tables have nine entries, so the last digit colour used is that of 8; entry 0 is blended
  // from black.
  for (int d = 0; d < 9; d++) {
    g_digit_light[d] = colour_blend(0xffffff, g_digit_colours[d], shade - 100);
    g_digit_dark[d] = colour_blend(0xe0ddd4, g_digit_colours[d], 212);
  }
  for (int i = 0; i < 6; i++) g_set_outline_colours[i] = SET_OUTLINE_COLOURS[i];
}

// With a cell size of 14 the pitch is 56, the board 504 and its canvas 505 wide, and the wall
// geometry gets 252 and 255.
void set_geometry() {
  {
    std::lock_guard<std::mutex> lock(g_palette_mutex);
    const int s = g_cell_size;
    g_value_font = (shown_grid_size(g_defs.settings) & 2) ? 5 : 4;
    g_cell_pitch = 4 * s;
    g_half_pitch = 2 * s;
    g_board_size = 36 * s;
    g_board_width = 36 * s + 1;
    const int half = (36 * s) / 2;
    set_wall_geometry(half, 36 * s - half + 3);
  }
  // Raised only after every geometry word is stored, so the redraw it asks for finds the new
  // values.
  g_redraw = 1;
}

void view_init() {
  loadfont();
  make_palette();
  // The board canvas is the target only while its frame is prepared; the main canvas must be
  // selected again before returning.
  set_draw_target(g_board_canvas, g_board_width);
  set_board_origin(0, 0);
  board_frame(0x00ff00);
  set_draw_target(g_main_canvas, CANVAS_W);
}

int wait_key() {
  for (;;) {
    // Reading and clearing in one atomic step means a key posted in between is not lost. The key
    // is checked before the quit request, so one already waiting is still delivered.
    const int key = g_key.exchange(0);
    if (key != 0) return key;
    if (platform::engine_quit_requested()) return 0;
    engine_sleep(1);
  }
}

void make_colour_ramps(int type) {
  struct Run {
    int base, step;
  };
  // Linear runs base + step * i, stored in order.
  static constexpr Run TYPE0[8] = {{0x1010100, -0x1000}, {0x1000100, -16},     {0x1000000, 0x800},
                                   {0x1000000, 0x800},   {0x1010000, -0x100000}, {0x10000, 16},
                                   {0x10100, -0x1000},   {0x100, -16}};
  // One step can change two channels at once: -0x800 + 8 lowers green by 8 and raises blue by 8
  // per entry, so 0xff00 is followed by 0xf708.
  static constexpr Run TYPE1[4] = {{0xff0000, 0x800}, {0xffff00, -0x80000}, {0xff00, -0x800 + 8}, {0xff, -8}};
  static constexpr Run TYPE2[4] = {{0x800000, 0x40000 + 0x400},
                                   {0xfc0000 + 0x8000, -0x80000 + 0x400},
                                   {0xfc00, -0x400 + 8},
                                   {0x8000 + 0xfc, -0x400 - 4}};
  static constexpr Run TYPE4[4] = {{0x1000000, 0x400},
                                   {0x1000000 + 0x8000, -0x80000 + 0x400},
                                   {0x10000, -0x400 + 8},
                                   {0x8000 + 0x100, -0x400 - 4}};
  const Run* runs = nullptr;
  int run_count = 0;
  switch (type) {
    case 0:
      runs = TYPE0;
      run_count = 8;
      break;
    case 1:
      runs = TYPE1;
      run_count = 4;
      break;
    case 2:
      runs = TYPE2;
      run_count = 4;
      break;
    case 4:
      runs = TYPE4;
      run_count = 4;
      break;
    case 3:
      // Hue from red through yellow, green and cyan to blue, scaled by 222/256,
      // stored from the end so that entry 0 is blue and entry 127 red.
      for (int run = 0; run < 4; run++)
        for (int k = 0; k < 32; k++) {
          int r = 0, g = 0, b = 0;
          switch (run) {
            case 0: r = 255, g = 8 * k; break;
            // Starting from 256 is harmless because the scaling below brings it to 222, which fits
            // in a byte.
            case 1: r = 256 - 8 * k, g = 255; break;
            case 2: g = 255, b = 8 * k; break;
            default: g = 256 - 8 * k, b = 255; break;
          }
          r = r * 222 / 256;
          g = g * 222 / 256;
          b = b * 222 / 256;
          // Run 0, k 0 puts 0xdd0000 in entry 127; run 3, k 31 puts 0x0006dd in entry 0.
          g_colour_ramp[127 - (run * 32 + k)] = (r << 16) | (g << 8) | b;
        }
      return;
    default:
      return;
  }
  // Eight runs give 16 entries each and four give 32, so the ramp is filled exactly.
  const int length = COLOUR_RAMP_SIZE / run_count;
  for (int run = 0; run < run_count; run++)
    for (int i = 0; i < length; i++) g_colour_ramp[run * length + i] = runs[run].base + runs[run].step * i;
}

void progress_bar_on(int colour, int segments) {
  g_bar_shown = 1;
  g_bar_segments = segments;
  g_bar_colour = colour;
  const int board = g_board_size;
  // The division drops the remainder, so the bar can be narrower than the board: 504 pixels in 10
  // segments gives 50 each and a bar of 501. Zero segments gives width 0 here and a bar of 1.
  g_bar_segment_width = segments != 0 ? board / segments : 0;
  g_bar_width = g_bar_segment_width * segments + 1;
}

void progress_bar_off() { g_bar_shown = 0; }

// n is a zero-based segment index, so 0 already fills one segment.
void progress_bar_set(int n) { g_bar_filled = n + 1; }

void flag_colour_codes() {
  for (int c = 0; c < NCANDS; c++) {
    const int marks = g_result_marks[c];
    // Candidates with none of the three low mark bits keep the colour code they had.
    if ((marks & 7) == 0) continue;
    g_cand_colour_codes[c] = static_cast<uint8_t>((marks & 4) ? 4 : (marks & 2) ? 3 : 5);
  }
}

// Call with 1 before 0, since restoring copies whatever the last save left; a second save without
// a restore would overwrite the original colours with the print ones. Other values do nothing.
void print_colours(int save) {
  if (save == 1) {
    g_saved_colours[0] = g_background;
    g_saved_colours[1] = g_background_dark;
    g_saved_colours[2] = g_chequer_light;
    g_saved_colours[3] = g_chequer_dark;
    if (g_explorer_folder == 0) g_background = g_board_colour & ~3;
    const int background = g_background;
    g_board_colour = background;
    g_chequer_light = background;
    int dark = 0;
    // Each channel is lowered by 8 on its own, so no borrow reaches its neighbour: 0xf0f0f0
    // becomes 0xe8e8e8.
    for (int shift = 0; shift <= 16; shift += 8) dark |= (((background >> shift) - 8) & 0xff) << shift;
    g_background_dark = dark;
    g_chequer_dark = dark;
    g_saved_colours[4] = background;
    g_saved_colours[5] = dark;
  } else if (save == 0) {
    g_background = g_saved_colours[0];
    g_background_dark = g_saved_colours[1];
    g_chequer_light = g_saved_colours[2];
    g_chequer_dark = g_saved_colours[3];
  }
}
