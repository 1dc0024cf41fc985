// The explorer's file and folder operations (its directory tree's pop-up
// commands: Cut, Copy, Delete, Paste, Paste As, Rename, New File, New Dir),
// its "Set Browser" button, its exit buttons and its closing.
//
// Every move, copy and delete goes through shell_file_op, which stands on the
// file layer (platform/file_ops.h) and the copy buffer
// (gui/tools/core/explorer_buffer.h): deletes go into the trash, nothing is
// replaced without the user's yes and what a yes replaces goes into the
// trash too, and a cut entry that is never pasted goes back to its place
// when the buffer lets it go.
//
// Threads: GUI thread only. Each operation runs with the engine parked (the
// files may be in use); while a long operation runs it is refused with the
// busy line and nothing changes. A name asked for before the operation is
// asked before the engine is parked; a question on the way keeps it parked.
#pragma once

#include <string>

#include "gui/tools/core/explorer_buffer.h"

// One move (SHELL_MOVE), copy (SHELL_COPY) or delete (SHELL_DELETE) of from;
// to is the new path of a move or copy ("" for a delete). Options:
// SHELL_SILENT, SHELL_NO_TRASH, SHELL_FOLDER. Our own questions and error
// box come unless SHELL_SILENT is given or "No File Confirmation" is ticked.
// Result bits: SHELL_ABORTED (Cancel in a question), SHELL_FAILED. result,
// when given, receives the file layer's result (for the caller's log line).
int shell_file_op(const std::string& from, const std::string& to, int op, int options,
                  platform::FileOpResult* result = nullptr);

// Texts of the operation's own boxes (%s: the entry's path; the error box
// adds the system's reason on a second line).
inline constexpr char kShellDeleteCaption[] = "Delete";
inline constexpr char kShellDeleteText[] = "Move \"%s\" to the trash?";
inline constexpr char kShellRemoveText[] = "Delete \"%s\" for good?";
inline constexpr char kShellReplaceCaption[] = "Replace";
inline constexpr char kShellReplaceText[] =
    "\"%s\" already exists.\n\nReplace it? The file now there will be moved to the trash.";
inline constexpr char kShellReplaceFolderText[] =
    "\"%s\" already exists.\n\nReplace it? The folder now there will be moved to the trash with everything "
    "in it (nothing is merged).";
inline constexpr char kShellErrorCaption[] = "File Operation Failed";
inline constexpr char kShellErrorText[] = "Could not finish with \"%s\":\n%s";

// Notices of the explorer's own refusals (kind 4).
inline constexpr char kBadNameNotice[] = "Name not allowed\n";
inline constexpr char kNameTakenNotice[] = "Name already in use, nothing changed\n";
inline constexpr char kDetachedNotice[] = "Puzzle saved in buffer\n";
// The replaced entry (%s: its path) that a paste moved into the trash.
inline constexpr char kReplacedNotice[] = "Replaced, moved to the trash: %s\n";
// The buffer folder (%s: its path, then why) when it is no real folder of
// this user's: nothing is put into it or taken out of it.
inline constexpr char kBufferFolderNotice[] = "Buffer folder not used: %s (%s)\n";

// Empties the copy buffer when it holds exactly path; an entry it lets go is
// named in the log (the caller's refill of the tree shows it).
void forget_copied_path(const std::string& path);
// Cut (cut 1) or Copy (cut 0) of the pop-up entry into the buffer.
void explorer_copy_entry(int cut);
// Delete of the pop-up entry (into the trash).
void explorer_delete_entry();
// Paste (rename 0) or Paste As (rename 1) of the buffered entry into the
// pop-up folder.
void explorer_paste_entry(int rename);

// The tree menu's commands, "Set Browser" and the rest of the explorer's file
// commands by menu id; false for an id that is not one of them.
bool explorer_file_command(int id);

// The explorer's closing: the buffer folder is emptied (a cut entry that was
// never pasted goes back to its place), puzzles of a Cut that were never
// pasted go back into their file, the puzzle clipboard file goes, and the
// right puzzle comes back into the edit buffer.
void explorer_closing();
// The buffer folder emptied as on closing, without the puzzle's return: the
// main frame's close path, which closes the explorer with the program.
void explorer_release_buffer();
