// The seam through which the model calls the layers above it. The model and
// the logic never include a header of the view; what they need from above
// they call through these hooks, which install_engine_hooks() (in
// engine/view/engine_main.h) fills. The engine thread installs them when it
// starts; the GUI before its first engine call; every test fixture before its
// test. Installing them changes nothing else.
//
// A hook that is not installed does nothing but log "No hook: <name>\n"
// (kind 4), so that a missing installation shows.
#pragma once

struct EngineHooks {
  // One frame of the view loop while a long evaluation runs (the cover
  // progress of a reduction): the segment bar shows step index, then the
  // frame is drawn without the view loop's bookkeeping.
  void (*progress_frame)(int index) = nullptr;
  // Names a logic that a search saved as a path: classifies it (rank limit
  // 99, as a found logic) into g_class_name and the path record.
  void (*classify_found_logic)(int path) = nullptr;
  // Puts the per-puzzle view state back after a puzzle was loaded.
  void (*reset_view_state)() = nullptr;
  // The visualizer's segment bar of a reduction: shown in a colour with a
  // number of segments, and hidden again.
  void (*progress_bar_on)(int colour, int segments) = nullptr;
  void (*progress_bar_off)() = nullptr;
  // A find's first saved path, posted as step 0 of the empty step history
  // (only while the solver window is open).
  void (*post_first_found_path)(int path) = nullptr;
  // The model rebuilt from the cube (set and candidate records, links, open
  // candidates, almost locked sets), the path display back at its first
  // permutation.
  void (*rebuild_model)() = nullptr;
  // The counter panel switched to the search counters with their values.
  void (*show_search_counters)() = nullptr;
  // The counter panel's labels of a layout (0 logic, 1 search, 2 puzzle
  // maker), with their values; the values of the layout whose labels are
  // shown.
  void (*set_panel_labels)(int layout) = nullptr;
  void (*set_panel_values)() = nullptr;
  // The flat board view, with the drawing target the board canvas (board 1,
  // the board at its origin) or the main canvas (board 0, the board where
  // the view shows it).
  void (*flat_board_view)(int board) = nullptr;
  // The cube painted onto the board canvas as the puzzle maker shows it (its
  // values always drawn, no digit filter), handed to the GUI without waiting.
  void (*show_maker_board)() = nullptr;
  // The bar graph of the last trace drawn on the board canvas (title from
  // the set or candidate `index`), then presented.
  void (*draw_trace_graph)(int index, int colour) = nullptr;
  // Waits for a key between two graphs of a scan: the key, or 0 once g_stop
  // is raised or the engine is asked to quit.
  int (*wait_scan_key)() = nullptr;
  // The progress of an expansion in the counter panel (value, the required
  // truths and the permutations of the step), the GUI told at once.
  void (*report_expansion)(int value) = nullptr;
};
extern EngineHooks g_engine_hooks;

// The calls the model makes.
void hook_progress_frame(int index);
void hook_classify_found_logic(int path);
void hook_reset_view_state();
void hook_progress_bar_on(int colour, int segments);
void hook_progress_bar_off();
void hook_post_first_found_path(int path);
void hook_rebuild_model();
void hook_show_search_counters();
void hook_set_panel_labels(int layout);
void hook_set_panel_values();
void hook_flat_board_view(int board);
void hook_show_maker_board();
void hook_draw_trace_graph(int index, int colour);
int hook_wait_scan_key();  // 0 when not installed
void hook_report_expansion(int value);
