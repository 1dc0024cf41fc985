#include "engine/view/png_writer.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csetjmp>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/model/le_bytes.h"
#include "platform/files.h"

namespace {

constexpr const char* kVersionString = "3.0.1";

// The generic text of each result, used when no specific message was set.
constexpr const char* kResultText[] = {
    "",
    "Unknown error",
    "Incompatible library version",
    "Unable to allocate memory",
    "Invalid or unsupported image",
    "libpng reported an error",
    "Invalid BMP image",
    "Invalid PNG image",
    "Unable to read file",
    "Unable to write file",
};

// Rows held by the source, by how their pixels are laid out.
enum Layout { LAYOUT_DIRECT, LAYOUT_555, LAYOUT_565, LAYOUT_888 };

// libpng refuses a palette of more entries than this, so no more are read.
constexpr int kPaletteLimit = PNG_MAX_PALETTE_LENGTH + 1;
// Info headers of this size and more hold the bit masks themselves.
constexpr uint32_t kHeaderWithMasks = 52;
// The largest expansion buffer the writer asks for (16 GiB).
constexpr uint64_t kMaxBuffer = uint64_t{1} << 34;

// Sets the context's error text; returns the result.
__attribute__((format(printf, 3, 4))) int fail(PngConv* ctx, int result, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(ctx->error_text, DIBPNG_MESSAGE_MAX + 1, fmt, args);
  va_end(args);
  return result;
}

char* copy_text(const char* text) {
  if (text == nullptr) return nullptr;
  const size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(n));
  if (copy != nullptr) std::memcpy(copy, text, n);
  return copy;
}

// What the checks found out about the bitmap.
struct DibLayout {
  int32_t width;
  int32_t height;  // rows, always positive
  bool top_down;
  int bits;
  bool alpha;
  int layout;
  int32_t x_ppm, y_ppm;
  int palette_count;  // entries passed to libpng (at most kPaletteLimit)
  int palette_entry;  // 3 or 4 bytes
  const uint8_t* palette;
  uint64_t row_bytes;
  const uint8_t* rows;
};

// The error pointer handed to libpng: where to jump back to, and the text to fill.
struct ErrorTarget {
  std::jmp_buf jump;
  char* text;
};

// One run of libpng. It lives in the frame of dib_to_png, outside the frame
// that sets the jump point: what the run changes survives the jump back, and
// the clean-up releases it on every path.
struct PngRun {
  ErrorTarget target;
  png_structp png;
  png_infop info;
  png_bytep* row_pointers;
  uint8_t* expanded;
  platform::ReplacementFile* out;
  const char* output_path;
  int result;
};

void write_to_file(png_structp png, png_bytep data, size_t length) {
  // A failed write is remembered by the file: the conversion goes on, and
  // the file is not put in place at the end.
  static_cast<platform::ReplacementFile*>(png_get_io_ptr(png))->write(data, length);
}

void flush_file(png_structp) {}

// The temporary file beside the output, of a new name of its own: no file of
// the user's is emptied or removed on its way. Its own frame: the strings it
// makes are gone before libpng is called again.
__attribute__((noinline)) bool open_output(PngRun* run) { return run->out->open(run->output_path); }

// Expands 16-bit and 32-bit pixels to blue, green, red triples.
void expand_row(const uint8_t* src, uint8_t* dst, int width, int layout) {
  for (int x = 0; x < width; x++, dst += 3) {
    if (layout == LAYOUT_888) {
      const uint8_t* p = src + 4 * x;
      dst[0] = p[0];
      dst[1] = p[1];
      dst[2] = p[2];
      continue;
    }
    const unsigned v = le::get16(src + 2 * x);
    const unsigned b5 = v & 0x1f;
    dst[0] = static_cast<uint8_t>(b5 << 3 | b5 >> 2);
    if (layout == LAYOUT_555) {
      const unsigned g5 = (v >> 5) & 0x1f, r5 = (v >> 10) & 0x1f;
      dst[1] = static_cast<uint8_t>(g5 << 3 | g5 >> 2);
      dst[2] = static_cast<uint8_t>(r5 << 3 | r5 >> 2);
    } else {
      const unsigned g6 = (v >> 5) & 0x3f, r5 = (v >> 11) & 0x1f;
      dst[1] = static_cast<uint8_t>(g6 << 2 | g6 >> 4);
      dst[2] = static_cast<uint8_t>(r5 << 3 | r5 >> 2);
    }
  }
}

