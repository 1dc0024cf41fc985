// The main frame's menu bar: eleven top menus and eleven sub-menus built from
// fixed item tables, their long and short titles, the simple interface's
// smaller bar, and the small functions that enable single items and whole
// top menus.
//
// The engine calls enable_top_menus, enable_cand_edit_menu and
// end_cover_group_edit (engine/gui_api.h) from its thread, and through the
// menus' state also enable_edit_mode_menu and enable_cover_group_menu: on
// the engine thread each of them hands its menu work to the GUI thread.
// end_cover_group_edit stores its request and clears MODE_AUTO at once on the
// calling thread (the engine's key handler reads the request right after).
#pragma once

#include <cstddef>

class wxKeyEvent;
class wxMenu;
class wxMenuBar;
class wxMenuItem;

enum MenuItemKind : int { ITEM_NORMAL, ITEM_CHECK, ITEM_RADIO, ITEM_SEPARATOR, ITEM_SUBMENU };
// Items marked FULL_ONLY (with their separators) exist only in the full
// interface.
enum MenuLevel : int { ALWAYS, FULL_ONLY };

// One row of an item table.
struct MenuRow {
  int id;
  MenuItemKind kind;
  const char* label;  // the text after a tab is the item's accelerator
  const char* help;   // shown in the status bar while the item is highlighted
  MenuLevel level;
  int submenu = -1;   // ITEM_SUBMENU: the menu it opens (index of g_menu_tables)
  int picture = -1;   // a bitmap (index of g_bitmaps) shown beside the label, -1 none
  int colour = -1;    // 0xRRGGBB: the item's own background, with its label in bold; -1 none
};

struct MenuTable {
  const MenuRow* rows;
  size_t count;
};

inline constexpr int TOP_MENUS = 11;
inline constexpr int SUB_MENUS = 11;
inline constexpr int ALL_MENUS = TOP_MENUS + SUB_MENUS;

// Indexes of g_menu_tables: the top menus in bar order, then the sub-menus.
enum : int {
  MENU_PUZZLE,
  MENU_COPY_PASTE,
  MENU_EDIT,
  MENU_ASSUME,
  MENU_LOGIC_VIEW,
  MENU_LOGIC_TOOLS,
  MENU_VOREL,
  MENU_EXECUTE,
  MENU_SETTINGS,
  MENU_STYLE,
  MENU_HELP,
  SUB_SAVE_IMAGES,
  SUB_IMAGE_BACKGROUND,
  SUB_SAVE_PATTERN,
  SUB_PASTE_LOGIC,
  SUB_COPY_OTHER,
  SUB_VS_TRUTHS,
  SUB_INTERNAL,
  SUB_MAKER,
  SUB_GRID_SIZE,
  SUB_PREFERENCES,
  SUB_STYLES_3D,
};

// Ids of the items this part itself looks at.
enum : int {
  ID_SUBMENU_ENTRY = 577,  // every sub-menu entry but "Internal Settings"
  ID_INTERNAL_SETTINGS = 12,
  ID_MENU_CONTEXT_HELP = 3,
  ID_HELP_CONTENTS = 4,
  ID_HELP_GETTING_STARTED = 5,
  ID_HELP_VOREL = 6,
  ID_HELP_TUTORIALS = 7,
  ID_HELP_SEARCH = 8,  // no item carries it
  ID_HELP_SUDOKU = 9,
  ID_EDIT_GROUP = 28,
  ID_EDIT_ALL_GROUPS = 29,
  ID_RETURN_TO_EDIT = 30,
  ID_QUICK_EDIT = 52,
  ID_CLEAR_AND_EDIT = 53,
  ID_EDITOR_SAVE = 54,
  ID_EDITOR_ABORT = 55,
  ID_EDITOR_ADD = 56,
  ID_MODE_C = 59,
  ID_MODE_T = 60,
  ID_MODE_A = 61,
  ID_FIND_COVER_GROUPS = 62,
  ID_FRAME_COLOUR = 128,
  ID_BOARD_COLOUR = 130,
  ID_SHADOW_COLOUR = 131,
  ID_SHOW_VALUES_3D = 132,
  ID_SHOW_CANDIDATES_3D = 133,
  ID_3D_SMALL = 146,
  ID_SELECT_REGION = 169,
  ID_LAST_REGION = 170,
  ID_REMOVE_ASSUMPTIONS = 180,
  ID_SAVE_TO_SELECTED = 217,
  ID_SAVE_AS_NEW = 218,
  ID_SAVE_AFTER = 219,
  ID_SAVE_BEFORE = 220,
  ID_DELETE_PUZZLE = 222,
  ID_RESAVE = 223,
  ID_RESAVE_NOTES = 224,
  ID_RESAVE_URL = 225,
};

