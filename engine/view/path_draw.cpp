/*
 * Turns a logic path into boxes and cubes of the cube renderer and into colour codes for the flat
 * board. draw_path first collects the candidates of the truths and the centroid, because the links
 * and the bars read them; then it goes through truths, selected links, AUR sets, hover bands and
 * marks, and ends with the status text. Bars come down to draw_set_bar, which maps grid positions
 * to model positions and splits a bar into axis-parallel boxes. The steps share g_blend_weight,
 * whose resting value here is 0.9, so a routine that changes it has to put it back. The track grid
 * and the drawn marks carry over between calls until the clearing functions run.
 */
#include "engine/view/path_draw.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/gui_api.h"
#include "engine/logic/classifier.h"
#include "engine/logic/fish.h"
#include "engine/model/aur_sets.h"
#include "engine/model/cans.h"
#include "engine/model/cover_logic.h"
#include "engine/model/engine_state.h"
#include "engine/model/path_logic.h"
#include "engine/model/perms.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/results.h"
#include "engine/view/board.h"
#include "engine/view/cube_render.h"
#include "engine/view/mouse.h"
#include "engine/view/palette.h"
#include "engine/view/path_display.h"
#include "engine/view/raster.h"
#include "engine/view/view_control.h"
#include "engine/view/view_loop.h"

int8_t g_track_grid[TRACK_GRID_SIZE][TRACK_GRID_SIZE];
// The position of a digit inside its cell: digit index 3 in row 4 lies on grid row 9 * 4 + 5 = 41.
const int8_t g_track_sub_row[9] = {2, 1, 0, 5, 4, 3, 8, 7, 6};
const int8_t g_track_sub_col[9] = {0, 3, 6, 1, 3, 7, 2, 5, 8};
int g_route_choice = 1;
uint8_t g_set_drawn_2d[NSETS];
int16_t g_view_sets[MAX_VIEW_SETS];
int g_view_set_count = 0;
uint32_t g_path_dimmed = 0;
const CandInfo* g_drawn_truth_cands[MAX_DRAWN_TRUTH_CANDS];
int g_drawn_truth_cand_count = 0;

namespace {
const EngineState kState{g_drawn_truth_cand_count, g_drawn_truth_cands, g_path_dimmed,
                          g_route_choice, g_set_drawn_2d, g_track_grid, g_view_set_count,
                          g_view_sets};
}  // namespace

const int g_set_type_colours[5] = {0xf090d0, 0x50e0a0, 0x80e0ff, 0xe0c050, 0x606060};
const int g_set_kind_colours[5] = {0xf04080, 0x40f080, 0x4080f0, 0xc0907c, 0xf0f080};
const int g_truth_kind_colours[4] = {0xc04080, 0x309060, 0x4080c0, 0xaf8073};
const int g_aur_colours[8] = {0xff5555, 0x55ff55, 0x5555fd, 0xd5d555, 0x55d5d5, 0xd555d5, 0xffaa55, 0x55aafd};

