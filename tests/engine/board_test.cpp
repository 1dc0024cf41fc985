#include "engine/view/board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/gui_api.h"
#include "engine/logic/classifier.h"
#include "engine/model/aur_sets.h"
#include "engine/model/cans.h"
#include "engine/model/defs.h"
#include "engine/model/grid_eval.h"
#include "engine/model/marks.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/model/trace_settings.h"
#include "engine/view/fonts.h"
#include "engine/view/mouse.h"
#include "engine/view/palette.h"
#include "engine/view/path_display.h"
#include "engine/view/raster.h"
#include "engine/view/view_control.h"
#include "engine/view/view_loop.h"
#include "support/logic_oracle.h"
#include "tests/engine/engine_fixture.h"

using namespace oracle;

namespace {

constexpr int BACKGROUND = 0xecead8;
constexpr uint8_t GUARD = 0x5a;
// The goldens' file, one line per board: its name and the hash of its canvas.
const std::string kGoldens = std::string(VOREL_TEST_DATA_DIR) + "/board_goldens.txt";

const char* kPuzzle = "530070000600195000098000060800060003400803001700020006060000280000419005000080079";

int board_px(int x, int y) {
  const uint8_t* p = g_board_canvas + (y * g_board_width + x) * 3;
  return p[0] | (p[1] << 8) | (p[2] << 16);
}

// Pixels of a colour in a rectangle of the board canvas (inclusive).
int count_in(int colour, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y <= y1; y++)
    for (int x = x0; x <= x1; x++) n += board_px(x, y) == colour;
  return n;
}

// FNV-1a over the bytes of the board canvas.
uint64_t canvas_hash() {
  const size_t n = static_cast<size_t>(g_board_width) * g_board_width * 3;
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < n; i++) h = (h ^ g_board_canvas[i]) * 1099511628211ull;
  return h;
}

bool guard_intact() {
  const size_t used = static_cast<size_t>(g_board_width) * g_board_width * 3;
  for (size_t i = used; i < sizeof g_board_canvas; i++)
    if (g_board_canvas[i] != GUARD) return false;
  return true;
}

void write_ppm(const std::string& path) {
  const int w = g_board_width;
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << w << " " << w << "\n255\n";
  for (int i = 0; i < w * w; i++) {
    const uint8_t* p = g_board_canvas + i * 3;
    const char rgb[3] = {static_cast<char>(p[2]), static_cast<char>(p[1]), static_cast<char>(p[0])};
    out.write(rgb, 3);
  }
}

int filter_word(int mode, std::initializer_list<int> digits) {
  int w = mode;
  for (int d : digits) w |= 1 << (d + 5);
  return w;
}

void size(int s) {
  g_cell_size = s;
  set_geometry();
}

// Candidate of digit 1..9.
int open_cand(int row, int col, int digit) { return cand(row, col, digit - 1); }

class BoardPainter : public EngineTest {
 protected:
  void SetUp() override { fresh_board(); }

  // The engine as a fresh start has it, with the fonts the build renders, the
  // palette of the default background and the fixture puzzle's candidates.
  void fresh_board() {
    EngineTest::SetUp();
    std::snprintf(g_home_dir, sizeof g_home_dir, "%s", VOREL_HOME_DIR);
    loadfont();
    g_home_dir[0] = 0;
    init_bit_tables();
    init_box_tables();
    g_background = BACKGROUND;
    g_cell_size = 14;
    set_geometry();
    make_palette();
    g_style_flags = 0;
    g_filter_digits = 0;
    g_defs.settings = 0;
    g_logic_mode = MODE_TRUTHS;
    g_view3d = 0;
    load_puzzle(kPuzzle);
  }

  // Paints the board into the board canvas as a frame of the view loop does,
  // every byte of the canvas buffer set to the guard value first.
  static void paint() {
    std::memset(g_board_canvas, GUARD, sizeof g_board_canvas);
    take_draw_style();
    select_canvas(1);
    paint_cells(1);
    paint_board();
    select_canvas(0);
  }
};

// ---- Golden boards ---------------------------------------------------------------------
//
// Each board state is painted into the board canvas and compared with the
// hash of its canvas in tests/data/board_goldens.txt; a few pixel checks with
// each say what the rule means, so that a wrong golden cannot be blessed
// unnoticed. VOREL_BLESS_BOARDS=<folder> rewrites the goldens' file and writes
// every board as <folder>/<name>.ppm for review.

