// Renders the seven ".sfo" bitmap fonts of the home folder's "gfonts" folder
// from the DejaVu TrueType fonts, with FreeType's monochrome rasteriser.
//
//   make_fonts <folder of the DejaVu fonts> <output folder>
//
// Each font keeps the cell of the engine's font table (glyph width x glyph
// height, glyph count); every glyph lies whole inside its cell, at the font's
// own size or, where it would not fit, smaller (font_render.h). A row of a
// glyph holds 7 for ink and 0 for paper up to
// the glyph's advance, then the end-of-row byte 8 (left out when the advance
// fills the row), so the engine spaces proportional fonts by their advances.
// Codes without a printable character (controls, 127-159) are blank glyphs of
// the font's usual advance.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/model/le_bytes.h"
#include "engine/view/fonts.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "support/gui_recorder.h"
#include "tools/font_render.h"

namespace {

// Renders one glyph into its cell (width x height bytes). Returns false when
// FreeType fails or the glyph fits nowhere.
bool render_glyph(FT_Face face, int f, int code, int blank_advance, uint8_t* cell) {
  const FontStyle& style = kFontStyles[f];
  const FontInfo& font = g_fonts[f];
  const int w = font.glyph_width;
  std::memset(cell, GLYPH_PAPER, static_cast<size_t>(w) * font.glyph_height);
  int advance = style.fixed_advance > 0 ? style.fixed_advance : blank_advance;
  int ink_right = 0;
  if (font_code_printable(code)) {
    GlyphFit fit;
    if (!fit_glyph(face, f, code, &fit)) return false;
    if (style.fixed_advance == 0) advance = fit.advance;
    const FT_Bitmap& bm = face->glyph->bitmap;
    for (unsigned by = 0; by < bm.rows; by++)
      for (unsigned bx = 0; bx < bm.width; bx++) {
        const uint8_t byte = bm.buffer[by * bm.pitch + (bx >> 3)];
        if (!(byte & (0x80 >> (bx & 7)))) continue;
        const int col = fit.col + static_cast<int>(bx);
        cell[(fit.row + static_cast<int>(by)) * w + col] = GLYPH_INK;
        ink_right = std::max(ink_right, col + 1);
      }
  }
  // Ink past a proportional glyph's advance widens it rather than being cut.
  const int end = std::min(w, style.fixed_advance > 0 ? advance : std::max(advance, ink_right));
  if (end < w)
    for (int r = 0; r < font.glyph_height; r++) cell[r * w + end] = GLYPH_END;
  return true;
}

bool write_font(const std::string& dir, const char* ttf_dir, int f, FT_Library lib) {
  const FontInfo& font = g_fonts[f];
  const FontStyle& style = kFontStyles[f];
  const std::string ttf = platform::join_path(ttf_dir, style.file);
  FT_Face face;
  if (FT_New_Face(lib, ttf.c_str(), 0, &face)) {
    std::fprintf(stderr, "make_fonts: cannot open %s\n", ttf.c_str());
    return false;
  }
  bool ok = set_font_size(face, style.size);
  // The blank glyphs of a proportional font advance like its digits.
  int blank_advance = font.glyph_width;
  if (ok && style.fixed_advance == 0 && FT_Load_Char(face, '0', FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) == 0)
    blank_advance = std::min<int>(font.glyph_width, static_cast<int>((face->glyph->advance.x + 32) >> 6));

  const int cell_size = font.glyph_width * font.glyph_height;
  std::vector<uint8_t> bytes(SFO_GLYPHS_OFFSET + static_cast<size_t>(font.glyph_count) * cell_size, 0);
  // The header is not read by the engine; it names the format and the cell.
  std::memcpy(bytes.data(), "VorelSFO", 8);
  le::put16(&bytes[8], font.nominal_width);
  le::put16(&bytes[10], font.line_height);
  le::put16(&bytes[12], font.glyph_width);
  le::put16(&bytes[14], font.glyph_height);
  le::put16(&bytes[16], font.glyph_count);
  for (int code = 0; ok && code < font.glyph_count; code++) {
    ok = render_glyph(face, f, code, blank_advance,
                      &bytes[SFO_GLYPHS_OFFSET + static_cast<size_t>(code) * cell_size]);
    if (!ok) std::fprintf(stderr, "make_fonts: %s: cannot render code %d\n", style.file, code);
  }
  FT_Done_Face(face);
  if (!ok) return false;

  const std::string path = platform::join_path(dir, font.name);
  platform::ReplacementFile out;
  if (!out.open(path, "___font.tmp") || !out.write(bytes.data(), bytes.size()) || !out.commit()) {
    std::fprintf(stderr, "make_fonts: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  gui_record().on_log = [](const std::string& text, int) { std::fputs(text.c_str(), stderr); };
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <folder of the DejaVu fonts> <output folder>\n", argv[0]);
    return 2;
  }
  FT_Library lib;
  if (FT_Init_FreeType(&lib)) {
    std::fprintf(stderr, "make_fonts: FreeType does not start\n");
    return 1;
  }
  bool ok = true;
  for (int f = 0; ok && f < FONT_COUNT; f++) ok = write_font(argv[2], argv[1], f, lib);
  FT_Done_FreeType(lib);
  return ok ? 0 : 1;
}
