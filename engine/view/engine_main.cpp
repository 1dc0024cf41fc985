#include "engine/view/engine_main.h"
#include "engine/view/paste_grid.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

#include "engine/gui_api.h"
#include "engine/logic/classifier.h"
#include "engine/logic/maker.h"
#include "engine/logic/random_grid.h"
#include "engine/logic/step_history.h"
#include "engine/logic/step_solver.h"
#include "engine/logic/trace_tools.h"
#include "engine/model/als.h"
#include "engine/model/bit_tables.h"
#include "engine/model/cans.h"
#include "engine/model/defs.h"
#include "engine/model/edit_ops.h"
#include "engine/model/engine_state.h"
#include "engine/model/grid.h"
#include "engine/model/grid_eval.h"
#include "engine/model/hooks.h"
#include "engine/model/paste_notation.h"
#include "engine/model/paths.h"
#include "engine/model/perms.h"
#include "engine/model/pfile_known.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/record_clipboard.h"
#include "engine/model/results.h"
#include "engine/model/trace_settings.h"
#include "engine/model/undo.h"
#include "engine/view/cand_edit.h"
#include "engine/view/mouse.h"
#include "engine/view/palette.h"
#include "engine/view/path_display.h"
#include "engine/view/raster.h"
#include "engine/view/trace_graph.h"
#include "engine/view/view_control.h"
#include "engine/view/view_loop.h"
#include "platform/clock.h"
#include "platform/engine_thread.h"
#include "platform/model_lock.h"

int g_primes[200];

namespace {
const EngineState kState{g_primes};
}  // namespace
const char* const g_engine_argv[11] = {"tolm", "", "", "", "", "", "", "", "", "", nullptr};

void engine_startup() {
  install_engine_hooks();
  view_init();
  enable_cand_edit_menu(0);
  make_palette();
  make_primes();
  init_box_tables();
  init_bit_tables();
  // The ring is mapped while the clock is measured (see prepare_perm_ring).
  calibrate_clock(prepare_perm_ring);
  fill_rect(0, 0, CANVAS_W - 1, CANVAS_H - 1, g_background);
  if (g_start_file[0] != 0) log_printf(0, "cmd=%s\n", g_start_file);
  relayout_main_window(1);
  set_panel_labels(PANEL_LAYOUT_LOGIC);
  set_panel_values();
  enable_top_menus(0xfff, 0xfff);
  make_colour_ramps(3);
  // The random generator from the ticks since the calibration began.
  const uint64_t ticks = trace_clock_ticks();
  set_random_state(static_cast<uint32_t>(ticks), static_cast<uint32_t>(ticks >> 32));
}

