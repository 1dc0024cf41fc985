// What the engine calls or reads in the GUI. The functions are defined by the
// GUI (gui/main); engine tests link a recording double instead. On the engine
// thread each of them hands its work to the GUI thread; the ones that return a
// value wait for the answer (with the model lock released).
//
// The GUI-owned words that the engine reads are defined in the engine library
// (engine/gui_api.cpp) so that engine, GUI and tests share one copy.
#pragma once

#include <cstdint>

#include "engine/model/protocol.h"
#include "platform/model_lock.h"

// ---- Log and notifications --------------------------------------------------
// Appends text to the main window's log. kind & 0xf selects the colour;
// LOG_INPLACE makes the line replace the line written just before it.
void log_text(const char* text, int kind);
// Queues a notification to the display panel: CB_BOARD_READY (value 3) or
// CB_COUNTERS_CHANGED (PANEL_VALUES, PANEL_LABELS or both: new labels always
// come with their values); any other code is logged as "No callback=%d,%d!\n".
void gui_callback(int code, int value);

// printf-style front end of log_text (engine helper, not a GUI function).
void log_printf(int kind, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// ---- Display panel ------------------------------------------------------------
// Draws g_view_image (839 x 669, red, green, blue) at (g_display_x,
// g_display_y) and shows the panel texts that g_panel_dirty marks. Called by
// present_view once the image is filled; the image is copied when handed over.
void draw_view_image();

// ---- Main window ------------------------------------------------------------
void relayout_main_window(int show);
void compute_layout();
// compute_layout, then the engine's geometry for the new cell size
// (set_geometry); called after a switch between the flat board and the 3D
// view. No widget work.
void update_layout();
void update_cursor(int kind);
void enable_top_menus(int mask, int values);
void enable_cand_edit_menu(int on);
void reset_toolbar(int mask);
// Enable or disable each of the 23 toolbar buttons whose bit 0..22 is set in
// mask, and refresh it.
void enable_toolbar_buttons(int mask);
void disable_toolbar_buttons(int mask);
void reset_filter_buttons();
void sync_menus(int partial);
void refresh_tool_windows();
void ask_case_number();
// Asks "Overwrite Current file?" about the image file at path: 1 when the user
// chose OK, else 0. Where path is a link and the save would replace the file
// it leads to, target names that file (else null). Called by the image
// export on the GUI thread.
int confirm_overwrite(const char* path, const char* target = nullptr);
// Refills the puzzle list and selects the row of the current state; the
// number of puzzles. Modes 1 and 9 take the index tables as they stand; every
// other mode reads the file's index again, mode 2 then makes the file's case
// number the current puzzle and mode 13 selects the new-case row.
int refresh_puzzle_list(int mode);
// The program's own insert or removal, or another program's change, moved
// the records of the puzzle file at path: map gives for each row before it
// (and last for the file's end) the row after it, -1 where its record went;
// outside 1 for another program's change. The rows the GUI remembers in
// that file (the explorer's selections) follow. Called with the model lock
// held, on the thread that holds it.
void puzzle_rows_moved(const char* path, const int* map, int n, int outside);
// The main frame's title from the puzzle file's folder and name and the
// puzzle's index; index -1 gives the form of a puzzle that lives only in the
// buffer.
void set_main_title(const char* dir, const char* file, int index);
// Enables "Save Image From Last Region" exactly when the last saved region has
// a non-zero area.
void update_region_menu();
// Only in the cover-group edit mode: stores the request (REQ_EDIT_GROUP,
// REQ_EDIT_ALL_GROUPS or REQ_END_GROUP_EDIT) in g_request, enables the edit
// mode menu items again and clears MODE_AUTO.
void end_cover_group_edit(int request);
// Puts bitmap number bitmap (at most 101; a larger number does nothing) on
// toolbar button button, with tip 1 or 2 choosing its first or second
// tooltip.
void set_toolbar_icon(int button, int bitmap, int tip);
// The maker button's picture from the target rating in the low 16 bits of
// g_maker_options.
void update_maker_icon();
// Opens the grid pop-up menu on the display panel for the hovered candidate;
// kind is its cube byte. Called by the click logic on the GUI thread; returns
// when the menu has closed.
void show_grid_menu(int kind);
// Enable (1) or disable (0) "Undo Last Change" / "Redo Last Change" and the
// matching toolbar button.
void enable_undo(int on);
void enable_redo(int on);
// The OK/Cancel box "Confirm": "List has <count> bad sets or links. This list
// may not belong to this grid, continue?"; 0 for OK, 1 otherwise. From the
// engine thread it waits for the answer with the model lock released.
int confirm_bad_sets(int count);
// Asks the GUI thread to close the main window the way its close box does (the
// preferences are saved on the way out); returns at once.
void close_main_window();

// ---- Tool windows -----------------------------------------------------------
void solver_window_ready();
// Refreshes the solver window from the engine's records: kind 1 after the
// shown step changed, 2 progress (after the path display evaluated a path),
// 3 a step posted, 7 the report at the end of a solve; print 1 also writes
// the solution to the dump file. Nothing while the window is closed.
void solver_report(int kind, int print);
// Shows "Linking Step %d" in the solver window's progress label; step -1
// restores the idle label.
void show_linking_step(int step);
// 1 when the text is a usable web address: longer than 4 characters, with a
// '.' and "http://" or "https://" in it; else 0. A plain text test, defined in
// the engine library for the puzzle store and the explorer alike.
int is_http_url(const char* text);

// ---- GUI-owned words the engine reads ---------------------------------------
// Layout values, written only by compute_layout.
extern SharedWord<int> g_cell_size;
extern SharedWord<int> g_display_x, g_display_y;
extern SharedWord<int> g_view_left, g_view_top;
extern SharedWord<int> g_legend_x, g_legend_y;
extern SharedWord<int> g_path_text_x, g_path_text_y;
extern SharedWord<int> g_layout_base_x, g_layout_base_y;
extern SharedWord<int> g_board_size;
// The largest grid size (0-3: 504, 432, 396 or 360 pixels) at which the main
// window fits the work area of its screen, in the full layout [0] and in the
// compact one [1]; written by the main window's layout (0 until then).
extern SharedWord<int> g_fitting_grid_size[2];
// Set while the view is laid out at the grid size the user chose whether or
// not it fits the screen (an image of the grid is drawn so); GUI thread, the
// engine standing.
extern SharedWord<int> g_grid_as_chosen;
// The grid size the user chose (0-3) in the settings word: PREF_SIZE_A 2 +
// PREF_SIZE_B 1.
int chosen_grid_size(uint16_t settings);
// The grid size the window shows (0-3) for the settings word: the chosen one,
// or the fitting one of its layout where the chosen one is larger (never
// while g_grid_as_chosen is set).
int shown_grid_size(uint16_t settings);

// Colours (0xRRGGBB).
extern SharedWord<int> g_background;
extern SharedWord<int> g_background_dark;
extern SharedWord<int> g_board_colour;
extern SharedWord<int> g_shadow_colour;
extern SharedWord<int> g_frame_colour;  // 0xBBGGRR

extern SharedWord<int> g_selected_digit;  // toolbar digit filter 1-9, 0 none
// Colour intensity of the traced logic while a trace display is shown, 0..1;
// the Logic Visibility slider writes it then instead of g_opacity.
extern SharedWord<float> g_logic_intensity;
extern SharedWord<int> g_explorer_folder;  // 0 none, 1 sample library, 2 editable library
extern SharedWord<int> g_frame_capture;
extern SharedWord<int> g_saved_undo_depth;
extern SharedWord<int> g_puzzle_sel;
// View the puzzle explorer asks for with the next loaded puzzle: 0 as it is,
// 1 the 3D view, 2 the flat board.
extern SharedWord<int> g_explorer_view_preset;

// Solver window.
extern SharedWord<int> methodflag;             // solver method: 0 native, 1 whips, 2 ribbons, 3 strings
// Bit n set: truths of n candidates may take part (n = 1 to 8); kept in the
// puzzle's settings block.
extern SharedWord<uint16_t> g_truth_size_mask;
extern SharedWord<int> g_solution_list_step;   // step selected in the solution list, -1 none
// The option word of the selected method, copied by the solver window from the
// preference record's per-method words before a find or solve.
extern SharedWord<uint16_t> g_solver_method_options;
// The highest method the solver window offers (3 at start; the window may
// lower it). The engine does not read it.
extern SharedWord<int> g_solver_method_max;

// Start-up state, written by the GUI before the engine thread starts.
inline constexpr int HOME_DIR_SIZE = 4096;
extern char g_home_dir[HOME_DIR_SIZE];  // home folder, no trailing '/'; empty: current directory
// The text the user pasted, NUL-terminated (Latin-1), for the engine's paste
// functions; the GUI refuses a clipboard text that does not fit.
inline constexpr int PASTE_TEXT_SIZE = 3000;
extern char g_paste_text[PASTE_TEXT_SIZE];
extern char g_start_file[1024];        // second command-line word, or empty
extern int g_default_file_made;        // 1 when start-up made the default puzzle file

// Logic preference tables (entry = row * 64 + state) and their used length,
// edited by the logic preference editor.
extern uint16_t g_logic_pref_default[256];
extern uint16_t g_logic_pref_current[256];
extern uint16_t g_logic_pref_user1[256];
extern uint16_t g_logic_pref_user2[256];
extern int g_logic_pref_count;
