// The BMP-to-JPEG converter: bitmaps read back through libjpeg within JPEG's
// tolerance, the density, and refused input that ends the conversion (not
// the program) without leaving a file.
#include "engine/view/jpeg_writer.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// clang-format off
#include <jpeglib.h>
// clang-format on

#include "platform/files.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/image_support.h"

namespace {

using namespace image_test;

// ---- Reading a JPEG back ------------------------------------------------------

struct JumpErrors {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

void jump_on_error(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JumpErrors*>(cinfo->err)->jump, 1); }

// The decoder's state, outside the frame that sets the jump point.
struct Decode {
  jpeg_decompress_struct cinfo;
  JumpErrors errors;
  FILE* in;
  unsigned char* pixels;
  bool ok;
};

__attribute__((noinline)) void decode(Decode* d, const char* path) {
  d->cinfo.err = jpeg_std_error(&d->errors.pub);
  d->errors.pub.error_exit = jump_on_error;
  if (setjmp(d->errors.jump) != 0) return;
  jpeg_create_decompress(&d->cinfo);
  d->in = std::fopen(path, "rb");
  if (d->in == nullptr) return;
  jpeg_stdio_src(&d->cinfo, d->in);
  jpeg_read_header(&d->cinfo, TRUE);
  d->cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&d->cinfo);
  const size_t row = static_cast<size_t>(d->cinfo.output_width) * 3;
  d->pixels = static_cast<unsigned char*>(std::malloc(row * d->cinfo.output_height));
  while (d->cinfo.output_scanline < d->cinfo.output_height) {
    JSAMPROW r = d->pixels + row * d->cinfo.output_scanline;
    jpeg_read_scanlines(&d->cinfo, &r, 1);
  }
  jpeg_finish_decompress(&d->cinfo);
  d->ok = true;
}

struct Jpeg {
  bool ok = false;
  int width = 0, height = 0;
  int density_unit = -1, x_density = 0, y_density = 0;
  std::vector<uint8_t> pixels;  // R, G, B, rows top-down

  uint32_t rgb(int x, int y) const {
    const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 3];
    return static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
  }
};

Jpeg read_jpeg(const std::string& path) {
  auto* d = static_cast<Decode*>(std::calloc(1, sizeof(Decode)));
  decode(d, path.c_str());
  Jpeg j;
  if (d->ok) {
    j.ok = true;
    j.width = static_cast<int>(d->cinfo.output_width);
    j.height = static_cast<int>(d->cinfo.output_height);
    j.density_unit = d->cinfo.density_unit;
    j.x_density = d->cinfo.X_density;
    j.y_density = d->cinfo.Y_density;
    j.pixels.assign(d->pixels, d->pixels + static_cast<size_t>(j.width) * j.height * 3);
  }
  jpeg_destroy_decompress(&d->cinfo);
  if (d->in != nullptr) std::fclose(d->in);
  std::free(d->pixels);
  std::free(d);
  return j;
}

// Each channel within the tolerance of a JPEG at high quality.
bool near(uint32_t a, uint32_t b, int tolerance = 8) {
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff)) > tolerance)
      return false;
  return true;
}

// ---- Tests ---------------------------------------------------------------------------

class JpegWriter : public EngineTest {
 protected:
  int convert(const std::vector<uint8_t>& bmp, int quality = 100, const std::string& out = "out.jpg") {
    write_file(dir_ / "in.bmp", bmp);
    testing::internal::CaptureStderr();
    const int result = bmp_file_to_jpeg((dir_ / "in.bmp").c_str(), (dir_ / out).c_str(), quality);
    err_ = testing::internal::GetCapturedStderr();
    return result;
  }
  ScratchDir dir_;
  std::string err_;
};

// Grey levels: the colour difference is the same everywhere, so that the
// chroma subsampling of a 3 x 2 image does not blur it.
const std::vector<uint32_t> kGreys = {0x000000, 0x404040, 0x808080, 0xc0c0c0, 0xffffff, 0x202020};