namespace {

// Set flags read here besides the selected-link bit.
constexpr uint16_t SF_TRUTH_LIKE = 0x10;
constexpr uint16_t SF_MARKED = 0x100;

constexpr int GREY = 0x909090;
constexpr int HIGHLIGHT_COLOUR = 0xffffff;
constexpr int DARK = 0x202020;

// Colour codes written for the 2D board painter.
constexpr uint8_t CODE_TRUTH = 1;
constexpr uint8_t CODE_CANNIBAL = 3;
constexpr uint8_t CODE_ASSIGNED = 4;
constexpr uint8_t CODE_AUR = 6;
constexpr uint8_t CODE_FIN = 7;
constexpr uint8_t CODE_PERMUTATION = 10;

// Sizes in model units: b2 is half the board size, and back is the z of the plane behind digit
// index 8, where the flat view puts its boxes.
struct Geometry {
  int pitch, half, b2, back;
};

// Read afresh at each use, so a change of the cell pitch or board size takes effect with the next
// box.
Geometry geometry() {
  Geometry g;
  g.pitch = g_cell_pitch;
  g.half = g_half_pitch;
  g.b2 = g_board_size / 2;
  g.back = 9 * g.pitch - g.b2;
  return g;
}

struct Point {
  int x, y, z;
};

// Model centre of candidate position (r, c, d); positions one step off the
// grid (a stub's far end) continue the same spacing.
Point cand_point(int r, int c, int d, const Geometry& g) {
  // y falls as the row grows, while x and z rise with column and digit. With pitch 40, half 20 and
  // board 360, position (0, 0, 0) lands at (-160, 160, -160) and row 8 at y = -160.
  return {c * g.pitch - g.b2 + g.half, g.b2 - r * g.pitch - g.half, d * g.pitch - g.b2 + g.half};
}

// The candidate's place inside its cell in the flat view, with the skew.
void place_in_cell(Point& p, int d) {
  // A digit index outside 0 to 8 has no place in the cell, so the point stays at the cell centre.
  if (d < 0 || d > 8) return;
  const int s = g_cell_size;
  // Glyph column 1 and glyph row 1 are the middle, which the minus 1 turns into no shift. The y
  // shift is subtracted because rows run down while y runs up.
  p.x += (g_glyph_col[d + 1] - 1) * (s + 2);
  p.y -= (g_glyph_row[d + 1] - 1) * (s + 2);
  if (g_track_skew) {
    p.x += g_skew_dx[d];
    p.y += g_skew_dy[d];
  }
}

bool view_3d() { return g_view3d != 0; }

// Needed because a stub may end one step off the grid: row 9 with sub-row 2 would give 83, past
// the last grid row, and is held at 80.
int clamp_track(int v) { return std::clamp(v, 0, TRACK_GRID_SIZE - 1); }
int sub_row(int d) { return g_track_sub_row[std::clamp(d, 0, 8)]; }
int sub_col(int d) { return g_track_sub_col[std::clamp(d, 0, 8)]; }

// Occupancy along a grid row, both ends included and in either order.
int row_sum(int row, int c1, int c2) {
  int sum = 0;
  for (int c = std::min(c1, c2); c <= std::max(c1, c2); c++) sum += g_track_grid[row][c];
  return sum;
}
int col_sum(int col, int r1, int r2) {
  int sum = 0;
  for (int r = std::min(r1, r2); r <= std::max(r1, r2); r++) sum += g_track_grid[r][col];
  return sum;
}

// The open candidates of a set in the set's order (the virtual sets by can).
struct CandList {
  // Holds at most MAX_CANS candidates; set_cands drops what does not fit, so loops over n stay
  // inside the array.
  int n = 0;
  int16_t cand[MAX_CANS];
};

void set_cands(int set, CandList& out) {
  out.n = 0;
  for_each_open_cand(set, [&](int c) {
    if (out.n < MAX_CANS && c >= 0 && c < NCANDS) out.cand[out.n++] = static_cast<int16_t>(c);
  });
}

// A candidate index is 81 * row + 9 * column + digit, all from 0: 400 is row 4, column 8, digit 4,
// since 324 + 72 + 4 = 400.
int cand_row(int c) { return c / 81; }
int cand_col(int c) { return (c / 9) % 9; }
int cand_digit(int c) { return c % 9; }

void bar_between(int a, int b, int w, int colour, int flags, int kind) {
  draw_set_bar(cand_row(a), cand_col(a), cand_digit(a), cand_row(b), cand_col(b), cand_digit(b), w, colour, flags, kind);
}

// One bar over the smallest and largest row, column and digit of the
// candidates, each taken separately.
void bounding_bar(const int16_t* cands, int n, int w, int colour, int flags, int kind) {
  // The start values are reversed so that the first candidate replaces them; with n = 0 they would
  // give a bar across the whole cube, so callers pass at least one candidate. For a row, column or
  // cell set two of the three ranges collapse, and columns 2, 5 and 7 become one straight bar from
  // 2 to 7.
  int r1 = 8, c1 = 8, d1 = 8, r2 = 0, c2 = 0, d2 = 0;
  for (int i = 0; i < n; i++) {
    const int c = cands[i];
    r1 = std::min(r1, cand_row(c));
    c1 = std::min(c1, cand_col(c));
    d1 = std::min(d1, cand_digit(c));
    r2 = std::max(r2, cand_row(c));
    c2 = std::max(c2, cand_col(c));
    d2 = std::max(d2, cand_digit(c));
  }
  draw_set_bar(r1, c1, d1, r2, c2, d2, w, colour, flags, kind);
}

// The margin of a flat-view cell box at the current cell size.
int cell_box_margin() {
  const int s = g_cell_size;
  return s == 11 ? 11 : s == 9 ? 10 : 12;
}

// A cell set in the flat view: a box over the cell behind the back plane; a
// black one gets an inner box with the inner margin (none when negative).
void cell_box(int row, int col, int margin, int inner, int colour, int flags) {
  const Geometry g = geometry();
  const Point p = cand_point(row, col, 0, g);
  // The point is already a model position, so the flag that asks for grid positions must not reach
  // the box routine.
  flags &= ~CUBE_GRID;
  draw_bevel_box(p.x, p.y, g.back + 20, p.x, p.y, g.back + 2, margin, colour, flags);
  if (colour == 0 && inner >= 0) draw_bevel_box(p.x, p.y, g.back + 20, p.x, p.y, g.back + 2, inner, colour, flags);
}

// The white highlight cube of a candidate marked by clicks, once per frame.
void highlight_cube(int c) {
  // A candidate can belong to several sets drawn in one frame; the drawn mark lets only the first
  // of them place the cube, and nothing is drawn while g_blink is not 0.
  if (!g_marked_cands[c] || g_blink != 0 || g_highlight_drawn[c]) return;
  const int s = g_cand_size3d + 5;
  draw_cand_cube(cand_row(c), cand_col(c), cand_digit(c), s, s, s, HIGHLIGHT_COLOUR, 0xdd);
  g_highlight_drawn[c] = 1;
}

// The one-step stub of a set from a candidate: along its row, column, cell
// or box; virtual sets have no direction and get none.
void stub_from(int c, int set, int colour, int flags) {
  // The far end may leave the grid: a column stub from row 8 ends at row 9, which cand_point
  // places one pitch further on. A box stub steps diagonally and replaces the caller's colour with
  // yellow.
  int r2 = cand_row(c), c2 = cand_col(c), d2 = cand_digit(c);
  switch (set / 81) {
    case SET_R: c2++; break;
    case SET_C: r2++; break;
    case SET_N: d2++; break;
    case SET_B:
      r2++;
      c2++;
      colour = 0xffff00;
      break;
    default:
      return;
  }
  draw_set_bar(cand_row(c), cand_col(c), cand_digit(c), r2, c2, d2, g_set_size3d, colour, flags | 0x308, set_kind(set));
}

// Position of a candidate in its set's list of cans, -1 when it is not there.
int list_position(int set, int cand) {
  // The lists store a can as a word number and a one-bit mask, so can 70 is looked for as word 2
  // with bit 6. A candidate without a can number gives -1, the same answer as one that is not in
  // the list.
  const int k = g_can_index[cand];
  if (k < 0 || k >= MAX_CANS) return -1;
  const CanList& list = g_set_can_lists[set];
  const int word = k >> 5;
  const uint32_t bit = 1u << (k & 31);
  for (int j = 0; j < list.count; j++)
    if (list.word[j] == word && list.bit[j] == bit) return j;
  return -1;
}

// The range test comes first because the can number may be negative, which can_has must not be
// given.
bool in_fins(int cand) {
  const int k = g_can_index[cand];
  return k >= 0 && k < MAX_CANS && can_has(g_fin_cans, k);
}

// One selected link of a path; truth_cand marks the candidates of the truths.
void draw_link(int set, uint16_t set_flags, const uint8_t* truth_cand) {
  // Records the link for the status text. When the list is full the link is still drawn, only not
  // recorded.
  if (g_view_set_count < MAX_VIEW_SETS) g_view_sets[g_view_set_count++] = static_cast<int16_t>(set);
  const int type = std::min(set / 81, 4);
  const bool in_3d = view_3d();
  const int style = g_draw_style;
  int flags = 0x15;
  // The colour is settled by overriding, so the order of the tests is their priority: the kind's
  // colour, white bars in 3D, flat grey for sets other than boxes, the all-permutations shade,
  // then marked before flagged, and last the dimming of an illegal path, which beats the rest.
  int colour = g_set_kind_colours[type];
  if (in_3d && (style & STYLE_WHITE_BARS)) {
    flags = 0x101c;
    colour = 0xffffff;
  }
  if (!in_3d && type != SET_B) colour = 0x808080;
  if ((set_flags & SF_ALL_PERMS) && (g_logic_view_bits & VIEW_BITS_RANK0_BLACK)) {
    if (in_3d) {
      colour = 0x505050;
    } else {
      colour = 0x000000;
      g_blend_weight = 0.75f;
    }
  }
  if (set_flags & SF_MARKED)
    colour = DARK;
  else if (set_flags & SF_FLAGGED)
    colour = 0xf0f080;
  if (g_path_dimmed) colour = 0xa0a0a0;

  CandList list;
  set_cands(set, list);
  const int kind = set_kind(set);
  // A link with one open candidate is drawn even when that candidate belongs to no truth, because
  // the filter on taking part comes later. The return has to restore the blend weight, which the
  // black shade may have changed.
  if (list.n == 1) {
    const int size = g_set_size3d + (!in_3d && type == SET_N ? 7 : 0);
    bar_between(list.cand[0], list.cand[0], size, colour, flags | 0x180, kind);
    g_blend_weight = 0.9f;
    return;
  }

  // The candidates that take part.
  const bool to_elims = (g_logic_mode & MODE_LINKS_TO_ELIMS) != 0;
  CandList part;
  for (int i = 0; i < list.n; i++) {
    const int c = list.cand[i];
    // Normally only candidates shared with a truth take part, plus eliminations when the mode asks
    // for links to them. With STYLE_ALL_LINK_CANDS the remaining ones join too, shown in 3D as
    // grey cubes.
    bool takes = truth_cand[c] || (to_elims && (g_result_flags[c] & RESULT_ELIM));
    if (!takes && (style & STYLE_ALL_LINK_CANDS)) {
      if (in_3d) draw_cand_cube(cand_row(c), cand_col(c), cand_digit(c), g_cand_size3d, g_cand_size3d, g_cand_size3d, GREY, 0xd5);
      takes = true;
    }
    if (takes) part.cand[part.n++] = static_cast<int16_t>(c);
  }

  // No candidate taking part draws nothing, and one gives a stub that shows only the direction of
  // the set.
  if (part.n == 1) {
    stub_from(part.cand[0], set, colour, flags | CUBE_FLAT);
  } else if (part.n > 1) {
    if (type == SET_B || type == 4) {
      // Candidates of box and virtual sets need not lie on a line, so neighbours in the list are
      // joined in a chain: four candidates give three bars.
      for (int i = 0; i + 1 < part.n; i++) bar_between(part.cand[i], part.cand[i + 1], g_set_size3d, colour, flags | 0x80, kind);
    } else if (!in_3d && type == SET_N) {
      const int margin = cell_box_margin() + ((flags & QUAD_BLEND) ? 1 : -1);
      // The candidates of a cell set share one cell, so the first is enough to place the box.
      cell_box(cand_row(part.cand[0]), cand_col(part.cand[0]), margin, margin - 1, colour, flags);
    } else {
      bounding_bar(part.cand, part.n, g_set_size3d, colour, flags | 0x80, kind);
    }
  }
  g_blend_weight = 0.9f;
}

// Step 5 of a path: the AUR sets, as black candidates or as boxes.
void aur_boxes() {
  const bool in_3d = view_3d();
  // The boxes below are drawn without draw_set_bar, so this weight holds for them until it is
  // reset at the end.
  g_blend_weight = in_3d ? 0.892f : 0.96f;
  const int count = std::clamp(g_aur_count, 0, MAX_AURS);
  if (!in_3d && (g_logic_view_bits & VIEW_BITS_AURS_BLACK)) {
    for (int k = 0; k < count; k++) {
      const AurSet& a = g_aur_sets[k];
      for (int i = 0; i < std::min<int>(a.count, 64); i++) {
        const int c = a.cands[i];
        if (c < 0 || c >= NCANDS) continue;
        // Runs after the truths have written their codes and replaces them, except on eliminations
        // and assignments, which must stay visible.
        if (!(g_result_flags[c] & (RESULT_ELIM | RESULT_INNER_ELIM | RESULT_ASSIGN))) g_cand_colour_codes[c] = CODE_AUR;
      }
    }
  } else {
    // In 3D the box keeps a fixed distance around the candidate cubes.
    const int margin = in_3d ? g_cand_size3d + 4 : g_half_pitch - 7;
    for (int k = 0; k < count; k++) {
      const AurSet& a = g_aur_sets[k];
      // The box spans two opposite corners of the AUR set. The eight colours repeat, so the set
      // with index 8 gets the colour of index 0 again.
      draw_bevel_box(a.rows[0], a.cols[0], a.digits[0], a.rows[1], a.cols[1], a.digits[1], margin, g_aur_colours[k % 8],
                     0xd5);
    }
  }
  g_blend_weight = 0.9f;
}

}  // namespace

