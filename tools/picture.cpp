/*
 * Loads glyph cells from the engine's bitmap font files and draws shapes and glyphs into an array
 * of pixels held row by row. The shape and glyph methods end in set(), which drops coordinates
 * outside the picture, while replacing a colour and mirroring work on the whole array. A Font has
 * to be loaded before its glyphs can be drawn. Colours are not blended, so the order of calls
 * decides which shape lies on top.
 */
#include "tools/picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "engine/view/fonts.h"

namespace pic {

// ---- Font ----------------------------------------------------------------------------

bool Font::load(const std::string& folder, int index) {
  if (index < 0 || index >= FONT_COUNT) return false;
  const FontInfo& info = g_fonts[index];
  width_ = info.glyph_width;
  height_ = info.glyph_height;
  count_ = info.glyph_count;
  glyphs_.assign(static_cast<size_t>(width_) * height_ * count_, GLYPH_PAPER);
  const std::string path = folder + "/" + info.name;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  const bool ok = std::fseek(f, SFO_GLYPHS_OFFSET, SEEK_SET) == 0 &&
                  std::fread(glyphs_.data(), 1, glyphs_.size(), f) == glyphs_.size();
  std::fclose(f);
  return ok;
}

// Cells follow one another by code, each stored row by row: with cells of 8 x 16, code 2 at x 3, y
// 1 is byte (2 * 16 + 1) * 8 + 3 = 267. A code or position outside the table counts as no ink.
bool Font::ink(int code, int x, int y) const {
  if (code < 0 || code >= count_ || x < 0 || x >= width_ || y < 0 || y >= height_) return false;
  return glyphs_[(static_cast<size_t>(code) * height_ + y) * width_ + x] == GLYPH_INK;
}

bool Font::ink_box(int code, int& x0, int& y0, int& x1, int& y1) const {
  // The first ink pixel replaces all these start values. If x1 is still -1 at the end there was no
  // ink, and the box must not be used.
  x0 = y0 = 1 << 20;
  x1 = y1 = -1;
  for (int y = 0; y < height_; y++)
    for (int x = 0; x < width_; x++)
      if (ink(code, x, y)) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
      }
  return x1 >= 0;
}

// ---- Picture -------------------------------------------------------------------------

Picture::Picture(int width, int height, Rgb fill)
    : w_(width), h_(height), px_(static_cast<size_t>(width) * height, fill) {}

void Picture::set(int x, int y, Rgb c) {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
  px_[static_cast<size_t>(y) * w_ + x] = c;
}

void Picture::fill(int x0, int y0, int x1, int y1, Rgb c) {
  for (int y = std::min(y0, y1); y <= std::max(y0, y1); y++)
    for (int x = std::min(x0, x1); x <= std::max(x0, x1); x++) set(x, y, c);
}

void Picture::frame(int x0, int y0, int x1, int y1, Rgb c) {
  line(x0, y0, x1, y0, c);
  line(x0, y1, x1, y1, c);
  line(x0, y0, x0, y1, c);
  line(x1, y0, x1, y1, c);
}

void Picture::rounded(int x0, int y0, int x1, int y1, Rgb fill_colour, Rgb border) {
  const Rgb keep[4] = {at(x0, y0), at(x1, y0), at(x0, y1), at(x1, y1)};
  fill(x0, y0, x1, y1, fill_colour);
  frame(x0, y0, x1, y1, border);
  set(x0, y0, keep[0]);
  set(x1, y0, keep[1]);
  set(x0, y1, keep[2]);
  set(x1, y1, keep[3]);
}

