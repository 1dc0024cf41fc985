// The logic preference tables: the fixed table of logic methods that the
// preference trees show, the trees' titles, the four preference arrays by tree
// index, and the rules of the trees that need no control (states, images,
// entries). No wx here.
//
// An entry of a preference array is row * 64 + state: bits 0-5 the state,
// bits 6-15 the row of g_logic_methods. The entries list a tree's items
// depth-first, root first. The arrays belong to the GUI thread; the engine
// only fills them at start and writes them at exit.
#pragma once

#include <cstdint>

struct LogicMethodEntry {
  const char* name;
  int level;  // low three bits: 0 root, 1 group, 2 sub-group, 4-7 item (see logic_level_*)
};

inline constexpr int LOGIC_METHOD_ROWS = 106;  // named rows; a terminator follows
inline constexpr int LOGIC_LEVEL_END = 99;     // the terminator's level
extern const LogicMethodEntry g_logic_methods[LOGIC_METHOD_ROWS + 1];

inline constexpr int LOGIC_TREES = 4;
extern const char* const g_logic_tree_titles[LOGIC_TREES];  // "Current Settings", "User 1", "User 2", "Default"

// The array of tree index 0-3 (current, user 1, user 2, default); any other
// index gives the default array.
uint16_t* logic_pref_array(int index);

// The index of the first row of level 99, searching rows 0-255, minus one:
// the used length of the arrays (105 with this table).
int logic_pref_used_length();

inline constexpr int logic_entry(int row, int state) { return row * 64 + state; }
inline constexpr int logic_entry_row(int entry) { return (entry >> 6) & 0x3ff; }
inline constexpr int logic_entry_state(int entry) { return entry & 63; }

// Where the build attaches a row's item, by level & 7.
enum LogicLevel : int {
  LOGIC_ROOT = 0,
  LOGIC_GROUP = 1,
  LOGIC_SUBGROUP = 2,
  LOGIC_BAD = 3,
  LOGIC_ITEM_UNDER_ROOT = 4,
  LOGIC_ITEM_UNDER_GROUP = 5,
  LOGIC_ITEM_UNDER_SUBGROUP = 6,
  LOGIC_ITEM_UNDER_NODE = 7,
};

// The images of the trees' shared image list.
inline constexpr int LOGIC_TREE_IMAGES = 10;
extern const char* const g_logic_tree_icon_files[LOGIC_TREE_IMAGES];
inline constexpr int LOGIC_NODE_IMAGE = 4;     // a node's image while it is built
inline constexpr int LOGIC_MIXED_IMAGE = 7;    // mixed states, none of them 2
inline constexpr int LOGIC_FLAGGED_MIXED = 8;  // mixed states, state 2 among them

// The state a right click gives: 0 -> 1 -> 2 -> 0; 2 or more becomes 0.
inline constexpr int logic_next_state(int state) { return state + 1 >= 3 ? 0 : state + 1; }

// The image of an item (image 0-3 now) in state s.
inline constexpr int logic_item_image(int state) { return state < 10 ? state : 0; }
// The image of a node without children walked below it, in state s.
inline constexpr int logic_leaf_node_image(int state) { return state + 4 > 9 ? 4 : state + 4; }

// A node's image from the mask of the states below it (bit s for state s)
// and its own state; common_state receives the state every end shares (-1
// when they differ, or when the mask names one state above 3).
int logic_node_image(uint64_t mask, int own_state, int& common_state);
