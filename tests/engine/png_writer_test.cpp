// The DIB-to-PNG writer: bitmaps of every supported layout read back through
// libpng pixel for pixel, the chunks the options give, the refusals with
// their result codes and texts, and files that are replaced only whole.
#include "engine/view/png_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/image_support.h"

namespace {

using namespace image_test;

// Each test runs a bitmap through real files in its own folder. The standard error text is kept
// because bmp_file_to_png returns 1 for every kind of refusal tested here; the precise result code
// appears just in the printed message.
class PngWriter : public EngineTest {
 protected:
  // Converts the bitmap through its file; the writer's result and what it
  // wrote to standard error.
  int convert_file(const Bmp& bmp, const std::string& png_name = "out.png") {
    // The input name is fixed and overwritten by each call, so a test can convert several bitmaps
    // in turn and still find a single in.bmp in the folder.
    write_file(dir_ / "in.bmp", bmp_bytes(bmp));
    // GoogleTest allows one capture of a stream at a time, so each start has to be paired with its
    // GetCapturedStderr before the next conversion begins.
    testing::internal::CaptureStderr();
    const int result = bmp_file_to_png((dir_ / "in.bmp").c_str(), (dir_ / png_name).c_str());
    err_ = testing::internal::GetCapturedStderr();
    return result;
  }
  // Uses EXPECT because an ASSERT cannot stand in a function that returns a value. A failed
  // conversion is reported with the writer's own message, and the read still follows.
  Png convert_and_read(const Bmp& bmp) {
    EXPECT_EQ(convert_file(bmp), 0) << err_;
    return read_png(dir_ / "out.png");
  }
  ScratchDir dir_;
  // Holds the text of the latest convert_file call; the next call replaces it.
  std::string err_;
};

// A 3 x 2 image of distinct colours, top row first.
const std::vector<uint32_t> kImage3x2 = {0xff0000, 0x00ff00, 0x0000ff, 0x102030, 0xfedcba, 0x808080};

// The height passed in is positive for both orders. A bitmap marks top-down rows by a negative
// height, so the sign and the order in which rows24 lays out the rows must change together.
Bmp bmp24(const std::vector<uint32_t>& image, int width, int height, bool bottom_up = true) {
  Bmp b;
  b.width = width;
  b.height = bottom_up ? height : -height;
  b.bits = 24;
  b.rows = rows24(image, width, height, bottom_up);
  return b;
}

// The expected image is listed top row first as 0xRRGGBB, whatever the order in the bitmap. A
// failed ASSERT leaves this helper alone and the calling test goes on.
void expect_pixels(const Png& png, const std::vector<uint32_t>& image, int width, int height) {
  ASSERT_TRUE(png.ok);
  ASSERT_EQ(png.width, static_cast<uint32_t>(width));
  ASSERT_EQ(png.height, static_cast<uint32_t>(height));
  // The size checks above keep the index inside the image: pixel (1, 1) of a 3 x 2 image is
  // image[1 * 3 + 1], the fifth entry.
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++)
      EXPECT_EQ(png.rgb(x, y), image[y * width + x]) << "pixel (" << x << ", " << y << ")";
}

TEST_F(PngWriter, TrueColourBitmapsReadBackPixelForPixelInEitherRowOrder) {
  for (bool bottom_up : {true, false}) {
    SCOPED_TRACE(bottom_up ? "bottom-up" : "top-down");
    const Png png = convert_and_read(bmp24(kImage3x2, 3, 2, bottom_up));
    EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_RGB);
    EXPECT_EQ(png.bit_depth, 8);
    expect_pixels(png, kImage3x2, 3, 2);
  }
}

