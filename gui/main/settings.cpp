/*
 * Carries out the main window's setting items and keeps the menus and toolbar in step with the
 * words that hold the settings. A click enters at SimFrame::OnSetting, which changes bits of
 * shared words or switches a mode, may leave CMD_REEVAL in g_command, and usually ends in
 * common_path for the redraw and the keyboard focus. The other way, sync_menus takes a copy of the
 * engine's counts and has the GUI thread derive checks and enables from that copy and the words.
 * The GUI thread needs the engine parked to read those counts, and falls back on the last copy it
 * has when the park fails.
 */
#include "gui/main/settings.h"

#include <wx/menu.h>
#include <wx/slider.h>

#include <cstdint>
#include <cstring>

#include "engine/gui_api.h"
#include "engine/model/cans.h"
#include "engine/model/defs.h"
#include "engine/model/edit_ops.h"
#include "engine/model/grid_eval.h"
#include "engine/model/marks.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/results.h"
#include "engine/model/trace_settings.h"
#include "engine/model/view_settings.h"
#include "engine/view/mouse.h"
#include "engine/view/palette.h"
#include "engine/view/view_control.h"
#include "gui/main/bmp_but.h"
#include "gui/main/engine_calls.h"
#include "gui/main/engine_park.h"
#include "gui/main/handover.h"
#include "gui/main/layout.h"
#include "gui/main/log.h"
#include "gui/main/menu_bar.h"
#include "gui/main/puzzle_list.h"
#include "gui/main/routing.h"
#include "gui/main/sim_frame.h"
#include "gui/main/sim_panel.h"
#include "gui/main/toolbar.h"
#include "gui/tools/explorer_window.h"
#include "gui/tools/solver_window.h"

// -1 until the simple interface is first entered, then the PREF_COMPACT bit as it stood at that
// moment. Only 0 (the full layout) makes the way back to the full interface lay the window out
// again; -1 and a set bit leave the layout alone.
int g_compact_saved = -1;

