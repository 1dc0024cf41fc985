/*
 * Turns mouse events on the board into changes of the shared selection, view and editing state. A
 * press goes through hit_test, which picks the flat or the 3D mapping, and the resulting row,
 * column and digit feed set_hover and then the mark arrays. click_select is the centre: the button
 * handlers call it, and it decides between region corners, a pick, pencil marks, chain recording,
 * set forming and plain marking, in that order. The anchor in g_pick_row, g_pick_col and
 * g_pick_digit and the last clicked candidate carry the meaning of one click over to the next.
 * Results are mostly left in flags such as g_redraw, g_command and g_path_step instead of being
 * drawn or evaluated on the spot.
 */
#include "engine/view/mouse.h"

#include <algorithm>
#include <cstring>

#include "engine/gui_api.h"
#include "engine/model/cans.h"
#include "engine/model/chain_recorder.h"
#include "engine/model/defs.h"
#include "engine/model/edit_ops.h"
#include "engine/model/engine_state.h"
#include "engine/model/grid.h"
#include "engine/model/grid_eval.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/search_state.h"
#include "engine/model/undo.h"
#include "engine/model/view_settings.h"
#include "engine/view/board.h"
#include "engine/view/cube_render.h"
#include "engine/view/diagram.h"
#include "engine/view/raster.h"
#include "engine/view/view_control.h"
#include "engine/view/view_loop.h"

int g_click_highlight;
int g_last_click_cand = -1;
int g_click_button = 0;
SharedWord<int> g_mouse_rotation{0};
PanelPoint g_rotation_point;
SharedWord<int> g_drag_state{0};
int g_drag_row = 0;
int g_drag_col = 0;
int g_drag_digit = 0;
SharedWord<int> g_region_mode{0};
SharedWord<int> g_region_x0{0};
SharedWord<int> g_region_y0{0};
SharedWord<int> g_region_x1{0};
SharedWord<int> g_region_y1{0};

namespace {
const EngineState kState{g_click_button, g_click_highlight, g_drag_col,  g_drag_digit,  g_drag_row,
                          g_drag_state,   g_last_click_cand, g_mouse_rotation, g_region_mode, g_region_x0,
                          g_region_x1,    g_region_y0,       g_region_y1,       g_rotation_point};
}  // namespace