// ---- Per-frame clearing ------------------------------------------------------------------

void clear_track_grid() { std::memset(g_track_grid, 0, sizeof g_track_grid); }
// Without this a band drawn in one frame would count as drawn in the next and be skipped, because
// mark_set_2d returns early on the mark.
void clear_set_drawn_2d() { std::memset(g_set_drawn_2d, 0, sizeof g_set_drawn_2d); }

// ---- Bars ----------------------------------------------------------------------------------

void draw_set_bar(int r1, int c1, int d1, int r2, int c2, int d2, int w, int colour, int flags, int kind) {
  const Geometry g = geometry();
  Point a = cand_point(r1, c1, d1, g), b = cand_point(r2, c2, d2, g);
  const bool in_3d = view_3d();
  // The ends are model positions from here on.
  flags &= ~CUBE_GRID;

  // Bar styles of the 3D view.
  if (in_3d && w <= g_set_size3d) {
    // The order of the three styles matters, since each works on what the one before left. White
    // clears QUAD_BLEND, so when grey is also set its test succeeds, the colour becomes grey and
    // blending is switched on again. Bars wider than g_set_size3d keep their own look.
    const int style = g_draw_style;
    if ((style & STYLE_THIN_BARS) && !(flags & QUAD_BLEND)) w = 3;
    if (style & STYLE_WHITE_BARS) {
      w = w - 1 + ((kind & (SET_KIND_BOX | SET_KIND_VIRTUAL)) ? 0 : 1);
      flags = (flags & ~QUAD_BLEND) | QUAD_EDGES_DARK;
    }
    if (style & STYLE_GREY_BARS) {
      if (!(flags & QUAD_BLEND)) colour = 0x505050;
      flags = (flags & ~QUAD_EDGES_DARK) | QUAD_BLEND;
    }
  }
  int m = w - 1;

  // Flat view: bars through the candidates' places in the cells, just in
  // front of the back plane.
  if ((flags & CUBE_FLAT) && flat_placement()) {
    const bool blend = (flags & QUAD_BLEND) != 0;
    // Bars within one digit plane, and virtual sets, move to the digit's place in the cell. Other
    // bars run along the digits and would appear end-on in the flat view, so they stay at the cell
    // centre as a wide square.
    if (d1 == d2 || kind == SET_KIND_VIRTUAL) {
      place_in_cell(a, d1);
      place_in_cell(b, d2);
    } else {
      m = blend ? 21 : 19;
      if (blend) {
        a.z = g.back - 4;
        b.z = g.back - 8;
      }
    }
    if (!blend) {
      flags &= ~(QUAD_EDGES | QUAD_EDGES_DARK);
      // An opaque cell bar thus gets half-thickness 19 - 4 = 15 and runs from 5 to 10 in front of
      // the back plane; a blended one gets 21 - 3 = 18 and runs from 4 to 8. Box sets start
      // further forward, at 10.
      a.z = g.back - (kind == SET_KIND_BOX ? 10 : 5);
      b.z = a.z - 5;
      m -= 4;
    } else {
      m -= (kind == SET_KIND_BOX || kind == SET_KIND_VIRTUAL) ? 1 : 3;
    }
  }

  // One box at the first end, lengthened along the set.
  if (flags & CUBE_SET_ONE) {
    // With equal ends the three segments at the bottom would draw nothing, so this branch is what
    // shows a set at a single candidate. In 3D a row bar with w = 7 has m = 6 and becomes a box of
    // 31 by 6 by 6, a box set one of 20 by 20 by 5.
    const int e = in_3d ? 25 : 18;
    const int e_box = in_3d ? 14 : 11;
    int hx = m, hy = m, hz = m;
    switch (kind) {
      case SET_KIND_ROW: hx += e; break;
      case SET_KIND_COL: hy += e; break;
      case SET_KIND_CELL: hz += e; break;
      case SET_KIND_BOX:
      case SET_KIND_VIRTUAL:
        hx += e_box;
        hy += e_box;
        hz -= 1;
        break;
      default: break;
    }
    if (in_3d) g_blend_weight = 0.87f;
    // The point has already been moved to its place in the cell, so CUBE_FLAT is removed before it
    // is passed on.
    draw_cand_cube(a.x, a.y, a.z, hx, hy, hz, colour, flags & ~CUBE_FLAT);
    g_blend_weight = 0.9f;
    return;
  }

  // Box and virtual sets in 3D float in a plane of their own, joined to the
  // candidates by stubs along z.
  if (in_3d && (kind == SET_KIND_BOX || kind == SET_KIND_VIRTUAL)) {
    const int length = g_bar_size3d;
    // Box sets move away from the mean digit plane and virtual sets the opposite way, which keeps
    // the two apart. With a mean of 4.0 a box bar on digit index 6 moves to higher z and one on
    // index 3 to lower z; index 8 takes lower z whatever the mean.
    int dir = (d2 != 8 && g_plane_mean < static_cast<float>(d2)) ? 1 : -1;
    if (kind == SET_KIND_VIRTUAL) dir = -dir;
    const int za = a.z, zb = b.z;
    a.z += length * dir;
    b.z += length * dir;
    // The joint runs from the shifted plane back to the candidate's old z, which is why za and zb
    // are saved before the shift.
    draw_bevel_box(a.x, a.y, a.z, a.x, a.y, za, m, colour, flags);
    if (!(flags & CUBE_SET_STUB)) draw_bevel_box(b.x, b.y, b.z, b.x, b.y, zb, m, colour, flags);
  }

  // A box-set bar that turns a corner takes the less occupied L-route.
  if (kind == SET_KIND_BOX && a.x != b.x && a.y != b.y) {
    const int sr = sub_row(d1), sc = sub_col(d1);
    const int R1 = clamp_track(9 * r1 + sr), R2 = clamp_track(9 * r2 + sr);
    const int C1 = clamp_track(9 * c1 + sc), C2 = clamp_track(9 * c2 + sc);
    // Route A runs along the row of the first end and then the column of the second; route B takes
    // the column first. From cell (0, 0) to (1, 1) with digit index 0, route A adds grid row 2
    // over columns 0 to 9 and grid column 9 over rows 2 to 11. Each route counts its corner twice,
    // so the comparison stays even.
    const int route_a = row_sum(R1, C1, C2) + col_sum(C2, R1, R2);
    const int route_b = col_sum(C1, R1, R2) + row_sum(R2, C1, C2);
    // The segments below always go along x first, so route B is obtained by exchanging the ends. A
    // tie keeps route A.
    if (g_route_choice && route_b < route_a) {
      std::swap(a, b);
      std::swap(d1, d2);
    }
  }

  if (kind == SET_KIND_BOX) flags |= CUBE_NO_INSET;
  // Up to three segments, x, then y, then z. The first two stay at the depth of the first end, so
  // the change of depth comes last, at the second end; a segment is left out when its coordinate
  // does not change.
  if (a.x != b.x) draw_bevel_box(a.x, a.y, a.z, b.x, a.y, a.z, m, colour, flags);
  if (a.y != b.y) draw_bevel_box(b.x, a.y, a.z, b.x, b.y, a.z, m, colour, flags);
  if (d1 != d2) draw_bevel_box(b.x, b.y, a.z, b.x, b.y, b.z, m, colour, flags);
  g_blend_weight = 0.9f;
}

