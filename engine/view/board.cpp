/*
 * Draws the sudoku board with its fills, marks, digits and set outlines into the current draw
 * target. paint_cells lays down the cell backgrounds and grid lines. paint_board then has prepare
 * gather what holds for the whole board in a BoardState, paints each cell as a candidate or a
 * value cell, and draws the set outlines last. Lines and fills pass through helpers that clip to
 * the board, while glyphs go straight to the raster calls. Two file-level flags tell
 * draw_cell_frame whether a colour mark must be a hollow ring, so fills have to set them before
 * the mark is drawn.
 */
#include "engine/view/board.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/gui_api.h"
#include "engine/logic/classifier.h"
#include "engine/model/aur_sets.h"
#include "engine/model/backtrack.h"
#include "engine/model/cans.h"
#include "engine/model/defs.h"
#include "engine/model/engine_state.h"
#include "engine/model/grid.h"
#include "engine/model/grid_eval.h"
#include "engine/model/marks.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/model/results.h"
#include "engine/model/trace_settings.h"
#include "engine/model/view_settings.h"
#include "engine/view/fonts.h"
#include "engine/view/mouse.h"
#include "engine/view/palette.h"
#include "engine/view/raster.h"
#include "engine/view/view_control.h"

uint8_t g_board_canvas[BOARD_CANVAS_MAX * BOARD_CANVAS_MAX * 3];
int g_board_x;
int g_board_y;
// An entry may carry the FRAME_SINGLE bit above its 24 colour bits, as entries 7 and 10 do;
// draw_cand_glyph then draws a frame instead of a filled box.
const int g_code_colours[14] = {0,        0x0381ff, 0xff5703, 0xff0303,   0x03d503, 0xff5703, 0x575757,
                                0x10c060f3, 0xff03ff, 0x505053, 0x10dfdf03, 0xffddbf, 0x666666, 0xee9943};

// Indexed by digit - 1, like g_digit_fill below.
const int g_digit_bright[9] = {0xffff01, 0x80ff01, 0x00fffd, 0x5555fd, 0xff8001,
                               0x00ff81, 0xd555d5, 0x0080fd, 0xff2b29};
const int g_digit_fill[9] = {0xdcdc01, 0x6edc01, 0x00dcdd, 0x4a4add, 0xdc6e01,
                             0x00dc6d, 0xb84ab9, 0x006edd, 0xdc4a49};
// Indexed by the low four bits of a cell's game mark.
const int g_game_colours[16] = {0,        0xa0a0a0, 0x709070, 0x7088a0, 0xffa093, 0xffff93, 0xe0a0a3, 0xe0e0a3,
                                0x8080a0, 0x80a080, 0x909091, 0xa89091, 0x90a891, 0x9090a9, 0xa8a891, 0x90a89d};
// Glyph positions in a 3 x 3 layout, indexed by position: 1 to 9 run left to right and top to
// bottom, and 0, the value, shares the centre with 5. Position 6 gives row 1, column 2.
const int8_t g_glyph_row[10] = {1, 0, 0, 0, 1, 1, 1, 2, 2, 2};
const int8_t g_glyph_col[10] = {1, 0, 1, 2, 0, 1, 2, 0, 1, 2};
// Indexed by digit - 1. The x shift follows the digit's row in the 3 x 3 layout and the y shift
// its column, so digits 1, 2 and 3 all move 4 to the left but by different heights.
const int g_skew_dx[9] = {-4, -4, -4, 0, 0, 0, 4, 4, 4};
const int g_skew_dy[9] = {-4, 0, 4, -4, 0, 4, -4, 0, 4};
int g_track_skew = 0;
int g_cand_marker_style = 1;
// draw_cell and draw_all_cells switch to another font for their own glyphs and put back 2, not the
// value they found.
int g_cand_font = 2;
uint8_t g_cell_drawn[81];

