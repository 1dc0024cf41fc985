/*
 * Names a logic by gathering statistics, working out its rank and running class tests in a fixed
 * order. classify_logic resets what one classification may leave to the next, settles the trivial
 * outcomes, then lets get_gstats rebuild g_gstats, which the rank, the packed metric and the class
 * tests read. get_gstats can name or reject the logic itself, and its verdict decides whether the
 * rank step is reached. Once the solving roles in g_set_roles have been saved, each way out of the
 * dispatcher has to put them back. The outcome goes into the path record, and in display mode a
 * chosen ALS cover is also highlighted.
 */
#include "engine/logic/classifier.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/gui_api.h"
#include "engine/logic/fish.h"
#include "engine/logic/rank_classes.h"
#include "engine/logic/singles.h"
#include "engine/model/als.h"
#include "engine/model/bit_tables.h"
#include "engine/model/cover_groups.h"
#include "engine/model/cover_logic.h"
#include "engine/model/defs.h"
#include "engine/model/engine_state.h"
#include "engine/model/results.h"
#include "engine/model/search_state.h"

ClassStats g_gstats;
int g_class_flags;
uint8_t g_als_cell_marks[81];
uint8_t g_als_set_marks[NSETS];
int g_classify_off;
int g_class_gen = CLASS_STAMP_START;
// Indexed by candidate while truths and links are counted, then by set number while the reach of
// each truth is counted. Raising g_class_gen makes old stamps stale without clearing the array.
int g_class_stamp[NCANDS];