// The arguments put column before row, unlike draw_set_bar. The fixed line takes its sub-position
// from d2, while the two ends use their own digits.
void mark_track_line(int c1, int r1, int d1, int c2, int r2, int d2, int kind) {
  int line, from, to;
  bool along_row;
  if (kind == SET_KIND_ROW) {
    line = clamp_track(9 * r1 + sub_row(d2));
    from = clamp_track(9 * c1 + sub_col(d1));
    to = clamp_track(9 * c2 + sub_col(d2));
    along_row = true;
  } else if (kind == SET_KIND_COL) {
    line = clamp_track(9 * c1 + sub_col(d2));
    from = clamp_track(9 * r1 + sub_row(d1));
    to = clamp_track(9 * r2 + sub_row(d2));
    along_row = false;
  } else {
    return;
  }
  (void)r2;
  (void)c2;
  const int lo = std::min(from, to), hi = std::max(from, to);
  auto at = [&](int i) -> int8_t& { return along_row ? g_track_grid[line][i] : g_track_grid[i][line]; };
  // The run is set to 2, not added to, so marking it twice does not make it heavier. From column 0
  // to 2 in one row with digit index 0, positions 0 to 18 become 2 and 19 drops by 1; there is no
  // neighbour before 0. An entry can fall below zero, which makes a route through it cheaper.
  for (int i = lo; i <= hi; i++) at(i) = 2;
  if (lo > 0) at(lo - 1) = static_cast<int8_t>(at(lo - 1) - 1);
  if (hi < TRACK_GRID_SIZE - 1) at(hi + 1) = static_cast<int8_t>(at(hi + 1) - 1);
}

