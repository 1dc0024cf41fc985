// The functions of the engine's contract (engine/gui_api.h) whose GUI bodies
// are not built yet, with the least that links: every contract function
// without its real body has its stand-in here, so that the program always
// links. Each window's work moves its functions out of this file.
#include <cstdio>
#include <string>

#include "engine/gui_api.h"
#include "gui/main/handover.h"
#include "gui/main/sim_frame.h"

// The log goes to standard error, in call order with the other calls.
void log_text(const char* text, int /*kind*/) {
  std::string copy = text != nullptr ? text : "";
  run_on_gui([copy] {
    std::fputs(copy.c_str(), stderr);
    std::fflush(stderr);
  });
}

// The engine reads the frame right after a relayout: it waits for it.
void relayout_main_window(int show) {
  ask_gui<int>(
      [show] {
        if (show == 1 && g_main_frame != nullptr) g_main_frame->Show();
        return 0;
      },
      0);
}

void gui_callback(int /*code*/, int /*value*/) {}
void draw_view_image() {}
void compute_layout() {}
void update_cursor(int /*kind*/) {}
void enable_top_menus(int /*mask*/, int /*values*/) {}
void enable_cand_edit_menu(int /*on*/) {}
void reset_toolbar(int /*mask*/) {}
void reset_filter_buttons() {}
void sync_menus(int /*partial*/) {}
void refresh_tool_windows() {}
void ask_case_number() {}
void refresh_puzzle_list(int /*mode*/) {}
void update_region_menu() {}
void end_cover_group_edit(int /*request*/) {}
void enable_undo(int /*on*/) {}
void enable_redo(int /*on*/) {}
void solver_window_ready() {}
void solver_report(int /*kind*/, int /*print*/) {}
void show_linking_step(int /*step*/) {}
