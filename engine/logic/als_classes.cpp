#include "engine/logic/als_classes.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "engine/gui_api.h"
#include "engine/logic/classifier.h"
#include "engine/logic/fish.h"
#include "engine/model/als.h"
#include "engine/model/cover_logic.h"
#include "engine/model/results.h"

const char* const g_subset_names[7] = {"Pair", "Triple", "Quad", "Penta Set", "Hexa Set", "Chain", "Logic"};

namespace {

constexpr int ALS_FAMILY_MASK = 0x7;     // families 0-2: cells
constexpr int AHS_FAMILY_MASK = 0x38;    // families 3-5: digit sets
constexpr int DEATH_BLOSSOM_LOOK = 10;   // ALS of a cover that the petal test looks at

void trace(const char* step) {
  if (g_gstats.class_trace) log_printf(1, "%s\n", step);
}

// The word of chains and bigger logic: "Chain" up to 6 truths, else "Logic".
const char* chain_word() { return g_subset_names[g_gstats.nbase <= 6 ? 5 : 6]; }

// The covers in g_cover_starts are this classification's: the rank's
// minimal-cover count shares g_cover_count but stores no cover.
bool covers_stored() { return (g_gstats.class_done & DONE_ALS_COVERS) && g_cover_count > 0; }

bool is_entry(int16_t v) { return (v & COVER_ALS_FLAG) != 0; }
int entry_of(int16_t v) { return v & COVER_INDEX_MASK; }

// The size bit of a plain set of n open candidates in the 16-bit size word; a
// set of 15 candidates or more (a virtual set) takes the top bit.
uint16_t size_bit(int n) { return n >= 15 ? 0x8000 : static_cast<uint16_t>(1u << n); }

struct CoverShape {
  int form = 0, families = 0, nals = 0, nsets = 0;
  uint16_t sizes = 0;
  int first_entry = -1;
};

CoverShape shape_of(int cover) {
  const ClassStats& g = g_gstats;
  CoverShape out;
  const int16_t* items = g_cover_starts[cover];
  for (int i = 0; i < g_cover_lens[cover]; i++) {
    const int16_t v = items[i];
    if (is_entry(v)) {
      const int a = entry_of(v);
      out.form |= out.nals ? 0x8 : 0x4;
      out.nals++;
      if (out.first_entry < 0) out.first_entry = a;
      if (a < g_als_count) out.families |= 1 << g_als_heads[a].family;
    } else {
      out.form |= out.nsets ? 0x2 : 0x1;
      out.nsets++;
      if (v >= 0 && v < NSETS && !(g.set_role[v] & CROLE_INTERNAL)) out.sizes |= size_bit(set_open_count(v));
    }
  }
  return out;
}

// A single entry of cells of two candidates each (an ALS of bivalue cells).
bool bivalue_single(const CoverShape& s) {
  if (s.nals != 1 || s.nsets != 0 || s.first_entry < 0 || s.first_entry >= g_als_count) return false;
  const AlsHead& h = g_als_heads[s.first_entry];
  return h.cand_count == 2 * h.member_count;
}

void set_family_flags() {
  const int families = g_gstats.cover_families;
  if (families & ALS_FAMILY_MASK) g_class_flags |= CLASS_USES_ALS;
  if (families & AHS_FAMILY_MASK) g_class_flags |= CLASS_USES_AHS;
}

void name_format(const char* fmt, const char* word) { std::snprintf(g_class_name, sizeof g_class_name, fmt, word); }

// Death Blossom: a cover of one real plain set S (the stem) and two or more
// ALS, as many as S has candidates, no candidate of S of an eliminated
// digit, and every ALS meeting a selected link through a candidate of S.
bool death_blossom(int cover) {
  const ClassStats& g = g_gstats;
  const int16_t* items = g_cover_starts[cover];
  int stem = -1, plain = 0, nals = 0;
  int petals[DEATH_BLOSSOM_LOOK];
  int looked = 0;
  for (int i = 0; i < g_cover_lens[cover]; i++) {
    const int16_t v = items[i];
    if (is_entry(v)) {
      nals++;
      if (looked < DEATH_BLOSSOM_LOOK) petals[looked++] = entry_of(v);
    } else {
      plain++;
      stem = v;
    }
  }
  if (plain != 1 || stem < 0 || stem >= NCSETS || nals < 2) return false;
  if (set_open_count(stem) != nals) return false;
  bool eliminated_digit = false;
  for_each_open_cand(stem, [&](int c) { eliminated_digit = eliminated_digit || ((g.elim_digit_mask >> (c % 9)) & 1); });
  if (eliminated_digit) return false;
  for (int k = 0; k < looked; k++) {
    const int a = petals[k];
    if (a >= g_als_count) return false;
    bool meets = false;
    for_each_open_cand(stem, [&](int c) {
      for (int16_t s : g_cand_info[c].sets)
        if ((g.set_role[s] & CROLE_LINK) && can_meets(g_set_cans[s], g_als_cans[a])) meets = true;
    });
    if (!meets) return false;
  }
  return true;
}

}  // namespace

