// The explorer's operations on the puzzles of the file open on the current
// side: copy, cut, delete and paste of whole records through the puzzle
// clipboard file, a puzzle's title and web address, and the list menu's
// save items and "Goto URL", which hand over to the main window's commands.
//
// Threads: GUI thread. The questions are asked with the engine running; the
// calls into the puzzle store and the writes of the current puzzle's index
// and selection then run with the engine parked, and while a long operation
// runs they are refused with the busy line and nothing changes.
#pragma once

#include <string>

#include "engine/model/record_clipboard.h"

// Carries out the list menu's command id; false when id is none of its
// puzzle commands (cut, copy, delete, the two pastes, the two edits, the four
// saves and "Goto URL").
bool explorer_puzzle_command(int id);

// Copies the selected rows (at most 500) into the puzzle clipboard; true when
// the records were copied. Only a successful copy leaves puzzles to paste.
bool copy_selected_puzzles();
// Removes the selected rows (at most 500) from the file, asking first when
// the current puzzle is among them, unless agreed (the Cut asked before its
// copy). With cut (the second half of Cut, the rows just copied into the
// clipboard) the records wait there for a paste, and the records of an
// earlier Cut that waited go back into their file (put_back_cut_puzzles).
// True when the rows were removed.
bool delete_selected_puzzles(bool cut, bool agreed = false);
// The records of a Cut that the clipboard let go unpasted, back into their
// file (or a file of their own, put_back_records); when that file is shown,
// the current puzzle's number, the selection and the lists follow. Refused
// with the busy line while a long operation runs: they keep waiting.
void put_back_cut_puzzles();
// Inserts the clipboard's puzzles before (after 0) or after (after 1) the one
// selected row.
void paste_puzzles(int after);
// The title of the one chosen row, through a text dialog.
void edit_puzzle_info();
// The stored web address of the one chosen row, through a text dialog.
void edit_puzzle_url();

// Log lines.
inline constexpr char kCopyLimit[] = "Limit 500 Items\n";
inline constexpr char kDeleteLimit[] = "Limit: 500 Deletes 3\n";
inline constexpr char kNothingToPaste[] = "Nothing to Paste\n";
inline constexpr char kSelectOne[] = "Select One Puzzle\n";
inline constexpr char kUrlTooLong[] = "URL len > 100, not saved\n";
// Dialogs (caption, message).
inline constexpr char kInfoCaption[] = "Edit Info";
inline constexpr char kInfoMessage[] = "Edit Information";
inline constexpr char kUrlCaption[] = "Edit URL ";
inline constexpr char kUrlMessage[] = "Edit Puzzle URL";
