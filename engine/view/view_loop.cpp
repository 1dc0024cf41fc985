#include "engine/view/view_loop.h"

#include <algorithm>
#include <cstring>

#include "engine/gui_api.h"
#include "engine/logic/maker.h"
#include "engine/logic/step_history.h"
#include "engine/logic/step_solver.h"
#include "engine/model/cans.h"
#include "engine/model/chain_recorder.h"
#include "engine/model/clocks.h"
#include "engine/model/cover_groups.h"
#include "engine/model/defs.h"
#include "engine/model/edit_ops.h"
#include "engine/model/engine_state.h"
#include "engine/model/grid.h"
#include "engine/model/grid_eval.h"
#include "engine/model/logic_tools.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/search_state.h"
#include "engine/model/trace_settings.h"
#include "engine/model/undo.h"
#include "engine/view/board.h"
#include "engine/view/cube_render.h"
#include "engine/view/diagram.h"
#include "engine/view/fonts.h"
#include "engine/view/mouse.h"
#include "engine/view/palette.h"
#include "engine/view/path_display.h"
#include "engine/view/path_draw.h"
#include "engine/view/raster.h"
#include "engine/view/view_control.h"
#include "engine/view/view_math.h"
#include "platform/engine_thread.h"
#include "platform/model_lock.h"

int g_clear_on_return = 0;
int g_blink = 0;
int g_blink_latch = 0;
SharedWord<int> g_click_pending{0};
int g_blink_used = 0;
SharedWord<int> g_path_step{0};
int g_last_drawn_path = -1;
float g_tilt_sq = 0.0f;
int g_tilt_3d = 0;
int g_last_view_flags = -1;
int g_filter_drawn = 0;
int g_bar_size3d = 18;
int g_set_size3d = 6;
int g_cand_size3d = 8;
SharedWord<uint32_t> g_view_turns{0};

namespace {
const EngineState kState{g_bar_size3d, g_blink, g_blink_latch, g_blink_used, g_cand_size3d,
                          g_clear_on_return, g_click_pending, g_filter_drawn, g_last_drawn_path,
                          g_last_view_flags, g_path_step, g_set_size3d, g_tilt_3d, g_tilt_sq,
                          g_view_turns};
}  // namespace