// The writing itself, from the libpng structures on. Any libpng error jumps
// from here back to write_png.
void write_png_body(const PngConv* ctx, const DibLayout* d, PngRun* run) {
  if (!open_output(run)) {
    run->result = DIBPNG_WRITE;
    return;
  }
  png_structp png = run->png;
  png_infop info = run->info;
  png_set_write_fn(png, run->out, write_to_file, flush_file);

  const int colour_type = d->alpha ? PNG_COLOR_TYPE_RGB_ALPHA
                          : d->bits <= 8 ? PNG_COLOR_TYPE_PALETTE
                                         : PNG_COLOR_TYPE_RGB;
  png_set_IHDR(png, info, static_cast<png_uint_32>(d->width), static_cast<png_uint_32>(d->height),
               std::min(d->bits, 8), colour_type, ctx->interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (ctx->gamma_on) {
    if (ctx->gamma > 0.454539 && ctx->gamma < 0.454551) png_set_sRGB(png, info, PNG_sRGB_INTENT_RELATIVE);
    png_set_gAMA(png, info, ctx->gamma);
  }
  if (d->layout == LAYOUT_555 || d->layout == LAYOUT_565) {
    png_color_8 sig{};
    sig.red = 5;
    sig.green = d->layout == LAYOUT_565 ? 6 : 5;
    sig.blue = 5;
    png_set_sBIT(png, info, &sig);
  }
  if (d->x_ppm != 0 && d->y_ppm != 0)
    png_set_pHYs(png, info, static_cast<png_uint_32>(d->x_ppm), static_cast<png_uint_32>(d->y_ppm),
                 PNG_RESOLUTION_METER);
  if (d->palette_count > 0) {
    png_color palette[kPaletteLimit];
    for (int i = 0; i < d->palette_count; i++) {
      const uint8_t* e = d->palette + static_cast<size_t>(i) * d->palette_entry;
      palette[i].red = e[2];
      palette[i].green = e[1];
      palette[i].blue = e[0];
    }
    png_set_PLTE(png, info, palette, d->palette_count);
  }
  png_write_info(png, info);
  if (d->bits > 8) png_set_bgr(png);

  const size_t height = static_cast<size_t>(d->height);
  run->row_pointers = static_cast<png_bytep*>(std::malloc(height * sizeof(png_bytep)));
  if (run->row_pointers == nullptr) {
    run->result = DIBPNG_NO_MEMORY;
    return;
  }
  const bool expand = d->bits == 16 || (d->bits == 32 && !d->alpha);
  const size_t out_row = static_cast<size_t>(d->width) * 3;
  if (expand) {
    if (static_cast<uint64_t>(out_row) * height > kMaxBuffer ||
        (run->expanded = static_cast<uint8_t*>(std::malloc(out_row * height))) == nullptr) {
      run->result = DIBPNG_NO_MEMORY;
      return;
    }
  }
  for (size_t i = 0; i < height; i++) {
    const size_t source_row = d->top_down ? i : height - 1 - i;
    const uint8_t* src = d->rows + source_row * d->row_bytes;
    if (expand) {
      uint8_t* dst = run->expanded + i * out_row;
      expand_row(src, dst, d->width, d->layout);
      run->row_pointers[i] = dst;
    } else {
      // libpng copies each row before it transforms it: the source is only read.
      run->row_pointers[i] = const_cast<uint8_t*>(src);
    }
  }
  png_write_image(png, run->row_pointers);
  if (ctx->software != nullptr) {
    png_text text{};
    text.compression = PNG_TEXT_COMPRESSION_NONE;
    text.key = const_cast<char*>("Software");
    text.text = ctx->software;
    text.text_length = std::strlen(ctx->software);
    png_set_text(png, info, &text, 1);
  }
  png_write_end(png, info);
  run->result = DIBPNG_OK;
}

// Sets the jump point for the libpng callbacks. The frame holds nothing but
// its arguments; all state is in *run.
__attribute__((noinline)) void write_png(const PngConv* ctx, const DibLayout* d, PngRun* run) {
  run->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &run->target, dibpng_error_fn, dibpng_warning_fn);
  if (run->png == nullptr) {
    run->result = DIBPNG_NO_MEMORY;
    return;
  }
  run->info = png_create_info_struct(run->png);
  if (run->info == nullptr) {
    run->result = DIBPNG_NO_MEMORY;
    return;
  }
  if (setjmp(run->target.jump) != 0) {
    run->result = DIBPNG_LIBPNG;
    return;
  }
  write_png_body(ctx, d, run);
}