namespace {

// Set by the current classification: the statistics were gathered, and the
// truth solving's roles were saved (and must be put back at every exit).
bool g_stats_taken;
bool g_roles_taken;

const EngineState kState{g_roles_taken, g_stats_taken, g_als_cell_marks, g_als_set_marks,
                          g_class_flags, g_class_gen, g_class_stamp, g_classify_off, g_gstats};

constexpr int CELL_SET_FIRST = 162;
constexpr int BOX_SET_FIRST = 243;

bool is_cell_set(int s) { return s >= CELL_SET_FIRST && s < BOX_SET_FIRST; }

// Both arrays go together, since mark_cover_als adds to what is there and would mix the marks of
// two logics.
void clear_highlights() {
  std::memset(g_als_cell_marks, 0, sizeof g_als_cell_marks);
  std::memset(g_als_set_marks, 0, sizeof g_als_set_marks);
}

// Does nothing until get_gstats has made its copy, so an exit before that point cannot overwrite
// the live roles with zeros or with the copy of another logic.
void put_roles_back() {
  if (g_roles_taken) std::memcpy(g_set_roles, g_gstats.saved_roles, sizeof g_set_roles);
}

// Numbers of MAX_CANS and above become -1, so callers test k >= 0 before they touch a CanSet.
int can_of(int cand) {
  int k = g_can_index[cand];
  return k < MAX_CANS ? k : -1;
}

// Turns a candidate into the column-first index of g_als_cell_marks. Candidate 100 has row 100 /
// 81 = 1 and column 11 % 9 = 2, which gives 2 * 9 + 1 = 19.
int cell_mark_index(int cand) { return ((cand / 9) % 9) * 9 + cand / 81; }

// The rank field, the reach counts, the elimination link counts and the extra
// cover packed into one word for the rank tests.
uint32_t pack_metric(const ClassStats& g) {
  // The link and cover counts saturate at the top of their field, so an elim_min_links of 99 is
  // stored as 7. The reach counts below wrap instead: eight truths of reach 1 read as 0.
  auto cap = [](int v, int most) { return static_cast<uint32_t>(std::min(v, most)); };
  // The unsigned comparison sends a negative rank to 7 as well, so an unknown rank of -1 looks
  // like a very high one.
  uint32_t rank = static_cast<unsigned>(g.rank) > 7u ? 7u : static_cast<uint32_t>(g.rank);
  uint32_t w = 0;
  w |= (g.hist_u[1] & 7u);
  // Stores the truths whose reach is not two, so 0 stands for a logic in which every truth reaches
  // exactly two, as in a plain loop (or for a multiple of eight exceptions).
  w |= ((static_cast<uint32_t>(g.nbase - g.hist_u[2])) & 7u) << 3;
  w |= (g.hist_u[3] & 7u) << 6;
  w |= (g.hist_u[4] & 7u) << 9;
  w |= (g.hist_u[5] & 7u) << 12;
  w |= rank << 15;
  w |= cap(g.elim_min_links, 7) << 18;
  w |= cap(g.elim_max_links, 7) << 21;
  w |= cap(g.max_extra_cover, 3) << 24;
  return w;
}

void trace_histogram(const char* label, const uint8_t* hist) {
  log_printf(0, "%s[%d,%d,%d,%d,%d,%d,%d,%d,%d]\n", label, hist[0], hist[1], hist[2], hist[3], hist[4], hist[5],
             hist[6], hist[7], hist[8]);
}

// Unpacks the fields of pack_metric but prints the rank first, although it sits above the five
// reach fields in the word.
void trace_metric(uint32_t w) {
  log_printf(0, "MV(%d,%d,%d,%d,%d,%d,%d,%d,%d)\n", static_cast<int>((w >> 15) & 7), static_cast<int>(w & 7),
             static_cast<int>((w >> 3) & 7), static_cast<int>((w >> 6) & 7), static_cast<int>((w >> 9) & 7),
             static_cast<int>((w >> 12) & 7), static_cast<int>((w >> 18) & 7), static_cast<int>((w >> 21) & 7),
             static_cast<int>((w >> 24) & 3));
}

// Rank of the logic: d = declared links minus truths when no cover is
// needed, else the links of a minimal exact cover of the truth candidates
// minus the truths, or without one those of the smallest cover group.
int work_out_rank(int path) {
  // With 4 truths and 6 declared links d is 2; an exact cover of 5 links then gives rank 5 - 4 =
  // 1. A single truth of one candidate, or d equal to 0, needs no cover search.
  ClassStats& g = g_gstats;
  const int d = g.nspan - g.nbase;
  g_paths[path].flags |= PF_RANKED;
  g.no_min_cover = 0;
  if ((g.nbase == 1 && g.truth_size_hist[1] == 1) || d == 0) return 0;
  if (g.nbase <= 1) return d;
  const int m = path_min_cover(path, d);
  if (m != 0) return m - g.nbase;
  g.no_min_cover = 1;
  // A filtered solve gives up here and spares the group search; classify_logic turns this -1 into
  // a rejection.
  if (g_solving && g_path_filter) return -1;
  // Without an exact cover the smallest cover group decides; with none found
  // the declared links stand, up to eight more than the truths.
  const int groups = min_group_size(path, g.truth_cans, g.span_list, g.nlspan, 0, d);
  if (groups < 0) return -1;
  if (groups > 0) return groups - g.nbase;
  return d <= 8 ? d : -1;
}

// The pair tests of two truths with cell sets.
void class_pair() {
  // Expects exactly two truths, with truth1, truth2 and one_truth_type already filled in. With one
  // truth type, testing t1 is enough to know the type of both.
  const ClassStats& g = g_gstats;
  const int t1 = g.truth1, t2 = g.truth2;
  if (g.one_truth_type) {
    // Two links suffice for a pair. More than two mean that the pair is also confined to a second
    // house, for example two cells that share both a row and a box, hence "Locked".
    if (is_cell_set(t1))
      name_logic(g.nspan <= 2 ? "Naked Pair" : "Naked Pair, Locked");
    else if (g.nspan > 2)
      name_logic("Hidden Pair, Locked !");
    else if (t1 < 81)
      name_logic("Hidden Pair, Row");
    else if (t1 < CELL_SET_FIRST)
      name_logic("Hidden Pair, Column");
    else
      name_logic("Hidden Pair, Box");
    return;
  }
  auto is_box = [](int s) { return s >= BOX_SET_FIRST && s < NCSETS; };
  auto is_line = [](int s) { return s >= 0 && s < CELL_SET_FIRST; };
  const bool two_each = set_open_count(t1) == 2 && set_open_count(t2) == 2;
  if (two_each && ((is_box(t1) && is_line(t2)) || (is_box(t2) && is_line(t1))))
    name_logic("Hidden Pair, box/line");
  else
    name_logic("Two set logic-");
}

}  // namespace

