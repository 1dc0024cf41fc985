// Rank 2 logic, and the band tests of the truth candidates that the rank 0
// and rank 1 tests share.
#include <cstdio>

#include "engine/gui_api.h"
#include "engine/logic/als_classes.h"
#include "engine/logic/classifier.h"
#include "engine/logic/fish.h"
#include "engine/logic/rank_classes.h"
#include "engine/model/cover_logic.h"
#include "engine/model/grid.h"
#include "engine/model/results.h"

namespace {

constexpr int ONESHOOT_MAX_TRUTHS = 64;
constexpr int SLOT_NO_BOX = 15;      // slot of the sets without a box
constexpr uint8_t SLOT_EMPTY = 0xff;
constexpr uint8_t SLOT_MIXED = 0xfe;
constexpr uint8_t NO_ROW = 15;       // the row of a set without one

void trace(const char* step) {
  if (g_gstats.class_trace) log_printf(1, "%s\n", step);
}

void set_flag(uint32_t bit) { g_class_flags |= static_cast<int>(bit); }

// Three or fewer lines of a 9-bit mask, all in one group of three.
bool in_one_group(unsigned mask) {
  // Rows 3 to 5, 0x38, pass; rows 2 and 3, 0x0c, do not, because they lie in different bands. An
  // empty mask fails.
  return mask != 0 && ((mask & ~0x7u) == 0 || (mask & ~0x38u) == 0 || (mask & ~0x1c0u) == 0);
}

// The one-box check along the band (rows) or stack (columns).
bool one_mixed_box(bool by_column) {
  const ClassStats& g = g_gstats;
  if (g.nbase >= ONESHOOT_MAX_TRUTHS) return false;
  // Each slot holds the one line seen in that box, or the mixed mark once a second line shows up.
  // Indexes 0 to 8 are boxes; 15 collects the sets without a box, which the final scan passes
  // over.
  uint8_t slot[16];
  for (uint8_t& v : slot) v = SLOT_EMPTY;
  int mixed = 0;
  for (int i = 0; i < g.nbase; i++) {
    const int s = g.base_list[i];
    if (s < 0 || s >= NSETS) continue;
    const SetInfo& info = g_set_info[s];
    const int k = info.box == 0xff ? SLOT_NO_BOX : info.box;
    uint8_t value;
    if (by_column)
      value = info.col == 0xff ? SLOT_EMPTY : info.col;
    else
      value = info.row == 0xff ? NO_ROW : info.row;
    if (slot[k] == SLOT_EMPTY) {
      slot[k] = value;
    } else if (slot[k] != SLOT_MIXED && slot[k] != value) {
      // Marking the slot keeps a third line in the same box from being counted again.
      slot[k] = SLOT_MIXED;
      mixed++;
    }
  }
  if (mixed != 1) return false;
  int line = -1;
  for (int k = 0; k < 9; k++) {
    const uint8_t v = slot[k];
    if (v == SLOT_EMPTY || v == SLOT_MIXED || v == NO_ROW) continue;
    if (line < 0)
      line = v;
    else if (line != v)
      return false;
  }
  return true;
}

const char* const kKrakenEnds[2] = {"R2 Kraken End Chain, 3 Way", "R2 Kraken End Chain, reduced"};

// The kraken end chains; 1 when named.
int kraken_end_chain() {
  const ClassStats& g = g_gstats;
  // A result of 0 leaves the name alone, so the callers go on to their own names.
  if (!check_kraken()) return 0;
  if (g.elim_max_links == 3) {
    name_logic(kKrakenEnds[0]);
    return 1;
  }
  if (g.elim_max_links == 2 && g.elim_min_links < 3 && g.max_extra_cover > 0) {
    name_logic(kKrakenEnds[1]);
    return 1;
  }
  return 0;
}

// Rank 2 logic of cells, read through covers by ALS of cells.
void rank2_als() {
  ClassStats& g = g_gstats;
  trace("class_rank2_als");
  find_als_covers(0x7);
  if (!(g.class_done & DONE_ALS_COVERS) || g_cover_count == 0) {
    name_logic("Rank 2 ALS Structure");
    return;
  }
  const int best = best_als_cover();
  if (best < 0 || g.cover_form == 0) {
    name_logic("R2 A*LS Logic");
    set_flag(CLASS_USES_ALS);
    return;
  }
  g.als_cover_index = static_cast<int16_t>(best);
  // Forms 1 to 3 keep the index but get the plain structure name and no ALS flag.
  if (g.cover_form < 4) {
    name_logic("Rank 2 ALS Structure");
    return;
  }
  bool dual = false;
  switch (g.cover_form) {
    case 4: name_logic("Single ALS (!)"); break;
    case 5: name_logic("R2 ALS-XZ Rule"); break;
    case 7: name_logic("R2 Chain with ALS"); break;
    case 12:
      if (g.cover_nals == 2)
        name_logic("R2 ALS-XZ Rule");
      else if (g.cover_nals == 3)
        name_logic("R2 ALS-XY Chain");
      else
        std::snprintf(g_class_name, sizeof g_class_name, "R2 %d ALS Logic", g.cover_nals);
      break;
    case 13: name_logic("R2 ALS + Cell"); break;
    default:  // 15: several ALS and several plain sets
      name_logic("R2 ALS + XY Chain");
      dual = true;
      break;
  }
  rule_reduced_r2();
  if (dual) rule_dual_ends();
  set_flag(CLASS_USES_ALS);
}

}  // namespace