namespace {

// ---- The engine's counts that the menus show ------------------------------------------------------

// Read where the engine stands: on its own thread, or parked.
struct EngineCounts {
  int elim_count = 0;
  int assign_count = 0;
  int vset_count = 0;
  int assume_flags = 0;
  int solution_count = 0;
  int path_count = 0;
  int puzzle_has_url = 0;
  int diag_state = 0;
  int pfile_version = 0;
  int trace_kind = 0;
};

// Copied into a plain value so that a closure can carry the counts to the GUI thread while the
// engine goes on changing its own.
EngineCounts read_engine_counts() {
  EngineCounts c;
  c.elim_count = g_elim_count;
  c.assign_count = g_assign_count;
  c.vset_count = g_vset_count;
  c.assume_flags = g_assume_flags;
  c.solution_count = g_solution_count;
  c.path_count = g_path_count;
  c.puzzle_has_url = g_puzzle_has_url;
  c.diag_state = g_diag_state;
  c.pfile_version = g_pfile_version;
  c.trace_kind = g_trace_kind;
  return c;
}

// The counts the GUI thread last saw (GUI thread only).
EngineCounts g_shown_counts;

// The counts now: on the engine's thread as they are; on the GUI thread with
// the engine parked, or, while it works, the counts last handed over.
EngineCounts current_engine_counts() {
  // This branch leaves g_shown_counts alone, since that copy belongs to the GUI thread; sync_menus
  // stores the counts there from inside its closure.
  if (!on_gui_thread()) return read_engine_counts();
  if (EnginePark park(EnginePark::kQuery); park) g_shown_counts = read_engine_counts();
  return g_shown_counts;
}

// The last enables of the undo ring (GUI thread only).
int g_undo_shown = 0;
int g_redo_shown = 0;

// ---- Words and bits ---------------------------------------------------------------------------------

// Sets (on) or clears bits of an atomic word in one step.
template <class T>
void set_bits(SharedWord<T>& word, T bits, bool on) {
  // The complement of a narrow type is an int, so the cast brings it back to the word's width: for
  // a uint16_t 0x0004 the mask becomes 0xFFFB, which clears that bit alone.
  if (on)
    word.fetch_or(bits);
  else
    word.fetch_and(static_cast<T>(~bits));
}

// Clears and sets within one update, so that other threads do not see the word between the two.
// The clearing comes first: a bit in both masks ends up set. With v 0110, set 0001 and clear 0010
// the result is 0101.
template <class T>
void change_bits(SharedWord<T>& word, T set, T clear) {
  word.update([set, clear](T v) { return static_cast<T>((v & ~clear) | set); });
}

void change_settings(uint16_t set, uint16_t clear) { change_bits<uint16_t>(g_defs.settings, set, clear); }
void change_style(int set, int clear) { change_bits<int>(g_style_flags, set, clear); }
void change_mode(uint32_t set, uint32_t clear) { change_bits<uint32_t>(g_logic_mode, set, clear); }

// The words of the check items.
enum Word { SETTINGS, STYLE, MODE, VIEW_REQUEST, VIEW_BITS, VIEW_EXTRA, MAKER, IMAGE_OPTIONS };

// The bits are cut to the width of the word they go to, so a row's bit must fit it: 0x100 for the
// 8-bit VIEW_BITS would become 0 and the click would change nothing.
void set_word_bits(Word word, uint32_t bits, bool on) {
  switch (word) {
    case SETTINGS:
      set_bits<uint16_t>(g_defs.settings, static_cast<uint16_t>(bits), on);
      break;
    case STYLE:
      set_bits<int>(g_style_flags, static_cast<int>(bits), on);
      break;
    case MODE:
      set_bits<uint32_t>(g_logic_mode, bits, on);
      break;
    case VIEW_REQUEST:
      set_bits<int>(g_view_flags_req, static_cast<int>(bits), on);
      break;
    case VIEW_BITS:
      set_bits<uint8_t>(g_logic_view_bits, static_cast<uint8_t>(bits), on);
      break;
    case VIEW_EXTRA:
      set_bits<uint8_t>(g_view_extra_bits, static_cast<uint8_t>(bits), on);
      break;
    case MAKER:
      set_bits<uint32_t>(g_maker_options, bits, on);
      break;
    case IMAGE_OPTIONS:
      set_bits<uint32_t>(g_defs.image_options, bits, on);
      break;
  }
}

// A check item: its bit follows the check.
struct CheckRow {
  int id;
  Word word;
  uint32_t bit;
  // True where the click also leaves CMD_REEVAL for the engine; the other rows only ask for a
  // redraw.
  bool reeval;
};

// One row for each item whose click sets or clears a single bit. OnSetting looks here first, so an
// id in this table does not reach its second switch; further work for such an item belongs in the
// small switch right after the bit is written.
constexpr CheckRow kCheckRows[] = {
    {ID_SHOW_LEGEND, SETTINGS, PREF_LEGEND, false},
    {ID_LINKS_MODE_2000, MODE, 0x2000, true},
    {ID_LINKS_TO_ELIMS, MODE, MODE_LINKS_TO_ELIMS, false},
    {ID_RANK0_BLACK, VIEW_BITS, VIEW_BITS_RANK0_BLACK, false},
    {ID_AURS_BLACK, VIEW_BITS, VIEW_BITS_AURS_BLACK, false},
    {ID_KEEP_ALL_LINKS, VIEW_BITS, VIEW_KEEP_ALL_LINKS, false},
    {ID_PERMUTATIONS, VIEW_EXTRA, VIEW_EXTRA_PERMS, false},
    {ID_FREEZE_3D, SETTINGS, PREF_FREEZE_3D, false},
    {ID_SHOW_FINS, MODE, MODE_SHOW_FINS, false},
    {ID_ELIM_ZONES, STYLE, STYLE_ZONES, true},
    {ID_ALWAYS_SINGLES, SETTINGS, PREF_ALWAYS_SINGLES, true},
    {ID_NO_SOLVED_SINGLES, SETTINGS, PREF_NO_SOLVED_SINGLES, false},
    {ID_IGNORE_SINGLES, MODE, MODE_IGNORE_SINGLES, true},
    {ID_THUMBNAILS, SETTINGS, PREF_THUMBNAILS, false},
    {ID_HIDE_LOGIC, STYLE, STYLE_HIDE_LOGIC, false},
    {ID_LINK_ZONES, STYLE, STYLE_LINK_ZONES, false},
    {ID_TRUTH_ZONES, STYLE, STYLE_TRUTH_ZONES, false},
    {ID_MAKER_SYMMETRIC, MAKER, 0x10000, false},
    {ID_MAKER_MINIMAL, MAKER, 0x40000, false},
    {ID_MAKER_20000, MAKER, 0x20000, false},
    {ID_SHOW_VALUES_3D, STYLE, STYLE_VALUES, false},
    {ID_SHOW_CANDIDATES_3D, STYLE, STYLE_CUBES, false},
    {ID_HIDE_VALUES, STYLE, STYLE_HIDE_VALUES, false},
    {ID_LITE_VALUES, STYLE, 0x20000, false},
    {ID_HIDE_DIAGRAM_ELIMS, STYLE, 0x40, false},
    {ID_DIGIT_LABELS, STYLE, STYLE_DIGIT_LABELS, false},
    {ID_3D_BACK_WALL, STYLE, STYLE_TOP_WALL, false},
    {ID_NON_OVERLAP_TRACKS, IMAGE_OPTIONS, 0x40000, false},
    {ID_ALL_ELIMINATES, STYLE, STYLE_ALL_ELIMS, false},
    {ID_EQUAL_THUMBS, IMAGE_OPTIONS, 0x20000, false},
    {ID_VISUALIZER, SETTINGS, PREF_VISUALIZER, false},
    {ID_FLAT_ONLY, VIEW_REQUEST, VIEW_FLAT_ONLY, false},
    {ID_CUSTOM_GRID_COLOUR, SETTINGS, PREF_CUSTOM_GRID_COLOUR, false},
    {ID_CELL_TILES, STYLE, 0x40000000, false},
    {ID_SHOW_AXIS, SETTINGS, PREF_SHOW_AXIS, false},
    {ID_HIGHLIGHT_ALS, STYLE, STYLE_ALS_HIGHLIGHT, true},
    {ID_MORE_DETAIL, MODE, MODE_MORE_DETAIL, false},
    {ID_LOG_PATHS, MODE, MODE_LOG_PATHS, false},
    {ID_APPLY_VS, MODE, MODE_APPLY_VS, true},
    {ID_STRONG_LINKS, MODE, MODE_STRONG_LINKS, true},
    {ID_CLASS_TRACE, SETTINGS, PREF_CLASS_TRACE, false},
    {ID_APPLY_AURS, MODE, MODE_APPLY_AURS, true},
    {ID_PERSPECTIVE, STYLE, STYLE_PERSPECTIVE, false},
    {ID_WARN_ON_ERRORS, SETTINGS, PREF_GAME_MODE, false},
    {ID_SHOW_SOLUTION, SETTINGS, PREF_SHOW_SOLUTION, false},
};

// The first row with the id wins. A null result is the normal case for items that are not plain
// checks, and sends OnSetting on to its second switch.
const CheckRow* check_row(int id) {
  for (const CheckRow& r : kCheckRows)
    if (r.id == id) return &r;
  return nullptr;
}

// The maker levels of items 107-115.
constexpr int kMakerLevels[] = {0, 1, 2, 3, 4, 5, 6, 8, 20};

// The item of a maker level, or 0 for a level no item stands for.
int maker_level_item(int level) {
  if (level >= 0 && level <= 5) return ID_MAKER_LEVEL_0 + level;
  // Levels 7 and 9 have no item of their own and show as the one below: 7 checks item 113, whose
  // click stores 6, and 9 checks item 114, whose click stores 8. A level such as 12 gives 0, and
  // the caller then leaves the checks as they are.
  if (level == 6 || level == 7) return 113;
  if (level == 8 || level == 9) return 114;
  if (level == 20) return ID_MAKER_HARDER;
  return 0;
}

// The level fills the low 16 bits and the option bits above them stay: 0x50003 with level 8
// becomes 0x50008. The level is not masked, so it must lie within 0 to 0xffff or it would spill
// into the options.
void set_maker_level(int level) {
  g_maker_options.update([level](uint32_t v) { return (v & 0xffff0000u) | static_cast<uint32_t>(level); });
}

void slider_to(int value) {
  if (g_logic_slider == nullptr) return;
  g_logic_slider->SetValue(value);
  g_logic_slider->Refresh();
}

// The check of an item after its click, as the menu bar reports it; for an
// id no item carries, the check its event brings.
bool checked_after_click(const wxCommandEvent& event) {
  const int id = event.GetId();
  if (g_menu_bar != nullptr && g_menu_bar->FindItem(id) != nullptr) return menu_item_checked(id);
  return event.IsChecked();
}

// ---- The menus' state, on the GUI thread -------------------------------------------------------------

// Step 13: the Apply button; true when it is enabled.
bool apply_button_now(const EngineCounts& c) {
  // The result is worked out even when the button does not exist, because step 26 of
  // sync_menus_now builds the toolbar mask from it.
  BmpBut* apply = g_toolbar_buttons[TB_APPLY];
  const bool on = !g_solver_window_open && (c.elim_count != 0 || c.assign_count != 0);
  if (apply == nullptr) return on;
  if (on) {
    // The picture tells what there is to apply: 91 for eliminations and assignments together, 69
    // for eliminations alone, 90 for assignments alone. With elim_count 3 and assign_count 0 it is
    // 69. A disabled button keeps the picture it had.
    const int n = c.elim_count != 0 && c.assign_count != 0 ? 91 : c.elim_count != 0 ? 69 : 90;
    // IsSameAs compares the bitmaps' shared data and not their pixels, so the test is cheap and an
    // unchanged label is not set again.
    if (!apply->GetBitmapLabel().IsSameAs(g_bitmaps[n])) apply->SetBitmapLabel(g_bitmaps[n]);
  }
  apply->Enable(on);
  apply->Refresh();
  return on;
}

// Runs on the GUI thread. The engine's counts come in through c, while the setting words are read
// here; style, settings and mode are read once so that the steps using these copies agree with
// each other. The order matters in places: step 8-9 enables tools by mode and then narrows two of
// them, and step 26 needs the results of steps 5 and 13.
void sync_menus_now(const EngineCounts& c, int partial) {
  const int style = g_style_flags;
  const uint16_t settings = g_defs.settings;
  const uint32_t mode = g_logic_mode;

  // 1-2.
  check_menu_item(ID_ELIM_ZONES, style & STYLE_ZONES);
  check_menu_item(ID_HIGHLIGHT_ALS, style & STYLE_ALS_HIGHLIGHT);
  check_menu_item(ID_HIDE_LOGIC, style & STYLE_HIDE_LOGIC);
  check_menu_item(ID_LINK_ZONES, style & STYLE_LINK_ZONES);
  check_menu_item(ID_TRUTH_ZONES, style & STYLE_TRUTH_ZONES);
  check_menu_item(ID_SHOW_VALUES_3D, style & STYLE_VALUES);
  check_menu_item(ID_SHOW_CANDIDATES_3D, style & STYLE_CUBES);
  check_menu_item(ID_CUSTOM_GRID_COLOUR, settings & PREF_CUSTOM_GRID_COLOUR);
  check_menu_item(ID_CELL_TILES, style & 0x40000000);
  // 3. From the view flags in force, not the requested ones.
  const int view = g_view_flags;
  check_menu_item(ID_FLAT_ONLY, view & VIEW_FLAT_ONLY);
  check_menu_item(ID_NO_FRAME, view & VIEW_NO_FRAME);
  // 4.
  check_menu_item(ID_SHOW_FINS, mode & MODE_SHOW_FINS);
  check_menu_item(ID_LINKS_MODE_2000, mode & 0x2000);
  check_menu_item(ID_STRONG_LINKS, mode & MODE_STRONG_LINKS);
  // 5.
  enable_edit_mode_menu(!(mode & MODE_COVER_GROUPS));
  update_mode_icons();
  // 6. The edit mode. ("*Find Cover Groups" is a plain item: it takes no
  // check, and the cover-group mode only disables it.)
  if (mode & MODE_TRUTHS) {
    // MODE_AUTO has a meaning only together with MODE_TRUTHS: it tells [A] from [T], and cover
    // groups can be looked for only while the links are not automatic.
    const bool autolink = (mode & MODE_AUTO) != 0;
    check_menu_item(autolink ? ID_MODE_A : ID_MODE_T, true);
    enable_menu_item(ID_FIND_COVER_GROUPS, !autolink);
    enable_cover_group_menu(0);
    check_menu_item(ID_LINKS_MODE_2000, mode & 0x2000);
  } else if (mode & MODE_CANDIDATES) {
    check_menu_item(ID_MODE_C, true);
    enable_menu_item(ID_FIND_COVER_GROUPS, false);
    enable_cover_group_menu(0);
  } else if (mode & MODE_COVER_GROUPS) {
    enable_menu_item(ID_FIND_COVER_GROUPS, false);
    enable_cover_group_menu(1);
  } else {
    // None of the three editing modes is set: the mode items keep their last checks, and only the
    // log tells of it.
    log_text(kNoEditMode, 3);
  }
  // 7. The stored diagram.
  enable_menu_item(ID_RETRIEVE_DIAGRAM, c.diag_state != 0 && c.pfile_version != 0);
  // Storing needs only a nonzero pfile_version; retrieving also needs a nonzero diag_state.
  enable_menu_item(ID_STORE_DIAGRAM, c.pfile_version != 0);
  // 8-9.
  enable_logic_tools_menu();
  // enable_logic_tools_menu has just enabled items 33 and 24 for every truth mode. This narrows
  // them to manual links with at least one elimination, so it must come after that call. Outside
  // truth editing they are already off.
  if (mode & MODE_TRUTHS) {
    const bool on = !(mode & MODE_AUTO) && c.elim_count != 0;
    enable_menu_item(33, on);
    enable_menu_item(24, on);
  }
  // 10-12. The virtual set and the assumptions.
  check_menu_item(ID_APPLY_VS, mode & MODE_APPLY_VS);
  enable_menu_item(ID_APPLY_VS, c.vset_count != 0);
  enable_menu_item(ID_REMOVE_ASSUMPTIONS, c.assume_flags != 0);
  // Only the low four bits hold the number. Values 0 to 4 have an item; 5 to 15 leave the checks
  // untouched.
  const int truths = g_vset_truths & 0xf;
  if (truths <= 4) check_menu_item(ID_VS_TRUTHS_0 + truths, true);
  // 13.
  const bool apply_on = apply_button_now(c);
  // 14-15.
  const bool one_solution = c.solution_count <= 1;
  // With two or more solutions the item shows unchecked and disabled, but the mode bit itself is
  // not cleared, so the check comes back once the count is 1 or less. ID_ALL_ELIMINATES below
  // treats its style bit the same way when there are fewer than two paths.
  check_menu_item(ID_APPLY_AURS, one_solution && (mode & MODE_APPLY_AURS));
  enable_menu_item(ID_APPLY_AURS, one_solution);
  const bool paths = c.path_count > 1;
  check_menu_item(ID_ALL_ELIMINATES, paths && (style & STYLE_ALL_ELIMS));
  enable_menu_item(ID_ALL_ELIMINATES, paths);
  // 16-17.
  enable_menu_item(226, c.puzzle_has_url != 0);
  check_menu_item(ID_SIMPLE_INTERFACE, settings & PREF_SIMPLE_INTERFACE);
  // A partial pass ends here: the maker, the grid size, the slider, the remaining view items and
  // the toolbar mask keep their state.
  if (partial == 1) return;

  // 18. The maker.
  const uint32_t maker = g_maker_options;
  if (const int item = maker_level_item(static_cast<int>(maker & 0xffff)); item != 0) check_menu_item(item, true);
  check_menu_item(ID_MAKER_SYMMETRIC, maker & 0x10000);
  check_menu_item(ID_MAKER_MINIMAL, maker & 0x40000);
  check_menu_item(ID_MAKER_20000, maker & 0x20000);
  update_maker_icon();
  // 19. The grid size, and the layout.
  const bool a = settings & PREF_SIZE_A, b = settings & PREF_SIZE_B;
  // Two bits code four sizes: both 360, A alone 396, B alone 432, neither 504. The size items in
  // OnSetting write the same code, so the two places must change together.
  check_menu_item(a && b ? ID_GRID_360 : a ? ID_GRID_396 : b ? ID_GRID_432 : ID_GRID_504, true);
  check_menu_item(ID_COMPACT_LAYOUT, settings & PREF_COMPACT);
  // 20. The slider.
  const float level = c.trace_kind == 1 ? static_cast<float>(g_logic_intensity) : static_cast<float>(g_opacity);
  // The level is a fraction and the slider counts in hundredths, with the rest cut off: 0.256
  // shows as 25. With trace_kind 1 the slider stands for the logic intensity, otherwise for the
  // opacity.
  slider_to(static_cast<int>(100.0f * level));
  // 21.
  const uint8_t view_bits = g_logic_view_bits;
  check_menu_item(ID_RANK0_BLACK, view_bits & VIEW_BITS_RANK0_BLACK);
  check_menu_item(ID_AURS_BLACK, view_bits & VIEW_BITS_AURS_BLACK);
  check_menu_item(ID_KEEP_ALL_LINKS, view_bits & VIEW_KEEP_ALL_LINKS);
  check_menu_item(ID_PERMUTATIONS, g_view_extra_bits & VIEW_EXTRA_PERMS);
  check_ignore_singles();
  check_menu_item(ID_WARN_ON_ERRORS, settings & PREF_GAME_MODE);
  check_menu_item(ID_HIDE_VALUES, style & STYLE_HIDE_VALUES);
  check_menu_item(ID_LITE_VALUES, style & 0x20000);
  // 22.
  toggle_hide_candidates(0);
  // 23.
  check_menu_item(ID_HIDE_DIAGRAM_ELIMS, style & 0x40);
  check_menu_item(ID_DIGIT_LABELS, style & STYLE_DIGIT_LABELS);
  check_menu_item(ID_SHOW_SOLUTION, settings & PREF_SHOW_SOLUTION);
  check_menu_item(ID_NON_OVERLAP_TRACKS, g_defs.image_options & 0x40000);
  check_menu_item(ID_THUMBNAILS, settings & PREF_THUMBNAILS);
  check_menu_item(ID_SHOW_AXIS, settings & PREF_SHOW_AXIS);
  check_menu_item(ID_SHOW_LEGEND, settings & PREF_LEGEND);
  check_menu_item(ID_ALWAYS_SINGLES, settings & PREF_ALWAYS_SINGLES);
  check_menu_item(ID_NO_SOLVED_SINGLES, settings & PREF_NO_SOLVED_SINGLES);
  check_menu_item(ID_PERSPECTIVE, style & STYLE_PERSPECTIVE);
  check_menu_item(ID_3D_BACK_WALL, style & STYLE_TOP_WALL);
  // 24.
  const int size_item = style & STYLE_LARGER ? int{ID_3D_LARGE} : style & STYLE_SMALLER ? int{ID_3D_SMALL} : int{ID_3D_NORMAL};
  // Exactly one of the three size items is checked: STYLE_LARGER is tested first, so it wins if
  // STYLE_SMALLER is set as well.
  check_menu_item(size_item, true);
  check_menu_item(ID_EQUAL_THUMBS, g_defs.image_options & 0x20000);
  // The mask keeps the id within the four background items whatever the stored byte holds.
  check_menu_item(ID_IMAGE_BACKGROUND_0 + (g_defs.image_background & 3), true);
  // 25.
  check_menu_item(ID_FREEZE_3D, settings & PREF_FREEZE_3D);
  check_menu_item(ID_VISUALIZER, settings & PREF_VISUALIZER);
  check_menu_item(ID_LOG_PATHS, mode & MODE_LOG_PATHS);
  check_menu_item(ID_MORE_DETAIL, mode & MODE_MORE_DETAIL);
  check_menu_item(ID_CLASS_TRACE, settings & PREF_CLASS_TRACE);
  check_menu_item(ID_LINKS_TO_ELIMS, mode & MODE_LINKS_TO_ELIMS);
  // 26. The buttons' default enables, except where the steps above or the
  // undo ring decided: Apply keeps step 13's state, Undo and Redo the undo
  // ring's, the edit-mode buttons step 5's.
  constexpr int kKept = (1 << TB_APPLY) | (1 << TB_UNDO) | (1 << TB_REDO) | (1 << TB_MODE_C) |
                        (1 << TB_MODE_A) | (1 << TB_MODE_T);
  // The buttons decided elsewhere come out of the default mask first and go back in only where
  // their own state says so. Left in, a default bit would turn on Undo, for one, while the undo
  // ring has nothing to offer.
  int mask = TOOLBAR_DEFAULT_MASK & ~kKept;
  if (apply_on) mask |= 1 << TB_APPLY;
  if (g_undo_shown) mask |= 1 << TB_UNDO;
  if (g_redo_shown) mask |= 1 << TB_REDO;
  if (!(mode & MODE_COVER_GROUPS)) mask |= (1 << TB_MODE_C) | (1 << TB_MODE_A) | (1 << TB_MODE_T);
  enable_toolbar(mask);
}

// ---- Edit modes -------------------------------------------------------------------------------------

// The common path of the settings: the click marks go (parked as a query:
// skipped quietly while an operation runs), the engine draws again, the
// keyboard goes back to the main frame.
void common_path() {
  if (EnginePark park(EnginePark::kQuery); park) clear_marks(3);
  // Raised even where the park failed and the click marks stayed: the setting has already changed
  // and must reach the screen.
  g_redraw = 1;
  if (g_main_frame != nullptr) g_main_frame->SetFocus();
}

// For clicks that change no mode: no redraw is asked for and the click marks stay, but the
// keyboard still returns to the main frame.
void focus_only() {
  if (g_main_frame != nullptr) g_main_frame->SetFocus();
}

// The bits an edit mode may hold. Each switch clears those that are not its own in the same step
// as it sets its own, so that two modes do not stay set together.
constexpr uint32_t kEditModes = MODE_TRUTHS | MODE_CANDIDATES | MODE_COVER_GROUPS | MODE_AUTO;

// [C]
void edit_candidates() {
  if (g_logic_mode & MODE_CANDIDATES) return focus_only();
  EnginePark park;
  // Nothing has been changed yet at this point, so a refused park leaves the mode, the menus and
  // the engine's sets as they were.
  if (!park) return focus_only();
  // Kept before the mode changes: marks_from_truths runs with the new mode already in place and
  // needs to be told which one was left.
  const uint32_t old = g_logic_mode;
  change_mode(MODE_CANDIDATES, kEditModes & ~MODE_CANDIDATES);
  enable_edit_mode_menu(1);
  enable_menu_item(ID_FIND_COVER_GROUPS, false);
  enable_cover_group_menu(0);
  marks_from_truths(old);
  update_mode_icons();
  // The park lasts until the function returns, so the command is left while the engine stands and
  // the mode, marks and menus are already complete. The park inside common_path is taken within
  // this one.
  g_command = CMD_REEVAL;
  common_path();
}

// [T] and [A]: truth editing, with the links automatic or not.
void edit_truths(bool autolink) {
  const uint32_t mode = g_logic_mode;
  const bool truths = (mode & MODE_TRUTHS) != 0, on_auto = (mode & MODE_AUTO) != 0;
  // [T] while already in manual truth editing: the mode stays, and only the cover-group item is
  // enabled again.
  if (!autolink && truths && !on_auto) {
    enable_menu_item(ID_FIND_COVER_GROUPS, true);
    return focus_only();
  }
  if (autolink && truths && on_auto) return focus_only();
  EnginePark park;
  if (!park) return focus_only();
  const uint32_t old = g_logic_mode;
  if (autolink) {
    change_mode(MODE_AUTO, 0);
    g_link_choice = 0;
    update_cursor(0);
    enable_edit_mode_menu(1);
    enable_menu_item(ID_FIND_COVER_GROUPS, false);
    // Completes the switch begun with MODE_AUTO above. Coming from [C] the word goes from
    // CANDIDATES to CANDIDATES and AUTO, and here to TRUTHS and AUTO; the parked engine does not
    // run on the state between.
    change_mode(MODE_TRUTHS, MODE_CANDIDATES | MODE_COVER_GROUPS);
  } else {
    enable_menu_item(ID_FIND_COVER_GROUPS, true);
    // Clearing MODE_AUTO is what tells [T] from [A]; coming from [A], it is the only bit of the
    // mode that changes.
    change_mode(MODE_TRUTHS, MODE_AUTO | MODE_CANDIDATES | MODE_COVER_GROUPS);
  }
  enable_edit_mode_menu(1);
  enable_cover_group_menu(0);
  // Gets the mode that was left, and is called only after the new one is in g_logic_mode, so that
  // it can compare the two.
  sync_edit_sets(old);
  update_mode_icons();
  g_command = CMD_REEVAL;
  common_path();
}

// "*Find Cover Groups".
void edit_cover_groups() {
  if (g_logic_mode & MODE_COVER_GROUPS) return focus_only();
  EnginePark park;
  if (!park) return focus_only();
  // Clears truths, candidates and automatic links in one step. The [C], [T] and [A] items are then
  // disabled, as step 5 of sync_menus_now does for as long as this mode lasts.
  change_mode(MODE_COVER_GROUPS, kEditModes & ~MODE_COVER_GROUPS);
  enable_edit_mode_menu(0);
  enable_menu_item(ID_FIND_COVER_GROUPS, false);
  enable_cover_group_menu(1);
  ask_cover_groups();
  update_mode_icons();
  common_path();
}

// ---- The interface ----------------------------------------------------------------------------------

void switch_interface(bool simple) {
  // 1-2.
  change_settings(simple ? PREF_SIMPLE_INTERFACE : 0, simple ? 0 : PREF_SIMPLE_INTERFACE);
  g_interface_level = simple ? 0 : 2;
  // Built before the steps below touch any item, so that their checks and enables land in the new
  // bar and not in the one it replaces.
  build_menu_bar(1);
  // 3.
  if (simple) {
    // Must be read before step 4 sets PREF_COMPACT; after that the bit would be set whatever
    // layout the user had.
    g_compact_saved = g_defs.settings & PREF_COMPACT;
    // These two mode bits are cleared on the way into the simple interface, and the way back does
    // not set them again.
    change_mode(0, MODE_LOG_PATHS | MODE_APPLY_VS);
    log_text(kSimpleInterface, 0);
    // Assumptions and marked candidates are the engine's data, so they are cleared only when it
    // can be parked; while it works they stay, and the interface switches all the same.
    if (EnginePark park(EnginePark::kQuery); park) {
      clear_assumptions();
      std::memset(g_marked_cands, 0, sizeof g_marked_cands);
    }
  } else {
    log_text(kFullInterface, 0);
  }
  // 4. The simple interface has the compact layout; the full one gets back
  // the layout it had.
  if (simple) {
    change_settings(PREF_COMPACT, 0);
    relayout_main_window(0);
  } else if (g_compact_saved == 0) {
    change_settings(0, PREF_COMPACT);
    relayout_main_window(0);
  } else {
    // The layout stays; the new bar's region items follow it as a layout
    // would set them.
    const bool full = !(g_defs.settings & PREF_COMPACT);
    enable_menu_item(ID_SELECT_REGION, full);
    if (full)
      update_region_menu();
    else
      enable_menu_item(ID_LAST_REGION, false);
  }
  // 5. The open tool windows follow.
  if (g_explorer_mode != 0) explorer_apply_mode();
  if (g_solver_window_open) solver_window_apply_mode();
  // A full pass, since every check and enable of the rebuilt bar has to be set from the words
  // again.
  sync_menus(0);
  // 6.
  g_command = CMD_REEVAL;
  common_path();
}

}  // namespace

