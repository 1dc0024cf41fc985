// The puzzle list along the top of the main frame and the puzzle-file
// commands: the list's rows, its selection and colour, its widening over the
// toolbar while the user picks from it; load, save (over the selected puzzle,
// as new, before or after it, as a pattern sample), resave (plain, with new
// notes, with a web address), delete, and storing and retrieving the logic
// diagram.
//
// The dialogs are shown first, with the engine running; the file operations
// then run with the engine parked (gui/main/engine_park.h) and are refused
// with the busy line while a long operation runs. Loading is a reload request
// to the engine thread: the command never loads on the GUI thread.
//
// refresh_puzzle_list (engine/gui_api.h) is also called by the engine thread:
// it takes the file's index on the calling thread, which holds the engine's
// model (the engine thread, or the GUI thread with the engine parked or not
// yet started), and hands the rows to the GUI thread. A file opened is read;
// after a command the index comes from the bytes the command read or wrote
// (the file is read once for its list). The lists draw again only the rows
// that changed (gui/main/puzzle_rows.h).
#pragma once

#include <string>
#include <vector>

#include "engine/model/puzzle_file.h"

class wxWindow;
struct PuzzleRows;

// Ids of the puzzle-file commands (the menu's own names for 217-225 are in
// gui/main/menu_bar.h).
enum : int {
  ID_STORE_DIAGRAM = 186,
  ID_RETRIEVE_DIAGRAM = 187,
  ID_LOAD_PUZZLE = 188,
  ID_LOAD_PUZZLE_OTHER = 189,  // no control carries it
  ID_SAVE_LOGIC_PATTERN = 192,
  ID_SAVE_PATTERN_PLAIN = 193,
  ID_LOAD_BUTTON = 245,
  // The explorer's twins of the save and insert commands.
  ID_EXPLORER_INSERT_AFTER = 17919,
  ID_EXPLORER_INSERT_BEFORE = 17920,
  ID_EXPLORER_SAVE_SELECTED = 17921,
  ID_EXPLORER_SAVE_NEW = 17923,
};

// The list's background while the selected row is the loaded puzzle, and
// while another row is selected (0xRRGGBB).
inline constexpr int LIST_LOADED_COLOUR = 0xEEEEEE;
inline constexpr int LIST_OTHER_COLOUR = 0xEECCAA;

// The longest title a puzzle keeps, and the longest of a pattern sample that
// still gets its " (S)".
inline constexpr int TITLE_MAX = 91;
inline constexpr int PATTERN_MARK_MAX = 86;
inline constexpr char kPatternMark[] = " (S)";
inline constexpr int URL_MAX = 99;

// Dialog texts (message and caption alike).
inline constexpr char kSaveToSelected[] = "Save Puzzle to Selected";
inline constexpr char kSaveAsNew[] = "Save as New Puzzle";
inline constexpr char kInsertAfter[] = "Insert Puzzle After";
inline constexpr char kInsertBefore[] = "Insert Puzzle Before";
inline constexpr char kSavePattern[] = "Save as Sample (reload to edit) ";
inline constexpr char kResaveNotes[] = "Resave Puzzle and Edit";
inline constexpr char kResaveUrl[] = "Resave Puzzle with URL";
inline constexpr char kDeleteCaption[] = "Delete Puzzle";
inline constexpr char kDeleteCurrent[] = "Deleting the current puzzle from file!\nPuzzle can be resaved elsewhere.\nDelete?";
inline constexpr char kDeleteOther[] = "Delete ?";
// The log's line of a resave whose file cannot be read: the file, the
// puzzle's number.
inline constexpr char kResaveFileUnread[] = "%s cannot be read (puzzle %d not resaved): nothing written\n";
inline constexpr char kRecordChanged[] = "The puzzle's file has changed, please save as a new puzzle.";
inline constexpr char kFileGone[] = "Can't resave this puzzle, please save as a new puzzle.";
// The question every command that would write the grid into a record asks
// first while the grid is not that record's own puzzle (a paste, the maker,
// a transpose or a morph, Clear and Edit New Puzzle, another record
// selected): the record's number and title. "Resave This Puzzle" asks under
// kReplaceCaption, the others under their own dialog's caption.
inline constexpr char kReplaceCaption[] = "Resave This Puzzle";
inline constexpr char kReplaceQuestion[] =
    "The grid holds another puzzle than puzzle %d, \"%s\", of the file.\n"
    "Replace puzzle %d with it?";
// The log's lines when, by the time of the write, the record is no longer the
// one the answer (or the lack of a question) was about: nothing is written.
inline constexpr char kResaveGridMoved[] =
    "Nothing written: puzzle %d is no longer the grid's record (the grid is puzzle %d now).\n";
inline constexpr char kResaveGridDetached[] =
    "Nothing written: puzzle %d is no longer the grid's record (the grid is no puzzle of the current file now).\n";
inline constexpr char kSelectionMoved[] =
    "Nothing written: the selected row changed while the command's dialogs were open.\n";
inline constexpr char kGridNowAnother[] = "Nothing written: the grid holds another puzzle than puzzle %d now.\n";
// The log's line when a command that writes into the current puzzle file is
// given while the methods library's viewer shows its files.
inline constexpr char kViewerWritesNothing[] =
    "The Sudoku Methods Library only shows its puzzles: nothing is written while it is open.\n";
inline constexpr char kCubeFileTitle[] = "Save Sudoku Cube File";
inline constexpr char kCubeFileFilter[] = "Sudoku Cube files (*.sim)|*.sim";
inline constexpr char kCubeFileFilterOther[] = "Sudoku Cube files (*.xxx)|*.xxx";

// The rows for a file of count puzzles, from the index tables and
// g_puzzle_index, the new-case row last.
PuzzleRows puzzle_list_rows(int count);


// Selects the row that stands for the current state: the loaded puzzle, else
// the selected row, else the new-case row; then the colour.
void show_puzzle_list_selection();
// The list's background by whether the selected row is the loaded puzzle.
void update_puzzle_list_colour();

// The list's width in the layout: the layout's own, or what it takes with
// the font in use to show a puzzle's number and the first letters of its
// title where that is more (the buttons right of it move on by as much).
int puzzle_list_width();
// How much wider than the layout's width that is: the frame is as much wider
// than its mode's width.
int puzzle_list_grown();
// 1 while the list is widened over the toolbar.
extern int g_list_widened;
// The list's drop-down: with spare width in the layout, toolbar buttons 16,
// 15, ... (down to 4) make room, one for each 24 pixels of it and one more,
// and the list grows to the left by the spare width.
void widen_puzzle_list();
// Back to its place, the buttons shown again (the mouse over the display
// panel, a new layout).
void restore_puzzle_list();

// Carries out command id; parent owns the dialogs (the main frame, or the
// explorer for its twins). Ends with the list's colour and the click marks
// cleared.
void puzzle_file_command(wxWindow* parent, int id);

// File dialogs that nothing calls: the current puzzle file's name and folder
// replaced by the chosen ones. The second returns 0 on OK, 1 on Cancel.
void ask_cube_file(wxWindow* parent);
int ask_cube_file_xxx();
