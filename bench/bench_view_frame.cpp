// A whole frame of the view loop: the candidate cube of a puzzle in the 3D
// view (729 candidate tiles, digit glyphs as points, the board frame), the
// flat view (the 2D board painted into the board canvas and mapped onto the
// board plane), the painting of the 2D board on its own, and the presentation
// of the flat view with its local contrast. The flat frame has to stay well
// under the loop's 10 ms pause after a frame. Last, an interactive flat frame
// that shows a logic of twelve truths, with its truth/link diagram and
// without (the simple interface draws none).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/support/logic12.h"
#include "engine/gui_api.h"
#include "engine/model/grid.h"
#include "engine/model/protocol.h"
#include "engine/view/board.h"
#include "engine/view/diagram.h"
#include "engine/view/engine_main.h"
#include "engine/view/fonts.h"
#include "engine/view/palette.h"
#include "engine/view/raster.h"
#include "engine/view/view_control.h"
#include "engine/view/view_loop.h"

namespace {

void set_up(bool in_3d) {
  static bool fonts = false;
  if (!fonts) {
    install_engine_hooks();
    std::snprintf(g_home_dir, sizeof g_home_dir, "%s", VOREL_HOME_DIR);
    loadfont();
    g_home_dir[0] = 0;
    fonts = true;
  }
  g_cell_size = 14;
  set_geometry();
  make_palette();
  const char* p = "530070000600195000098000060800060003400803001700020006060000280000419005000080079";
  for (int i = 0; i < 81; i++) SUD[i / 9][i % 9] = static_cast<uint8_t>(p[i] - '0');
  digits_to_cube();
  g_style_flags = 0x40000 | 0x200 | 0x2 | 0x20;  // cubes, shadows, large values
  g_view_flags = in_3d ? 4 : 5;
  g_view_flags_req = static_cast<int>(g_view_flags);
  g_view_rx = in_3d ? -1.225f : 0.0f;
  g_view_ry = in_3d ? -0.5f : 0.0f;
}

void BM_Frame3D(benchmark::State& state) {
  set_up(true);
  for (auto _ : state) benchmark::DoNotOptimize(view_loop(VIEW_ONE_FRAME));
}
BENCHMARK(BM_Frame3D)->Unit(benchmark::kMillisecond);

void BM_FrameFlat(benchmark::State& state) {
  set_up(false);
  for (auto _ : state) benchmark::DoNotOptimize(view_loop(VIEW_ONE_FRAME));
}
BENCHMARK(BM_FrameFlat)->Unit(benchmark::kMillisecond);

// The 2D board at cell size 14, every empty cell with all nine candidates on
// their marker boxes: cells, lines, glyphs and the outline pass.
void BM_BoardPaint(benchmark::State& state) {
  set_up(false);
  take_draw_style();
  for (auto _ : state) {
    select_canvas(1);
    paint_cells(1);
    paint_board();
    select_canvas(0);
    benchmark::DoNotOptimize(g_board_canvas[0]);
  }
}
BENCHMARK(BM_BoardPaint)->Unit(benchmark::kMillisecond);

void BM_PresentFlat(benchmark::State& state) {
  set_up(false);
  view_loop(VIEW_ONE_FRAME);
  g_view3d = 0;
  for (auto _ : state) {
    present_view();
    benchmark::DoNotOptimize(g_view_image[0]);
  }
}
BENCHMARK(BM_PresentFlat)->Unit(benchmark::kMillisecond);

void BM_FrameFlat12(benchmark::State& state) {
  set_up(false);
  if (!bench::make_logic12()) {
    state.SkipWithError("no logic");
    return;
  }
  g_logic_mode = MODE_TRUTHS;
  g_interface_level = 2;
  g_diagram_switch = 1;
  ViewTrackers t;
  view_loop_enter(VIEW_INTERACTIVE, t);
  view_frame(VIEW_INTERACTIVE, t);  // evaluates the path and builds its diagram
  g_interface_level = state.range(0) ? 2 : 0;
  for (auto _ : state) {
    view_frame(VIEW_INTERACTIVE, t);
    benchmark::DoNotOptimize(g_view_image[0]);
  }
  g_interface_level = 2;
}
BENCHMARK(BM_FrameFlat12)->ArgName("diagram")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
