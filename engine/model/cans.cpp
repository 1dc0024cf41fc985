/*
 * Gives the open candidates of g_cube consecutive numbers so that sets of them fit bitsets, then
 * derives the members of each set, their bit lists and what each candidate sees. init_cans drives
 * this and has to run again when the open candidates change, because the bitsets speak in numbers
 * that shift with them; only the assumed candidates are carried over. The later functions compare
 * these bitsets with g_logic_cans and the permutations of the current level. count_cans looks
 * bytes up in g_bitcount, so the bit tables must be filled first.
 */
#include "engine/model/cans.h"

#include <algorithm>
#include <cstring>

#include "engine/gui_api.h"
#include "engine/model/aur_sets.h"
#include "engine/model/bit_tables.h"
#include "engine/model/cover_logic.h"
#include "engine/model/engine_state.h"
#include "engine/model/marks.h"
#include "engine/model/paths.h"
#include "engine/model/perms.h"

int g_can_words = CAN_WORDS;
int g_inode;
int g_placed_count;
// Candidate to its number, NO_CAN when it is not open; g_can_cand is the inverse, with -1 in
// unused entries.
int16_t g_can_index[NCANDS];
int16_t g_can_cand[NCANDS];

CanSet g_set_cans[NSETS];
uint16_t g_set_can_count[NSETS];
CanList g_set_can_lists[NSETS];
uint8_t g_set_done[NSETS];
int g_live_set_count;
int g_no_open_sets;
CanSet g_cand_sight[NCANDS];
uint8_t g_set_result_count[NSETS];

int g_vset_count;
CanSet* g_vset_cans = &g_set_cans[VSET];
SharedWord<uint16_t> g_vset_truths{0};
int g_vset_status;
int g_vset_min_true;
int g_vset_min_false;

CanSet g_assume_true;
CanSet g_assume_false;
// Bit 1: some candidate is assumed false; bit 2: some candidate is assumed true.
int g_assume_flags;
int16_t g_assume_true_list[MAX_CANS];
int g_assume_true_count;
int16_t g_assume_false_list[MAX_CANS];
int g_assume_false_count;

namespace {
const EngineState kState{g_assume_false, g_assume_false_count, g_assume_false_list, g_assume_flags,
                          g_assume_true, g_assume_true_count, g_assume_true_list, g_can_cand,
                          g_can_index, g_can_words, g_cand_sight, g_inode, g_live_set_count,
                          g_no_open_sets, g_placed_count, g_set_can_count, g_set_can_lists,
                          g_set_cans, g_set_done, g_set_result_count, g_vset_cans, g_vset_count,
                          g_vset_min_false, g_vset_min_true, g_vset_status, g_vset_truths};
}  // namespace

// ---- Bitset helpers -------------------------------------------------------------

void can_clear(CanSet& s) {
  // Like the other helpers, this touches only the first g_can_words words, so a set filled under a
  // larger word count can keep old bits above them.
  for (int i = 0; i < g_can_words; i++) s.w[i] = 0;
}

bool can_empty(const CanSet& s) {
  for (int i = 0; i < g_can_words; i++)
    if (s.w[i]) return false;
  return true;
}

bool can_equal(const CanSet& a, const CanSet& b) {
  for (int i = 0; i < g_can_words; i++)
    if (a.w[i] != b.w[i]) return false;
  return true;
}

bool can_meets(const CanSet& a, const CanSet& b) {
  for (int i = 0; i < g_can_words; i++)
    if (a.w[i] & b.w[i]) return true;
  return false;
}

// An empty a is within any b, whereas can_meets is false for an empty set; callers that need
// members must test for that.
bool can_within(const CanSet& a, const CanSet& b) {
  for (int i = 0; i < g_can_words; i++)
    if (a.w[i] & ~b.w[i]) return false;
  return true;
}

