// The main window after the puzzle explorer closes.
#pragma once

// Enables the puzzle list and the save commands again and brings back a
// puzzle: with restore the one that was current when the explorer opened
// (found again in its file, and its backup loaded by the engine), without it
// the puzzle loaded last in the explorer. Then the list, the title and the
// resave commands follow. GUI thread.
void reopen_puzzle(int restore);
