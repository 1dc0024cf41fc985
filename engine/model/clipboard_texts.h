// Texts of the grid and its logic for the clipboard and for the solver's
// lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// elim_list_text flags.
enum : int {
  ELIM_LIST_ELIMS = 0x1,    // list the eliminations (result marks 0x1 or 0x2)
  ELIM_LIST_ASSIGNS = 0x2,  // list the assignments (result mark 0x4)
  ELIM_LIST_WRAP = 0x4,     // wrap lines; the text then ends with "\n"
};
// Room for the longest list of any 729 marks, wrapped, with its ending.
inline constexpr size_t ELIM_TEXT_SIZE = 16384;

// The compact list of the eliminations and assignments that the marks (one
// per candidate, result-flag bits) hold on open candidates, grouped by row and
// digit ("r1c23<>4"), column and digit ("r12c3<>4") or cell ("r1c2<>34"), the
// largest group first (the lowest group number on a tie: rows, then columns,
// then cells), assignments with "=" in place of "<>", entries separated by
// ", ". With ELIM_LIST_WRAP a line longer than 65 characters goes on after
// "\n" and five spaces. The last ',' among the last five characters becomes a
// space. At most size - 1 characters are written, always NUL-terminated
// (a buffer of ELIM_TEXT_SIZE holds any list whole). Returns the number of eliminations
// plus the number of assignments listed.
int elim_list_text(const uint8_t* marks, char* out, int flags, size_t size);

// The head of the set solution of a path, as the copy writes it:
// "E    [<placed>,<open>] <n> Candidates, " (its first four characters the
// title of the puzzle selected in the list, '.' where it has none), then on
// indented lines "<n> Truths = " with the truths as a brace list, "<n> Links = "
// with the links in lower case (no list when links is null), the AUR sets and
// the "{aur ...}" points when there are unique-rectangle sets, and the path's
// elimination and assignment counts followed by " --> " when it has a result.
// The comma after "Candidates" is left out when there are fewer links than
// truths.
std::string set_solution_head(int path, const int16_t* truths, int ntruths, const int16_t* links, int nlinks);

// Cuts the last ',' among the last five characters of text, with everything
// after it.
void cut_last_comma(std::string& text);

// Appends printf-formatted text (at most 255 characters a call).
void appendf(std::string& s, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