namespace {

// Set by paint_board for draw_cell_frame: the board has ALS/AHS or hatch
// marks, and the cell being painted has a Cell-filter fill. Either draws the
// colour mark as a hollow ring.
int g_frame_hollow_board = 0;
int g_frame_cell_filled = 0;

const EngineState kState{g_board_canvas,      g_board_x,         g_board_y,
                          g_cand_font,         g_cand_marker_style, g_cell_drawn,
                          g_frame_cell_filled, g_frame_hollow_board, g_track_skew};

// Style bits read only here.
constexpr int STYLE_LITE_VALUES = 0x20000;      // placed values in a lighter ink
constexpr int STYLE_CELL_TILES = 0x40000000;    // "Show Cell Tiles": the high-relief style

constexpr int BEVEL_LIGHT = 0xffffff;
constexpr int BEVEL_DARK = 0x808083;
constexpr int PLAIN_FONT = 6;   // candidates in the plain style
constexpr int MARK_FONT = 0;    // candidate marks and assumptions
constexpr int CAND_INK = 0x505053;
constexpr int ERROR_INK = 0xe06063;
constexpr int CAND_BOX_GREY = 0x777777;
// This value and the next two are compared as whole colours in draw_cand_glyph, where each selects
// its own way of drawing; changing one changes which branch a candidate takes.
constexpr int PATH_CAND = 0x7703;       // a path member in the candidate edit mode
constexpr int TRACE_CAND = 0x8000000;   // a candidate of the trace tools
constexpr int PURPLE_BOX = 0xa880e3;
// Flag bits above the 24 colour bits. They travel inside a colour from cand_colour to
// draw_cand_glyph, which masks them off before it draws.
constexpr int FRAME_SINGLE = 0x10000000;
constexpr int FRAME_DOUBLE = 0x20000000;
constexpr int HATCH_FILL = 0x404041;
constexpr int EXACT_FILL = 0x000001;
constexpr int ALL_FILL = 0x707071;
constexpr int RAMP_MAX = 126;

// ---- Geometry and clipping --------------------------------------------------------

// The board on the current target for one call: the candidate step, the cell
// pitch, the board side and origin, and the clip rectangle (inclusive): the
// part of the board square that lies inside the target.
struct Board {
  int s, pitch, size, x, y;
  int cx0, cy0, cx1, cy1;
};

// Reads the globals afresh on each call, so a new origin, cell size or target takes effect at the
// next drawing call. When the board lies wholly outside the target, a low clip bound exceeds its
// high one and the helpers below draw nothing.
Board board() {
  Board b;
  b.s = g_cell_size;
  b.pitch = 4 * b.s;
  b.size = g_board_size;
  b.x = g_board_x;
  b.y = g_board_y;
  b.cx0 = std::max(0, b.x);
  b.cy0 = std::max(0, b.y);
  // The right and bottom border lines lie at origin + size, so that coordinate still belongs to
  // the board, while the last column of the target is its width - 1.
  b.cx1 = std::min(g_draw_width - 1, b.x + b.size);
  b.cy1 = std::min(draw_target_rows() - 1, b.y + b.size);
  return b;
}

struct Pt {
  int x, y;
};
struct Rect {
  int x1, y1, x2, y2;
};

bool in_grid(int col, int row) { return col >= 0 && col < 9 && row >= 0 && row < 9; }

// Corner of a cell.
Pt corner(const Board& b, int col, int row) { return {b.x + b.pitch * col, b.y + b.pitch * row}; }

// Width of a colour mark's ring, which is also the inset of the filter fills
// while the board has colour marks.
int ring_width(int s) { return s == 11 ? 6 : s == 9 ? 5 : 7; }

// Glyph position of digit position pos (1..9 a candidate, 0 the value).
Pt glyph_at(const Board& b, int col, int row, int pos) {
  // An invalid position falls back to the value's place, which keeps the table reads in range.
  if (pos < 0 || pos >= 10) pos = 0;
  Pt p = corner(b, col, row);
  // With s = 12, digit 6 (layout row 1, column 2) lands 2 * 14 + 6 + 1 = 35 to the right of the
  // cell corner and 14 + 6 - 3 = 17 below it, in a cell of pitch 48.
  p.x += g_glyph_col[pos] * (b.s + 2) + b.s / 2 + 1 + (b.s == 14 ? 1 : 0);
  p.y += g_glyph_row[pos] * (b.s + 2) + b.s / 2 - 3;
  // Only candidates are skewed; the value at position 0 stays where it is. The y shift is
  // subtracted, so a positive entry moves the glyph up.
  if (g_track_skew && pos >= 1) {
    p.x += g_skew_dx[pos - 1];
    p.y -= g_skew_dy[pos - 1];
  }
  return p;
}

// The candidate box of a digit, its edges clamped to the board.
Rect cand_box(const Board& b, int col, int row, int digit) {
  // The box starts from the glyph position and is then moved by a correction for each cell size,
  // so it has to change along with the offsets in glyph_at.
  Pt p = glyph_at(b, col, row, digit);
  switch (b.s) {
    case 14: p.x -= 4; break;
    case 12: p.x -= 3, p.y += 1; break;
    case 11: p.x -= 2, p.y += 1; break;
    case 9: p.x -= 1, p.y += 2; break;
    default: break;
  }
  // The clamp is to the board and not to the cell: a skewed box may reach into a neighbouring cell
  // but never past the board's edge.
  const auto cx = [&](int v) { return std::clamp(v, b.x, b.x + b.size); };
  const auto cy = [&](int v) { return std::clamp(v, b.y, b.y + b.size); };
  return {cx(p.x), cy(p.y), cx(p.x + b.s), cy(p.y + b.s)};
}

// The inset box of the filter and highlight fills; with a ring, the colour
// marks of the board stay visible around it.
Rect inset_box(const Board& b, int col, int row, bool ring) {
  const Pt c = corner(b, col, row);
  // With s = 12 the box runs from 3 to 45 within the cell, or from 7 to 39 when colour marks need
  // room for a ring of width 7.
  const int in = ring ? ring_width(b.s) : 3;
  const int out = ring ? 2 + ring_width(b.s) : 3;
  return {c.x + in, c.y + in, c.x + b.pitch - out, c.y + b.pitch - out};
}

// ---- Clipped primitives --------------------------------------------------------------

void hline(const Board& b, int x1, int x2, int y, int colour) {
  // The fixed coordinate is rejected outright and the other is trimmed. The ends may come in
  // either order, and a line left with no length inside the clip is dropped.
  if (y < b.cy0 || y > b.cy1) return;
  if (x1 > x2) std::swap(x1, x2);
  x1 = std::max(x1, b.cx0);
  x2 = std::min(x2, b.cx1);
  if (x1 <= x2) draw_line(g_draw_buf, x1, y, x2, y, g_draw_width, colour);
}

void vline(const Board& b, int x, int y1, int y2, int colour) {
  if (x < b.cx0 || x > b.cx1) return;
  if (y1 > y2) std::swap(y1, y2);
  y1 = std::max(y1, b.cy0);
  y2 = std::min(y2, b.cy1);
  if (y1 <= y2) draw_line(g_draw_buf, x, y1, x, y2, g_draw_width, colour);
}

// Accepts corners in either order and skips a rectangle that clipping has emptied.
void fill(const Board& b, Rect r, int colour) {
  if (r.x1 > r.x2) std::swap(r.x1, r.x2);
  if (r.y1 > r.y2) std::swap(r.y1, r.y2);
  r.x1 = std::max(r.x1, b.cx0);
  r.x2 = std::min(r.x2, b.cx1);
  r.y1 = std::max(r.y1, b.cy0);
  r.y2 = std::min(r.y2, b.cy1);
  if (r.x1 <= r.x2 && r.y1 <= r.y2) fill_rect(r.x1, r.y1, r.x2, r.y2, colour);
}

// Outline: top, right, bottom, left.
void frame(const Board& b, const Rect& r, int colour) {
  hline(b, r.x1, r.x2, r.y1, colour);
  vline(b, r.x2, r.y1, r.y2, colour);
  hline(b, r.x1, r.x2, r.y2, colour);
  vline(b, r.x1, r.y1, r.y2, colour);
}

// Raised: top and left light, right and bottom dark; sunken the other way.
void bevel(const Board& b, const Rect& r, bool raised) {
  const int light = raised ? BEVEL_LIGHT : BEVEL_DARK, dark = raised ? BEVEL_DARK : BEVEL_LIGHT;
  hline(b, r.x1, r.x2, r.y1, light);
  vline(b, r.x1, r.y1, r.y2, light);
  hline(b, r.x1, r.x2, r.y2, dark);
  vline(b, r.x2, r.y1, r.y2, dark);
}

// Leaves out the grid lines, which lie at offset 0 and at offset pitch, so filling a cell does not
// erase them.
Rect interior(const Board& b, int col, int row) {
  const Pt c = corner(b, col, row);
  return {c.x + 1, c.y + 1, c.x + b.pitch - 1, c.y + b.pitch - 1};
}

// Colours whole boxes, not cells: the corner boxes and the centre box are light and the other four
// dark.
int chequer(int col, int row) {
  return (col / 3) % 2 == (row / 3) % 2 ? static_cast<int>(g_chequer_light) : static_cast<int>(g_chequer_dark);
}

// The value digit of a cell (1..9), 0 when it has none.
int cell_value(int col, int row) {
  // cand_index takes row before column and a digit from 0, while the functions here mostly take
  // column before row and digits from 1.
  for (int d = 0; d < 9; d++)
    if ((g_cube[cand_index(row, col, d)] & CUBE_STATE_MASK) == CUBE_VALUE) return d + 1;
  return 0;
}

int code_colour(int k) { return g_code_colours[std::clamp(k, 0, 13)]; }
int digit_colour(int mark) { return g_digit_colours[std::clamp(mark, 0, 9)]; }
// Bit d stands for digit d, so 0x20 gives 5. The result is undefined for 0, which is why the
// callers check one_bit first.
int single_digit(int bits) { return __builtin_ctz(static_cast<unsigned>(bits)); }
bool one_bit(int bits) { return bits != 0 && (bits & (bits - 1)) == 0; }

// The print colours are in force while the custom grid colour is chosen or
// the explorer shows a folder.
bool print_scheme() { return (g_defs.settings & PREF_CUSTOM_GRID_COLOUR) || g_explorer_folder != 0; }

// Ink box of a candidate glyph: bevelled from cell size 13 on, round below.
void glyph_on_box_of_size(int s, int code, int x, int y, int ink, int box, int font) {
  if (s > 12)
    glyph_on_bevel_box(code, x, y, ink, box, 0, font);
  else
    glyph_on_round_box(code, x, y, ink, box, 0, font);
}

// ---- paint_board ------------------------------------------------------------------------

// What paint_board works out once per board.
struct BoardState {
  Board b;
  int style;
  bool game;       // "Warn On Errors"
  bool hidden;     // "Hide Candidates"
  int mode;        // cell filter: 0 Cell, 1 Hatch, 2 Hide, 3 Truth, 4 Shift-Cell
  int sel;         // bit d: digit d selected
  bool hatch_on;   // the hatch map counts
  uint8_t hatch[81];  // row * 9 + column
  bool ring;       // some cell has a colour mark
  bool vset_in_force;
  int vset_zone;
  bool any_marked;
  CanSet marked;
  int marked_zone;
  const uint8_t* path_solution;  // solution grid saved with the current path, or null
  bool cand_edit;
};

// Must run before any cell is painted, since it also sets g_frame_hollow_board for
// draw_cell_frame.
void prepare(BoardState& st) {
  st.b = board();
  st.style = g_draw_style;
  st.game = (g_defs.settings & PREF_GAME_MODE) != 0;
  st.hidden = (st.style & STYLE_HIDE_CANDS) != 0;
  const int filter = g_draw_filter;
  st.mode = filter & FILTER_MODE_MASK;
  // Shift turns only the Cell filter into Shift-Cell; the other modes ignore the key.
  if (st.mode == 0 && (g_modifiers & MOD_SHIFT)) st.mode = 4;
  // Filter bits 6 to 14 hold the digits 1 to 9. The shift by 5 brings digit d to bit d, and the
  // mask 0x3fe keeps bits 1 to 9.
  st.sel = (filter >> 5) & 0x3fe;

  // The hatch: every line and box through a value of a selected digit.
  std::memset(st.hatch, 0, sizeof st.hatch);
  st.hatch_on = false;
  if (st.mode == 1) {
    for (int d = 1; d <= 9; d++) {
      if (!(st.sel & (1 << d))) continue;
      for (int r = 0; r < 9; r++)
        for (int c = 0; c < 9; c++) {
          if ((g_cube[cand_index(r, c, d - 1)] & CUBE_STATE_MASK) != CUBE_VALUE) continue;
          // Set only when a selected digit is placed somewhere, so a selection with no placed
          // value hatches nothing.
          st.hatch_on = true;
          // The value's own cell is hatched as well. For a value at row 4, column 7, k = 5 marks
          // column 5 of the row, row 5 of the column, and row 4, column 8 of the box.
          for (int k = 0; k < 9; k++) {
            st.hatch[r * 9 + k] = 1;
            st.hatch[k * 9 + c] = 1;
            st.hatch[((r / 3) * 3 + k / 3) * 9 + (c / 3) * 3 + k % 3] = 1;
          }
        }
    }
  }

  st.ring = false;
  bool als = false, hatched = false;
  // The hatch map is ordered by row and the mark arrays by column. One index serves both here
  // because the loop only asks whether some entry is set.
  for (int i = 0; i < 81; i++) {
    st.ring |= (g_cell_colours[i] & 0xf) != 0;
    als |= g_als_cell_marks[i] != 0;
    hatched |= st.hatch_on && st.hatch[i] != 0;
  }
  g_frame_hollow_board = als || hatched;

  st.vset_in_force = (g_vset_truths & 0xf) && g_vset_count != 0 && (g_logic_mode & MODE_APPLY_VS);
  // zone_colour adds a frame bit; it is removed here so that the painters can add the frame
  // themselves.
  st.vset_zone = zone_colour(g_vset_status) & 0xffffff;

  st.any_marked = false;
  for (int c = 0; c < NCANDS && !st.any_marked; c++) st.any_marked = g_marked_cands[c] != 0;
  // Clearing comes first, so that without marked candidates the set is empty and not
  // uninitialised.
  can_clear(st.marked);
  st.marked_zone = 0;
  if (st.any_marked) st.marked_zone = zone_colour(test_marked_cands(st.marked)) & 0xffffff;

  const int cur = g_cur_path;
  st.path_solution = nullptr;
  // A path has a solution grid only while its number is within the saved solutions, the solutions
  // found and the size of the grid store. Path 0 has none, and path 1 uses grid 0.
  if (g_saved_solutions > 0 && cur > 0 && cur <= g_saved_solutions && cur <= g_bt_solutions && cur <= BT_MAXSOL)
    st.path_solution = g_bt_grids[cur - 1];
  st.cand_edit = (g_logic_mode & MODE_CANDIDATES) != 0;
}

// The colour of candidate d (1..9) of a candidate cell; may draw the Hide
// filter's fill or the virtual set's frame under the glyph.
int cand_colour(const BoardState& st, int col, int row, int d, int base, int value) {
  // The tests below run from weak to strong: a later assignment replaces the colour chosen before
  // it. Returning base means that the digit is not to be seen, because draw_cand_glyph treats a
  // colour equal to its paper as nothing to show.
  const int cand = cand_index(row, col, d - 1);
  const uint8_t state = g_cube[cand];
  const int plain = g_cand_default_colour;
  // With candidates hidden, those marked red or blue still get the default colour, and
  // draw_cand_glyph turns it into red or blue ink.
  if (st.hidden) return (state & (CUBE_RED | CUBE_BLUE)) ? plain : base;

  if (!(state & CUBE_OPEN)) {
    int colour = base;
    // The signed cast makes bit 0x80 of the game mark the sign, so mark < 0 tests that bit. This
    // mark array is ordered by column, the solution by row.
    const int8_t mark = static_cast<int8_t>(g_game_marks[col * 9 + row]);
    if (st.game && mark < 0 && g_solution[row * 9 + col] == d) colour = ERROR_INK;
    if ((st.style & STYLE_ZONES) && value == 0 && (g_result_flags[cand] & RESULT_ZONE)) colour = g_code_colours[13];
    return colour;
  }

  int colour = plain;
  int k = g_cand_colour_codes[cand];
  // The digit of the path's saved solution takes code 6, even over a code the candidate already
  // has.
  if (st.path_solution != nullptr && st.path_solution[row * 9 + col] == d) k = 6;
  if (k != 0)
    colour = code_colour(k);
  else if (st.cand_edit && (state & CUBE_PATH))
    colour = PATH_CAND;

  if (g_click_highlight && g_marked_cands[cand]) {
    // A marked candidate gets a double frame when its cell is marked too, and a single one
    // otherwise. A candidate still in the default colour takes table colour 11, while any other is
    // blended towards white so that its earlier colour remains recognisable.
    const int framed = g_marked_cells[col * 9 + row] ? FRAME_DOUBLE : FRAME_SINGLE;
    colour = colour == plain ? framed | g_code_colours[11] : colour_blend(colour, 0xffffff, 150) | framed | 3;
  } else if (st.mode == 2 && (st.sel & (1 << d))) {
    // Painted at once, because the caller draws the glyph only after this function returns and it
    // must lie on top of the fill.
    draw_cand_fill(col, row, d, g_digit_fill[d - 1]);
  }
  const int can = g_can_index[cand];
  if (st.any_marked && can >= 0 && can < MAX_CANS && can_has(st.marked, can)) colour = st.marked_zone | FRAME_SINGLE;

  // A virtual set in force recolours its members, except that code 10 keeps its own colour.
  // Otherwise a member keeps the colour found so far and just gets a grey box under its glyph.
  if (state & CUBE_VSET) {
    if (st.vset_in_force)
      colour = (k == 10 ? g_code_colours[10] : st.vset_zone) | FRAME_SINGLE;
    else
      draw_cand_frame(col, row, d);
  }
  return colour;
}

// The assumption mark of an open candidate assumed true ("1"), false ("O") or
// both ("Z"); false when it is not assumed.
bool assumption_mark(const Board& b, int col, int row, int d, uint8_t state) {
  if (g_assume_flags == 0 || !(state & CUBE_OPEN)) return false;
  const int can = g_can_index[cand_index(row, col, d - 1)];
  if (can < 0 || can >= MAX_CANS) return false;
  const bool yes = can_has(g_assume_true, can), no = can_has(g_assume_false, can);
  if (!yes && !no) return false;
  const int ch = yes && no ? 'Z' : yes ? '1' : 'O';
  const Pt p = glyph_at(b, col, row, d);
  // The shift rounds down: sizes 14, 12, 11 and 9 give 1, 0, -1 and -2.
  const int shift = (b.s - 12) >> 1;
  int x = p.x + shift, y = p.y + shift + 9;
  if (b.s == 12) {
    x += 1;
    y = p.y + shift + 10;
  } else if (b.s == 11 || b.s == 9) {
    x += 2;
    y = p.y + shift + 11;
  }
  // The dark ink shows that the candidate also carries a candidate mark, whose own label the
  // caller leaves out once this function returns true.
  const int ink = (state & CUBE_CAND_MARK) ? 3 : 0xf00063;
  // Two white copies are placed one step further out on the diagonal than the two inked ones,
  // leaving a light edge around the character. The white ones must come first, or they would cover
  // the ink.
  draw_glyph(ch, x - 11, y - 13, 0xffffff, NO_PAPER, MARK_FONT);
  draw_glyph(ch, x - 8, y - 10, 0xffffff, NO_PAPER, MARK_FONT);
  draw_glyph(ch, x - 10, y - 12, ink, NO_PAPER, MARK_FONT);
  draw_glyph(ch, x - 9, y - 11, ink, NO_PAPER, MARK_FONT);
  return true;
}

// Fill and raised bevel of a cell marked by the click selection; returns its
// new base colour.
int click_fill(const Board& b, int col, int row, int base) {
  // The caller has to go on with the returned colour as paper: closed candidates are given the
  // base colour, and they stay invisible only while it equals the paper.
  base = (colour_blend(base, 0x0000ff, 180) & ~3) | 1;
  fill(b, interior(b, col, row), base);
  const Pt c = corner(b, col, row);
  bevel(b, {c.x + 2, c.y + 2, c.x + b.pitch - 3, c.y + b.pitch - 3}, true);
  return base;
}

// Paints in layers, each over the one before: hatch, filter fill, ALS/AHS fill, colour mark, click
// selection, and then the digits with their labels.
void paint_candidate_cell(const BoardState& st, int col, int row, int base, int value) {
  const Board& b = st.b;
  const int cell = col * 9 + row;
  // Bit d stands for digit d, the same layout as st.sel, so the two can be compared directly.
  int open = 0;
  for (int d = 1; d <= 9; d++)
    if (g_cube[cand_index(row, col, d - 1)] & CUBE_OPEN) open |= 1 << d;

  if (st.mode == 1 && st.hatch_on && st.hatch[row * 9 + col]) fill(b, inset_box(b, col, row, st.ring), HATCH_FILL);
  if (!st.hidden && (st.mode == 0 || st.mode == 4) && (open & st.sel)) {
    int colour;
    // With 3 and 7 selected, a cell of exactly 3 and 7 gets EXACT_FILL. Cell 3, 5, 7 gets ALL_FILL
    // in both modes. Cell 3, 5 lacks the 7: the Cell filter fills it with the base colour, while
    // Shift-Cell uses the bright colour of 3, the one selected digit it has.
    if (open == st.sel)
      colour = EXACT_FILL;
    else if (st.mode == 0)
      colour = (st.sel & ~open) != 0 ? base : one_bit(st.sel) ? g_digit_bright[single_digit(st.sel) - 1] : ALL_FILL;
    else
      colour = one_bit(open & st.sel) ? g_digit_bright[single_digit(open & st.sel) - 1] : ALL_FILL;
    fill(b, inset_box(b, col, row, st.ring), colour);
    // Set before the colour mark is drawn below, so that the mark becomes a ring and does not
    // cover this fill.
    g_frame_cell_filled = 1;
  }
  if (!st.hidden && (st.style & STYLE_ALS_HIGHLIGHT) && g_als_cell_marks[cell])
    fill(b, inset_box(b, col, row, st.ring), digit_colour(g_als_cell_marks[cell]));
  const int mark = g_cell_colours[cell] & 0xf;
  if (mark) draw_cell_frame(col, row, digit_colour(mark), -1);
  if (g_click_highlight && g_marked_cells[cell]) base = click_fill(b, col, row, base);

  for (int d = 1; d <= 9; d++) {
    const int colour = cand_colour(st, col, row, d, base, value);
    draw_cand_glyph(d, col, row, d, colour, base);
    if (st.hidden) continue;
    const uint8_t state = g_cube[cand_index(row, col, d - 1)];
    // The assumption character takes the place of the label; the label is drawn only when the
    // candidate is not assumed.
    if (!assumption_mark(b, col, row, d, state) && (state & (CUBE_CAND_MARK | CUBE_UR_NODE)))
      draw_cand_label(col, row, d, state, 0);
  }
}

void paint_value_cell(const BoardState& st, int col, int row, int base, int value) {
  const Board& b = st.b;
  const int cell = col * 9 + row;
  // A clicked cell skips the tile bevel, the hatch and filter fills and the colour mark, which
  // would otherwise cover the selection fill.
  const bool clicked = g_click_highlight && g_marked_cells[cell];
  if (clicked) {
    base = click_fill(b, col, row, base);
  } else if (st.style & STYLE_CELL_TILES) {
    const Pt c = corner(b, col, row);
    bevel(b, {c.x, c.y, c.x + b.pitch - 1, c.y + b.pitch - 1}, true);
  }
  // Bit 0x40 marks a value to be shown as an error. It is drawn even when values are hidden,
  // because this test comes before that one; paper -1 asks for the shadowed glyph.
  if (st.game && (g_game_marks[cell] & 0x40)) {
    draw_cand_glyph(value, col, row, 0, ERROR_INK, -1);
    return;
  }
  if ((st.style & STYLE_HIDE_VALUES) || (g_view3d && g_grid_status == GRID_SOLVED)) return;
  // A value with a colour code is drawn at once, without the filter fills and the colour mark.
  const int k = g_cand_colour_codes[cand_index(row, col, value - 1)];
  if (k != 0) {
    draw_cand_glyph(value, col, row, 0, code_colour(k), 0xffffff);
    return;
  }
  if (!clicked) {
    const bool selected = (st.sel & (1 << value)) != 0;
    // A hatched cell that itself holds a selected digit gets that digit's bright colour, so it
    // stands out from the cells it sees.
    if (st.mode == 1 && st.hatch_on && st.hatch[row * 9 + col])
      fill(b, inset_box(b, col, row, st.ring), selected ? g_digit_bright[value - 1] : HATCH_FILL);
    // With candidates hidden, the Cell filter highlights the placed values of the selected digits.
    if (st.hidden && st.mode == 0 && selected) {
      const Rect r = inset_box(b, col, row, st.ring);
      fill(b, r, g_digit_bright[value - 1]);
      if (st.style & STYLE_CELL_TILES) bevel(b, r, true);
      g_frame_cell_filled = 1;
    }
    const int mark = g_cell_colours[cell] & 0xf;
    if (mark) draw_cell_frame(col, row, digit_colour(mark), -1);
  }
  draw_cand_glyph(value, col, row, 0, (st.style & STYLE_LITE_VALUES) ? 0x606061 : static_cast<int>(g_value_ink), base);
}

}  // namespace