namespace {

// Batch passes between two frames of the batch loop.
constexpr unsigned BATCH_FRAME_EVERY = 10;
// The pause of the batch loop between two passes.
constexpr int BATCH_PASS_SLEEP_MS = 1;

// Colours of the frame's overlays.
constexpr int WALL_QUAD_COLOUR = 0x876543;
constexpr int AXIS_INK = 0xb0b0b0;
constexpr int PROMPT_INK = 0xcc2203;
// The chain recorder's text: its lines lie this far apart.
constexpr int CHAIN_LINE_PITCH = 18;
constexpr int CHAIN_LINK_INK = 0xb00003;
constexpr int CHAIN_INK = 0x000003;
// The truth/link diagram lies this far from the layout base.
constexpr int DIAGRAM_OFFSET_X = 270;
constexpr int DIAGRAM_OFFSET_Y = 140;
constexpr int BAR_FRAME_COLOUR = 0xa0a0a0;
constexpr float OPACITY_SOLID = 0.95f;  // from here on the 3D view hides the board texture

// The explorer's view presets for a freshly loaded puzzle.
constexpr float PRESET_3D_RX = -1.225f;
constexpr float PRESET_3D_RY = -0.5f;

void light_shades() { face_shades(g_light_dir[2], g_light_dir[1]); }

// The view matrix from the angles; the identity for the flat board only.
void build_view_matrix() {
  if (g_view_flags & VIEW_FLAT_ONLY)
    rot_matrix(g_view_matrix, 0.0f, 0.0f, 0.0f);
  else
    rot_matrix(g_view_matrix, g_view_rx, g_view_ry, g_view_rz);
}

// The view state that a freshly loaded puzzle starts with.
void apply_view_preset() {
  make_palette();
  const int preset = g_explorer_view_preset;
  if (preset == 1) {
    g_view_rx = PRESET_3D_RX;
    g_view_ry = PRESET_3D_RY;
    g_view3d = 1;
    g_view_flags &= ~VIEW_FLAT_ONLY;
  } else if (preset == 2) {
    g_view_rx = 0.0f;
    g_view_ry = 0.0f;
    g_view3d = 0;
    g_view_flags |= VIEW_FLAT_ONLY;
  } else if (!(g_view_flags & VIEW_FLAT_ONLY)) {
    g_view3d = 1;
  }
  if (g_view3d) {
    rot_matrix(g_view_matrix, g_view_rx, g_view_ry, g_view_rz);
    light_shades();
  }
  g_cross_x = CANVAS_CENTRE_X;
  g_cross_y = CANVAS_CENTRE_Y;
  g_view_flags_req = static_cast<int>(g_view_flags);
  // The panel point that shows the canvas centre.
  const int n = g_board_size;
  g_rotation_point.x = n + g_display_x - g_view_left - 60;
  g_rotation_point.y = n + g_display_y - g_view_top - 60;
  g_cover_group_count = 0;
}

// One grid line of the dump file: '1'..'9' for values, '0' for empty cells,
// row by row, followed by the mark.
void dump_grid_line(char mark) {
  char line[83];
  for (int cell = 0; cell < 81; cell++) {
    char ch = '0';
    for (int d = 0; d < 9; d++) {
      if ((g_cube[cell * 9 + d] & CUBE_STATE_MASK) == CUBE_VALUE) {
        ch = static_cast<char>('1' + d);
        break;
      }
    }
    line[cell] = ch;
  }
  line[81] = mark;
  line[82] = 0;
  write_dumpfile(line, 1);
}

// Row and column numbers beside the flat board, for the cell sizes that have
// room for them.
void draw_axis_numbers() {
  struct Place {
    int cell, xc, yc, xr, yr;
  };
  static constexpr Place PLACES[] = {
      {9, 216, 90, 180, 325}, {11, 147, 56, 108, 291}, {12, 112, 35, 70, 275}, {14, 45, 0, -2, 246}};
  const int cell = g_cell_size;
  const Place* p = nullptr;
  for (const Place& q : PLACES)
    if (q.cell == cell) p = &q;
  if (p == nullptr) return;
  const unsigned settings = g_defs.settings;
  const int wide = (settings & PREF_COMPACT) ? 162 : 0;
  const int base = g_display_x + g_board_size / 2 - 60;
  const int pitch = g_cell_pitch;
  for (int i = 0; i < 9; i++) {
    const char text[2] = {static_cast<char>('1' + i), 0};
    draw_text(base + i * pitch + p->xc + wide, p->yc + 200, text, AXIS_INK, NO_PAPER, 1);
    draw_text(base + p->xr + wide, p->yr + i * pitch, text, AXIS_INK, NO_PAPER, 1);
  }
}

// The 81 digits of the solution, small, beside the legend.
void draw_solution_digits() {
  const unsigned settings = g_defs.settings;
  const int legend_x = g_legend_x;
  const int x0 = !(settings & PREF_LEGEND) && g_cell_size <= 11 ? legend_x : legend_x - 10;
  const int ink = g_view3d ? 0xa0a0a0 : 0x404040;
  const int top = 750 - g_layout_base_y;
  for (int r = 0; r < 9; r++)
    for (int c = 0; c < 9; c++)
      draw_glyph('0' + g_solution[r * 9 + c], x0 + 8 * c + 3 * (c / 3), top + 8 * r + 3 * (r / 3), ink, NO_PAPER, 0);
}

// The segment bar of the visualizer below the board: a grey frame and the
// filled segments side by side. The boxes are h pixels high, the frame two
// more; draw_cand_cube takes half-sizes.
void draw_segment_bar() {
  const int h = g_view3d ? 9 : 6;
  const int y = -(g_board_size / 2) - 18;
  const int width = g_bar_width;
  const int seg = g_bar_segment_width;
  const int colour = g_digit_colours[std::clamp(g_bar_colour, 0, 9)];
  draw_cand_cube(0, y, 100, width / 2, (h + 2) / 2, 2, BAR_FRAME_COLOUR, QUAD_EDGES);
  const int left = -(width / 2);
  for (int i = 0; i < g_bar_filled; i++)
    draw_cand_cube(left + i * seg + seg / 2, y, 100, seg / 2, h / 2, h / 2, colour, QUAD_EDGES);
}

// The chain recorder's text under the board, in at most three lines; the
// link and bracket characters stand out.
void draw_chain_text() {
  int start[CHAIN_TEXT_LINES], len[CHAIN_TEXT_LINES];
  const int lines = split_chain_text(g_chain_text, start, len);
  for (int k = 0; k < lines; k++) {
    int x = g_path_text_x;
    const int y = g_path_text_y + CHAIN_LINE_PITCH * k;
    for (int i = 0; i < len[k]; i++) {
      const char glyph[2] = {g_chain_text[start[k] + i], 0};
      const int ink = std::strchr("()=-|", glyph[0]) != nullptr ? CHAIN_LINK_INK : CHAIN_INK;
      x += draw_text(x, y, glyph, ink, NO_PAPER, 2);
    }
  }
}

// The overlays of the interactive view (step 12 of a frame).
void draw_overlays(bool redraw) {
  const unsigned settings = g_defs.settings;
  if (!(settings & PREF_COMPACT)) draw_diagram(g_layout_base_x + DIAGRAM_OFFSET_X, g_layout_base_y + DIAGRAM_OFFSET_Y);
  if (!g_mouse_rotation && g_view3d) cross_hair(g_cross_x, g_cross_y, 0);
  if (g_select_mode == 1) draw_text(750, 539, "Select Candidate", PROMPT_INK, g_background, 0);
  if (!(settings & PREF_COMPACT) && (settings & PREF_SHOW_SOLUTION) && g_solution_count != 0) draw_solution_digits();
  if (g_chain_mode == 1 && g_chain_text[0] != 0) draw_chain_text();
  if (g_region_mode) draw_text(750, 499, "LeftClick to Start, RightClick to Save", PROMPT_INK, g_background, 0);
  if (redraw) {
    g_blink = 0;
    g_panel_dirty |= PANEL_STATUS;
  }
  if (g_region_mode) draw_rubber_band();
}

}  // namespace