// Compares colours and not palette indexes, so the writer may order its PLTE entries as it likes
// provided that the pixels are renumbered to match.
TEST_F(PngWriter, PaletteBitmapsKeepTheirColoursThroughAReorderedPalette) {
  // A 12-byte header: three-byte entries, 256 of them for 8 bits.
  Bmp os2;
  os2.header_size = 12;
  os2.width = 3;
  os2.height = 2;
  os2.bits = 8;
  // Blue equals the index, so all 256 entries differ and a pixel that lands on a wrong entry
  // cannot show the right colour by chance.
  for (int i = 0; i < 256; i++) {
    os2.palette.push_back(static_cast<uint8_t>(i));        // blue
    os2.palette.push_back(static_cast<uint8_t>(255 - i));  // green
    os2.palette.push_back(static_cast<uint8_t>(i / 2));    // red
  }
  // Bottom row (indexes 3, 4, 5) first, each row padded to 4 bytes.
  os2.rows = {3, 4, 5, 0, 0, 1, 200, 0};
  // The palette formula above packed as 0xRRGGBB. Index 200 gives red 100, green 55 and blue 200,
  // which is 0x6437c8.
  const auto colour = [](int i) { return static_cast<uint32_t>((i / 2) << 16 | (255 - i) << 8 | i); };
  Png png = convert_and_read(os2);
  EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_PALETTE);
  ASSERT_NE(png.chunk("PLTE"), nullptr);
  EXPECT_EQ(png.chunk("PLTE")->size(), 256u * 3);
  // The second stored row (0, 1, 200) is the top of the picture, so it comes first here. The
  // fourth byte of each stored row is padding and must not turn into a pixel.
  expect_pixels(png, {colour(0), colour(1), colour(200), colour(3), colour(4), colour(5)}, 3, 2);

  // Four-byte entries of a 40-byte header, at 1 and 4 bits.
  Bmp mono;
  mono.width = 10;
  mono.height = 1;
  mono.bits = 1;
  // Entries are blue, green, red and an unused byte, so entry 0 is 0x302010 and entry 1 is
  // 0xd0e0f0. Ten pixels take two bytes, highest bit first, and the row is padded to four; the six
  // bits left in the second byte are not pixels.
  mono.palette = {0x10, 0x20, 0x30, 0, 0xf0, 0xe0, 0xd0, 0};
  mono.rows = {0xa5, 0x80, 0, 0};  // 1010 0101 10
  png = convert_and_read(mono);
  EXPECT_EQ(png.bit_depth, 1);
  const uint32_t a = 0x302010, b = 0xd0e0f0;
  expect_pixels(png, {b, a, b, a, a, b, a, b, b, a}, 10, 1);

  Bmp nibbles;
  nibbles.width = 3;
  nibbles.height = 1;
  nibbles.bits = 4;
  // Three colours are declared where 4 bits could address 16. The PLTE chunk must follow the
  // declared count: 3 entries of 3 bytes are the 9 checked below, not 48.
  nibbles.colours_used = 3;
  nibbles.palette = {0, 0, 0xff, 0, 0, 0xff, 0, 0, 0xff, 0, 0, 0};
  // The high half of a byte is the left pixel, so 0x21 0x00 reads as indexes 2, 1, 0. With the
  // entries red, green and blue in that order, the picture runs blue, green, red.
  nibbles.rows = {0x21, 0x00, 0, 0};
  png = convert_and_read(nibbles);
  EXPECT_EQ(png.bit_depth, 4);
  ASSERT_NE(png.chunk("PLTE"), nullptr);
  EXPECT_EQ(png.chunk("PLTE")->size(), 9u);
  expect_pixels(png, {0x0000ff, 0x00ff00, 0xff0000}, 3, 1);
}