void load_current_puzzle(bool first_load) {
  std::memset(g_result_flags, 0, NCANDS);
  // The row asked for: the reload's; the start-up load's is the current
  // puzzle's (from the preferences, or the number asked for).
  const bool reload = g_reload != 0;
  g_reload = 0;
  // A load by row acts on the row of the list as it was read: where the file
  // changed since, nothing is loaded (logged, the list read again), and the
  // grid, its logic and its record stay as they are.
  if (reload && g_load_kind == LOAD_PFILE && !pfile_holds_its_list(current_pfile_path(), "nothing loaded")) {
    g_redraw = 1;
    return;
  }
  clear_result_marks();
  clear_trace_scores();
  g_select_command = 0;
  g_grid_status = 0;
  g_select_mode = 0;
  enable_top_menus(0xfff, 0xfff);
  set_panel_labels(PANEL_LAYOUT_LOGIC);
  reset_edit_buffer();
  // Only the first load after start-up asks for the puzzle number, while a
  // modifier key is held.
  if (first_load && g_modifiers != 0) ask_case_number();

  const int load_kind = g_load_kind;
  // A backup's reload comes back to the original's row, which its reload
  // made current.
  const int index = reload && load_kind != LOAD_BACKUP ? g_reload_index.load() : g_puzzle_index.load();
  bool loaded = false;
  // The backup is read whatever the index: when its original is no longer in
  // its file it is the only copy of that puzzle, which then lives in the
  // buffer (index -1).
  if (load_kind == LOAD_BACKUP || (index >= 0 && index < g_puzzle_count)) {
    // (A reload by row was checked above.)
    loaded = (reload && load_kind == LOAD_PFILE ? load_checked_puzzle(index, g_puzzle_title, load_kind)
                                                : load_puzzle(index, g_puzzle_title, load_kind)) == 1;
  } else {
    log_text("Restore puzzle no.\n", 3);
  }
  // The loaded puzzle is the last one: its file and index, and the title.
  if (loaded && load_kind != LOAD_BACKUP) g_puzzle_index = index;
  if (loaded && load_kind != LOAD_BACKUP) save_last(1);
  if (g_default_file_made) {
    log_text("Loading new puzzle file\n", 3);
    g_default_file_made = 0;
  }

  g_command = 0;
  g_style_flags.update([](int style) {
    // One of the four 3D sizes is always set after a load, and the shadows.
    if ((style & STYLE_3D_SIZES) == 0) style |= STYLE_SIZE_1;
    return style | STYLE_SHADOWS;
  });
  refresh_tool_windows();
  reset_toolbar(0);
  reset_filter_buttons();

  g_solution_count = 0;
  eval_grid(0);

  g_defs.image_index = 0;
  g_chain_mode = 0;
  g_grid_check = 0;
  g_link_choice = 0;
  // A load always ends the cover-group mode: candidate editing stays when it
  // alone was on, every other case goes back to truth editing.
  g_logic_mode.update([](uint32_t mode) {
    uint32_t edit = (mode & MODE_CANDIDATES) && !(mode & MODE_TRUTHS) ? MODE_CANDIDATES : MODE_TRUTHS;
    return (mode & ~static_cast<uint32_t>(MODE_EDIT_MASK)) | edit;
  });
  update_cursor(0);
  clear_assumptions();
  g_view_options |= VIEW_OPTION_LIGHT;
  clear_cand_colours();
  sync_menus(0);

  // The loaded state opens an empty undo ring.
  push_undo(1, 1);
  reset_view_state();
  // What was loaded, or the grid the program starts with, has no changes to
  // lose; a grid that a failed load left in place keeps its own. The backup
  // holds the puzzle as it stood when the explorer opened, with the changes
  // no save had kept.
  if (loaded && load_kind == LOAD_BACKUP)
    mark_backup_loaded();
  else if (loaded || first_load)
    mark_state_stored();

  g_panel_dirty |= PANEL_STATUS;
  clear_score_sums();
  g_redraw = 1;
  // A loaded record filled the working pair with its logic.
  if (g_just_loaded) {
    g_cur_truths = &g_work_truths;
    g_cur_links = &g_work_links;
  }
}

// The model from the cube: set and candidate records, links, open candidates,
// and the almost locked and almost hidden sets.
static void make_model() {
  make_cand_recs();
  make_sets();
  make_links();
  init_cans();
  find_all_als();
  g_perm_shown = 0;  // the path display starts again at the first permutation
}

