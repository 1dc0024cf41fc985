#include "engine/view/jpeg_writer.h"

#include <sys/stat.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "engine/model/le_bytes.h"
#include "platform/files.h"

namespace {

// The reader's messages, from BMP_ERR_COLOUR_MAP on.
const char* const kMessages[] = {
    "BMP: bad colour map",
    "BMP: only 8-bit images with a colour map and 24-bit images are supported",
    "BMP: bad header length or data offset",
    "BMP: the plane count is not 1",
    "BMP: image dimensions out of range",
    "BMP: compressed images are not supported",
    "Not a BMP file",
    "%ux%u 24-bit BMP image",
    "%ux%u 8-bit BMP image with a colour map",
    "%ux%u 24-bit OS/2 BMP image",
    "%ux%u 8-bit OS/2 BMP image with a colour map",
    nullptr,
};

constexpr int kFileHeader = 14;
constexpr int kOs2Header = 12;
constexpr int kOutputBuffer = 16384;

// The error manager with the place to jump back to.
struct JpegErrors {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

// The destination: the temporary file beside the JPEG.
struct FileDest {
  jpeg_destination_mgr pub;
  platform::ReplacementFile* out;
  JOCTET buffer[kOutputBuffer];
};

// The BMP input: the whole image is read at the start and handed out as
// R, G, B rows from the top.
struct BmpReader {
  FILE* in;
  long file_size;
  int32_t width, height;
  uint8_t colour_map[256][3];  // R, G, B; entries beyond the map stay black
  uint8_t* file_row;
  uint8_t* image;
  int32_t next_row;
};

// One conversion. It lives in the frame of bmp_file_to_jpeg, outside the
// frame that sets the jump point: what the run changes survives the jump back,
// and the clean-up releases it on every path.
struct JpegRun {
  jpeg_compress_struct cinfo;
  JpegErrors errors;
  FileDest dest;
  BmpReader reader;
  bool created;
  const char* bmp_path;
  const char* jpeg_path;
  int quality;
  int result;
};

void jump_back(j_common_ptr cinfo) {
  // libjpeg must not be returned into: report, then leave the conversion.
  (*cinfo->err->output_message)(cinfo);
  std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
}

[[noreturn]] void fail_with(j_compress_ptr cinfo, int code) {
  cinfo->err->msg_code = code;
  (*cinfo->err->error_exit)(reinterpret_cast<j_common_ptr>(cinfo));
  std::abort();
}

void trace(j_compress_ptr cinfo, int code, int32_t width, int32_t height) {
  cinfo->err->msg_parm.i[0] = width;
  cinfo->err->msg_parm.i[1] = height;
  cinfo->err->msg_code = code;
  (*cinfo->err->emit_message)(reinterpret_cast<j_common_ptr>(cinfo), 1);
}

void read_exact(j_compress_ptr cinfo, FILE* in, void* buffer, size_t n) {
  if (std::fread(buffer, 1, n, in) != n) fail_with(cinfo, JERR_INPUT_EOF);
}

// ---- Destination ---------------------------------------------------------------

void init_destination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<FileDest*>(cinfo->dest);
  dest->pub.next_output_byte = dest->buffer;
  dest->pub.free_in_buffer = kOutputBuffer;
}

boolean empty_output_buffer(j_compress_ptr cinfo) {
  // A failed write is remembered by the file, which is then not put in place.
  auto* dest = reinterpret_cast<FileDest*>(cinfo->dest);
  dest->out->write(dest->buffer, kOutputBuffer);
  dest->pub.next_output_byte = dest->buffer;
  dest->pub.free_in_buffer = kOutputBuffer;
  return TRUE;
}

void term_destination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<FileDest*>(cinfo->dest);
  dest->out->write(dest->buffer, kOutputBuffer - dest->pub.free_in_buffer);
}

// Its own frame: the strings it makes are gone before libjpeg is called again.
// The temporary file has a new name of its own: a file of the user's beside
// the target is never emptied or removed.
__attribute__((noinline)) bool open_output(platform::ReplacementFile* out, const char* path) {
  return out->open(std::string(path));
}

// ---- BMP reader ----------------------------------------------------------------------