namespace {

// Region corners: the panel point plus the layout base plus these.
constexpr int REGION_OFFSET_X = 93;
constexpr int REGION_OFFSET_Y = 104;
// The flat board's origin on the panel lies this far inside the view.
constexpr int BOARD_INSET = 60;

bool candidates_hidden() { return (g_style_flags & STYLE_HIDE_CANDS) != 0; }

// The cell coordinate of a board position (-1 beside the board), and the
// sub-cell step 0..2 of a position inside a cell that starts at corner.
int cell_of(int p, int pitch) { return p < 0 || p / pitch > 8 ? -1 : p / pitch; }
// Multiplying before dividing keeps the thirds exact enough in integers: with pitch 40 and an
// offset of 27, 81 / 40 gives step 2. An offset outside 0..pitch-1 can give a step outside 0..2,
// so a caller that shifts the point has to clamp.
int third_of(int p, int corner, int pitch) { return 3 * (p - corner) / pitch; }

// The value digit (0..8) of a cell, or -1.
int cell_value_digit(int row, int col) {
  for (int d = 0; d < 9; d++)
    if ((g_cube[cand_index(row, col, d)] & CUBE_STATE_MASK) == CUBE_VALUE) return d;
  return -1;
}

// Packs a cell into one word: open digits take bits 2 to 10 and a placed value takes bits 18 to
// 26. Open digit indices 0 and 4 give 4 | 64 = 68; a placed digit index 8 gives 0x4000000.
int cell_pattern(int row, int col) {
  int bits = 0;
  for (int d = 0; d < 9; d++) {
    const uint8_t b = g_cube[cand_index(row, col, d)];
    if ((b & CUBE_STATE_MASK) == CUBE_VALUE)
      bits |= 0x40000 << d;
    else if (cube_open(b))
      bits |= 4 << d;
  }
  return bits;
}

// The hovered candidate, as update_hover stores it on a hit.
void set_hover(int row, int col, int digit) {
  const int cand = cand_index(row, col, digit);
  g_hover_row = row;
  g_hover_col = col;
  g_hover_digit = digit;
  g_hover_cand = cand;
  g_hover_valid = 1;
  g_hover_bits = cell_pattern(row, col);
  // A redraw is asked for only when the candidate differs from the last one hit. A miss does not
  // reset g_last_hover_cand, so leaving the board and coming back to the same candidate raises
  // nothing here.
  if (cand != g_last_hover_cand) g_redraw = 1;
  g_last_hover_cand = cand;
}

// The set that two candidates A and B form, or -1: without Alt the row, cell,
// column or box set they share (the box of A for a digit in other rows and
// columns); with Alt only the box set of A for one digit, or the cell set.
int form_set(int ar, int ac, int ad, int br, int bc, int bd, bool alt) {
  // Sets are numbered in blocks of 81: rows from 0, columns from 81, cells from 162, boxes from
  // 243. Row 2 with digit index 4 is 2 * 9 + 4 = 22. The box results look at A alone, so the
  // number returned may be a set that does not hold B; click_select tests that with set_has_pair
  // before it uses the set.
  if (alt) {
    if (ar == br && ac == bc) return 162 + ar * 9 + ac;
    if (ad == bd) return 243 + box_of(ar, ac) * 9 + ad;
    return -1;
  }
  if (ar == br && ad == bd) return ar * 9 + ad;
  if (ar == br && ac == bc) return 162 + ar * 9 + ac;
  if (ac == bc && ad == bd) return 81 + ac * 9 + ad;
  if (ad == bd) return 243 + box_of(ar, ac) * 9 + ad;
  return -1;
}

// Toggles a mark byte; true when it was on and is now off.
bool toggle_mark(uint8_t& m) {
  const bool was = m != 0;
  m = was ? 0 : 1;
  return was;
}

}  // namespace

// ---- Mapping the mouse ------------------------------------------------------------

int panel_to_canvas_x(int mx) { return mx - g_display_x + VIEW_WINDOW_X + g_view_left - g_board_size; }
int panel_to_canvas_y(int my) { return my - g_display_y + VIEW_WINDOW_Y + g_view_top - g_board_size; }

int hit_test_2d(int* col, int* row) {
  const int pitch = 4 * g_cell_size;
  const int half = g_board_size / 2;
  const int x = g_mouse_x + g_view_left - half - g_display_x + BOARD_INSET;
  const int y = g_mouse_y + g_view_top - half - g_display_y + BOARD_INSET;
  // cell_of divides by the pitch, so a cell size of zero has to count as a miss before the call.
  // Inside cell_of the test for a negative position is needed too, because integer division would
  // round -5 / 40 to 0 and report the first cell.
  const int c = pitch > 0 ? cell_of(x, pitch) : -1;
  const int r = pitch > 0 ? cell_of(y, pitch) : -1;
  if (c < 0 || r < 0) {
    *col = *row = -1;
    return 0;
  }
  *col = c;
  *row = r;
  int sx = third_of(x, c * pitch, pitch);
  int sy = third_of(y, r * pitch, pitch);
  if (g_track_skew) {
    // The candidates are drawn moved by their skew: move the point back by
    // the skew of the digit it lies on and look again.
    const int k = 3 * sy + sx;
    // The shift can push the point out of its cell, and the clamp keeps the digit in 1..9. With
    // pitch 40, offset 35 and a skew of -10, the moved offset 45 gives step 3, which becomes 2.
    // The vertical skew is added where the horizontal one is subtracted.
    sx = std::clamp(third_of(x - g_skew_dx[k], c * pitch, pitch), 0, 2);
    sy = std::clamp(third_of(y + g_skew_dy[k], r * pitch, pitch), 0, 2);
  }
  return 3 * sy + sx + 1;
}

