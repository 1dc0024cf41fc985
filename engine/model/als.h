// Almost locked sets (ALS: N cells of one house whose open candidates span
// N+1 digits) and almost hidden sets (AHS: N digits of one house whose open
// candidates occupy N+1 cells) of the current grid, for N from 2 to 6.
//
// The list is rebuilt after every change of the open candidates. Entries are
// grouped by family and house: the families are 0 ALS of a row's cells, 1 of
// a column's, 2 of a box's, 3 AHS of a row's digit sets, 4 of a column's, 5 of
// a box's. A member is a set: a cell set for an ALS, a digit set for an AHS.
// Positions within a house are the column in a row, the row in a column, the
// place 0..8 in a box (reading order), the digit for digit sets.
#pragma once

#include <cstdint>

#include "engine/model/cans.h"

inline constexpr int MAX_ALS = 799;              // entries of the list; the arrays hold one more
inline constexpr int ALS_SLOTS = MAX_ALS + 1;
inline constexpr int ALS_FAMILIES = 6;
inline constexpr int ALS_HOUSES = ALS_FAMILIES * 9;
inline constexpr int ALS_MIN_SIZE = 2;           // members of an entry
inline constexpr int ALS_MAX_SIZE = 6;
inline constexpr int ALS_MEMBER_MIN_CANS = 2;    // open candidates of a member
inline constexpr int ALS_MEMBER_MAX_CANS = 7;
inline constexpr int ALS_MAX_LOCKED = 8;         // locked subsets one house may exclude

enum : uint8_t { ALS_ROW = 0, ALS_COLUMN = 1, ALS_BOX = 2, AHS_ROW = 3, AHS_COLUMN = 4, AHS_BOX = 5 };

struct AlsHead {
  uint8_t family;
  uint8_t house;         // row, column or box 0..8
  uint8_t member_count;
  uint8_t cand_count;    // sum of the members' open-candidate counts
};

// The entries of one family and house, consecutive in the list. One house
// may hold several hundred entries (up to the whole list), so the count is a
// 16-bit number.
struct AlsHouse {
  int16_t first;   // number of the first entry
  uint16_t count;
};

// Per entry, indexed by the entry number.
extern AlsHead g_als_heads[ALS_SLOTS];
extern int16_t g_als_members[ALS_SLOTS][9];    // member sets in house order
extern uint16_t g_als_member_masks[ALS_SLOTS]; // positions of the members
// Union of the members' open positions: the digits of an ALS, the cells of an
// AHS; one bit more than the member mask.
extern uint16_t g_als_span_masks[ALS_SLOTS];
extern CanSet g_als_cans[ALS_SLOTS];           // union of the members' open candidates
extern int g_als_count;
extern AlsHouse g_als_house_index[ALS_HOUSES]; // family * 9 + house

// The member set of a family and house at a position.
int als_member_set(int family, int house, int position);
// Rebuilds the list from the current grid; returns g_als_count. A full list
// (MAX_ALS entries) ends the enumeration with "limit %d als found\n".
int find_all_als();
// Logs every entry's members and stores each as a path of the edit buffer
// whose truths are the members.
void list_als_paths();
