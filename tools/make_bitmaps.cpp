// Draws the pictures of the home folder's "bitmaps" folder: the toolbar,
// filter, menu and solver-window bitmaps, the custom cursor and the icons of
// the main frame and the step-solver window. Every picture is drawn here by
// code, with the program's own bitmap fonts for the digits and letters.
//
//   make_bitmaps <fonts folder> <output folder>
//
// The output folder is the home folder's "bitmaps" folder; it is made (with
// the folders above it) when it does not exist.
// A picture is one row of kPictures: its file name, its size and the function
// that draws it. The file's kind follows from its name: a '$' makes a 24-bit
// BMP whose transparent parts are (64, 128, 192); another ".bmp" is an 8-bit
// palette BMP whose palette entry 7 is its transparent colour; ".png" is a PNG
// with an alpha channel; ".ico" an icon file with a 32-bit image and its mask.
// Every run gives the same bytes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/view/palette.h"
#include "gui/main/bitmap_files.h"
#include "support/gui_recorder.h"
#include "tools/picture.h"
#include "tools/picture_files.h"

namespace {

using pic::CLEAR;
using pic::Picture;
using pic::Point;
using pic::Rgb;

// ---- Fonts --------------------------------------------------------------------------

// The fonts the pictures use (numbers of the engine's font table).
constexpr int kBoldFont = 3;   // 8 x 16 bold: digits and letters on the buttons

pic::Font g_bold;

// ---- Colours and looks -------------------------------------------------------------

constexpr Rgb kMaskKey = static_cast<Rgb>(MASK_RED << 16 | MASK_GREEN << 8 | MASK_BLUE);
// The transparent colour of the 8-bit files (their palette entry 7).
constexpr Rgb kPaletteKey = 0xff00ff;

constexpr Rgb kWhite = 0xffffff;
constexpr Rgb kNavy = 0x1b2f5e;
constexpr Rgb kSlate = 0x56617a;
constexpr Rgb kRed = 0xd42a2a;
constexpr Rgb kGreen = 0x1f9a3a;
constexpr Rgb kDarkGreen = 0x0f5a22;
constexpr Rgb kBlue = 0x2b63c9;
constexpr Rgb kGrey = 0xa4a4a4;
constexpr Rgb kLightGrey = 0xc4c4c4;
constexpr Rgb kOrange = 0xf39a3b;
constexpr Rgb kBrown = 0x8a5a2b;
constexpr Rgb kGold = 0xc98a00;

// The three looks of a button: normal, selected (also the pressed look) and
// disabled.
enum Look { NORMAL, SELECTED, DISABLED };

struct Scheme {
  Rgb tile;    // the button face; CLEAR: none
  Rgb border;  // its edge
  Rgb ink;     // digits, letters and signs on it
};

Scheme scheme(Look look) {
  switch (look) {
    case SELECTED:
      return {kBlue, 0x15397d, kWhite};
    case DISABLED:
      return {CLEAR, 0xbcbcbc, kGrey};
    default:
      return {0xf4f6fa, 0x8d98ae, kNavy};
  }
}

// A rounded face over the whole picture.
void tile(Picture& p, Look look, Rgb normal_face = 0xf4f6fa) {
  Scheme s = scheme(look);
  if (look == NORMAL) s.tile = normal_face;
  p.rounded(0, 0, p.width() - 1, p.height() - 1, s.tile, s.border);
}

// ---- Digits and letters --------------------------------------------------------------

void face_with_glyph(Picture& p, int code, Look look, Rgb normal_ink) {
  tile(p, look);
  const Rgb ink = look == NORMAL ? normal_ink : scheme(look).ink;
  p.glyph_centred(g_bold, code, 1, 1, p.width() - 2, p.height() - 2, ink);
}

void digit(Picture& p, int d, Look look) { face_with_glyph(p, '0' + d, look, kNavy); }
// The edit-mode letters C, A and T, in green where the digits are blue.
void letter(Picture& p, char c, Look look) { face_with_glyph(p, c, look, kDarkGreen); }

// ---- The small grid of the filters and the highlight pictures ---------------------------

struct GridColours {
  Rgb cell, line;
};
GridColours grid_colours(bool selected) {
  return selected ? GridColours{0xfff1b8, 0xb36b00} : GridColours{kWhite, kSlate};
}

// A 3 x 3 grid of cells 3 pixels wide over the 13 x 13 picture, corners clear.
void mini_grid(Picture& p, bool selected) {
  const GridColours g = grid_colours(selected);
  p.fill(0, 0, 12, 12, g.cell);
  for (int k = 0; k <= 12; k += 4) {
    p.line(k, 0, k, 12, g.line);
    p.line(0, k, 12, k, g.line);
  }
  for (int x : {0, 12})
    for (int y : {0, 12}) p.set(x, y, CLEAR);
}

void grid_cell(Picture& p, int column, int row, Rgb c) { p.fill(1 + 4 * column, 1 + 4 * row, 3 + 4 * column, 3 + 4 * row, c); }

// Cell: the cells that hold every selected digit.
void filter_cell(Picture& p, bool selected) {
  mini_grid(p, selected);
  grid_cell(p, 0, 0, kBlue);
  grid_cell(p, 1, 1, kBlue);
  grid_cell(p, 2, 2, kBlue);
}

// Hatch: the cells that an assigned digit sees.
void filter_hatch(Picture& p, bool selected) {
  mini_grid(p, selected);
  for (int k : {0, 2}) {
    grid_cell(p, k, 1, kOrange);
    grid_cell(p, 1, k, kOrange);
  }
  grid_cell(p, 1, 1, kNavy);
}

// Hide: every candidate hidden but the selected one.
void filter_hide(Picture& p, bool selected) {
  mini_grid(p, selected);
  for (int c = 0; c < 3; c++)
    for (int r = 0; r < 3; r++) grid_cell(p, c, r, kLightGrey);
  grid_cell(p, 1, 1, kWhite);
  p.set(6, 6, kBlue);
}

// Truth: a row set of the selected size, outlined.
void filter_truth(Picture& p, bool selected) {
  mini_grid(p, selected);
  p.frame(0, 4, 12, 8, kRed);
  p.frame(1, 5, 11, 7, kRed);
  p.set(2, 6, kGreen);
  p.set(10, 6, kGreen);
}

// The fifth filter picture, which no button shows: every cell marked.
void filter_all(Picture& p, bool selected) {
  mini_grid(p, selected);
  for (int c = 0; c < 3; c++)
    for (int r = 0; r < 3; r++) grid_cell(p, c, r, 0xcdeccd);
}

// The highlight pictures, which no button shows: a row, a column, a cell, a box.
void highlight(Picture& p, int kind) {
  mini_grid(p, false);
  constexpr Rgb kMark = 0x58c26a;
  for (int k = 0; k < 3; k++) {
    if (kind == 0) grid_cell(p, k, 1, kMark);
    if (kind == 1) grid_cell(p, 1, k, kMark);
  }
  if (kind == 2) grid_cell(p, 1, 1, kMark);
  if (kind == 3) p.fill(1, 1, 7, 7, kMark);
}

// ---- The puzzle maker ---------------------------------------------------------------------

// Digits of 3 x 5 pixels (and a plus sign) for the maker's level number:
// rows top to bottom, bit 2 the left column.
const uint8_t kTinyDigits[11][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 3, 1, 7}, {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7},
    {7, 4, 7, 5, 7}, {7, 1, 1, 2, 2}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}, {0, 2, 7, 2, 0},
};