// ---- The settings table ---------------------------------------------------------------------------------

void SimFrame::OnSetting(wxCommandEvent& event) {
  // Comes before any change, so that a hook can try the route of every setting item without
  // altering a setting.
  if (route_stops(Route::kFrameSetting)) return;
  const int id = event.GetId();

  if (const CheckRow* row = check_row(id); row != nullptr) {
    // The bit is written from the item's check and not flipped, so that the two agree after the
    // click even if they had drifted apart before.
    set_word_bits(row->word, row->bit, checked_after_click(event));
    // The few rows for which the bit alone is not enough: what was worked out from it earlier has
    // to be made again before the redraw.
    switch (id) {
      case ID_SHOW_LEGEND:
        compute_layout();
        break;
      case ID_CUSTOM_GRID_COLOUR:
        make_palette();
        break;
      case ID_HIDE_DIAGRAM_ELIMS:
        // The path's result belongs to the engine, so it is reset only with the engine parked;
        // otherwise the bit changes and the result stays.
        if (EnginePark park(EnginePark::kQuery); park) reset_path_result(g_cur_path);
        break;
      default:
        break;
    }
    if (row->reeval) g_command = CMD_REEVAL;
    return common_path();
  }

  switch (id) {
    // The menu item and the toolbar button of a mode take the same path, here and in the next two
    // pairs.
    case ID_MODE_C:
    case ID_TOOL_C:
      return edit_candidates();
    case ID_MODE_T:
    case ID_TOOL_T:
      return edit_truths(false);
    case ID_MODE_A:
    case ID_TOOL_A:
      return edit_truths(true);
    case ID_FIND_COVER_GROUPS:
      return edit_cover_groups();
    case ID_SIMPLE_INTERFACE:
      return switch_interface(checked_after_click(event));
    case ID_GRID_360:
    case ID_GRID_396:
    case ID_GRID_432:
    case ID_GRID_504: {
      // 360 sets both bits and 504 neither. For 396, a is PREF_SIZE_A and b is 0, so A is set and
      // B cleared in one update; the layout is made only after that.
      const uint16_t a = (id == ID_GRID_360 || id == ID_GRID_396) ? PREF_SIZE_A : 0;
      const uint16_t b = (id == ID_GRID_360 || id == ID_GRID_432) ? PREF_SIZE_B : 0;
      change_settings(a | b, static_cast<uint16_t>((PREF_SIZE_A | PREF_SIZE_B) & ~(a | b)));
      relayout_main_window(0);
      break;
    }
    case ID_DEFAULT_STYLES:
      reset_style_defaults(0);
      break;
    case ID_DEFAULT_SETTINGS:
      reset_settings_defaults();
      break;
    case ID_DEFAULT_VIEWS:
      reset_view_defaults(0);
      break;
    case ID_HIDE_CANDIDATES:
      toggle_hide_candidates(1);
      break;
    case ID_HIDE_SHOW:
      toggle_hide_candidates(2);
      break;
    case ID_3D_LARGE:
      // Larger and smaller exclude each other, so each of these items also clears the other's bit;
      // normal is the state with neither.
      change_style(STYLE_LARGER, STYLE_SMALLER);
      break;
    case ID_3D_NORMAL:
      change_style(0, STYLE_LARGER | STYLE_SMALLER);
      break;
    case ID_3D_SMALL:
      change_style(STYLE_SMALLER, STYLE_LARGER);
      break;
    case ID_NO_FRAME:
      // Frame and no frame are two separate bits, and exactly one of them is to be set. They go
      // into the requested flags; the menu's check is later taken from g_view_flags, the flags in
      // force.
      if (checked_after_click(event))
        change_bits<int>(g_view_flags_req, VIEW_NO_FRAME, VIEW_FRAME);
      else
        change_bits<int>(g_view_flags_req, VIEW_FRAME, VIEW_NO_FRAME);
      break;
    default:
      // Replaces the low four bits and keeps the others: with the fourth item (n is 3) a word of
      // 0x21 becomes 0x23.
      if (id >= ID_VS_TRUTHS_0 && id <= ID_VS_TRUTHS_0 + 4) {
        const int n = id - ID_VS_TRUTHS_0;
        g_vset_truths.update([n](uint16_t v) { return static_cast<uint16_t>((v & ~0xfu) | static_cast<unsigned>(n)); });
        g_command = CMD_REEVAL;
      } else if (id >= ID_MAKER_LEVEL_0 && id <= ID_MAKER_HARDER) {
        // Looked up by the item's distance from the first one: item 113 is entry 6 and gives level
        // 6, item 114 gives 8 and item 115 gives 20. Every id in the range needs its entry in the
        // table.
        set_maker_level(kMakerLevels[id - ID_MAKER_LEVEL_0]);
        update_maker_icon();
      } else if (id >= ID_IMAGE_BACKGROUND_0 && id <= ID_IMAGE_BACKGROUND_0 + 3) {
        g_defs.image_background = static_cast<uint8_t>(id - ID_IMAGE_BACKGROUND_0);
      }
      // Ids 41 and 198 have no row: the common path alone.
      break;
  }
  common_path();
}

