/*
 * Turns the step records of a finished trace into a bar graph with a text list below it, and gives
 * scans a polled key wait and a progress report. The graph joins two sources: bar heights come
 * from the step records, while ticks and list lines come from the new eliminations and
 * assignments, matched by step number. Drawing goes to the board canvas, and the main canvas is
 * selected again before the view is presented.
 */
#include "engine/view/trace_graph.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/gui_api.h"
#include "engine/model/cans.h"
#include "engine/model/found_logic.h"
#include "engine/model/notation.h"
#include "engine/model/perms.h"
#include "engine/model/protocol.h"
#include "engine/model/trace_settings.h"
#include "engine/view/board.h"
#include "engine/view/fonts.h"
#include "engine/view/palette.h"
#include "engine/view/path_display.h"
#include "engine/view/raster.h"
#include "engine/view/view_control.h"
#include "platform/engine_thread.h"

namespace {

constexpr int LINE_HEIGHT = 12;

// The name of the graph's trace: a set for a set trace, else a candidate.
const char* graph_name(int index) {
  if (!(g_trace_flags & 0x2000) && index >= 0 && index < NCSETS) return set_name(static_cast<uint32_t>(index));
  return can_text(index, 0);
}

// Appends the candidates of one step (" a123" eliminated, " p123" assigned).
size_t step_items(char* out, size_t size, int step) {
  size_t len = 0;
  auto add = [&](const int16_t* cands, const uint8_t* steps, int count, char letter) {
    for (int i = 0; i < count; i++) {
      if (steps[i] != step) continue;
      const int c = cands[i];
      // Candidates print as row, column, digit: c = 100 gives 2, 3, 2, so " a232" when eliminated.
      int w = std::snprintf(out + len, size - len, " %c%d%d%d", letter, c / 81 + 1, (c / 9) % 9 + 1, c % 9 + 1);
      // snprintf returns the untruncated length, so this detects an item that does not fit; len
      // then stays below size and size - len positive. The return leaves only the lambda.
      if (w < 0 || len + size_t(w) >= size) return;
      len += size_t(w);
    }
  };
  add(g_new_elims, g_new_elim_steps, g_new_elim_count, 'a');
  add(g_new_assigns, g_new_assign_steps, g_new_assign_count, 'p');
  return len;
}

bool step_has(const uint8_t* steps, int count, int step) {
  for (int i = 0; i < count; i++)
    if (steps[i] == step) return true;
  return false;
}

}  // namespace

void draw_trace_graph(int index, int colour) {
  select_canvas(1);
  const int side = g_board_width;
  fill_rect(0, 0, side - 1, side - 1, TRACE_GRAPH_PAPER);
  const int steps = g_step_rec_count;
  int largest = 0;
  for (int i = 0; i < steps; i++) largest = std::max(largest, g_step_rec_perms[i]);
  const int left = steps > 0 ? g_step_rec_perms[steps - 1] : 0;

  char title[96];
  std::snprintf(title, sizeof title, "%s sols=%d max=%d", graph_name(index), left, largest);
  int x = TRACE_GRAPH_MARGIN + draw_text(TRACE_GRAPH_MARGIN, TRACE_GRAPH_MARGIN, title, TRACE_GRAPH_INK, NO_PAPER, 0);
  std::snprintf(title, sizeof title, " n =%d", steps);
  draw_text(x, TRACE_GRAPH_MARGIN, title, TRACE_GRAPH_INK, NO_PAPER, 0);

  // Bars: one per step, side by side, heights by log2(permutations + 1).
  const int base = TRACE_GRAPH_TOP + TRACE_GRAPH_HEIGHT;  // the axis row
  const int width = side - 2 * TRACE_GRAPH_MARGIN;
  fill_rect(TRACE_GRAPH_MARGIN, base, side - 1 - TRACE_GRAPH_MARGIN, base, TRACE_GRAPH_AXIS);
  if (steps > 0) {
    const int bar = std::max(1, width / steps);
    // Adding 1 gives a step with no permutations height 0. With largest = 255, top is 8; a step of
    // 15 permutations has v = 4 and h = 4 / 8 * 159, rounded to 80. If every record is 0, top is 0
    // and the division below is skipped.
    const double top = std::log2(double(largest) + 1.0);
    for (int i = 0; i < steps; i++) {
      // Multiplying before dividing spreads the rounding over the whole width: at width 592 with
      // 100 steps, the last bar starts 586 pixels in, not 99 * 5 = 495.
      const int x0 = TRACE_GRAPH_MARGIN + i * width / steps;
      // One pixel less than bar leaves a gap between neighbours, but a bar is at least one pixel
      // wide.
      const int x1 = std::min(x0 + std::max(1, bar - 1) - 1, side - 1 - TRACE_GRAPH_MARGIN);
      const double v = std::log2(double(g_step_rec_perms[i]) + 1.0);
      const int h = top > 0 ? static_cast<int>(std::lround(v / top * (TRACE_GRAPH_HEIGHT - 1))) : 0;
      if (h > 0) fill_rect(x0, base - h, x1, base - 1, colour);
      // The elimination and assignment records count steps from 1, the loop from 0.
      const int step = i + 1;
      if (step_has(g_new_elim_steps, g_new_elim_count, step)) fill_rect(x0, base + 2, x1, base + 5, TRACE_GRAPH_ELIM);
      if (step_has(g_new_assign_steps, g_new_assign_count, step))
        fill_rect(x0, base + 7, x1, base + 10, TRACE_GRAPH_ASSIGN);
    }
  }

  // The candidates by step, one line per step that has some.
  int y = base + 14;
  for (int step = 1; step <= steps && y + LINE_HEIGHT <= side; step++) {
    char items[160];
    int n = std::snprintf(items, sizeof items, "%d:", step);
    // A step without candidates takes up no row.
    if (step_items(items + n, sizeof items - size_t(n), step) == 0) continue;
    draw_text(TRACE_GRAPH_MARGIN, y, items, TRACE_GRAPH_INK, NO_PAPER, 0);
    y += LINE_HEIGHT;
  }
  present_board();
  select_canvas(0);
  present_view();
}

int wait_scan_key() {
  for (;;) {
    // The exchange reads and clears the key in one step, so a key arriving in between is not lost.
    // A key already waiting is returned even when a stop is raised.
    const int key = g_key.exchange(0);
    if (key != 0) return key;
    if (g_stop || platform::engine_quit_requested()) return 0;
    engine_sleep(1);
  }
}

void report_expansion(int value) {
  g_search_count = value;
  g_duplicate_count = g_required_count;
  g_reject_count = g_step_perms;
  // The three counters must be stored before the values are refreshed and the GUI is told.
  set_panel_values();
  gui_callback(CB_COUNTERS_CHANGED, PANEL_VALUES);
}
