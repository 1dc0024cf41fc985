// How the seven bitmap fonts are rendered from the DejaVu TrueType fonts with
// FreeType's monochrome rasteriser: the font file, size and baseline of each
// font of the engine's font table, and the fitting of one glyph into its cell.
// Shared by the generator (make_fonts) and the test that checks its output.
//
// A glyph is rendered at its font's own size when its bitmap fits the cell:
// every row between the top of the cell and the bottom, every column inside
// the part of the row that the engine draws (the fixed advance of a
// fixed-width font, the whole cell width of a proportional one). A glyph that
// does not fit at that size (a descender in a small cell, a very wide bold
// letter, an accented capital) is rendered at the largest smaller size that
// fits, on the same baseline. Horizontally a glyph keeps its place (centred in
// a fixed advance, at its left bearing in a proportional font) unless that
// would put ink outside the drawn part; it is then moved just inside.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>

#include "engine/view/fonts.h"

struct FontStyle {
  const char* file;   // DejaVu font file
  int size;           // em size in 1/64 pixel
  int baseline;       // cell row just below the baseline: rows 0..baseline-1 lie above it
  int fixed_advance;  // > 0: every glyph advances this much; 0: the glyph's own advance
};

extern const FontStyle kFontStyles[FONT_COUNT];

// Codes that hold a character: printable ASCII and Latin-1 (their Unicode code
// points). Controls and 127-159 are blank glyphs.
bool font_code_printable(int code);

// Where a glyph's bitmap goes in its cell.
struct GlyphFit {
  int size;     // the size it was rendered at, 1/64 pixel
  int col;      // cell column of the bitmap's left edge
  int row;      // cell row of the bitmap's top edge
  int advance;  // advance in pixels (before widening to the ink)
};

// Smallest size tried; every glyph of the DejaVu fonts fits the table's cells
// well above it.
inline constexpr int FONT_MIN_SIZE = 3 * 64;
// Sizes are tried downward in steps of 1/16 pixel.
inline constexpr int FONT_SIZE_STEP = 4;

// Renders the character of code with the face at the largest size, from the
// font's own size down, whose bitmap fits the cell of font f; the face's glyph
// slot holds that bitmap afterwards. False when FreeType fails or nothing fits
// down to FONT_MIN_SIZE. The face's size is left at the size used.
bool fit_glyph(FT_Face face, int f, int code, GlyphFit* out);

// Sets the face to a size in 1/64 pixel (72 dpi, so points are pixels).
bool set_font_size(FT_Face face, int size);
// Loads and renders one character monochrome at the face's current size.
bool render_char(FT_Face face, int code);