TEST_F(PngWriter, ThirtyTwoBitSourcesAreRgbOrWithTheAlphaFlagRgba) {
  Bmp b;
  b.width = 2;
  b.height = 1;
  b.bits = 32;
  b.rows = {0x30, 0x20, 0x10, 0x80, 0xff, 0xfe, 0xfd, 0x00};  // blue, green, red, alpha
  // Without the alpha flag the fourth byte of each pixel is dropped, even when it is not zero.
  Png png = convert_and_read(b);
  EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_RGB);
  expect_pixels(png, {0x102030, 0xfdfeff}, 2, 1);

  // The masks describe the same byte layout as the uncompressed form, so the same rows must give
  // the same pixels.
  b.compression = 3;
  b.masks = {0xff0000, 0xff00, 0xff};
  png = convert_and_read(b);
  expect_pixels(png, {0x102030, 0xfdfeff}, 2, 1);

  // With the alpha flag, through the one-call form.
  const std::vector<uint8_t> file = bmp_bytes(b);
  // The options record holds a bare pointer into this string, so the string has to outlive the
  // call.
  const std::string out = dir_ / "alpha.png";
  // Filled beforehand so that the check after the call proves that success writes an empty text
  // and does not merely leave the buffer alone.
  char text[100] = "unchanged";
  DibPngOptions o{};
  o.size = sizeof o;
  o.flags = DIBPNG_OPT_ALPHA;
  o.output_path = const_cast<char*>(out.c_str());
  // A DIB starts after the 14-byte file header, which also holds the offset of the rows. No field
  // set here replaces that offset, so the writer itself has to step over the three masks that
  // follow the 40-byte header.
  o.header = file.data() + 14;
  o.header_bytes = static_cast<int32_t>(file.size() - 14);
  o.error_text = text;
  ASSERT_EQ(dibpng_convert(&o), 0);
  EXPECT_STREQ(text, "");
  png = read_png(out);
  ASSERT_TRUE(png.ok);
  EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_RGB_ALPHA);
  EXPECT_EQ(png.rgb(0, 0), 0x102030u);
  EXPECT_EQ(png.alpha(0, 0), 0x80);
  // A fully transparent pixel keeps its colour: the alpha is stored beside the colour and not
  // multiplied into it.
  EXPECT_EQ(png.rgb(1, 0), 0xfdfeffu);
  EXPECT_EQ(png.alpha(1, 0), 0);
}

TEST_F(PngWriter, SixteenBitPixelsExpandTheirFieldsToEightBits) {
  struct Case {
    const char* name;
    uint32_t compression;
    std::vector<uint32_t> masks;
    // Both arrays are in picture order, top row first; the loop below stores the rows the other
    // way round.
    uint16_t pixel[4];
    uint32_t expected[4];
    uint8_t sbit_green;
  };
  // Fields must spread over the full 0 to 255 range, not just be shifted up. A 5-bit 31 becomes
  // 255 where a plain shift would give 248, and the 16 in each field of 0x4210 becomes 0x84 (128 +
  // 4). In 0x0841 a 6-bit green of 2 and a 5-bit red of 1 both become 8.
  const Case cases[] = {
      {"5-5-5 bit fields", 3, {0x7c00, 0x3e0, 0x1f}, {0x7fff, 0x001f, 0x4210, 0x0000}, {0xffffff, 0x0000ff, 0x848484, 0}, 5},
      {"plain 16 bits", 0, {}, {0x7c00, 0x03e0, 0x0421, 0x7fff}, {0xff0000, 0x00ff00, 0x080808, 0xffffff}, 5},
      {"5-6-5 bit fields", 3, {0xf800, 0x7e0, 0x1f}, {0xffff, 0x07e0, 0xf800, 0x0841}, {0xffffff, 0x00ff00, 0xff0000, 0x080808}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bmp b;
    b.width = 2;
    b.height = 2;
    b.bits = 16;
    // Compression 0 comes without masks, and 16-bit pixels then mean 5-5-5 with the top bit
    // unused.
    b.compression = c.compression;
    b.masks = c.masks;
    // Bottom row first: pixels 2, 3, then 0, 1.
    for (int i : {2, 3, 0, 1}) put16(b.rows, c.pixel[i]);
    const Png png = convert_and_read(b);
    EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_RGB);
    expect_pixels(png, {c.expected[0], c.expected[1], c.expected[2], c.expected[3]}, 2, 2);
    // The image is stored with 8 bits per channel, so sBIT is what records how many of them came
    // from the source. Green is the one field whose width differs between the layouts.
    const auto* sbit = png.chunk("sBIT");
    ASSERT_NE(sbit, nullptr);
    EXPECT_EQ(*sbit, (std::vector<uint8_t>{5, c.sbit_green, 5}));
  }
}