void Picture::line(int x0, int y0, int x1, int y1, Rgb c) {
  const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  // err weighs steps in x against steps in y, with dy kept negative, so one loop serves every
  // slope and direction. From (0, 0) to (3, 1) it starts at 2 and sets (0, 0), (1, 0), (2, 1) and
  // (3, 1).
  int err = dx + dy;
  for (;;) {
    set(x0, y0, c);
    if (x0 == x1 && y0 == y1) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

void Picture::thick_line(Point a, Point b, double width, Rgb c) {
  const double vx = b.x - a.x, vy = b.y - a.y;
  const double len2 = vx * vx + vy * vy;
  const double r = width / 2.0;
  for (int y = 0; y < h_; y++)
    for (int x = 0; x < w_; x++) {
      // t places the nearest point along the segment, and the clamp to 0..1 rounds the ends. When
      // a equals b, t stays 0, which draws a dot and avoids a division by zero.
      double t = len2 > 0 ? ((x - a.x) * vx + (y - a.y) * vy) / len2 : 0.0;
      t = std::clamp(t, 0.0, 1.0);
      const double ex = a.x + t * vx - x, ey = a.y + t * vy - y;
      if (ex * ex + ey * ey <= r * r + 1e-9) set(x, y, c);
    }
}

void Picture::polygon(const std::vector<Point>& points, Rgb c) {
  const size_t n = points.size();
  for (int y = 0; y < h_; y++)
    for (int x = 0; x < w_; x++) {
      bool inside = false;
      for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const Point& p = points[i];
        const Point& q = points[j];
        // Each edge crossed to the right of the pixel flips inside. The first test skips level
        // edges, so the division never meets a zero height.
        if ((p.y > y) != (q.y > y) && x < (q.x - p.x) * (y - p.y) / (q.y - p.y) + p.x) inside = !inside;
      }
      if (inside) set(x, y, c);
    }
}

void Picture::ring(Point centre, double inner, double outer, Rgb c) {
  for (int y = 0; y < h_; y++)
    for (int x = 0; x < w_; x++) {
      const double d = std::hypot(x - centre.x, y - centre.y);
      if (d <= outer + 1e-9 && d >= inner - 1e-9) set(x, y, c);
    }
}

void Picture::edge(Rgb c) {
  // Neighbours are looked up in a copy: if c is CLEAR, working in place would let each cleared
  // pixel expose the next one.
  const std::vector<Rgb> before = px_;
  auto clear_at = [&](int x, int y) {
    return x < 0 || y < 0 || x >= w_ || y >= h_ || before[static_cast<size_t>(y) * w_ + x] == CLEAR;
  };
  for (int y = 0; y < h_; y++)
    for (int x = 0; x < w_; x++)
      if (!clear_at(x, y) && (clear_at(x - 1, y) || clear_at(x + 1, y) || clear_at(x, y - 1) || clear_at(x, y + 1)))
        set(x, y, c);
}

void Picture::replace(Rgb from, Rgb to) { std::replace(px_.begin(), px_.end(), from, to); }

void Picture::mirror() {
  for (int y = 0; y < h_; y++) std::reverse(px_.begin() + y * w_, px_.begin() + (y + 1) * w_);
}

int Picture::glyph(const Font& font, int code, int x, int y, Rgb c) {
  int x0, y0, x1, y1;
  if (!font.ink_box(code, x0, y0, x1, y1)) return 0;
  for (int gy = y0; gy <= y1; gy++)
    for (int gx = x0; gx <= x1; gx++)
      if (font.ink(code, gx, gy)) set(x + gx - x0, y + gy - y0, c);
  return x1 - x0 + 1;
}

void Picture::glyph_centred(const Font& font, int code, int x0, int y0, int x1, int y1, Rgb c) {
  int gx0, gy0, gx1, gy1;
  if (!font.ink_box(code, gx0, gy0, gx1, gy1)) return;
  const int w = gx1 - gx0 + 1, h = gy1 - gy0 + 1;
  // An odd pixel left over goes to the right or the bottom: ink 3 wide in columns 0..9 starts at
  // (10 - 3) / 2 = 3, leaving 3 columns before it and 4 after.
  glyph(font, code, x0 + (x1 - x0 + 1 - w) / 2, y0 + (y1 - y0 + 1 - h) / 2, c);
}

std::vector<Rgb> Picture::colours() const {
  // The set sorts the colours, which fixes the palette order in bmp8_bytes. CLEAR is larger than
  // any 0xRRGGBB value and comes last.
  std::set<Rgb> s(px_.begin(), px_.end());
  return std::vector<Rgb>(s.begin(), s.end());
}

}  // namespace pic