struct Golden {
  const char* name;
  std::function<void()> setup;
  std::function<void()> check;  // pixel checks after painting (may be empty)
};

// Cell r0c2 of the fixture puzzle holds the candidates 1, 2 and 4; r4c4 only
// 5; r0c0 the value 5 and r0c1 the value 3.
std::vector<Golden> golden_boards() {
  return {
      {"marker_s14", [] {},
       [] {
         // The candidate glyphs of r0c2 at +9, +25 across and +4, +20 down
         // from the cell corner (112, 0): ink of '1' right of x = 121, of '2'
         // right of x = 137, of '4' below y = 20.
         EXPECT_GT(count_in(0x505053, 121, 4, 121 + 12, 4 + 14), 5);
         EXPECT_EQ(count_in(0x505053, 112 + 1, 0, 121 - 1, 55), 0);
         EXPECT_GT(count_in(0x505053, 137, 4, 137 + 12, 4 + 14), 5);
         EXPECT_GT(count_in(0x505053, 121, 20, 121 + 12, 20 + 14), 5);
         EXPECT_EQ(count_in(0x505053, 153, 0, 167, 55), 0);  // no 3, 6 or 9
         // Values in the value ink, box lines darker than cell lines.
         EXPECT_GT(count_in(0x606063, 1, 1, 55, 55), 30);
         EXPECT_EQ(board_px(168, 100), 0x90909c);
         EXPECT_EQ(board_px(56, 100), 0xc0c0cc);
         EXPECT_EQ(board_px(0, 100), BACKGROUND);  // the border
       }},
      {"plain_s14", [] { g_cand_marker_style = 0; }, nullptr},
      {"marker_s12", [] { size(12); }, nullptr},
      {"marker_s11", [] { size(11); }, nullptr},
      {"marker_s10", [] { size(10); }, [] { EXPECT_EQ(g_board_width, 361); }},
      {"cell_filter_one", [] { g_filter_digits = filter_word(0, {1}); },
       [] {
         // r0c2 holds 1 among others: the inset box in digit 1's bright colour.
         EXPECT_EQ(board_px(112 + 3, 3), 0xffff01);
         EXPECT_EQ(board_px(112 + 2, 3), BACKGROUND & ~3);
       }},
      {"cell_filter_several", [] { g_filter_digits = filter_word(0, {1, 2}); },
       [] { EXPECT_EQ(board_px(112 + 3, 3), 0x707071); }},
      {"cell_filter_exact", [] { g_filter_digits = filter_word(0, {1, 2, 4}); },
       [] { EXPECT_EQ(board_px(112 + 3, 3), 0x000001); }},
      {"cell_filter_no_digit", [] { g_filter_digits = filter_word(0, {}); }, nullptr},
      {"shift_cell_one",
       [] {
         g_filter_digits = filter_word(0, {1, 9});
         g_modifiers = MOD_SHIFT;
       },
       [] { EXPECT_EQ(board_px(112 + 3, 3), 0xffff01); }},
      {"shift_cell_several",
       [] {
         g_filter_digits = filter_word(0, {1, 2, 9});
         g_modifiers = MOD_SHIFT;
       },
       [] { EXPECT_EQ(board_px(112 + 3, 3), 0x707071); }},
      {"hatch_one", [] { g_filter_digits = filter_word(1, {5}); },
       [] {
         // Row 0 holds a 5 (r0c0): r0c2 is hatched, r0c0 shows its digit.
         EXPECT_EQ(board_px(112 + 3, 3), 0x404041);
         EXPECT_EQ(board_px(3, 3), 0xff8001);
       }},
      {"hatch_several", [] { g_filter_digits = filter_word(1, {5, 3}); }, nullptr},
      {"hide_one", [] { g_filter_digits = filter_word(2, {1}); },
       [] {
         // The candidate box of 1 in r0c2: from (121 - 4, 4), 14 wide, with a
         // white outline one pixel outside.
         EXPECT_EQ(board_px(117, 4), 0xdcdc01);
         EXPECT_EQ(board_px(131, 18), 0xdcdc01);
         EXPECT_EQ(board_px(116, 10), 0xffffff);
         EXPECT_EQ(board_px(132, 10), 0xffffff);
         EXPECT_EQ(board_px(124, 3), 0xffffff);
       }},
      {"hide_several", [] { g_filter_digits = filter_word(2, {1, 2, 4, 7}); }, nullptr},
      {"colour_marks",
       [] {
         g_cell_colours[2 * 9 + 0] = 2;  // r0c2
         g_cell_colours[4 * 9 + 4] = 5;  // r4c4
         g_cell_colours[0 * 9 + 0] = 3;  // r0c0, a value
         g_filter_digits = filter_word(0, {5});
       },
       [] {
         // A filled mark from corner + 2 with a sunken bevel on the cell; the
         // filter fill of r4c4 shrinks to the inner box and the mark is a ring.
         EXPECT_EQ(board_px(112 + 2, 20), (0x39ff39 & ~3) | 1);
         EXPECT_EQ(board_px(112 + 1, 20), BACKGROUND & ~3);
         EXPECT_EQ(board_px(112, 20), 0x808083);
         const int c = 224;
         for (int k = 1; k <= 6; k++) EXPECT_EQ(board_px(c + k, c + 28), (0x39fffd & ~3) | 1) << k;
         EXPECT_EQ(board_px(c + 7, c + 28), 0xffffff);  // the raised bevel inside the ring
         EXPECT_EQ(board_px(c + 8, c + 28), 0x000001);  // the filter's fill
       }},
      {"colour_marks_with_als",
       [] {
         g_cell_colours[2 * 9 + 0] = 2;
         g_als_cell_marks[8 * 9 + 8] = 1;
         g_style_flags = STYLE_ALS_HIGHLIGHT;
       },
       [] {
         // An ALS mark elsewhere: the mark of r0c2 is a hollow ring of six
         // pixels, with a raised bevel on its inner edge.
         for (int k = 1; k <= 6; k++) EXPECT_EQ(board_px(112 + k, 28), (0x39ff39 & ~3) | 1) << k;
         EXPECT_EQ(board_px(112 + 7, 28), 0xffffff);
         EXPECT_EQ(board_px(112 + 8, 28), BACKGROUND & ~3);
       }},
      {"als_highlight",
       [] {
         g_style_flags = STYLE_ALS_HIGHLIGHT;
         g_als_cell_marks[2 * 9 + 0] = 1;
         g_als_cell_marks[4 * 9 + 4] = 9;
         g_als_cell_marks[8 * 9 + 0] = 12;  // r0c8: beyond the table, the last colour
       },
       [] {
         EXPECT_EQ(board_px(112 + 3, 3), 0xff3939);
         EXPECT_EQ(board_px(448 + 3, 3), 0x393939);
         EXPECT_EQ(board_px(224 + 3, 224 + 3), 0x393939);
       }},
      {"click_selection",
       [] {
         g_click_highlight = 1;
         g_marked_cells[2 * 9 + 0] = 1;  // r0c2
         g_marked_cells[0 * 9 + 0] = 1;  // r0c0, a value
         g_marked_cands[open_cand(0, 2, 1)] = 1;
         g_marked_cands[open_cand(0, 3, 1)] = 1;
         g_cand_colour_codes[open_cand(0, 3, 2)] = 1;
         g_marked_cands[open_cand(0, 3, 2)] = 1;
       },
       [] {
         // The marked cell's interior blended toward blue with a raised bevel
         // inset by 2.
         const int blended = (colour_blend(BACKGROUND & ~3, 0x0000ff, 180) & ~3) | 1;
         EXPECT_EQ(board_px(113, 1), blended);
         EXPECT_EQ(board_px(114, 30), 0xffffff);
         EXPECT_EQ(board_px(112 + 53, 30), 0x808083);
       }},
      {"assumptions",
       [] {
         set_assume(open_cand(0, 2, 1), 1);
         set_assume(open_cand(0, 2, 2), -1);
         const int k = g_can_index[open_cand(0, 2, 4)];
         can_add(g_assume_true, k);
         can_add(g_assume_false, k);
         g_assume_flags = 3;
         g_cube[open_cand(0, 2, 4)] |= CUBE_CAND_MARK;
       },
       nullptr},
      {"vset_in_force",
       [] {
         for (int d : {1, 2, 4}) g_cube[open_cand(0, 2, d)] |= CUBE_VSET;
         g_cand_colour_codes[open_cand(0, 2, 4)] = 10;
         rebuild();
         g_vset_truths = 1;
         g_vset_status = 1;
         g_logic_mode = MODE_TRUTHS | MODE_APPLY_VS;
       },
       nullptr},
      {"vset_not_in_force",
       [] {
         for (int d : {1, 2, 4}) g_cube[open_cand(0, 2, d)] |= CUBE_VSET;
         rebuild();
         g_vset_truths = 1;
       },
       [] {
         // The members are framed in grey, twice at cell size 14.
         EXPECT_EQ(board_px(117, 10), 0x777777);
         EXPECT_EQ(board_px(116, 10), 0x777777);
       }},
      {"ur_nodes_and_marks",
       [] {
         g_cube[open_cand(0, 2, 4)] |= CUBE_UR_NODE;
         g_cube[open_cand(0, 2, 2)] |= CUBE_CAND_MARK;
         g_cube[open_cand(0, 2, 1)] |= CUBE_UR_NODE | CUBE_CAND_MARK;
       },
       [] {
         // The node bar of 4: (x + 8, Y - 10) to (x + 10, Y - 6) from the
         // glyph position (121, 20) shifted by 1, Y = 21 + 9.
         EXPECT_EQ(board_px(130, 20), 0xff0003);
         EXPECT_EQ(board_px(132, 24), 0xff0003);
         EXPECT_EQ(board_px(133, 24), BACKGROUND & ~3);
       }},
      {"game_errors",
       [] {
         g_defs.settings = PREF_GAME_MODE;
         for (int i = 0; i < 81; i++) g_solution[i] = static_cast<uint8_t>(kSolved[i] - '0');
         g_game_marks[2 * 9 + 0] = 'F';   // r0c2
         g_game_marks[3 * 9 + 0] = 0x87;  // r0c3
         g_game_marks[1 * 9 + 0] = 0xc7;  // r0c1, a value
       },
       [] {
         EXPECT_EQ(board_px(113, 1), 0xe0a0a3);
         EXPECT_EQ(board_px(57, 1), 0xe0e0a3);
         EXPECT_GT(count_in(0xe06063, 57, 1, 111, 55), 20);  // the value in red
       }},
      {"outlines",
       [] {
         g_set_info[rset(1, 0)].flags = OUTLINE_STYLE_TRUTH;
         g_set_info[cset(7, 0)].flags = OUTLINE_STYLE_LINK;
         g_set_info[bset(4, 2)].flags = OUTLINE_STYLE_TRUTH | OUTLINE_STYLE_LINK;
         g_set_info[nset(8, 0)].flags = OUTLINE_STYLE_TRUTH;
       },
       [] {
         // Truths sunken from 2 inside their cells; the link alone not at all;
         // the set that is both as a truth.
         EXPECT_EQ(board_px(30, 56 + 2), 0x808083);
         EXPECT_EQ(board_px(30, 112 - 2), 0xffffff);
         EXPECT_NE(board_px(7 * 56 + 2, 400), 0x808083);
         EXPECT_NE(board_px(8 * 56 - 2, 400), 0xffffff);
         EXPECT_EQ(board_px(168 + 2, 200), 0x808083);
         for (int s = 0; s < NCSETS; s++) ASSERT_EQ(g_set_info[s].flags, 0) << s;
       }},
      {"outlines_during_drag",
       [] {
         g_set_info[rset(1, 0)].flags = OUTLINE_STYLE_TRUTH;
         g_drag_state = 1;
         g_hover_cand = open_cand(4, 4, 5);
       },
       [] {
         // Only the hovered candidate's row, column and cell: raised, inset 1.
         EXPECT_EQ(board_px(30, 56 + 2), BACKGROUND & ~3);
         EXPECT_EQ(board_px(30, 224 + 1), 0xffffff);
         EXPECT_EQ(board_px(224 + 1, 30), 0xffffff);
       }},
      {"skewed", [] {
         g_track_skew = 1;
         g_filter_digits = filter_word(2, {1, 2, 3, 4, 5, 6, 7, 8, 9});
       },
       [] {
         // Digit 1 moves 4 left and 4 down: its box from (117 - 4, 4 + 4).
         EXPECT_EQ(board_px(113, 8), 0xdcdc01);
         EXPECT_EQ(board_px(112, 12), 0xffffff);
       }},
      {"hidden_user_marks",
       [] {
         g_style_flags = STYLE_HIDE_CANDS;
         g_cube[open_cand(0, 2, 1)] |= CUBE_RED;
         g_cube[open_cand(0, 2, 4)] |= CUBE_BLUE;
         g_filter_digits = filter_word(0, {5});
       },
       [] {
         EXPECT_GT(count_in(0xf30003, 113, 1, 167, 55), 5);
         EXPECT_GT(count_in(0x0000f3, 113, 1, 167, 55), 5);
         EXPECT_EQ(count_in(0x505053, 1, 1, 503, 503), 0);
         EXPECT_EQ(board_px(3, 3), 0xff8001);  // values of the selected digit filled
       }},
      {"values_lite", [] { g_style_flags = 0x20000; },
       [] {
         EXPECT_GT(count_in(0x606061, 1, 1, 55, 55), 30);
         EXPECT_EQ(count_in(0x606063, 1, 1, 503, 503), 0);
       }},
      {"values_hidden", [] { g_style_flags = STYLE_HIDE_VALUES; },
       [] { EXPECT_EQ(count_in(0x606063, 1, 1, 503, 503), 0); }},
      {"value_size_bit", [] { g_defs.settings = PREF_SIZE_A; set_geometry(); }, nullptr},
      {"print_scheme",
       [] {
         g_defs.settings = PREF_CUSTOM_GRID_COLOUR;
         g_board_colour = 0xd0e0f0;
       },
       [] {
         EXPECT_EQ(board_px(113, 1), 0xd0e0f0);
         EXPECT_EQ(board_px(169, 1), 0xc8d8e8);
         EXPECT_EQ(g_background, BACKGROUND);  // restored afterwards
       }},
      {"colour_codes",
       [] {
         const int cells[][2] = {{0, 2}, {0, 3}, {0, 5}, {0, 6}, {0, 7}, {0, 8}, {1, 1}, {1, 2}, {1, 6}};
         int k = 1;
         for (const auto& rc : cells)
           for (int d = 1; d <= 9 && k <= 13; d++)
             if (g_cube[open_cand(rc[0], rc[1], d)] & CUBE_OPEN) {
               g_cand_colour_codes[open_cand(rc[0], rc[1], d)] = static_cast<uint8_t>(k++);
               break;
             }
         g_cand_colour_codes[cand(0, 0, 4)] = 4;  // the value of r0c0 assigned
       },
       [] {
         // Code 1 (0x0381ff, dark): white ink on its box; the value of code 4
         // in its colour.
         EXPECT_GT(count_in(0x0381ff, 113, 1, 167, 55), 40);
         EXPECT_GT(count_in(0xffffff, 121, 4, 133, 18), 5);
         EXPECT_GT(count_in(0x03d503, 1, 1, 55, 55), 30);
       }},
      {"trace_display",
       [] {
         make_colour_ramps(3);
         g_trace_kind = 1;
         g_trace_scores[open_cand(0, 2, 1)] = 100;
         g_trace_scores[open_cand(0, 2, 2)] = 30;
         g_logic_intensity = 0.5f;
       },
       [] { EXPECT_GT(count_in(g_colour_ramp[50] | 3, 113, 1, 167, 55), 40); }},
      {"cell_tiles",
       [] {
         g_style_flags = STYLE_HIDE_CANDS | 0x40000000;
         g_filter_digits = filter_word(0, {5});
         g_set_info[rset(1, 0)].flags = OUTLINE_STYLE_TRUTH;
       },
       [] {
         EXPECT_EQ(board_px(30, 56), 0xffffff);  // the raised tile of the value r1c0
         EXPECT_NE(board_px(30, 56 + 2), 0x808083);  // no outlines under tiles
       }},
      {"smallest_skewed",
       [] {
         size(9);
         g_track_skew = 1;
         g_filter_digits = filter_word(2, {1, 2, 3, 4, 5, 6, 7, 8, 9});
         for (int c = 0; c < NCANDS; c++)
           if (g_cube[c] & CUBE_OPEN) g_cube[c] |= CUBE_UR_NODE | CUBE_CAND_MARK;
         g_cell_colours[8 * 9 + 8] = 4;
         g_cell_colours[0] = 1;
         for (int s = 0; s < NCSETS; s++) g_set_info[s].flags = OUTLINE_STYLE_TRUTH;
       },
       [] { EXPECT_EQ(g_board_width, 325); }},
  };
}

