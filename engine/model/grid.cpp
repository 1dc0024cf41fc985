/*
 * Derives the set and candidate records from the candidate cube, and converts between the cube and
 * the digit grid. make_cand_recs comes first: it gives every candidate its coordinates and sets,
 * fills the static member lists and empties the link lists. make_sets and make_links then read
 * those records together with the cube bytes, so their open lists and links hold only until the
 * cube changes. Fresh links need make_cand_recs again, because make_links adds to what is there.
 */
#include "engine/model/grid.h"

#include <cstring>

#include "engine/gui_api.h"
#include "engine/model/engine_state.h"

uint8_t g_cube[NCANDS];
uint8_t SUD[9][9];
SetInfo g_set_info[NSETS];
uint16_t g_set_masks[NSETS];
CandInfo g_cand_info[NCANDS];
uint8_t g_cand_colour_codes[NCANDS];

namespace {
const EngineState kState{SUD, g_cand_colour_codes, g_cand_info, g_cube, g_set_info, g_set_masks};
}  // namespace

namespace {

// Appends one link to a record; false when the record is full.
bool add_link(CandInfo* rec, CandInfo* other, int16_t set) {
  // One run of make_links gives a candidate at most 32 links, 8 in each of its four sets, which
  // leaves 4 of the 36 places for makelink.
  if (rec->link_count >= MAXLINK) return false;
  rec->links[rec->link_count] = other;
  rec->link_sets[rec->link_count] = set;
  rec->link_count++;
  return true;
}

void link_pair(CandInfo* a, CandInfo* b, int set) {
  // Both sides are tried before the test, so a full record on one side does not stop the link on
  // the other.
  bool ok_a = add_link(a, b, static_cast<int16_t>(set));
  bool ok_b = add_link(b, a, static_cast<int16_t>(set));
  if (!ok_a || !ok_b) log_text("makelink:links> MAXLINK\n", 3);
}

}  // namespace

void make_cand_recs() {
  for (int r = 0; r < 9; r++) {
    for (int c = 0; c < 9; c++) {
      for (int d = 0; d < 9; d++) {
        int i = cand_index(r, c, d);
        CandInfo& ci = g_cand_info[i];
        int b = box_of(r, c);
        ci.state = &g_cube[i];
        ci.sets[SET_R] = static_cast<int16_t>(r * 9 + d);
        ci.sets[SET_C] = static_cast<int16_t>(81 + c * 9 + d);
        ci.sets[SET_N] = static_cast<int16_t>(162 + r * 9 + c);
        ci.sets[SET_B] = static_cast<int16_t>(243 + b * 9 + d);
        ci.index = static_cast<int16_t>(i);
        ci.link_count = 0;
        ci.row = static_cast<uint8_t>(r);
        ci.col = static_cast<uint8_t>(c);
        ci.digit = static_cast<uint8_t>(d);
        ci.box = static_cast<uint8_t>(b);
        ci.box_pos = static_cast<uint8_t>((r % 3) * 3 + c % 3);
      }
    }
  }
  make_static_sets();
}

void make_static_sets() {
  for (int major = 0; major < 9; major++) {
    for (int minor = 0; minor < 9; minor++) {
      for (int k = 0; k < 9; k++) {
        // R: row=major, digit=minor, member column k
        g_set_info[major * 9 + minor].static_cands[k] =
            static_cast<int16_t>(cand_index(major, k, minor));
        // C: column=major, digit=minor, member row k
        g_set_info[81 + major * 9 + minor].static_cands[k] =
            static_cast<int16_t>(cand_index(k, major, minor));
        // N: row=major, column=minor, member digit k
        g_set_info[162 + major * 9 + minor].static_cands[k] =
            static_cast<int16_t>(cand_index(major, minor, k));
        // B: box=major, digit=minor, member box position k
        int r = (major / 3) * 3 + k / 3;
        // For box 5 and position 7 the row is 3 + 2 = 5 and the column 6 + 1 = 7.
        int c = (major % 3) * 3 + k % 3;
        g_set_info[243 + major * 9 + minor].static_cands[k] =
            static_cast<int16_t>(cand_index(r, c, minor));
      }
    }
  }
}