// ---- Zone bands ----------------------------------------------------------------------------

void mark_set_2d(int set, int flags) {
  if (set < 0 || set >= NSETS) return;
  // For rows, columns and boxes a is the line or box and b the digit; for cells a is the row and b
  // the column.
  const int type = set / 81, a = (set % 81) / 9, b = set % 9;
  const bool in_3d = view_3d();
  const int h = g_half_pitch;
  g_blend_weight = in_3d ? 0.94f : 0.92f;
  int w, cube, inset;
  if (!in_3d) {
    if (g_set_drawn_2d[set]) return;
    w = h;
    cube = 0x11;
    inset = 0;
    // One band per row, column or box, whatever its digit.
    if (type == SET_R || type == SET_C || type == SET_B) {
      // In the flat view the nine digits of a line share one band, so set 13 (row 1, digit index
      // 4) marks sets 9 to 17. The first caller decides the look, and draw_path marks truths
      // before links.
      const int first = 9 * (set / 9);
      for (int k = 0; k < 9; k++) g_set_drawn_2d[first + k] = 1;
    } else {
      g_set_drawn_2d[set] = 1;
    }
  } else {
    w = (flags & ZONE_TRUTH) ? h - 12 : h - 6;
    cube = 0x15;
    inset = 12;
  }
  // The 2D board outlines truths (4); a link's bit (8) alone draws no outline.
  g_set_info[set].flags = static_cast<int16_t>(g_set_info[set].flags | ((flags & ZONE_TRUTH) ? OUTLINE_TRUTH : OUTLINE_LINK));

  // Later tests win here: link grey over the type colour, highlight over both, hover over
  // everything.
  int colour = g_set_type_colours[std::min(type, 4)];
  if (flags & ZONE_LINK) colour = 0x606060;
  if (flags & ZONE_HIGHLIGHT) {
    cube |= CUBE_FLAT;
    if (!in_3d) {
      w = 0;
      colour = 0x808080;
    } else {
      cube |= CUBE_FLAT | QUAD_EDGES_DARK;
      colour = 0xffff03;
      w = 1;
      if (type == SET_B) inset = h;
    }
  }
  if (flags & ZONE_HOVER) colour = 0xddddd3;

  switch (type) {
    // Kind 0 keeps the band a plain bar: the floating plane, the route choice and the box-set
    // offsets of draw_set_bar depend on the kind.
    case SET_R: draw_set_bar(a, 0, b, a, 8, b, w, colour, cube, 0); break;
    case SET_C: draw_set_bar(0, a, b, 8, a, b, w, colour, cube, 0); break;
    case SET_N: draw_set_bar(a, b, 0, a, b, 8, w, colour, cube, 0); break;
    case SET_B:
      // Centred on the middle cell of the box: box 5 gives row 4 and column 7. The half-width is
      // three half pitches less the inset, and virtual sets get no band.
      draw_cand_cube((a / 3) * 3 + 1, (a % 3) * 3 + 1, b, 3 * h - inset, 3 * h - inset, w, colour, cube | CUBE_GRID);
      break;
    default: break;
  }
}