// ---- Painting ---------------------------------------------------------------------------

void set_board_origin(int x, int y) {
  g_board_x = x;
  g_board_y = y;
}

void board_frame(int colour) {
  const Board b = board();
  frame(b, {b.x, b.y, b.x + b.size, b.y + b.size}, colour);
}

void paint_cells(int fill_cells) {
  // Read once, so that switching the print colours on and off again stays paired.
  const bool print = print_scheme();
  if (print) print_colours(1);
  const Board b = board();
  if (fill_cells)
    for (int r = 0; r < 9; r++)
      for (int c = 0; c < 9; c++) fill(b, interior(b, c, r), chequer(c, r));
  const int side = 9 * b.pitch;
  for (int i = 1; i <= 8; i++) {
    const int colour = (i == 3 || i == 6) ? static_cast<int>(g_box_line_colour) : static_cast<int>(g_cell_line_colour);
    vline(b, b.x + b.pitch * i, b.y, b.y + side, colour);
    hline(b, b.x, b.x + side, b.y + b.pitch * i, colour);
  }
  const Rect border = {b.x, b.y, b.x + b.size, b.y + b.size};
  // Black marks candidate editing. Without it, a call that fills no cells leaves the border alone.
  if (g_cand_edit_on)
    frame(b, border, 0);
  else if (fill_cells)
    frame(b, border, g_background);
  if (print) print_colours(0);
}

