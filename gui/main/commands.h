// The main frame's commands: SimFrame::OnCommand turns the ids of the menu
// items and toolbar buttons that act on the puzzle and its logic into
// requests for the engine thread (g_request, g_command), stops of a running
// operation (g_stop) and direct engine calls made with the engine parked.
// Also the browser dialog and the opening of the puzzle's web address.
#pragma once

class wxWindow;

// Ids of the command table.
enum : int {
  ID_STOP = 17,
  ID_RESTORE_ORIGINAL = 23,
  ID_REMOVE_LINKS = 24,
  ID_ALL_ELIMS = 25,
  ID_CONVERT_TRUTHS = 33,
  ID_BASE_COVER = 34,
  ID_BACKTRACK = 48,
  ID_BACKTRACK_SAVE = 49,
  ID_APPLY = 66,
  ID_STOP_ONLY = 67,
  ID_SINGLES = 85,
  ID_BATCH = 86,
  ID_COPY_SOLUTION = 89,
  ID_COPY_SOLUTION_LONG = 90,
  ID_COPY_SOLUTION_OTHER = 91,
  ID_COPY_DIAGRAM_NRC = 93,
  ID_COPY_DIAGRAM_RCN = 94,
  ID_COPY_DIAGRAM_SYMBOLS = 95,
  ID_TRANSPOSE = 101,
  ID_NEW_PATH = 124,
  ID_REEVAL = 129,
  ID_PASTE_GRID = 148,
  ID_PASTE_SETS = 149,
  ID_PASTE_RIBBON = 150,
  ID_PASTE_NRCZT = 151,
  ID_PASTE_EUREKA = 152,
  ID_PASTE_EUREKA_ASIS = 153,
  ID_ADD_EUREKA = 154,
  ID_ADD_EUREKA_ASIS = 155,
  ID_PASTE_NICE_LOOP = 156,
  ID_COPY_PUZZLE = 157,
  ID_COPY_PM_GRID = 158,
  ID_COPY_PM_AND_PUZZLE = 159,
  ID_SAVE_IMAGE_BORDER = 168,
  // ID_SELECT_REGION (169) and ID_LAST_REGION (170) are the menu bar's.
  ID_SAVE_IMAGE = 171,
  ID_TOGGLE_ASSUMES = 181,
  ID_ASSUME_TRUE = 182,
  ID_ASSUME_FALSE = 183,
  ID_DONT_ASSUME = 184,
  ID_CLEANUP_BUFFER = 190,
  ID_GOTO_URL = 226,
  ID_SET_BROWSER = 227,
  ID_SWAP_PATH_BASE = 230,
  ID_CLEAR_CELL_COLOURS = 234,
  ID_CLEAR_ALL_MARKS = 235,
  ID_CLEAR_RED_MARKS = 236,
  ID_CLEAR_BLUE_MARKS = 237,
  ID_CLEAR_CAND_MARKS = 238,
  ID_NEW_PUZZLE = 240,
  ID_UNDO = 241,
  ID_REDO = 242,
};

// The browser dialog: proposes the chosen browser (or the desktop's opener
// while none is chosen) and stores the answer in the preference record. The
// main frame's "Set Browser" and the explorer's button of the same name.
void edit_browser_setting(wxWindow* parent);
// The longest browser path the record keeps.
inline constexpr int BROWSER_PATH_MAX = 199;
inline constexpr char kBrowserMessage[] = "Edit Browser Setting";
inline constexpr char kBrowserCaption[] = "Edit ";
inline constexpr char kBrowserTooLong[] = "Browser name too long\n";

// Opens the current puzzle's web address in the chosen browser, or with the
// desktop's opener while none is chosen: 1 when the program started, else 0.
// The main frame's "Goto UR" and the explorer's "Goto URL".
int open_puzzle_url();
inline constexpr char kNoUrl[] = "No URL\n";
inline constexpr char kInvalidUrl[] = "Invalid URL\n";
