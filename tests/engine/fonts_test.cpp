#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/gui_api.h"
#include "engine/view/fonts.h"
#include "engine/view/raster.h"
#include "support/gui_recorder.h"
#include "tests/engine/engine_fixture.h"
#include "tools/font_render.h"

namespace fs = std::filesystem;

namespace {

constexpr int INK = 0x0000ff, PAPER = 0x00ff00;

// A small drawing target, cleared to 0.
struct Target {
  static constexpr int W = 40, H = 40;
  uint8_t buf[W * H * 3] = {};
  Target() { set_draw_target(buf, W); }
  int at(int x, int y) const {
    const uint8_t* p = buf + (y * W + x) * 3;
    return p[0] | (p[1] << 8) | (p[2] << 16);
  }
  int count(int colour) const {
    int n = 0;
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++) n += at(x, y) == colour;
    return n;
  }
};

std::vector<std::string> logs_of_kind(int kind) {
  std::vector<std::string> out;
  for (const auto& l : gui_record().logs)
    if (l.kind == kind) out.push_back(l.text);
  return out;
}

// A home folder of its own with a "gfonts" folder; fixture fonts are built
// glyph by glyph.
class Fonts : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    char tmpl[] = "/tmp/vorel-fonts-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    home_ = tmpl;
    fs::create_directory(home_ / FONT_FOLDER);
    std::snprintf(g_home_dir, sizeof g_home_dir, "%s", home_.c_str());
    gui_record().clear();
  }
  void TearDown() override {
    g_home_dir[0] = 0;
    fs::remove_all(home_);
  }

  // The bytes of a whole font file, every glyph blank (all paper).
  static std::vector<uint8_t> blank_font(int f) {
    return std::vector<uint8_t>(SFO_GLYPHS_OFFSET + static_cast<size_t>(font_bytes(f)), GLYPH_PAPER);
  }
  // Sets glyph row r of code in a font file's bytes.
  static void set_row(std::vector<uint8_t>& file, int f, int code, int r, const std::vector<uint8_t>& row) {
    const int w = g_fonts[f].glyph_width, h = g_fonts[f].glyph_height;
    std::memcpy(&file[SFO_GLYPHS_OFFSET + (code * h + r) * w], row.data(), row.size());
  }
  void write_font(int f, const std::vector<uint8_t>& bytes, size_t length = SIZE_MAX) {
    std::ofstream out(home_ / FONT_FOLDER / g_fonts[f].name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(std::min(length, bytes.size())));
  }

  // Font 0 (8 x 8) with the glyphs the tests draw.
  void write_fixture_font0() {
    std::vector<uint8_t> f = blank_font(0);
    // 'A': row 0 ends after three pixels (the ink after the end is not drawn),
    // row 1 after six; the other rows are empty. Advance 6.
    set_row(f, 0, 'A', 0, {7, 7, 0, 8, 7, 7, 7, 7});
    set_row(f, 0, 'A', 1, {0, 7, 5, 0, 0, 0, 8, 7});  // 5 is transparent but counted
    for (int r = 2; r < 8; r++) set_row(f, 0, 'A', r, {8});
    // 'B': every row starts with the end byte: advance 0.
    for (int r = 0; r < 8; r++) set_row(f, 0, 'B', r, {8});
    // 'C': no end byte anywhere (advance 8), one ink pixel at the bottom right.
    set_row(f, 0, 'C', 7, {0, 0, 0, 0, 0, 0, 0, 7});
    // 'D': rows 0-2 seven pixels long, rows 3-7 two.
    for (int r = 0; r < 3; r++) set_row(f, 0, 'D', r, {7, 7, 7, 7, 7, 7, 7, 8});
    for (int r = 3; r < 8; r++) set_row(f, 0, 'D', r, {7, 7, 8});
    write_font(0, f);
  }
  fs::path home_;
};