// ---- Hide/Show and the resets -----------------------------------------------------------------------------

void toggle_hide_candidates(int source) {
  // 1.
  if (source == 2) {
    // The candidate bit alone decides the direction, and both bits then move together. With the
    // logic hidden but the candidates shown, a click hides both; the next one shows both.
    if (g_style_flags & STYLE_HIDE_CANDS) {
      change_style(0, STYLE_HIDE_CANDS | STYLE_HIDE_LOGIC);
      set_toolbar_icon(TB_HIDE_SHOW, 56, 1);
    } else {
      change_style(STYLE_HIDE_CANDS | STYLE_HIDE_LOGIC, 0);
      set_toolbar_icon(TB_HIDE_SHOW, 57, 2);
    }
  } else if (source == 1) {
    // Flips the candidates alone and leaves the logic as it is; whether the button's picture
    // changes is settled by the tests below.
    g_style_flags.update([](int v) { return v ^ STYLE_HIDE_CANDS; });
  }
  // 2.
  const int style = g_style_flags;
  // Runs for every source. Source 0 changes no bit and only brings the checks, the picture and the
  // cursor in line, which is how sync_menus_now uses it. When just one of the two is hidden,
  // neither icon test below holds and the button keeps the picture it had.
  const bool logic_hidden = style & STYLE_HIDE_LOGIC, cands_hidden = style & STYLE_HIDE_CANDS;
  check_menu_item(ID_HIDE_LOGIC, logic_hidden);
  check_menu_item(ID_HIDE_CANDIDATES, cands_hidden);
  if (!logic_hidden && !cands_hidden) set_toolbar_icon(TB_HIDE_SHOW, 56, 1);
  if (logic_hidden && cands_hidden) set_toolbar_icon(TB_HIDE_SHOW, 57, 2);
  // 3.
  update_cursor(0);
}