// ---- Pieces ------------------------------------------------------------------------

void view_tilt_threshold() {
  const float sq = g_view_rx * g_view_rx + g_view_ry * g_view_ry;
  g_tilt_sq = sq;
  const int before = g_view3d;
  if (sq < TILT_FLAT) {
    g_view_rx = 0.0f;
    g_view_ry = 0.0f;
    g_view3d = 0;
    g_tilt_3d = 0;
  } else if (sq < TILT_3D) {
    g_tilt_3d = 0;
  } else {
    g_tilt_3d = 1;
    g_view3d = (g_view_flags & VIEW_FLAT_ONLY) ? 0 : 1;
  }
  if (g_view3d != before) g_redraw = 1;
}

void compute_3d_sizes() {
  if (!g_view3d) {
    g_bar_size3d = 18;
    g_set_size3d = 6;
    g_cand_size3d = 8;
    return;
  }
  const int style = g_style_flags;
  int a;
  if ((style & (STYLE_SIZE_1 | STYLE_SIZE_3)) || !(style & (STYLE_SIZE_2 | STYLE_SIZE_4))) {
    g_bar_size3d = 18;
    a = 6;
  } else {
    g_bar_size3d = 26;
    a = 12;
  }
  const int cell = g_cell_size;
  if (cell == 9) {
    g_set_size3d = 4;
    g_cand_size3d = 7;
  } else if (cell == 11) {
    g_set_size3d = 5;
    g_cand_size3d = 7;
  } else {
    int d = 0;
    if (style & STYLE_LARGER) d += 1;
    if (style & STYLE_SMALLER) d -= 1;
    g_set_size3d = a + d;
    g_cand_size3d = 8 + d;
  }
}

int truth_filter_emphasis(int open_count, int filter_word) {
  if ((filter_word & FILTER_MODE_MASK) != FILTER_TRUTH) return -1;
  // Bit n of sizes chooses the sets of n open candidates (n = 1..8).
  const int sizes = (filter_word >> 5) & 0x1fe;
  if (open_count < 1 || open_count > 8 || !((sizes >> open_count) & 1)) return -1;
  const bool several = (sizes & (sizes - 1)) != 0;
  const int smallest = __builtin_ctz(static_cast<unsigned>(sizes));
  return several && open_count == smallest ? 1 : 0;
}

bool key_answer_ends_loop(int answer) {
  return answer == 'e' || answer == 'E' || answer == 'q' || answer == VL_ESCAPE ||
         (answer >= 1001 && answer <= 1100);
}