void rebuild_model(int carried_singles) {
  // A change of the grid made before this rebuild outside the solver (an
  // edit, undo or redo, a paste), read before the singles below change it.
  // The grid the last rebuild left (the shown step with that rebuild's own
  // singles) is no such change.
  const bool changed_outside = grid_changed_outside();
  make_model();
  // The kinds of singles that the automatic singles pass places in this cycle.
  const int mask = singles_mask(carried_singles, g_defs.settings, g_command);
  // The game check against the solution; while it finds errors no single is
  // placed.
  check_game(0);
  int placed = 0;
  if (g_game_errors == 0 && mask != 0 && g_solution_count != 0) placed = apply_singles(mask & 0xf);

  bool searched = false;
  if (g_grid_status == GRID_SOLVED) {
    // Nothing is left to reason about: no path is shown.
    g_cur_path = 0;
    g_path_count = 0;
  } else {
    // Placed singles cost one more model rebuild, never more.
    if (mask != 0 && placed) make_model();
    clean_busets();

    switch (outer_command(g_command, g_just_loaded)) {
      case OUTER_CHAOS:
        searched = true;
        set_panel_labels(PANEL_LAYOUT_SEARCH);
        start_chaos();
        reset_undo(1);
        break;
      case OUTER_FIND:
      case OUTER_SOLVE:
      case OUTER_SOLVE2: {
        const int kind = outer_command(g_command, g_just_loaded);
        searched = true;
        set_panel_labels(PANEL_LAYOUT_SEARCH);
        g_trace_kind = 0;
        step_solver(kind == OUTER_FIND ? 0 : kind == OUTER_SOLVE ? 1 : 2);
        solver_window_ready();
        break;
      }
      case OUTER_REEVAL:
        set_panel_labels(PANEL_LAYOUT_LOGIC);
        new_path_from_marks(g_cur_path, g_just_loaded);
        break;
      default:
        break;
    }
    // There is always a path to edit.
    if (g_path_count == 0) new_path(1);
  }

  // The solver's shown step follows a grid changed without it; singles asked
  // for (F12) that placed a value are such a change too.
  if (!searched) keep_shown_step_present(changed_outside || (carried_singles != 0 && placed != 0));
  note_rebuilt_grid();
  // The title and the lists' marks follow the grid as it stands now: a grid
  // without givens is its record's puzzle only while it is that record's
  // grid worked on, and an edit may put a candidate back or empty the grid.
  grid_record_update();

  // A search's counters describe the grid it searched: every other rebuild
  // (an edit, a paste, a load, a step chosen) shows the logic view's.
  if (!searched) set_panel_labels(PANEL_LAYOUT_LOGIC);
  set_panel_values();
  gui_callback(CB_COUNTERS_CHANGED, PANEL_VALUES);
  g_stop = 1;
  g_command = 0;
  sync_menus(1);
  cube_to_digits();
}

// ---- The seam ---------------------------------------------------------------------

void install_engine_hooks() {
  g_engine_hooks.progress_frame = [](int index) {
    progress_bar_set(index);
    view_loop(VIEW_NO_BOOKKEEPING | VIEW_ONE_FRAME);
  };
  g_engine_hooks.classify_found_logic = [](int path) { classify_logic(path, 99, CLASSIFY_SEARCH); };
  g_engine_hooks.reset_view_state = reset_view_state;
  g_engine_hooks.progress_bar_on = progress_bar_on;
  g_engine_hooks.progress_bar_off = progress_bar_off;
  g_engine_hooks.post_first_found_path = post_first_found_path;
  g_engine_hooks.rebuild_model = make_model;
  g_engine_hooks.show_search_counters = [] {
    set_panel_labels(PANEL_LAYOUT_SEARCH);
    set_panel_values();
  };
  g_engine_hooks.set_panel_labels = set_panel_labels;
  g_engine_hooks.set_panel_values = set_panel_values;
  g_engine_hooks.flat_board_view = [](int board) {
    g_view3d = 0;
    select_canvas(board);
  };
  g_engine_hooks.show_maker_board = present_maker_board;
  g_engine_hooks.draw_trace_graph = draw_trace_graph;
  g_engine_hooks.wait_scan_key = wait_scan_key;
  g_engine_hooks.report_expansion = report_expansion;
}

// ---- Start-up pieces ------------------------------------------------------------

void make_primes() {
  int found = 0;
  for (int n = 2; n < 100000 && found < 200; n++) {
    bool prime = true;
    for (int k = 2; k < n; k++) {
      if (n % k == 0) {
        prime = false;
        break;
      }
    }
    if (prime) g_primes[found++] = n;
  }
}