void paint_board() {
  BoardState st;
  prepare(st);
  if (st.style & STYLE_ALL_ELIMS) flag_colour_codes();
  const bool print = print_scheme();
  if (print) print_colours(1);

  for (int row = 0; row < 9; row++)
    for (int col = 0; col < 9; col++) {
      // Reset for each cell, otherwise a filter fill in one cell would turn the colour marks of
      // the following cells into rings.
      g_frame_cell_filled = 0;
      int base = chequer(col, row);
      const uint8_t mark = g_game_marks[col * 9 + row];
      // Either of the two top bits makes the game mark visible, and the low four bits choose its
      // colour. The new base is also the paper of the cell's digits.
      if (st.game && (mark & 0xc0)) {
        base = g_game_colours[mark & 0xf];
        fill(st.b, interior(st.b, col, row), base);
      }
      const int value = cell_value(col, row);
      // In the 3D view with STYLE_VALUES, a cell with a value is painted like a candidate cell
      // too.
      if (value == 0 || (g_view3d && (st.style & STYLE_VALUES)))
        paint_candidate_cell(st, col, row, base, value);
      else
        paint_value_cell(st, col, row, base, value);
    }
  // draw_cell_frame can also be called from outside this function, so the flag of the last cell
  // must not linger.
  g_frame_cell_filled = 0;

  // Comes after the cells, whose fills would otherwise paint over the outlines.
  outline_marked_sets();
  if (print) print_colours(0);
  // The outline flags last for a single painting: whoever wants the outlines again must set them
  // before the next call.
  clear_set_outlines();
}