// Reads the headers, the colour map and the image, and describes the image to
// the compressor.
void start_bmp_reader(j_compress_ptr cinfo, BmpReader* r) {
  struct stat st;
  r->file_size = ::fstat(fileno(r->in), &st) == 0 ? static_cast<long>(st.st_size) : 0;

  uint8_t file_header[kFileHeader];
  read_exact(cinfo, r->in, file_header, kFileHeader);
  if (file_header[0] != 'B' || file_header[1] != 'M') fail_with(cinfo, BMP_ERR_NOT_BMP);
  const uint32_t data_offset = le::get32(file_header + 10);

  uint8_t info[64];
  read_exact(cinfo, r->in, info, 4);
  const uint32_t header_size = le::get32(info);
  if (header_size != kOs2Header && header_size != 40 && header_size != 64) fail_with(cinfo, BMP_ERR_HEADER);
  read_exact(cinfo, r->in, info + 4, header_size - 4);

  int32_t width, height;
  int bits, planes, map_entry, map_len = 0;
  if (header_size == kOs2Header) {
    width = le::get16(info + 4);
    height = le::get16(info + 6);
    planes = le::get16(info + 8);
    bits = le::get16(info + 10);
    map_entry = 3;
    if (planes != 1) fail_with(cinfo, BMP_ERR_PLANES);
    if (bits == 24) {
      trace(cinfo, BMP_TRACE_OS2_24, width, height);
    } else if (bits == 8) {
      trace(cinfo, BMP_TRACE_OS2_MAPPED, width, height);
      map_len = 256;
    } else {
      fail_with(cinfo, BMP_ERR_DEPTH);
    }
  } else {
    width = le::get_i32(info + 4);
    height = le::get_i32(info + 8);
    planes = le::get16(info + 12);
    bits = le::get16(info + 14);
    const uint32_t compression = le::get32(info + 16);
    const int32_t x_ppm = le::get_i32(info + 24);
    const int32_t y_ppm = le::get_i32(info + 28);
    const uint32_t colours_used = le::get32(info + 32);
    map_entry = 4;
    if (planes != 1) fail_with(cinfo, BMP_ERR_PLANES);
    if (compression != 0) fail_with(cinfo, BMP_ERR_COMPRESSED);
    if (bits == 24) {
      trace(cinfo, BMP_TRACE_24, width, height);
    } else if (bits == 8) {
      trace(cinfo, BMP_TRACE_MAPPED, width, height);
      if (colours_used > 256) fail_with(cinfo, BMP_ERR_COLOUR_MAP);
      map_len = colours_used == 0 ? 256 : static_cast<int>(colours_used);
    } else {
      fail_with(cinfo, BMP_ERR_DEPTH);
    }
    if (x_ppm >= 1 && y_ppm > 0) {
      cinfo->density_unit = 2;  // dots per centimetre
      cinfo->X_density = static_cast<UINT16>(std::min(x_ppm / 100, 65535));
      cinfo->Y_density = static_cast<UINT16>(std::min(y_ppm / 100, 65535));
    }
  }
  if (width < 1 || height < 1 || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION)
    fail_with(cinfo, BMP_ERR_DIMENSIONS);

  for (int i = 0; i < map_len; i++) {
    uint8_t entry[4];
    read_exact(cinfo, r->in, entry, map_entry);
    r->colour_map[i][0] = entry[2];
    r->colour_map[i][1] = entry[1];
    r->colour_map[i][2] = entry[0];
  }
  const int64_t map_end = kFileHeader + static_cast<int64_t>(header_size) + int64_t{map_len} * map_entry;
  if (data_offset < map_end) fail_with(cinfo, BMP_ERR_HEADER);

  // The rows must all be in the file before any room is taken for them.
  const size_t row_bytes = (static_cast<size_t>(width) * (bits / 8) + 3) & ~size_t{3};
  if (static_cast<uint64_t>(data_offset) + static_cast<uint64_t>(row_bytes) * height >
      static_cast<uint64_t>(r->file_size))
    fail_with(cinfo, JERR_INPUT_EOF);
  if (std::fseek(r->in, static_cast<long>(data_offset), SEEK_SET) != 0) fail_with(cinfo, JERR_INPUT_EOF);
  const size_t out_row = static_cast<size_t>(width) * 3;
  r->file_row = static_cast<uint8_t*>(std::malloc(row_bytes));
  r->image = static_cast<uint8_t*>(std::malloc(out_row * static_cast<size_t>(height)));
  if (r->file_row == nullptr || r->image == nullptr) fail_with(cinfo, JERR_OUT_OF_MEMORY);
  // The rows are stored from the bottom up.
  for (int32_t i = 0; i < height; i++) {
    read_exact(cinfo, r->in, r->file_row, row_bytes);
    uint8_t* out = r->image + static_cast<size_t>(height - 1 - i) * out_row;
    for (int32_t x = 0; x < width; x++, out += 3) {
      if (bits == 8) {
        std::memcpy(out, r->colour_map[r->file_row[x]], 3);
      } else {
        const uint8_t* p = r->file_row + 3 * x;
        out[0] = p[2];
        out[1] = p[1];
        out[2] = p[0];
      }
    }
  }
  r->width = width;
  r->height = height;
  r->next_row = 0;
  cinfo->image_width = static_cast<JDIMENSION>(width);
  cinfo->image_height = static_cast<JDIMENSION>(height);
  cinfo->input_components = 3;
  cinfo->in_color_space = JCS_RGB;
  cinfo->data_precision = 8;
}