// ---- Loop pieces ------------------------------------------------------------------

int singles_mask(int carried, unsigned settings, int command) {
  int mask = carried;
  if (settings & PREF_ALWAYS_SINGLES) mask |= 0xf;
  if (!(settings & PREF_NO_SOLVED_SINGLES)) mask |= 0x1000;
  if (command & CMD_NO_AUTO) mask = 0;
  return mask;
}

int outer_command(int command, int just_loaded) {
  if (command & CMD_CHAOS) return OUTER_CHAOS;
  if (command & CMD_FIND) return OUTER_FIND;
  if (command & CMD_SOLVE) return OUTER_SOLVE;
  if (command & CMD_SOLVE2) return OUTER_SOLVE2;
  if ((command & CMD_REEVAL) || just_loaded) return OUTER_REEVAL;
  return OUTER_NONE;
}

namespace {

// The pasted logic notation of a view-loop result, read from the clipboard's
// text.
void paste_notation(int result) {
  switch (result) {
    case VL_PASTE_NRCZT: paste_nrczt(); break;
    case VL_PASTE_SETS: paste_sets(0); break;
    case VL_PASTE_NICE_LOOP: paste_nice_loop(); break;
    case VL_PASTE_EUREKA: paste_eureka(0); break;
    case VL_PASTE_EUREKA_ASIS: paste_eureka(1); break;
    case VL_ADD_EUREKA: paste_eureka(2); break;
    case VL_ADD_EUREKA_ASIS: paste_eureka(3); break;
    case VL_PASTE_RIBBON: paste_ribbon(); break;
    default: break;
  }
}

}  // namespace

int view_result_action(int result, int* carried_singles) {
  switch (result) {
    case VL_PICKED:
      if (g_select_command & CMD_TOGGLE_ASSUMES) cycle_assumption(g_hover_row, g_hover_col, g_hover_digit);
      g_select_mode = 1;  // stay in the pick mode
      update_cursor(0);
      g_command = CMD_REEVAL;
      return LOOP_REBUILD;
    case VL_NEW_EDIT:
      cand_edit(1);
      return LOOP_REBUILD;
    case VL_QUICK_EDIT:
      cand_edit(0);
      return LOOP_REBUILD;
    case VL_QUIT:
    case VL_EXIT:
      // The window closes the normal way, preferences saved; the engine goes.
      close_main_window();
      return LOOP_LEAVE;
    case VL_PASTE_GRID:
      paste_grid();
      g_command |= CMD_NO_AUTO;
      return LOOP_REBUILD;
    case VL_REBUILD_QUIET:
    case VL_PASTE_NRCZT:
    case VL_PASTE_SETS:
    case VL_PASTE_NICE_LOOP:
    case VL_PASTE_EUREKA:
    case VL_PASTE_EUREKA_ASIS:
    case VL_ADD_EUREKA:
    case VL_ADD_EUREKA_ASIS:
    case VL_PASTE_RIBBON:
      paste_notation(result);
      g_command |= CMD_NO_AUTO;
      return LOOP_REBUILD;
    case VL_NEW_PUZZLE:
      reset_maker_figures();
      set_panel_labels(PANEL_LAYOUT_MAKER);
      make_puzzle();
      clear_cur_sets(3);
      reset_edit_buffer();
      g_command = CMD_REEVAL;
      set_panel_labels(PANEL_LAYOUT_LOGIC);
      return LOOP_REBUILD;
    case VL_POLL:
      return LOOP_POLL;
    case VL_RELOAD:
      return LOOP_RELOAD;
    case VL_SINGLES:
      push_undo(1, 1);
      *carried_singles = 0xf;
      return LOOP_REBUILD;
    default:
      return LOOP_REBUILD;
  }
}

// ---- The body ---------------------------------------------------------------------