// ---- Pieces -------------------------------------------------------------------------------

void draw_cell_frame(int col, int row, int colour, int bevel_kind) {
  const Board b = board();
  const Pt c = corner(b, col, row);
  const int ink = (colour & 0xfffffc) | 1;
  const int w = ring_width(b.s);
  const bool hollow = g_frame_hollow_board || g_frame_cell_filled;
  if (!hollow) {
    fill(b, {c.x + 2, c.y + 2, c.x + b.pitch - 2, c.y + b.pitch - 2}, ink);
  } else {
    // The ring takes offsets 1 to w - 1, just outside the inset box that starts at w, so the
    // cell's fill stays visible.
    for (int k = 1; k < w; k++) frame(b, {c.x + k, c.y + k, c.x + b.pitch - k, c.y + b.pitch - k}, ink);
  }
  // Zero means no bevel, a positive kind a raised mark and a negative one a sunken mark.
  if (bevel_kind == 0) return;
  bevel(b, {c.x, c.y, c.x + b.pitch - 1, c.y + b.pitch - 1}, bevel_kind > 0);
  // The inner edge is bevelled the opposite way to the outer one, so the band between them looks
  // raised or sunken as a whole.
  if (hollow) bevel(b, {c.x + w, c.y + w, c.x + b.pitch - 1 - w, c.y + b.pitch - 1 - w}, bevel_kind < 0);
}