void reset_view_defaults(int partial) {
  change_mode(MODE_LINKS_TO_ELIMS, 0);
  change_style(STYLE_DIGIT_LABELS,
               STYLE_LINK_ZONES | STYLE_ZONES | STYLE_TRUTH_ZONES | STYLE_ALS_HIGHLIGHT | STYLE_ALL_LINK_CANDS);
  change_bits<uint8_t>(g_logic_view_bits, 0, VIEW_BITS_AURS_BLACK | VIEW_BITS_RANK0_BLACK);
  // A nonzero partial stops after the bits above, without syncing the menus, so the checks must
  // then be brought up to date by the caller.
  if (partial != 0) return;
  change_style(0, STYLE_CUBES | STYLE_HIDE_LOGIC | STYLE_HIDE_CANDS);
  // Keeps only the two top bits and clears the six below, which takes in the two black-colour bits
  // already cleared: 0xC5 becomes 0xC0.
  g_logic_view_bits &= static_cast<uint8_t>(0x40 | 0x80);
  change_mode(0, MODE_SHOW_FINS);
  change_bits<uint8_t>(g_view_extra_bits, 0, 0x20 | 0x80);
  set_toolbar_icon(TB_HIDE_SHOW, 56, 1);
  sync_menus(0);
}

void reset_style_defaults(int partial) {
  // Checked directly because a partial reset returns before sync_menus would do it.
  check_menu_item(ID_3D_NORMAL, true);
  change_style(STYLE_SHADOWS, STYLE_PERSPECTIVE | STYLE_VALUES | STYLE_LARGER | STYLE_SMALLER | 0x20000 |
                                  STYLE_HIDE_VALUES | STYLE_ALL_ELIMS | 0x40000000);
  if (partial != 0) return;
  // The sizes are cleared before STYLE_SIZE_3 is set, so the new size survives even where its bit
  // is part of STYLE_3D_SIZES.
  change_style(STYLE_SIZE_3, STYLE_3D_SIZES);
  change_bits<int>(g_view_flags_req, VIEW_FRAME, VIEW_NO_FRAME);
  change_style(0, STYLE_TOP_WALL);
  g_opacity = 1.0f;
  // Matches the opacity just set: 1.0 stands at 100. The sync that follows sets the slider once
  // more, and with trace_kind 1 it then shows the logic intensity, which this reset does not
  // touch.
  slider_to(100);
  sync_menus(0);
}

