// The main frame's settings and the menus' state. SimFrame::OnSetting turns
// the check and radio items and four toolbar buttons into bits of the option
// words (the settings word of the preference record, the style word, the
// logic mode and the view words), switches the edit mode, resizes the grid,
// resets groups of options and switches the interface; sync_menus does the
// reverse and sets every check, radio and enable state of the menu bar from
// those words and from the engine's counts.
//
// Every option word is atomic and a setting takes effect while the engine
// runs. A setting that also calls an engine function makes that call with
// the engine parked; while a long operation runs the call is skipped quietly
// and the word still changes. The edit-mode switches change the engine's
// logic: while an operation runs they are refused with the busy line and
// change nothing.
//
// The engine calls sync_menus, enable_undo and enable_redo
// (engine/gui_api.h) from its thread: the engine's counts they read are
// copied there and handed to the GUI thread with the call.
#pragma once

// Ids of the settings table that this part looks at by name.
enum : int {
  ID_SHOW_LEGEND = 11,
  ID_LINKS_MODE_2000 = 31,  // no item
  ID_LINKS_TO_ELIMS = 32,
  ID_RANK0_BLACK = 39,
  ID_AURS_BLACK = 40,
  ID_NO_ROW_41 = 41,        // no item, no row
  ID_KEEP_ALL_LINKS = 42,   // no item
  ID_PERMUTATIONS = 45,
  ID_FREEZE_3D = 46,
  ID_TOOL_C = 63,
  ID_TOOL_T = 64,
  ID_TOOL_A = 65,
  ID_GRID_360 = 78,
  ID_GRID_396 = 79,
  ID_GRID_432 = 80,
  ID_GRID_504 = 81,
  ID_SHOW_FINS = 82,
  ID_ELIM_ZONES = 84,
  ID_ALWAYS_SINGLES = 87,
  ID_NO_SOLVED_SINGLES = 88,
  ID_IGNORE_SINGLES = 96,
  ID_THUMBNAILS = 97,
  ID_HIDE_LOGIC = 98,
  ID_LINK_ZONES = 99,
  ID_TRUTH_ZONES = 100,
  ID_VS_TRUTHS_0 = 102,     // 102-106: 0-4 truths
  ID_MAKER_LEVEL_0 = 107,   // 107-115
  ID_MAKER_HARDER = 115,
  ID_MAKER_SYMMETRIC = 116,
  ID_MAKER_MINIMAL = 117,
  ID_MAKER_20000 = 118,     // no item
  ID_DEFAULT_STYLES = 125,
  ID_DEFAULT_SETTINGS = 126,
  ID_DEFAULT_VIEWS = 127,
  ID_LITE_VALUES = 135,
  ID_HIDE_VALUES = 134,
  ID_HIDE_CANDIDATES = 136,
  ID_HIDE_SHOW = 137,       // the toolbar button
  ID_HIDE_DIAGRAM_ELIMS = 139,
  ID_DIGIT_LABELS = 141,    // no item
  ID_3D_BACK_WALL = 142,
  ID_3D_LARGE = 144,
  ID_3D_NORMAL = 145,
  // ID_3D_SMALL (146) is the menu bar's.
  ID_NON_OVERLAP_TRACKS = 147,
  ID_IMAGE_BACKGROUND_0 = 160,  // 160-163
  ID_ALL_ELIMINATES = 164,
  ID_EQUAL_THUMBS = 167,
  // ID_STORE_DIAGRAM (186) and ID_RETRIEVE_DIAGRAM (187) are the puzzle list's.
  ID_VISUALIZER = 191,
  ID_FLAT_ONLY = 195,       // no item
  ID_CUSTOM_GRID_COLOUR = 196,
  ID_CELL_TILES = 197,
  ID_NO_ROW_198 = 198,      // no item, no row
  ID_SHOW_AXIS = 201,
  ID_NO_FRAME = 202,        // no item
  ID_HIGHLIGHT_ALS = 206,
  ID_MORE_DETAIL = 210,
  ID_LOG_PATHS = 211,
  ID_APPLY_VS = 212,
  ID_STRONG_LINKS = 213,    // no item
  ID_CLASS_TRACE = 214,
  ID_SIMPLE_INTERFACE = 215,  // no item
  ID_APPLY_AURS = 216,
  ID_PERSPECTIVE = 221,     // no item
  ID_WARN_ON_ERRORS = 233,
  ID_SHOW_SOLUTION = 239,
};

// The log lines of the interface switch and of a mode word without an edit
// mode (its "/n" stands as the program has always written it).
inline constexpr char kSimpleInterface[] = "Simple Interface\n";
inline constexpr char kFullInterface[] = "Full Interface\n";
inline constexpr char kNoEditMode[] = "NO MODE IN SUDW\n";

// The compact-layout bit as it was when the interface last switched to
// simple; -1 before that.
extern int g_compact_saved;

// Hides or shows the candidates (and with the toolbar button the logic):
// source 1 the menu item, 2 the Hide/Show button, 0 only brings the items
// and the button in line with the style word.
void toggle_hide_candidates(int source);
// The three "Default (nice)" items; a non-zero partial stops after the first
// group of bits.
void reset_view_defaults(int partial);
void reset_style_defaults(int partial);
void reset_settings_defaults();
// The Apply button's picture and enable state from the current result.
void update_apply_button();
// "Ignore Singles in Patterns" from the logic mode.
void check_ignore_singles();
// The logic tools' items by edit mode.
void enable_logic_tools_menu();

// The last undo and redo enables the undo ring gave (sync_menus keeps the
// buttons at them).
int undo_enable_shown();
int redo_enable_shown();