void tiny_digit(Picture& p, int index, int x, int y, Rgb c) {
  for (int row = 0; row < 5; row++)
    for (int col = 0; col < 3; col++)
      if (kTinyDigits[index][row] & (4 >> col)) p.set(x + col, y + row, c);
}

constexpr int kPlus = 10;
constexpr int kNoLevel = -1;

// A spark for a new puzzle, with the maker's level in the lower right.
void maker(Picture& p, int level, Look look) {
  tile(p, look, 0xe3ecfb);
  const Rgb spark = look == SELECTED ? kWhite : kGold;
  p.line(4, 1, 4, 7, spark);
  p.line(1, 4, 7, 4, spark);
  p.line(2, 2, 6, 6, spark);
  p.line(2, 6, 6, 2, spark);
  if (level != kNoLevel) {
    p.fill(6, 5, 11, 11, kWhite);
    tiny_digit(p, level, 7, 6, 0xb01c1c);
  }
}

// A made puzzle waits to be accepted.
void accept(Picture& p) {
  tile(p, NORMAL);
  p.thick_line({2.5, 6.5}, {5.0, 9.0}, 2.0, kGreen);
  p.thick_line({5.0, 9.0}, {10.0, 3.0}, 2.0, kGreen);
}

// ---- The solver and the explorer ------------------------------------------------------------

// A gear: the solver.
void gear(Picture& p, Look look) {
  if (look == SELECTED) tile(p, SELECTED);
  const Rgb body = look == SELECTED ? kWhite : 0x7d93ad;
  const double c = (p.width() - 1) / 2.0;
  for (int y = 0; y < p.height(); y++)
    for (int x = 0; x < p.width(); x++) {
      const double dx = x - c, dy = y - c;
      const double r = std::hypot(dx, dy);
      const double outer = std::cos(8.0 * std::atan2(dy, dx)) > 0.0 ? 6.2 : 4.6;
      if (r <= outer && r >= 1.8) p.set(x, y, body);
    }
  if (look != SELECTED) p.edge(0x26364a);
}

// An eyeglass: the puzzle file explorer.
void eyeglass(Picture& p, Point centre, double radius, Point handle_end) {
  p.disc(centre, radius - 1.6, 0xbfe0ff);
  p.ring(centre, radius - 1.6, radius, 0x2d3b52);
  const double k = radius / std::hypot(handle_end.x - centre.x, handle_end.y - centre.y);
  const Point start{centre.x + (handle_end.x - centre.x) * k, centre.y + (handle_end.y - centre.y) * k};
  p.thick_line(start, handle_end, 2.4, kBrown);
}

// ---- Folders and files ----------------------------------------------------------------------