// Steps 2-7: reads and checks the bitmap's description; 0 with *d filled,
// else a result code with the context's text set where there is a message.
int read_layout(PngConv* ctx, DibLayout* d) {
  const uint8_t* h = static_cast<const uint8_t*>(ctx->header);
  const int64_t available = ctx->header_bytes;
  const bool known = available != 0;
  const auto fits = [&](uint64_t n) { return !known || (available > 0 && n <= static_cast<uint64_t>(available)); };

  if (!fits(4)) return DIBPNG_BAD_BMP;
  const uint32_t s = le::get32(h);
  if (s < 40 && s != 12) return fail(ctx, DIBPNG_BAD_BMP, "Unexpected BMP header size (%d)", static_cast<int>(s));
  if (!fits(s)) return DIBPNG_BAD_BMP;

  int32_t width, height;
  uint32_t compression = 0, colours_used = 0;
  d->x_ppm = d->y_ppm = 0;
  if (s == 12) {
    width = le::get16(h + 4);
    height = le::get16(h + 6);
    d->bits = le::get16(h + 10);
  } else {
    width = le::get_i32(h + 4);
    height = le::get_i32(h + 8);
    d->bits = le::get16(h + 14);
    compression = le::get32(h + 16);
    d->x_ppm = le::get_i32(h + 24);
    d->y_ppm = le::get_i32(h + 28);
    colours_used = le::get32(h + 32);
  }
  const int64_t rows = height < 0 ? -static_cast<int64_t>(height) : height;
  if (width < 1 || width > DIBPNG_MAX_DIMENSION || rows < 1 || rows > DIBPNG_MAX_DIMENSION)
    return fail(ctx, DIBPNG_BAD_BMP, "Unreasonable image dimensions (%dx%d)", width, height);
  d->width = width;
  d->height = static_cast<int32_t>(rows);
  d->top_down = height < 0;
  d->alpha = d->bits == 32 && ctx->alpha;

  const int bits = d->bits;
  switch (compression) {
    case 0:
      if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return fail(ctx, DIBPNG_UNSUPPORTED, "Unsupported bit depth (%d)", bits);
      break;
    case 1:
    case 2:
      if (bits != (compression == 1 ? 8 : 4)) return DIBPNG_UNSUPPORTED;
      // There is no decoder for run-length rows.
      return fail(ctx, DIBPNG_UNSUPPORTED, "Run-length compressed bitmaps are not supported");
    case 3:
      if (bits != 16 && bits != 32) return DIBPNG_UNSUPPORTED;
      break;
    default:
      return fail(ctx, DIBPNG_UNSUPPORTED, "Unsupported compression scheme");
  }

  d->row_bytes = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
  const uint64_t palette_colours = colours_used != 0 ? colours_used : bits < 16 ? (1u << bits) : 0;
  // The masks of a bit-field bitmap follow a plain 40-byte header; the larger
  // headers hold them at offset 40.
  const uint64_t masks_after = compression == 3 && s < kHeaderWithMasks ? 12 : 0;
  const uint8_t* masks = compression == 3 ? (s < kHeaderWithMasks ? h + s : h + 40) : nullptr;
  d->palette_entry = s == 12 ? 3 : 4;
  d->palette = h + s + masks_after;
  d->palette_count = static_cast<int>(std::min<uint64_t>(palette_colours, kPaletteLimit));
  const uint64_t before_rows = s + masks_after + palette_colours * d->palette_entry;
  const uint64_t image_bytes = d->row_bytes * static_cast<uint64_t>(rows);
  if (!fits(before_rows)) return DIBPNG_BAD_BMP;
  if (ctx->bits == nullptr) {
    if (!fits(before_rows + image_bytes)) return DIBPNG_BAD_BMP;
    d->rows = h + before_rows;
  } else {
    if (ctx->bits_bytes != 0 && (ctx->bits_bytes < 0 || image_bytes > static_cast<uint64_t>(ctx->bits_bytes)))
      return DIBPNG_BAD_BMP;
    d->rows = static_cast<const uint8_t*>(ctx->bits);
  }

  d->layout = LAYOUT_DIRECT;
  if (compression == 3) {
    const uint32_t r = le::get32(masks), g = le::get32(masks + 4), b = le::get32(masks + 8);
    if (bits == 16 && r == 0x7c00 && g == 0x3e0 && b == 0x1f)
      d->layout = LAYOUT_555;
    else if (bits == 16 && r == 0xf800 && g == 0x7e0 && b == 0x1f)
      d->layout = LAYOUT_565;
    else if (bits == 32 && r == 0xff0000 && g == 0xff00 && b == 0xff)
      d->layout = LAYOUT_888;
    else
      return DIBPNG_UNSUPPORTED;
  } else if (bits == 16) {
    d->layout = LAYOUT_555;
  } else if (bits == 32) {
    d->layout = LAYOUT_888;
  }
  return DIBPNG_OK;
}

}  // namespace

