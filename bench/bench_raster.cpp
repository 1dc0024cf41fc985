// The software rasteriser on the frame loads of the 3D view: a frame's clear,
// 729 candidate boxes of six faces each under a tilted view, the board texture
// mapped onto the board plane, and lines of text.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>

#include "engine/model/protocol.h"
#include "engine/view/board.h"
#include "engine/view/fonts.h"
#include "engine/view/palette.h"
#include "engine/view/raster.h"
#include "engine/view/view_control.h"
#include "engine/view/view_math.h"

namespace {

void tilted_view() {
  rot_matrix(g_view_matrix, -1.225f, -0.5f, 0);
  g_view3d = 1;
  face_shades(0, 0);
}

void clear_frame() {
  std::fill(g_zbuffer, g_zbuffer + ZBUF_SIZE, Z_EMPTY);
  std::memset(g_main_canvas, 0xe0, sizeof g_main_canvas);
}

// A box of half-size h centred on (x, y, z), drawn as its six faces.
void draw_box(float x, float y, float z, float h, int colour) {
  for (int f : {0, 6, 3, 4, 2, 1}) {
    float v[4][3];
    for (int k = 0; k < 4; k++) {
      v[k][0] = x + g_face_templates[f][k][0] * h;
      v[k][1] = y + g_face_templates[f][k][1] * h;
      v[k][2] = z + g_face_templates[f][k][2] * h;
    }
    draw_quad3d(v[0], v[1], v[2], v[3], colour, QUAD_EDGES);
  }
}

void BM_FrameClear(benchmark::State& state) {
  for (auto _ : state) {
    clear_frame();
    benchmark::DoNotOptimize(g_main_canvas[0]);
  }
}
BENCHMARK(BM_FrameClear)->Unit(benchmark::kMicrosecond);

// All 729 candidates as boxes at their cube positions (cell size 14).
void BM_CandidateBoxes(benchmark::State& state) {
  tilted_view();
  constexpr int P = 56, H = 28, B2 = 252;
  for (auto _ : state) {
    clear_frame();
    for (int r = 0; r < 9; r++)
      for (int c = 0; c < 9; c++)
        for (int d = 0; d < 9; d++)
          draw_box(static_cast<float>(c * P - B2 + H), static_cast<float>(B2 - r * P - H),
                   static_cast<float>(d * P - B2 + H), 8.0f, 0x40 * d + 0x30);
    benchmark::DoNotOptimize(g_zbuffer[CANVAS_CY * CANVAS_W + CANVAS_CX]);
  }
  state.SetItemsProcessed(state.iterations() * 729 * 6);
}
BENCHMARK(BM_CandidateBoxes)->Unit(benchmark::kMillisecond);

// The board canvas mapped onto the board plane through the inverse rotation.
void BM_BoardTexture(benchmark::State& state) {
  tilted_view();
  set_wall_geometry(252, 255);
  for (int i = 0; i < BOARD_CANVAS_MAX * BOARD_CANVAS_MAX; i++) g_board_canvas[3 * i] = 0xe3;
  g_opacity = 0.5f;
  for (auto _ : state) {
    clear_frame();
    float q[4][3];
    copy_wall_quad(0, q);
    draw_quad3d(q[0], q[1], q[2], q[3], 0x876543, QUAD_WALL);
    benchmark::DoNotOptimize(g_main_canvas[CANVAS_CY * CANVAS_STRIDE]);
  }
}
BENCHMARK(BM_BoardTexture)->Unit(benchmark::kMicrosecond);

// Twenty lines of 60 characters in the small font (blank glyphs are drawn the
// same way as loaded ones).
void BM_TextLines(benchmark::State& state) {
  loadfont();
  set_draw_target(g_main_canvas, CANVAS_W);
  const char* line = "(4)r5c3=(4)r5c7-(4=7)r5c3=(7)r5c8-(7)r2c8=(7)r2c4 => r5c4<>7";
  for (auto _ : state) {
    for (int k = 0; k < 20; k++) benchmark::DoNotOptimize(draw_text(10, 10 + 10 * k, line, 0x000003, NO_PAPER, 0));
  }
  state.SetItemsProcessed(state.iterations() * 20 * 60);
}
BENCHMARK(BM_TextLines)->Unit(benchmark::kMicrosecond);

}  // namespace
