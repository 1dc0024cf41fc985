// A small picture to draw the program's bitmaps and icons on, with the few
// primitives they need, and the glyphs of the program's own bitmap fonts.
//
// Pixels are colours 0xRRGGBB or CLEAR (transparent). Coordinates count from
// the top-left pixel; a pixel is inside a shape when its centre is. Drawing
// outside the picture is clipped.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pic {

using Rgb = uint32_t;
inline constexpr Rgb CLEAR = 0xff000000u;

struct Point {
  double x, y;
};

// One font of the "gfonts" folder: glyph cells of width x height bytes, 7
// for ink.
class Font {
 public:
  // Reads font number index of the engine's font table from the folder;
  // false when the file is missing or short.
  bool load(const std::string& folder, int index);
  int width() const { return width_; }
  int height() const { return height_; }
  bool ink(int code, int x, int y) const;
  // The box of the glyph's ink: columns x0..x1, rows y0..y1; false for a
  // glyph without ink.
  bool ink_box(int code, int& x0, int& y0, int& x1, int& y1) const;

 private:
  int width_ = 0, height_ = 0, count_ = 0;
  std::vector<uint8_t> glyphs_;
};

class Picture {
 public:
  Picture(int width, int height, Rgb fill = CLEAR);
  int width() const { return w_; }
  int height() const { return h_; }
  Rgb at(int x, int y) const { return px_[static_cast<size_t>(y) * w_ + x]; }
  void set(int x, int y, Rgb c);

  // Rectangles with inclusive corners.
  void fill(int x0, int y0, int x1, int y1, Rgb c);
  void frame(int x0, int y0, int x1, int y1, Rgb c);
  // A rectangle with its four corner pixels left as they were.
  void rounded(int x0, int y0, int x1, int y1, Rgb fill, Rgb border);
  void line(int x0, int y0, int x1, int y1, Rgb c);
  // A line of the given width: every pixel whose centre lies within width/2
  // of the segment.
  void thick_line(Point a, Point b, double width, Rgb c);
  // The pixels inside the polygon (even-odd rule).
  void polygon(const std::vector<Point>& points, Rgb c);
  // The pixels whose centre is at a distance from the centre in [inner, outer].
  void ring(Point centre, double inner, double outer, Rgb c);
  void disc(Point centre, double radius, Rgb c) { ring(centre, -1.0, radius, c); }
  // Every pixel that is not CLEAR but has a CLEAR (or outside) 4-neighbour
  // becomes c: an outline along the shape's own edge.
  void edge(Rgb c);
  // Every pixel of colour from becomes to.
  void replace(Rgb from, Rgb to);
  // Mirrors the picture left to right.
  void mirror();
  // The glyph's ink with the top-left of its ink box at (x, y); returns the
  // ink's width.
  int glyph(const Font& font, int code, int x, int y, Rgb c);
  // The glyph's ink centred on the pixel box x0..x1, y0..y1.
  void glyph_centred(const Font& font, int code, int x0, int y0, int x1, int y1, Rgb c);

  // The distinct colours, CLEAR included when present.
  std::vector<Rgb> colours() const;
  const std::vector<Rgb>& pixels() const { return px_; }

 private:
  int w_, h_;
  std::vector<Rgb> px_;
};

}  // namespace pic