void rule_dual_ends() {
  const ClassStats& g = g_gstats;
  // Rank 1 with three truths needs six links, at least two eliminations and nsat at 0. The text is
  // appended, so a name has to be in place first.
  if (g.rank + g.nbase + 2 == g.nlink && g_elim_count >= 2 && g.nsat == 0) append_name(", dual-ends");
}

int band_bits() {
  ClassStats& g = g_gstats;
  // The done bit caches the result: until it is cleared, later calls return shoot_bits without
  // reading the masks again.
  if (g.class_done & DONE_BANDS) return g.shoot_bits;
  g.class_done |= DONE_BANDS;
  trace("getshoots");
  g.shoot_bits = 0;
  if (g.nrows <= 3 && in_one_group(g.row_mask & 0x1ffu)) g.shoot_bits |= 0x1;
  if (g.ncols <= 3 && in_one_group(g.col_mask & 0x1ffu)) g.shoot_bits |= 0x2;
  return g.shoot_bits;
}

int oneshoot() {
  ClassStats& g = g_gstats;
  if (g.class_done & DONE_ONESHOOT) return g.shoot_result;
  g.class_done |= DONE_ONESHOOT;
  trace("oneshoot");
  band_bits();
  g.shoot_result = 0;
  // Rows in one band and columns in one stack at once, or neither, give 0. one_mixed_box needs a
  // single direction, and 2 selects columns; a result of 1 means one direction without the
  // mixed-box pattern.
  if (g.shoot_bits == 0 || g.shoot_bits == 3) return 0;
  trace("check_sdq");
  g.shoot_result = one_mixed_box(g.shoot_bits == 2) ? 2 : 1;
  return g.shoot_result;
}

int class_rank2() {
  const ClassStats& g = g_gstats;
  trace("class_rank2");
  if (g.rank != 2) return 0;
  const int u1 = g.hist_u[1], u2 = g.hist_u[2], u3 = g.hist_u[3], u4 = g.hist_u[4];
  const bool reducible = g.elim_min_links < 3 && g.max_extra_cover > 0;

  // Every truth reaches two others (or an elimination).
  if (u2 == g.nbase) {
    trace("class_r2_kraken");
    if (kraken_end_chain()) return 1;
    if (g.elim_max_links == 3) {
      name_logic("R2 Chain, 3-Way Overlap A");
    } else {
      name_logic("Rank 2 Logic");
      rule_reduced_r2();
      set_flag(CLASS_RANK_GENERIC);
    }
    return 1;
  }
  // Cells that all reach two others were named above and do not get to rank2_als.
  if (g.truth_type_count[2] == g.nbase) {
    rank2_als();
    return 1;
  }
  if (class_kraken_set()) return 1;
  trace("class_r2vector");

  const uint32_t m26 = g.mv_word & 0x3ffffffu;
  // Each pattern belongs to one side of reducible; a match on the other side falls through to the
  // counts below.
  if (reducible) {
    if (m26 == 0x14902e0u) {
      name_logic("R2 Branched Chain, reduced");
      rule_dual_ends();
      return 1;
    }
  } else if (m26 == 0x16d0090u) {
    name_logic("R2 Chain, 3-Way Overlap");
    rule_dual_ends();
    return 1;
  }

  trace("class_r2chain_1b");
  if (u2 == g.nbase - 1 && u3 == 1) {
    if (g.elim_max_links == 3) {
      name_logic("R2 Chain, 3-Way Overlap");
    } else {
      name_logic("R2 Branched Chain");
      set_flag(CLASS_BRANCHED);
    }
    return 1;
  }
  trace("class_r2chain_2b");
  // For six truths: four reach two and two reach three, or five reach two and one reaches four.
  if (u1 == 0 && ((u2 == g.nbase - 2 && u3 == 2) || (u2 == g.nbase - 1 && u3 == 0 && u4 == 1))) {
    name_logic("R2 Branched Loop");
    rule_reduced_r2();
    set_flag(CLASS_BRANCHED);
    return 1;
  }
  trace("class_r2chain_nb");
  // A truth reaching four weighs two, so u3 = 1 with u4 = 1 makes 3 and skips this block for the
  // names below.
  if (u3 < 3 && u3 + 2 * u4 < 3) {
    trace("class_r2_kraken");
    if (kraken_end_chain()) return 1;
    name_logic("Rank 2 Logic");
    rule_reduced_r2();
    return 1;
  }
  // The last branch has no condition, so whatever gets this far leaves with a name.
  if (g.elim_max_links == 3) {
    name_logic("R2 Chain, 3-Way Overlap C");
  } else if (g.elim_max_links == 2 && reducible) {
    name_logic("R2 Branched Chain, Reduced");
    set_flag(CLASS_BRANCHED);
  } else {
    name_logic("R2 Branched Chain");
    rule_reduced_r2();
    set_flag(CLASS_BRANCHED);
  }
  return 1;
}