namespace {

// The four sets of a candidate: row-digit, column-digit, cell, box-digit.
void cand_sets(int cand, int out[4]) {
  // A candidate is row * 81 + column * 9 + digit, all zero-based. Candidate 400 is row 4, column
  // 8, digit 4, so its first three sets are 40, 157 and 206.
  int r = cand / 81, c = (cand / 9) % 9, d = cand % 9;
  out[0] = r * 9 + d;
  out[1] = 81 + c * 9 + d;
  out[2] = 162 + r * 9 + c;
  out[3] = 243 + box_of(r, c) * 9 + d;
}

void build_can_list(int set) {
  CanList& list = g_set_can_lists[set];
  const CanSet& s = g_set_cans[set];
  int n = 0;
  for (int i = 0; i < g_can_words; i++) {
    uint32_t word = s.w[i];
    // Each pass isolates the lowest set bit and then clears it: word 12 yields 4, then 8. When
    // CANLIST_ROOM is reached the rest is dropped, so list.count can be smaller than the set's
    // candidate count.
    while (word && n < CANLIST_ROOM) {
      uint32_t bit = word & (~word + 1);
      list.word[n] = i;
      list.bit[n] = bit;
      n++;
      word &= word - 1;
    }
  }
  list.count = n;
}

// Translates both bitsets into candidate indexes, in ascending order. The lists therefore do not
// hold the numbers used as bit positions.
void rebuild_assume_lists() {
  g_assume_true_count = 0;
  g_assume_false_count = 0;
  for (int k = 0; k < g_inode && k < MAX_CANS; k++) {
    if (can_has(g_assume_true, k))
      g_assume_true_list[g_assume_true_count++] = g_can_cand[k];
    else if (can_has(g_assume_false, k))
      g_assume_false_list[g_assume_false_count++] = g_can_cand[k];
  }
}

// Walks the permutations of the current level.
template <class F>
void for_each_perm(F&& f) {
  // The head is the end mark and is not visited; a level equal to the head means there are no
  // permutations. The callback returns false to end the walk early.
  for (int i = g_perm_level; i != g_perm_head; i = perm_next(i))
    if (!f(g_perms[i])) return;
}

}  // namespace

// ---- Numbering ------------------------------------------------------------------

int init_cans() {
  static uint8_t remembered[NCANDS];
  bool have_assumed = g_assume_flags != 0;
  if (have_assumed) {
    // The assumptions are saved by candidate index, which survives renumbering. This must happen
    // before number_cans overwrites g_can_cand and g_inode.
    std::memset(remembered, 0, sizeof remembered);
    int limit = std::min(g_inode, MAX_CANS);
    for (int k = 0; k < limit; k++) {
      int cand = g_can_cand[k];
      if (cand < 0) continue;
      if (can_has(g_assume_false, k)) remembered[cand] = 2;
      if (can_has(g_assume_true, k)) remembered[cand] = 4;
    }
  }

  number_cans();

  if (have_assumed) {
    // g_can_words still belongs to the previous numbering here, so all words are cleared instead
    // of calling can_clear.
    for (int i = 0; i < CAN_WORDS; i++) g_assume_true.w[i] = g_assume_false.w[i] = 0;
    for (int cand = 0; cand < NCANDS; cand++) {
      int k = g_can_index[cand];
      // An assumption is dropped when its candidate is no longer open or its new number does not
      // fit the bitset.
      if (!remembered[cand] || k == NO_CAN || k >= MAX_CANS) continue;
      can_add(remembered[cand] == 4 ? g_assume_true : g_assume_false, k);
    }
  }

  // With too many candidates the bitsets cover only the first MAX_CANS, so the lists and sights
  // are not rebuilt and the special set is emptied. The caller can tell from the returned count,
  // which exceeds MAX_CANS.
  if (g_inode > MAX_CANS) {
    log_printf(4, "Edit only for %d cand.\n", g_inode);
    log_printf(4, "Max candidates is %d\n", MAX_CANS);
    g_can_words = CAN_WORDS;
    reset_aurs();
    g_vset_status = 0;
    g_vset_min_false = 0;
    g_vset_min_true = 0;
    g_vset_count = 0;
    std::memset(&g_set_cans[VSET], 0, sizeof(CanSet));
    g_set_done[VSET] = 1;
    g_set_info[VSET].open_count = 0;
    return g_inode;
  }

  // Rounded up: 45 candidates need 2 words, none need 0. This comes before the builders because
  // their bitset loops run to this width.
  g_can_words = (g_inode + 31) / 32;
  // make_vset goes first, since make_set_lists counts and lists the special set along with the
  // others.
  make_vset();
  make_set_lists();
  make_all_cans();
  return g_inode;
}

namespace {
// The whole byte must match: a value byte with any further bit set is not counted as a value and
// is then tested for the open bit.
bool counted_value(uint8_t b) { return b == CUBE_VALUE; }
bool counted_open(uint8_t b) { return (b & CUBE_OPEN) != 0; }
}  // namespace