void draw_cand_fill(int col, int row, int digit, int colour) {
  const Board b = board();
  const Rect r = cand_box(b, col, row, digit);
  fill(b, r, colour);
  // The white outline lies one pixel outside the box; where the box touches the board's edge,
  // clipping drops the part beyond it.
  frame(b, {r.x1 - 1, r.y1 - 1, r.x2 + 1, r.y2 + 1}, 0xffffff);
}

void draw_cand_frame(int col, int row, int digit) {
  const Board b = board();
  const Rect r = cand_box(b, col, row, digit);
  frame(b, r, CAND_BOX_GREY);
  if (b.s == 14) frame(b, {r.x1 - 1, r.y1 - 1, r.x2 + 1, r.y2 + 1}, CAND_BOX_GREY);
}

void draw_cand_label(int col, int row, int digit, int bits, int ch) {
  const Board b = board();
  const Pt p = glyph_at(b, col, row, digit);
  const int shift = (b.s - 12) >> 1;
  int x = p.x + shift;
  const int y = p.y + shift;
  int Y = y + 9;
  int character = 'X';
  // A given character replaces the bits altogether, so such a call never draws the
  // unique-rectangle spot.
  if (ch != 0) {
    bits = CUBE_CAND_MARK;
    character = ch;
  }
  if (bits & CUBE_CAND_MARK) {
    if (b.s == 12) {
      x += 1;
      Y = y + 10;
    } else if (b.s == 11 || b.s == 9) {
      x += 2;
      Y = y + 11;
    }
    // Drawn twice, one pixel apart, to thicken the stroke.
    draw_glyph(character, x - 8, Y - 11, 0x0000a3, NO_PAPER, MARK_FONT);
    draw_glyph(character, x - 9, Y - 11, 0x0000a3, NO_PAPER, MARK_FONT);
    // Moves the unique-rectangle spot drawn below when the candidate has a character as well.
    x -= 4;
    Y -= 2;
  }
  if (bits & CUBE_UR_NODE) {
    const bool aurs_black =
        g_aur_count != 0 && (g_logic_mode & MODE_APPLY_AURS) && (g_logic_view_bits & VIEW_BITS_AURS_BLACK);
    if (!aurs_black) fill(b, {x + 8, Y - 10, x + 10, Y - 6}, 0xff0003);
  }
}