int hit_test_3d(int* col, int* row) {
  const long long xm = panel_to_canvas_x(g_mouse_x) - CANVAS_CX;
  // The vertical difference is taken the other way round, so it grows upwards like the stored
  // centres it is compared with.
  const long long ym = CANVAS_CY - panel_to_canvas_y(g_mouse_y);
  long long best = -1;
  int found = -1;
  for (int c = 0; c < NCANDS; c++) {
    if (g_cand_centre_x[c] == CENTRE_NOT_DRAWN) continue;
    const long long dx = xm - g_cand_centre_x[c], dy = ym - g_cand_centre_y[c];
    const long long d = dx * dx + dy * dy;
    // The strict comparison keeps the earlier candidate when two centres are equally near.
    if (found < 0 || d < best) {
      best = d;
      found = c;
    }
  }
  // The limit is a squared distance: an offset of (9, 4) gives 97 and hits, while (8, 6) gives 100
  // and misses.
  if (found < 0 || best > HIT_3D_DIST_SQ) {
    *col = *row = -1;
    return -1;
  }
  *col = (found % 81) / 9;
  *row = found / 81;
  // Undoes the candidate index row * 81 + col * 9 + digit: 400 is row 4, column 8, digit index 4.
  return found % 9;
}

int hit_test(int* col, int* row) {
  if (g_view3d) return hit_test_3d(col, row);
  const int digit = hit_test_2d(col, row);
  // The flat test returns 1..9 and uses 0 for a miss, so the miss is recognised by the column and
  // the digit is moved down to match the 3D result.
  return *col < 0 ? -1 : digit - 1;
}

// ---- Hover ----------------------------------------------------------------------------

int update_hover() {
  int col, row;
  const int digit = hit_test(&col, &row);
  if (digit < 0) {
    g_hover_valid = 0;
    return 0;
  }
  set_hover(row, col, digit);
  return 1;
}

// Works from the stored hover position without a new hit test; the range check covers a position
// that is not on the board.
int cell_candidate_bits() {
  if (g_hover_row < 0 || g_hover_row > 8 || g_hover_col < 0 || g_hover_col > 8) return 0;
  return cell_pattern(g_hover_row, g_hover_col);
}

int hover_path_set(int* position) {
  if (!update_hover()) return 0;
  return find_path_set(g_cur_path, g_hover_cand, position);
}

// ---- Clicks ------------------------------------------------------------------------------