// ---- Statistics ---------------------------------------------------------------------

int get_gstats(int path, int flags) {
  ClassStats& g = g_gstats;
  const LogicPath& p = g_paths[path];
  g_stats_taken = true;

  // 1. Everything but the fields set before the statistics starts afresh.
  const int nbase = g.nbase;
  const int16_t cover_index = g.als_cover_index;
  const uint8_t trace = g.class_trace;
  // The three values saved above are set by classify_logic before the call and would be lost here.
  // Everything else, class_done included, starts at zero.
  std::memset(&g, 0, sizeof g);
  g.nbase = nbase;
  g.als_cover_index = cover_index;
  g.class_trace = trace;
  g.truth1 = g.truth2 = -1;
  g_class_gen++;
  g.base_list = path_base_list(path);
  g.link_list = path_link_list(path);
  // The clamp bounds the link loop, and with it the writes to span_list, which has NSETS entries.
  g.nlink = std::clamp<int>(p.link_count, 0, NSETS);
  g.nspan = p.solve_counts[1];
  g.nsat = p.solve_counts[0];

  // 2. Truths (the virtual set apart).
  for (int i = 0; i < g.nbase; i++) {
    const int s = g.base_list[i];
    // The virtual set still counts in nbase but adds to no type count, so a logic that has it
    // never gets one_truth_type.
    if (s == VSET) continue;
    if (s < 0 || s >= NSETS) {
      log_text("get_gstats:bad set\n", 3);
      continue;
    }
    g.set_role[s] |= CROLE_TRUTH;
    const int n = set_open_count(s);
    const int t = s / 81;
    if (n == 2) {
      if (t != 2)
        g.bilocal_truths++;
      else
        g.bivalue_truths++;
    }
    if (t <= 3) {
      g.truth_type_count[t]++;
      g.truth_size_hist_type[t][n & 15]++;
    } else {
      log_text("get_gstats:bad set\n", 3);
    }
    g.truth_size_hist[n & 15]++;
    for_each_open_cand(s, [&](int c) {
      const CandInfo& ci = g_cand_info[c];
      int k = can_of(c);
      if (k >= 0) can_add(g.truth_cans, k);
      g.row_mask = static_cast<uint16_t>(g.row_mask | (1u << ci.row));
      g.col_mask = static_cast<uint16_t>(g.col_mask | (1u << ci.col));
      g.digit_mask = static_cast<uint16_t>(g.digit_mask | (1u << ci.digit));
      g.box_mask = static_cast<uint16_t>(g.box_mask | (1u << ci.box));
      // A stamp of the current generation means an earlier truth already held this candidate. A
      // candidate in three truths therefore adds two to truth_overlap.
      if (g_class_stamp[c] == g_class_gen)
        g.truth_overlap++;
      else
        g_class_stamp[c] = g_class_gen;
      g.cover_count[c] = 0;
      if (g.digit_count[ci.digit]++ == 0) g.ndigits++;
    });
  }
  g.nrows = g_bitcount[g.row_mask & 0x1ff];
  g.ncols = g_bitcount[g.col_mask & 0x1ff];
  g.nboxes = g_bitcount[g.box_mask & 0x1ff];

  // 3. Selected links: how often each covers the truth candidates.
  CanSet link_cans{};
  for (int i = 0; i < g.nlink; i++) {
    const int raw = g.link_list[i];
    if (raw < 0) {
      log_text("get_gstats:bad let\n", 3);
      continue;
    }
    // The low nine bits hold the set number and can reach 511, so the range is checked before the
    // number is used as an index.
    const int s = raw & 0x1ff;
    if (s >= NSETS || !(g_set_flags[s] & SF_SELECTED_LINK)) continue;
    g.span_list[g.nlspan++] = static_cast<int16_t>(s);
    g.set_role[s] |= CROLE_LINK;
    int cover = 0;
    for_each_open_cand(s, [&](int c) {
      int k = can_of(c);
      if (k >= 0) can_add(link_cans, k);
      // Candidates outside the truths still enter link_cans but are not counted as covered. The
      // test relies on the generation of step 2, so g_class_gen must not be raised between the two
      // steps.
      if (g_class_stamp[c] != g_class_gen) return;
      // held counts the earlier links on this candidate. At a third link held is 2, so
      // max_extra_cover becomes at least 2 and cover_count 3; the candidate joined multi_cans at
      // the second link.
      const int held = g.cover_count[c];
      if (held > g.max_extra_cover) g.max_extra_cover = static_cast<uint8_t>(held);
      g.cover_count[c] = static_cast<uint8_t>(held + 1);
      if (held + 1 > 1 && k >= 0) can_add(g.multi_cans, k);
      cover++;
    });
    g.link_cover[s] = static_cast<uint8_t>(cover);
    const int t = s < 81 ? 0 : s < CELL_SET_FIRST ? 1 : s < BOX_SET_FIRST ? 2 : 3;
    g.link_type_count[t]++;
    g.link_cover_hist[cover & 15]++;
    g.link_cover_hist_type[t][cover & 15]++;
  }

  // 4. Per truth: links into other truths (R), the other truths reached (U),
  // links that cover more than one truth candidate (L) and links inside the
  // truth (self).
  for (int i = 0; i < g.nbase; i++) {
    const int tset = g.base_list[i];
    if (tset < 0 || tset >= NSETS) continue;
    // A fresh generation per truth lets each set be counted once for this truth and again for the
    // next. It also ends the use of the candidate stamps from step 2.
    g_class_gen++;
    int reach = 0, into = 0, multi = 0, self = 0;
    bool chain_end = false;
    for_each_open_cand(tset, [&](int x) {
      const CandInfo& ci = g_cand_info[x];
      bool elim_partner = false, other_truth = false;
      for (int j = 0; j < ci.link_count; j++) {
        const int s = ci.link_sets[j];
        if (!(g.set_role[s] & CROLE_LINK)) continue;
        // The same link comes up once for every partner it offers, so the stamp keeps it from
        // being counted more than once per truth.
        if (g.link_cover[s] > 1 && g_class_stamp[s] != g_class_gen) {
          multi++;
          g_class_stamp[s] = g_class_gen;
        }
        const int y = ci.links[j]->index;
        const int ky = can_of(y);
        // A partner in VSET2 is noted and its other sets are not looked at, so it adds nothing to
        // into or reach directly.
        if (ky >= 0 && can_has(g_set_cans[VSET2], ky)) {
          elim_partner = true;
          continue;
        }
        for (int16_t q : g_cand_info[y].sets) {
          if (q == s || !(g.set_role[q] & CROLE_TRUTH)) continue;
          // Both candidates lie in this truth, so the link is met once from each end. One joined
          // pair gives self = 2, which the halving below files under slot 1.
          if (q == tset) {
            self++;
            g.set_role[tset] |= CROLE_INTERNAL;
            g.set_role[s] |= CROLE_INTERNAL;
          } else {
            into++;
            other_truth = true;
            g.set_role[s] |= CROLE_BRIDGE;
            // into counts every connection, reach each other truth once: two links into the same
            // truth give into 2 and reach 1.
            if (g_class_stamp[q] != g_class_gen) {
              reach++;
              g_class_stamp[q] = g_class_gen;
            }
          }
        }
      }
      if (elim_partner && !other_truth) chain_end = true;
    });
    // However many candidates end at VSET2 without reaching another truth, they add one step in
    // total. An end truth with one neighbour thus has reach 2, like a truth inside the chain.
    if (chain_end) reach++;
    g.hist_u[reach & 15]++;
    g.hist_r[into & 15]++;
    g.hist_l[multi & 15]++;
    g.hist_self[(self / 2) & 15]++;
  }

  LogicPath& rec = g_paths[path];
  // 5. One single-candidate truth on its own.
  if (g.nbase == 1 && g.nlink == 0 && set_open_count(g.base_list[0]) == 1) {
    rec.rank = 0;
    name_logic("Single, Bare");
    return STATS_FINISH;
  }

  // 6. Overlapping truths.
  if (g.truth_overlap > 0) {
    g_class_flags |= static_cast<int>(CLASS_OVERLAP);
    // Four overlapping truths of one candidate each, without links, are named before the rejection
    // below, which a cell truth among them would otherwise trigger.
    if (g.nbase == 4 && g.nlink == 0 && g.truth_size_hist[1] == 4) {
      name_logic("Single, Last Digit");
      return STATS_FINISH;
    }
    // A rejection leaves the name written but skips finish_b, so the record is not marked as
    // classified. No roles have been saved yet, so none need restoring.
    if (g.truth_type_count[2] > 0 || g.link_type_count[2] > 0 || g.nbase > 8) {
      name_logic("Overlap Truths");
      return STATS_REJECT;
    }
    // Overlapping digit-set truths are single-digit patterns.
    class_onedigit();
    return STATS_FINISH;
  }

  // 7. A truth candidate that no selected link holds.
  if (!(flags & CLASSIFY_SEARCH) && !can_within(g.truth_cans, link_cans)) {
    name_logic("Uncovered Candidates");
    return STATS_FINISH;
  }

  // 8. The class tests may change the roles of the truth solving.
  std::memcpy(g.saved_roles, g_set_roles, sizeof g.saved_roles);
  // Raised after the copy is complete, because put_roles_back trusts this flag alone.
  g_roles_taken = true;

  // 9. Selected links seen by each elimination.
  g.elim_min_links = 99;
  g.elim_max_links = 0;
  const int elims = std::min(g_elim_count, MAX_ELIM_LIST);
  for (int i = 0; i < elims; i++) {
    const int c = g_elim_list[i];
    if (c < 0 || c >= NCANDS) continue;
    int n = 0;
    for (int16_t s : g_cand_info[c].sets)
      if (g.set_role[s] & CROLE_LINK) n++;
    // Eliminations lying in 2 and 3 selected links give a minimum of 2 and a maximum of 3.
    g.elim_min_links = static_cast<uint8_t>(std::min<int>(g.elim_min_links, n));
    g.elim_max_links = static_cast<uint8_t>(std::max<int>(g.elim_max_links, n));
    g.elim_digit_mask |= 1 << (c % 9);
  }

  // 10.
  if (g.nlspan != g.nspan) log_text("nlspan!=nspan\n", 4);
  return STATS_GO_ON;
}

