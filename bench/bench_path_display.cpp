// The path's share of a frame: show_path evaluating, naming and drawing the
// current path (a locked-candidates logic of a real grid, evaluated afresh in
// every iteration), and the drawing alone of that path in 3D and flat. Then a
// logic of twelve truths: its evaluation with and without the truth/link
// diagram built after it, the diagram's build and drawing alone, and the set
// tracks of a flat frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bench/support/logic12.h"
#include "bench/support/puzzles.h"
#include "engine/gui_api.h"
#include "engine/model/bit_tables.h"
#include "engine/model/paths.h"
#include "engine/model/results.h"
#include "engine/view/diagram.h"
#include "engine/view/engine_main.h"
#include "engine/view/fonts.h"
#include "engine/view/palette.h"
#include "engine/view/path_display.h"
#include "engine/view/path_draw.h"
#include "engine/view/raster.h"
#include "engine/view/set_tracks.h"
#include "engine/view/view_control.h"
#include "engine/view/view_loop.h"
#include "engine/view/view_math.h"
#include "support/logic_oracle.h"

namespace {

// A locked-candidates logic of the first puzzle that has one; false when none.
bool set_up(bool in_3d) {
  install_engine_hooks();
  init_bit_tables();
  init_box_tables();
  g_cell_size = 14;
  set_geometry();
  make_palette();
  g_logic_mode = MODE_TRUTHS | MODE_LINKS_TO_ELIMS;
  g_style_flags = 0x40000 | 0x200;
  g_view3d = in_3d ? 1 : 0;
  g_view_flags = in_3d ? 4 : 5;
  g_tilt_sq = in_3d ? 1.0f : 0.0f;
  rot_matrix(g_view_matrix, in_3d ? -1.225f : 0.0f, in_3d ? -0.5f : 0.0f, 0.0f);
  set_draw_target(g_main_canvas, CANVAS_W);
  for (const std::string& p : bench::load_puzzles("solution_counts.txt", 200)) {
    oracle::load_puzzle(p);
    if (g_inode > MAX_CANS) continue;
    const oracle::Logic lg = oracle::find_locked();
    if (lg.truths.empty()) continue;
    oracle::make_path(lg);
    return true;
  }
  return false;
}

void BM_ShowPathEvaluated(benchmark::State& state) {
  if (!set_up(false)) {
    state.SkipWithError("no logic");
    return;
  }
  for (auto _ : state) {
    g_last_drawn_path = -1;  // a path shown anew is evaluated again
    show_path(0, 0);
    benchmark::DoNotOptimize(g_elim_count);
  }
}
BENCHMARK(BM_ShowPathEvaluated)->Unit(benchmark::kMicrosecond);

void draw_only(benchmark::State& state, bool in_3d) {
  if (!set_up(in_3d)) {
    state.SkipWithError("no logic");
    return;
  }
  show_path(0, 0);
  for (auto _ : state) {
    state.PauseTiming();
    clear_canvas(g_main_canvas, g_zbuffer, g_background);
    state.ResumeTiming();
    draw_path(0, 1);
    benchmark::DoNotOptimize(g_main_canvas[0]);
  }
}

void BM_DrawPath3D(benchmark::State& state) { draw_only(state, true); }
BENCHMARK(BM_DrawPath3D)->Unit(benchmark::kMicrosecond);

void BM_DrawPathFlat(benchmark::State& state) { draw_only(state, false); }
BENCHMARK(BM_DrawPathFlat)->Unit(benchmark::kMicrosecond);

// ---- A logic of twelve truths -------------------------------------------------------

// The twelve-truth logic, evaluated once, in the flat view; false when none.
bool set_up12() {
  static bool fonts = false;
  if (!fonts) {
    std::snprintf(g_home_dir, sizeof g_home_dir, "%s", VOREL_HOME_DIR);
    loadfont();
    g_home_dir[0] = 0;
    fonts = true;
  }
  if (!set_up(false)) return false;
  g_logic_mode = MODE_TRUTHS;
  g_interface_level = 2;
  g_diagram_switch = 1;
  if (!bench::make_logic12()) return false;
  g_last_drawn_path = -1;
  show_path(0, 0);
  return g_dgm_rows >= 12;
}

// Evaluation, naming and drawing of the path; range(0) 1 with the diagram
// built after the evaluation, 0 without (the simple interface).
void BM_ShowPath12Evaluated(benchmark::State& state) {
  if (!set_up12()) {
    state.SkipWithError("no logic");
    return;
  }
  g_interface_level = state.range(0) ? 2 : 0;
  for (auto _ : state) {
    g_last_drawn_path = -1;
    show_path(0, 0);
    benchmark::DoNotOptimize(g_elim_count);
  }
  g_interface_level = 2;
}
BENCHMARK(BM_ShowPath12Evaluated)->ArgName("diagram")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_BuildDiagram12(benchmark::State& state) {
  if (!set_up12()) {
    state.SkipWithError("no logic");
    return;
  }
  for (auto _ : state) {
    build_diagram(0);
    benchmark::DoNotOptimize(g_dgm_cols);
  }
}
BENCHMARK(BM_BuildDiagram12)->Unit(benchmark::kMicrosecond);

// What every flat frame adds: the tracks (marked and tested for overlap) and
// the diagram drawn in the small (1) or large (2) view.
void BM_Tracks12(benchmark::State& state) {
  if (!set_up12()) {
    state.SkipWithError("no logic");
    return;
  }
  for (auto _ : state) {
    clear_track_grid();
    draw_path_tracks(0);
    benchmark::DoNotOptimize(check_tracks(0));
  }
}
BENCHMARK(BM_Tracks12)->Unit(benchmark::kMicrosecond);

void BM_DrawDiagram12(benchmark::State& state) {
  if (!set_up12()) {
    state.SkipWithError("no logic");
    return;
  }
  g_diagram_switch = static_cast<uint8_t>(state.range(0));
  for (auto _ : state) {
    draw_diagram(g_layout_base_x + 270, g_layout_base_y + 140);
    benchmark::DoNotOptimize(g_main_canvas[0]);
  }
}
BENCHMARK(BM_DrawDiagram12)->ArgName("view")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
