// The texts the user copies to the clipboard: the 81-digit puzzle line, the
// pencil-mark grid, the set solution of a path in a short and a long form, the
// set matrix of the truth/link diagram and the diagram itself in three
// notations. Every text goes into g_cb_text, from which the GUI's copy
// commands take it.
//
// Threads: the builders run on the GUI thread when a copy command calls them;
// the caller holds the model lock, which guards every table they read.
#pragma once

#include <cstddef>
#include <cstdint>

struct CandInfo;

inline constexpr int CB_TEXT_SIZE = 8000;
// Room that grid_text ever needs, NUL included (type 3 with every column at
// its widest).
inline constexpr int GRID_TEXT_SIZE = 4096;
// Caps of the long set solution's two pieces.
inline constexpr int SET_SOLUTION_HEAD_CAP = 2912;
inline constexpr int SET_SOLUTION_LIST_CAP = 1912;
// Widest cell text of the pencil-mark grid.
inline constexpr int GRID_CELL_WIDTH_MAX = 17;

// The clipboard text, always NUL-terminated, and its fill count for the
// appending writers.
extern char g_cb_text[CB_TEXT_SIZE];
extern int g_cb_len;

// Appends text (after adding "\n" to it when newline is set) to g_cb_text and
// returns its length. A text that would bring the fill to CB_TEXT_SIZE
// characters or more is dropped: "add_cb:over\n" is logged (kind 3), the text
// already in the buffer stays, and 0 is returned. A null text empties the
// buffer (count 0, NUL at the start).
int add_cb(const char* text, int newline);

// The grid texts into buffer (at least GRID_TEXT_SIZE characters): type 1 the
// puzzle line and "\r\n\r\n", 2 the pencil-mark grid and "\r\n", 3 both (with
// the givens line marked " original" when cells were solved since; a grid
// without givens, or one of too few values to read back as a puzzle, opens
// with a givens line of 81 zeros so marked), 4 the grid alone. Cell texts:
// the plain digits, "+" and the assigned ones, "-" and the eliminated ones,
// and the candidates of the truths drawn last grouped the same way in
// parentheses ("12+3", "-4(56)"). Returns 0.
int grid_text(char* buffer, int type);
// The same into a buffer of size characters: text past its end is cut, the
// buffer stays NUL-terminated. Returns the length the whole text needs.
int grid_text_sized(char* buffer, size_t size, int type);
// The entry that builds nothing; returns 0.
int grid_text_none(char* buffer, int type);
// grid_text into the start of g_cb_text ("Copy 81 digit puzzle", "Copy PM
// grid", both). Returns 0.
int copy_grid_text(int ignored, int type);

// Writes "[" (bracket set) or "(", then "1R2*" for each truth of the list
// whose open candidates hold the candidate, "1r2*" likewise for the links,
// the last "*" replaced by "]" or ")", and " => ". Returns the end of the text
// (its NUL). out needs 6 characters per set of both lists and 8 more.
char* cand_sets_text(char* out, const int16_t* links, int nlinks, const int16_t* truths, int ntruths,
                     const CandInfo* cand, int bracket);

// The set solution of path into g_cb_text: counts, truths, links, the AUR
// sets, the result counts and the compact result list (long_form 0) or the
// sets holding every result candidate (long_form 1). links may be null.
void copy_set_solution(int path, const int16_t* links, int nlinks, int long_form);

// The set matrix of the current diagram at the start of g_cb_text.
void copy_set_matrix();

// The current diagram as text in notation 0 ("5r2c3" labels, columns 7 wide),
// 1 ("523", 5 wide) or 2 (letters, 3 wide), appended line by line to an
// emptied g_cb_text; a diagram that does not fit ends at the first line that
// would overflow ("add_cb:over").
void copy_logic_diagram(int notation);
