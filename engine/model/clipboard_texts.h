// Texts of the grid and its logic for the clipboard and for the solver's
// lists.
#pragma once

#include <cstddef>
#include <cstdint>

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
