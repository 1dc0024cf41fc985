/*
 * Numbers the open candidates of the search grid as nodes and keeps, as bit masks, which nodes
 * each set holds and which nodes each open candidate shares a set with. init_search_tables has to
 * run first, because numbering and the singles solver read its tables. build_nodes then numbers
 * whatever g_search_cells holds, and eliminate_node takes nodes out again without renumbering the
 * rest. place_cell_digit and search_singles change only the cells, values and solved count, so the
 * node tables do not follow them until build_nodes runs again.
 */
#include "engine/logic/chain_tables.h"

#include <bit>
#include <cstring>

#include "engine/gui_api.h"
#include "engine/model/engine_state.h"
#include "engine/model/protocol.h"
#include "engine/model/results.h"
#include "engine/model/search_state.h"

uint8_t g_pair_table[730][730];
uint8_t g_mask9_count[512];
// Lowest digit of a 9-bit mask as 1..9, with 0 for the empty mask; g_lowbit16 below counts from 0
// instead.
uint8_t g_mask9_low[512];
uint8_t g_bitcount16[65536];
uint8_t g_lowbit16[65536];
uint8_t g_highbit16[65536];
int g_srch_box_origin[81];
int g_srch_cell_box[81];
int g_srch_box_first[9];
int g_srch_box_offset[9];
int g_cand_sets[NCANDS][4];
int g_search_tables_ready;

int16_t g_search_cells[81];
uint8_t g_search_values[81];
int g_search_solved;
uint8_t* g_search_cube = g_cube;

int g_node_count;
int g_node_words = NODE_WORDS;
int16_t g_node_cand[MAX_NODES];
int16_t g_cand_node[NCANDS];
NodeMask g_set_nodes[NCSETS];
int g_set_node_list[NCSETS][9];
uint8_t g_set_node_count[NCSETS];
NodeMask g_sight_nodes[NCANDS];
// Raised by eliminate_node when a set drops to one node; nothing in this file lowers it.
int g_single_pending;

int16_t g_node_links[MAX_NODE_LINKS + 2];
int g_node_link_start[MAX_NODES];
int16_t g_node_link_count[MAX_NODES];
int g_node_link_total;
uint8_t g_box_line_same[81];

// Bit n admits sets that have n nodes left: 126 is binary 1111110, so sizes 1 to 6 pass.
int g_set_size_mask = 126;
// Bit t leaves out the sets of type t, where the type is the set number divided by 81.
int g_set_type_skip;
int g_skip_single_sets;
int g_boxline_skip;

int16_t g_group_cands[3][10];

namespace {
const EngineState kState{g_bitcount16, g_box_line_same, g_boxline_skip, g_cand_node, g_cand_sets,
                          g_group_cands, g_highbit16, g_lowbit16, g_mask9_count, g_mask9_low,
                          g_node_cand, g_node_count, g_node_link_count, g_node_link_start,
                          g_node_link_total, g_node_links, g_node_words, g_pair_table,
                          g_search_cells, g_search_cube, g_search_solved, g_search_tables_ready,
                          g_search_values, g_set_node_count, g_set_node_list, g_set_nodes,
                          g_set_size_mask, g_set_type_skip, g_sight_nodes, g_single_pending,
                          g_skip_single_sets, g_srch_box_first, g_srch_box_offset,
                          g_srch_box_origin, g_srch_cell_box};
}  // namespace

// ---- One-time tables -----------------------------------------------------------

void build_pair_table() {
  std::memset(g_pair_table, 0, sizeof g_pair_table);
  for (int a = 0; a < NCANDS; a++) {
    const int ar = a / 81, ac = (a / 9) % 9, ad = a % 9, ab = box_of(ar, ac);
    for (int b = 0; b < NCANDS; b++) {
      const int br = b / 81, bc = (b / 9) % 9, bd = b % 9, bb = box_of(br, bc);
      uint8_t f = 0;
      if (ar == br && ad == bd) f |= PAIR_ROW;
      if (ac == bc && ad == bd) f |= PAIR_COL;
      if (ar == br && ac == bc) f |= PAIR_CELL;
      if (ab == bb && ad == bd) {
        f |= PAIR_BOX;
        // The row test comes first, so a candidate paired with itself gets PAIR_BOX_ROW and not
        // PAIR_BOX_COL. Two different candidates of one digit can share only one of the two lines.
        if (ar == br)
          f |= PAIR_BOX_ROW;
        else if (ac == bc)
          f |= PAIR_BOX_COL;
      }
      g_pair_table[a][b] = f;
    }
  }
}

