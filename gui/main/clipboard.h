// The clipboard: the engine's texts of the puzzle and its logic copied to the
// system clipboard, and a text pasted from it into the engine's paste buffer.
// The text builders run with the engine parked; the texts are Latin-1 and are
// converted character by character at the clipboard.
#pragma once

// Kind 1 the short set solution of the current path, 2 the long one, 3 the
// set matrix, 5, 6, 7 the logic diagram in notation 0, 1, 2.
void copy_logic_to_clipboard(int kind);
// Kind 1 the 81-digit puzzle, 2 the pencil-mark grid, 3 both. Returns 0.
int copy_puzzle_to_clipboard(int kind);
// Takes the clipboard's text into the paste buffer: its length + 1, or 0 when
// nothing was taken. Modes 0 and 1 show it for confirmation first; a
// non-zero mode refuses a text too short for a puzzle.
int paste_clipboard(int mode);

inline constexpr char kClipboardFailedLogic[] = "Clipboard failed 2\n";
inline constexpr char kClipboardFailedPuzzle[] = "Clipboard failed 1\n";
inline constexpr char kCantOpenClipboard[] = "Can't open clipboard\n";
inline constexpr char kBadPuzzleFormat[] = "Bad puzzle format\n";
inline constexpr char kPasteTooLong[] = "Clipobard: Too long\n";
inline constexpr char kPasteCancel[] = "Cancel\n";
inline constexpr char kPasteCaption[] = "Data";
// The shortest text a puzzle paste takes (mode non-zero), and the longest of
// any paste, in characters.
inline constexpr int PASTE_PUZZLE_MIN = 80;
inline constexpr int PASTE_TEXT_MAX = 2998;
