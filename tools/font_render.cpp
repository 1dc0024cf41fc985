#include "tools/font_render.h"

#include <algorithm>

// Font 0: small labels and marks; 1: row and column numbers, 3D digits; 2:
// candidates on their marker boxes and chain texts; 3: a bold fixed font; 4
// and 5: the large placed values; 6: candidates in the plain style.
const FontStyle kFontStyles[FONT_COUNT] = {
    {"DejaVuSansMono.ttf", 8 * 64, 7, 6},       {"DejaVuSansMono.ttf", 14 * 64, 13, 8},
    {"DejaVuSans.ttf", 12 * 64, 12, 0},         {"DejaVuSansMono-Bold.ttf", 14 * 64, 13, 8},
    {"DejaVuSans-Bold.ttf", 24 * 64, 23, 0},    {"DejaVuSans-Bold.ttf", 19 * 64, 18, 0},
    {"DejaVuSansMono-Bold.ttf", 16 * 64, 16, 0},
};

bool font_code_printable(int code) { return code >= 32 && code != 127 && !(code >= 128 && code < 160); }

bool set_font_size(FT_Face face, int size) { return FT_Set_Char_Size(face, 0, size, 72, 72) == 0; }

bool render_char(FT_Face face, int code) {
  return FT_Load_Char(face, static_cast<FT_ULong>(code), FT_LOAD_RENDER | FT_LOAD_MONOCHROME | FT_LOAD_TARGET_MONO) ==
         0;
}

namespace {

// Places the bitmap in the glyph slot into the cell of font f; false when it
// does not fit.
bool place(const FT_GlyphSlot g, int f, GlyphFit* out) {
  const FontStyle& style = kFontStyles[f];
  const FontInfo& font = g_fonts[f];
  const int width = static_cast<int>(g->bitmap.width), rows = static_cast<int>(g->bitmap.rows);
  const int advance = static_cast<int>((g->advance.x + 32) >> 6);
  // The part of each row that the engine draws.
  const int drawn = style.fixed_advance > 0 ? std::min<int>(style.fixed_advance, font.glyph_width) : font.glyph_width;
  if (width > drawn) return false;
  const int row = style.baseline - g->bitmap_top;
  if (rows > 0 && (row < 0 || row + rows > font.glyph_height)) return false;
  // A fixed advance wider than the glyph's own centres it.
  int col = g->bitmap_left + (style.fixed_advance > 0 ? std::max(0, (style.fixed_advance - advance) / 2) : 0);
  col = std::clamp(col, 0, drawn - width);
  *out = GlyphFit{0, col, row, advance};
  return true;
}

}  // namespace

bool fit_glyph(FT_Face face, int f, int code, GlyphFit* out) {
  for (int size = kFontStyles[f].size; size >= FONT_MIN_SIZE; size -= FONT_SIZE_STEP) {
    if (!set_font_size(face, size) || !render_char(face, code)) return false;
    if (place(face->glyph, f, out)) {
      out->size = size;
      return true;
    }
  }
  return false;
}