void view_loop_enter(int mode, ViewTrackers& t) {
  t = ViewTrackers{};
  t.last_mouse_x = g_board_size - 60;
  t.last_mouse_y = g_board_size - 60;

  g_redraw = 1;
  g_view_rz = 0.0f;
  if (g_just_loaded) apply_view_preset();
  view_tilt_threshold();

  // The current path's candidate mask; an index outside the records (the
  // clamp below comes later) takes path 0's.
  const int cur = g_cur_path;
  g_cur_path_mask = g_paths[cur >= 0 && cur < PATH_SLOTS ? cur : 0].mask;
  set_draw_target(g_main_canvas, CANVAS_W);
  clear_cand_colours();
  clear_status_texts();
  compute_3d_sizes();
  // The matrix is rebuilt in the flat view too: a view that went flat since
  // the last frame must not keep the old rotation.
  build_view_matrix();
  if (g_view3d) light_shades();

  if (mode != VIEW_INTERACTIVE) return;
  g_command = 0;
  g_request = 0;
  // A new puzzle's run taken and never begun (a load came first) is over.
  g_new_puzzle_run = 0;
  g_last_drawn_path = -1;
  g_evaluated_group = -1;
  g_grid_check = 0;
  g_cover_group = 0;
  g_panel_dirty |= PANEL_STATUS;
  if (g_cur_path >= g_path_count) g_cur_path = 0;
}

int view_loop_poll(ViewTrackers& t) {
  follow_solver_window();
  // A click restarts the blink.
  if (g_click_pending.exchange(0) != 0) {
    g_blink = 1;
    g_blink_latch = 0;
    view_clock_start();
  }
  // The blink phase flips every 2^19 microseconds.
  const uint32_t us = static_cast<uint32_t>(view_clock_us());
  if (!(us & BLINK_PHASE_BIT) && g_blink_latch == 0) {
    g_blink_latch = 1;
    g_blink = 0;
  } else if ((us & BLINK_PHASE_BIT) && g_blink_latch == 1) {
    g_blink_latch = 0;
    g_blink = 1;
  }

  // The key mailbox: the key handler's answer becomes the result.
  int result = 0;
  const int key = g_key.exchange(0);
  if (key != 0) result = view_key(key);
  if (key_answer_ends_loop(result)) return result;

  if (g_select_mode == 2) return VL_PICKED;
  if (g_reload.load(std::memory_order_acquire) != 0) return VL_RELOAD;
  // Acquire: what the GUI stored before its ask (the navigator's run
  // settings, a cleared stop request) is seen with it.
  if (g_command.load(std::memory_order_acquire) != 0) {
    result = view_command();
    if (result != 0) return result;
  }
  if (g_request.load(std::memory_order_acquire) != 0) {
    result = tool_command();
    if (result != 0) return result;
  }
  const int style = g_style_flags;
  if (style != t.last_style) {
    compute_3d_sizes();
    t.last_style = style;
  }
  if (g_select_mode == 5) return VL_PICKED;
  g_view_flags = static_cast<int>(g_view_flags_req);

  // Morph drag: released once no modifier key is held any more.
  if (morph_drag_step() != 0) return VL_ESCAPE;

  // Path step of the mouse wheel, wrapping at both ends.
  const int step = g_path_step;
  if (step == 1 || step == -1) {
    step_path(step == 1);
    g_redraw = 1;
    g_path_step = 2;
  }
  return 0;
}

bool view_frame_due(const ViewTrackers& t) {
  return g_region_mode != 0 || g_last_drawn_path != g_cur_path || g_mouse_x != t.last_mouse_x ||
         g_mouse_y != t.last_mouse_y || g_view_flags != g_last_view_flags || g_redraw != 0 ||
         (g_blink != t.last_blink && (g_view3d != 0 || g_blink_used != 0)) ||
         g_mouse_rotation != t.last_rotation || g_grid_check != t.last_grid_check ||
         g_grid_status != t.last_grid_status;
}