// ---- Context ------------------------------------------------------------------

PngConv* dibpng_create(int type, int /*version*/) {
  if (type != 1 && type != 2) return nullptr;
  auto* ctx = static_cast<PngConv*>(std::calloc(1, sizeof(PngConv)));
  if (ctx == nullptr) return nullptr;
  ctx->error_text = static_cast<char*>(std::calloc(DIBPNG_ERROR_TEXT_SIZE, 1));
  if (ctx->error_text == nullptr) {
    std::free(ctx);
    return nullptr;
  }
  ctx->type = type;
  ctx->gamma_on = 1;
  ctx->gamma = DIBPNG_SRGB_GAMMA;
  return ctx;
}

int dibpng_free(PngConv* ctx) {
  if (ctx == nullptr || (ctx->type != 1 && ctx->type != 2)) return 0;
  std::free(ctx->error_text);
  if (ctx->type == 1) {
    std::free(ctx->output_path);
    std::free(ctx->software);
  }
  std::free(ctx);
  return 1;
}

int dibpng_set_input(PngConv* ctx, const void* header, int header_bytes, const void* bits, int bits_bytes) {
  if (ctx == nullptr || ctx->type != 1) return 0;
  ctx->header = header;
  ctx->header_bytes = header_bytes;
  ctx->bits = bits;
  ctx->bits_bytes = bits_bytes;
  return 1;
}

int dibpng_set_output(PngConv* ctx, const char* path) {
  if (ctx == nullptr) return 0;
  char* copy = copy_text(path);
  if (copy == nullptr) return 0;
  std::free(ctx->output_path);
  ctx->output_path = copy;
  return 1;
}

int dibpng_set_software(PngConv* ctx, const char* text) {
  if (ctx == nullptr) return 0;
  char* copy = copy_text(text);
  if (copy == nullptr) return 0;
  std::free(ctx->software);
  ctx->software = copy;
  return 1;
}

void dibpng_set_interlace(PngConv* ctx, int on) {
  if (ctx != nullptr) ctx->interlace = on;
}

void dibpng_set_alpha(PngConv* ctx, int on) {
  if (ctx != nullptr) ctx->alpha = on;
}

void dibpng_set_gamma(PngConv* ctx, int on, double gamma) {
  if (ctx == nullptr) return;
  ctx->gamma_on = on;
  ctx->gamma = gamma;
}

const char* dibpng_error_text(const PngConv* ctx) { return ctx != nullptr ? ctx->error_text : ""; }

const char* dibpng_version_string() { return kVersionString; }

int dibpng_version() { return DIBPNG_VERSION; }

void dibpng_set_reserved(PngConv* ctx, int a, int b, int c) {
  if (ctx == nullptr) return;
  ctx->reserved[0] = a;
  ctx->reserved[1] = b;
  ctx->reserved[2] = c;
}

void dibpng_set_mode(PngConv* ctx, int mode) {
  if (ctx != nullptr) ctx->mode = mode;
}

int dibpng_get_mode(const PngConv* ctx) { return ctx != nullptr ? ctx->mode : 0; }

// ---- Conversion -----------------------------------------------------------------

int dib_to_png(PngConv* ctx) {
  if (ctx == nullptr || ctx->type != 1) return DIBPNG_UNKNOWN;
  ctx->error_text[0] = 0;
  int result;
  int write_error = 0;
  if (ctx->output_path == nullptr) {
    result = fail(ctx, DIBPNG_UNKNOWN, "Output filename not set");
  } else if (ctx->header == nullptr) {
    result = fail(ctx, DIBPNG_UNKNOWN, "Input DIB not set");
  } else {
    DibLayout d{};
    result = read_layout(ctx, &d);
    if (result == DIBPNG_OK) {
      platform::ReplacementFile out;
      PngRun run{};
      run.target.text = ctx->error_text;
      run.out = &out;
      run.output_path = ctx->output_path;
      run.result = DIBPNG_UNKNOWN;
      write_png(ctx, &d, &run);
      png_destroy_write_struct(&run.png, &run.info);
      std::free(run.row_pointers);
      std::free(run.expanded);
      result = run.result;
      // Only a complete file takes the output's place.
      if (result == DIBPNG_OK && !out.commit()) result = DIBPNG_WRITE;
      write_error = out.error();
    }
  }
  if (result != DIBPNG_OK && ctx->error_text[0] == 0 && result > 0 && result <= DIBPNG_WRITE)
    std::snprintf(ctx->error_text, DIBPNG_MESSAGE_MAX + 1, "%s", kResultText[result]);
  // A failed write leaves its reason in errno for the caller's line.
  errno = result == DIBPNG_OK ? 0 : write_error;
  return result;
}