void init_search_tables() {
  if (g_search_tables_ready) return;
  build_pair_table();
  for (int m = 0; m < 512; m++) {
    g_mask9_count[m] = static_cast<uint8_t>(std::popcount(static_cast<unsigned>(m)));
    g_mask9_low[m] = static_cast<uint8_t>(m ? std::countr_zero(static_cast<unsigned>(m)) + 1 : 0);
  }
  for (int cell = 0; cell < 81; cell++) {
    const int r = cell / 9, c = cell % 9;
    // Index of the top left cell of the box: cell 40 (row 4, column 4, counted from 0) gives 27 +
    // 3 = 30.
    g_srch_box_origin[cell] = (r / 3) * 27 + (c / 3) * 3;
    g_srch_cell_box[cell] = (r / 3) * 3 + c / 3;
  }
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) {
      // First cell of a box and the step to its k-th cell, which add up to a cell index: box 4
      // starts at 30, offset 4 is 10, and 30 + 10 is cell 40.
      g_srch_box_first[3 * i + j] = 27 * i + 3 * j;
      g_srch_box_offset[3 * i + j] = 9 * i + j;
    }
  for (int r = 0; r < 9; r++)
    for (int c = 0; c < 9; c++)
      for (int d = 0; d < 9; d++) {
        int* s = g_cand_sets[cand_index(r, c, d)];
        // Sets lie in four blocks of 81: digit in row, digit in column, cell, digit in box. Row 0,
        // column 1, digit index 2 belongs to sets 2, 92, 163 and 245. Dividing by 81 gives the
        // type back, which the type tests here and in the chain search depend on.
        s[0] = r * 9 + d;
        s[1] = 81 + c * 9 + d;
        s[2] = 162 + r * 9 + c;
        s[3] = 243 + box_of(r, c) * 9 + d;
      }
  for (int v = 0; v < 65536; v++) {
    const unsigned u = static_cast<unsigned>(v);
    g_bitcount16[v] = static_cast<uint8_t>(std::popcount(u));
    // Zero has no lowest bit and gets 99, outside the real range 0..15. The highest-bit table
    // gives 0 both for zero and for the value 1, so a caller has to tell these apart itself.
    g_lowbit16[v] = static_cast<uint8_t>(v ? std::countr_zero(u) : 99);
    g_highbit16[v] = static_cast<uint8_t>(v ? 31 - std::countl_zero(u) : 0);
  }
  g_set_size_mask = 126;
  g_search_tables_ready = 1;
}

// ---- Node masks ------------------------------------------------------------------

void node_clear(NodeMask& m) { std::memset(m.w, 0, sizeof m.w); }

// Like the other mask loops, this reads only the g_node_words words in use. Anything beyond them
// is ignored, and with no nodes numbered every mask counts as empty.
bool node_empty(const NodeMask& m) {
  for (int i = 0; i < g_node_words; i++)
    if (m.w[i]) return false;
  return true;
}

bool node_meets(const NodeMask& a, const NodeMask& b) {
  for (int i = 0; i < g_node_words; i++)
    if (a.w[i] & b.w[i]) return true;
  return false;
}

// Smallest node of the mask above the given one, or -1; passing -1 starts a walk. The shift drops
// the nodes already passed in the first word: after 33 the search starts in word 1 without its two
// lowest bits, nodes 32 and 33.
int next_node(const NodeMask& m, int after) {
  int p = after + 1;
  if (p < 0) p = 0;
  int i = p >> 5;
  if (i >= g_node_words) return -1;
  uint32_t word = m.w[i] & (~0u << (p & 31));
  while (word == 0) {
    if (++i >= g_node_words) return -1;
    word = m.w[i];
  }
  return (i << 5) + std::countr_zero(word);
}

int count_node_bits(const NodeMask& mask) {
  int n = 0;
  for (int i = 0; i < g_node_words; i++) n += std::popcount(mask.w[i]);
  return n;
}

// Mind the order: out is b without a, and the result is the number of nodes left. A set passed as
// b with the eliminated nodes as a yields what remains of the set.
int andnot_count(NodeMask& out, const NodeMask& a, const NodeMask& b) {
  int n = 0;
  for (int i = 0; i < g_node_words; i++) {
    out.w[i] = b.w[i] & ~a.w[i];
    n += std::popcount(out.w[i]);
  }
  return n;
}