// ---- Sets ------------------------------------------------------------------------------------

void draw_set(int set, int size, int cube_size, int plain) {
  if (set < 0 || set >= NSETS) return;
  CandList list;
  set_cands(set, list);
  if (list.n == 0) return;
  const int type = std::min(set / 81, 4);
  const bool in_3d = view_3d();
  const int w = in_3d ? size + 1 : size + 3;
  g_blend_weight = in_3d ? 0.88f : 0.8f;
  const int colour = plain ? DARK : g_set_kind_colours[type];
  // The bar styles of the 3D view stay out of the filter's sets.
  const int saved = g_draw_style & STYLE_BAR_MASK;
  // The styles are switched off in the shared word itself, so an exit added between here and the
  // restoring line would lose them for later drawing.
  g_draw_style &= ~STYLE_BAR_MASK;
  const int kind = set_kind(set);

  if (!in_3d && type == SET_N) {
    const int c = list.cand[0];
    cell_box(cand_row(c), cand_col(c), cell_box_margin() + 1, cell_box_margin(), colour, 0x885);
  } else if (list.n == 1) {
    bar_between(list.cand[0], list.cand[0], g_set_size3d, colour, 0x985, kind);
  } else if (type == SET_B) {
    const int bw = in_3d ? w : w + 1;
    for (int i = 0; i + 1 < list.n; i++) bar_between(list.cand[i], list.cand[i + 1], bw, colour, 0x885, kind);
  } else {
    bounding_bar(list.cand, list.n, w, colour, 0x885, kind);
  }

  if (in_3d) {
    for (int i = 0; i < list.n; i++) {
      const int c = list.cand[i];
      draw_cand_cube(cand_row(c), cand_col(c), cand_digit(c), cube_size, cube_size, cube_size, GREY, 0x8cc);
      highlight_cube(c);
    }
  }
  g_draw_style |= saved;
  g_blend_weight = 0.9f;
}