// ---- Fall-back ------------------------------------------------------------------------

int class_rankn() {
  const ClassStats& g = g_gstats;
  if (g.class_trace) log_printf(1, "%s\n", "class_rankn");
  // Reached when the rank tests found no name. A rank of -1 also ends up here.
  if (g.rank <= 2) {
    name_logic("Unknown Logic!");
  } else if (g.rank == 3 && g.elim_max_links == 4) {
    name_logic("R3 Chain, 4-Way Overlap");
  } else if (g.rank == 3 && g.elim_max_links == 3 && g.elim_min_links <= 3 && g.max_extra_cover > 0) {
    name_logic("R3 Chain, 3-Way, reduced");
  } else {
    std::snprintf(g_class_name, sizeof g_class_name, "Rank %d Logic", g.rank);
    // An elimination in a rank n logic normally lies in n + 1 links. At rank 4 a minimum of 4 is
    // below 5, so with a multiply covered truth candidate the name gets ", reduced".
    if (g.elim_min_links < g.rank + 1 && g.max_extra_cover > 0) {
      std::strncat(g_class_name, ", reduced", sizeof g_class_name - std::strlen(g_class_name) - 1);
      g_class_flags |= static_cast<int>(CLASS_REDUCED);
    }
  }
  return 1;
}