// Keeps the nodes that, for each pair of one node from a and one from b, are seen by at least one
// of the two. The mask starts full and each pair narrows it, so it stays full when no pair counts,
// including bits beyond the numbered nodes. Callers should intersect it with a real node mask, as
// ribbon_step does.
int pair_sight_mask(const NodeMask& a, const NodeMask& b, NodeMask& out) {
  std::memset(out.w, 0xff, sizeof out.w);
  if (node_empty(a)) return 0;
  for (int x = next_node(a, -1); x >= 0; x = next_node(a, x)) {
    const NodeMask& sx = node_sight(x);
    for (int y = next_node(b, -1); y >= 0; y = next_node(b, y)) {
      // Two nodes that see each other cannot both be true, so the pair puts no limit on the
      // result. A node does not see itself, so a node in both masks still narrows the result to
      // its own sight.
      if (node_has(sx, y)) continue;
      const NodeMask& sy = node_sight(y);
      for (int i = 0; i < g_node_words; i++) out.w[i] &= sx.w[i] | sy.w[i];
    }
  }
  return 1;
}

// Type of the first set in which no node sees the first eliminated candidate, or -1 when each set
// has such a node. Without an elimination nothing is seen, so the first set already gives the
// answer.
int unseen_set_type(const int16_t* sets, int n) {
  static const NodeMask kNone{};
  const int cand = g_elim_count > 0 ? g_elim_list[0] : -1;
  const NodeMask& seen = (cand >= 0 && cand < NCANDS) ? g_sight_nodes[cand] : kNone;
  for (int i = 0; i < n; i++) {
    const int s = sets[i];
    if (s < 0 || s >= NCSETS || !node_meets(g_set_nodes[s], seen)) return s / 81;
  }
  return -1;
}

// Writes a letter and the positions of the nodes within a set of the given type, and leaves their
// candidates in the slot's list, ended by -1. In a row set, nodes in columns 2 and 5 become "c25";
// an empty mask becomes "-". Nine positions at most are written, so the text needs up to 11
// characters with its terminator.
void format_node_group(char* buffer, int type, int slot, const NodeMask& mask) {
  int16_t* cands = g_group_cands[(slot >= 0 && slot < 3) ? slot : 0];
  int len = 0, n = 0;
  if (node_empty(mask)) {
    buffer[len++] = '-';
  } else {
    buffer[len++] = "crna"[type & 3];
    for (int k = next_node(mask, -1); k >= 0 && n < 9; k = next_node(mask, k)) {
      const int cand = g_node_cand[k];
      const int r = cand / 81, c = (cand / 9) % 9, d = cand % 9;
      int p;
      switch (type & 3) {
        case SET_R: p = c; break;
        case SET_C: p = r; break;
        case SET_N: p = d; break;
        default: p = (r % 3) * 3 + c % 3; break;
      }
      buffer[len++] = static_cast<char>('1' + p);
      cands[n++] = static_cast<int16_t>(cand);
    }
  }
  cands[n] = -1;
  buffer[len] = '\0';
}

// ---- Numbering --------------------------------------------------------------------

int build_nodes(int flags) {
  // Everything of the previous numbering is wiped first, over the full mask width, because the
  // counts and masks below are only added to.
  for (int c = 0; c < NCANDS; c++) g_cand_node[c] = static_cast<int16_t>(NO_NODE);
  std::memset(g_set_node_count, 0, sizeof g_set_node_count);
  std::memset(g_set_nodes, 0, sizeof g_set_nodes);
  std::memset(g_sight_nodes, 0, sizeof g_sight_nodes);

  int open = 0, solved = 0;
  for (int cell = 0; cell < 81; cell++) {
    const int m = g_search_cells[cell] & 0x1ff;
    if (m == 0) {
      if (g_search_values[cell]) solved++;
    } else {
      open += g_mask9_count[m];
    }
  }
  g_search_solved = solved;
  if (open > MAX_NODES) {
    // The node masks have room for MAX_NODES nodes only: leave the grid
    // without nodes rather than number part of it.
    log_text("build_nodes:nodes>MAX_NODES\n", 4);
    g_node_count = 0;
    g_node_words = 0;
    g_node_link_total = 0;
    return -1;
  }

  int k = 0;
  for (int cell = 0; cell < 81; cell++) {
    const int m = g_search_cells[cell] & 0x1ff;
    if (m == 0) continue;
    const int r = cell / 9, c = cell % 9;
    for (int d = 0; d < 9; d++) {
      if (!((m >> d) & 1)) continue;
      const int cand = cand_index(r, c, d);
      g_node_cand[k] = static_cast<int16_t>(cand);
      g_cand_node[cand] = static_cast<int16_t>(k);
      for (int s : g_cand_sets[cand]) {
        node_add(g_set_nodes[s], k);
        // Nodes are numbered by cell and then by digit, so each list comes out in rising order and
        // agrees with the set's mask and count.
        g_set_node_list[s][g_set_node_count[s]++] = k;
      }
      k++;
    }
  }
  g_node_count = k;
  // Set before the sight masks are built, since the loops there cover only this many words: 65
  // nodes need 3.
  g_node_words = (k + 31) / 32;

  for (int n = 0; n < k; n++) {
    const int cand = g_node_cand[n];
    NodeMask& sight = g_sight_nodes[cand];
    for (int s : g_cand_sets[cand])
      for (int i = 0; i < g_node_words; i++) sight.w[i] |= g_set_nodes[s].w[i];
    // The four sets all contain the node itself, so it is taken out again; a node never sees
    // itself.
    node_del(sight, n);
  }
  if (flags & 2) build_node_sets();
  return k;
}

