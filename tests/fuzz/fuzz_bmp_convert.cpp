// Fuzz target: BMP files through both converters, the PNG writer and the
// JPEG writer. The bytes are written to a file that each converter reads.
//
// Besides memory safety and defined behaviour it checks that a conversion
// that fails leaves no output file (nor its temporary file), and that one
// that succeeds leaves a file that starts as its format does.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/view/jpeg_writer.h"
#include "engine/view/png_writer.h"
#include "platform/files.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// The output of one conversion: there exactly when it succeeded, with its
// format's first bytes; no temporary file beside it. Removed afterwards.
void check_output(const std::string& path, bool succeeded, const std::vector<uint8_t>& magic) {
  fuzz::check(!platform::path_exists(path + ".tmp"), "a conversion left its temporary file");
  if (!succeeded) {
    fuzz::check(!platform::path_exists(path), "a failed conversion left an output file");
    return;
  }
  const std::vector<uint8_t> out = fuzz::read_bytes(path);
  fuzz::check(out.size() > magic.size() && std::equal(magic.begin(), magic.end(), out.begin()),
              "a conversion reported success without a file of its format");
  ::unlink(path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::fresh_engine();
  const std::string bmp = fuzz::scratch_path("in.bmp");
  const std::string png = fuzz::scratch_path("out.png");
  const std::string jpeg = fuzz::scratch_path("out.jpg");
  fuzz::write_bytes(bmp, data, size);

  // Refused input is reported on standard error.
  const int png_result = bmp_file_to_png(bmp.c_str(), png.c_str());
  const int jpeg_result = bmp_file_to_jpeg(bmp.c_str(), jpeg.c_str(), 75);

  fuzz::check(png_result == 0 || png_result == 1, "the PNG writer gave neither 0 nor 1");
  fuzz::check(jpeg_result == 0 || jpeg_result == -1, "the JPEG writer gave neither 0 nor -1");
  check_output(png, png_result == 0, {0x89, 'P', 'N', 'G'});
  check_output(jpeg, jpeg_result == 0, {0xff, 0xd8});
  return 0;
}