// ---- ALS highlight ------------------------------------------------------------------

void mark_cover_als(int cover) {
  if (cover < 0 || cover >= g_cover_count) return;
  const int16_t* entries = g_cover_starts[cover];
  const int n = g_cover_lens[cover];
  // Advances for each ALS entry that is marked, so plain sets and entries out of range leave no
  // gap in the numbering.
  int number = 1;
  for (int i = 0; i < n; i++) {
    const int v = entries[i];
    if (!(v & COVER_ALS_FLAG)) continue;
    const int a = v & COVER_INDEX_MASK;
    if (a >= g_als_count) continue;
    const uint8_t mark = static_cast<uint8_t>(number);
    for (int m = 0; m < g_als_heads[a].member_count; m++) {
      const int s = g_als_members[a][m];
      if (s < 0 || s >= NSETS) continue;
      if (is_cell_set(s)) {
        const int cell = s - CELL_SET_FIRST;
        // Cell sets run row by row, the marks column by column. Set 173 is cell 11, row 1 and
        // column 2, and goes to index 19, the same place cell_mark_index gives.
        g_als_cell_marks[(cell % 9) * 9 + cell / 9] = mark;
      } else {
        // A digit set has no single cell, so the cells of its open candidates are marked; one
        // already marked by a different ALS turns into 9.
        for_each_open_cand(s, [&](int c) {
          uint8_t& cell = g_als_cell_marks[cell_mark_index(c)];
          if (cell == 0)
            cell = mark;
          else if (cell != mark)
            cell = 9;
        });
      }
      g_als_set_marks[s] = mark;
    }
    number++;
  }
}