// The next row from the top.
JSAMPROW read_bmp_row(BmpReader* r) {
  return r->image + static_cast<size_t>(r->next_row++) * static_cast<size_t>(r->width) * 3;
}

void finish_bmp_reader(BmpReader* /*r*/) {}

// ---- Conversion ---------------------------------------------------------------------

void convert(JpegRun* run) {
  j_compress_ptr cinfo = &run->cinfo;
  cinfo->in_color_space = JCS_RGB;
  cinfo->input_components = 3;
  jpeg_set_defaults(cinfo);

  run->reader.in = std::fopen(run->bmp_path, "rb");
  if (run->reader.in == nullptr || !open_output(run->dest.out, run->jpeg_path)) {
    run->result = -1;
    return;
  }
  start_bmp_reader(cinfo, &run->reader);
  jpeg_default_colorspace(cinfo);
  cinfo->err->trace_level = 0;
  jpeg_set_quality(cinfo, run->quality, FALSE);
  run->dest.pub.init_destination = init_destination;
  run->dest.pub.empty_output_buffer = empty_output_buffer;
  run->dest.pub.term_destination = term_destination;
  cinfo->dest = &run->dest.pub;
  jpeg_start_compress(cinfo, TRUE);
  while (cinfo->next_scanline < cinfo->image_height) {
    JSAMPROW row = read_bmp_row(&run->reader);
    jpeg_write_scanlines(cinfo, &row, 1);
  }
  finish_bmp_reader(&run->reader);
  jpeg_finish_compress(cinfo);
  run->result = 0;
}

// Sets the jump point for the error handler. The frame holds nothing but its
// argument; all state is in *run.
__attribute__((noinline)) void run_conversion(JpegRun* run) {
  run->cinfo.err = jpeg_std_error(&run->errors.pub);
  run->errors.pub.error_exit = jump_back;
  run->errors.pub.addon_message_table = kMessages;
  run->errors.pub.first_addon_message = BMP_ERR_COLOUR_MAP;
  run->errors.pub.last_addon_message = BMP_TRACE_OS2_MAPPED;
  if (setjmp(run->errors.jump) != 0) {
    run->result = -1;
    return;
  }
  jpeg_create_compress(&run->cinfo);
  run->created = true;
  convert(run);
}

}  // namespace

int bmp_file_to_jpeg(const char* bmp_path, const char* jpeg_path, int quality) {
  if (bmp_path == nullptr || jpeg_path == nullptr) return -1;
  platform::ReplacementFile out;
  auto* run = static_cast<JpegRun*>(std::calloc(1, sizeof(JpegRun)));
  if (run == nullptr) return -1;
  run->dest.out = &out;
  run->bmp_path = bmp_path;
  run->jpeg_path = jpeg_path;
  run->quality = quality;
  run->result = -1;
  run_conversion(run);
  if (run->created) jpeg_destroy_compress(&run->cinfo);
  if (run->reader.in != nullptr) std::fclose(run->reader.in);
  std::free(run->reader.file_row);
  std::free(run->reader.image);
  int result = run->result;
  std::free(run);
  // Only a complete file takes the JPEG's place.
  if (result == 0 && !out.commit()) result = -1;
  return result;
}