void click_select(int popup) {
  if (g_solving) return;
  const bool left = popup == 0;
  // A left click goes to the diagram first; it stops here when the diagram
  // takes it.
  if (left && diagram_mouse(0) != DGM_MOUSE_NONE) return;

  if (g_region_mode) {
    // While a region is being chosen, a right click only ends the mode and shows no grid menu.
    // Left clicks move the rectangle on and never reach the selection code below.
    if (!left) {
      g_region_mode = 0;
    } else {
      // The next rectangle starts where the last one ended.
      g_region_x0 = static_cast<int>(g_region_x1);
      g_region_y0 = static_cast<int>(g_region_y1);
      g_region_x1 = g_mouse_x + g_layout_base_x + REGION_OFFSET_X;
      g_region_y1 = g_mouse_y + g_layout_base_y + REGION_OFFSET_Y;
    }
    return;
  }

  int col, row;
  const int digit = hit_test(&col, &row);
  if (digit < 0) {
    // Beside the grid: the selection goes.
    g_hover_valid = 0;
    clear_marks(1);
    // Any negative row makes the anchor test further down fail, so the next click cannot form a
    // set with an old anchor.
    g_pick_row = -2;
    g_click_highlight = 0;
    return;
  }
  set_hover(row, col, digit);
  const int cand = cand_index(row, col, digit);

  if (g_select_mode == 1) {
    // set_hover has already stored the candidate, so the picked one can be read from the hover
    // fields. The marks stay as they are.
    g_select_mode = 2;  // the pick; the view loop answers it
    update_cursor(0);
    g_click_highlight = 0;
    return;
  }

  const int mods = g_modifiers;
  const bool hidden = candidates_hidden();
  if (hidden && left && cell_value_digit(row, col) < 0) {
    // Pencil marks: blue, or red with Shift; the other one goes.
    uint8_t& b = g_cube[cand];
    // The exclusive or toggles the chosen colour and the mask drops the other. Shift on a blue
    // mark turns it red; Shift on a red mark removes it.
    if (mods & MOD_SHIFT)
      b = static_cast<uint8_t>((b ^ CUBE_RED) & ~CUBE_BLUE);
    else
      b = static_cast<uint8_t>((b ^ CUBE_BLUE) & ~CUBE_RED);
    g_redraw = 1;
    return;
  }
  // With candidates hidden nothing counts as open, so a click that gets this far marks the whole
  // cell and cannot form a set.
  const bool open = !hidden && cube_open(g_cube[cand]);

  int mark = mark_state(row, col, digit);
  const bool repeat = cand == g_last_click_cand;
  // The repeat is used up here. A path that returns early leaves no last candidate, so the
  // following click counts as a first one; a click that reaches the end stores it again.
  if (repeat) g_last_click_cand = -1;
  if (g_stop == 0) g_stop = 1;  // a click stops a running operation
  // Both counts are taken before any mark is cleared, since exactly one marked candidate is what
  // identifies an anchor for set forming.
  int mc = count_marked_cands();
  int ml = count_marked_cells();

  if (g_chain_mode) {
    chain_add(cand);
    return;
  }

  // Without Ctrl a click replaces the selection; with Ctrl this block is skipped and marks add up.
  // A right click on something already marked also passes through untouched, so its menu opens
  // with the selection intact.
  if (!(mods & MOD_CONTROL)) {
    if (left && mark != 0 && !repeat) {
      clear_marks(1);
      g_click_highlight = 0;
      g_pick_row = -1;
      return;
    }
    if (mark == 0 || (left && repeat)) {
      bool formed = false;
      if (left && mc == 1 && open) {
        // Set forming between the anchor and this candidate.
        const uint32_t edit = edit_mode_bits();
        const int ar = g_pick_row, ac = g_pick_col, ad = g_pick_digit;
        // The anchor needs checking even with one candidate marked: the row goes negative when a
        // selection is dropped, and the digit is -1 when the last pick was a cell.
        const bool anchor = ar >= 0 && ar <= 8 && ac >= 0 && ac <= 8 && ad >= 0 && ad <= 8;
        if (edit != 0 && anchor) {
          if (ar == row && ac == col && ad == digit) {
            if (edit & MODE_CANDIDATES) formed = toggle_path_cand(cand) != 0;
          } else {
            const int set = form_set(ar, ac, ad, row, col, digit, (mods & MOD_ALT) != 0);
            // Refuses a pair with no common set. Two candidates of the same digit that share no
            // row, column or box still get the box number of the anchor from form_set, and it
            // fails here because the second candidate is not in that box.
            if (set >= 0 && set_has_pair(set, cand_index(ar, ac, ad), cand)) {
              toggle_set_clean(set, g_link_choice);
              g_hover_valid = 0;
              g_command = CMD_REEVAL;
              formed = true;
            }
          }
        }
      }
      // The old selection goes whether or not a set was formed. The local counts and mark are
      // reset along with the arrays, because the code below still decides by them.
      clear_marks(1);
      mc = ml = 0;
      mark = 0;
      if (formed) {
        g_click_highlight = 0;
        g_pick_row = -1;
        return;
      }
    }
  }

  if (left || mark == 0) {
    // A second click on the anchor turns the selection off. Its mark was cleared just above, so
    // without this test the code below would set it again. A stored digit of -1 stands for a cell
    // pick and matches whichever digit of that cell is clicked.
    const bool anchor_repeat =
        g_pick_row == row && g_pick_col == col && (g_pick_digit == digit || g_pick_digit == -1);
    if (anchor_repeat && mc == 0 && ml == 0) {
      g_click_highlight = 0;
      g_pick_row = -1;
      return;
    }
    g_pick_digit = open ? digit : -1;
    g_pick_col = col;
    // The two arrays are laid out differently: cells are indexed by col * 9 + row, so row 2,
    // column 5 is entry 47, while candidates use the cand_index order. Shift, or a digit that is
    // not open, marks the cell.
    const bool removed = (!open || (mods & MOD_SHIFT)) ? toggle_mark(g_marked_cells[col * 9 + row])
                                                       : toggle_mark(g_marked_cands[cand]);
    if (removed && count_marked_cands() == 0 && count_marked_cells() == 0) {
      g_click_highlight = 0;
      g_pick_row = -1;
      return;
    }
    // The row is stored last, once a mark is known to remain; a click that removed the final mark
    // leaves -1 and therefore no anchor.
    g_pick_row = row;
  }

  g_click_highlight = 1;
  g_last_click_cand = cand;
  if (!left) {
    g_redraw = 1;
    // For a right click the highlight is on just around this call, with a redraw requested on
    // either side of it. After a left click it stays on.
    show_grid_menu(g_cube[cand]);
    g_click_highlight = 0;
  }
  g_redraw = 1;
}

