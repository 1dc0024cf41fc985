// The DIB-to-PNG writer: a bitmap (a BMP info header with its masks, palette
// and pixel rows in memory) written as a PNG file through libpng, and a front
// end that converts a BMP file on disk.
//
// A conversion works on a context: dibpng_create, the setters, dib_to_png,
// dibpng_error_text, dibpng_free. Errors come back as a result code with a
// text in the context; nothing is kept between conversions. The PNG is written
// to a temporary file beside its target and renamed over it only when it is
// complete, so a failed conversion never leaves a partial file and an image
// that was there stays as it was.
#pragma once

#include <cstddef>
#include <cstdint>

struct png_struct_def;

// Result codes of dib_to_png.
enum : int {
  DIBPNG_OK = 0,
  DIBPNG_UNKNOWN = 1,
  DIBPNG_LIBRARY_VERSION = 2,
  DIBPNG_NO_MEMORY = 3,
  DIBPNG_UNSUPPORTED = 4,
  DIBPNG_LIBPNG = 5,
  DIBPNG_BAD_BMP = 6,
  DIBPNG_BAD_PNG = 7,
  DIBPNG_READ = 8,
  DIBPNG_WRITE = 9,
};

inline constexpr int DIBPNG_VERSION = 30001;
inline constexpr int DIBPNG_ERROR_TEXT_SIZE = 200;
// Error texts are at most this many characters.
inline constexpr int DIBPNG_MESSAGE_MAX = 99;
// The gamma the writers use: the sRGB value.
inline constexpr double DIBPNG_SRGB_GAMMA = 0.45455;
// Largest width and height accepted.
inline constexpr int DIBPNG_MAX_DIMENSION = 1000000;

// The converter context. Type 1 converts a bitmap to a PNG; type 2 (PNG to
// bitmap) can be made and freed but no operation uses it.
struct PngConv {
  int32_t type;
  int32_t mode;            // kept for dibpng_set_mode / dibpng_get_mode only
  char* error_text;        // DIBPNG_ERROR_TEXT_SIZE bytes, owned
  int32_t reserved[3];     // kept for dibpng_set_reserved only
  int32_t alpha;           // 32-bit sources are written as RGBA
  const void* header;      // the BMP info header (not the 14-byte file header)
  int32_t header_bytes;    // bytes available from the header on; 0 unknown
  const void* bits;        // pixel rows; null: they follow header, masks, palette
  int32_t bits_bytes;      // bytes available at bits; 0 unknown
  int32_t interlace;       // write an interlaced (Adam7) PNG
  char* output_path;       // owned copy
  char* software;          // owned copy of the "Software" text, or null
  int32_t gamma_on;
  double gamma;
};

// A new context of type 1 or 2 (version is not used); null for another type
// or when there is no memory.
PngConv* dibpng_create(int type, int version);
// Frees the context and what it owns; 0 for null or an unknown type, else 1.
int dibpng_free(PngConv* ctx);
// 1, or 0 when ctx is not a type-1 context.
int dibpng_set_input(PngConv* ctx, const void* header, int header_bytes, const void* bits, int bits_bytes);
// Store a copy of the text; 1, or 0 when it could not be copied.
int dibpng_set_output(PngConv* ctx, const char* path);
int dibpng_set_software(PngConv* ctx, const char* text);
void dibpng_set_interlace(PngConv* ctx, int on);
void dibpng_set_alpha(PngConv* ctx, int on);
void dibpng_set_gamma(PngConv* ctx, int on, double gamma);
const char* dibpng_error_text(const PngConv* ctx);
const char* dibpng_version_string();  // "3.0.1"
int dibpng_version();                 // 30001
void dibpng_set_reserved(PngConv* ctx, int a, int b, int c);
void dibpng_set_mode(PngConv* ctx, int mode);
int dibpng_get_mode(const PngConv* ctx);

// Converts the context's bitmap to its output file; a DIBPNG_* result, with
// the error text set for every result but 0, and errno the system's reason
// when the output could not be written (else 0).
int dib_to_png(PngConv* ctx);

// The one-call form. size must be sizeof(DibPngOptions) (the record of the
// 32-bit interface was 36 bytes), else the result is 2.
struct DibPngOptions {
  int32_t size;
  uint32_t flags;  // DIBPNG_OPT_*
  char* output_path;
  const void* header;
  int32_t header_bytes;
  const void* bits;
  int32_t bits_bytes;
  const char* software;  // or null
  char* error_text;      // 100 bytes for the error text, or null
};
enum : uint32_t {
  DIBPNG_OPT_INTERLACE = 0x01,
  DIBPNG_OPT_NO_GAMMA = 0x02,
  DIBPNG_OPT_ALPHA = 0x10,
};
int dibpng_convert(const DibPngOptions* options);

// Reads the whole file into a zeroed heap block (released with free()): 0 with
// the block and its size, or 1 when the file cannot be opened, is empty or too
// large to describe, no memory is left or the read falls short.
int read_whole_file(const char* path, uint8_t** data, size_t* size);

// Converts a BMP file to a PNG file: 0 on success, 1 on failure with a
// message on standard error and errno the system's reason of a read or write
// that failed (0 when the failure was of another kind).
int bmp_file_to_png(const char* bmp_path, const char* png_path);

// The callbacks handed to libpng: the error callback writes "[libpng] <its
// message>" into the running conversion's error text and jumps back to it;
// warnings are ignored.
void dibpng_error_fn(png_struct_def* png, const char* message);
void dibpng_warning_fn(png_struct_def* png, const char* message);