TEST_F(Fonts, GlyphRowsEndAtTheEndByte) {
  write_fixture_font0();
  loadfont();
  Target t;
  EXPECT_EQ(draw_glyph('A', 10, 10, INK, PAPER, 0), 6);
  EXPECT_EQ(t.at(10, 10), INK);
  EXPECT_EQ(t.at(11, 10), INK);
  EXPECT_EQ(t.at(12, 10), PAPER);
  for (int x = 13; x < 18; x++) EXPECT_EQ(t.at(x, 10), 0) << x;  // after the end byte
  EXPECT_EQ(t.at(10, 11), PAPER);
  EXPECT_EQ(t.at(11, 11), INK);
  EXPECT_EQ(t.at(12, 11), 0);  // transparent
  EXPECT_EQ(t.at(15, 11), PAPER);
  EXPECT_EQ(t.at(17, 11), 0);
  EXPECT_EQ(t.count(INK), 3);
  EXPECT_EQ(t.count(PAPER), 5);

  Target u;
  EXPECT_EQ(draw_glyph('C', 0, 0, INK, NO_PAPER, 0), 8);  // no end byte: the glyph width
  EXPECT_EQ(u.at(7, 7), INK);
  EXPECT_EQ(u.count(INK), 1);
  EXPECT_EQ(u.count(0), Target::W * Target::H - 1);  // no paper drawn
}

TEST_F(Fonts, RowsAboveTheTargetDoNotCount) {
  write_fixture_font0();
  loadfont();
  Target t;
  EXPECT_EQ(draw_glyph('D', 0, 0, INK, NO_PAPER, 0), 7);
  Target u;
  EXPECT_EQ(draw_glyph('D', 0, -3, INK, NO_PAPER, 0), 2);  // the three long rows are cut off
  EXPECT_EQ(u.count(INK), 2 * 5);
  EXPECT_EQ(u.at(0, 0), INK);  // glyph row 3 at the top
  EXPECT_EQ(u.at(0, 5), 0);
}

TEST_F(Fonts, TextAdvancesGlyphByGlyph) {
  write_fixture_font0();
  loadfont();
  Target t;
  EXPECT_EQ(draw_text(0, 0, "", INK, PAPER, 0), 0);
  EXPECT_EQ(t.count(0), Target::W * Target::H);
  // 'B' advances 0: the next glyph lands on the same x.
  EXPECT_EQ(draw_text(2, 0, "ABA", INK, NO_PAPER, 0), 12);
  EXPECT_EQ(t.at(2, 0), INK);
  EXPECT_EQ(t.at(8, 0), INK);  // the second 'A' at 2 + 6 + 0
  EXPECT_EQ(t.at(9, 1), INK);
  EXPECT_EQ(t.count(INK), 6);

  Target v;
  EXPECT_EQ(draw_text_vertical(0, 0, "AC", INK, NO_PAPER, 0), 2 * 8);
  EXPECT_EQ(v.at(0, 0), INK);
  EXPECT_EQ(v.at(7, 15), INK);  // 'C' one line height lower
}

TEST_F(Fonts, CodesTheFontDoesNotHoldDrawNothing) {
  write_fixture_font0();
  loadfont();
  Target t;
  EXPECT_EQ(draw_glyph(256, 0, 0, INK, PAPER, 0), 0);
  EXPECT_EQ(draw_glyph(-1, 0, 0, INK, PAPER, 0), 0);
  EXPECT_EQ(draw_glyph(128, 0, 0, INK, PAPER, 2), 0);  // font 2 holds 128 glyphs
  EXPECT_EQ(draw_glyph('A', 0, 0, INK, PAPER, 7), 0);  // no such font
  // Characters above 127 are negative codes.
  EXPECT_EQ(draw_text(0, 0, "\xe9\xff", INK, PAPER, 0), 0);
  EXPECT_EQ(t.count(0), Target::W * Target::H);
}