TEST_F(PngWriter, BitFieldsOfTheLargerHeadersAreReadFromTheHeader) {
  // A 124-byte header holds its masks; nothing follows it but the rows.
  Bmp b;
  b.header_size = 124;
  b.width = 2;
  b.height = 1;
  b.bits = 16;
  b.compression = 3;
  b.masks = {0xf800, 0x7e0, 0x1f};
  put16(b.rows, 0xf800);
  put16(b.rows, 0x001f);
  expect_pixels(convert_and_read(b), {0xff0000, 0x0000ff}, 2, 1);
}

TEST_F(PngWriter, GammaGivesSrgbOnlyAtTheSrgbValue) {
  struct Case {
    int on;
    double gamma;
    bool srgb;
    int gama;  // the stored value, -1 none
  };
  // The gAMA chunk stores the gamma times 100000, so 0.45455 becomes 45455 and 0.5 becomes 50000.
  // Switching gamma off drops both chunks, even at the sRGB value.
  const Case cases[] = {{1, 0.45455, true, 45455}, {1, 0.5, false, 50000}, {0, 0.45455, false, -1}};
  const std::vector<uint8_t> file = bmp_bytes(bmp24(kImage3x2, 3, 2));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gamma);
    PngConv* ctx = dibpng_create(1, DIBPNG_VERSION);
    ASSERT_NE(ctx, nullptr);
    // A new context already has gamma on at the sRGB value; these checks must come before
    // dibpng_set_gamma overwrites both fields.
    EXPECT_EQ(ctx->gamma_on, 1);
    EXPECT_DOUBLE_EQ(ctx->gamma, 0.45455);
    // A null row pointer with size 0 means that the rows follow the header in the same block, as
    // they do in a file.
    ASSERT_EQ(dibpng_set_input(ctx, file.data() + 14, static_cast<int>(file.size() - 14), nullptr, 0), 1);
    ASSERT_EQ(dibpng_set_output(ctx, (dir_ / "g.png").c_str()), 1);
    dibpng_set_gamma(ctx, c.on, c.gamma);
    // The message is read through the context, so both checks come before dibpng_free.
    EXPECT_EQ(dib_to_png(ctx), 0) << dibpng_error_text(ctx);
    EXPECT_STREQ(dibpng_error_text(ctx), "");
    dibpng_free(ctx);
    const Png png = read_png(dir_ / "g.png");
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.has("sRGB"), c.srgb);
    if (c.srgb) {
      EXPECT_EQ(*png.chunk("sRGB"), std::vector<uint8_t>{1});
    }
    // ASSERT, because the chunk pointer is dereferenced next and would be null if the chunk were
    // absent.
    ASSERT_EQ(png.has("gAMA"), c.gama >= 0);
    if (c.gama >= 0) {
      EXPECT_EQ(get32be(png.chunk("gAMA")->data()), static_cast<uint32_t>(c.gama));
    }
    EXPECT_FALSE(png.has("pHYs"));
    EXPECT_FALSE(png.has("tEXt"));
  }
}

