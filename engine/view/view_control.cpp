#include "engine/view/view_control.h"

#include <algorithm>
#include <cstring>

#include "engine/gui_api.h"
#include "engine/model/cover_groups.h"
#include "engine/model/cover_logic.h"
#include "engine/model/defs.h"
#include "engine/model/engine_state.h"
#include "engine/model/grid.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/record_clipboard.h"
#include "engine/model/undo.h"
#include "engine/view/board.h"
#include "engine/view/grid_transform.h"
#include "engine/view/image_export.h"
#include "engine/view/mouse.h"
#include "engine/view/palette.h"
#include "engine/view/path_display.h"
#include "engine/view/raster.h"
#include "engine/view/sets_panel.h"
#include "engine/view/view_loop.h"
#include "platform/engine_thread.h"
#include "platform/model_lock.h"

SharedWord<int> g_view_flags_req{5};
SharedWord<int> g_view3d{0};
float g_mouse_sensitivity = 1.0f;
float g_light_dir[3];
int g_chain_ramp = 0;
int g_export_active = 0;
int g_sets_frames = 0;

uint8_t g_view_image[VIEW_IMAGE_H * VIEW_IMAGE_STRIDE];
uint8_t g_board_image[BOARD_CANVAS_MAX * BOARD_CANVAS_MAX * 3];
ImageRegion g_last_region;

namespace {
const EngineState kState{g_board_image, g_chain_ramp, g_export_active, g_last_region, g_light_dir,
                          g_mouse_sensitivity, g_sets_frames, g_view3d, g_view_flags_req, g_view_image};
}  // namespace

namespace {

constexpr float PI_F = 3.14159265f;
constexpr int MODIFIER_KEYS = MOD_SHIFT | MOD_ALT | MOD_CONTROL;
// Steps of the keys 'A' and 'S' through the edit buffer.
constexpr int PATH_JUMP = 50;
constexpr int KEY_ESC = 27;
constexpr float OPACITY_STEP = 0.05f;

// Channel sums (blue + green + red) of canvas row y from column x0 - 1 on,
// count of them; 0 outside the canvas.
void channel_sums(int y, int x0, int count, int* out) {
  for (int k = 0; k < count; k++) {
    const int x = x0 - 1 + k;
    if (y < 0 || y >= CANVAS_H || x < 0 || x >= CANVAS_W) {
      out[k] = 0;
      continue;
    }
    const uint8_t* p = g_main_canvas + (static_cast<long>(y) * CANVAS_W + x) * 3;
    out[k] = p[0] + p[1] + p[2];
  }
}

// The local contrast of the flat view: px holds a pixel's channels (blue,
// green, red), own their sum and around the sum over its eight neighbours.
void local_contrast(int px[3], int own, int around) {
  if (own == 0) return;
  float gain = 1.0f + 0.2f * (1.0f - static_cast<float>(around) / (8.0f * static_cast<float>(own)));
  gain = std::clamp(gain, 0.5f, 1.5f);
  for (int k = 0; k < 3; k++) px[k] = std::min(255, static_cast<int>(static_cast<float>(px[k]) * gain));
}

}  // namespace

void step_path(bool forward) {
  const int count = g_path_count;
  int cur = g_cur_path;
  if (count <= 0) {
    cur = 0;  // an empty buffer has no path to step to
  } else if (forward) {
    cur = cur + 1 >= count || cur + 1 < 0 ? 0 : cur + 1;
  } else {
    cur = cur - 1 < 0 || cur - 1 >= count ? count - 1 : cur - 1;
  }
  g_cur_path = cur;
  path_changed();
}

// ---- Rotation ------------------------------------------------------------------------

