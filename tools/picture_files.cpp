/*
 * Turns a Picture into the bytes of a BMP, icon or PNG file in memory; write_file then puts such
 * bytes on disk. The BMP and icon writers size a zeroed buffer first and fill it at computed
 * offsets, with rows bottom-up, so bytes they do not set stay zero. The PNG writer hands top-down
 * rows to libpng, whose output arrives through a callback that appends to the result. A failed
 * conversion returns an empty vector and sets error, so callers should test for that before
 * writing; error is left untouched on success.
 */
#include "tools/picture_files.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "engine/model/le_bytes.h"

namespace pic {

namespace {

constexpr int kFileHeader = 14;
constexpr int kInfoHeader = 40;
constexpr int kPixelsPerMetre = 2835;  // 72 dots per inch

char hex_digit(int v) { return "0123456789abcdef"[v & 15]; }
std::string hex(Rgb c) {
  std::string s(6, '0');
  // Digits are filled in from the right, four bits at a time, and the top byte of the value is
  // left out: 0x00ff80 gives "00ff80".
  for (int i = 0; i < 6; i++) s[5 - i] = hex_digit(static_cast<int>(c >> (4 * i)));
  return s;
}

// The file header and the information header of a bottom-up BMP.
void put_headers(std::vector<uint8_t>& out, int width, int height, int bits, int palette_size, size_t image_size) {
  // The pixels start after both headers and four bytes per palette entry: 54 without a palette, 14
  // + 40 + 8 * 4 = 86 with eight entries. The callers compute the same place for themselves, so a
  // change here must be made there too.
  const size_t offset = kFileHeader + kInfoHeader + static_cast<size_t>(palette_size) * 4;
  out.assign(offset + image_size, 0);
  uint8_t* h = out.data();
  h[0] = 'B';
  h[1] = 'M';
  le::put32(h + 2, static_cast<uint32_t>(out.size()));
  le::put32(h + 10, static_cast<uint32_t>(offset));
  uint8_t* i = h + kFileHeader;
  le::put32(i, kInfoHeader);
  le::put32(i + 4, static_cast<uint32_t>(width));
  // A positive height tells readers that the bottom row comes first, which is the order the
  // callers store.
  le::put32(i + 8, static_cast<uint32_t>(height));
  le::put16(i + 12, 1);
  le::put16(i + 14, static_cast<uint32_t>(bits));
  le::put32(i + 16, 0);  // no compression
  le::put32(i + 20, static_cast<uint32_t>(image_size));
  le::put32(i + 24, kPixelsPerMetre);
  le::put32(i + 28, kPixelsPerMetre);
  le::put32(i + 32, static_cast<uint32_t>(palette_size));
  le::put32(i + 36, 0);
}

size_t row_bytes(int width, int bits) { return (static_cast<size_t>(width) * bits / 8 + 3) / 4 * 4; }

}  // namespace

std::vector<uint8_t> bmp24_bytes(const Picture& p, Rgb key, std::string& error) {
  // A drawn pixel in the key colour would turn transparent when the file is read, so the picture
  // is refused rather than changed.
  for (Rgb c : p.pixels())
    if (c == key) {
      error = "a drawn pixel has the transparent colour " + hex(key);
      return {};
    }
  // Rows are padded to a multiple of four bytes: 5 pixels of 24 bits take 15 bytes and get a
  // stride of 16.
  const size_t stride = row_bytes(p.width(), 24);
  std::vector<uint8_t> out;
  put_headers(out, p.width(), p.height(), 24, 0, stride * p.height());
  uint8_t* pixels = out.data() + kFileHeader + kInfoHeader;
  for (int y = 0; y < p.height(); y++) {
    // The picture's top row goes into the last row of the file.
    uint8_t* row = pixels + static_cast<size_t>(p.height() - 1 - y) * stride;
    for (int x = 0; x < p.width(); x++) {
      const Rgb c = p.at(x, y) == CLEAR ? key : p.at(x, y);
      // BMP stores blue first, then green and red.
      row[3 * x] = static_cast<uint8_t>(c);
      row[3 * x + 1] = static_cast<uint8_t>(c >> 8);
      row[3 * x + 2] = static_cast<uint8_t>(c >> 16);
    }
  }
  return out;
}

std::vector<uint8_t> bmp8_bytes(const Picture& p, Rgb key, std::string& error) {
  // The palette: the picture's colours in order, with the key at entry 7
  // (entries before it that the picture does not need repeat its first
  // colour, which is never the key).
  std::vector<Rgb> drawn;
  for (Rgb c : p.colours()) {
    if (c == key) {
      error = "a drawn pixel has the transparent colour " + hex(key);
      return {};
    }
    if (c != CLEAR) drawn.push_back(c);
  }
  // With the key added, 255 colours fill the 256 entries that a one-byte index can reach.
  if (drawn.size() > 255) {
    error = "more than 255 colours";
    return {};
  }
  // Without any drawn colour, the inverted key serves as filler, because it differs from the key
  // in every colour bit.
  const Rgb filler = drawn.empty() ? (key ^ 0xffffff) : drawn.front();
  std::vector<Rgb> palette;
  // The loop runs until every colour is placed and entry 7 exists. Three colours A, B, C give A B
  // C A A A A key, eight entries in all; ten colours take entries 0 to 6 and 8 to 10, around the
  // key.
  for (size_t k = 0; k < drawn.size() || palette.size() <= static_cast<size_t>(7);) {
    if (palette.size() == 7) {
      palette.push_back(key);
    } else if (k < drawn.size()) {
      palette.push_back(drawn[k++]);
    } else {
      palette.push_back(filler);
    }
  }
  std::map<Rgb, int> index;
  // A colour repeated as filler keeps its first index, so the same picture always gives the same
  // pixel bytes.
  for (size_t i = 0; i < palette.size(); i++)
    if (i != 7 && !index.count(palette[i])) index[palette[i]] = static_cast<int>(i);
  // CLEAR is not in the palette under its own value, so its pixels need this extra mapping to the
  // key's entry.
  index[CLEAR] = 7;

  const size_t stride = row_bytes(p.width(), 8);
  const int n = static_cast<int>(palette.size());
  std::vector<uint8_t> out;
  put_headers(out, p.width(), p.height(), 8, n, stride * p.height());
  uint8_t* entries = out.data() + kFileHeader + kInfoHeader;
  for (int i = 0; i < n; i++) {
    entries[4 * i] = static_cast<uint8_t>(palette[i]);
    entries[4 * i + 1] = static_cast<uint8_t>(palette[i] >> 8);
    entries[4 * i + 2] = static_cast<uint8_t>(palette[i] >> 16);
  }
  uint8_t* pixels = entries + 4 * n;
  for (int y = 0; y < p.height(); y++) {
    uint8_t* row = pixels + static_cast<size_t>(p.height() - 1 - y) * stride;
    for (int x = 0; x < p.width(); x++) row[x] = static_cast<uint8_t>(index[p.at(x, y)]);
  }
  return out;
}

std::vector<uint8_t> ico_bytes(const Picture& p, std::string& error) {
  if (p.width() < 1 || p.width() > 256 || p.height() < 1 || p.height() > 256) {
    error = "an icon is 1 to 256 pixels on each side";
    return {};
  }
  constexpr size_t kDirectory = 6, kEntry = 16;
  const size_t xor_stride = static_cast<size_t>(p.width()) * 4;
  const size_t and_stride = row_bytes(p.width(), 1);
  const size_t image = kInfoHeader + xor_stride * p.height() + and_stride * p.height();
  std::vector<uint8_t> out(kDirectory + kEntry + image, 0);
  uint8_t* d = out.data();
  le::put16(d + 2, 1);  // an icon
  le::put16(d + 4, 1);  // one image
  uint8_t* e = d + kDirectory;
  e[0] = static_cast<uint8_t>(p.width() & 0xff);  // 256 is written as 0
  e[1] = static_cast<uint8_t>(p.height() & 0xff);
  le::put16(e + 4, 1);   // planes
  le::put16(e + 6, 32);  // bits per pixel
  le::put32(e + 8, static_cast<uint32_t>(image));
  le::put32(e + 12, static_cast<uint32_t>(kDirectory + kEntry));
  // The image: an information header of twice the height (colour rows, then
  // the mask's rows), blue, green, red and alpha bottom-up, then the 1-bit
  // mask bottom-up, whose set bits are the transparent pixels.
  uint8_t* i = e + kEntry;
  le::put32(i, kInfoHeader);
  le::put32(i + 4, static_cast<uint32_t>(p.width()));
  le::put32(i + 8, static_cast<uint32_t>(2 * p.height()));
  le::put16(i + 12, 1);
  le::put16(i + 14, 32);
  // This size counts the colour rows and the mask but not the header itself.
  le::put32(i + 20, static_cast<uint32_t>(image - kInfoHeader));
  uint8_t* colours = i + kInfoHeader;
  uint8_t* mask = colours + xor_stride * p.height();
  for (int y = 0; y < p.height(); y++) {
    const size_t row = static_cast<size_t>(p.height() - 1 - y);
    for (int x = 0; x < p.width(); x++) {
      const Rgb c = p.at(x, y);
      uint8_t* q = colours + row * xor_stride + static_cast<size_t>(x) * 4;
      // A CLEAR pixel keeps its zeroed colour and alpha bytes and only sets its mask bit, the
      // leftmost pixel being the highest bit: x = 10 sets 0x20 in the second byte of the row.
      if (c == CLEAR) {
        mask[row * and_stride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        continue;
      }
      q[0] = static_cast<uint8_t>(c);
      q[1] = static_cast<uint8_t>(c >> 8);
      q[2] = static_cast<uint8_t>(c >> 16);
      q[3] = 255;
    }
  }
  return out;
}

namespace {

// Passed to libpng as both the output and the error pointer, so the callbacks can reach the result
// and keep the message. It has to outlive the write structure.
struct PngWrite {
  std::vector<uint8_t>* out;
  std::string error;
};

void png_append(png_structp png, png_bytep data, png_size_t length) {
  auto* w = static_cast<PngWrite*>(png_get_io_ptr(png));
  w->out->insert(w->out->end(), data, data + length);
}
void png_no_flush(png_structp) {}
// libpng does not allow an error handler to return. The message is copied before the jump, which
// lands at the setjmp in write_png.
void png_fail(png_structp png, png_const_charp message) {
  auto* w = static_cast<PngWrite*>(png_get_error_ptr(png));
  w->error = message != nullptr ? message : "libpng error";
  png_longjmp(png, 1);
}
// Warnings are dropped; without this handler libpng would print them to standard error.
void png_quiet(png_structp, png_const_charp) {}

// libpng reports a failure by a long jump back into the function that armed
// it, so that function holds nothing but pointers and numbers: the jump skips
// no destructor and finds no object half changed.
bool write_png(png_structp png, png_infop info, void* io, png_uint_32 width, png_uint_32 height, png_bytepp rows) {
  // The jump from png_fail comes back here with a nonzero value. The libpng calls that can fail
  // must stay below this line, or they would jump to a place that is not yet armed.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, io, png_append, png_no_flush);
  png_set_compression_level(png, 9);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

std::vector<uint8_t> png_bytes(const Picture& p, std::string& error) {
  std::vector<uint8_t> out;
  std::vector<uint8_t> rgba(static_cast<size_t>(p.width()) * p.height() * 4);
  for (int y = 0; y < p.height(); y++)
    for (int x = 0; x < p.width(); x++) {
      const Rgb c = p.at(x, y);
      uint8_t* q = &rgba[(static_cast<size_t>(y) * p.width() + x) * 4];
      const bool clear = c == CLEAR;
      q[0] = clear ? 0 : static_cast<uint8_t>(c >> 16);
      q[1] = clear ? 0 : static_cast<uint8_t>(c >> 8);
      q[2] = clear ? 0 : static_cast<uint8_t>(c);
      q[3] = clear ? 0 : 255;
    }
  std::vector<png_bytep> rows(static_cast<size_t>(p.height()));
  // libpng takes one pointer per row, top row first. They point into rgba, which therefore must
  // not be resized or freed before write_png returns.
  for (int y = 0; y < p.height(); y++) rows[y] = &rgba[static_cast<size_t>(y) * p.width() * 4];

  PngWrite w{&out, ""};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &w, png_fail, png_quiet);
  if (png == nullptr) {
    error = "libpng: no write structure";
    return {};
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    error = "libpng: no information structure";
    png_destroy_write_struct(&png, &info);
    return {};
  }
  const bool written = write_png(png, info, &w, static_cast<png_uint_32>(p.width()),
                                 static_cast<png_uint_32>(p.height()), rows.data());
  // Frees both structures after success and failure alike; the message is still at hand because w
  // belongs to this function.
  png_destroy_write_struct(&png, &info);
  // Bytes appended before the failure are discarded along with out.
  if (!written) {
    error = w.error.empty() ? "libpng error" : w.error;
    return {};
  }
  return out;
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    error = "cannot create " + path;
    return false;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Closing flushes buffered bytes and can itself fail, for instance on a full disk, so its result
  // counts too. It is tested first so that the file is closed even after a short write.
  if (std::fclose(f) != 0 || !ok) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace pic