TEST_F(PngWriter, ResolutionSoftwareTextAndInterlace) {
  Bmp b = bmp24(kImage3x2, 3, 2);
  // The two resolutions differ so that swapping x and y would show.
  b.x_ppm = 3780;
  b.y_ppm = 2835;
  const std::vector<uint8_t> file = bmp_bytes(b);
  PngConv* ctx = dibpng_create(1, DIBPNG_VERSION);
  ASSERT_NE(ctx, nullptr);
  dibpng_set_input(ctx, file.data() + 14, static_cast<int>(file.size() - 14), nullptr, 0);
  dibpng_set_output(ctx, (dir_ / "i.png").c_str());
  ASSERT_EQ(dibpng_set_software(ctx, "Vorel image export"), 1);
  dibpng_set_interlace(ctx, 1);
  ASSERT_EQ(dib_to_png(ctx), 0) << dibpng_error_text(ctx);
  dibpng_free(ctx);

  const Png png = read_png(dir_ / "i.png");
  EXPECT_EQ(png.interlace, 1);
  // Interlacing changes the order in which pixels are stored, so the decoded picture has to be the
  // same as without it.
  expect_pixels(png, kImage3x2, 3, 2);
  const auto* phys = png.chunk("pHYs");
  ASSERT_NE(phys, nullptr);
  EXPECT_EQ(get32be(phys->data()), 3780u);
  EXPECT_EQ(get32be(phys->data() + 4), 2835u);
  EXPECT_EQ((*phys)[8], 1);  // per metre
  const auto* text = png.chunk("tEXt");
  ASSERT_NE(text, nullptr);
  const std::string t(text->begin(), text->end());
  // The explicit length is needed because the keyword and the text are separated by a zero byte,
  // where the constructor would otherwise stop: 8 + 1 + 18 = 27.
  EXPECT_EQ(t, std::string("Software\0Vorel image export", 27));
  EXPECT_GT(png.index_of("tEXt"), png.index_of("IDAT"));  // after the image data

  // One resolution of zero: no pHYs.
  b.y_ppm = 0;
  EXPECT_FALSE(convert_and_read(b).has("pHYs"));
}

// A valid bitmap with one field changed.
Bmp changed(void (*change)(Bmp&)) {
  // The parameter is a plain function pointer, so the lambdas passed in cannot capture anything.
  // The rows stay those of the 24-bit image unless the change replaces them, but the header is
  // examined first in the cases that rely on this.
  Bmp b = bmp24(kImage3x2, 3, 2);
  change(b);
  return b;
}