TEST_F(Fonts, MissingAndShortFilesLeaveTheirFontsBlank) {
  std::vector<uint8_t> full = blank_font(0);
  for (int r = 0; r < 8; r++) set_row(full, 0, 'A', r, {7, 7, 7, 7, 7, 7, 7, 7});
  // The glyphs of font 1 end halfway; the file of font 2 ends inside its header.
  std::vector<uint8_t> half = blank_font(1);
  for (int r = 0; r < 16; r++) set_row(half, 1, 'A', r, {7, 7, 7, 7, 7, 7, 7, 7});
  write_font(0, full);
  write_font(1, half, half.size() / 2);
  write_font(2, blank_font(2), 20);
  EXPECT_EQ(loadfont(), 0);

  // Fonts 3 to 6 are missing: one line each, in the log's error colour.
  const std::vector<std::string> errors = logs_of_kind(3);
  EXPECT_EQ(std::count(errors.begin(), errors.end(), "loadfont:can't open file\n"), 4);
  EXPECT_EQ(std::count(errors.begin(), errors.end(), "loadfont:short file\n"), 2);
  EXPECT_EQ(errors.size(), 6u);

  // Every font keeps its place in the pool.
  int offset = 0;
  for (int f = 0; f < FONT_COUNT; f++) {
    EXPECT_EQ(g_font_glyphs[f] - g_font_pool, offset) << f;
    offset += font_bytes(f);
  }
  EXPECT_EQ(offset, 282368);

  Target t;
  EXPECT_EQ(draw_glyph('A', 0, 0, INK, PAPER, 0), 8);
  EXPECT_EQ(t.count(INK), 64);
  // A short or missing font draws blank: paper only, at its full width.
  Target u;
  EXPECT_EQ(draw_glyph('A', 0, 0, INK, PAPER, 1), 8);
  EXPECT_EQ(u.count(INK), 0);
  EXPECT_EQ(u.count(PAPER), 8 * 16);
  EXPECT_EQ(draw_text(0, 20, "AB", INK, NO_PAPER, 4), 44);
  EXPECT_EQ(u.count(INK), 0);
}