void folder(Picture& p, bool arrow) {
  p.polygon({{0.5, 2.5}, {4.5, 2.5}, {5.5, 3.5}, {11.5, 3.5}, {11.5, 10.5}, {0.5, 10.5}}, 0xe8b83a);
  p.polygon({{0.5, 10.5}, {2.5, 5.5}, {12.5, 5.5}, {10.5, 10.5}}, 0xf7d66b);
  p.edge(0x8a6512);
  if (arrow) {
    p.thick_line({9.0, 0.0}, {9.0, 3.0}, 2.0, kDarkGreen);
    p.polygon({{6.0, 3.0}, {12.0, 3.0}, {9.0, 6.5}}, kDarkGreen);
  }
}

void open_folder(Picture& p, Look look) {
  if (look == SELECTED) tile(p, SELECTED);
  Picture f(p.width(), p.height());
  folder(f, true);
  for (int y = 0; y < p.height(); y++)
    for (int x = 0; x < p.width(); x++)
      if (f.at(x, y) != CLEAR) p.set(x, y, f.at(x, y));
}

void floppy(Picture& p) {
  p.fill(1, 1, 11, 11, 0x2f4f8f);
  p.set(11, 1, CLEAR);
  p.fill(3, 1, 9, 5, kWhite);
  p.line(4, 3, 8, 3, kLightGrey);
  p.fill(4, 8, 8, 11, kLightGrey);
  p.fill(6, 9, 6, 10, 0x2f4f8f);
}

// ---- Arrows ---------------------------------------------------------------------------------

// A triangle pointing left, right, up or down (0-3).
void triangle(Picture& p, int direction, Look look) {
  if (look == SELECTED) tile(p, SELECTED);
  const Rgb fill = look == SELECTED ? kWhite : 0x2e8a45;
  Picture t(p.width(), p.height());
  t.polygon({{2.0, 6.0}, {10.5, 1.0}, {10.5, 11.0}}, fill);
  if (look != SELECTED) t.edge(kDarkGreen);
  for (int y = 0; y < 13; y++)
    for (int x = 0; x < 13; x++) {
      // Left as drawn; the others turned.
      int sx = x, sy = y;
      if (direction == 1) sx = 12 - x;
      if (direction == 2) sx = y, sy = x;
      if (direction == 3) sx = 12 - y, sy = x;
      if (t.at(sx, sy) != CLEAR) p.set(x, y, t.at(sx, sy));
    }
}

// A hooked arrow pointing back (Undo); mirrored it points forward (Redo).
void hooked_arrow(Picture& p, bool forward, Look look) {
  Picture a(p.width(), p.height());
  const Rgb ink = look == NORMAL ? 0x1b4fa0 : look == SELECTED ? kWhite : kGrey;
  a.polygon({{0.6, 4.5}, {5.0, 0.2}, {5.0, 8.8}}, ink);
  a.thick_line({4.5, 4.5}, {7.5, 4.5}, 3.0, ink);
  Picture hook(p.width(), p.height());
  hook.ring({7.5, 7.75}, 1.3, 4.3, ink);
  for (int y = 0; y < 13; y++)
    for (int x = 8; x < 13; x++)
      if (hook.at(x, y) != CLEAR) a.set(x, y, ink);
  a.thick_line({7.5, 10.5}, {4.0, 10.5}, 2.6, ink);
  if (look == NORMAL) a.edge(0x0e2d66);
  if (forward) a.mirror();
  if (look == SELECTED) tile(p, SELECTED);
  for (int y = 0; y < 13; y++)
    for (int x = 0; x < 13; x++)
      if (a.at(x, y) != CLEAR) p.set(x, y, a.at(x, y));
}

// ---- Candidates and the Apply button -----------------------------------------------------------

// A cell with its candidates shown (Hide/Show's first picture) or with one
// placed value (its second).
void cell_picture(Picture& p, bool candidates) {
  p.fill(1, 1, 11, 11, kWhite);
  p.frame(1, 1, 11, 11, kSlate);
  if (!candidates) {
    p.glyph_centred(g_bold, '5', 2, 2, 10, 10, kNavy);
    return;
  }
  const Rgb colours[9] = {0x404a5e, kRed, 0x404a5e, 0x404a5e, kBlue, 0x404a5e, kGreen, 0x404a5e, 0x404a5e};
  for (int k = 0; k < 9; k++) {
    const int x = 3 + 3 * (k % 3), y = 3 + 3 * (k / 3);
    p.fill(x, y, x + 1, y + 1, colours[k]);
  }
}

// Apply: eliminations (a red cross over candidates), assignments (a green
// disc with a check) or both; disabled in greys.
void apply_picture(Picture& p, bool eliminations, bool assignments, Look look) {
  const bool grey = look == DISABLED;
  if (eliminations && !assignments) {
    cell_picture(p, true);
    if (grey) {
      for (int y = 0; y < 13; y++)
        for (int x = 0; x < 13; x++)
          if (p.at(x, y) != CLEAR && p.at(x, y) != kWhite) p.set(x, y, kLightGrey);
    }
    p.thick_line({3.0, 3.0}, {9.5, 9.5}, 2.0, grey ? kGrey : kRed);
    p.thick_line({9.5, 3.0}, {3.0, 9.5}, 2.0, grey ? kGrey : kRed);
    return;
  }
  if (!eliminations) {
    p.disc({6.0, 6.0}, 5.6, kGreen);
    p.thick_line({3.2, 6.2}, {5.2, 8.4}, 1.6, kWhite);
    p.thick_line({5.2, 8.4}, {9.0, 3.8}, 1.6, kWhite);
    return;
  }
  p.thick_line({1.5, 1.5}, {6.0, 6.0}, 1.8, kRed);
  p.thick_line({6.0, 1.5}, {1.5, 6.0}, 1.8, kRed);
  p.disc({8.5, 8.5}, 3.8, kGreen);
  p.thick_line({6.7, 8.6}, {8.1, 10.0}, 1.3, kWhite);
  p.thick_line({8.1, 10.0}, {10.4, 7.0}, 1.3, kWhite);
}