void drag_rotate(int light) {
  const int n = g_board_size;
  const float s = 1.0f / (static_cast<float>(n) * (1.0f / 9.0f) * PI_F * g_mouse_sensitivity);
  const int left = g_display_x;
  const int mx = std::max(left, std::min(static_cast<int>(g_mouse_x), left + 2 * n - 120));
  // The panel position of the canvas centre.
  const int even = n / 2 + n / 2;
  const int cx = even + left - g_view_left - 60;
  const int cy = even + g_display_y - g_view_top - 60;
  const float ax = static_cast<float>(cx - mx) * s;
  const float ay = static_cast<float>(g_mouse_y - cy) * s;
  if (light) {
    g_light_dir[1] = ax;
    g_light_dir[2] = ay;
    return;
  }
  const float tilt = ax * ax + ay * ay;
  g_tilt_sq = tilt;
  const int before = g_view3d;
  if (tilt < TILT_FLAT) {
    g_view_ry = 0.0f;
    g_view_rx = 0.0f;
    g_view3d = 0;
    g_tilt_3d = 0;
  } else {
    g_view_ry = ax;
    g_view_rx = ay;
    if (tilt >= TILT_3D) {
      g_tilt_3d = 1;
      g_view3d = (g_view_flags & VIEW_FLAT_ONLY) ? 0 : 1;
    } else {
      g_tilt_3d = 0;
    }
  }
  if (g_view3d != before) g_redraw = 1;
}

void check_tilt() { view_tilt_threshold(); }

// ---- Canvases -----------------------------------------------------------------------------

void clear_canvas(uint8_t* canvas, int32_t* zbuf, int colour) {
  if (zbuf != nullptr) {
    std::fill(zbuf, zbuf + CANVAS_W, Z_EMPTY);
    for (int y = 1; y < CANVAS_H; y++) std::memcpy(zbuf + y * CANVAS_W, zbuf, CANVAS_W * sizeof *zbuf);
  }
  if (canvas == nullptr) return;
  const uint8_t px[3] = {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                         static_cast<uint8_t>(colour >> 16)};
  for (int x = 0; x < CANVAS_W; x++) std::memcpy(canvas + x * 3, px, 3);
  for (int y = 1; y < CANVAS_H; y++) std::memcpy(canvas + y * CANVAS_STRIDE, canvas, CANVAS_STRIDE);
}

void select_canvas(int board) {
  if (board == 1) {
    set_draw_target(g_board_canvas, g_board_width);
    g_board_x = 0;
    g_board_y = 0;
  } else if (board == 0) {
    set_draw_target(g_main_canvas, CANVAS_W);
    g_board_x = g_display_x + g_board_size / 2 - 60;
    g_board_y = g_display_y;
  }
}

// ---- Presentation ----------------------------------------------------------------------

void present_view() {
  const int x0 = VIEW_WINDOW_X + g_view_left - g_board_size;
  const int y0 = VIEW_WINDOW_Y + g_view_top - g_board_size;
  const bool flat = g_view3d == 0;
  // Channel sums of the canvas rows above, at and below the image row, for
  // the columns x0 - 1 .. x0 + 839, and their column-wise totals.
  constexpr int SPAN = VIEW_IMAGE_W + 2;
  int sums[3][SPAN];
  int columns[SPAN];
  int *above = sums[0], *here = sums[1], *below = sums[2];
  if (flat) {
    channel_sums(y0, x0, SPAN, here);
    channel_sums(y0 + 1, x0, SPAN, below);
  }
  for (int r = 0; r < VIEW_IMAGE_H; r++) {
    const int y = y0 + r;
    if (flat && r > 0) {
      int* oldest = above;
      above = here;
      here = below;
      below = oldest;
      channel_sums(y + 1, x0, SPAN, below);
      for (int k = 0; k < SPAN; k++) columns[k] = above[k] + here[k] + below[k];
    }
    uint8_t* out = g_view_image + r * VIEW_IMAGE_STRIDE;
    for (int k = 0; k < VIEW_IMAGE_W; k++, out += 3) {
      const int x = x0 + k;
      // A window that reaches past the canvas shows black there.
      if (x < 0 || x >= CANVAS_W || y < 0 || y >= CANVAS_H) {
        out[0] = out[1] = out[2] = 0;
        continue;
      }
      const uint8_t* p = g_main_canvas + (static_cast<long>(y) * CANVAS_W + x) * 3;
      int px[3] = {p[0], p[1], p[2]};
      // Row 0 and the pixels on the canvas edge (without eight neighbours)
      // are copied plain.
      if (flat && r > 0 && x > 0 && x < CANVAS_W - 1 && y > 0 && y < CANVAS_H - 1) {
        const int own = here[k + 1];
        local_contrast(px, own, columns[k] + columns[k + 1] + columns[k + 2] - own);
      }
      out[0] = static_cast<uint8_t>(px[2]);
      out[1] = static_cast<uint8_t>(px[1]);
      out[2] = static_cast<uint8_t>(px[0]);
    }
  }
  // An export saves what the screen shows: the filtered pixels go back into
  // the canvas, once every pixel has been filtered from the unfiltered ones.
  if (g_export_active && flat) {
    for (int r = 1; r < VIEW_IMAGE_H; r++) {
      const int y = y0 + r;
      if (y < 0 || y >= CANVAS_H) continue;
      const uint8_t* in = g_view_image + r * VIEW_IMAGE_STRIDE;
      for (int k = 0; k < VIEW_IMAGE_W; k++, in += 3) {
        const int x = x0 + k;
        if (x < 0 || x >= CANVAS_W) continue;
        uint8_t* p = g_main_canvas + (static_cast<long>(y) * CANVAS_W + x) * 3;
        p[0] = in[2];
        p[1] = in[1];
        p[2] = in[0];
      }
    }
  }
  // A frame laid out for an image at a grid size the screen does not show
  // stays off the screen.
  if (!g_grid_as_chosen) draw_view_image();
}

