// Helpers of the image writer tests: BMP files built field by field, a
// scratch folder, and PNG files read back through libpng with their chunks.
#pragma once

#include <png.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace image_test {

namespace fs = std::filesystem;

inline void put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
inline void put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; i++) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
inline uint32_t get32be(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// A bitmap as its fields; bmp_bytes lays it out as a file.
struct Bmp {
  uint32_t header_size = 40;
  int32_t width = 0, height = 0;
  uint16_t planes = 1;
  uint16_t bits = 24;
  uint32_t compression = 0;
  int32_t x_ppm = 0, y_ppm = 0;
  uint32_t colours_used = 0;
  std::vector<uint32_t> masks;   // written inside a header of 52 bytes and more, else after it
  std::vector<uint8_t> palette;  // the entries' bytes as stored
  std::vector<uint8_t> rows;     // the pixel rows as stored
  int64_t data_offset = -1;      // -1: right after the palette
};

inline std::vector<uint8_t> bmp_bytes(const Bmp& b) {
  std::vector<uint8_t> info;
  put32(info, b.header_size);
  if (b.header_size == 12) {
    put16(info, static_cast<uint32_t>(b.width));
    put16(info, static_cast<uint32_t>(b.height));
    put16(info, b.planes);
    put16(info, b.bits);
  } else {
    put32(info, static_cast<uint32_t>(b.width));
    put32(info, static_cast<uint32_t>(b.height));
    put16(info, b.planes);
    put16(info, b.bits);
    put32(info, b.compression);
    put32(info, 0);
    put32(info, static_cast<uint32_t>(b.x_ppm));
    put32(info, static_cast<uint32_t>(b.y_ppm));
    put32(info, b.colours_used);
    put32(info, 0);
    if (b.header_size >= 52)
      for (uint32_t m : b.masks) put32(info, m);
    info.resize(b.header_size, 0);
  }
  if (b.header_size < 52)
    for (uint32_t m : b.masks) put32(info, m);
  info.insert(info.end(), b.palette.begin(), b.palette.end());
  const uint32_t offset = b.data_offset >= 0 ? static_cast<uint32_t>(b.data_offset) : 14 + static_cast<uint32_t>(info.size());
  std::vector<uint8_t> out = {'B', 'M'};
  put32(out, static_cast<uint32_t>(14 + info.size() + b.rows.size()));
  put32(out, 0);
  put32(out, offset);
  out.insert(out.end(), info.begin(), info.end());
  out.insert(out.end(), b.rows.begin(), b.rows.end());
  return out;
}

// Rows of 24-bit pixels from a top-down image of 0xRRGGBB values, stored
// bottom-up (or top-down) with their padding.
inline std::vector<uint8_t> rows24(const std::vector<uint32_t>& image, int width, int height, bool bottom_up = true) {
  std::vector<uint8_t> rows;
  const int row_bytes = (3 * width + 3) & ~3;
  for (int i = 0; i < height; i++) {
    const int y = bottom_up ? height - 1 - i : i;
    for (int x = 0; x < width; x++) {
      const uint32_t c = image[y * width + x];
      rows.push_back(static_cast<uint8_t>(c));
      rows.push_back(static_cast<uint8_t>(c >> 8));
      rows.push_back(static_cast<uint8_t>(c >> 16));
    }
    for (int k = 3 * width; k < row_bytes; k++) rows.push_back(0xee);
  }
  return rows;
}

inline void write_file(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A folder of its own for one test, removed with it.
class ScratchDir {
 public:
  ScratchDir() {
    char tmpl[] = "/tmp/vorel-image-XXXXXX";
    if (mkdtemp(tmpl) != nullptr) path_ = tmpl;
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const fs::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  // The names of the files in the folder.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(path_)) names.push_back(e.path().filename().string());
    return names;
  }

 private:
  fs::path path_;
};

// A PNG file as read back: its chunks in order, the header fields and the
// pixels as 8-bit RGB (or RGBA when the file has alpha), rows top-down.
struct Png {
  bool ok = false;
  std::vector<std::string> chunks;
  std::vector<std::vector<uint8_t>> chunk_data;
  uint32_t width = 0, height = 0;
  int bit_depth = 0, colour_type = -1, interlace = -1;
  std::vector<uint8_t> pixels;
  int channels = 3;

  bool has(const std::string& type) const {
    for (const auto& c : chunks)
      if (c == type) return true;
    return false;
  }
  const std::vector<uint8_t>* chunk(const std::string& type) const {
    for (size_t i = 0; i < chunks.size(); i++)
      if (chunks[i] == type) return &chunk_data[i];
    return nullptr;
  }
  int index_of(const std::string& type) const {
    for (size_t i = 0; i < chunks.size(); i++)
      if (chunks[i] == type) return static_cast<int>(i);
    return -1;
  }
  uint32_t rgb(int x, int y) const {
    const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * channels];
    return static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
  }
  int alpha(int x, int y) const { return channels == 4 ? pixels[(static_cast<size_t>(y) * width + x) * 4 + 3] : 255; }
};

inline Png read_png(const std::string& path) {
  Png png;
  const std::vector<uint8_t> bytes = read_file(path);
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0) return png;
  size_t at = 8;
  while (at + 12 <= bytes.size()) {
    const uint32_t len = get32be(&bytes[at]);
    if (at + 12 + len > bytes.size()) return png;
    png.chunks.emplace_back(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
    png.chunk_data.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at + 8),
                                bytes.begin() + static_cast<std::ptrdiff_t>(at + 8 + len));
    at += 12 + len;
  }
  const auto* ihdr = png.chunk("IHDR");
  if (ihdr == nullptr || ihdr->size() != 13) return png;
  png.width = get32be(ihdr->data());
  png.height = get32be(ihdr->data() + 4);
  png.bit_depth = (*ihdr)[8];
  png.colour_type = (*ihdr)[9];
  png.interlace = (*ihdr)[12];

  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return png;
  const bool alpha = png.colour_type & PNG_COLOR_MASK_ALPHA;
  png.channels = alpha ? 4 : 3;
  image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  // The pixels as stored: no conversion of the colour values by gamma.
  png.pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, png.pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return png;
  }
  png.ok = true;
  return png;
}

}  // namespace image_test