int cand_glyph_ink(int colour) {
  // 0xff5703 gives 63 + 87 + 3 = 153 and gets white ink; 0xffddbf gives 63 + 221 + 63 = 347 and
  // gets dark ink. Frame bits fall outside the masks, so callers may leave them in the colour.
  const int sum = ((colour >> 16) & 0x3f) + ((colour >> 8) & 0xff) + (colour & 0x3f);
  return sum < 205 ? 0xffffff : 3;
}

void draw_cand_glyph(int glyph, int col, int row, int pos, int colour, int paper) {
  const Board b = board();
  if (pos < 0 || pos >= 10) pos = 0;
  const int code = '0' + glyph;
  Pt p = glyph_at(b, col, row, pos);
  if (pos == 0) {
    if (shown_grid_size(g_defs.settings) & 2) {
      p.x += 1;
      p.y += 5;
    }
    if (paper == -1)
      draw_glyph_shadow(code, p.x - 4, p.y - 7, colour, 0, NO_PAPER, g_value_font);
    else
      draw_glyph(code, p.x - 3, p.y - 7, colour, NO_PAPER, g_value_font);
    return;
  }
  // The plain style never skips a glyph: one whose colour equals the paper or the middle
  // background shade is drawn in the paper colour, which overpaints an earlier glyph there.
  if (g_cand_marker_style == 0) {
    const int mid = (g_background / 2 + g_background_dark) / 2;
    draw_glyph(code, p.x, p.y, colour == paper || colour == mid ? paper : colour, NO_PAPER, PLAIN_FONT);
    return;
  }
  // Nothing is drawn or erased here, so a digit left from an earlier painting disappears only if
  // the cell is filled first.
  if (colour == paper) return;
  const int font = g_cand_font;
  // Stays -1 for a glyph or cell outside the grid, and the lookups below that use it check for
  // that.
  const int cand = in_grid(col, row) && glyph >= 1 && glyph <= 9 ? cand_index(row, col, glyph - 1) : -1;

  if (g_trace_kind == 1 && cand >= 0) {
    const float score = g_trace_scores[cand] * g_logic_intensity;
    // A score of 0.5 at intensity 200 gives ramp entry 100, while at 400 it gives 200, capped to
    // 126. Scores that are negative or round to zero give 0, and the glyph is then drawn by its
    // colour as usual.
    const long n = score > 0.0f ? std::min(std::lround(score), static_cast<long>(RAMP_MAX)) : 0;
    if (n != 0) {
      glyph_on_box_of_size(b.s, code, p.x, p.y, 0xffffff, g_colour_ramp[n] | 3, font);
      return;
    }
  }
  // Whole colours are compared first and the frame bits last. The double frame is tested before
  // the single one, so a colour with both bits gets the double frame.
  if (colour == TRACE_CAND) {
    draw_glyph(code, p.x, p.y, 0xcc0003, NO_PAPER, font);
  } else if (colour == g_cand_default_colour) {
    int ink = CAND_INK;
    if (g_draw_style & STYLE_HIDE_CANDS) {
      const uint8_t state = cand >= 0 ? g_cube[cand] : 0;
      ink = (state & CUBE_RED) ? 0xf30003 : (state & CUBE_BLUE) ? 0x0000f3 : 0xffffff;
    }
    draw_glyph(code, p.x, p.y, ink, NO_PAPER, font);
  } else if (colour == PATH_CAND) {
    glyph_on_box_of_size(b.s, code, p.x, p.y, 0xffffff, CAND_BOX_GREY, font);
  } else if (colour == PURPLE_BOX) {
    glyph_on_box_of_size(b.s, code, p.x, p.y, 3, PURPLE_BOX, font);
  } else if (colour == ERROR_INK) {
    draw_glyph_shadow(code, p.x, p.y, ERROR_INK, 3, NO_PAPER, font);
  } else if (colour & FRAME_DOUBLE) {
    glyph_in_double_frame(code, p.x, p.y, cand_glyph_ink(colour), colour & 0xffffff, 0, font);
  } else if (colour & FRAME_SINGLE) {
    glyph_in_frame(code, p.x, p.y, cand_glyph_ink(colour), colour & 0xffffff, 0, font);
  } else {
    glyph_on_box_of_size(b.s, code, p.x, p.y, cand_glyph_ink(colour), colour, font);
  }
}