// ---- Dispatcher ------------------------------------------------------------------------

int classify_logic(int path, int max_rank, int flags) {
  ClassStats& g = g_gstats;
  LogicPath& p = g_paths[path];
  g_stats_taken = false;
  g_roles_taken = false;

  g.als_cover_index = -1;
  // The clamp limits the loops over the base list, and get_gstats carries this value over its
  // reset.
  g.nbase = std::clamp<int>(p.base_count, 0, MAX_LIST_SETS);
  p.weight = 0;
  p.weight_correction = 0;
  p.class_flags = 0;
  g_class_flags = 0;
  // What a class test computes once per classification never reaches the
  // next one, not even past the early exits below: a test that does not
  // compute the fins must not read the last logic's.
  g.class_done = 0;
  g.has_fins = 0;
  g.kraken_ok = 0;
  can_clear(g_fin_cans);

  // Finish B: the path record takes the outcome.
  auto finish_b = [&]() {
    p.flags |= PF_CLASSIFIED;
    p.class_flags = static_cast<uint32_t>(g_class_flags);
    // bivalue_truths belongs to this logic only after get_gstats has run, hence the check. Five
    // truths with three bivalue cells lower the correction from 0 to -3.
    if (g.nbase > 2 && g_stats_taken) p.weight_correction = static_cast<int16_t>(p.weight_correction - g.bivalue_truths);
    put_roles_back();
    return 1;
  };
  // Finish A: the chosen ALS cover, and its highlight on the display.
  auto finish_a = [&]() {
    // Stored before finish_b, so exits that go straight to finish_b leave the als_cover of the
    // record as it was.
    p.als_cover = g.als_cover_index;
    if ((flags & CLASSIFY_DISPLAY) && g.als_cover_index != -1 &&
        (g_class_flags & static_cast<int>(CLASS_USES_ALS | CLASS_USES_AHS)) && (g_style_flags & STYLE_ALS_HIGHLIGHT))
      mark_cover_als(g.als_cover_index);
    return finish_b();
  };

  // A refusal comes after the resets above, so the weights and class flags of the record are
  // already zero.
  if (g_classify_off) return 0;
  if (flags & CLASSIFY_DISPLAY) clear_highlights();
  if (g_placed_count == 81) {
    name_logic("Solution");
    return finish_a();
  }
  if (g.nbase == 0) {
    name_logic("----");
    return finish_a();
  }
  // Unlike a path without truths, one that eliminates and assigns nothing returns 0, although both
  // get the same name.
  if (g_elim_count == 0 && g_assign_count == 0) {
    name_logic("----");
    return 0;
  }
  if (g_aur_effect & 1) {
    name_logic("AUR Elimination");
    return finish_b();
  }
  if (g_aur_effect & 2) {
    name_logic("AUR Assignment");
    return finish_b();
  }
  // Must be set before get_gstats, which preserves it through its reset.
  g.class_trace = (flags & CLASSIFY_DISPLAY) && (g_defs.settings & PREF_CLASS_TRACE) ? 1 : 0;
  if (flags & CLASSIFY_DISPLAY) clear_highlights();

  switch (get_gstats(path, flags)) {
    case STATS_FINISH:
      return finish_b();
    case STATS_REJECT:
      return 0;
    default:
      break;
  }

  // Rank.
  g.rank = work_out_rank(path);
  // Written before the limit is tested, so a logic rejected for its rank still has that rank in
  // its record.
  p.rank = static_cast<int16_t>(g.rank);
  if ((g_solving && g_path_filter && g.rank == -1) || g.rank > max_rank) {
    // This exit bypasses finish_b, so the roles saved by get_gstats have to be restored here.
    put_roles_back();
    return 0;
  }

  // Type flags and metric.
  for (int t = 0; t < 4; t++) {
    if (g.truth_type_count[t] == g.nbase) g.one_truth_type = 1;
    // Compares with the number of truths, not of links: two truths with two row links and one box
    // link still set one_link_type.
    if (g.link_type_count[t] == g.nbase) g.one_link_type = 1;
  }
  g.truth1 = g.nbase > 0 ? g.base_list[0] : -1;
  g.truth2 = g.nbase > 1 ? g.base_list[1] : -1;
  // Needs the rank, so it cannot be built in get_gstats.
  g.mv_word = pack_metric(g);
  if (g.class_trace) {
    trace_histogram("U=", g.hist_u);
    trace_histogram("R=", g.hist_r);
    trace_histogram("L=", g.hist_l);
    trace_metric(g.mv_word);
  }

  // Class tests; the first that names the logic ends the search.
  if (g.nbase == 1) {
    if (set_open_count(g.truth1) == 1)
      class_single(0);
    else
      class_lockcan();
    return finish_a();
  }
  // Several truths, each with one open candidate, are singles whatever their types, so this comes
  // before the tests by type.
  if (g.truth_size_hist[1] == g.nbase) {
    class_single(1);
    return finish_a();
  }
  // Without a cell among truths and links nothing joins different digits, so the single-digit
  // patterns take the logic, even one of two truths that would otherwise go to class_pair.
  if (g.truth_type_count[2] == 0 && g.link_type_count[2] == 0) {
    class_onedigit();
    return finish_a();
  }
  if (g.nbase == 2) {
    class_pair();
    return finish_a();
  }
  // Three or more truths: the rank tests, then the fall-back by rank.
  if (class_rank0() || class_rank1() || class_rank2()) return finish_a();
  class_rankn();
  return finish_a();
}