int find_als_covers(int family_mask) {
  ClassStats& g = g_gstats;
  trace("find_als_covers");
  if ((g.class_done & DONE_ALS_COVERS) && family_mask == g.als_mask_used) return 1;
  g.class_done |= DONE_ALS_COVERS;
  // New covers: the best one of the last search chose among others.
  g.class_done &= ~DONE_BEST_COVER;
  g.als_mask_used = family_mask;
  int mask = family_mask;
  if (mask == 0) {
    // Families of the truth types that hold more than one truth of two or
    // more candidates.
    auto several = [&](int type) { return g.truth_type_count[type] - g.truth_size_hist_type[type][1] > 1; };
    if (several(2)) mask |= ALS_FAMILY_MASK;
    if (several(0)) mask |= 0x8;
    if (several(1)) mask |= 0x10;
    if (several(3)) mask |= 0x20;
  }
  g_cover_count = 0;
  if (mask == 0 || g_als_count == 0) return 0;

  int16_t entries[ALS_OFFER_LIMIT];
  int nentries = 0;
  CanSet common = g.truth_cans;
  for (int f = 0; f < ALS_FAMILIES; f++) {
    if (!((mask >> f) & 1)) continue;
    for (int h = 0; h < 9; h++) {
      const AlsHouse& house = g_als_house_index[f * 9 + h];
      for (int i = 0; i < house.count; i++) {
        const int e = house.first + i;
        if (e < 0 || e >= g_als_count || !can_within(g_als_cans[e], g.truth_cans)) continue;
        entries[nentries++] = static_cast<int16_t>(e);
        for (int w = 0; w < g_can_words; w++) common.w[w] &= g_als_cans[e].w[w];
        if (nentries == ALS_OFFER_LIMIT) return 0;
      }
    }
  }
  if (nentries == 0) return 1;  // a cover needs an entry: none can be stored

  int16_t truths[ALS_OFFER_LIMIT];
  int ntruths = 0;
  for (int i = 0; i < g.nbase; i++) {
    const int s = g.base_list[i];
    if (s < 0 || s >= NSETS || can_meets(g_set_cans[s], common)) continue;
    truths[ntruths++] = static_cast<int16_t>(s);
    if (ntruths == ALS_OFFER_LIMIT) return 0;
  }
  find_exact_covers(g.truth_cans, truths, ntruths, entries, nentries);
  return 1;
}

int best_als_cover() {
  ClassStats& g = g_gstats;
  trace("best_als_cover");
  if (g.class_done & DONE_BEST_COVER) return g.best_cover;
  g.class_done |= DONE_BEST_COVER;
  // Without a chosen cover no description stands: nothing of an earlier
  // cover stays for a later test to read.
  g.best_cover = -1;
  g.cover_form = 0;
  g.cover_families = 0;
  g.cover_nals = 0;
  g.cover_nsets = 0;
  g.cover_sizes = 0;
  if (!(g.class_done & DONE_ALS_COVERS)) return -1;
  int best_cost = INT_MAX;
  for (int i = 0; i < g_cover_count; i++) {
    const CoverShape s = shape_of(i);
    if (s.form <= 3 || bivalue_single(s)) continue;
    const int cost = 2 * (s.nals + s.nsets);
    if (cost >= best_cost) continue;
    best_cost = cost;
    g.best_cover = static_cast<int16_t>(i);
    g.cover_form = static_cast<uint8_t>(s.form);
    g.cover_families = static_cast<uint8_t>(s.families);
    g.cover_nals = static_cast<uint8_t>(std::min(s.nals, 255));
    g.cover_nsets = static_cast<uint8_t>(std::min(s.nsets, 255));
    g.cover_sizes = s.sizes;
  }
  return g.best_cover;
}

