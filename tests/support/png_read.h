// A PNG file read whole, every row (not only its header): its size and, for
// an 8-bit RGB image, its pixels (red, green, blue, rows top-down). ok is
// false when libpng could not read it.
#pragma once

#include <png.h>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct Png {
  bool ok = false;
  bool rgb8 = false;  // 8-bit RGB: rgb holds the pixels
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  int at(int x, int y) const {
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return p[0] << 16 | p[1] << 8 | p[2];
  }
};

inline bool read_png_rows(FILE* f, png_structp png, png_infop info, Png* out) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_init_io(png, f);
  png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  out->width = static_cast<int>(png_get_image_width(png, info));
  out->height = static_cast<int>(png_get_image_height(png, info));
  png_bytepp rows = png_get_rows(png, info);
  if (rows == nullptr) return false;
  out->rgb8 = png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB && png_get_bit_depth(png, info) == 8;
  if (out->rgb8)
    for (int y = 0; y < out->height; y++) out->rgb.insert(out->rgb.end(), rows[y], rows[y] + 3 * out->width);
  return true;
}

inline Png decode_png(const std::string& path) {
  Png out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return out;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (png != nullptr && info != nullptr) out.ok = read_png_rows(f, png, info, &out);
  png_destroy_read_struct(png != nullptr ? &png : nullptr, info != nullptr ? &info : nullptr, nullptr);
  std::fclose(f);
  return out;
}
