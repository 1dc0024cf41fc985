/*
 * Supplies the fixed data behind the logic preference trees and the few rules that can be computed
 * from it alone. A row's position in the method table is the number that preference entries carry
 * in bits 6-15, so the table and the four preference arrays only fit together while the row order
 * stays the same. The icon list is tied in the same way to the image numbers returned by
 * logic_node_image and the header's image helpers. The arrays themselves belong to the engine, and
 * logic_pref_array hands out pointers to them.
 */
#include "gui/tools/core/logic_prefs.h"

#include "engine/gui_api.h"

namespace {
// Short names for the LogicLevel values used below; 3, 4 and 6 do not occur in the table. The
// terminator's 99 has low bits 3, so it has to be compared as a whole number before any masking.
constexpr int kRoot = 0, kGroup = 1, kSub = 2, kUnderGroup = 5, kUnderNode = 7;
}  // namespace

// Names such as "Method 1" repeat, so only the row number identifies a method. Row 10 in state 2
// is stored as 10 * 64 + 2 = 642; inserting or moving a row changes what existing entries refer
// to.
const LogicMethodEntry g_logic_methods[LOGIC_METHOD_ROWS + 1] = {
    {"All Logic", kRoot},
    {"Singles", kGroup},
    {"Single, Naked", kUnderNode},
    {"Single, Hidden", kUnderNode},
    {"Intersections", kGroup},
    {"Locked Candidates, Pointing", kUnderNode},
    {"Locked Candidates, Claiming", kUnderNode},
    {"Single Disigt Patterns", kGroup},
    {"Locked Candidates, Pointing", kUnderNode},
    {"Locked Candidates, Claiming", kUnderNode},
    {"XY-XYZ-WXYZ-Wings", kGroup},  // 10
    {"Method 1", kUnderNode},
    {"Method 2", kUnderNode},
    {"Method 3", kUnderNode},
    {"W,M,S,H-Wings and Rings", kGroup},
    {"Purple Cows1", kUnderGroup},
    {"W-Rings", kSub},
    {"Method 1", kUnderNode},
    {"Method 2", kUnderNode},
    {"Method 3", kUnderNode},
    {"Purple Cows", kUnderGroup},  // 20
    {"M-Rings", kSub},
    {"Method 1", kUnderNode},
    {"Method 2", kUnderNode},
    {"Method 3", kUnderNode},
    {"W-Wings", kSub},
    {"Method 1", kUnderNode},
    {"Method 2", kUnderNode},
    {"Method 3", kUnderNode},
    {"M-Wings", kSub},
    {"Method 1", kUnderNode},  // 30
    {"Method 2", kUnderNode},
    {"Method 3", kUnderNode},
    {"S-Wings", kSub},
    {"Method 1", kUnderNode},
    {"Method 2", kUnderNode},
    {"Method 3", kUnderNode},
    {"H-Wings", kSub},
    {"Method 1", kUnderNode},
    {"Method 2", kUnderNode},
    {"Almost Locked Cans (ALC)", kGroup},  // 40
    {"ALC, 2 Candidate", kUnderNode},
    {"ALC, 3 Candidate", kUnderNode},
    {"ALC, 4 Candidate", kUnderNode},
    {"Subsets, Naked", kGroup},
    {"Naked Pair", kUnderNode},
    {"Naked Triple", kUnderNode},
    {"Naked Quad", kUnderNode},
    {"Naked Subsets,Large", kUnderNode},
    {"Subsets, Hidden", kGroup},
    {"Hidden Pair", kUnderNode},  // 50
    {"Hidden Triple", kUnderNode},
    {"Hidden Quad", kUnderNode},
    {"Hidden Subsets,Large", kUnderNode},
    {"Fish, Basic", kGroup},
    {"X-Wings Pair", kUnderNode},
    {"Swordfish", kUnderNode},
    {"Jellyfish", kUnderNode},
    {"Starfish", kUnderNode},
    {"Larger Complex Fish", kSub},
    {"Method 1", kUnderNode},  // 60
    {"Method 2", kUnderNode},
    {"Fish, Fraken/Mutant", kGroup},
    {"X-Wings Pair", kUnderNode},
    {"Swordfish", kUnderNode},
    {"Jellyfish", kUnderNode},
    {"Starfish", kUnderNode},
    {"Larger Complex Fish", kUnderNode},
    {"Fish, Sashimi/Finned", kGroup},
    {"X-Wings Pair", kUnderNode},
    {"Swordfish", kUnderNode},  // 70
    {"Jellyfish", kUnderNode},
    {"Starfish", kUnderNode},
    {"Larger Complex Fish", kSub},
    {"Method 1", kUnderNode},
    {"Method 2", kUnderNode},
    {"Fish, Mixed", kGroup},
    {"X-Wings Pair", kUnderNode},
    {"Swordfish", kUnderNode},
    {"Jellyfish", kUnderNode},
    {"Starfish", kUnderNode},  // 80
    {"Larger Complex Fish", kUnderNode},
    {"Chains", kGroup},
    {"Method 1", kUnderNode},
    {"Method 2", kUnderNode},
    {"Method 3", kUnderNode},
    {"Loops", kGroup},
    {"Method 1", kUnderNode},
    {"Method 2", kUnderNode},
    {"Method 3", kUnderNode},
    {"Simple ALC Logic", kGroup},  // 90
    {"Method 1", kUnderNode},
    {"Method 2", kUnderNode},
    {"Method 3", kUnderNode},
    {"Simple AHS Logic", kGroup},
    {"Method 1", kUnderNode},
    {"Method 2", kUnderNode},
    {"Method 3", kUnderNode},
    {"Mixed ALC/AHS Logic", kGroup},
    {"Method 1", kUnderNode},
    {"Method 2", kUnderNode},  // 100
    {"Method 3", kUnderNode},
    {"Miscellaneous", kGroup},
    {"Method 1", kUnderNode},
    {"Method 2", kUnderNode},
    {"Method 3", kUnderNode},
    {"", LOGIC_LEVEL_END},  // 106
};