int class_rank1_als_rcnb() {
  ClassStats& g = g_gstats;
  trace("class_rank1_als_rcnb");
  if (!covers_stored()) return 0;
  g.als_cover_index = static_cast<int16_t>(best_als_cover());
  if (g.als_cover_index == -1) return 0;
  const int als = g.cover_families & ALS_FAMILY_MASK;
  const int ahs = g.cover_families & AHS_FAMILY_MASK;
  if (g.cover_nals == 1)
    name_format(ahs ? "One AHS %s" : "One ALS %s", chain_word());
  else
    name_format(als && ahs ? "ALS/AHS %s" : ahs ? "AHS %s" : "ALS %s", chain_word());
  append_grouped_unless(g.nbase);
  rule_reduced_r1();
  set_family_flags();
  return 1;
}

int class_rank1_als_nn() {
  ClassStats& g = g_gstats;
  trace("class_rank1_als_nn");
  find_als_covers(ALS_FAMILY_MASK);
  if (!covers_stored()) return 0;
  g.als_cover_index = static_cast<int16_t>(best_als_cover());
  if (g.als_cover_index == -1 || g.cover_form < 4) return 0;

  if (g.nbase > 4 && !(g_elim_count == 1 && g.max_extra_cover > 0)) {
    trace("death_blossom");
    for (int i = 0; i < g_cover_count; i++) {
      if (!death_blossom(i)) continue;
      name_logic("Death Blossom");
      g.als_cover_index = static_cast<int16_t>(i);
      rule_reduced_r1();
      set_family_flags();
      return 1;
    }
  }

  switch (g.cover_form) {
    case 4:
      name_logic("Single ALS (!)");
      break;
    case 5:
      name_logic("ALS-XZ Rule");
      break;
    case 7:
      name_format("ALS %s", chain_word());
      break;
    case 12:
      if (g.cover_nals == 2)
        name_logic("ALS-XZ Rule");
      else if (g.cover_nals == 3)
        name_logic("ALS-XY Wing");
      else
        std::snprintf(g_class_name, sizeof g_class_name, "%d ALS-XY %s", g.cover_nals, chain_word());
      break;
    case 13:
      name_format("ALS-XY %s + Cell", chain_word());
      break;
    default:  // 15: several ALS and several plain sets
      name_format("ALS-XY %s + Cells", chain_word());
      break;
  }
  rule_reduced_r1();
  set_family_flags();
  return 1;
}

void format_als(char* out, int entry) {
  out[0] = 0;
  if (entry < 0 || entry >= g_als_count) return;
  auto digits = [](uint16_t mask, char* text) {
    int n = 0;
    for (int k = 0; k < 9; k++)
      if ((mask >> k) & 1) text[n++] = static_cast<char>('1' + k);
    text[n] = 0;
  };
  char span[10], members[10];
  digits(g_als_span_masks[entry], span);
  digits(g_als_member_masks[entry], members);
  const int h = g_als_heads[entry].house + 1;
  switch (g_als_heads[entry].family) {
    case ALS_ROW: std::snprintf(out, ALS_TEXT_SIZE, "als:(%s)r%dc%s\n", span, h, members); break;
    case ALS_COLUMN: std::snprintf(out, ALS_TEXT_SIZE, "als:(%s)r%sc%d\n", span, members, h); break;
    case ALS_BOX: std::snprintf(out, ALS_TEXT_SIZE, "als:(%s)b%da%s\n", span, h, members); break;
    case AHS_ROW: std::snprintf(out, ALS_TEXT_SIZE, "ahs:(%s)r%dc%s\n", members, h, span); break;
    case AHS_COLUMN: std::snprintf(out, ALS_TEXT_SIZE, "ahs:(%s)r%sc%d\n", members, span, h); break;
    case AHS_BOX: std::snprintf(out, ALS_TEXT_SIZE, "ahs:(%s)b%da%s\n", members, h, span); break;
    default: break;
  }
}
