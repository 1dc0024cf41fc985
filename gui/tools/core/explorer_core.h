// The puzzle file explorer's parts without wx: its limits, the depth and label
// of a tree entry, the row texts of its puzzle lists and their arithmetic, the
// items of its two pop-up menus, and the sorted folder walk that fills its
// trees.
#pragma once

#include <functional>
#include <string>
#include <vector>

// ---- Limits ------------------------------------------------------------------------------------
inline constexpr int EXPLORER_MAX_ENTRIES = 200;    // entries of one tree, the root included
inline constexpr int EXPLORER_MAX_DEPTH = 8;        // deepest folder level told apart in a tree
inline constexpr int EXPLORER_MAX_ROWS = 2000;      // puzzle rows of a list (a closing row follows)
inline constexpr int EXPLORER_MAX_SELECTION = 500;  // puzzles copied or deleted in one operation
inline constexpr int EXPLORER_MAX_PATH = 597;       // root folder plus relative path of a puzzle file
inline constexpr int EXPLORER_MAX_URL = 99;         // characters of a puzzle's web address
inline constexpr int EXPLORER_MAX_BROWSER = 199;    // characters of the browser path
inline constexpr int EXPLORER_NAME_SIZE = 600;      // buffers of full and relative paths
inline constexpr int EXPLORER_ROOT_SIZE = 4112;  // a side's root folder, the default file's path: any home folder fits

// The list row height: a measured height outside 10..22 pixels counts as 13.
inline constexpr int EXPLORER_DEFAULT_ROW_HEIGHT = 13;
int explorer_row_height(int measured);
// Rows per page of a list with row height h.
inline int explorer_page_rows(int h) { return (442 + h) / h; }
// Rows per page before the first measurement.
inline constexpr int EXPLORER_START_PAGE_ROWS = 33;

// ---- Tree entries ------------------------------------------------------------------------------------
// Number of '/' in a relative path, at most EXPLORER_MAX_DEPTH: an entry
// directly in the root has depth 0. ('\' is an ordinary character of a name.)
int path_depth(const std::string& path);
// The label of an entry: the part after the last '/', or the whole path. In
// the sample library up to four leading digits or '_' are dropped and every
// '_' of the rest becomes a blank.
std::string tree_label_from_path(const std::string& path, bool sample_library);

// ---- Puzzle list rows -----------------------------------------------------------------------------
enum RowMark : int {
  ROW_PLAIN = 0,       // "%-3d %s"
  ROW_CURRENT = 1,     // "%-3d==>%s": the current puzzle of the last loaded file
  ROW_NO_CURRENT = 2,  // "%-3d*%s": no puzzle is current
};
// The row of puzzle index (number index + 1); " &&" follows when url_suffix.
std::string puzzle_row_text(int index, const std::string& title, RowMark mark, bool url_suffix);
// The closing row: "<new case %d>" with rows + 1 when a file is open, else
// "<no puzzle file selected>".
std::string closing_row_text(bool file_open, int rows);
// True when the row's number field is followed directly by the marker "==>"
// (the field is three characters wide, or as wide as the number).
bool row_has_marker(const std::string& row);
// The row with its marker turned into the one blank of an unmarked row.
std::string unmarked_row(const std::string& row);
// Index of the first row carrying the marker, -1 none.
int marked_row(const std::vector<std::string>& rows);

// The first row to show so that row stays in view: when row lies outside
// top..top + page_rows it is row - page_rows / 2 (centred) or row - page_rows
// (visible), never below 0; otherwise top.
int first_row_centred(int row, int top, int page_rows);
int first_row_visible(int row, int top, int page_rows);

// ---- Pop-up menus --------------------------------------------------------------------------------------
// One item: id 0 is a separator.
struct ExplorerMenuItem {
  int id = 0;
  std::string label;
  bool enabled = true;
};
struct ExplorerMenu {
  std::string title;
  std::vector<ExplorerMenuItem> items;
};

enum : int {
  ID_EXPLORER_OPEN_3D = 17900,
  ID_EXPLORER_OPEN_2D = 17901,
  ID_EXPLORER_NO_CONFIRM = 17902,
  ID_EXPLORER_TREE = 17903,
  ID_EXPLORER_NOTEBOOK = 17904,
  ID_EXPLORER_LIST = 17905,
  ID_LIST_CUT = 17906,
  ID_LIST_COPY = 17907,
  ID_LIST_DELETE = 17908,
  ID_LIST_PASTE_BEFORE = 17909,
  ID_LIST_PASTE_AFTER = 17910,
  ID_LIST_EDIT_INFO = 17911,
  ID_TREE_CUT = 17912,
  ID_TREE_COPY = 17913,
  ID_TREE_DELETE = 17914,
  ID_TREE_PASTE = 17915,
  ID_TREE_PASTE_AS = 17916,
  ID_TREE_RENAME = 17917,
  ID_EXPLORER_SET_BROWSER = 17918,
  ID_LIST_SAVE_AFTER = 17919,
  ID_LIST_SAVE_BEFORE = 17920,
  ID_LIST_SAVE_TO = 17921,
  ID_LIST_GOTO_URL = 17922,
  ID_LIST_SAVE_NEW = 17923,
  ID_LIST_EDIT_URL = 17925,
  ID_TREE_NEW_FILE = 17927,
  ID_TREE_NEW_DIR = 17928,
};

// The puzzle list's menu for n selected rows, the first of them first, on a
// side whose file has count puzzles; full: the full interface; url_ok: the
// current puzzle's web address is usable; copied: puzzles wait to be pasted.
ExplorerMenu list_menu(int n, int first, int count, bool full, bool url_ok, int copied);
// The tree's menu for one entry; copied_state: the file copy buffer's state
// (0 empty, bit 4 a folder).
ExplorerMenu tree_menu(bool is_root, bool is_default_file, bool is_folder, int copied_state);

// ---- The sorted walk ------------------------------------------------------------------------------------
// Answers of the callbacks.
enum : int { WALK_STOP = 0, WALK_CONTINUE = 1 };
// Walks the folder root: for each folder, its sub-folders first, each
// reported to on_dir (full path) and, when it answers continue, walked in
// turn; then its files, each reported to on_file. Both groups come in one
// fixed order: case-insensitive (ASCII), then by bytes; hidden entries are
// included. A stop ends only the loop of the folder being walked. False, with
// nothing reported, when root cannot be opened.
bool sorted_walk(const std::string& root, const std::function<int(const std::string&)>& on_dir,
                 const std::function<int(const std::string&)>& on_file);
// The order of the walk: a before b.
bool walk_order(const std::string& a, const std::string& b);