// Also runs with draw 0, because the candidates' result flags and colour codes have to be written
// even when no bar or cube is wanted.
void draw_path_set(int path, int set, int order, int count, int draw) {
  if (set < 0 || set >= NSETS || path < 0 || path >= PATH_SLOTS) return;
  const LogicPath& p = g_paths[path];
  const int type = std::min(set / 81, 4);
  const bool virt = set >= VSET;
  const bool in_3d = view_3d();
  CandList list;
  set_cands(set, list);

  if (draw) {
    int size = g_set_size3d;
    int colour = virt ? 0 : g_truth_kind_colours[type];
    bool bar = true;
    if (g_set_flags[set] & SF_MARKED) colour = DARK;
    if (g_path_dimmed) colour = 0x303030;
    if (virt) {
      colour = in_3d ? 0x505050 : 0x000000;
      if (in_3d) size -= 1;
      if (g_vset_status == 0) colour = GREY;
      // The bar of a virtual set appears only when it has truths and cans and its logic is
      // applied; its candidates are coloured either way.
      bar = (g_vset_truths & 0xf) != 0 && g_vset_count != 0 && (g_logic_mode & MODE_APPLY_VS);
    }
    // The count must exceed 1 because the ramp divides by count - 1. With five truths, order 2
    // gives index 2 * 127 / 4 = 63 and order 4 gives 127. The ramp replaces the marked and dimmed
    // colours, and chains of more than twelve truths start dark.
    if (order != -1 && count > 1 && g_chain_ramp) {
      if (order == 0 && count > 12)
        colour = DARK;
      else
        colour = g_colour_ramp[std::clamp(order * 127 / (count - 1), 0, COLOUR_RAMP_SIZE - 1)] | 3;
    }
    if (bar && list.n > 0) {
      const int kind = set_kind(set);
      if (!in_3d && type == SET_N) {
        const int c = list.cand[0];
        cell_box(cand_row(c), cand_col(c), cell_box_margin() - 1, cell_box_margin() - 2, colour, 0x1094);
      } else if (list.n == 1) {
        bar_between(list.cand[0], list.cand[0], size, colour, 0x119c, kind);
      } else if (type == SET_B || virt) {
        for (int i = 0; i + 1 < list.n; i++) bar_between(list.cand[i], list.cand[i + 1], size, colour, 0x109c, kind);
      } else {
        bounding_bar(list.cand, list.n, size, colour, 0x109c, kind);
      }
    }
  }

  // The colours and codes of the candidates.
  const int s = g_cand_size3d;
  const bool fins = (g_logic_mode & MODE_SHOW_FINS) && (p.class_flags & CLASS_HAS_FINS);
  const bool perms = (g_view_extra_bits & VIEW_EXTRA_PERMS) && g_perm_count > 0 && (p.flags & PF_EVALUATED);
  const int perm_pos = perms ? perm_set_pos(g_perm_shown, set) : -1;
  for (int i = 0; i < list.n; i++) {
    const int c = list.cand[i];
    uint8_t& result = g_result_flags[c];
    int colour, half = s;
    uint8_t code;
    // Inner eliminations come before assignments and these before fins; a candidate of the shown
    // permutation then overrides whatever was chosen.
    if (result & RESULT_INNER_ELIM) {
      colour = 0xc00000;
      code = CODE_CANNIBAL;
    } else if (result & RESULT_ASSIGN) {
      colour = 0x00d070;
      code = CODE_ASSIGNED;
      half = s + 1;
    } else if (fins && in_fins(c)) {
      colour = 0xc080f0;
      code = CODE_FIN;
    } else {
      colour = GREY;
      code = CODE_TRUTH;
    }
    result = static_cast<uint8_t>(result | RESULT_IN_PATH_SET);
    // The test for perm_pos >= 0 is needed because list_position also answers -1, and two missing
    // positions would otherwise match.
    if (perm_pos >= 0 && perm_pos == list_position(set, c)) {
      colour = 0xffff00;
      code = CODE_PERMUTATION;
      half = s;
    }
    g_cand_colour_codes[c] = code;

    // The colour code is already stored at this point, so the flat view and draw 0 skip only the
    // cubes.
    if (!draw || !in_3d) continue;
    const int r = cand_row(c), col = cand_col(c), d = cand_digit(c);
    draw_cand_cube(r, col, d, half, half, half, colour, 0x185c);
    if (g_cube[c] & CUBE_CAND_MARK) draw_cand_cube(r, col, d, 2 * half, 2 * half, 2 * half, 0xff0000, 0x105d);
    highlight_cube(c);
    if (g_draw_style & STYLE_DIGIT_LABELS) draw_digit3d(r, col, d, 7, g_digit_bright[d], 0x50000005);
    if (g_cube[c] & CUBE_VSET) {
      const int status = g_vset_status;
      // The lower two status bits are tested first, so a status of 5 is red although one of the
      // 0xc bits is set as well.
      const int vc = (status & 0x3) ? 0xff0000 : (status & 0xc) ? 0x0080f0 : 0x000000;
      g_blend_weight = 0.8f;
      draw_cand_cube(r, col, d, s + 3, s + 3, s + 3, vc, 0x51);
      g_blend_weight = 0.9f;
    }
  }
}

// ---- Paths -----------------------------------------------------------------------------------