int dibpng_convert(const DibPngOptions* options) {
  if (options == nullptr || options->size != static_cast<int32_t>(sizeof(DibPngOptions)))
    return DIBPNG_LIBRARY_VERSION;
  PngConv* ctx = dibpng_create(1, DIBPNG_VERSION);
  if (ctx == nullptr) return DIBPNG_NO_MEMORY;
  int result;
  if ((options->output_path != nullptr && !dibpng_set_output(ctx, options->output_path)) ||
      (options->software != nullptr && !dibpng_set_software(ctx, options->software))) {
    result = fail(ctx, DIBPNG_NO_MEMORY, "%s", kResultText[DIBPNG_NO_MEMORY]);
  } else {
    dibpng_set_input(ctx, options->header, options->header_bytes, options->bits, options->bits_bytes);
    dibpng_set_interlace(ctx, (options->flags & DIBPNG_OPT_INTERLACE) != 0);
    if (options->flags & DIBPNG_OPT_NO_GAMMA)
      dibpng_set_gamma(ctx, 0, 0.0);
    else
      dibpng_set_gamma(ctx, 1, DIBPNG_SRGB_GAMMA);
    dibpng_set_alpha(ctx, (options->flags & DIBPNG_OPT_ALPHA) != 0);
    result = dib_to_png(ctx);
  }
  if (options->error_text != nullptr)
    std::snprintf(options->error_text, DIBPNG_MESSAGE_MAX + 1, "%s", ctx->error_text);
  dibpng_free(ctx);
  return result;
}

void dibpng_error_fn(png_struct_def* png, const char* message) {
  auto* target = static_cast<ErrorTarget*>(png_get_error_ptr(png));
  if (target == nullptr) std::abort();  // libpng must not be returned into
  std::snprintf(target->text, DIBPNG_MESSAGE_MAX + 1, "[libpng] %s", message != nullptr ? message : "");
  std::longjmp(target->jump, 1);
}

void dibpng_warning_fn(png_struct_def* /*png*/, const char* /*message*/) {}

// ---- Files ------------------------------------------------------------------------

int read_whole_file(const char* path, uint8_t** data, size_t* size) {
  *data = nullptr;
  *size = 0;
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 1;
  struct stat st;
  // The converter describes sizes with 32-bit counts.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 || st.st_size > INT32_MAX) {
    ::close(fd);
    return 1;
  }
  const size_t n = static_cast<size_t>(st.st_size);
  auto* block = static_cast<uint8_t*>(std::calloc(n, 1));
  if (block == nullptr) {
    ::close(fd);
    return 1;
  }
  const ssize_t got = platform::read_full(fd, block, n);
  ::close(fd);
  if (got != static_cast<ssize_t>(n)) {
    std::free(block);
    return 1;
  }
  *data = block;
  *size = n;
  return 0;
}

int bmp_file_to_png(const char* bmp_path, const char* png_path) {
  uint8_t* data = nullptr;
  size_t size = 0;
  if (read_whole_file(bmp_path, &data, &size) != 0) {
    const int error = errno;
    std::fprintf(stderr, "can't read BMP from file\n");
    errno = error;
    return 1;
  }
  constexpr size_t kFileHeader = 14;
  int result = DIBPNG_NO_MEMORY;
  char text[DIBPNG_MESSAGE_MAX + 1];
  std::snprintf(text, sizeof text, "%s", kResultText[result]);
  // The pixel rows start at the offset the file header gives; they run to the
  // end of the file. A file without room for them is no bitmap.
  const uint32_t offset = size >= kFileHeader ? le::get32(data + 10) : 0;
  if (size <= kFileHeader || offset >= size) {
    result = DIBPNG_BAD_BMP;
    std::snprintf(text, sizeof text, "%s", kResultText[result]);
  } else if (PngConv* ctx = dibpng_create(1, DIBPNG_VERSION)) {
    dibpng_set_input(ctx, data + kFileHeader, static_cast<int>(size - kFileHeader), data + offset,
                     static_cast<int>(size - offset));
    if (dibpng_set_output(ctx, png_path)) {
      dibpng_set_gamma(ctx, 1, DIBPNG_SRGB_GAMMA);
      result = dib_to_png(ctx);
      std::snprintf(text, sizeof text, "%s", dibpng_error_text(ctx));
    }
    dibpng_free(ctx);
  }
  const int error = errno;
  std::free(data);
  if (result == DIBPNG_OK) return 0;
  std::fprintf(stderr, "Error: %s (%d)\n", text, result);
  errno = error;
  return 1;
}