void mouse_left_down() {
  g_click_button = 1;
  click_select(0);
  g_click_pending = 1;  // the view loop restarts the blink
}

void mouse_left_up() {
  diagram_mouse(1);  // a drag in the diagram ends here
  g_redraw = 1;
}

void mouse_left_dclick() {
  // The diagram answers first: its toggle area steps the view of the
  // diagram, a press on a diagram cell (a drag) ends here.
  const int r = diagram_mouse(0);
  if (r == DGM_MOUSE_TOGGLE) {
    g_diagram_switch = static_cast<uint8_t>(g_diagram_switch < 2 ? g_diagram_switch + 1 : 0);
    g_redraw = 1;
    return;
  }
  if (r == DGM_MOUSE_DRAG) return;
  // In these modes the second press is handled as another click, which click_select can then
  // recognise as a repeat. Otherwise the link choice flips, and set forming passes that choice to
  // toggle_set_clean.
  if (g_logic_mode & (MODE_CANDIDATES | MODE_AUTO)) {
    mouse_left_down();
    return;
  }
  g_link_choice = g_link_choice ? 0 : 1;
  update_cursor(0);
  g_redraw = 1;
}

void mouse_right_down() {
  if (g_view_flags & VIEW_FLAT_ONLY) {
    g_click_button = 2;
    click_select(1);
    return;
  }
  const int mx = g_mouse_x, my = g_mouse_y;
  // In the 3D view a right click first stops a running rotation and remembers the point. A later
  // one near that point starts it again; one farther away opens the grid menu.
  if (g_mouse_rotation) {
    g_mouse_rotation = 0;
    g_rotation_point = {mx, my};
    cross_hair(mx, my, 1);
    return;
  }
  const long long dx = static_cast<long long>(mx) - g_rotation_point.x;
  const long long dy = static_cast<long long>(my) - g_rotation_point.y;
  // An offset of (5, 2) gives exactly 29 and still counts as near; (4, 4) gives 32 and does not.
  if (dx * dx + dy * dy <= ROTATION_PICK_DIST_SQ) {
    g_mouse_rotation = 1;
    return;
  }
  g_click_button = 2;
  click_select(1);
}

void toggle_view_3d() {
  // With this setting the angles survive a change to the flat board and the rotation does not
  // start on the way back. Going flat stops the rotation in either case.
  const bool freeze = (g_defs.settings & PREF_FREEZE_3D) != 0;
  if (g_view_flags_req & VIEW_FLAT_ONLY) {
    g_view3d = 1;
    g_view_flags_req &= ~VIEW_FLAT_ONLY;
    if (!freeze) g_mouse_rotation = 1;
  } else {
    g_view_flags_req |= VIEW_FLAT_ONLY;
    if (!freeze) {
      g_view_rx = 0.0f;
      g_view_ry = 0.0f;
    }
    g_mouse_rotation = 0;
    g_view3d = 0;
  }
  update_layout();
  g_redraw = 1;
}