std::map<std::string, std::string> read_goldens() {
  std::map<std::string, std::string> out;
  std::ifstream in(kGoldens);
  std::string name, hash;
  while (in >> name >> hash) out[name] = hash;
  return out;
}

std::string hex(uint64_t h) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

TEST_F(BoardPainter, GoldenBoards) {
  const char* bless = std::getenv("VOREL_BLESS_BOARDS");
  const std::map<std::string, std::string> goldens = read_goldens();
  std::ostringstream blessed;
  std::string baseline;
  for (const Golden& g : golden_boards()) {
    SCOPED_TRACE(g.name);
    fresh_board();
    g.setup();
    paint();
    EXPECT_TRUE(guard_intact());
    const std::string h = hex(canvas_hash());
    if (g.check) g.check();
    if (std::string(g.name) == "marker_s14") baseline = h;
    // With no digit selected no filter fill is drawn.
    if (std::string(g.name) == "cell_filter_no_digit") {
      EXPECT_EQ(h, baseline);
    }
    if (bless != nullptr) {
      write_ppm(std::string(bless) + "/" + g.name + ".ppm");
      blessed << g.name << " " << h << "\n";
      continue;
    }
    const auto it = goldens.find(g.name);
    ASSERT_NE(it, goldens.end()) << "no golden; bless with VOREL_BLESS_BOARDS=<folder>";
    EXPECT_EQ(h, it->second);
  }
  if (bless != nullptr) {
    std::ofstream(kGoldens) << blessed.str();
    std::printf("blessed %s, images in %s\n", kGoldens.c_str(), bless);
  }
}

