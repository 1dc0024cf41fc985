/*
 * Gives the words shared by engine and GUI their storage and start values, and holds a few helpers
 * that need no window. The grid size helpers combine the user's setting with the fitting sizes
 * that the layout stores here. The log helper formats its text and passes it on to log_text.
 */
#include "engine/gui_api.h"
#include "engine/model/defs.h"
#include "engine/model/engine_state.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

SharedWord<int> g_cell_size{14};
SharedWord<int> g_display_x{0}, g_display_y{0};
SharedWord<int> g_view_left{0}, g_view_top{0};
SharedWord<int> g_legend_x{0}, g_legend_y{0};
SharedWord<int> g_path_text_x{0}, g_path_text_y{0};
SharedWord<int> g_layout_base_x{0}, g_layout_base_y{0};
SharedWord<int> g_board_size{504};  // cell size 14 until the first layout
SharedWord<int> g_fitting_grid_size[2] = {{0}, {0}};
SharedWord<int> g_grid_as_chosen{0};

int chosen_grid_size(uint16_t settings) {
  return ((settings & PREF_SIZE_A) ? 2 : 0) + ((settings & PREF_SIZE_B) ? 1 : 0);
}

// A higher number means a smaller board, so taking the larger of the two never exceeds what fits.
// With 1 chosen and 2 fitting, the result is 2. Before the first layout the fitting size is 0 and
// the chosen one stands.
int shown_grid_size(uint16_t settings) {
  const int chosen = chosen_grid_size(settings);
  if (g_grid_as_chosen) return chosen;
  const int fitting = g_fitting_grid_size[(settings & PREF_COMPACT) ? 1 : 0];
  return fitting > chosen ? fitting : chosen;
}

SharedWord<int> g_background{0xecead8};
SharedWord<int> g_background_dark{0xe4e2d0};
SharedWord<int> g_board_colour{0xccccc8};
SharedWord<int> g_shadow_colour{0xb3b0ac};
SharedWord<int> g_frame_colour{0xd9eaec};

SharedWord<int> g_selected_digit{0};
SharedWord<float> g_logic_intensity{1.0f};
SharedWord<int> g_explorer_folder{0};
SharedWord<int> g_frame_capture{0};
SharedWord<int> g_saved_undo_depth{0};
SharedWord<int> g_puzzle_sel{0};
SharedWord<int> g_explorer_view_preset{0};

SharedWord<int> methodflag{0};
// 14 is binary 1110: bits 1 to 3 are set, so truths of one to three candidates take part at start.
SharedWord<uint16_t> g_truth_size_mask{14};
SharedWord<int> g_solution_list_step{-1};
SharedWord<uint16_t> g_solver_method_options{0};
SharedWord<int> g_solver_method_max{3};

char g_home_dir[HOME_DIR_SIZE];
char g_paste_text[PASTE_TEXT_SIZE];
char g_start_file[1024];
int g_default_file_made = 0;

uint16_t g_logic_pref_default[256];
uint16_t g_logic_pref_current[256];
uint16_t g_logic_pref_user1[256];
uint16_t g_logic_pref_user2[256];
int g_logic_pref_count = 0;

namespace {
// The initialisers are matched by position, so their order must follow EngineState; two neighbours
// of the same type could be swapped without a compile error.
const EngineState kState{g_background, g_background_dark, g_board_colour, g_board_size,
                          g_cell_size, g_default_file_made, g_display_x, g_display_y,
                          g_explorer_folder, g_explorer_view_preset, g_frame_capture,
                          g_frame_colour, g_grid_as_chosen, g_home_dir, g_layout_base_x, g_layout_base_y, g_legend_x,
                          g_legend_y, g_logic_intensity, g_logic_pref_count, g_logic_pref_current,
                          g_logic_pref_default, g_logic_pref_user1, g_logic_pref_user2, g_paste_text,
                          g_path_text_x, g_path_text_y, g_puzzle_sel, g_saved_undo_depth,
                          g_selected_digit, g_shadow_colour, g_solution_list_step, g_solver_method_max,
                          g_solver_method_options, g_start_file,
                          g_truth_size_mask, g_view_left, g_view_top, methodflag};
}  // namespace

// Text beyond 1023 characters is cut off; vsnprintf still ends it with a NUL. The arguments of
// log_text come in the opposite order, text first.
void log_printf(int kind, const char* fmt, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  log_text(buf, kind);
}

int is_http_url(const char* text) {
  if (text == nullptr || std::strlen(text) <= 4 || std::strchr(text, '.') == nullptr) return 0;
  // The scheme is matched in lower case and may stand anywhere in the text, not just at its start.
  return std::strstr(text, "http://") != nullptr || std::strstr(text, "https://") != nullptr;
}