TEST_F(Fonts, ShadowEmbossAndBoxes) {
  std::vector<uint8_t> f = blank_font(0);
  set_row(f, 0, 'x', 0, {7, 8});  // a one-pixel glyph, advance 1
  for (int r = 1; r < 8; r++) set_row(f, 0, 'x', r, {8});
  write_font(0, f);
  loadfont();
  {
    Target t;
    EXPECT_EQ(draw_glyph_shadow('x', 10, 10, INK, 0x808080, NO_PAPER, 0), 1);
    EXPECT_EQ(t.at(10, 10), INK);
    EXPECT_EQ(t.at(11, 10), 0x808080);
    EXPECT_EQ(t.at(10, 11), 0x808080);
    EXPECT_EQ(t.count(0), Target::W * Target::H - 3);
    EXPECT_EQ(draw_text_shadow(0, 0, "xx", INK, 0x808080, NO_PAPER, 0), 2);
  }
  {
    Target t;
    EXPECT_EQ(draw_glyph_embossed('x', 10, 10, INK, 0x404040, NO_PAPER, 0), 1);
    EXPECT_EQ(t.at(9, 10), 0xffffff);
    EXPECT_EQ(t.at(10, 9), 0xffffff);
    EXPECT_EQ(t.at(11, 10), 0x404040);
    EXPECT_EQ(t.at(10, 11), 0x404040);
    EXPECT_EQ(t.at(11, 11), 0x404040);
    EXPECT_EQ(t.at(10, 10), INK);
  }
  {
    Target t;
    EXPECT_EQ(glyph_on_box('x', 10, 10, INK, 0x00aa00, 0, 0), 1);
    // The box runs from (7, 11) to (19, 23) with rounded ends; the ink at (10, 10).
    EXPECT_EQ(t.at(10, 10), INK);
    EXPECT_EQ(t.at(10, 12), 0x00aa00);
    EXPECT_EQ(t.at(7, 11), 0);
    EXPECT_EQ(t.at(7, 15), 0x00aa00);
    EXPECT_EQ(t.at(19, 15), 0x00aa00);
    EXPECT_EQ(t.at(7, 24), 0);
  }
  {
    // The round box, or the small box at cell size 9; the ink one row higher.
    Target t;
    g_cell_size = 14;
    glyph_on_round_box('x', 10, 10, INK, 0x00aa00, 0, 0);
    EXPECT_EQ(t.at(10, 9), INK);
    EXPECT_EQ(t.at(10, 10), 0x606063);  // the rim row above the box
    Target u;
    g_cell_size = 9;
    glyph_on_round_box('x', 10, 10, INK, 0x00aa00, 0, 0);
    EXPECT_EQ(u.at(10, 10), 0);  // no rim
    EXPECT_EQ(u.at(8, 14), 0x00aa00);
    g_cell_size = 14;
  }
  {
    Target t;
    glyph_on_bevel_box('x', 10, 10, INK, 0x00aa00, 0, 0);
    EXPECT_EQ(t.at(10, 10), INK);
    EXPECT_EQ(t.at(6, 15), 0x505053);  // dark left edge of a full row
  }
  {
    Target t;
    glyph_on_framed_box('x', 10, 10, INK, 0x00aa00, 0, 0);
    EXPECT_EQ(t.at(7, 11), 0x00aa00);
    EXPECT_EQ(t.at(6, 12), 0x808083);
    EXPECT_EQ(t.at(20, 24), 0x808083);
    EXPECT_EQ(t.at(10, 10), INK);
  }
  {
    Target dbl, single;
    set_draw_target(dbl.buf, Target::W);
    glyph_in_double_frame('x', 10, 10, INK, 0x00aa00, 0, 0);
    set_draw_target(single.buf, Target::W);
    glyph_in_frame('x', 10, 10, INK, 0x00aa00, 0, 0);
    EXPECT_EQ(dbl.at(6, 16), 0x000003);  // first rectangle (x - 4, y)..(x + 8, y + 12)
    EXPECT_EQ(dbl.at(20, 16), 0xffffff);  // second (x - 2, y + 2)..(x + 10, y + 14)
    EXPECT_EQ(single.at(6, 16), 0xffffff);
    EXPECT_EQ(single.at(20, 16), 0x000003);
    EXPECT_EQ(dbl.at(10, 16), 0x00aa00);
  }
}

// The fonts the build renders into the home folder.
using BuiltFonts = EngineTest;

TEST_F(BuiltFonts, LoadAndSpaceTheirGlyphs) {
  std::snprintf(g_home_dir, sizeof g_home_dir, "%s", VOREL_HOME_DIR);
  gui_record().clear();
  loadfont();
  g_home_dir[0] = 0;
  EXPECT_TRUE(gui_record().logs.empty()) << gui_record().all_logs();

  Target t;
  // Font 0 is fixed at six pixels; the digits of the proportional fonts share
  // one advance, and narrow letters advance less than wide ones.
  EXPECT_EQ(draw_text(0, 0, "Wi.1", INK, NO_PAPER, 0), 24);
  for (int f : {2, 4, 5}) {
    const int one = draw_text(0, 0, "1", INK, NO_PAPER, f);
    EXPECT_GT(one, 0) << f;
    EXPECT_EQ(draw_text(0, 0, "1234567890", INK, NO_PAPER, f), 10 * one) << f;
    EXPECT_LT(draw_text(0, 0, "il", INK, NO_PAPER, f), draw_text(0, 0, "WM", INK, NO_PAPER, f)) << f;
    EXPECT_GT(draw_text(0, 0, " ", INK, NO_PAPER, f), 0) << f;
  }
  for (int f : {1, 3}) EXPECT_EQ(draw_text(0, 0, "Wi", INK, NO_PAPER, f), 16) << f;
  // Every digit has ink inside its cell, and nothing above 127 is drawn.
  for (int f = 0; f < FONT_COUNT; f++) {
    for (char d = '1'; d <= '9'; d++) {
      Target g;
      draw_glyph(d, 0, 0, INK, NO_PAPER, f);
      EXPECT_GT(g.count(INK), 4) << f << " " << d;
    }
  }
}