int mouse_wheel(int delta) {
  const bool forward = delta < 0;
  if (g_path_step == 99) {
    // The node-path scan waits for a wheel step.
    g_path_step = forward ? 1 : -1;
    return 1;
  }
  const uint32_t mode = g_logic_mode;
  const bool editing = (mode & (MODE_TRUTHS | MODE_CANDIDATES)) != 0;
  if (mode & MODE_COVER_GROUPS) {
    // Backward to the previous group, forward to the next, as paths step.
    if (forward)
      next_cover_group();
    else
      prev_cover_group();
  } else if (editing && (g_modifiers & MOD_SHIFT) && g_puzzle_count > 1) {
    // The wheel step is consumed without moving on while the flag is set, so fast wheel turns do
    // not skip through puzzles.
    if (g_just_loaded) return 1;
    if (forward)
      go_next(1);
    else
      go_previous(1);
  } else if (editing && g_path_count > 1) {
    const int step = g_path_step;
    // Returning here leaves the waiting step in place, so a new wheel turn neither overwrites it
    // nor adds to it.
    if (step == 1 || step == -1) return 0;  // the last step is still pending
    g_path_step = forward ? 1 : -1;
  } else {
    return 0;
  }
  g_stop = 1;
  g_redraw = 1;
  return 1;
}

void mouse_drag(int press) {
  if (press == 0) {
    // Only a running drag becomes released; a release with no drag under way falls back to 0.
    g_drag_state = g_drag_state == 1 ? 2 : 0;
    g_redraw = 1;
    return;
  }
  if (g_drag_state != 0) return;  // a drag runs already
  if (press == 1) push_undo(1, 1);
  if (diagram_mouse(0) != DGM_MOUSE_NONE) return;  // the diagram takes the press
  int col, row;
  const int digit = hit_test(&col, &row);
  if (digit < 0) {
    // Beside the grid no drag starts.
    g_hover_valid = 0;
    clear_marks(1);
    return;
  }
  set_hover(row, col, digit);
  // The hover follows the press even while a candidate pick is in progress, but no drag starts
  // then.
  if (g_select_mode != 0) return;
  g_drag_row = row;
  g_drag_col = col;
  g_drag_digit = digit;
  g_drag_state = 1;
  g_redraw = 1;
}

// ---- Image regions -------------------------------------------------------------------------

void start_rubber_band() {
  g_region_mode = 1;
  const int x = g_mouse_x + g_layout_base_x + REGION_OFFSET_X;
  const int y = g_mouse_y + g_layout_base_y + REGION_OFFSET_Y;
  g_region_x0 = x;
  g_region_y0 = y;
  g_region_x1 = x;
  g_region_y1 = y;
}

void draw_rubber_band() {
  const int x1 = g_mouse_x + g_layout_base_x + REGION_OFFSET_X;
  const int y1 = g_mouse_y + g_layout_base_y + REGION_OFFSET_Y;
  g_region_x1 = x1;
  g_region_y1 = y1;
  // The first corner stays fixed while the second follows the mouse. The corners may lie in any
  // order, since the four edges are drawn as separate lines.
  const int x0 = g_region_x0, y0 = g_region_y0;
  draw_line(g_draw_buf, x0, y0, x1, y0, g_draw_width, RUBBER_BAND_COLOUR);
  draw_line(g_draw_buf, x1, y0, x1, y1, g_draw_width, RUBBER_BAND_COLOUR);
  draw_line(g_draw_buf, x1, y1, x0, y1, g_draw_width, RUBBER_BAND_COLOUR);
  draw_line(g_draw_buf, x0, y1, x0, y0, g_draw_width, RUBBER_BAND_COLOUR);
}

// ---- Marks ------------------------------------------------------------------------------------

void clear_marks(int which) {
  if (!(which & 1)) return;
  // The marks are on the screen: their going takes a frame.
  if (count_marked_cells() != 0 || count_marked_cands() != 0) g_redraw = 1;
  std::memset(g_marked_cells, 0, sizeof g_marked_cells);
  std::memset(g_marked_cands, 0, sizeof g_marked_cands);
}

int count_marked_cands() {
  return static_cast<int>(std::count_if(std::begin(g_marked_cands), std::end(g_marked_cands),
                                        [](uint8_t m) { return m != 0; }));
}

int count_marked_cells() {
  return static_cast<int>(std::count_if(std::begin(g_marked_cells), std::end(g_marked_cells),
                                        [](uint8_t m) { return m != 0; }));
}

