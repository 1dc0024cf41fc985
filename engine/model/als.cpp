/*
 * Collects subsets of a house whose members' open positions outnumber the members by exactly one.
 * find_all_als walks the families and their houses, gathers the usable member sets in the shared
 * live arrays, and has find_house_als test their subsets and append the hits to the parallel
 * g_als_* arrays. The house index keeps the run of entries of a house, which list_als_paths
 * follows to log them and store them as paths. It reads what the last find_all_als left, so that
 * has to run first.
 */
#include "engine/model/als.h"

#include <cstring>

#include "engine/gui_api.h"
#include "engine/model/engine_state.h"
#include "engine/model/grid.h"
#include "engine/model/notation.h"
#include "engine/model/paths.h"

AlsHead g_als_heads[ALS_SLOTS];
int16_t g_als_members[ALS_SLOTS][9];
uint16_t g_als_member_masks[ALS_SLOTS];
uint16_t g_als_span_masks[ALS_SLOTS];
CanSet g_als_cans[ALS_SLOTS];
int g_als_count;
AlsHouse g_als_house_index[ALS_HOUSES];

namespace {

constexpr int LAST_ALLOWED = MAX_ALS - 1;  // past this count the list is full

// The live members of the house being enumerated, in house order.
int16_t g_live_sets[9];
uint16_t g_live_masks[9];

const EngineState kState{g_live_sets, g_live_masks, g_als_cans, g_als_count, g_als_heads,
                          g_als_house_index, g_als_member_masks, g_als_members, g_als_span_masks};

bool list_full() { return g_als_count > LAST_ALLOWED; }

// Enumerates the subsets of the house's live members. A subset whose span has
// as many positions as members is a locked (naked or hidden) subset: no entry
// may contain it, so the house starts over without any subset that holds it.
void find_house_als(int house, const int* positions, int count, int family) {
  AlsHouse& index = g_als_house_index[family * 9 + house];
  const int start_count = g_als_count;
  const uint16_t start_entries = index.count;
  int locked[ALS_MAX_LOCKED];
  int nlocked = 0;
  const int subsets = 1 << count;

restart:
  g_als_count = start_count;
  index.count = start_entries;
  // Another locked subset would not fit in the array, so the house ends here, its entries already
  // rolled back.
  if (nlocked == ALS_MAX_LOCKED) return;
  for (int m = 1; m < subsets; m++) {
    bool holds_locked = false;
    for (int i = 0; i < nlocked && !holds_locked; i++) holds_locked = (m & locked[i]) == locked[i];
    if (holds_locked) continue;
    const int size = __builtin_popcount(static_cast<unsigned>(m));
    unsigned span = 0;
    for (int k = 0; k < count; k++)
      if (m & (1 << k)) span |= g_live_masks[k];
    if (size > ALS_MAX_SIZE || size < ALS_MIN_SIZE) continue;
    const int span_size = __builtin_popcount(span);
    // Two cells with masks 011 and 011 span 2 digits and are locked; 011 and 110 span 3 and make
    // an entry.
    if (span_size == size) {
      locked[nlocked++] = m;
      goto restart;
    }
    if (span_size != size + 1) continue;

    // The slot is filled before the entry is accepted; a rejected box duplicate leaves g_als_count
    // alone, so the next subset overwrites it.
    const int e = g_als_count;
    CanSet& cans = g_als_cans[e];
    std::memset(&cans, 0, sizeof cans);
    unsigned members = 0;
    int n = 0, cand_count = 0;
    for (int k = 0; k < count; k++) {
      if (!(m & (1 << k))) continue;
      const int s = g_live_sets[k];
      // Bits of m count live members, not places: with live positions 0, 3 and 5, m = 110 gives
      // member bits 3 and 5.
      members |= 1u << positions[k];
      for (int w = 0; w < CAN_WORDS; w++) cans.w[w] |= g_set_cans[s].w[w];
      g_als_members[e][n++] = static_cast<int16_t>(s);
      cand_count += g_set_info[s].open_count;
    }
    // 0 is also a valid set number, so readers must stop at member_count.
    for (int k = n; k < 9; k++) g_als_members[e][k] = 0;
    g_als_span_masks[e] = static_cast<uint16_t>(span);
    g_als_member_masks[e] = static_cast<uint16_t>(members);

    // Two or three box cells may all lie in one row or column, whose entry
    // holds the same candidates already.
    if (family == ALS_BOX && size < 4) {
      bool seen = false;
      for (int j = 0; j < e && !seen; j++) seen = can_equal(g_als_cans[j], cans);
      if (seen) continue;
    }
    g_als_heads[e] = {static_cast<uint8_t>(family), static_cast<uint8_t>(house), static_cast<uint8_t>(n),
                      static_cast<uint8_t>(cand_count)};
    index.count++;
    g_als_count++;
    if (list_full()) return;
  }
}

}  // namespace

int als_member_set(int family, int house, int position) {
  switch (family) {
    case ALS_ROW: return 162 + house * 9 + position;
    case ALS_COLUMN: return 162 + position * 9 + house;
    // Box 4, position 5 is row 4, column 5, which gives 162 + 36 + 5 = 203.
    case ALS_BOX: return 162 + ((house / 3) * 3 + position / 3) * 9 + (house % 3) * 3 + position % 3;
    case AHS_ROW: return house * 9 + position;
    case AHS_COLUMN: return 81 + house * 9 + position;
    default: return 243 + house * 9 + position;
  }
}

int find_all_als() {
  g_als_count = 0;
  // A full list returns early, and stale counts of the houses not reached would still be followed
  // by list_als_paths.
  for (AlsHouse& h : g_als_house_index) h.count = 0;
  // Rows and columns must come before boxes, whose small subsets are compared with the entries
  // already stored.
  for (int family = 0; family < ALS_FAMILIES; family++) {
    for (int house = 0; house < 9; house++) {
      g_als_house_index[family * 9 + house] = {static_cast<int16_t>(g_als_count), 0};
      int positions[9];
      int n = 0;
      for (int pos = 0; pos < 9; pos++) {
        const int s = als_member_set(family, house, pos);
        const int open = g_set_info[s].open_count;
        // An entry of 6 members spans 7 positions, so a member with more open candidates can never
        // belong to one.
        if (open < ALS_MEMBER_MIN_CANS || open > ALS_MEMBER_MAX_CANS) continue;
        g_live_sets[n] = static_cast<int16_t>(s);
        g_live_masks[n] = g_set_masks[s];
        positions[n] = pos;
        n++;
      }
      find_house_als(house, positions, n, family);
      if (list_full()) {
        log_printf(1, "limit %d als found\n", g_als_count);
        return g_als_count;
      }
    }
  }
  return g_als_count;
}

void list_als_paths() {
  for (int family = 0; family < ALS_FAMILIES; family++) {
    for (int house = 0; house < 9; house++) {
      const AlsHouse& index = g_als_house_index[family * 9 + house];
      for (int j = 0; j < index.count; j++) {
        const int e = index.first + j;
        const int n = g_als_heads[e].member_count;
        for (int m = 0; m < n; m++) log_printf(house % 4, "%s ", link_name(static_cast<uint32_t>(g_als_members[e][m])));
        log_text("\n", 0);
        if (add_path(g_als_members[e], nullptr, n, 0, 0) == ADD_FULL) return;
      }
    }
  }
}
