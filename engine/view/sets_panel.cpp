/*
 * Paints the four mini-grids straight onto the current draw target and keeps nothing between
 * calls, so the caller selects the canvas beforehand and presents it afterwards.
 */
#include "engine/view/sets_panel.h"

#include "engine/gui_api.h"
#include "engine/model/engine_state.h"
#include "engine/view/fonts.h"
#include "engine/view/path_draw.h"
#include "engine/view/raster.h"

uint8_t g_sets_in_use[NCSETS];
const char* const g_sets_panel_labels[4] = {"Rows RN", "Cols CN", "Cells CR", "Boxes BN"};
const int g_sets_panel_inks[4] = {0xaa0000, 0x008800, 0x0000aa, 0x880044};

namespace {
const EngineState kState{g_sets_in_use};

constexpr int TITLE_INK = 0x000003;
constexpr int GRID_EDGE = 0x999999;
constexpr int GRID_FILL = 0x606060;
}  // namespace

void draw_sets_panel(int x, int y) {
  draw_text(x + 8, y - 26, "Sets", TITLE_INK, NO_PAPER, 0);
  for (int k = 0; k < 4; k++) {
    const int yk = y + SETS_PANEL_GRID_STEP * k;
    draw_text(x, yk - 12, g_sets_panel_labels[k], g_sets_panel_inks[k], NO_PAPER, 0);
    // The light rectangle shows only its right and bottom sides.
    draw_rect(x, yk, x + 63, yk + 63, GRID_EDGE);
    // Must follow the edge rectangle, whose top and left sides it covers. The last square ends at
    // x + 61 (7 * 8 + 5), so this fill stays visible as a one-pixel line around and between the
    // squares.
    fill_rect(x - 1, yk - 1, x + 62, yk + 62, GRID_FILL);
    for (int i = 0; i < 9; i++) {
      for (int j = 0; j < 9; j++) {
        // Sets are numbered by type in blocks of 81: k = 1, i = 4, j = 6 gives 81 + 36 + 6 = 123.
        const int set = 81 * k + 9 * i + j;
        int colour;
        if (g_sets_in_use[set])
          colour = g_truth_kind_colours[k];
        else
          colour = (i / 3) % 2 == (j / 3) % 2 ? static_cast<int>(g_background) : SETS_PANEL_CHEQUER;
        // Cell sets: column across, row down; the others: their row, column
        // or box across, their digit down.
        const int px = k == SET_N ? x + SETS_PANEL_PITCH * j : x + SETS_PANEL_PITCH * i;
        const int py = k == SET_N ? yk + SETS_PANEL_PITCH * i : yk + SETS_PANEL_PITCH * j;
        fill_rect(px, py, px + 5, py + 5, colour);
      }
    }
  }
}