void build_node_sets() {
  // Lists for each node the sets that contain a node it sees but not the node itself. The lists
  // lie one after another in g_node_links, each found by its start and count. Box sets are dropped
  // as duplicates only while no set type is skipped, because otherwise the matching line set might
  // not be offered.
  const bool boxline = g_boxline_skip && g_set_type_skip == 0;
  if (boxline) {
    for (int b = 0; b < 81; b++) {
      const int s = 243 + b;
      const int n = g_set_node_count[s];
      g_box_line_same[b] = 0;
      if (n != 2 && n != 3) continue;
      const int* list = g_set_node_list[s];
      const int c0 = g_node_cand[list[0]], c1 = g_node_cand[list[1]];
      int f = g_pair_table[c0][c1];
      // With three nodes both neighbouring pairs must share the same kind of line; only then do
      // all three lie in one row or column.
      if (n == 3) f &= g_pair_table[c1][g_node_cand[list[2]]];
      int line = -1;
      if (f & PAIR_ROW)
        line = g_cand_sets[c0][0];
      else if (f & PAIR_COL)
        line = g_cand_sets[c0][1];
      // The box's nodes all lie in this line, so equal counts mean that both sets hold exactly the
      // same nodes.
      if (line >= 0 && g_set_node_count[line] == n) g_box_line_same[b] = 1;
    }
  }

  int size_mask = g_set_size_mask;
  // 0xFFC has bits 0 and 1 clear, which removes the sets with a single node.
  if (g_skip_single_sets) size_mask &= 0xFFC;

  int total = 0;
  bool full = false;
  for (int k = 0; k < g_node_count; k++) {
    g_node_link_start[k] = total;
    int count = 0;
    if (!full) {
      const NodeMask& sight = node_sight(k);
      for (int s = 0; s < NCSETS; s++) {
        const int n = g_set_node_count[s];
        if (n == 0 || !((size_mask >> n) & 1)) continue;
        if ((g_set_type_skip >> (s / 81)) & 1) continue;
        if (node_has(g_set_nodes[s], k)) continue;
        if (boxline && s >= 243 && g_box_line_same[s - 243]) continue;
        if (!node_meets(g_set_nodes[s], sight)) continue;
        // When the room runs out, this node keeps the links found so far and the later nodes get
        // none, though their start is still set.
        if (total >= MAX_NODE_LINKS) {
          log_text("Limit nodes\n", 4);
          full = true;
          break;
        }
        g_node_links[total++] = static_cast<int16_t>(s);
        count++;
      }
    }
    g_node_link_count[k] = static_cast<int16_t>(count);
  }
  g_node_link_total = total;
}

// ---- Changes of the search grid ------------------------------------------------------

int eliminate_node(int candidate) {
  // Takes one candidate out of the node tables and the grid. The result is 0 on every path, so it
  // does not tell whether anything changed. Node numbers stay as they are; a second call for the
  // same candidate finds it gone from its sets and stops.
  if (candidate < 0 || candidate >= NCANDS) return 0;
  const int k = g_cand_node[candidate];
  if (k < 0 || k >= g_node_count) return 0;
  bool taken = false;
  for (int s : g_cand_sets[candidate]) {
    if (!node_has(g_set_nodes[s], k)) continue;
    taken = true;
    node_del(g_set_nodes[s], k);
    int* list = g_set_node_list[s];
    int n = g_set_node_count[s], j = 0;
    for (int i = 0; i < n; i++)
      if (list[i] != k) list[j++] = list[i];
    g_set_node_count[s] = static_cast<uint8_t>(j);
    if (j == 1) g_single_pending = 1;
  }
  if (!taken) return 0;
  const NodeMask& sight = g_sight_nodes[candidate];
  // Sight is mutual, so the nodes to correct are just those in the candidate's own mask. That mask
  // itself is left as it was.
  for (int x = next_node(sight, -1); x >= 0; x = next_node(sight, x)) node_del(g_sight_nodes[g_node_cand[x]], k);
  // With bit 2 of the search mode set, the cube keeps the candidate while the search grid loses
  // it.
  if (!(g_search_mode & 2)) g_search_cube[candidate] = 0;
  g_search_cells[candidate / 9] = static_cast<int16_t>(g_search_cells[candidate / 9] & ~(1 << (candidate % 9)));
  return 0;
}