void engine_main(int /*argc*/, const char* const* /*argv*/) {
  engine_startup();
  bool first_load = true;
  for (;;) {
    load_current_puzzle(first_load);
    first_load = false;
    int carried_singles = 0;
    bool rebuild = true;
    bool reload = false;
    while (!reload) {
      if (rebuild) {
        rebuild_model(carried_singles);
        carried_singles = 0;
      }
      const int result = view_loop(VIEW_INTERACTIVE);
      if (platform::engine_quit_requested()) return;
      if (g_reload.load(std::memory_order_acquire) == 1) break;
      switch (view_result_action(result, &carried_singles)) {
        case LOOP_LEAVE:
          return;
        case LOOP_RELOAD:
          reload = true;
          break;
        case LOOP_POLL:
          rebuild = false;
          break;
        default:
          rebuild = true;
          break;
      }
    }
  }
}

// ---- Control ------------------------------------------------------------------------

void engine_thread_proc() {
  g_engine_running = 1;
  engine_main(1, g_engine_argv);
  g_engine_running = 0;
}

int start_engine(int head_start_ms) {
  return platform::start_engine_thread(engine_thread_proc, head_start_ms) ? 0 : -1;
}

bool park_engine(int wait_ms) {
  if (g_stop != 0 && platform::park_engine_thread(wait_ms)) {
    // The engine may have started a long operation between the test of the
    // word and the park, and stand at one of its sleeps: that is no place to
    // work on the model.
    if (g_stop != 0) return true;
    platform::resume_engine_thread();
  }
  log_text(ENGINE_BUSY_TEXT, 3);
  return false;
}

bool park_engine_for_gui() {
  // The platform's millisecond clock, which tests can hold still.
  const uint64_t start = platform::now_ms();
  // Since when the engine has stood busy without a break.
  uint64_t busy_since = start;
  for (;;) {
    // g_stop is 0 while a long operation runs; the engine is parked only
    // between operations, never in the middle of one that sleeps. A frame's
    // own evaluation of its path also runs with g_stop 0: it is part of the
    // turn below, however long a busy machine makes it.
    // (A look whose two reads the frame's end falls between counts as busy
    // once; the limit takes no harm from one look.)
    const bool in_operation = g_stop.load(std::memory_order_acquire) == 0 && g_frame_evaluating == 0;
    // Work the GUI handed to the engine and it has not taken yet is waited
    // for: a load (g_reload: until then the current puzzle's index names the
    // puzzle to come while the grid still holds the one before it) and the
    // rows or columns of a released drag (the grid is exchanged at the
    // engine's next turn, whatever puzzle it then holds).
    const auto handed_over = [] { return g_reload != 0 || g_drag_state == 2; };
    // Outside an operation the engine is in a turn of its view loop (a
    // frame, a rebuild), at whose end it lets the lock go and takes the work
    // handed over. A busy machine can stretch a turn well past the park's
    // limit: the turn is waited out, so that a click or a key that meets it
    // is not lost.
    if (!in_operation && !handed_over() && platform::park_engine_thread(0)) {
      if (g_stop != 0 && !handed_over()) return true;
      resume_engine();
    }
    // Work handed over when no engine runs any more (the close stopped it) is
    // never taken: that counts as busy too.
    const bool busy = in_operation || (handed_over() && !platform::engine_thread_alive());
    const uint64_t now = platform::now_ms();
    if (!busy) busy_since = now;
    if (platform::ms_between(busy_since, now) >= ENGINE_PARK_WAIT_MS ||
        platform::ms_between(start, now) >= ENGINE_CLOSE_WAIT_MS)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void resume_engine() { platform::resume_engine_thread(); }

bool close_engine(int wait_ms) {
  // Also an operation asked for and not yet begun: it ends as it begins,
  // and the engine leaves within the wait.
  request_stop();
  g_stop = 1;
  return platform::close_engine_thread(wait_ms);
}
