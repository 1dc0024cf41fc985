// The model the contradiction-chain searches and the step solver work on.
//
// It is separate from the candidate records of the grid model: a search grid
// of 81 cell masks, its open candidates numbered as nodes, a NodeMask of nodes
// per set and per node (its sight: every node sharing a set with it), and per
// node the list of sets through which an assumption about it reaches further
// nodes. Under it lie one-time constant tables (candidate-pair relations, bit
// tables, box tables, the four sets of each candidate).
//
// Everything here runs on the engine thread.
#pragma once

#include <cstdint>

#include "engine/model/grid.h"

inline constexpr int MAX_NODES = 320;            // nodes a search grid may have
inline constexpr int NODE_WORDS = 10;            // words of a NodeMask
inline constexpr int NO_NODE = 730;              // node number of a candidate that is no node
inline constexpr int MAX_NODE_LINKS = 89998;     // entries of the per-node set lists
inline constexpr int NODE_GROUP_TEXT_SIZE = 11;  // letter, up to nine digits, NUL

// Bit k is bit (k & 31) of word (k >> 5). Operations read and write only the
// first g_node_words words.
struct NodeMask {
  uint32_t w[NODE_WORDS];
};

// ---- One-time tables (init_search_tables) --------------------------------------
// Relation of candidate a (row) to candidate b (column); row and column 729
// stay 0. 0x10 same row-digit set, 0x20 same column-digit set, 0x40 same cell,
// 0x80 same box-digit set; low three bits, for one digit in one box: 5 when
// the two also share the row, else 6 when they share the column.
enum : uint8_t {
  PAIR_ROW = 0x10,
  PAIR_COL = 0x20,
  PAIR_CELL = 0x40,
  PAIR_BOX = 0x80,
  PAIR_BOXLINE_MASK = 0x07,
  PAIR_BOX_ROW = 5,
  PAIR_BOX_COL = 6,
};
extern uint8_t g_pair_table[730][730];
extern uint8_t g_mask9_count[512];   // set bits of a 9-bit mask
extern uint8_t g_mask9_low[512];     // lowest set bit as a digit 1..9, 0 for none
extern uint8_t g_bitcount16[65536];  // set bits of a 16-bit value
extern uint8_t g_lowbit16[65536];    // lowest set bit 0..15, 99 for 0
extern uint8_t g_highbit16[65536];   // highest set bit 0..15, 0 for 0
extern int g_srch_box_origin[81];    // per cell: first cell of its box
extern int g_srch_cell_box[81];      // per cell: its box
extern int g_srch_box_first[9];      // per box: its first cell
extern int g_srch_box_offset[9];     // k-th cell of a box relative to its first cell
extern int g_cand_sets[NCANDS][4];   // the candidate's R, C, N and B sets
extern int g_search_tables_ready;

// ---- Search grid ---------------------------------------------------------------
extern int16_t g_search_cells[81];  // per cell the open digits (bit d = digit d+1); 0 once solved
extern uint8_t g_search_values[81]; // per cell the digit 1..9 placed there, 0 when empty
extern int g_search_solved;         // cells that hold a value
extern uint8_t* g_search_cube;      // cube in which an eliminated node's candidate is cleared

// ---- Node tables (build_nodes) ---------------------------------------------------
extern int g_node_count;
extern int g_node_words;            // (g_node_count + 31) / 32; 10 before the first numbering
extern int16_t g_node_cand[MAX_NODES];
extern int16_t g_cand_node[NCANDS];  // NO_NODE for a candidate that is no node
extern NodeMask g_set_nodes[NCSETS];
extern int g_set_node_list[NCSETS][9];  // the same in ascending node order
extern uint8_t g_set_node_count[NCSETS];
// Indexed by the candidate of a node: every node sharing one of its sets, the
// node itself excluded. Empty for a candidate that is no node.
extern NodeMask g_sight_nodes[NCANDS];
extern int g_single_pending;  // a set fell to one node in eliminate_node

