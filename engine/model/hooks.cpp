/*
 * Passes calls from the model on to the functions stored in g_engine_hooks. Each wrapper tests its
 * own pointer at the moment of the call, so the table may be filled in part or changed between
 * calls. A null entry ends in missing(), which logs the name and lets the caller carry on.
 * Arguments go through unchanged, and the hook runs on the thread that called the wrapper.
 */
#include "engine/model/hooks.h"

#include "engine/gui_api.h"
#include "engine/model/engine_state.h"

// The member initialisers make every pointer null before any code runs, so a call made ahead of
// the installation is logged instead of jumping through a stray address.
EngineHooks g_engine_hooks;

namespace {
const EngineState kState{g_engine_hooks};
}  // namespace

namespace {

// The name is a string typed by hand in each wrapper, so renaming a field of EngineHooks means
// changing its string as well.
void missing(const char* name) { log_printf(4, "No hook: %s\n", name); }

}  // namespace

void hook_progress_frame(int index) {
  if (g_engine_hooks.progress_frame)
    g_engine_hooks.progress_frame(index);
  else
    missing("progress_frame");
}

void hook_classify_found_logic(int path) {
  if (g_engine_hooks.classify_found_logic)
    g_engine_hooks.classify_found_logic(path);
  else
    missing("classify_found_logic");
}

void hook_reset_view_state() {
  if (g_engine_hooks.reset_view_state)
    g_engine_hooks.reset_view_state();
  else
    missing("reset_view_state");
}

void hook_progress_bar_on(int colour, int segments) {
  if (g_engine_hooks.progress_bar_on)
    g_engine_hooks.progress_bar_on(colour, segments);
  else
    missing("progress_bar_on");
}

void hook_progress_bar_off() {
  if (g_engine_hooks.progress_bar_off)
    g_engine_hooks.progress_bar_off();
  else
    missing("progress_bar_off");
}

void hook_post_first_found_path(int path) {
  if (g_engine_hooks.post_first_found_path)
    g_engine_hooks.post_first_found_path(path);
  else
    missing("post_first_found_path");
}

void hook_rebuild_model() {
  if (g_engine_hooks.rebuild_model)
    g_engine_hooks.rebuild_model();
  else
    missing("rebuild_model");
}

void hook_show_search_counters() {
  if (g_engine_hooks.show_search_counters)
    g_engine_hooks.show_search_counters();
  else
    missing("show_search_counters");
}

void hook_set_panel_labels(int layout) {
  if (g_engine_hooks.set_panel_labels)
    g_engine_hooks.set_panel_labels(layout);
  else
    missing("set_panel_labels");
}

void hook_set_panel_values() {
  if (g_engine_hooks.set_panel_values)
    g_engine_hooks.set_panel_values();
  else
    missing("set_panel_values");
}

void hook_flat_board_view(int board) {
  if (g_engine_hooks.flat_board_view)
    g_engine_hooks.flat_board_view(board);
  else
    missing("flat_board_view");
}

void hook_show_maker_board() {
  if (g_engine_hooks.show_maker_board)
    g_engine_hooks.show_maker_board();
  else
    missing("show_maker_board");
}

void hook_draw_trace_graph(int index, int colour) {
  if (g_engine_hooks.draw_trace_graph)
    g_engine_hooks.draw_trace_graph(index, colour);
  else
    missing("draw_trace_graph");
}

// The one wrapper with a result. Its fallback 0 is also what an installed hook returns after a
// stop or quit, so the caller cannot tell these cases apart.
int hook_wait_scan_key() {
  if (g_engine_hooks.wait_scan_key) return g_engine_hooks.wait_scan_key();
  missing("wait_scan_key");
  return 0;
}

void hook_report_expansion(int value) {
  if (g_engine_hooks.report_expansion)
    g_engine_hooks.report_expansion(value);
  else
    missing("report_expansion");
}