const char* const g_logic_tree_titles[LOGIC_TREES] = {"Current Settings", "User 1", "User 2", "Default"};

// Positions are image numbers: 0-3 for items in states 0-3, 4 and up for nodes. Mixed nodes use 7
// and 8, so the order must match the constants in the header.
const char* const g_logic_tree_icon_files[LOGIC_TREE_IMAGES] = {
    "bitmaps/tree0.ico",  "bitmaps/tree1.ico",  "bitmaps/tree2.ico",  "bitmaps/tree3.ico",  "bitmaps/rtree0.ico",
    "bitmaps/rtree1.ico", "bitmaps/rtree2.ico", "bitmaps/rtree3.ico", "bitmaps/rtree4.ico", "bitmaps/root0.ico",
};

uint16_t* logic_pref_array(int index) {
  switch (index) {
    case 0:
      return g_logic_pref_current;
    case 1:
      return g_logic_pref_user1;
    case 2:
      return g_logic_pref_user2;
    // Index 3 and every index out of range end here, so the result is never null.
    default:
      return g_logic_pref_default;
  }
}

// The terminator stands at row 106, which gives 105, the index of the last named row.
int logic_pref_used_length() {
  // The table ends with its terminator; the search never reads past it.
  for (int row = 0; row <= LOGIC_METHOD_ROWS && row < 256; row++)
    if (g_logic_methods[row].level == LOGIC_LEVEL_END) return row - 1;
  // Without a terminator the answer is the same 106 - 1 = 105.
  return LOGIC_METHOD_ROWS - 1;
}

int logic_node_image(uint64_t mask, int own_state, int& common_state) {
  // Set first, so that each return after the loop reports no common state.
  common_state = -1;
  // Equality with a single bit means that all ends agree: mask 4 is state 2 alone and gives image
  // 6.
  for (int t = 0; t < 4; t++)
    if (mask == (uint64_t{1} << t)) {
      common_state = t;
      return t + 4;
    }
  // One shared state above 3 counts only when the node has it too: state 5 gives image 9, state 6
  // falls back to 4. The range test keeps the shift below 64 bits.
  if (own_state >= 0 && own_state < 64 && mask == (uint64_t{1} << own_state)) return logic_leaf_node_image(own_state);
  // States 0 and 2 (mask 5) give 8, states 0 and 1 (mask 3) give 7; an empty mask also gives 7.
  return (mask & (uint64_t{1} << 2)) ? LOGIC_FLAGGED_MIXED : LOGIC_MIXED_IMAGE;
}
