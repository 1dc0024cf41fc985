/*
 * Reads bitmap fonts from disk into one shared pool and paints their glyphs pixel by pixel.
 * loadfont has to run first, because draw_glyph draws nothing while a font's entry in
 * g_font_glyphs is null. The text, shadow, emboss and box routines all go through draw_glyph, and
 * the horizontal text loops move on by the advance it returns. Decorated glyphs are layers painted
 * in order, with the ink last and without paper so that it covers nothing but its own pixels.
 */
#include "engine/view/fonts.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/gui_api.h"
#include "engine/model/engine_state.h"
#include "engine/view/raster.h"
#include "platform/files.h"
#include "platform/paths.h"

// Glyph width, height and count fix both the bytes read from each file and the pool offsets of the
// fonts after it. For example, helv29b takes 128 * 29 * 22 = 81664 bytes; all seven take 282368,
// below FONT_LIMIT.
const FontInfo g_fonts[FONT_COUNT] = {
    {"pc6x8.sfo", 6, 8, 8, 8, 256, 0},      {"pc8x16.sfo", 8, 16, 8, 16, 256, 0},
    {"helv15.sfo", 12, 15, 16, 16, 128, 0}, {"xm8x16b.sfo", 8, 16, 8, 16, 256, 0},
    {"helv29b.sfo", 16, 29, 22, 29, 128, 0}, {"helv22b.sfo", 16, 22, 16, 22, 128, 0},
    {"cour20b.sfo", 16, 20, 16, 20, 128, 0},
};

uint8_t g_font_pool[FONT_POOL_SIZE];
uint8_t* g_font_glyphs[FONT_COUNT];

namespace {
const EngineState kState{g_font_glyphs, g_font_pool};
}  // namespace

namespace {

std::string font_path(const char* name) {
  const std::string relative = std::string(FONT_FOLDER) + "/" + name;
  if (g_home_dir[0] == 0) return relative;
  return platform::join_path(g_home_dir, relative);
}

// Reads one font file into its pool area; false when it is shorter than the
// font (the area is then blanked, not left half-filled).
bool read_font(int fd, uint8_t* area, int size) {
  uint8_t header[SFO_HEADER_SIZE];
  const bool whole = platform::read_full(fd, header, sizeof header) == static_cast<ssize_t>(sizeof header) &&
                     ::lseek(fd, SFO_GLYPHS_OFFSET, SEEK_SET) == SFO_GLYPHS_OFFSET &&
                     platform::read_full(fd, area, static_cast<size_t>(size)) == static_cast<ssize_t>(size);
  // A failed read may have filled part of the area. Blanked glyphs have no end byte, so they still
  // advance by the full glyph width.
  if (!whole) std::memset(area, GLYPH_PAPER, static_cast<size_t>(size));
  return whole;
}

}  // namespace

int loadfont() {
  int total = 0;
  for (int f = 0; f < FONT_COUNT; f++) {
    const int size = font_bytes(f);
    if (total + size > FONT_LIMIT) {
      log_text("Fonts too big\n", 3);
      // Null entries make draw_glyph return 0 for this font and the later ones.
      for (int g = f; g < FONT_COUNT; g++) g_font_glyphs[g] = nullptr;
      break;
    }
    g_font_glyphs[f] = g_font_pool + total;
    const int fd = ::open(font_path(g_fonts[f].name).c_str(), O_RDONLY);
    if (fd < 0) {
      log_text("loadfont:can't open file\n", 3);
    } else {
      if (!read_font(fd, g_font_glyphs[f], size)) log_text("loadfont:short file\n", 3);
      ::close(fd);
    }
    // Counted even when the file failed, so a font's offset does not depend on which files loaded.
    total += size;
  }
  return 0;
}

int draw_glyph(int code, int x, int y, int ink, int paper, int font) {
  if (font < 0 || font >= FONT_COUNT || g_font_glyphs[font] == nullptr) return 0;
  if (code < 0 || code >= font_glyphs_loaded(font)) return 0;
  const int w = g_fonts[font].glyph_width, h = g_fonts[font].glyph_height;
  // Glyphs lie back to back: code 65 of font 0 (8 by 8) starts 65 * 8 * 8 = 4160 bytes into the
  // font.
  const uint8_t* glyph = g_font_glyphs[font] + static_cast<long>(code) * h * w;
  int advance = 0;
  for (int r = 0; r < h; r++) {
    if (y + r < 0) continue;
    const uint8_t* row = glyph + r * w;
    int c = 0;
    for (; c < w && row[c] != GLYPH_END; c++) {
      if (row[c] == GLYPH_INK)
        put_pixel(x + c, y + r, ink);
      else if (row[c] == GLYPH_PAPER && paper != NO_PAPER)
        put_pixel(x + c, y + r, paper);
    }
    advance = std::max(advance, c);
  }
  return advance;
}