// ---- Per-node set lists (build_node_sets) ------------------------------------------
extern int16_t g_node_links[MAX_NODE_LINKS + 2];
extern int g_node_link_start[MAX_NODES];
extern int16_t g_node_link_count[MAX_NODES];
extern int g_node_link_total;
// Per box-digit set (set - 243): 1 when its two or three nodes are exactly the
// nodes of one row-digit or column-digit set.
extern uint8_t g_box_line_same[81];

// ---- Search settings (written by the step solver and the search schedules) ----------
extern int g_set_size_mask;     // bit n: a set of n nodes may take part (126 = 1 to 6)
extern int g_set_type_skip;     // bit t: sets of type t (set / 81) take no part
extern int g_skip_single_sets;  // list no set of one node
extern int g_boxline_skip;      // leave out box-digit sets equal to a line set

// ---- Operations ----------------------------------------------------------------------
// Fills the one-time tables once per process and sets g_set_size_mask to 126.
void init_search_tables();
void build_pair_table();
// Numbers the nodes of the search grid; with flags bit 1 (value 2) it also
// builds the per-node set lists. Returns the node count. A grid with more
// than MAX_NODES open candidates is refused: "build_nodes:nodes>MAX_NODES\n"
// is logged (kind 4), it is left with no node and the result is -1.
int build_nodes(int flags);
void build_node_sets();
// Takes the candidate's node out of the tables; a candidate that is no node,
// or a node already taken out, changes nothing. Returns 0.
int eliminate_node(int candidate);
// Places the lowest digit of mask in the cell and clears every digit of mask
// from its row, column and box. 0 on success; 1 when the cell already holds a
// value, the mask holds no digit, or g_stop is raised.
int place_cell_digit(int column, int row, int mask);
// Naked and hidden singles on the search grid until nothing changes; -1 when
// a placement failed (g_stop raised) or the grid holds a contradiction, before
// or after the singles: an empty cell with no digit left, a digit placed twice
// in a house, a house with no place for a digit, or two digits that can go
// only in one cell of a house. Else g_search_solved.
int search_singles();

// ---- Node masks ----------------------------------------------------------------------
inline bool node_has(const NodeMask& m, int k) { return (m.w[k >> 5] >> (k & 31)) & 1u; }
inline void node_add(NodeMask& m, int k) { m.w[k >> 5] |= 1u << (k & 31); }
inline void node_del(NodeMask& m, int k) { m.w[k >> 5] &= ~(1u << (k & 31)); }
void node_clear(NodeMask& m);
bool node_empty(const NodeMask& m);
bool node_meets(const NodeMask& a, const NodeMask& b);  // a AND b not empty
// The next node of the mask after position `after` (-1 for the first); -1
// when there is none.
int next_node(const NodeMask& m, int after);
// The sight mask of a node.
inline const NodeMask& node_sight(int node) { return g_sight_nodes[g_node_cand[node]]; }

int count_node_bits(const NodeMask& mask);
// The type of the first of n sets whose nodes the first eliminated candidate
// of the current result (g_elim_list) sees none of; -1 when it sees a node of
// every one. A set without a node mask (a virtual set) counts as unseen.
int unseen_set_type(const int16_t* sets, int n);
// out = the nodes that every compatible choice of one node of a and one of b
// eliminates (all ones when no choice is compatible or b is empty); 0 when a
// is empty, else 1.
int pair_sight_mask(const NodeMask& a, const NodeMask& b, NodeMask& out);
// out = b AND NOT a; returns the bits of out.
int andnot_count(NodeMask& out, const NodeMask& a, const NodeMask& b);
// Text of a node group of a set of the given type: "-" for an empty mask, else
// "crna"[type] and one digit per node (the column in a row-digit set, the row
// in a column-digit set, the digit in a cell, the position in a box). The
// buffer must hold NODE_GROUP_TEXT_SIZE bytes; at most nine digits are written.
// slot (0..2) selects the scratch list g_group_cands that keeps the group's
// candidates.
void format_node_group(char* buffer, int type, int slot, const NodeMask& mask);
extern int16_t g_group_cands[3][10];  // per slot: candidates, ended by -1