TEST_F(JpegWriter, TrueColourBitmapsGiveTheirPixelsTopRowFirst) {
  Bmp b;
  b.width = 3;
  b.height = 2;
  b.rows = rows24(kGreys, 3, 2);
  ASSERT_EQ(convert(bmp_bytes(b)), 0) << err_;
  Jpeg j = read_jpeg(dir_ / "out.jpg");
  ASSERT_TRUE(j.ok);
  EXPECT_EQ(j.width, 3);
  EXPECT_EQ(j.height, 2);
  for (int i = 0; i < 6; i++) EXPECT_TRUE(near(j.rgb(i % 3, i / 3), kGreys[i])) << i << ": " << std::hex << j.rgb(i % 3, i / 3);

  // One colour all over: red, green and blue are not swapped.
  b.rows = rows24(std::vector<uint32_t>(6, 0x3070c0), 3, 2);
  ASSERT_EQ(convert(bmp_bytes(b)), 0) << err_;
  j = read_jpeg(dir_ / "out.jpg");
  for (int i = 0; i < 6; i++) EXPECT_TRUE(near(j.rgb(i % 3, i / 3), 0x3070c0)) << std::hex << j.rgb(i % 3, i / 3);

  // The OS/2 header.
  b.header_size = 12;
  b.rows = rows24(kGreys, 3, 2);
  ASSERT_EQ(convert(bmp_bytes(b)), 0) << err_;
  j = read_jpeg(dir_ / "out.jpg");
  ASSERT_TRUE(j.ok);
  EXPECT_TRUE(near(j.rgb(2, 1), 0x202020));
  EXPECT_EQ(dir_.files().size(), 2u);  // no temporary file stays
}

TEST_F(JpegWriter, ColourMappedBitmapsLookTheirIndexesUp) {
  for (uint32_t header : {40u, 64u, 12u}) {
    SCOPED_TRACE(header);
    Bmp b;
    b.header_size = header;
    b.width = 2;
    b.height = 2;
    b.bits = 8;
    const int entry = header == 12 ? 3 : 4;
    const int colours = header == 40 ? 3 : 256;  // 3 used, or all 256
    if (header == 40) b.colours_used = 3;
    b.palette.assign(static_cast<size_t>(colours * entry), 0);
    const uint8_t levels[3] = {0x10, 0x90, 0xf0};
    for (int i = 0; i < 3; i++)
      for (int c = 0; c < 3; c++) b.palette[static_cast<size_t>(i * entry + c)] = levels[i];
    b.rows = {2, 1, 0, 0, 0, 2, 0, 0};  // bottom row: 2 1; top row: 0 2
    ASSERT_EQ(convert(bmp_bytes(b)), 0) << err_;
    const Jpeg j = read_jpeg(dir_ / "out.jpg");
    ASSERT_TRUE(j.ok);
    EXPECT_TRUE(near(j.rgb(0, 0), 0x101010));
    EXPECT_TRUE(near(j.rgb(1, 0), 0xf0f0f0));
    EXPECT_TRUE(near(j.rgb(0, 1), 0xf0f0f0));
    EXPECT_TRUE(near(j.rgb(1, 1), 0x909090));
  }
}

TEST_F(JpegWriter, PixelsPerMetreBecomeDotsPerCentimetre) {
  Bmp b;
  b.width = 3;
  b.height = 2;
  b.rows = rows24(kGreys, 3, 2);
  b.x_ppm = 3780;
  b.y_ppm = 2835;
  ASSERT_EQ(convert(bmp_bytes(b)), 0) << err_;
  Jpeg j = read_jpeg(dir_ / "out.jpg");
  EXPECT_EQ(j.density_unit, 2);
  EXPECT_EQ(j.x_density, 37);
  EXPECT_EQ(j.y_density, 28);
  // Without a vertical resolution the library's default stays.
  b.y_ppm = 0;
  ASSERT_EQ(convert(bmp_bytes(b)), 0) << err_;
  j = read_jpeg(dir_ / "out.jpg");
  EXPECT_EQ(j.density_unit, 0);
  EXPECT_EQ(j.x_density, 1);
}