// ---- Candidate editing board ----------------------------------------------------------------

void draw_cell(int col, int row, int digit, int colour) {
  if (!in_grid(col, row) || digit < 1 || digit > 9) return;
  const int value = cell_value(col, row);
  // A solved cell accepts only its own digit, which is then drawn large at position 0.
  if (value != 0 && digit != value) return;
  g_cand_font = 1;
  draw_cand_glyph(digit, col, row, digit == value ? 0 : digit, colour, chequer(col, row));
  g_cand_font = 2;
}

void draw_all_cells(int fill_cells) {
  g_cand_font = 4;
  // This leaves the 3D view for good; nothing here restores the flag.
  g_view3d = 0;
  const Board b = board();
  for (int col = 0; col < 9; col++)
    for (int row = 0; row < 9; row++) {
      const int paper = chequer(col, row);
      if (fill_cells) fill(b, interior(b, col, row), paper);
      const int value = cell_value(col, row);
      if (value != 0) {
        draw_cand_glyph(value, col, row, 0, 0, paper);
        continue;
      }
      // Closed candidates are passed the paper colour, so outside the plain style they are
      // skipped.
      for (int d = 1; d <= 9; d++)
        draw_cand_glyph(d, col, row, d, (g_cube[cand_index(row, col, d - 1)] & CUBE_OPEN) ? 0x4040ff : paper, paper);
    }
  g_cand_font = 2;
}

// ---- Outlines ---------------------------------------------------------------------------------

void outline_span(int row0, int row1, int col0, int col1, int style) {
  if (g_draw_style & STYLE_CELL_TILES) return;
  int inset;
  bool raised;
  // The truth flag is tested as a bit, so a set that is both truth and link is outlined as a
  // truth. The hover style must match exactly.
  if (style & OUTLINE_STYLE_TRUTH) {
    inset = 2;
    raised = false;
  } else if (style == OUTLINE_STYLE_HOVER) {
    inset = 1;
    raised = true;
  } else {
    return;  // a link alone
  }
  const Board b = board();
  // row1 and col1 are exclusive: row 4 is the span of rows 4 to 5 and columns 0 to 9.
  bevel(b,
        {b.x + b.pitch * col0 + inset, b.y + b.pitch * row0 + inset, b.x + b.pitch * col1 - inset,
         b.y + b.pitch * row1 - inset},
        raised);
}

void outline_set(int set, int style) {
  if (set < 0 || set >= NCSETS) return;
  // A set number is kind * 81 + a * 9 + k. Set 205 is kind 2 with a = 4 and k = 7, the cell in row
  // 4, column 7.
  const int a = (set % 81) / 9, k = set % 9;
  switch (set / 81) {
    case SET_R: outline_span(a, a + 1, 0, 9, style); break;
    case SET_C: outline_span(0, 9, a, a + 1, style); break;
    case SET_N: outline_span(a, a + 1, k, k + 1, style); break;
    default: {
      // For a box set, a is the box number: box 5 starts at row 3, column 6.
      const int r0 = (a / 3) * 3, c0 = (a % 3) * 3;
      outline_span(r0, r0 + 3, c0, c0 + 3, style);
      break;
    }
  }
}

void outline_marked_sets() {
  if (g_drag_state != 0) {
    // During a morph drag the sets of the hovered candidate.
    const int h = g_hover_cand;
    if (h < 0 || h >= NCANDS) return;
    // A candidate number is row * 81 + column * 9 + digit: 400 is row 4, column 8 and digit index
    // 4. The box set is not outlined, and the return below keeps the flagged sets out while the
    // drag lasts.
    const int r = h / 81, c = (h / 9) % 9, d = h % 9;
    outline_set(r * 9 + d, OUTLINE_STYLE_HOVER);
    outline_set(81 + c * 9 + d, OUTLINE_STYLE_HOVER);
    outline_set(162 + r * 9 + c, OUTLINE_STYLE_HOVER);
    return;
  }
  const auto pass = [](int from, int to) {
    for (int s = from; s < to; s++) {
      const int style = g_set_info[s].flags & (OUTLINE_STYLE_TRUTH | OUTLINE_STYLE_LINK);
      if (style) outline_set(s, style);
    }
  };
  // The cell sets, 162 to 242, go last so that their small outlines lie over those of rows,
  // columns and boxes.
  pass(0, 162);
  pass(243, 324);
  pass(162, 243);
}

void clear_set_outlines() {
  for (int s = 0; s < NCSETS; s++) g_set_info[s].flags = 0;
}

// ---- Small operations -------------------------------------------------------------------------

int zone_colour(int bits) {
  // The two low bits win when bits of both groups are set.
  const int colour = (bits & 3) ? 0xff8883 : (bits & 0xc) ? 0x88ccff : 0xaaaaaf;
  // The added bit equals FRAME_SINGLE; callers that need the bare colour mask it with 0xffffff.
  return colour + 0x10000000;
}

void clear_cell_colours() { std::memset(g_cell_colours, 0, sizeof g_cell_colours); }
void clear_cell_drawn() { std::memset(g_cell_drawn, 0, sizeof g_cell_drawn); }
void clear_game_marks() { std::memset(g_game_marks, 0, sizeof g_game_marks); }

void clear_cand_marks() { clear_cand_bits(CUBE_CAND_MARK); }

void clear_cand_bits(int mask) {
  // Only mark bits: the two low bits are the candidate's state.
  const uint8_t keep = static_cast<uint8_t>(~(mask & ~CUBE_STATE_MASK));
  // A mask of 0x07, for example, clears only bit 0x04 and leaves the state bits alone.
  for (uint8_t& b : g_cube) b &= keep;
}