namespace {

// The mask and the lists count differently: bit k stands for the static position, while the lists
// are packed. With positions 2 and 5 open the mask is 0x24 and the lists hold two entries;
// anything behind open_count is left over from an earlier call.
void fill_set(int set, int row, int col, int digit, int box) {
  SetInfo& s = g_set_info[set];
  s.row = static_cast<uint8_t>(row);
  s.col = static_cast<uint8_t>(col);
  s.digit = static_cast<uint8_t>(digit);
  s.box = static_cast<uint8_t>(box);
  uint16_t mask = 0;
  int n = 0;
  for (int k = 0; k < 9; k++) {
    int cand = s.static_cands[k];
    if (cube_open(g_cube[cand])) {
      mask = static_cast<uint16_t>(mask | (1u << k));
      s.open_recs[n] = &g_cand_info[cand];
      s.open_cands[n] = static_cast<int16_t>(cand);
      n++;
    }
  }
  s.open_count = static_cast<int16_t>(n);
  g_set_masks[set] = mask;
}

}  // namespace

// The virtual sets 324 and 325 are left as they are.
void make_sets() {
  // Cell sets, row-digit sets, column-digit sets, box-digit sets.
  for (int r = 0; r < 9; r++)
    for (int c = 0; c < 9; c++) fill_set(162 + r * 9 + c, r, c, 0xff, box_of(r, c));
  for (int r = 0; r < 9; r++)
    for (int d = 0; d < 9; d++) fill_set(r * 9 + d, r, 0xff, d, 0xff);
  for (int c = 0; c < 9; c++)
    for (int d = 0; d < 9; d++) fill_set(81 + c * 9 + d, 0xff, c, d, 0xff);
  for (int b = 0; b < 9; b++)
    for (int d = 0; d < 9; d++) fill_set(243 + b * 9 + d, 0xff, 0xff, d, b);
}

void make_links() {
  int open[NCANDS];
  int n = 0;
  for (int i = 0; i < NCANDS; i++)
    if (cube_open(g_cube[i])) open[n++] = i;
  // Each pair is visited once, as y starts after x, and link_pair writes both directions. Two
  // equal digits that share a row and a box get two links, one through each set.
  for (int x = 0; x < n; x++) {
    CandInfo* a = &g_cand_info[open[x]];
    for (int y = x + 1; y < n; y++) {
      CandInfo* b = &g_cand_info[open[y]];
      bool same_digit = a->digit == b->digit;
      if (same_digit && a->row == b->row) link_pair(a, b, a->row * 9 + a->digit);
      if (same_digit && a->col == b->col) link_pair(a, b, 81 + a->col * 9 + a->digit);
      if (a->row == b->row && a->col == b->col) link_pair(a, b, 162 + a->row * 9 + a->col);
      if (same_digit && a->box == b->box) link_pair(a, b, 243 + a->box * 9 + a->digit);
    }
  }
}

void makelink(CandInfo* a, CandInfo* b, int major, int minor, int kind) {
  // Kind 2 with major 3 and minor 4 gives set 162 + 27 + 4 = 193.
  link_pair(a, b, kind * 81 + major * 9 + minor);
}

// Whole bytes are written, so marks are lost. An empty cell gets all nine candidates back, even
// those its peers rule out; removing them is left to the caller.
void digits_to_cube() {
  for (int r = 0; r < 9; r++) {
    for (int c = 0; c < 9; c++) {
      int v = SUD[r][c];
      uint8_t* cell = &g_cube[cand_index(r, c, 0)];
      for (int d = 0; d < 9; d++) {
        if (v >= 1 && v <= 9)
          cell[d] = (d == v - 1) ? CUBE_VALUE : CUBE_ELIMINATED;
        else
          cell[d] = CUBE_OPEN;
      }
    }
  }
}

void cube_to_digits() {
  for (int r = 0; r < 9; r++) {
    for (int c = 0; c < 9; c++) {
      const uint8_t* cell = &g_cube[cand_index(r, c, 0)];
      uint8_t v = 0;
      for (int d = 0; d < 9; d++) {
        if (cell[d] == CUBE_VALUE) {
          v = static_cast<uint8_t>(d + 1);
          break;
        }
      }
      SUD[r][c] = v;
    }
  }
}

void clear_cand_colours() { std::memset(g_cand_colour_codes, 0, sizeof g_cand_colour_codes); }