void view_frame(int mode, ViewTrackers& t) {
  // The style word as the user has it now; the frame draws from this copy.
  take_draw_style();

  // 1. The request for a whole new frame is taken now: one raised while this
  // frame draws (a colour or a setting changed after its part was drawn)
  // asks for the next frame.
  bool redraw = g_redraw.exchange(0) != 0;
  // What the change detection compares.
  t.last_mouse_x = g_mouse_x;
  t.last_mouse_y = g_mouse_y;
  t.last_blink = g_blink;
  t.last_rotation = g_mouse_rotation;
  t.last_grid_check = g_grid_check;
  t.last_grid_status = g_grid_status;

  // 2. View matrix. Changed view flags redraw everything; the flat board
  // stops the mouse rotation and is seen through the identity.
  const bool shading = (g_view_options & VIEW_OPTION_LIGHT) != 0;
  if (g_view_flags != g_last_view_flags) {
    redraw = true;
    if (g_view_flags & VIEW_FLAT_ONLY) g_mouse_rotation = 0;
    build_view_matrix();
    if (!(g_view_flags & VIEW_FLAT_ONLY) && g_view3d) light_shades();
  } else if (g_mouse_rotation) {
    drag_rotate(0);
    rot_matrix(g_view_matrix, g_view_rx, g_view_ry, g_view_rz);
  } else if (shading && g_view3d && (g_modifiers & (MOD_ALT | MOD_CONTROL)) == (MOD_ALT | MOD_CONTROL)) {
    drag_rotate(1);
  }
  if (shading && g_view3d) light_shades();

  // 3. A blank frame. g_blink_used tells the next turns whether this frame
  // draws blinking marks.
  g_blink_used = 0;
  std::memset(g_highlight_drawn, 0, sizeof g_highlight_drawn);
  clear_canvas(g_main_canvas, g_zbuffer, g_background);

  // 4. The board frame and the candidates.
  draw_board_frame();
  draw_candidates();

  // 5. Sizes.
  const int size_bits = g_draw_style & STYLE_REDRAW_BITS;
  if (size_bits != t.last_size_bits) {
    redraw = true;
    t.last_size_bits = size_bits;
  }
  if (redraw) compute_3d_sizes();

  // 6. The Truth cell filter shows the sets of the chosen sizes.
  const int filter = g_filter_digits;
  g_filter_drawn = 0;
  if ((filter & FILTER_MODE_MASK) == FILTER_TRUTH && ((filter >> 5) & 0x1fe) != 0) {
    // Shadows stay off while the filter's sets are drawn.
    const int shadows = g_draw_style & STYLE_SHADOWS;
    g_draw_style &= ~STYLE_SHADOWS;
    for (int s = 0; s < NCSETS; s++) {
      if (g_set_info[s].open_count == 0) continue;
      g_filter_drawn = 1;
      const int emphasis = truth_filter_emphasis(g_set_info[s].open_count, filter);
      if (emphasis >= 0) draw_set(s, 3, 6, emphasis);
    }
    g_draw_style |= shadows;
  }

  // 7. The current path, evaluated when it changed, and drawn.
  show_path(g_cur_path, mode);

  // 8. The 2D board, painted into the board canvas.
  select_canvas(1);
  paint_cells(1);
  paint_board();
  select_canvas(0);

  // 9. The legend.
  if (g_defs.settings & PREF_LEGEND) draw_legend();

  // 10. The board canvas on the board plane.
  if (!g_view3d || g_opacity < OPACITY_SOLID) {
    float q[4][3];
    copy_wall_quad(0, q);
    draw_quad3d(q[0], q[1], q[2], q[3], WALL_QUAD_COLOUR, QUAD_WALL);
  }

  // 11. Row and column numbers.
  if (!g_view3d && (g_defs.settings & PREF_SHOW_AXIS)) draw_axis_numbers();

  // 12. Overlays of the interactive view.
  if (mode == VIEW_INTERACTIVE) draw_overlays(redraw);

  // 13. The segment bar.
  if (g_bar_shown) draw_segment_bar();

  // 14. The frame goes to the GUI.
  present_view();
  g_path_step = 0;

  // 15. Bookkeeping.
  if (mode & VIEW_NO_BOOKKEEPING) return;
  g_panel_dirty |= PANEL_STATUS;
  g_last_drawn_path = g_cur_path;
  g_last_view_flags = g_view_flags;
}

// ---- The loop --------------------------------------------------------------------