// The number in brackets at the end of a message is the result code: 4 for an unsupported form, 5
// for an error raised by libpng, 6 for a malformed bitmap. A file that cannot be read at all gets
// a text without a code.
TEST_F(PngWriter, BadInputIsRefusedWithItsResultAndLeavesNoFile) {
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    std::string message;  // on standard error
  };
  // Rows of three 24-bit pixels take 9 bytes and are padded to 12, so a file short by one byte
  // lacks just padding and must still be refused.
  std::vector<uint8_t> truncated = bmp_bytes(bmp24(kImage3x2, 3, 2));
  truncated.resize(truncated.size() - 1);
  // Keeps the 14-byte file header and 30 of the 40 bytes of the bitmap header.
  std::vector<uint8_t> short_header = bmp_bytes(bmp24(kImage3x2, 3, 2));
  short_header.resize(14 + 30);
  std::vector<uint8_t> file_header = short_header;
  file_header.resize(14);
  // All 300 entries are really in the file, so it is not refused as cut short. It gets as far as
  // libpng, which rejects a palette of more than 256 entries.
  Bmp many_colours;
  many_colours.width = 2;
  many_colours.height = 1;
  many_colours.bits = 8;
  many_colours.colours_used = 300;
  many_colours.palette.assign(300 * 4, 0x40);
  many_colours.rows = {1, 2, 0, 0};
  const std::vector<Case> cases = {
      {"header size 20", bmp_bytes(changed([](Bmp& b) { b.header_size = 20; })),
       "Error: Unexpected BMP header size (20) (6)\n"},
      {"width 0", bmp_bytes(changed([](Bmp& b) { b.width = 0; })),
       "Error: Unreasonable image dimensions (0x2) (6)\n"},
      {"height 1000001", bmp_bytes(changed([](Bmp& b) { b.height = 1000001; })),
       "Error: Unreasonable image dimensions (3x1000001) (6)\n"},
      {"depth 2", bmp_bytes(changed([](Bmp& b) { b.bits = 2; })), "Error: Unsupported bit depth (2) (4)\n"},
      {"run-length with 24 bits", bmp_bytes(changed([](Bmp& b) { b.compression = 1; })),
       "Error: Invalid or unsupported image (4)\n"},
      {"bit fields with 24 bits", bmp_bytes(changed([](Bmp& b) { b.compression = 3; })),
       "Error: Invalid or unsupported image (4)\n"},
      {"run-length with 8 bits", bmp_bytes(changed([](Bmp& b) {
         // Run-length coding is a valid form at 8 bits, so this gets its own message, unlike the
         // same compression value at 24 bits.
         b.bits = 8;
         b.compression = 1;
       })),
       "Error: Run-length compressed bitmaps are not supported (4)\n"},
      {"compression 7", bmp_bytes(changed([](Bmp& b) { b.compression = 7; })),
       "Error: Unsupported compression scheme (4)\n"},
      {"unknown masks", bmp_bytes(changed([](Bmp& b) {
         // A 4-4-4 layout: well-formed masks, but not one of the layouts the writer knows.
         b.bits = 16;
         b.compression = 3;
         b.masks = {0xf00, 0xf0, 0xf};
       })),
       "Error: Invalid or unsupported image (4)\n"},
      {"truncated rows", truncated, "Error: Invalid BMP image (6)\n"},
      {"header cut short", short_header, "Error: Invalid BMP image (6)\n"},
      {"offset beyond the file", bmp_bytes(changed([](Bmp& b) { b.data_offset = 1000; })),
       "Error: Invalid BMP image (6)\n"},
      {"palette beyond the file", bmp_bytes(changed([](Bmp& b) {
         // 200 entries of 4 bytes would need 800 bytes, far more than the file holds. The rows are
         // cut to 8 bytes, the size of two padded rows of three 8-bit pixels.
         b.bits = 8;
         b.colours_used = 200;
         b.rows.resize(8);
       })),
       "Error: Invalid BMP image (6)\n"},
      {"only a file header", file_header, "Error: Invalid BMP image (6)\n"},
      {"300 palette colours", bmp_bytes(many_colours), "Error: [libpng] "},
      {"empty file", {}, "can't read BMP from file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(dir_ / "in.bmp", c.file);
    testing::internal::CaptureStderr();
    EXPECT_EQ(bmp_file_to_png((dir_ / "in.bmp").c_str(), (dir_ / "out.png").c_str()), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    // The wording after the prefix belongs to libpng and may vary with its release, so just the
    // prefix and the result code are compared.
    if (c.message == "Error: [libpng] ") {
      EXPECT_EQ(err.rfind(c.message, 0), 0u) << err;
      EXPECT_NE(err.find(" (5)\n"), std::string::npos) << err;
    } else {
      EXPECT_EQ(err, c.message);
    }
    // Checked after each case, so neither an output nor a temporary file may stay behind from a
    // refusal.
    EXPECT_EQ(dir_.files(), std::vector<std::string>{"in.bmp"});
  }

  // A file that is not there, and an output folder that is not there.
  testing::internal::CaptureStderr();
  EXPECT_EQ(bmp_file_to_png((dir_ / "none.bmp").c_str(), (dir_ / "out.png").c_str()), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "can't read BMP from file\n");
  EXPECT_EQ(convert_file(bmp24(kImage3x2, 3, 2), "no/such/folder.png"), 1);
  EXPECT_EQ(err_, "Error: Unable to write file (9)\n");
}

TEST_F(PngWriter, AFailedConversionLeavesTheImageThatWasThere) {
  const std::vector<uint8_t> old_image = {'o', 'l', 'd'};
  write_file(dir_ / "out.png", old_image);
  // A file of the user's under a name a temporary file might take.
  const std::vector<uint8_t> users = {'m', 'i', 'n', 'e'};
  // The writer must pick a temporary name that is not taken: this file has to be unchanged at the
  // end, after two failures and a success.
  write_file(dir_ / "out.png.tmp", users);
  // A libpng error after the output was opened.
  Bmp bad;
  bad.width = 1;
  bad.height = 1;
  bad.bits = 8;
  bad.colours_used = 300;
  bad.palette.assign(300 * 4, 0);
  bad.rows = {0, 0, 0, 0};
  EXPECT_EQ(convert_file(bad), 1);
  EXPECT_EQ(read_file(dir_ / "out.png"), old_image);

  // The disk fills while the image is written.
  std::vector<uint32_t> big(64 * 64);
  // The multiplication scatters the colours so that they compress badly and the PNG needs far more
  // than the 100 bytes allowed below. The mask keeps 24 bits for comparing with the pixels read
  // back.
  for (size_t i = 0; i < big.size(); i++) big[i] = static_cast<uint32_t>(i * 2654435761u) & 0xffffff;
  // Written before the budget is set, so that the limit strikes the output and not the test's own
  // input.
  write_file(dir_ / "in.bmp", bmp_bytes(bmp24(big, 64, 64)));
  platform::set_write_budget(100);
  testing::internal::CaptureStderr();
  EXPECT_EQ(bmp_file_to_png((dir_ / "in.bmp").c_str(), (dir_ / "out.png").c_str()), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Unable to write file (9)\n");
  // Lifts the limit again; left in place, it would make the good conversion below fail.
  platform::set_write_budget(-1);
  EXPECT_EQ(read_file(dir_ / "out.png"), old_image);
  // The three are in.bmp, out.png and out.png.tmp, so the failed attempts left no temporary file.
  EXPECT_EQ(dir_.files().size(), 3u);

  // A good conversion replaces it.
  EXPECT_EQ(convert_file(bmp24(big, 64, 64)), 0);
  expect_pixels(read_png(dir_ / "out.png"), big, 64, 64);
  EXPECT_EQ(dir_.files().size(), 3u);
  EXPECT_EQ(read_file(dir_ / "out.png.tmp"), users);
}

TEST_F(PngWriter, SizesOfTheLargestImagesAreComputedWithoutWrapping) {
  // 1,000,000 x 1,000,000 pixels of 32 bits: 4,000,000-byte rows, which a
  // 32-bit product of rows and height would wrap.
  std::vector<uint8_t> info(40, 0);
  // Bitmap header fields are little-endian: the lowest byte goes first. The offsets used are 0 for
  // the header size, 4 for the width, 8 for the height, 12 for the planes and 14 for the bits per
  // pixel.
  const auto set32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) info[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  set32(0, 40);
  set32(4, 1000000);
  set32(8, 1000000);
  info[12] = 1;
  info[14] = 32;
  const std::vector<uint8_t> bits(4096, 0);
  PngConv* ctx = dibpng_create(1, DIBPNG_VERSION);
  ASSERT_NE(ctx, nullptr);
  dibpng_set_output(ctx, (dir_ / "big.png").c_str());
  dibpng_set_input(ctx, info.data(), 40, bits.data(), static_cast<int>(bits.size()));
  // One million is still an accepted dimension, so the refusal comes from comparing the
  // 4,000,000,000,000 bytes needed with the 4096 given, not from the check on dimensions.
  EXPECT_EQ(dib_to_png(ctx), DIBPNG_BAD_BMP);
  EXPECT_STREQ(dibpng_error_text(ctx), "Invalid BMP image");
  // With sizes unknown, the expansion buffer of 3,000,000,000,000 bytes is
  // refused before anything is read.
  info[14] = 16;
  // A size of 0 means unknown, so the comparison that refused the first attempt cannot apply.
  // 16-bit pixels need a buffer of 3 bytes each, and that allocation is what has to stop the
  // conversion.
  dibpng_set_input(ctx, info.data(), 0, bits.data(), 0);
  EXPECT_EQ(dib_to_png(ctx), DIBPNG_NO_MEMORY);
  EXPECT_STREQ(dibpng_error_text(ctx), "Unable to allocate memory");
  dibpng_free(ctx);
  EXPECT_TRUE(dir_.files().empty());
}

TEST_F(PngWriter, ContextsAndTheOneCallForm) {
  EXPECT_EQ(dibpng_create(3, DIBPNG_VERSION), nullptr);
  // Direction 2 yields a context that can be made and freed, but it does not accept a DIB as
  // input.
  PngConv* reverse = dibpng_create(2, DIBPNG_VERSION);
  ASSERT_NE(reverse, nullptr);
  EXPECT_EQ(dibpng_set_input(reverse, "x", 1, nullptr, 0), 0);
  EXPECT_EQ(dibpng_free(reverse), 1);
  EXPECT_EQ(dibpng_free(nullptr), 0);
  EXPECT_STREQ(dibpng_version_string(), "3.0.1");
  // The number packs the version as major * 10000 + minor * 100 + patch: 3.0.1 gives 30001.
  EXPECT_EQ(dibpng_version(), 30001);

  PngConv* ctx = dibpng_create(1, DIBPNG_VERSION);
  ASSERT_NE(ctx, nullptr);
  dibpng_set_mode(ctx, 7);
  EXPECT_EQ(dibpng_get_mode(ctx), 7);
  dibpng_set_reserved(ctx, 1, 2, 3);
  EXPECT_EQ(ctx->reserved[2], 3);
  // Both paths are missing here and the output is reported first. The context stays usable after a
  // refusal, so setting the output brings up the next complaint.
  EXPECT_EQ(dib_to_png(ctx), DIBPNG_UNKNOWN);
  EXPECT_STREQ(dibpng_error_text(ctx), "Output filename not set");
  dibpng_set_output(ctx, (dir_ / "x.png").c_str());
  EXPECT_EQ(dib_to_png(ctx), DIBPNG_UNKNOWN);
  EXPECT_STREQ(dibpng_error_text(ctx), "Input DIB not set");
  dibpng_free(ctx);

  // The record must be ours; the size of the 32-bit one is refused.
  const std::vector<uint8_t> file = bmp_bytes(bmp24(kImage3x2, 3, 2));
  const std::string out = dir_ / "one.png";
  char text[100];
  DibPngOptions o{};
  o.size = 36;
  o.flags = DIBPNG_OPT_NO_GAMMA | DIBPNG_OPT_INTERLACE;
  o.output_path = const_cast<char*>(out.c_str());
  o.header = file.data() + 14;
  o.header_bytes = 40;  // the header alone: the rows do not fit
  o.software = "one call";
  o.error_text = text;
  EXPECT_EQ(dibpng_convert(&o), DIBPNG_LIBRARY_VERSION);
  // The same record is used again with just its size corrected, so the earlier refusal was due to
  // the size alone.
  o.size = sizeof o;
  EXPECT_EQ(dibpng_convert(&o), DIBPNG_BAD_BMP);
  EXPECT_STREQ(text, "Invalid BMP image");
  o.header_bytes = 0;  // unknown: the rows follow the header
  EXPECT_EQ(dibpng_convert(&o), 0);
  const Png png = read_png(out);
  expect_pixels(png, kImage3x2, 3, 2);
  EXPECT_EQ(png.interlace, 1);
  EXPECT_FALSE(png.has("gAMA"));
  EXPECT_TRUE(png.has("tEXt"));
}

TEST_F(PngWriter, ReadWholeFileGivesEveryByteOrOne) {
  const std::vector<uint8_t> bytes = {1, 2, 3, 0, 255};
  write_file(dir_ / "f", bytes);
  uint8_t* data = nullptr;
  size_t size = 0;
  ASSERT_EQ(read_whole_file((dir_ / "f").c_str(), &data, &size), 0);
  EXPECT_EQ(std::vector<uint8_t>(data, data + size), bytes);
  // The buffer passes to the caller and is released with free, not delete.
  std::free(data);
  write_file(dir_ / "empty", {});
  EXPECT_EQ(read_whole_file((dir_ / "empty").c_str(), &data, &size), 1);
  EXPECT_EQ(read_whole_file((dir_ / "none").c_str(), &data, &size), 1);
  EXPECT_EQ(read_whole_file(dir_.path().c_str(), &data, &size), 1);  // a folder
  // The pointer still held the freed address after the first read, so null here shows that a
  // failed read clears it and a caller cannot free it twice.
  EXPECT_EQ(data, nullptr);
}

}  // namespace
