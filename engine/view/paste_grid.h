// Grids pasted from the clipboard: the GUI puts the text in g_paste_text and
// sets CMD_PASTE_GRID; the engine loop calls paste_grid, which finds up to
// three blocks in the text (a puzzle line, a second puzzle, a pencil-mark
// grid, a candidate layer or a letter template), loads them into the cube and
// leaves the model as after a new puzzle. A second puzzle is the first's
// state, which holds all its givens; a grid of one digit a cell on the line
// right after a puzzle line whose digits it holds is that puzzle's state as
// a grid (the pencil-mark grid of the grid-and-puzzle copy), not a further
// puzzle; a text of unrelated puzzles (a list) loads its first puzzle alone.
// A pasted text that fixes no one solution leaves no stored givens (the
// previous puzzle's would belong to another grid). A failed load puts the
// cube and the solution count back as they were; the path, the logic, the
// givens and the undo ring are then untouched.
//
// The text is outside input: every scan stays inside g_paste_text (which is
// NUL-terminated here before it is read) and the block buffers.
#pragma once

// Snapshot slots: the cube from before the paste, and the pasted grid while
// it is evaluated.
inline constexpr int SNAP_PASTE = 8;
inline constexpr int SNAP_PASTE_EVAL = 7;

// Characters skipped between the cells of a puzzle line ('-' stands twice, as
// it always has).
inline constexpr char PASTE_LAYOUT_CHARS[] = " =|*-+-#!\n\r\t";
// Separators between the cells of a grid, and the cell characters.
inline constexpr char PASTE_GRID_SEPARATORS[] = "| \n\r\t";
inline constexpr char PASTE_GRID_CELL_CHARS[] = "123456789.";
// The template test reads grid texts shorter than this.
inline constexpr int PASTE_TEMPLATE_LIMIT = 1599;
// Logged (kind 3) when a text holds puzzles that are not one puzzle and its
// state, such as a list of puzzles, and the first one loaded: only it was
// loaded. When the first fails nothing is loaded, and this is not logged.
inline constexpr char PASTE_FIRST_PUZZLE_ONLY[] = "More than one puzzle pasted: only the first was read\n";

// The mark after a line of stored givens above the state's own puzzle line
// and grid (the grid-and-puzzle copy). A givens line of 81 empty cells with
// the mark says that the grid has no givens: the next line holds its values
// (of any number) and the grid follows; such a text loads as that grid, its
// values placed, its other cells open (also those with one candidate), and
// no givens.
inline constexpr char PASTE_ORIGINAL_MARK[] = " original";
// True when a line of 81 cells ('0' to '9') is read back as a puzzle: more
// than 16 givens of more than six different digits.
bool paste_reads_as_puzzle(const char* line);

// Recognises and loads the blocks of g_paste_text; 0 when nothing was
// recognised ("Puzzle not recognized"), else 1.
int paste_grid();
// Loads the text as one puzzle line (81 cells: digits are givens, layout
// characters are skipped, anything else is an empty cell); with pack the
// givens of a puzzle with one solution are stored. 1 loaded, 0 not.
int paste_puzzle(int ignored, int pack);
// Loads the text as a candidate layer: 81 cells, each a run of digits (its
// open candidates) or '.' (none). 1 loaded, 0 not.
int paste_layer();