// ---- Cursor, menus and the rest ---------------------------------------------------------------

// The arrow of the custom cursor, its point on the top-left pixel, with a
// badge of the truth and link colours.
void cursor(Picture& p) {
  p.polygon({{-0.5, -0.5}, {-0.5, 12.5}, {3.2, 9.6}, {5.6, 14.6}, {7.6, 13.6}, {5.3, 8.8}, {9.6, 8.8}}, kWhite);
  p.edge(0x000000);
  p.set(0, 0, 0x000000);
  p.fill(10, 10, 15, 15, 0x000000);
  p.fill(11, 11, 12, 14, kRed);
  p.fill(13, 11, 14, 14, kBlue);
}

// What a selected or disabled button shows when its row names no picture of
// its own.
void none(Picture& p) {
  for (int k = 4; k <= 8; k += 2) {
    p.set(k, 4, kLightGrey);
    p.set(k, 8, kLightGrey);
    p.set(4, k, kLightGrey);
    p.set(8, k, kLightGrey);
  }
}

void dead_end(Picture& p) {
  p.disc({6.0, 6.0}, 5.8, 0xc82020);
  p.fill(3, 5, 9, 7, kWhite);
}

// The menu pictures fill their square: the menus show them without a mask.
void menu_explorer(Picture& p) {
  p.fill(0, 0, 15, 15, kWhite);
  eyeglass(p, {6.0, 6.0}, 5.0, {14.0, 14.0});
}

void menu_find(Picture& p) {
  p.fill(0, 0, 15, 15, kWhite);
  for (int k = 1; k <= 10; k += 3) {
    p.line(k, 1, k, 10, kLightGrey);
    p.line(1, k, 10, k, kLightGrey);
  }
  eyeglass(p, {9.0, 9.0}, 4.2, {14.5, 14.5});
}

void menu_help(Picture& p) {
  p.fill(0, 0, 15, 15, kWhite);
  p.disc({7.5, 7.5}, 7.2, kBlue);
  p.glyph_centred(g_bold, '?', 2, 2, 13, 13, kWhite);
}

void menu_colour(Picture& p, int colour_number) {
  p.fill(0, 0, 15, 15, static_cast<Rgb>(g_digit_colours[colour_number]));
  p.frame(0, 0, 15, 15, 0x404040);
}

void menu_delete(Picture& p) {
  p.fill(0, 0, 15, 15, kWhite);
  p.thick_line({3.0, 3.0}, {12.5, 12.5}, 2.4, kRed);
  p.thick_line({12.5, 3.0}, {3.0, 12.5}, 2.4, kRed);
}

// The frame's icon: a board of three boxes by three with a few marks and a link.
void frame_icon(Picture& p) {
  const int n = p.width();
  // A rounded navy square.
  for (int y = 0; y < n; y++)
    for (int x = 0; x < n; x++) {
      const double cx = std::clamp(x + 0.5, 5.0, n - 5.0), cy = std::clamp(y + 0.5, 5.0, n - 5.0);
      if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= 5.0) p.set(x, y, kNavy);
    }
  p.fill(4, 4, 27, 27, 0xf4f6fa);
  const Rgb marks[3] = {0xffb0b0, 0xb0f0b0, 0xb0c8ff};
  for (int k = 0; k < 3; k++) p.fill(4 + 8 * k, 4 + 8 * k, 11 + 8 * k, 11 + 8 * k, marks[k]);
  for (int k = 4; k <= 28; k += 8) {
    p.line(k - (k == 28 ? 1 : 0), 4, k - (k == 28 ? 1 : 0), 27, kNavy);
    p.line(4, k - (k == 28 ? 1 : 0), 27, k - (k == 28 ? 1 : 0), kNavy);
  }
  p.thick_line({8.0, 24.0}, {24.0, 8.0}, 2.2, kOrange);
  p.disc({8.0, 24.0}, 2.4, kRed);
  p.disc({24.0, 8.0}, 2.4, kGreen);
}