// ---- Rules ------------------------------------------------------------------------------

TEST_F(BoardPainter, ZoneColoursAndTheInkRule) {
  EXPECT_EQ(zone_colour(1), 0x10ff8883);
  EXPECT_EQ(zone_colour(2), 0x10ff8883);
  EXPECT_EQ(zone_colour(5), 0x10ff8883);  // some before all
  EXPECT_EQ(zone_colour(4), 0x1088ccff);
  EXPECT_EQ(zone_colour(8), 0x1088ccff);
  EXPECT_EQ(zone_colour(0), 0x10aaaaaf);
  EXPECT_EQ(zone_colour(0x10), 0x10aaaaaf);
  // (red & 0x3f) + green + (blue & 0x3f) below 205: white ink, else 3.
  struct Case {
    int colour, ink;
  } cases[] = {
      {0x00cc00, 0xffffff}, {0x00cd00, 3},        {0xc0cc00, 0xffffff},  // red's top bits do not count
      {0x01cc00, 3},        {0x0000ff, 0xffffff}, {0x3f003f, 0xffffff},  // 126
      {0x3f4f3f, 3},        {0x3f4e3f, 0xffffff}, {0x10dfdf03, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(cand_glyph_ink(c.colour), c.ink) << std::hex << c.colour;
}

// The bounding box of a colour on the board canvas.
struct Box {
  int x1 = 1 << 20, y1 = 1 << 20, x2 = -1, y2 = -1;
};
Box box_of(int colour) {
  Box b;
  for (int y = 0; y < g_board_width; y++)
    for (int x = 0; x < g_board_width; x++)
      if (board_px(x, y) == colour) {
        b.x1 = std::min(b.x1, x);
        b.y1 = std::min(b.y1, y);
        b.x2 = std::max(b.x2, x);
        b.y2 = std::max(b.y2, y);
      }
  return b;
}

void blank_board_canvas() {
  std::memset(g_board_canvas, GUARD, sizeof g_board_canvas);
  select_canvas(1);
  const int w = g_board_width;
  std::memset(g_board_canvas, 0, static_cast<size_t>(w) * w * 3);
}

TEST_F(BoardPainter, CandidateBoxesSitAtTheirGlyphPlacesAndStayOnTheBoard) {
  // At cell size 14 the glyph origins lie 9, 25, 41 across and 4, 20, 36 down
  // from the cell's corner; the box starts 4 left of the origin, 14 wide.
  const int across[3] = {9, 25, 41}, down[3] = {4, 20, 36};
  for (int d = 1; d <= 9; d++) {
    blank_board_canvas();
    draw_cand_fill(2, 1, d, 0x00aa00);
    const Box b = box_of(0x00aa00);
    const int x = 112 + across[(d - 1) % 3] - 4, y = 56 + down[(d - 1) / 3];
    EXPECT_EQ(b.x1, x) << d;
    EXPECT_EQ(b.y1, y) << d;
    EXPECT_EQ(b.x2, x + 14) << d;
    EXPECT_EQ(b.y2, y + 14) << d;
    EXPECT_EQ(board_px(x - 1, y + 5), 0xffffff) << d;
    EXPECT_TRUE(guard_intact());
  }
  // The smallest cell size in the skewed layout: boxes at the board's edges
  // are cut at its side, and nothing reaches past the canvas.
  size(9);
  g_track_skew = 1;
  blank_board_canvas();
  draw_cand_fill(8, 0, 3, 0x00aa00);  // 4 up from the top row
  draw_cand_fill(8, 8, 9, 0x0000aa);  // 4 right of the last column
  EXPECT_EQ(box_of(0x00aa00).y1, 0);
  EXPECT_EQ(box_of(0x0000aa).x2, 324);
  EXPECT_EQ(box_of(0x0000aa).y2, 288 + 2 * 11 + 4 - 3 - 4 + 2 + 9);
  EXPECT_TRUE(guard_intact());
  blank_board_canvas();
  draw_cand_frame(8, 8, 9);
  draw_cell_frame(8, 8, 0xff0000, 1);
  outline_span(8, 9, 8, 9, OUTLINE_STYLE_HOVER);
  board_frame(0x00ff00);
  EXPECT_EQ(board_px(324, 324), 0x00ff00);
  EXPECT_TRUE(guard_intact());
}

TEST_F(BoardPainter, TheBoardIsTheSameAtAnyOriginAndStaysInsideItsSquare) {
  // A busy board: fills, rings, bevels, frames, outlines in the skewed
  // layout (no candidate marks, whose letters reach left of the first column).
  const auto busy = [] {
    g_track_skew = 1;
    g_style_flags = STYLE_ALS_HIGHLIGHT;
    g_filter_digits = filter_word(2, {1, 3, 7, 9});
    g_cell_colours[0] = 2;
    g_cell_colours[8 * 9 + 8] = 3;
    g_als_cell_marks[2 * 9 + 0] = 1;
    g_click_highlight = 1;
    g_marked_cells[8 * 9 + 0] = 1;
    for (int d : {1, 2, 4}) g_cube[open_cand(0, 2, d)] |= CUBE_VSET;
    rebuild();
    g_vset_truths = 1;
    for (int s = 0; s < NCSETS; s += 7) g_set_info[s].flags = OUTLINE_STYLE_TRUTH;
  };
  busy();
  paint();
  const int w = g_board_width;
  std::vector<uint8_t> at_zero(g_board_canvas, g_board_canvas + w * w * 3);

  fresh_board();
  busy();
  std::memset(g_main_canvas, GUARD, sizeof g_main_canvas);
  take_draw_style();
  set_draw_target(g_main_canvas, CANVAS_W);
  const int ox = 300, oy = 200;
  set_board_origin(ox, oy);
  paint_cells(1);
  paint_board();
  int differ = 0, outside = 0;
  for (int y = 0; y < CANVAS_H; y++)
    for (int x = 0; x < CANVAS_W; x++) {
      const uint8_t* p = g_main_canvas + (y * CANVAS_W + x) * 3;
      const bool in = x >= ox && x < ox + w && y >= oy && y < oy + w;
      if (in)
        differ += std::memcmp(p, &at_zero[((y - oy) * w + (x - ox)) * 3], 3) != 0;
      else
        outside += p[0] != GUARD || p[1] != GUARD || p[2] != GUARD;
    }
  EXPECT_EQ(differ, 0);
  EXPECT_EQ(outside, 0);
}

TEST_F(BoardPainter, PlainCandidatesInThePaperColourDisappear) {
  g_cand_marker_style = 0;
  const int paper = 0x102030;
  const int mid = (g_background / 2 + g_background_dark) / 2;
  for (int colour : {paper, mid, 0x00aa00}) {
    blank_board_canvas();
    draw_cand_glyph(5, 4, 4, 5, colour, paper);
    const int want = colour == 0x00aa00 ? 0x00aa00 : paper;
    EXPECT_GT(count_in(want, 224, 224, 279, 279), 5) << std::hex << colour;
  }
  // In the marker style a candidate in the paper colour is not drawn at all.
  g_cand_marker_style = 1;
  blank_board_canvas();
  draw_cand_glyph(5, 4, 4, 5, paper, paper);
  EXPECT_EQ(count_in(0, 0, 0, 504, 504), 505 * 505);
}

TEST_F(BoardPainter, TheCandidateEditingBoard) {
  g_cand_marker_style = 0;
  g_view3d = 1;
  blank_board_canvas();
  draw_all_cells(1);
  EXPECT_EQ(g_cand_font, 2);
  EXPECT_EQ(g_view3d, 0);
  EXPECT_GT(count_in(0x4040ff, 113, 1, 167, 55), 10);  // the open digits of r0c2
  EXPECT_GT(count_in(0x000000, 1, 1, 55, 55), 30);     // the value of r0c0
  // A digit beside a cell's value draws nothing; the value itself redraws.
  const std::vector<uint8_t> before(g_board_canvas, g_board_canvas + 505 * 505 * 3);
  draw_cell(0, 0, 4, 0xff0000);
  EXPECT_EQ(std::memcmp(before.data(), g_board_canvas, before.size()), 0);
  draw_cell(0, 0, 5, 0xff0000);
  EXPECT_GT(count_in(0xff0000, 1, 1, 55, 55), 30);
  EXPECT_EQ(g_cand_font, 2);
}

// ---- The small clear operations and their requests --------------------------------------

TEST_F(BoardPainter, RequestsClearColoursCandidateMarksAndUserMarks) {
  const int c = open_cand(0, 2, 1);
  g_cube[c] |= CUBE_CAND_MARK | CUBE_RED | CUBE_BLUE | CUBE_UR_NODE;
  g_cube[cand(0, 0, 4)] |= CUBE_RED;  // a value with a red mark
  g_cell_colours[5] = 3;
  g_request = REQ_CLEAR_CELL_COLOURS;
  EXPECT_EQ(tool_command(), 0);
  EXPECT_EQ(g_cell_colours[5], 0);
  EXPECT_EQ(g_cube[c] & CUBE_CAND_MARK, CUBE_CAND_MARK);

  g_request = REQ_CLEAR_CAND_MARKS;
  EXPECT_EQ(tool_command(), 0);
  EXPECT_EQ(g_cube[c], CUBE_OPEN | CUBE_RED | CUBE_BLUE | CUBE_UR_NODE);

  g_clear_mark_bits = CUBE_RED;  // "Clear Red User Marks"
  g_request = REQ_CLEAR_USER_MARKS;
  EXPECT_EQ(tool_command(), 0);
  EXPECT_EQ(g_cube[c], CUBE_OPEN | CUBE_BLUE | CUBE_UR_NODE);
  EXPECT_EQ(g_cube[cand(0, 0, 4)], CUBE_VALUE);
  EXPECT_EQ(g_request, 0);
  EXPECT_EQ(g_redraw, 1);
  // The state bits are never cleared, whatever the mask.
  clear_cand_bits(0xff);
  EXPECT_EQ(g_cube[c], CUBE_OPEN);
  EXPECT_EQ(g_cube[cand(0, 0, 4)], CUBE_VALUE);
}

TEST_F(BoardPainter, ThePathDisplayAndALoadClearTheirMarks) {
  g_cell_drawn[7] = 1;
  show_path(0, 0);  // an empty edit buffer: only the marks of the last frame go
  EXPECT_EQ(g_cell_drawn[7], 0);
  g_game_marks[3] = 'F';
  reset_view_state();
  EXPECT_EQ(g_game_marks[3], 0);
}

TEST_F(BoardPainter, TheBoardCanvasOfTheCandidateEditingMode) {
  g_display_x = 10;
  g_display_y = 20;
  std::memset(g_board_canvas, 0, sizeof g_board_canvas);
  draw_board_canvas(1);
  EXPECT_EQ(board_px(56, 100), 0xc0c0cc);  // cells and lines painted
  EXPECT_GT(count_in(0x606063, 1, 1, 55, 55), 30);
  EXPECT_EQ(g_draw_buf, g_main_canvas);
  EXPECT_EQ(g_board_x, 10 + 252 - 60);
  EXPECT_EQ(g_board_y, 20);
  // Without fill the cells keep what they had.
  std::memset(g_board_canvas, 0, sizeof g_board_canvas);
  draw_board_canvas(0);
  EXPECT_EQ(board_px(113, 50), 0);
  EXPECT_GT(count_in(0x606063, 1, 1, 55, 55), 30);
}

}  // namespace