int count_colour_cells(int colour) {
  return static_cast<int>(std::count_if(std::begin(g_cell_colours), std::end(g_cell_colours),
                                        [colour](uint8_t c) { return c == colour; }));
}

int mark_state(int row, int col, int digit) {
  if (row < 0 || row > 8 || col < 0 || col > 8 || digit < 0 || digit > 8) return 0;
  // A candidate's own mark takes precedence over the mark of its cell. An index out of range
  // counts as unmarked and never reaches the arrays.
  if (g_marked_cands[cand_index(row, col, digit)]) return 3;
  if (g_marked_cells[col * 9 + row]) return 2;
  return 0;
}

int set_has_pair(int set, int a, int b) {
  if (set < 0 || set > VSET) return 0;
  bool has_a = false, has_b = false;
  // Only open candidates are visited, so a candidate that belongs to the set by position but is no
  // longer open makes the answer 0.
  for_each_open_cand(set, [&](int c) {
    has_a = has_a || c == a;
    has_b = has_b || c == b;
  });
  return has_a && has_b;
}

int nth_marked_cell(int n) {
  // n drops only at marked entries, because the decrement sits behind the mark test. With marks at
  // 3 and 10 and n = 1, entry 3 brings n to 0 and entry 10 is returned. A negative n never matches
  // and gives -1.
  for (int i = 0; i < 81; i++)
    if (g_marked_cells[i] && n-- == 0) return i;
  return -1;
}

int nth_marked_cand(int n) {
  for (int i = 0; i < NCANDS; i++)
    if (g_marked_cands[i] && n-- == 0) return i;
  return -1;
}

// ---- Game check ---------------------------------------------------------------------------------

int check_game(int arg) {
  if (g_solution_count != 1) return arg;
  // Old marks go even when game mode is off, which also brings g_game_errors back to 0.
  std::memset(g_game_marks, 0, sizeof g_game_marks);
  int errors = 0;
  if (g_defs.settings & PREF_GAME_MODE) {
    for (int row = 0; row < 9; row++)
      for (int col = 0; col < 9; col++) {
        // The solution is stored by rows and the game marks by columns, so the two indices differ
        // for the same cell. Entries outside 1..9 are skipped.
        const int s = g_solution[row * 9 + col];
        if (s < 1 || s > 9) continue;
        uint8_t& m = g_game_marks[col * 9 + row];
        if ((g_cube[cand_index(row, col, s - 1)] & CUBE_STATE_MASK) == CUBE_ELIMINATED) {
          m = GAME_MARK_LOST;
          errors |= m;
        }
        const int value = cell_value_digit(row, col);
        // A wrong digit replaces a lost mark in the same cell, but the error word keeps both: 0x46
        // | 0x87 = 0xC7.
        if (value >= 0 && value != s - 1) {
          m = GAME_MARK_WRONG;
          errors |= m;
        }
      }
  }
  g_game_errors = errors;
  if (errors) g_redraw = 1;
  return errors;
}

// ---- Pixels ---------------------------------------------------------------------------------------

void copy_block(uint8_t* dst, int dst_w, int dst_h, int dx, int dy, const uint8_t* src, int src_w, int src_h,
                int sx, int sy, int w, int h) {
  if (dst == nullptr || src == nullptr) return;
  for (int r = 0; r < h; r++) {
    // The wider type keeps the sums from overflowing for far-off positions. Clipping skips pixels
    // without shifting the rest: with dx = -2 the first two source columns are dropped and column
    // sx + 2 lands in column 0. Rows are taken as packed, three bytes per pixel with no padding.
    const long long ty = static_cast<long long>(dy) + r, fy = static_cast<long long>(sy) + r;
    if (ty < 0 || ty >= dst_h || fy < 0 || fy >= src_h) continue;
    for (int k = 0; k < w; k++) {
      const long long tx = static_cast<long long>(dx) + k, fx = static_cast<long long>(sx) + k;
      if (tx < 0 || tx >= dst_w || fx < 0 || fx >= src_w) continue;
      std::memcpy(dst + (ty * dst_w + tx) * 3, src + (fy * src_w + fx) * 3, 3);
    }
  }
}