// The step-solver window's icon: the solver's gear, large, on a rounded navy
// square, with a path of three steps through it.
void solver_icon(Picture& p) {
  const int n = p.width();
  for (int y = 0; y < n; y++)
    for (int x = 0; x < n; x++) {
      const double cx = std::clamp(x + 0.5, 6.0, n - 6.0), cy = std::clamp(y + 0.5, 6.0, n - 6.0);
      if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= 6.0) p.set(x, y, kNavy);
    }
  const double c = n / 2.0;
  for (int y = 0; y < n; y++)
    for (int x = 0; x < n; x++) {
      const double dx = x + 0.5 - c, dy = y + 0.5 - c;
      const double r = std::hypot(dx, dy);
      const double outer = std::cos(8.0 * std::atan2(dy, dx)) > 0.0 ? 13.0 : 10.0;
      if (r <= outer && r >= 4.0) p.set(x, y, 0xd6e2f0);
    }
  p.thick_line({7.0, 25.0}, {16.0, 16.0}, 2.0, kOrange);
  p.thick_line({16.0, 16.0}, {25.0, 7.0}, 2.0, kOrange);
  p.disc({7.0, 25.0}, 2.4, kRed);
  p.disc({16.0, 16.0}, 2.4, kGold);
  p.disc({25.0, 7.0}, 2.4, kGreen);
}

// The logic preference trees' icons, 16 x 16: an item is a small bead, a
// node a folder, both in the colour of their state (grey 0, green 1, red
// flag 2, amber 3); a node of mixed states is half one colour, half the
// other; a node of state 5 is a navy folder with a gold star.
constexpr Rgb kStateColours[4] = {0xb0b0b0, 0x2f9e44, 0xd42a2a, 0xe0a020};

void tree_item_icon(Picture& p, int state) {
  const Rgb c = kStateColours[state];
  p.disc({7.5, 8.0}, 5.2, c);
  p.edge(0x404040);
  if (state == 2) {
    p.line(8, 3, 8, 12, kWhite);
    p.fill(9, 3, 11, 6, kWhite);
  } else if (state == 1) {
    p.thick_line({4.5, 8.0}, {7.0, 10.5}, 1.6, kWhite);
    p.thick_line({7.0, 10.5}, {11.0, 5.0}, 1.6, kWhite);
  }
}

void tree_folder(Picture& p, Rgb body, Rgb tab) {
  p.fill(1, 3, 6, 4, tab);
  p.fill(1, 5, 14, 13, body);
  p.edge(0x404040);
}

void tree_node_icon(Picture& p, int kind) {
  switch (kind) {
    case 0:
    case 1:
    case 2:
      tree_folder(p, kStateColours[kind], kStateColours[kind]);
      if (kind == 2) p.fill(7, 7, 9, 11, kWhite);
      break;
    case 3:  // mixed, none flagged
      tree_folder(p, kStateColours[1], kStateColours[1]);
      p.polygon({{14.5, 5.0}, {14.5, 13.5}, {2.0, 13.5}}, kStateColours[0]);
      p.edge(0x404040);
      break;
    default:  // mixed, some flagged
      tree_folder(p, kStateColours[1], kStateColours[1]);
      p.polygon({{14.5, 5.0}, {14.5, 13.5}, {2.0, 13.5}}, kStateColours[2]);
      p.edge(0x404040);
      break;
  }
}

void tree_root_icon(Picture& p) {
  tree_folder(p, kNavy, kNavy);
  p.polygon({{8.0, 6.0}, {9.2, 8.6}, {12.0, 8.8}, {9.8, 10.5}, {10.6, 13.0}, {8.0, 11.5}, {5.4, 13.0},
             {6.2, 10.5}, {4.0, 8.8}, {6.8, 8.6}},
            kGold);
}

// The puzzle file explorer's icon: a folder with a puzzle sheet in it and the
// eyeglass over them.
void explorer_icon(Picture& p) {
  const int n = p.width();
  for (int y = 0; y < n; y++)
    for (int x = 0; x < n; x++) {
      const double cx = std::clamp(x + 0.5, 6.0, n - 6.0), cy = std::clamp(y + 0.5, 6.0, n - 6.0);
      if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= 6.0) p.set(x, y, kNavy);
    }
  p.fill(4, 8, 12, 10, kGold);
  p.fill(4, 10, 27, 26, kGold);
  p.fill(8, 5, 23, 22, 0xf4f6fa);
  for (int k = 8; k <= 23; k += 5) {
    p.line(k, 5, k, 22, kLightGrey);
    p.line(8, k - 3, 23, k - 3, kLightGrey);
  }
  p.fill(4, 14, 27, 26, 0xe8b040);
  eyeglass(p, {15.0, 15.0}, 6.0, {25.0, 25.0});
}

// ---- The table ------------------------------------------------------------------------------------

struct PictureRow {
  const char* file;  // relative to the home folder
  int width, height;
  void (*draw)(Picture&);
};

