// Names of sets and candidates in every text the user sees.
//
// A set number s splits into kind s / 81 (R, C, N, B, V), first coordinate
// a = (s mod 81) / 9 and second coordinate b = s mod 9. Truths are written with
// the upper-case letters of g_set_letters, links with the lower-case ones; all
// numbers in names count from 1. A set argument may carry the link mark in
// bit 31.
//
// The name functions return static buffers: set_name, link_name and
// set_name_alt share one, set_name_dig and link_name_dig share another, and
// cand_name has its own. Each call overwrites its buffer's previous name.
#pragma once

#include <cstdint>

inline constexpr uint32_t SET_LINK_MARK = 0x80000000u;
inline constexpr int SET_NAME_BAD = 511;

// Flags of format_set_list.
enum : int {
  FSL_LINKS = 0x1,      // lower-case letters
  FSL_NO_NUMBER = 0x2,  // leave each group's shared number out
  FSL_NO_BRACES = 0x4,  // no "{" and "}" around the list
};

// Room that format_set_list ever needs, NUL included: the list is reduced to
// distinct sets, one digit each, plus five characters per group and the braces.
inline constexpr int FSL_MAX_TEXT = 600;

extern const char g_set_letters[11];  // "RCNBVrcnbv"

// "R12" form: letter, a + 1, b + 1; "***" above set 325.
const char* set_name(uint32_t set);
// The "R12" form into the caller's buffer (room for 4), for callers that may
// not share the static buffer with the engine's thread.
void set_name_into(uint32_t set, char out[4]);
// "r12" form, always lower case.
const char* link_name(uint32_t set);
// The same as set_name.
const char* set_name_alt(uint32_t set);
// "1R2" form: digit first for R, C, B and V ("2R1"), row first for N ("1N9").
const char* set_name_dig(uint32_t set);
// "1r2" form, always lower case.
const char* link_name_dig(uint32_t set);

// "5r2c3" (digit, row, column from 1) for candidate row*81 + column*9 + digit;
// "pxxx" for a number outside 0..728.
// The can-number flags (bit 0 here, 0x1000 for cand_label) are not read yet:
// they need the table of open candidates, and callers pass candidates.
const char* cand_name(int cand, int flags);
// Writes a label of the candidate without a NUL and returns its length:
// flags & 0xfff = 2: ch when it is a letter, else '&', then '.' (2);
// flags & 0xfff = 1: digit, row, column and ch (4);
// otherwise digit, 'r', row, 'c', column and ch (6).
// Nothing (0) for a number outside 0..728.
int cand_label(char* out, int cand, int ch, int flags);

// Reads a set name such as "R12", "n19" or " R 1 2" from at most 20
// characters: after the first letter of "RCNBV" only letters of that list and
// the digits 1-9 are kept, everything else is skipped. Exactly a letter and two
// digits give the set number, with digits counted from digit_base ('1' for the
// names above); anything else, or a number that is no set, gives SET_NAME_BAD.
// end, when given, receives the position where the scan stopped.
int parse_set_name(const char* text, const char** end, int digit_base);

// Writes the sets as a brace list in which the sets of one kind that share a
// coordinate form one group: R12 and R32 are "{2R13}", R31 and R32 "{12R3}".
// Kinds in the order V, R, C, N, B; only the low 9 bits of an entry are the
// set number. With group non-zero a group of two or more members has its
// members in parentheses ("2R(13)"). out needs FSL_MAX_TEXT characters.
void format_set_list(const int16_t* sets, int count, char* out, int flags, int group);
