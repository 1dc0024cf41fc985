#include "engine/model/hooks.h"

#include "engine/gui_api.h"
#include "engine/model/engine_state.h"

EngineHooks g_engine_hooks;

namespace {
const EngineState kState{g_engine_hooks};
}  // namespace

namespace {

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