// Pictures no control shows are made all the same, as plain pictures.
const PictureRow kPictures[] = {
    {"bitmaps/none.bmp", 13, 13, none},
    {"bitmaps/game8$.bmp", 13, 13, [](Picture& p) { maker(p, 8, NORMAL); }},
    {"bitmaps/accept.bmp", 13, 13, accept},
    {"bitmaps/open_s.bmp", 13, 13, [](Picture& p) { open_folder(p, SELECTED); }},
    {"bitmaps/tez$s.bmp", 13, 13, [](Picture& p) { gear(p, SELECTED); }},
    {"bitmaps/game_s.bmp", 13, 13, [](Picture& p) { maker(p, kNoLevel, SELECTED); }},
    {"bitmaps/tez$.bmp", 13, 13, [](Picture& p) { gear(p, NORMAL); }},
    {"bitmaps/cursor1$.bmp", 16, 16, cursor},
    {"bitmaps/lbutl$.bmp", 13, 13, [](Picture& p) { triangle(p, 0, NORMAL); }},
    {"bitmaps/lbutr$.bmp", 13, 13, [](Picture& p) { triangle(p, 1, NORMAL); }},
    {"bitmaps/open.bmp", 13, 13, [](Picture& p) { open_folder(p, NORMAL); }},
    {"bitmaps/xx_row.bmp", 13, 13, [](Picture& p) { highlight(p, 0); }},
    {"bitmaps/xx_col.bmp", 13, 13, [](Picture& p) { highlight(p, 1); }},
    {"bitmaps/xx_bit.bmp", 13, 13, [](Picture& p) { highlight(p, 2); }},
    {"bitmaps/xx_box.bmp", 13, 13, [](Picture& p) { highlight(p, 3); }},
    {"bitmaps/save.bmp", 13, 13, floppy},
    {"bitmaps/lbutl$s.bmp", 13, 13, [](Picture& p) { triangle(p, 0, SELECTED); }},
    {"bitmaps/lbutr$s.bmp", 13, 13, [](Picture& p) { triangle(p, 1, SELECTED); }},
    {"bitmaps/lbutu$s.bmp", 13, 13, [](Picture& p) { triangle(p, 2, SELECTED); }},
    {"bitmaps/lbutd$s.bmp", 13, 13, [](Picture& p) { triangle(p, 3, SELECTED); }},
    {"bitmaps/expo2$.bmp", 13, 13, [](Picture& p) { eyeglass(p, {5.0, 5.0}, 4.6, {11.5, 11.5}); }},
    {"bitmaps/n1$.bmp", 13, 13, [](Picture& p) { digit(p, 1, NORMAL); }},
    {"bitmaps/n2$.bmp", 13, 13, [](Picture& p) { digit(p, 2, NORMAL); }},
    {"bitmaps/n3$.bmp", 13, 13, [](Picture& p) { digit(p, 3, NORMAL); }},
    {"bitmaps/n4$.bmp", 13, 13, [](Picture& p) { digit(p, 4, NORMAL); }},
    {"bitmaps/n5$.bmp", 13, 13, [](Picture& p) { digit(p, 5, NORMAL); }},
    {"bitmaps/n6$.bmp", 13, 13, [](Picture& p) { digit(p, 6, NORMAL); }},
    {"bitmaps/n7$.bmp", 13, 13, [](Picture& p) { digit(p, 7, NORMAL); }},
    {"bitmaps/n8$.bmp", 13, 13, [](Picture& p) { digit(p, 8, NORMAL); }},
    {"bitmaps/n9$.bmp", 13, 13, [](Picture& p) { digit(p, 9, NORMAL); }},
    {"bitmaps/n1$s.bmp", 13, 13, [](Picture& p) { digit(p, 1, SELECTED); }},
    {"bitmaps/n2$s.bmp", 13, 13, [](Picture& p) { digit(p, 2, SELECTED); }},
    {"bitmaps/n3$s.bmp", 13, 13, [](Picture& p) { digit(p, 3, SELECTED); }},
    {"bitmaps/n4$s.bmp", 13, 13, [](Picture& p) { digit(p, 4, SELECTED); }},
    {"bitmaps/n5$s.bmp", 13, 13, [](Picture& p) { digit(p, 5, SELECTED); }},
    {"bitmaps/n6$s.bmp", 13, 13, [](Picture& p) { digit(p, 6, SELECTED); }},
    {"bitmaps/n7$s.bmp", 13, 13, [](Picture& p) { digit(p, 7, SELECTED); }},
    {"bitmaps/n8$s.bmp", 13, 13, [](Picture& p) { digit(p, 8, SELECTED); }},
    {"bitmaps/n9$s.bmp", 13, 13, [](Picture& p) { digit(p, 9, SELECTED); }},
    // Redo's disabled look.
    {"bitmaps/arr2l$d.bmp", 13, 13, [](Picture& p) { hooked_arrow(p, true, DISABLED); }},
    {"bitmaps/n1$d.bmp", 13, 13, [](Picture& p) { digit(p, 1, DISABLED); }},
    {"bitmaps/n2$d.bmp", 13, 13, [](Picture& p) { digit(p, 2, DISABLED); }},
    {"bitmaps/n3$d.bmp", 13, 13, [](Picture& p) { digit(p, 3, DISABLED); }},
    {"bitmaps/n4$d.bmp", 13, 13, [](Picture& p) { digit(p, 4, DISABLED); }},
    {"bitmaps/n5$d.bmp", 13, 13, [](Picture& p) { digit(p, 5, DISABLED); }},
    {"bitmaps/n6$d.bmp", 13, 13, [](Picture& p) { digit(p, 6, DISABLED); }},
    {"bitmaps/n7$d.bmp", 13, 13, [](Picture& p) { digit(p, 7, DISABLED); }},
    {"bitmaps/n8$d.bmp", 13, 13, [](Picture& p) { digit(p, 8, DISABLED); }},
    {"bitmaps/n9$d.bmp", 13, 13, [](Picture& p) { digit(p, 9, DISABLED); }},
    // Undo shows 52 (normal), 54 (selected) and 50 (disabled), pointing back;
    // Redo shows 51, 53 and 40, pointing forward.
    {"bitmaps/arr2r$d.bmp", 13, 13, [](Picture& p) { hooked_arrow(p, false, DISABLED); }},
    {"bitmaps/arr2$l.bmp", 13, 13, [](Picture& p) { hooked_arrow(p, true, NORMAL); }},
    {"bitmaps/arr2$r.bmp", 13, 13, [](Picture& p) { hooked_arrow(p, false, NORMAL); }},
    {"bitmaps/arr2l$s.bmp", 13, 13, [](Picture& p) { hooked_arrow(p, true, SELECTED); }},
    {"bitmaps/arr2r$s.bmp", 13, 13, [](Picture& p) { hooked_arrow(p, false, SELECTED); }},
    {"bitmaps/open2$.bmp", 13, 13, [](Picture& p) { folder(p, false); }},
    {"bitmaps/cand$a.bmp", 13, 13, [](Picture& p) { cell_picture(p, true); }},
    {"bitmaps/cand$b.bmp", 13, 13, [](Picture& p) { cell_picture(p, false); }},
    {"bitmaps/exp$m.bmp", 16, 16, menu_explorer},
    {"bitmaps/find2$.bmp", 16, 16, menu_find},
    {"bitmaps/filt$b.bmp", 13, 13, [](Picture& p) { filter_cell(p, false); }},
    {"bitmaps/filt$c.bmp", 13, 13, [](Picture& p) { filter_hatch(p, false); }},
    {"bitmaps/filt$a.bmp", 13, 13, [](Picture& p) { filter_hide(p, false); }},
    {"bitmaps/filt$d.bmp", 13, 13, [](Picture& p) { filter_truth(p, false); }},
    {"bitmaps/filt$e.bmp", 13, 13, [](Picture& p) { filter_all(p, false); }},
    {"bitmaps/lbutu$.bmp", 13, 13, [](Picture& p) { triangle(p, 2, NORMAL); }},
    {"bitmaps/lbutd$.bmp", 13, 13, [](Picture& p) { triangle(p, 3, NORMAL); }},
    {"bitmaps/dead2$.bmp", 13, 13, dead_end},
    {"bitmaps/help2$.bmp", 16, 16, menu_help},
    {"bitmaps/cutex$.bmp", 13, 13, [](Picture& p) { apply_picture(p, true, false, NORMAL); }},
    {"bitmaps/modea$.bmp", 13, 13, [](Picture& p) { letter(p, 'A', NORMAL); }},
    {"bitmaps/modea$s.bmp", 13, 13, [](Picture& p) { letter(p, 'A', SELECTED); }},
    {"bitmaps/modea$d.bmp", 13, 13, [](Picture& p) { letter(p, 'A', DISABLED); }},
    {"bitmaps/modec$.bmp", 13, 13, [](Picture& p) { letter(p, 'C', NORMAL); }},
    {"bitmaps/modec$s.bmp", 13, 13, [](Picture& p) { letter(p, 'C', SELECTED); }},
    {"bitmaps/modec$d.bmp", 13, 13, [](Picture& p) { letter(p, 'C', DISABLED); }},
    {"bitmaps/modet$.bmp", 13, 13, [](Picture& p) { letter(p, 'T', NORMAL); }},
    {"bitmaps/modet$s.bmp", 13, 13, [](Picture& p) { letter(p, 'T', SELECTED); }},
    {"bitmaps/modet$d.bmp", 13, 13, [](Picture& p) { letter(p, 'T', DISABLED); }},
    {"bitmaps/cutax$d.bmp", 13, 13, [](Picture& p) { apply_picture(p, true, false, DISABLED); }},
    {"bitmaps/color1$.bmp", 16, 16, [](Picture& p) { menu_colour(p, 1); }},
    {"bitmaps/color2$.bmp", 16, 16, [](Picture& p) { menu_colour(p, 2); }},
    {"bitmaps/color3$.bmp", 16, 16, [](Picture& p) { menu_colour(p, 3); }},
    {"bitmaps/color4$.bmp", 16, 16, [](Picture& p) { menu_colour(p, 4); }},
    {"bitmaps/color5$.bmp", 16, 16, [](Picture& p) { menu_colour(p, 5); }},
    {"bitmaps/filt$bs.bmp", 13, 13, [](Picture& p) { filter_cell(p, true); }},
    {"bitmaps/filt$cs.bmp", 13, 13, [](Picture& p) { filter_hatch(p, true); }},
    {"bitmaps/filt$as.bmp", 13, 13, [](Picture& p) { filter_hide(p, true); }},
    {"bitmaps/filt$ds.bmp", 13, 13, [](Picture& p) { filter_truth(p, true); }},
    {"bitmaps/filt$es.bmp", 13, 13, [](Picture& p) { filter_all(p, true); }},
    {"bitmaps/cutax$.bmp", 13, 13, [](Picture& p) { apply_picture(p, false, true, NORMAL); }},
    {"bitmaps/cutaex$.bmp", 13, 13, [](Picture& p) { apply_picture(p, true, true, NORMAL); }},
    {"bitmaps/game0$.bmp", 13, 13, [](Picture& p) { maker(p, 0, NORMAL); }},
    {"bitmaps/game1$.bmp", 13, 13, [](Picture& p) { maker(p, 1, NORMAL); }},
    {"bitmaps/game2$.bmp", 13, 13, [](Picture& p) { maker(p, 2, NORMAL); }},
    {"bitmaps/game3$.bmp", 13, 13, [](Picture& p) { maker(p, 3, NORMAL); }},
    {"bitmaps/game4$.bmp", 13, 13, [](Picture& p) { maker(p, 4, NORMAL); }},
    {"bitmaps/game5$.bmp", 13, 13, [](Picture& p) { maker(p, 5, NORMAL); }},
    {"bitmaps/game7$.bmp", 13, 13, [](Picture& p) { maker(p, 7, NORMAL); }},
    {"bitmaps/game9$.bmp", 13, 13, [](Picture& p) { maker(p, 9, NORMAL); }},
    {"bitmaps/gamepp$.bmp", 13, 13, [](Picture& p) { maker(p, kPlus, NORMAL); }},
    {"bitmaps/cm_del$.bmp", 16, 16, menu_delete},
    {FRAME_ICON_FILE, FRAME_ICON_SIDE, FRAME_ICON_SIDE, frame_icon},
    {SOLVER_ICON_FILE, FRAME_ICON_SIDE, FRAME_ICON_SIDE, solver_icon},
    {"bitmaps/tree0.ico", 16, 16, [](Picture& p) { tree_item_icon(p, 0); }},
    {"bitmaps/tree1.ico", 16, 16, [](Picture& p) { tree_item_icon(p, 1); }},
    {"bitmaps/tree2.ico", 16, 16, [](Picture& p) { tree_item_icon(p, 2); }},
    {"bitmaps/tree3.ico", 16, 16, [](Picture& p) { tree_item_icon(p, 3); }},
    {"bitmaps/rtree0.ico", 16, 16, [](Picture& p) { tree_node_icon(p, 0); }},
    {"bitmaps/rtree1.ico", 16, 16, [](Picture& p) { tree_node_icon(p, 1); }},
    {"bitmaps/rtree2.ico", 16, 16, [](Picture& p) { tree_node_icon(p, 2); }},
    {"bitmaps/rtree3.ico", 16, 16, [](Picture& p) { tree_node_icon(p, 3); }},
    {"bitmaps/rtree4.ico", 16, 16, [](Picture& p) { tree_node_icon(p, 4); }},
    {"bitmaps/root0.ico", 16, 16, tree_root_icon},
    {EXPLORER_ICON_FILE, FRAME_ICON_SIDE, FRAME_ICON_SIDE, explorer_icon},
};