int view_loop(int mode) {
  ViewTrackers t;
  view_loop_enter(mode, t);
  int result = 0;
  if (mode != VIEW_INTERACTIVE) {
    view_frame(mode, t);
  } else {
    for (;;) {
      if (platform::engine_quit_requested()) {
        result = VL_EXIT;
        break;
      }
      g_view_turns.fetch_add(1);
      result = view_loop_poll(t);
      if (result != 0) {
        // Every turn ends with the model lock let go for a moment.
        engine_yield();
        break;
      }
      if (!view_frame_due(t)) {
        engine_sleep(VIEW_IDLE_SLEEP_MS);
        continue;
      }
      view_frame(mode, t);
      // While the view follows the mouse the next frame follows at once.
      if (g_mouse_rotation)
        engine_yield();
      else
        engine_sleep(VIEW_FRAME_SLEEP_MS);
    }
  }
  if (g_clear_on_return) {
    clear_canvas(g_main_canvas, nullptr, g_background);
    present_view();
    g_clear_on_return = 0;
  }
  return result;
}

// ---- Requests ------------------------------------------------------------------

void batch_pass_report() {
  if ((g_batch_mode & 2) && g_step_total <= 9) {
    int large = 0;
    const int steps = g_step_total < 0 ? 0 : g_step_total;
    for (int i = 0; i < steps; i++)
      if (g_step_truth_counts[i] > 2) large++;
    if (large == 1) {
      dump_grid_line('+');
      log_text("Save 6B\n", 1);
      if (g_step_total <= 4) {
        log_text("Special!\n", 3);
        dump_grid_line('*');
        log_text("Save 6B\n", 1);
      }
    }
  }
  g_batch_mode &= 1;
}

int run_batch() {
  g_trace_kind = 0;
  g_batch_mode = 1;
  int result = VL_REBUILD;
  for (unsigned pass = 0;; pass++) {
    // Closing the program ends the loop at once.
    if (platform::engine_quit_requested()) {
      result = VL_EXIT;
      break;
    }
    g_grid_status = 0;
    // A stop asked for while the loop stood between two passes (the GUI's
    // controls see no operation run then) ends it before the next pass.
    begin_user_operation();
    if (g_stop) break;
    const bool make_stopped = make_puzzle() != 0;
    clear_cur_sets(3);
    reset_edit_buffer();
    if (platform::engine_quit_requested()) {
      result = VL_EXIT;
      break;
    }
    g_stop = 0;
    step_solver(1);
    const bool solve_stopped = g_solve_stopped != 0;
    if (pass % BATCH_FRAME_EVERY == 0) view_loop(VIEW_NO_BOOKKEEPING | VIEW_ONE_FRAME);
    batch_pass_report();
    solver_window_ready();
    // Between two passes the engine is idle for a moment: the GUI's parked
    // calls get through, and its controls are read.
    g_stop = 1;
    engine_sleep(BATCH_PASS_SLEEP_MS);
    if (g_batch_mode == 0 || make_stopped || solve_stopped) break;
  }
  g_batch_mode = 0;
  g_stop = 1;
  return result;
}

int tool_command() {
  const int req = g_request;
  int result = 0;
  if (req & REQ_BATCH) {
    result = run_batch();
  } else if (req & REQ_SINGLES) {
    result = VL_SINGLES;
  } else if (req & REQ_CLEAR_CELL_COLOURS) {
    clear_cell_colours();
  } else if (req & REQ_CLEAR_CAND_MARKS) {
    clear_cand_marks();
  } else if (req & REQ_CLEAR_USER_MARKS) {
    clear_cand_bits(g_clear_mark_bits);
  } else if (req & REQ_RESTORE_ORIGINAL) {
    result = restore_original_puzzle() == 0 ? VL_REBUILD_QUIET : VL_REBUILD;
  } else if (req & REQ_REBUILD) {
    result = VL_REBUILD_QUIET;
  } else if (req & REQ_UNDO) {
    undo_last();
    result = VL_REBUILD_QUIET;
  } else if (req & REQ_REDO) {
    redo_last();
    result = VL_REBUILD_QUIET;
  } else if (req & REQ_BASE_COVER) {
    logic_tools(TOOL_BASE_COVER);
    result = VL_REBUILD;
  } else if (req & REQ_NEW_PUZZLE) {
    g_clear_on_return = 1;
    // The maker's run begins here, where its request is taken: from here to
    // the maker's start the engine lets the lock go at the turn's end, and a
    // stop control pressed there must find the run going (g_stop 0), one the
    // user asked for (the request word is cleared below), not an idle engine
    // to ask for another.
    g_new_puzzle_run = 1;
    begin_user_operation();
    result = VL_NEW_PUZZLE;
  } else if (req & (REQ_EDIT_GROUP | REQ_EDIT_ALL_GROUPS)) {
    push_undo(1, 1);
    // Reads g_request to tell the two requests apart; it is cleared below.
    apply_cover_group(g_cur_path, g_cover_group);
    result = VL_REBUILD;
  } else if (req & REQ_END_GROUP_EDIT) {
    edit_mode_truths();
    update_cursor(0);
    result = VL_REBUILD;
  } else if (req & REQ_REMOVE_LINKS) {
    logic_tools(TOOL_REMOVE_LINKS);
  } else if (req & REQ_ALL_ELIMS) {
    logic_tools(TOOL_ALL_ELIMS);
  } else if (req & REQ_CLEANUP_BUFFER) {
    cleanup_edit_buffer();
  }
  // Release: the mark of a new puzzle's run taken above (g_new_puzzle_run) is
  // seen with the cleared word (user_operation_asked).
  g_request.store(0, std::memory_order_release);
  g_redraw = 1;
  return result;
}