// Applies the same value and open tests as number_cans, but to the caller's cube and without
// changing the numbering.
void count_values_and_cans(const uint8_t* cube, int* values, int* cans) {
  int v = 0, c = 0;
  for (int cand = 0; cand < NCANDS; cand++) {
    if (counted_value(cube[cand]))
      v++;
    else if (counted_open(cube[cand]))
      c++;
  }
  *values = v;
  *cans = c;
}

int number_cans() {
  for (int i = 0; i < NCANDS; i++) {
    g_can_index[i] = NO_CAN;
    g_can_cand[i] = -1;
  }
  std::memset(g_set_can_count, 0, sizeof g_set_can_count);
  std::memset(g_set_cans, 0, sizeof g_set_cans);
  g_placed_count = 0;
  g_inode = 0;
  for (int cand = 0; cand < NCANDS; cand++) {
    uint8_t b = g_cube[cand];
    if (counted_value(b)) {
      g_placed_count++;
      continue;
    }
    if (!counted_open(b)) continue;
    // Numbers follow candidate order, so they ascend by row, then column, then digit.
    int k = g_inode++;
    g_can_index[cand] = static_cast<int16_t>(k);
    g_can_cand[k] = static_cast<int16_t>(cand);
    int sets[4];
    cand_sets(cand, sets);
    for (int s : sets) {
      g_set_can_count[s]++;
      // Counting goes on past the limit while the bitsets stop, so g_inode and g_set_can_count
      // stay complete even when the bits do not.
      if (k < MAX_CANS) can_add(g_set_cans[s], k);
    }
  }
  return g_inode;
}

void clear_vset() {
  g_vset_min_false = 0;
  g_vset_status = 0;
  g_vset_count = 0;
  g_vset_min_true = 0;
  std::memset(&g_set_cans[VSET], 0, sizeof(CanSet));
  g_set_info[VSET].open_count = 0;
  g_set_done[VSET] = 1;
}

void make_vset() {
  clear_vset();
  g_vset_cans = &g_set_cans[VSET];
  SetInfo& info = g_set_info[VSET];
  int n = 0, listed = 0;
  for (int cand = 0; cand < NCANDS; cand++) {
    int k = g_can_index[cand];
    if (k == NO_CAN || k >= MAX_CANS || !(g_cube[cand] & CUBE_VSET)) continue;
    // The set info keeps just the first nine, while the bitset and g_vset_count take them all:
    // with 12 marked candidates open_count is 9 and g_vset_count is 12.
    if (listed < 9) {
      info.open_recs[listed] = &g_cand_info[cand];
      info.open_cands[listed] = static_cast<int16_t>(cand);
      listed++;
    }
    can_add(g_set_cans[VSET], k);
    n++;
  }
  // The unique-rectangle nodes, in candidate order.
  int16_t nodes[MAX_AUR_NODES];
  int node_count = 0;
  for (int cand = 0; cand < NCANDS && node_count < MAX_AUR_NODES; cand++)
    if (g_cube[cand] & CUBE_UR_NODE) nodes[node_count++] = static_cast<int16_t>(cand);
  make_aur_sets(nodes, node_count);
  g_vset_count = n;
  g_set_can_count[VSET] = static_cast<uint16_t>(n);
  info.open_count = static_cast<int16_t>(listed);
  // clear_vset marked the set done, so only a set with members is reopened.
  if (n > 0) g_set_done[VSET] = 0;
  build_can_list(VSET);
}

void make_set_lists() {
  int live = 0, total = 0;
  for (int s = 0; s < NSETS; s++) {
    int n = count_cans(g_set_cans[s]);
    g_set_can_count[s] = static_cast<uint16_t>(n);
    if (n == 0) {
      g_set_done[s] = 1;
      g_set_can_lists[s].count = 0;
      continue;
    }
    live++;
    // A candidate is added once for each set that holds it; that is harmless because total is only
    // compared with zero.
    if (s < NCSETS) total += n;
    build_can_list(s);
  }
  g_live_set_count = live;
  g_no_open_sets = total == 0 ? 1 : 0;
}

