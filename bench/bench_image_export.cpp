// One image export as the user makes it: a 505 x 505 board square with its
// thumbnail (the frame in the export colours, the two BMP files, both PNG
// conversions, the forum tags in the dump file), written into a scratch
// folder. It has to stay well under a second. Beside it, as references, the
// frame drawn alone and the conversion of the large BMP alone, and the JPEG
// conversion of the same BMP.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/gui_api.h"
#include "engine/model/defs.h"
#include "engine/model/grid.h"
#include "engine/model/protocol.h"
#include "engine/view/engine_main.h"
#include "engine/view/fonts.h"
#include "engine/view/image_export.h"
#include "engine/view/jpeg_writer.h"
#include "engine/view/palette.h"
#include "engine/view/png_writer.h"
#include "engine/view/raster.h"
#include "engine/view/view_control.h"
#include "engine/view/view_loop.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSide = 505;

// The scratch home folder with its images folder, removed at exit.
const std::string& scratch() {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/vorel-bench-export-XXXXXX";
    std::string d = mkdtemp(tmpl) != nullptr ? tmpl : "/tmp";
    fs::create_directory(fs::path(d) / "images");
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(scratch(), ec);
    });
    return d;
  }();
  return dir;
}

void set_up() {
  static bool fonts = false;
  if (!fonts) {
    install_engine_hooks();
    std::snprintf(g_home_dir, sizeof g_home_dir, "%s", VOREL_HOME_DIR);
    loadfont();
    fonts = true;
  }
  std::snprintf(g_home_dir, sizeof g_home_dir, "%s", scratch().c_str());
  std::strcpy(g_image_dir, "images/");
  g_cell_size = 14;
  set_geometry();
  make_palette();
  const char* p = "530070000600195000098000060800060003400803001700020006060000280000419005000080079";
  for (int i = 0; i < 81; i++) SUD[i / 9][i % 9] = static_cast<uint8_t>(p[i] - '0');
  digits_to_cube();
  g_view_flags = 5;
  g_view_flags_req = 5;
  g_stop = 1;
  g_defs.settings = PREF_THUMBNAILS;
  g_frame_capture = 1;  // no overwrite question for the repeated name
}

const uint8_t* board_square() {
  const int x0 = 625 - kSide / 2, y0 = 475 - kSide / 2;
  return g_main_canvas + (static_cast<size_t>(y0) * CANVAS_W + x0) * 3;
}

void BM_ExportBoardSquareWithThumbnail(benchmark::State& state) {
  set_up();
  for (auto _ : state) {
    if (export_image("bench", board_square(), kSide, kSide, CANVAS_W) != 1) {
      state.SkipWithError("the export failed");
      break;
    }
    // The dump file grows by a line each time; a new run's file starts empty.
    close_dump_files();
  }
}
BENCHMARK(BM_ExportBoardSquareWithThumbnail)->Unit(benchmark::kMillisecond);

// Reference: the frame the export draws.
void BM_FrameAlone(benchmark::State& state) {
  set_up();
  for (auto _ : state) benchmark::DoNotOptimize(view_loop(VIEW_ONE_FRAME));
}
BENCHMARK(BM_FrameAlone)->Unit(benchmark::kMillisecond);

// The large BMP, as the export writes it, for the conversions alone.
std::string board_bmp() {
  set_up();
  view_loop(VIEW_ONE_FRAME);
  const std::string path = scratch() + "/board.bmp";
  if (!fs::exists(path)) {
    const int row = (3 * kSide + 3) & ~3;
    std::string bytes(54 + static_cast<size_t>(row) * kSide, '\0');
    auto put32 = [&](size_t at, uint32_t v) {
      for (int i = 0; i < 4; i++) bytes[at + i] = static_cast<char>(v >> (8 * i));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, static_cast<uint32_t>(bytes.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, kSide);
    put32(22, kSide);
    bytes[26] = 1;
    bytes[28] = 24;
    for (int i = 0; i < kSide; i++)
      std::memcpy(&bytes[54 + static_cast<size_t>(i) * row], board_square() + static_cast<size_t>(kSide - 1 - i) * CANVAS_W * 3,
                  3 * kSide);
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
  }
  return path;
}

void BM_BmpToPngAlone(benchmark::State& state) {
  const std::string bmp = board_bmp();
  const std::string png = scratch() + "/board.png";
  for (auto _ : state)
    if (bmp_file_to_png(bmp.c_str(), png.c_str()) != 0) {
      state.SkipWithError("the conversion failed");
      break;
    }
}
BENCHMARK(BM_BmpToPngAlone)->Unit(benchmark::kMillisecond);

void BM_BmpToJpeg(benchmark::State& state) {
  const std::string bmp = board_bmp();
  const std::string jpeg = scratch() + "/board.jpg";
  for (auto _ : state)
    if (bmp_file_to_jpeg(bmp.c_str(), jpeg.c_str(), 90) != 0) {
      state.SkipWithError("the conversion failed");
      break;
    }
}
BENCHMARK(BM_BmpToJpeg)->Unit(benchmark::kMillisecond);

}  // namespace