int view_command() {
  const int cmd = g_command;
  int result = 0;
  if (cmd & CMD_PASTE_GRID) {
    result = VL_PASTE_GRID;
  } else if (cmd & CMD_PASTE_SETS) {
    result = VL_PASTE_SETS;
  } else if (cmd & CMD_PASTE_NRCZT) {
    result = VL_PASTE_NRCZT;
  } else if (cmd & CMD_PASTE_RIBBON) {
    result = VL_PASTE_RIBBON;
  } else if (cmd & CMD_PASTE_EUREKA) {
    result = VL_PASTE_EUREKA;
  } else if (cmd & CMD_PASTE_EUREKA_ASIS) {
    result = VL_PASTE_EUREKA_ASIS;
  } else if (cmd & CMD_ADD_EUREKA) {
    result = VL_ADD_EUREKA;
  } else if (cmd & CMD_ADD_EUREKA_ASIS) {
    result = VL_ADD_EUREKA_ASIS;
  } else if (cmd & CMD_NICE_LOOP) {
    result = VL_PASTE_NICE_LOOP;
  } else if (cmd & CMD_BACKTRACK) {
    backtrack_solutions(100, 0);
  } else if (cmd & CMD_BACKTRACK_SAVE) {
    backtrack_solutions(100, 1);
  } else if (cmd & CMD_QUICK_EDIT) {
    g_clear_on_return = 1;
    result = VL_QUICK_EDIT;
  } else if (cmd & CMD_NEW_EDIT) {
    g_clear_on_return = 1;
    result = VL_NEW_EDIT;
  } else if (cmd & CMD_CONVERT_TRUTHS) {
    logic_tools(TOOL_CONVERT_TRUTHS);
    g_redraw = 1;
    result = VL_REBUILD;
  } else if (cmd & CMD_COVER_GROUPS) {
    logic_tools(TOOL_COVER_GROUPS);
  } else if (cmd & CMD_TOGGLE_ASSUMES) {
    clear_result_marks();
    g_select_command = cmd;
    g_select_mode = 1;
    update_cursor(0);
    if (g_assume_flags != 0) {
      g_redraw = 1;
      result = VL_REBUILD;
    }
  } else if (cmd & CMD_OUTER_MASK) {
    // Left to the outer loop, which dispatches the kept word after a rebuild.
    return VL_ESCAPE;
  }
  g_command = 0;
  return result;
}

int split_chain_text(const char* text, int* start, int* len) {
  int lines = 0, pos = 0, depth = 0;
  while (text[pos] != 0 && lines < CHAIN_TEXT_LINES) {
    const int first = pos;
    int count = 0;
    while (text[pos] != 0) {
      const char ch = text[pos];
      if (count >= CHAIN_LINE_MAX) break;
      if (count > CHAIN_LINE_SOFT && depth == 0 && (ch == '-' || ch == '=')) break;
      if (ch == '(')
        depth++;
      else if (ch == ')' && depth > 0)
        depth--;
      pos++;
      count++;
    }
    start[lines] = first;
    len[lines] = count;
    lines++;
  }
  return lines;
}