extern const MenuTable g_menu_tables[ALL_MENUS];
// Titles of the top menus by their place in the full interface: long, short.
extern const char* const g_menu_titles[TOP_MENUS][2];

// The main frame's bar (owned by the frame), or null.
extern wxMenuBar* g_menu_bar;

// The bar there is goes first with its menus (rebuild: the interface
// switch's call; start-up passes 0 on a frame without a bar). Builds the 22 menus
// from the tables (the FULL_ONLY rows only while g_interface_level is
// non-zero), attaches the bar to the main frame, takes the Assume menu off it
// in the simple interface and sets the titles for the layout. The items that
// the engine's words do not give (sync_menus sets those) show what was last
// asked of them: the saves and resaves (enable_save_menu, enable_resave_menu:
// an open explorer or methods library viewer keeps them off), the candidate
// editor's items and the top menus, Undo and Redo.
void build_menu_bar(int rebuild);
// The titles of the top menus from g_menu_titles, short ones when
// short_titles is non-zero; in the simple interface, with at most ten menus on
// the bar, the Assume row is skipped.
void set_menu_titles(int short_titles);
// The main frame is going: the Assume menu kept off the bar goes with it.
void forget_menu_bar();

// Enables (on) or disables item id on the bar; an id no attached menu carries
// is ignored.
void enable_menu_item(int id, bool on);
// Checks or unchecks item id; an id no attached menu carries, and an item that
// is neither a check nor a radio item, are ignored.
void check_menu_item(int id, bool on);
// Whether item id is checked; false for an id no attached menu carries. GUI
// thread only.
bool menu_item_checked(int id);

// Items 29, 28 and 30.
void enable_cover_group_menu(int on);
// Items 59, 61 and 60 with the toolbar's C, A and T buttons, each button
// repainted.
void enable_edit_mode_menu(int on);
// Items 222, 217, 220, 219 and 218; while the methods library's viewer is
// open (g_explorer_folder 1) also the pattern saves, which then stay off
// whatever enable_save_menu asks. Kept for a bar built anew.
void enable_save_menu(int on);
// Items 223, 224 and 225 (off while the viewer is open and the grid's record
// is in a file of the library, or there is none: a resave writes the
// puzzle's own file). Kept for a bar built anew.
void enable_resave_menu(int on);
// The save items shown again as the calls above left them (the grid's record
// changed its file).
void show_save_items_again();
// Item 180, enabled only for kind 1.
void enable_remove_assumptions(int kind);
// Bits 0 and 1 of mask switch the items of {0, 2} (no item carries them).
void enable_menu_pair(int mask, int values);

// Makes GTK show the picture of a menu item that has one; GTK hides menu
// pictures unless an item asks to show its own always.
void show_menu_item_picture(wxMenuItem* item);
// The status bar help of a highlighted item is looked up by the item's id; the
// sub-menu entries share one id, so each of them shows its own help itself.
void show_own_help_when_selected(wxMenuItem* item);
// Gives an item a bold label in black on its own background colour (0xRRGGBB),
// except while it is highlighted.
void mark_menu_item(wxMenuItem* item, int rgb);
// Shows the title line of a titled menu (its first line) in bold.
void bold_menu_title(wxMenu* menu);
// Lets the bar's titles stand close enough for the narrowest frame.
void fit_menu_bar(wxMenuBar* bar);

// Runs the menu item whose accelerator the key is, as a click on it would,
// when the item and its top menu are enabled, and takes the key (true) either
// way; false for any other key. The
// main frame asks it before a control sees the key: GTK lets the focused
// control take a key first (the puzzle list's text field would take Ctrl-C,
// Ctrl-V, Ctrl-A and Ctrl-U), where the accelerators must come first.
bool run_menu_accelerator(const wxKeyEvent& event);