bool ends_with(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

const PictureRow* find_row(const char* file) {
  for (const PictureRow& row : kPictures)
    if (std::strcmp(row.file, file) == 0) return &row;
  return nullptr;
}

// Every bitmap the program loads has a row of its size.
bool check_table() {
  bool ok = true;
  for (int n = 0; n < BITMAP_COUNT; n++) {
    const PictureRow* row = g_bitmap_files[n] != nullptr ? find_row(g_bitmap_files[n]) : nullptr;
    if (row == nullptr) {
      std::fprintf(stderr, "make_bitmaps: no picture for bitmap %d\n", n);
      ok = false;
    } else if (row->width != bitmap_side(n) || row->height != bitmap_side(n)) {
      std::fprintf(stderr, "make_bitmaps: %s is not %d pixels square\n", row->file, bitmap_side(n));
      ok = false;
    }
  }
  return ok;
}

std::vector<uint8_t> file_bytes(const PictureRow& row, const Picture& p, std::string& error) {
  const std::string name = row.file;
  if (ends_with(name, ".png")) return pic::png_bytes(p, error);
  if (ends_with(name, ".ico")) return pic::ico_bytes(p, error);
  if (!ends_with(name, ".bmp")) {
    error = "no writer for this kind of file";
    return {};
  }
  if (masked_by_colour(row.file)) return pic::bmp24_bytes(p, kMaskKey, error);
  return pic::bmp8_bytes(p, kPaletteKey, error);
}

}  // namespace

int main(int argc, char** argv) {
  // What the engine's code would log goes to standard error.
  gui_record().on_log = [](const std::string& text, int) { std::fputs(text.c_str(), stderr); };
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <fonts folder> <output folder>\n", argv[0]);
    return 2;
  }
  const std::string fonts = argv[1];
  const std::string out = argv[2];
  if (!g_bold.load(fonts, kBoldFont)) {
    std::fprintf(stderr, "make_bitmaps: cannot read the fonts in %s\n", fonts.c_str());
    return 1;
  }
  if (!check_table()) return 1;
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  for (const PictureRow& row : kPictures) {
    Picture p(row.width, row.height);
    row.draw(p);
    std::string error;
    const std::vector<uint8_t> bytes = file_bytes(row, p, error);
    const char* slash = std::strrchr(row.file, '/');
    const std::string path = out + "/" + (slash != nullptr ? slash + 1 : row.file);
    if (bytes.empty() || !pic::write_file(path, bytes, error)) {
      std::fprintf(stderr, "make_bitmaps: %s: %s\n", row.file, error.c_str());
      return 1;
    }
  }
  return 0;
}