int place_cell_digit(int column, int row, int mask) {
  const int cell = row * 9 + column;
  mask &= 0x1ff;
  // Returns 1 without touching the grid when the cell is already filled, the mask is empty or a
  // stop was asked for. The mask should hold one digit: the lowest is placed, but all its digits
  // are removed from the peers.
  if (g_search_values[cell] || mask == 0 || g_stop) return 1;
  g_search_values[cell] = g_mask9_low[mask];
  g_search_cells[cell] = 0;
  const int16_t keep = static_cast<int16_t>(~mask);
  for (int i = 0; i < 9; i++) {
    g_search_cells[row * 9 + i] &= keep;
    g_search_cells[i * 9 + column] &= keep;
    g_search_cells[g_srch_box_origin[cell] + g_srch_box_offset[i]] &= keep;
  }
  g_search_solved++;
  return 0;
}

namespace {

// Places the digits that occur in exactly one of the nine cells of a house.
// Returns false when a placement failed or two such digits share one cell.
bool hidden_singles(const int* cells) {
  int seen = 0, twice = 0;
  for (int i = 0; i < 9; i++) {
    const int m = g_search_cells[cells[i]];
    // The repeat test has to come before seen takes in this cell. Cells with digits {1,2} and
    // {2,3} give twice = {2} and seen = {1,2,3}, so 1 and 3 occur once.
    twice |= m & seen;
    seen |= m;
  }
  const int once = seen ^ twice;
  if (!once) return true;
  for (int i = 0; i < 9; i++) {
    // The cells are read again because a placement changes them, while once stays valid: each of
    // its digits had a single cell in the house.
    const int m = g_search_cells[cells[i]] & once;
    if (m && g_mask9_count[m & 0x1ff] > 1) return false;
    if (m && place_cell_digit(cells[i] % 9, cells[i] / 9, m)) return false;
  }
  return true;
}

// True when the search grid holds a contradiction: an empty cell with no digit
// left, a digit placed twice in a house, or a house that neither holds a digit
// nor has a place for it.
bool search_grid_broken(const int (&houses)[27][9]) {
  for (int cell = 0; cell < 81; cell++) {
    if (!g_search_values[cell] && !(g_search_cells[cell] & 0x1ff)) return true;
  }
  for (const auto& house : houses) {
    int held = 0, room = 0;
    for (int cell : house) {
      const int v = g_search_values[cell];
      if (v >= 1 && v <= 9) {
        if (held & (1 << (v - 1))) return true;
        held |= 1 << (v - 1);
      } else {
        room |= g_search_cells[cell];
      }
    }
    // Each of the nine digits must be held or still have a place; 0x1ff is all nine bits.
    if (((held | room) & 0x1ff) != 0x1ff) return true;
  }
  return false;
}

}  // namespace

// Fills naked and hidden singles until a pass places nothing, then returns the number of solved
// cells. -1 means a contradiction, or a stop that made a placement fail, and the digits placed
// until then remain in the grid. g_search_solved must match the grid on entry, as build_nodes
// leaves it.
int search_singles() {
  // The rows, then the columns, then the boxes (cells in box order).
  int houses[27][9];
  for (int i = 0; i < 9; i++) {
    for (int k = 0; k < 9; k++) {
      houses[i][k] = i * 9 + k;
      houses[9 + i][k] = k * 9 + i;
      houses[18 + i][k] = g_srch_box_first[i] + g_srch_box_offset[k];
    }
  }
  if (search_grid_broken(houses)) return -1;
  int before;
  do {
    before = g_search_solved;
    for (int cell = 0; cell < 81; cell++) {
      // Read afresh for each cell, so one filled earlier in the pass shows an empty mask and is
      // passed over instead of being refused.
      const int m = g_search_cells[cell] & 0x1ff;
      if (m && g_mask9_count[m] == 1 && place_cell_digit(cell % 9, cell / 9, m)) return -1;
    }
    for (const auto& house : houses) {
      if (!hidden_singles(house)) return -1;
    }
    // A placement may leave a peer without a digit or a house without a
    // place for one.
    if (search_grid_broken(houses)) return -1;
  } while (g_search_solved != before);
  return g_search_solved;
}
