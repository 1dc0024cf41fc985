// The seven bitmap fonts: ".sfo" files in the "gfonts" folder of the home
// folder, loaded once at engine start into one glyph pool, and the routines
// that draw their glyphs on the current drawing target (raster.h).
//
// A ".sfo" file: a 40-byte header and 88 further bytes that the loader does not
// use, then from offset 128 the glyphs in code order, each glyph height rows of
// glyph width pixel bytes. Pixel bytes: 0 paper, 7 ink, 8 end of the row (the
// rest of the row is neither drawn nor counted), anything else transparent.
// The advance of a glyph is the longest row before its end byte (the glyph
// width when a row has none); rows above the target (y < 0) do not count.
#pragma once

#include <cstdint>

inline constexpr int FONT_COUNT = 7;
inline constexpr int FONT_POOL_SIZE = 0x70000;
inline constexpr int FONT_LIMIT = 0x6ffff;  // most bytes the fonts may take together
inline constexpr int SFO_HEADER_SIZE = 40;
inline constexpr int SFO_GLYPHS_OFFSET = 128;
inline constexpr char FONT_FOLDER[] = "gfonts";

// Glyph pixel bytes.
enum : uint8_t { GLYPH_PAPER = 0, GLYPH_INK = 7, GLYPH_END = 8 };

// Paper colour meaning: paper pixels are not drawn.
inline constexpr int NO_PAPER = static_cast<int>(0x80000000u);

struct FontInfo {
  char name[28];          // file name in the fonts folder
  uint16_t nominal_width;  // not read
  uint16_t line_height;    // the advance of draw_text_vertical
  uint16_t glyph_width;    // bytes per glyph row
  uint16_t glyph_height;   // rows per glyph
  uint16_t glyph_count;
  uint16_t reserved;
};

// The font table; the font number is the index.
extern const FontInfo g_fonts[FONT_COUNT];
// All glyphs back to back in table order.
extern uint8_t g_font_pool[FONT_POOL_SIZE];
// First glyph of each font in the pool.
extern uint8_t* g_font_glyphs[FONT_COUNT];

// Glyphs a font holds once loaded: its count rounded down to whole groups of 32.
inline int font_glyphs_loaded(int font) { return g_fonts[font].glyph_count / 32 * 32; }
// Bytes a font takes in the pool.
inline int font_bytes(int font) {
  return font_glyphs_loaded(font) * g_fonts[font].glyph_height * g_fonts[font].glyph_width;
}

// Loads the seven fonts from the fonts folder of g_home_dir (the current folder
// when that is empty). A font that cannot be opened or read in full is logged
// and stays blank; the others load. Returns 0.
int loadfont();

// A glyph at (x, y): ink pixels in ink, paper pixels in paper unless NO_PAPER.
// Returns its advance. A code the font does not hold draws nothing and
// advances 0.
int draw_glyph(int code, int x, int y, int ink, int paper, int font);
// The characters left to right; returns the total advance.
int draw_text(int x, int y, const char* text, int ink, int paper, int font);
// The characters one below the other, a line height apart; returns
// characters * line height.
int draw_text_vertical(int x, int y, const char* text, int ink, int paper, int font);
// The glyph in the shadow colour (with paper) at (x + 1, y) and (x, y + 1), then
// its ink pixels at (x, y).
int draw_glyph_shadow(int code, int x, int y, int ink, int shadow, int paper, int font);
int draw_text_shadow(int x, int y, const char* text, int ink, int shadow, int paper, int font);
// The glyph in white (with paper) at (x - 1, y) and (x, y - 1), in the shade
// colour at (x + 1, y), (x, y + 1) and (x + 1, y + 1), then its ink at (x, y).
int draw_glyph_embossed(int code, int x, int y, int ink, int shade, int paper, int font);

// A glyph's ink on a candidate marker box from (x - 3, y + 1) to (x + 9, y + 13)
// in the box colour; the sixth argument is not used.
int glyph_on_box(int code, int x, int y, int ink, int box, int unused, int font);
// The round box (the small box at cell size 9); the ink one row higher.
int glyph_on_round_box(int code, int x, int y, int ink, int box, int unused, int font);
int glyph_on_bevel_box(int code, int x, int y, int ink, int box, int unused, int font);
// The box rows with a rectangle (x - 4, y) to (x + 10, y + 14) in 0x808083.
int glyph_on_framed_box(int code, int x, int y, int ink, int box, int unused, int font);
// Two offset rectangles, dark then white, around the box rows.
int glyph_in_double_frame(int code, int x, int y, int ink, int box, int unused, int font);
// As glyph_in_double_frame with the two rectangle colours exchanged.
int glyph_in_frame(int code, int x, int y, int ink, int box, int unused, int font);