void reset_settings_defaults() {
  set_maker_level(0);
  // Clears the bits of ID_MAKER_SYMMETRIC and ID_MAKER_20000; the 0x40000 bit of ID_MAKER_MINIMAL
  // keeps its value through this reset.
  change_bits<uint32_t>(g_maker_options, 0, 0x10000 | 0x20000);
  change_settings(PREF_GAME_MODE | PREF_SHOW_AXIS, PREF_NO_SOLVED_SINGLES | PREF_ALWAYS_SINGLES | PREF_FREEZE_3D |
                                                       PREF_CUSTOM_GRID_COLOUR | PREF_VISUALIZER | PREF_SHOW_SOLUTION);
  g_opacity = 1.0f;
  slider_to(100);
  g_shade_level = 205;
  // The new shade (and the grid colour without the custom one) on screen.
  make_palette();
  sync_menus(0);
  update_maker_icon();
}

// ---- Single items ---------------------------------------------------------------------------------------

void update_apply_button() {
  // The counts are taken on the calling thread and captured by value, so the closure does not have
  // to read the engine's data when it runs on the GUI thread.
  const EngineCounts c = current_engine_counts();
  run_on_gui([c] { apply_button_now(c); });
}

void check_ignore_singles() { check_menu_item(ID_IGNORE_SINGLES, g_logic_mode & MODE_IGNORE_SINGLES); }