void make_all_cans() {
  int open = 0;
  for (int cand = 0; cand < NCANDS; cand++) {
    CanSet& out = g_cand_sight[cand];
    if (g_cube[cand] & CUBE_OPEN) open++;
    int k = g_can_index[cand];
    if (k == NO_CAN || k >= MAX_CANS) {
      can_clear(out);
      continue;
    }
    int sets[4];
    cand_sets(cand, sets);
    // Two candidates see each other when they share at least one set, hence the union of the four.
    for (int i = 0; i < g_can_words; i++)
      out.w[i] = g_set_cans[sets[0]].w[i] | g_set_cans[sets[1]].w[i] |
                 g_set_cans[sets[2]].w[i] | g_set_cans[sets[3]].w[i];
    // The candidate is in each of its own sets, so the union contains it until it is removed here.
    can_del(out, k);
  }
  // The open bits must agree with the numbering. A difference is only logged; the sights stay as
  // built.
  if (open != g_inode) log_text("make_all_cans:g_inode\n", 4);
}

// ---- Open candidates of any set -----------------------------------------------------

int set_open_count(int set) {
  if (set == VSET) return g_vset_count;  // make_vset counts its bitset
  if (set == VSET2) return count_cans(g_set_cans[VSET2]);
  if (set < 0 || set >= NCSETS) return 0;
  return g_set_info[set].open_count;
}

// out needs room for every candidate the walk yields, as no size is passed.
int set_open_cands(int set, int16_t* out) {
  int n = 0;
  for_each_open_cand(set, [&](int cand) { out[n++] = static_cast<int16_t>(cand); });
  return n;
}

int count_cans(const CanSet& s) {
  // Only bits that stand for a numbered candidate are counted. For 45 candidates, five whole bytes
  // are looked up and the sixth is masked with 0x1f for the last five.
  int bits = std::min(g_inode, MAX_CANS);
  int full = bits >> 3;
  int n = 0;
  for (int b = 0; b < full; b++) n += g_bitcount[(s.w[b >> 2] >> ((b & 3) * 8)) & 0xff];
  int rest = bits & 7;
  if (rest) {
    uint32_t byte = (s.w[full >> 2] >> ((full & 3) * 8)) & 0xff;
    n += g_bitcount[byte & ((1u << rest) - 1)];
  }
  return n;
}

int next_can_bit(const CanSet& s, int from) {
  if (from < 0) from = 0;
  int i = from >> 5;
  if (i >= g_can_words) return -1;
  // Drops the bits below from: 37 starts in word 1 with its bits 0 to 4 masked off. A negative
  // from starts at 0, and -1 means no further bit.
  uint32_t word = s.w[i] & (~0u << (from & 31));
  for (;;) {
    // __builtin_ctz is undefined for 0, so the word is tested first.
    if (word) return (i << 5) + __builtin_ctz(word);
    if (++i >= g_can_words) return -1;
    word = s.w[i];
  }
}

// Narrower than g_cand_sight: only sets with role bit 8 contribute, and the candidate itself stays
// in the result. can_link_sight takes it out.
void cand_link_sight(CanSet& out, int cand) {
  can_clear(out);
  if (cand < 0 || cand >= NCANDS) return;
  int sets[4];
  cand_sets(cand, sets);
  for (int s : sets) {
    if (!(g_set_roles[s] & 8)) continue;
    for (int i = 0; i < g_can_words; i++) out.w[i] |= g_set_cans[s].w[i];
  }
}

void can_link_sight(CanSet& out, int can) {
  if (can < 0 || can >= g_inode || can >= MAX_CANS) {
    can_clear(out);
    return;
  }
  cand_link_sight(out, g_can_cand[can]);
  can_del(out, can);
}

int set_status_bits(const int16_t* sets, int count) {
  int held_everywhere = 0;
  for (int e = 0; e < count; e++) {
    // The low nine bits of an entry are the set number; higher bits are ignored.
    int s = sets[e] & 0x1ff;
    if (s >= NSETS) continue;
    const CanSet& cans = g_set_cans[s];
    CanSet inside;
    for (int i = 0; i < g_can_words; i++) inside.w[i] = cans.w[i] & g_logic_cans.w[i];
    int n = count_cans(inside);
    g_set_result_count[s] = static_cast<uint8_t>(n);
    if (n == 1) g_set_flags[s] |= 0x1000;
    // The set's open candidates all lie inside the logic when the two counts agree.
    if (n == set_open_count(s)) g_set_flags[s] |= 0x2000;
    if (g_set_flags[s] & 0x8000) {
      // Stays true when the level has no permutations, so the set then counts as held everywhere.
      bool every = true;
      for_each_perm([&](const CanSet& p) {
        if (!can_meets(cans, p)) every = false;
        return every;
      });
      if (every) {
        g_set_flags[s] |= 0x4000;
        held_everywhere++;
      }
    }
  }
  return held_everywhere;
}