namespace {

// The text routines take characters as signed bytes, as the program's texts are
// 8-bit; codes above 127 come out negative and draw nothing.
int char_code(char ch) { return static_cast<signed char>(ch); }

}  // namespace

int draw_text(int x, int y, const char* text, int ink, int paper, int font) {
  int at = x;
  for (const char* p = text; *p != 0; p++) at += draw_glyph(char_code(*p), at, y, ink, paper, font);
  return at - x;
}

int draw_text_vertical(int x, int y, const char* text, int ink, int paper, int font) {
  // The font number is checked here because g_fonts is indexed before draw_glyph can refuse it.
  const int line = font >= 0 && font < FONT_COUNT ? g_fonts[font].line_height : 0;
  int k = 0;
  // A character that draws nothing still takes a line, unlike in draw_text, where it takes no
  // room.
  for (const char* p = text; *p != 0; p++, k++) draw_glyph(char_code(*p), x, y + k * line, ink, paper, font);
  return k * line;
}

// With a paper colour the second copy's paper can cover shadow pixels of the first, so the order
// of the calls shows in the result.
int draw_glyph_shadow(int code, int x, int y, int ink, int shadow, int paper, int font) {
  draw_glyph(code, x + 1, y, shadow, paper, font);
  draw_glyph(code, x, y + 1, shadow, paper, font);
  return draw_glyph(code, x, y, ink, NO_PAPER, font);
}

int draw_text_shadow(int x, int y, const char* text, int ink, int shadow, int paper, int font) {
  int at = x;
  // The step is the ink glyph's advance, so the right-hand shadow can reach into the next glyph's
  // first column.
  for (const char* p = text; *p != 0; p++) at += draw_glyph_shadow(char_code(*p), at, y, ink, shadow, paper, font);
  return at - x;
}

int draw_glyph_embossed(int code, int x, int y, int ink, int shade, int paper, int font) {
  draw_glyph(code, x - 1, y, 0xffffff, paper, font);
  draw_glyph(code, x, y - 1, 0xffffff, paper, font);
  draw_glyph(code, x + 1, y, shade, paper, font);
  draw_glyph(code, x, y + 1, shade, paper, font);
  draw_glyph(code, x + 1, y + 1, shade, paper, font);
  return draw_glyph(code, x, y, ink, NO_PAPER, font);
}

// The box has a fixed size and place whatever the font; it must be painted before the ink.
int glyph_on_box(int code, int x, int y, int ink, int box, int /*unused*/, int font) {
  marker_box(x - 3, y + 1, x + 9, y + 13, box);
  return draw_glyph(code, x, y, ink, NO_PAPER, font);
}

int glyph_on_round_box(int code, int x, int y, int ink, int box, int /*unused*/, int font) {
  if (g_cell_size == 9)
    marker_box_small(x - 3, y + 1, x + 9, y + 13, box);
  else
    marker_box_round(x - 3, y + 1, x + 9, y + 13, box);
  return draw_glyph(code, x, y - 1, ink, NO_PAPER, font);
}

int glyph_on_bevel_box(int code, int x, int y, int ink, int box, int /*unused*/, int font) {
  marker_box_bevel(x - 3, y + 1, x + 9, y + 13, box);
  return draw_glyph(code, x, y, ink, NO_PAPER, font);
}

int glyph_on_framed_box(int code, int x, int y, int ink, int box, int /*unused*/, int font) {
  fill_rect(x - 3, y + 1, x + 9, y + 13, box);
  draw_rect(x - 4, y, x + 10, y + 14, 0x808083);
  return draw_glyph(code, x, y, ink, NO_PAPER, font);
}

namespace {

int glyph_framed_twice(int code, int x, int y, int ink, int box, int font, int first, int second) {
  draw_rect(x - 4, y, x + 8, y + 12, first);
  draw_rect(x - 2, y + 2, x + 10, y + 14, second);
  // The fill hides the edges that run through the box: the first rectangle's right and bottom, the
  // second's left and top. What stays visible is the first colour above and to the left, the
  // second below and to the right.
  fill_rect(x - 3, y + 1, x + 9, y + 13, box);
  return draw_glyph(code, x, y, ink, NO_PAPER, font);
}

}  // namespace

// Dark above and left, white below and right: the box looks sunken.
int glyph_in_double_frame(int code, int x, int y, int ink, int box, int /*unused*/, int font) {
  return glyph_framed_twice(code, x, y, ink, box, font, 0x000003, 0xffffff);
}

// White above and left, dark below and right: the box looks raised.
int glyph_in_frame(int code, int x, int y, int ink, int box, int /*unused*/, int font) {
  return glyph_framed_twice(code, x, y, ink, box, font, 0xffffff, 0x000003);
}