void present_view_sets(int /*ignored*/, int with_sets) {
  if (with_sets) draw_sets_panel(SETS_PANEL_X, SETS_PANEL_Y);
  g_sets_frames++;
  present_view();
}

void present_board() {
  const int w = std::clamp(static_cast<int>(g_board_width), 0, BOARD_CANVAS_MAX);
  for (int y = 0; y < w; y++)
    for (int x = 0; x < w; x++) {
      const uint8_t* p = g_board_canvas + (y * w + x) * 3;
      uint8_t* q = g_board_image + (y * w + x) * 3;
      q[0] = p[2];
      q[1] = p[1];
      q[2] = p[0];
    }
  g_board_pending.store(1, std::memory_order_release);
  gui_callback(CB_BOARD_READY, 3);
}

void present_maker_board() {
  // The values are shown and the digit filter is off whatever the user's
  // style word and filter say; the user's words themselves stay as they are.
  g_draw_style = g_style_flags & ~STYLE_HIDE_VALUES;
  g_draw_filter = 0;
  select_canvas(1);
  paint_cells(1);
  paint_board();
  present_board();
}

void wait_board_drawn(int wait_buttons) {
  while (!platform::engine_quit_requested() &&
         (g_board_pending.load(std::memory_order_acquire) != 0 || (wait_buttons && g_mouse_buttons != 0)))
    engine_sleep(BOARD_PENDING_SLEEP_MS);
}

void present_board_wait(int wait_buttons) {
  g_board_pending = 1;
  present_board();
  wait_board_drawn(wait_buttons);
}

// ---- Saved images ---------------------------------------------------------------------------

