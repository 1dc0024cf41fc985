/*
 * Turns the size and compact preferences and the 2D/3D choice into pixel positions for the main
 * window. size_mode picks one row of a fixed table. From that row layout_top_row sets the list and
 * toolbar globals, while compute_layout sets the cell size, frame, view, legend and path text.
 * board_origin reads what compute_layout stored, so it needs that to have run first.
 */
#include "gui/main/layout.h"

#include "engine/gui_api.h"
#include "engine/model/defs.h"
#include "engine/view/palette.h"
#include "engine/view/view_control.h"

const SizeMode g_size_modes[SIZE_MODES] = {
    // base x, y; display x, y; frame w, h; legend dx, dy; path text x, y; list x, width
    {0, 40, 160, 0, 920, 768, 0, 383, 289, 747, 413, 345},
    {54, 94, 160, 0, 812, 660, 54, 280, 330, 720, 413, 237},
    {82, 122, 160, 0, 756, 596, 82, 235, 350, 690, 413, 181},
    {110, 150, 160, 0, 700, 540, 110, 190, 380, 660, 413, 125},
    {70, 85, 0, 0, 615, 680, 240, 400, 349, 735, 413, 50},
    {70, 122, 0, 0, 615, 592, 240, 150, 349, 696, 413, 50},
    {70, 148, 0, 0, 615, 556, 240, 200, 349, 680, 413, 50},
    {70, 183, 0, 0, 615, 492, 240, 150, 349, 658, 413, 50},
};

const uint8_t g_cell_sizes[4] = {14, 12, 11, 10};

// Until compute_layout runs, the frame has the size of row 0.
SharedWord<int> g_frame_width{920};
SharedWord<int> g_frame_height{768};

// The puzzle list's x before the first layout.
SharedWord<int> g_list_x{253};
SharedWord<int> g_list_width{0};
SharedWord<int> g_list_spare{0};
SharedWord<int> g_toolbar_x{0};

int g_relayout_flags = 0;
SharedWord<int> g_menu_open{0};
int g_status_fields = 3;

namespace {
constexpr int kListWidest = 345;
constexpr int kCompactToolbarX = 57;
}  // namespace

// Rows 0 to 3 are the normal layouts and 4 to 7 the compact ones, so grid size 2 in compact gives
// row 6.
int size_mode() {
  const uint16_t s = g_defs.settings;
  return shown_grid_size(s) + ((s & PREF_COMPACT) ? 4 : 0);
}

int layout_top_row() {
  const SizeMode& m = g_size_modes[size_mode()];
  g_list_x = m.list_x;
  g_list_width = m.list_width;
  // Row 1 leaves 345 - 237 = 108.
  g_list_spare = kListWidest - m.list_width;
  g_toolbar_x = (g_defs.settings & PREF_COMPACT) ? kCompactToolbarX : m.list_width + 12;
  return g_toolbar_x;
}

void compute_layout() {
  const unsigned settings = g_defs.settings;
  const int mode = size_mode();
  const SizeMode& m = g_size_modes[mode];
  // The low two bits drop the compact offset: rows 1 and 5 both start from 12.
  int cell = g_cell_sizes[mode & 3];
  // The compact layout's 3D view steps the larger cells down.
  if ((settings & PREF_COMPACT) && g_view3d != 0) {
    // One step at most: 14 becomes 12, not 11; 11 and 10 stay.
    if (cell == 14)
      cell = 12;
    else if (cell == 12)
      cell = 11;
  }
  g_cell_size = cell;
  g_display_x = m.display_x;
  g_display_y = m.display_y;
  g_frame_width = m.frame_width;
  g_frame_height = m.frame_height;
  g_layout_base_y = m.base_y;
  // 432 is 36 * 12, so a cell of 12 puts the view at the base; 14 moves it 72 further.
  g_view_top = 36 * cell + m.base_y - 432;
  g_legend_y = m.frame_height - m.legend_dy;
  g_path_text_y = m.path_text_y;

  int base_x = m.base_x;
  int view_left = 36 * cell + m.base_x - 432;
  int legend_x = m.frame_width + m.legend_dx;
  int path_text_x = m.path_text_x;
  // With the legend shown, small cells make room for it on the left.
  if ((settings & PREF_LEGEND) && cell <= 11) {
    base_x += 20;
    view_left += 20;
    path_text_x += 20;
    if (cell == 11) legend_x += 10;
  }
  g_layout_base_x = base_x;
  g_view_left = view_left;
  g_legend_x = legend_x;
  g_path_text_x = path_text_x;
}

BoardCorner board_origin() {
  const int half = g_board_size / 2;
  return {half + g_display_x - g_view_left - 60, half + g_display_y - g_view_top - 60};
}

// Leaves the list and toolbar globals alone; only layout_top_row sets those.
void update_layout() {
  compute_layout();
  set_geometry();
}