// Bit 1 of the result means every permutation holds at least one candidate of the set, bit 4 that
// every permutation leaves at least one out. The globals are reset first, so a refused set reads
// as 0.
int vset_status(int set) {
  g_vset_status = 0;
  g_vset_min_true = 0;
  g_vset_min_false = 0;
  if (set < 0 || set >= NSETS) return 0;
  const CanSet& cans = g_set_cans[set];
  if (!(g_vset_truths & 15) || !g_vset_count || !(g_logic_mode & MODE_APPLY_VS) ||
      can_empty(cans) || g_perm_level == g_perm_head || !can_within(cans, g_logic_cans))
    return 0;
  int status = 5;
  int min_true = NCANDS, min_false = NCANDS;
  for_each_perm([&](const CanSet& p) {
    CanSet in, out;
    for (int i = 0; i < g_can_words; i++) {
      in.w[i] = cans.w[i] & p.w[i];
      out.w[i] = cans.w[i] & ~p.w[i];
    }
    int t = count_cans(in), f = count_cans(out);
    if (t == 0) status &= ~1;
    if (f == 0) status &= ~4;
    min_true = std::min(min_true, t);
    min_false = std::min(min_false, f);
    return true;
  });
  g_vset_status = status;
  // For three candidates, of which one permutation holds one and another all three, the status is
  // 1, the least true count 1 and the least false count 0.
  g_vset_min_true = (status & 1) ? min_true : 0;
  g_vset_min_false = (status & 4) ? min_false : 0;
  return status;
}

// Uses the status bits of vset_status for the marked candidates inside the logic, which are
// returned in out. Without permutations the result is 5; with some and no such candidate it is 0.
int test_marked_cands(CanSet& out) {
  can_clear(out);
  for (int cand = 0; cand < NCANDS; cand++) {
    int k = g_can_index[cand];
    if (!g_marked_cands[cand] || k == NO_CAN || k >= MAX_CANS) continue;
    if (can_has(g_logic_cans, k)) can_add(out, k);
  }
  if (g_perm_level == g_perm_head) return 5;
  int status = 5;
  for_each_perm([&](const CanSet& p) {
    if (!can_meets(out, p)) status &= ~1;
    if (can_within(out, p)) status &= ~4;
    return status != 0;
  });
  return status;
}

void set_assume(int cand, int how) {
  if (cand < 0 || cand >= NCANDS) return;
  int k = g_can_index[cand];
  if (k == NO_CAN || k >= MAX_CANS || k >= g_inode) return;
  // 8 steps through the states: none, false, true, none. It has to be tested before the general
  // positive case, which would simply assume the candidate true.
  if (how == 8) {
    if (can_has(g_assume_true, k)) {
      can_del(g_assume_true, k);
      can_del(g_assume_false, k);
    } else if (can_has(g_assume_false, k)) {
      can_add(g_assume_true, k);
      can_del(g_assume_false, k);
    } else {
      can_add(g_assume_false, k);
    }
  } else if (how > 0) {
    can_add(g_assume_true, k);
    can_del(g_assume_false, k);
  } else if (how < 0) {
    can_add(g_assume_false, k);
    can_del(g_assume_true, k);
  } else {
    can_del(g_assume_true, k);
    can_del(g_assume_false, k);
  }
  // Keeps the two sets disjoint, with true taking precedence.
  for (int i = 0; i < g_can_words; i++) g_assume_false.w[i] &= ~g_assume_true.w[i];
  // init_cans carries assumptions over only when these flags are non-zero, so they must follow
  // each change of the sets.
  g_assume_flags = (can_empty(g_assume_false) ? 0 : 1) | (can_empty(g_assume_true) ? 0 : 2);
  rebuild_assume_lists();
}

void clear_assume_sets() {
  // Clears the full width, whatever g_can_words currently is.
  std::memset(&g_assume_true, 0, sizeof g_assume_true);
  std::memset(&g_assume_false, 0, sizeof g_assume_false);
  g_assume_true_count = 0;
  g_assume_false_count = 0;
  g_assume_flags = 0;
}