void draw_path(int path, int draw) {
  if (path < 0 || path >= PATH_SLOTS) return;
  const LogicPath& p = g_paths[path];
  g_path_dimmed = p.flags & PF_ILLEGAL;
  g_view_set_count = 0;
  const bool ordered = (p.flags & PF_ORDERED) != 0;
  if (ordered && g_chain_ramp) make_colour_ramps(3);

  const int nb = std::clamp<int>(p.base_count, 0, MAX_LIST_SETS);
  const int nl = std::clamp<int>(p.link_count, 0, NSETS);
  const int16_t* bases = path_base_list(path);
  const int16_t* links = path_link_list(path);

  // The candidates of the truths, in base-list order.
  static uint8_t truth_cand[NCANDS];
  // The array is static and keeps the last path's marks, so it must be cleared before the truths
  // are entered.
  std::memset(truth_cand, 0, sizeof truth_cand);
  g_drawn_truth_cand_count = 0;
  for (int i = 0; i < nb; i++) {
    for_each_open_cand(bases[i], [&](int c) {
      if (c < 0 || c >= NCANDS) return;
      truth_cand[c] = 1;
      if (g_drawn_truth_cand_count < MAX_DRAWN_TRUTH_CANDS) g_drawn_truth_cands[g_drawn_truth_cand_count++] = &g_cand_info[c];
    });
  }

  // Must come before any bar, since draw_set_bar reads g_plane_mean to choose the side of its
  // floating planes.
  path_centroid(path, nb, links, nl);

  // Truths, in chain order when the path has one.
  const int style = g_draw_style;
  const bool truth_zones = (style & STYLE_TRUTH_ZONES) != 0;
  const int n_ordered = ordered ? std::clamp<int>(p.ordered_count, 0, 80) : 0;
  for (int i = 0; i < nb; i++) {
    const bool in_chain = i < n_ordered;
    // The first n_ordered places come from the chain and the rest from the base list at the same
    // index; places after the chain get order -1 and so no ramp colour.
    const int set = in_chain ? p.ordered[i] : bases[i];
    draw_path_set(path, set, in_chain ? i : -1, nb, draw);
    if (truth_zones) {
      mark_set_2d(set, ZONE_TRUTH);
      // A box band bypasses draw_set_bar and its reset, so the weight is put back here.
      g_blend_weight = 0.9f;
    }
  }

  // Selected links.
  for (int i = 0; i < nl; i++) {
    // Only the low nine bits of a link entry are the set number; they reach 511, hence the range
    // test that follows.
    const int set = links[i] & 0x1ff;
    if (set >= NSETS) continue;
    const uint16_t sf = g_set_flags[set];
    if (!(sf & SF_SELECTED_LINK)) continue;
    if (draw) draw_link(set, sf, truth_cand);
    if ((style & STYLE_LINK_ZONES) && (!(sf & SF_TRUTH_LIKE) || truth_zones)) {
      // The set's own flags are passed on as band flags. SF_TRUTH_LIKE and ZONE_TRUTH are the same
      // bit, so such a link gets the truth's width and outline but keeps the link grey.
      // Sixteen-bit flags cannot reach the hover and highlight bits.
      mark_set_2d(set, sf | ZONE_LINK);
      g_blend_weight = 0.9f;
    }
  }

  if (g_aur_count > 0 && (g_logic_mode & MODE_APPLY_AURS)) aur_boxes();

  // A morph drag lights up the sets of the hovered candidate.
  const int hover = g_hover_cand;
  if (g_drag_state != 0 && hover >= 0 && hover < NCANDS) {
    const int r = cand_row(hover), c = cand_col(hover), d = cand_digit(hover);
    // The set numbers follow from the candidate: row 2, column 5, digit index 3 gives row set 21,
    // column set 129 and cell set 185. Its box set is not lit.
    mark_set_2d(r * 9 + d, ZONE_HOVER);
    mark_set_2d(81 + c * 9 + d, ZONE_HOVER);
    mark_set_2d(162 + r * 9 + c, ZONE_HOVER);
    g_blend_weight = 0.9f;
  }

  draw_marked_cands();
  // Uses the links recorded by draw_link, so it has to follow the link loop; it leaves the text
  // alone while cover progress is shown.
  if (!g_cover_progress_shown) path_status_text(path, g_view_sets, g_view_set_count);
}

// ---- Helpers that nothing calls -------------------------------------------------------------

void mark_set_2d_if(int set, int flags) {
  const int style = g_draw_style;
  // A truth needs its own zone style even during a drag, while other sets need either a drag or
  // one of the two zone styles.
  if ((!(flags & ZONE_TRUTH) || (style & STYLE_TRUTH_ZONES)) &&
      (g_drag_state != 0 || (style & (STYLE_LINK_ZONES | STYLE_TRUTH_ZONES)) != 0))
    mark_set_2d(set, flags);
  g_blend_weight = 0.9f;
}

void draw_cand_set_box(int cand, int set, int colour, int flags) {
  if (cand < 0 || cand >= NCANDS || set < 0 || set >= NSETS) return;
  bar_between(cand, cand, g_set_size3d, colour, flags | CUBE_SET_ONE, set_kind(set));
}

void draw_cand_stub(int cand, int set, int colour, int flags) {
  // stub_from indexes without checks of its own, so the ranges are tested here.
  if (cand < 0 || cand >= NCANDS || set < 0 || set >= NSETS) return;
  stub_from(cand, set, colour, flags);
}

void draw_cell_box2d(int /*unused*/, int row, int col, int flags, int colour) {
  cell_box(row, col, cell_box_margin() + 1, cell_box_margin(), colour, flags);
}

void draw_aur_boxes() { aur_boxes(); }