TEST_F(JpegWriter, RefusedInputEndsTheConversionAndLeavesNoFile) {
  Bmp good;
  good.width = 3;
  good.height = 2;
  good.rows = rows24(kGreys, 3, 2);
  struct Case {
    const char* name;
    void (*change)(Bmp&);
    const char* message;
  };
  const Case cases[] = {
      {"header of 108 bytes", [](Bmp& b) { b.header_size = 108; }, "bad header length"},
      {"two planes", [](Bmp& b) { b.planes = 2; }, "plane count"},
      {"16 bits", [](Bmp& b) { b.bits = 16; }, "only 8-bit"},
      {"compressed", [](Bmp& b) { b.compression = 1; }, "compressed images"},
      {"300 colours",
       [](Bmp& b) {
         b.bits = 8;
         b.colours_used = 300;
       },
       "bad colour map"},
      {"offset inside the colour map",
       [](Bmp& b) {
         b.bits = 8;
         b.colours_used = 2;
         b.palette.assign(8, 0);
         b.data_offset = 14 + 40 + 4;
       },
       "data offset"},
      {"rows cut short", [](Bmp& b) { b.rows.resize(20); }, "Premature end"},
      {"width 0", [](Bmp& b) { b.width = 0; }, "dimensions"},
      {"top-down rows", [](Bmp& b) { b.height = -2; }, "dimensions"},
  };
  const std::vector<uint8_t> old_image = {'o', 'l', 'd'};
  write_file(dir_ / "out.jpg", old_image);
  // A file of the user's under a name a temporary file might take.
  const std::vector<uint8_t> users = {'m', 'i', 'n', 'e'};
  write_file(dir_ / "out.jpg.tmp", users);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bmp b = good;
    c.change(b);
    EXPECT_EQ(convert(bmp_bytes(b)), -1);
    EXPECT_NE(err_.find(c.message), std::string::npos) << err_;
    EXPECT_EQ(read_file(dir_ / "out.jpg"), old_image);
    EXPECT_EQ(dir_.files().size(), 3u);
  }
  // Not a bitmap, an empty file, a missing file, a missing folder.
  std::vector<uint8_t> not_bmp = bmp_bytes(good);
  not_bmp[0] = 'P';
  EXPECT_EQ(convert(not_bmp), -1);
  EXPECT_NE(err_.find("Not a BMP file"), std::string::npos) << err_;
  EXPECT_EQ(convert({}), -1);
  EXPECT_NE(err_.find("Premature end"), std::string::npos) << err_;
  EXPECT_EQ(bmp_file_to_jpeg((dir_ / "none.bmp").c_str(), (dir_ / "out.jpg").c_str(), 90), -1);
  EXPECT_EQ(convert(bmp_bytes(good), 90, "no/folder.jpg"), -1);
  EXPECT_EQ(read_file(dir_ / "out.jpg"), old_image);

  // A write that fails as on a full disk leaves the old file too.
  platform::set_write_budget(10);
  EXPECT_EQ(convert(bmp_bytes(good)), -1);
  platform::set_write_budget(-1);
  EXPECT_EQ(read_file(dir_ / "out.jpg"), old_image);
  EXPECT_EQ(dir_.files().size(), 3u);
  EXPECT_EQ(read_file(dir_ / "out.jpg.tmp"), users);

  // After all that a good conversion goes through.
  EXPECT_EQ(convert(bmp_bytes(good)), 0) << err_;
  EXPECT_TRUE(read_jpeg(dir_ / "out.jpg").ok);
  EXPECT_EQ(read_file(dir_ / "out.jpg.tmp"), users);
}

}  // namespace