void enable_logic_tools_menu() {
  const uint32_t mode = g_logic_mode;
  // One bit for each kind of mode, tested against a tool's mask. Candidate editing gives 2: items
  // 182 and 183 (mask 3) are on, 33, 24 and 25 (mask 1) off. The 4 for every other mode matches no
  // mask, so all five go off.
  const int value = (mode & MODE_TRUTHS) ? 1 : (mode & MODE_CANDIDATES) ? 2 : 4;
  static const struct {
    int id, mask;
  } kTools[] = {{182, 3}, {183, 3}, {33, 1}, {24, 1}, {25, 1}};
  for (const auto& t : kTools) enable_menu_item(t.id, (value & t.mask) != 0);
}

// The state last handed over for the undo ring, not what the button shows: during candidate
// editing the button can be off while this is 1. The same holds for redo.
int undo_enable_shown() { return g_undo_shown; }
int redo_enable_shown() { return g_redo_shown; }

// ---- What the engine calls ----------------------------------------------------------------------------------

void sync_menus(int partial) {
  const EngineCounts c = current_engine_counts();
  run_on_gui([c, partial] {
    // Stored on the GUI thread, also when the counts came from the engine's thread. They serve
    // current_engine_counts the next time the engine cannot be parked.
    g_shown_counts = c;
    sync_menus_now(c, partial);
  });
}

namespace {

void enable_undo_button(int item, int button, int on) {
  // The menu item follows the ring even during candidate editing and even without a toolbar
  // button; only the button is held back below.
  enable_menu_item(item, on != 0);
  BmpBut* b = g_toolbar_buttons[button];
  if (b == nullptr) return;
  // The candidate editing mode keeps its toolbar off; the undo states it
  // writes do not turn the button on under it (the mode's end shows the
  // ring's state again).
  b->Enable(on != 0 && g_cand_edit_on == 0);
  b->Refresh();
}

}  // namespace

void enable_undo(int on) {
  run_on_gui([on] {
    // Written inside the closure, as these values belong to the GUI thread, and kept as 0 or 1.
    // Step 26 of sync_menus_now reads it, so a later full sync does not undo the button's state.
    g_undo_shown = on != 0;
    enable_undo_button(241, TB_UNDO, on);
  });
}

void enable_redo(int on) {
  run_on_gui([on] {
    g_redo_shown = on != 0;
    enable_undo_button(242, TB_REDO, on);
  });
}