bool view_image_region(int type, ImageRegion* out) {
  const int n = g_board_size;
  ImageRegion r{};
  switch (type) {
    case 2:
      r = {CANVAS_CX - n / 2, CANVAS_CY - n / 2, CANVAS_CX - n / 2 + n, CANVAS_CY - n / 2 + n};
      break;
    case 3:
      r = {CANVAS_CX - 4 - n / 2, CANVAS_CY - 4 - n / 2, CANVAS_CX - 4 - n / 2 + n + 8, CANVAS_CY - 4 - n / 2 + n + 8};
      break;
    case 4:
      if (static_cast<long long>(g_last_region.x1 - g_last_region.x0) * (g_last_region.y1 - g_last_region.y0) == 0)
        return false;
      g_region_x0 = g_last_region.x0;
      g_region_y0 = g_last_region.y0;
      g_region_x1 = g_last_region.x1;
      g_region_y1 = g_last_region.y1;
      [[fallthrough]];
    case 1: {
      // The rectangle is stored back with its corners in order.
      const int x0 = g_region_x0, y0 = g_region_y0, x1 = g_region_x1, y1 = g_region_y1;
      r = {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
      g_region_x0 = r.x0;
      g_region_y0 = r.y0;
      g_region_x1 = r.x1;
      g_region_y1 = r.y1;
      g_last_region = r;
      update_region_menu();
      break;
    }
    default:
      return false;
  }
  // Only canvas pixels can be saved.
  r.x0 = std::clamp(r.x0, 0, CANVAS_W);
  r.x1 = std::clamp(r.x1, 0, CANVAS_W);
  r.y0 = std::clamp(r.y0, 0, CANVAS_H);
  r.y1 = std::clamp(r.y1, 0, CANVAS_H);
  if (out) *out = r;
  return r.x1 > r.x0 && r.y1 > r.y0;
}

ChosenGridLayout::ChosenGridLayout(bool on) {
  const uint16_t settings = g_defs.settings;
  if (!on || g_grid_as_chosen || shown_grid_size(settings) == chosen_grid_size(settings)) return;
  g_grid_as_chosen = 1;
  active_ = true;
  update_layout();
}

void ChosenGridLayout::restore() {
  if (!active_) return;
  active_ = false;
  g_grid_as_chosen = 0;
  update_layout();
  g_redraw = 1;
}

void save_view_image(int type, const char* name) {
  // The board square where the export draws it: at the grid size chosen.
  const bool grid = type == 2 || type == 3;
  ImageRegion r;
  bool region = false;
  {
    const ChosenGridLayout chosen(grid);
    region = view_image_region(type, &r);
  }
  if (!region) return;
  export_image(name, g_main_canvas + (static_cast<size_t>(r.y0) * CANVAS_W + r.x0) * 3, r.x1 - r.x0, r.y1 - r.y0,
               CANVAS_W, grid);
}

// ---- Paths, groups, puzzles --------------------------------------------------------------

int find_path_set(int path, int cand, int* position) {
  if (path < 0 || path >= PATH_SLOTS) return 0;
  const LogicPath& p = g_paths[path];
  const int count = std::min(static_cast<int>(p.base_count), MAX_LIST_SETS);
  if (p.base_index < 0 || p.base_index + count > LIST_POOL_SIZE) return 0;
  for (int i = 0; i < count; i++) {
    const int set = g_base_pool[p.base_index + i];
    if (set < 0 || set >= NSETS) continue;
    int16_t members[MAX_CANS];
    const int open = set_open_cands(set, members);
    for (int m = 0; m < open; m++)
      if (members[m] == cand) {
        if (position) *position = m;
        return set | 0x8000;
      }
  }
  return 0;
}

void prev_cover_group() {
  const int g = g_cover_group - 1;
  g_cover_group = g < 0 ? g_cover_group_count : g;
  g_redraw = 1;
}

void next_cover_group() {
  const int g = g_cover_group + 1;
  g_cover_group = g > g_cover_group_count ? 0 : g;
  g_redraw = 1;
}

namespace {
// Where a step through the puzzle file starts: the current record; for a
// pasted or made grid, the record it replaced (its row follows the file's
// changes); else -1 (no place in the file: the step goes to the first or
// the last puzzle).
int step_origin() {
  const int index = g_puzzle_index;
  if (index >= 0) return index;
  const int slot = replaced_record();
  return slot >= 0 ? slot : index;
}
}  // namespace

void step_puzzle(int forward) {
  // No file, nothing to step through: the puzzle, its number and the lists
  // stay as they are (a load would fail and leave the number on a puzzle the
  // grid does not hold).
  if (g_pfile_name[0] == 0) {
    log_text(STEP_NO_PUZZLE_FILE, 3);
    return;
  }
  const int count = g_puzzle_count;
  const int index = step_origin();
  int next;
  if (forward)
    next = index >= count - 1 ? 0 : index + 1;
  else
    next = index <= 0 ? count - 1 : index - 1;
  post_reload(next, LOAD_PFILE);
  g_puzzle_sel = next;
  refresh_puzzle_list(9);
}

void go_previous(int puzzle) {
  if (puzzle == 1) {
    step_puzzle(0);
  } else if (puzzle == 0) {
    step_path(false);
    g_redraw = 1;
  }
}

void go_next(int puzzle) {
  if (puzzle == 1) {
    step_puzzle(1);
  } else if (puzzle == 0) {
    step_path(true);
    g_redraw = 1;
  }
}

void opacity_step(int up) {
  // The opacity is a blend weight: a step never takes it out of 0..1.
  const float o = g_opacity;
  if (up) {
    if (o < 0.975f) g_opacity = std::min(1.0f, o + OPACITY_STEP);
  } else if (o > 0.025f) {
    g_opacity = std::max(0.0f, o - OPACITY_STEP);
  }
  g_redraw = 1;
}

int null_view_op() { return 0; }

int morph_drag_step() {
  // The drag ends once no modifier key is held any more.
  if ((g_modifiers & MODIFIER_KEYS) == 0) g_drag_state.update([](int s) { return s == 1 ? 2 : s; });
  // While it runs the hovered candidate follows the mouse: the end of the drag.
  const int state = g_drag_state;
  if (state == 1 || state == 2) update_hover();
  if (state != 2) return 0;
  // The released drag exchanges the rows or columns it spans.
  morph_drag();
  g_drag_state = 0;
  g_command = CMD_REEVAL | CMD_NO_AUTO;
  return VL_ESCAPE;
}

// ---- Keys ----------------------------------------------------------------------------------

int view_key(int key) {
  const uint32_t mode = g_logic_mode;
  if ((mode & (MODE_TRUTHS | MODE_CANDIDATES)) && (key == KEY_RIGHT || key == KEY_LEFT)) {
    step_path(key == KEY_RIGHT);
    g_redraw = 1;
    return 0;
  }
  if ((g_view_extra_bits & VIEW_EXTRA_PERMS) && g_perm_count != 0) {
    // The arrows step through the permutations of the path; the cover-group
    // keys are not handled meanwhile.
    const int count = g_perm_count;
    if (key == KEY_UP) {
      g_perm_shown = g_perm_shown + 1 >= count || g_perm_shown < 0 ? 0 : g_perm_shown + 1;
      g_redraw = 1;
      return 0;
    }
    if (key == KEY_DOWN) {
      g_perm_shown = g_perm_shown <= 0 || g_perm_shown > count ? count - 1 : g_perm_shown - 1;
      g_redraw = 1;
      return 0;
    }
  } else if (mode & MODE_COVER_GROUPS) {
    if (key == KEY_UP) {
      prev_cover_group();
      return 0;
    }
    if (key == KEY_DOWN) {
      next_cover_group();
      return 0;
    }
    if (key == KEY_ESC) {
      end_cover_group_edit(REQ_END_GROUP_EDIT);
      return 0;
    }
    if (key == 10 || key == 13) {
      end_cover_group_edit((g_modifiers & MOD_SHIFT) ? REQ_EDIT_ALL_GROUPS : REQ_EDIT_GROUP);
      return 0;
    }
  }
  if (key >= '1' && key <= '9') return 0;
  switch (key) {
    case KEY_ESC:
      if (g_select_mode == 1) {
        g_select_mode = 0;
        g_redraw = 1;
        update_cursor(0);
      }
      g_stop = 1;
      return VL_ESCAPE;
    case 'A':
      for (int i = 0; i < PATH_JUMP; i++) step_path(false);
      return 0;
    case 'S':
      for (int i = 0; i < PATH_JUMP; i++) step_path(true);
      return 0;
    case 'M':
      g_mouse_sensitivity = g_mouse_sensitivity > 0.5f ? 0.5f : 1.0f;
      return 0;
    case 'R':
      g_chain_ramp = !g_chain_ramp;
      return 0;
    default:
      return 0;
  }
}