// The ink of one glyph of a font file as draw_glyph draws it: the rows up to
// their end byte. Ink after an end byte is never drawn, so it counts as cut.
struct InkBox {
  int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;  // inclusive
  int cut = 0;  // ink bytes after the end of their row
  int width() const { return right < 0 ? 0 : right - left + 1; }
  int height() const { return bottom < 0 ? 0 : bottom - top + 1; }
  void add(int x, int y) {
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
};

InkBox drawn_ink(const uint8_t* glyph, int w, int h) {
  InkBox box;
  for (int r = 0; r < h; r++) {
    bool ended = false;
    for (int c = 0; c < w; c++) {
      const uint8_t b = glyph[r * w + c];
      if (b == GLYPH_END) ended = true;
      if (b != GLYPH_INK) continue;
      if (ended)
        box.cut++;
      else
        box.add(c, r);
    }
  }
  return box;
}

// The ink of FreeType's monochrome bitmap in the face's glyph slot.
InkBox bitmap_ink(const FT_Bitmap& bm) {
  InkBox box;
  for (unsigned y = 0; y < bm.rows; y++)
    for (unsigned x = 0; x < bm.width; x++)
      if (bm.buffer[y * bm.pitch + (x >> 3)] & (0x80 >> (x & 7))) box.add(static_cast<int>(x), static_cast<int>(y));
  return box;
}

// Every printable glyph of every font the build renders lies whole inside the
// part of its cell that the engine draws: its ink is as wide and as high as
// FreeType's own bitmap of the character at the size the generator rendered it
// at, so a row or column cut at any edge shows. The digits and the capitals
// (but the very wide W) keep their font's own size.
TEST_F(BuiltFonts, EveryPrintableGlyphIsWholeInItsCell) {
  FT_Library lib;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  for (int f = 0; f < FONT_COUNT; f++) {
    const FontInfo& font = g_fonts[f];
    std::ifstream in(fs::path(VOREL_HOME_DIR) / FONT_FOLDER / font.name, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t cell = static_cast<size_t>(font.glyph_width) * font.glyph_height;
    ASSERT_EQ(file.size(), SFO_GLYPHS_OFFSET + cell * font.glyph_count) << font.name;
    FT_Face face;
    ASSERT_EQ(FT_New_Face(lib, (fs::path(VOREL_DEJAVU_DIR) / kFontStyles[f].file).c_str(), 0, &face), 0);
    int checked = 0;
    for (int code = 0; code < font.glyph_count; code++) {
      if (!font_code_printable(code)) continue;
      const InkBox ink = drawn_ink(&file[SFO_GLYPHS_OFFSET + code * cell], font.glyph_width, font.glyph_height);
      GlyphFit fit;
      ASSERT_TRUE(fit_glyph(face, f, code, &fit)) << font.name << " " << code;
      ASSERT_TRUE(set_font_size(face, fit.size));
      ASSERT_TRUE(render_char(face, code));
      const InkBox want = bitmap_ink(face->glyph->bitmap);
      EXPECT_EQ(ink.cut, 0) << font.name << " code " << code;
      EXPECT_EQ(ink.width(), want.width()) << font.name << " code " << code;
      EXPECT_EQ(ink.height(), want.height()) << font.name << " code " << code;
      const bool full_size = (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z' && code != 'W');
      if (full_size) {
        EXPECT_EQ(fit.size, kFontStyles[f].size) << font.name << " code " << code;
      }
      checked++;
    }
    EXPECT_GE(checked, 95) << font.name;
    FT_Done_Face(face);
  }
  FT_Done_FreeType(lib);
}

}  // namespace
