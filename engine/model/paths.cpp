/*
 * Keeps the edit buffer of logic paths and everything that fills, converts, compares and ranks
 * them. A path's truths and links live as two bitsets in g_setbits_pool; the int16 lists that the
 * solver works on are rebuilt from them when needed, because stored paths share one place in the
 * list pools. Most helpers act through g_cur_truths and g_cur_links, so point_at_path, or a call
 * that includes it, has to run before them. A found chain passes through add_path,
 * make_path_lists, path_logic and solve_path, and is then classified, weighted and named. Plane
 * commands edit the current bitsets in place and ask for a new evaluation through g_command.
 */
#include "engine/model/paths.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/gui_api.h"
#include "engine/model/cans.h"
#include "engine/model/clipboard_texts.h"
#include "engine/model/cover_groups.h"
#include "engine/model/cover_logic.h"
#include "engine/model/defs.h"
#include "engine/model/edit_ops.h"
#include "engine/model/engine_state.h"
#include "engine/model/hooks.h"
#include "engine/model/marks.h"
#include "engine/model/path_logic.h"
#include "engine/model/results.h"
#include "engine/model/search_state.h"
#include "engine/model/undo.h"

LogicPath g_paths[PATH_SLOTS];
int g_path_count;
int g_cur_path;
char g_path_names[PATH_SLOTS][100];
int16_t g_path_truth_counts[PATH_SLOTS];

// Two entries per path slot: its truths, then its links.
SetBits g_setbits_pool[PATH_SLOTS * 2];
int g_setbits_next;
// New records get PATH_LIST_INDEX for both pools, so the lists belong to the path listed last.
// Call make_path_lists or sets_to_lists before reading the lists of another path.
int16_t g_base_pool[LIST_POOL_SIZE];
int16_t g_link_pool[LIST_POOL_SIZE];
uint16_t g_set_flags[NSETS];
// Low and high half of truth_signature. They are written only under ADD_TEST_DUPLICATES, and the
// test then reads those of the earlier records.
uint32_t g_path_sigs[PATH_SLOTS][2];
uint8_t g_result_marks[NCANDS];

// Scratch pair that new_path_from_marks copies into a record and work_sets_from_lists fills.
SetBits g_work_truths, g_work_links;
SetBits g_swap_truths, g_swap_links;
// The pair being edited: the scratch pair at first, a stored record's own pair after
// point_at_path.
SetBits* g_cur_truths = &g_work_truths;
SetBits* g_cur_links = &g_work_links;
uint32_t* g_cur_path_mask = g_paths[0].mask;

// Bit 0 means visited by gr_visit.
uint16_t g_cand_visit_flags[NCANDS];
CandInfo* g_visit_stack[NVERTS];
CandInfo* g_visit_list[NVERTS];
int g_visit_count;

namespace {
const EngineState kState{g_base_pool, g_cand_visit_flags, g_cur_links, g_cur_path, g_cur_path_mask,
                          g_cur_truths, g_link_pool, g_path_count, g_path_names, g_path_sigs,
                          g_path_truth_counts, g_paths, g_result_marks, g_set_flags,
                          g_setbits_next, g_setbits_pool, g_swap_links, g_swap_truths,
                          g_visit_count, g_visit_list, g_visit_stack, g_work_links, g_work_truths};
}  // namespace

// ---- Bitsets -------------------------------------------------------------------

void setbits_zero(SetBits& b) { std::memset(b.bytes, 0, sizeof b.bytes); }

namespace {

inline unsigned setbits_word(const SetBits& b, int i) {
  return static_cast<unsigned>(b.bytes[2 * i]) | (static_cast<unsigned>(b.bytes[2 * i + 1]) << 8);
}

// 21 words give 336 bits, which covers set 324. Three groups of 21 flags also fit one 64-bit
// signature, with bit 62 the highest in use.
constexpr int SETBITS_WORDS = 21;

}  // namespace

uint64_t truth_signature(const SetBits& b) {
  // Per 16-bit word: whether it is non-zero, and whether two windows that
  // straddle it and the word before it (shifted by 8 and by 12 bits) are.
  // Each test only asks "some bit set", so a subset never gains a bit.
  uint64_t sig = 0;
  // A lone bit 0 in word 0 gives signature bits 0, 21 and 42. A lone bit 12 there is shifted out
  // of both windows of word 0 and shows up in those of word 1, giving bits 0, 22 and 43. The
  // windows thus tell apart sets that fill the same words.
  unsigned prev = 0;
  for (int i = 0; i < SETBITS_WORDS; i++) {
    unsigned w = setbits_word(b, i);
    if (w != 0) sig |= uint64_t{1} << i;
    if ((((w << 8) | (prev >> 8)) & 0xffff) != 0) sig |= uint64_t{1} << (21 + i);
    if ((((w << 4) | (prev >> 12)) & 0xffff) != 0) sig |= uint64_t{1} << (42 + i);
    prev = w;
  }
  return sig;
}

// ---- Access helpers --------------------------------------------------------------

SetBits* path_truths(int path) {
  // truth_offset counts bytes; dividing by the size of a SetBits turns it into a pool index.
  return &g_setbits_pool[g_paths[path].truth_offset / static_cast<int>(sizeof(SetBits))];
}

SetBits* path_links(int path) {
  return &g_setbits_pool[g_paths[path].link_offset / static_cast<int>(sizeof(SetBits))];
}

int16_t* path_base_list(int path) { return &g_base_pool[g_paths[path].base_index]; }

int16_t* path_link_list(int path) { return &g_link_pool[g_paths[path].link_index]; }

void point_at_path(int path) {
  // From here on, edits through the current pointers change the stored path itself, not a copy.
  g_cur_truths = path_truths(path);
  g_cur_links = path_links(path);
}

// Set 324 (the virtual set) is a truth exactly when the virtual set is defined
// (a truth number and members), applied, and has open candidates.
void apply_vset_rule() {
  bool on = (g_vset_truths & 15) != 0 && g_vset_count != 0 &&
            (g_logic_mode & MODE_APPLY_VS) != 0 && set_open_count(VSET) > 0;
  if (on) {
    setbits_set(*g_cur_truths, VSET);
    setbits_clear(*g_cur_links, VSET);
  } else {
    // Only the truth bit is dropped here; a link bit of the virtual set stays as it was.
    setbits_clear(*g_cur_truths, VSET);
  }
}

// Rebuilds the path's base list from the current truths, ascending.
void truths_to_list(int path) {
  // The source is the current pair, not necessarily that of the path given, so the caller has to
  // point at the path first. The link list is left alone.
  int16_t* list = path_base_list(path);
  int n = 0;
  for (int s = 0; s < NSETS; s++)
    if (setbits_test(*g_cur_truths, s)) list[n++] = static_cast<int16_t>(s);
  g_paths[path].base_count = static_cast<int16_t>(std::min(n, MAX_LIST_SETS));
}

namespace {

int count_marked_candidates() {
  int n = 0;
  for (uint8_t m : g_marked_cands)
    if (m != 0) n++;
  return n;
}

}  // namespace

// ---- Lists and bitsets ------------------------------------------------------------

void sets_to_lists(int path, int flags) {
  // The flags do two jobs: LIST_TOP_DOWN picks the order of the lists, and the low 16 bits are
  // added to g_set_flags for each listed link.
  point_at_path(path);
  apply_vset_rule();
  LogicPath& p = g_paths[path];
  int16_t* bases = path_base_list(path);
  int16_t* links = path_link_list(path);
  int nb = 0, nl = 0;
  // Every set lands in at most one list, so together they never pass NSETS.
  auto take = [&](int s) {
    // The truth test comes first, so a set that is in both bitsets is listed as a truth only.
    if (setbits_test(*g_cur_truths, s))
      bases[nb++] = static_cast<int16_t>(s);
    else if (setbits_test(*g_cur_links, s))
      links[nl++] = static_cast<int16_t>(s);
  };
  if (flags & LIST_TOP_DOWN) {
    for (int s = NSETS - 1; s >= 0; s--) take(s);
  } else {
    for (int s = 0; s < NSETS; s++) take(s);
  }
  // A list that is too long is cut at its end: the highest set numbers go when counting up, the
  // lowest when counting down. The bitsets keep the sets that were cut.
  if (nb > MAX_LIST_SETS) {
    log_text("GBg:sets>max sets\n", 3);
    nb = MAX_LIST_SETS;
  }
  if (nl > MAX_LIST_SETS) {
    log_text("GBg:lets>max lets\n", 3);
    nl = MAX_LIST_SETS;
  }
  p.base_count = static_cast<int16_t>(nb);
  p.link_count = static_cast<int16_t>(nl);
  uint16_t add = static_cast<uint16_t>(flags & 0xffff);
  // This runs after the cut, so links that fell off the list do not get the flags.
  for (int i = 0; i < nl; i++) g_set_flags[links[i]] |= add;
}

int make_path_lists(int path, int flags) {
  g_cur_path_mask = g_paths[path].mask;
  // The mask holds every flag except SF_FLAGGED, the mark that plane_command toggles for the user.
  clear_set_flags(static_cast<uint16_t>(~SF_FLAGGED));
  if (!(flags & 1)) return 0;
  // With MODE_TRUTHS the path's own links are listed and marked as selected, and the result is 1.
  // Otherwise only the truths are listed and the result is 0, with the link list and its count as
  // they were.
  if (g_logic_mode & MODE_TRUTHS) {
    sets_to_lists(path, SF_SELECTED_LINK);
    return 1;
  }
  point_at_path(path);
  apply_vset_rule();
  truths_to_list(path);
  return 0;
}

int lists_to_sets(const int16_t* bases, int base_count, const int16_t* links, int link_count, int mask) {
  // Fills the current pair and returns how many link entries passed the mask, where mask 0 accepts
  // all of them. The count is taken before truths displace links and includes repeats: links 5, 5,
  // 7 with truth 7 return 3 but leave only link 5.
  setbits_zero(*g_cur_truths);
  setbits_zero(*g_cur_links);
  int n = 0;
  for (int i = 0; i < link_count; i++) {
    int s = links[i] & 0x1ff;
    // Nine bits can hold up to 511, so the range has to be checked before the number indexes
    // g_set_flags.
    if (s >= NSETS) continue;
    if (mask == 0 || (g_set_flags[s] & mask) != 0) {
      setbits_set(*g_cur_links, s);
      n++;
    }
  }
  // Truths come after the links so that a set given in both lists ends up as a truth.
  for (int i = 0; i < base_count; i++) {
    setbits_set(*g_cur_truths, bases[i]);
    setbits_clear(*g_cur_links, bases[i]);
  }
  return n;
}

void work_sets_from_lists(int path) {
  if (g_path_count == 0 || g_cur_path >= g_path_count) return;
  setbits_zero(g_work_truths);
  setbits_zero(g_work_links);
  const LogicPath& p = g_paths[path];
  const int16_t* bases = path_base_list(path);
  const int16_t* links = path_link_list(path);
  // Toggling equals setting here, since the bitsets start empty and lists made by sets_to_lists
  // name a set once. A repeated entry would cancel itself.
  for (int i = 0; i < p.base_count; i++) setbits_toggle(g_work_truths, bases[i]);
  for (int i = 0; i < p.link_count; i++) {
    int s = links[i] & 0x1ff;
    if (s < NSETS && (g_set_flags[s] & SF_SELECTED_LINK)) setbits_toggle(g_work_links, s);
  }
  // The scratch pair now holds a copy of the path's sets, while the current pointers go to the
  // stored ones.
  point_at_path(path);
}

void swap_path_base() {
  log_text("Swap path/base\n", 1);
  // With a count of 0 the swapped sets would belong to no path, so path 0 is made to exist.
  if (g_path_count == 0) g_path_count = 1;
  // The contents are exchanged and the pointers stay, so the current path keeps its storage and a
  // second call restores the first state.
  std::swap(*g_cur_truths, g_swap_truths);
  std::swap(*g_cur_links, g_swap_links);
}

// ---- Storing paths ------------------------------------------------------------------

int new_path_from_marks(int path, int store) {
  // Without store nothing is copied: the given path is only marked as needing evaluation. With
  // store the path argument is ignored and the scratch pair goes into a new record at the end.
  if (!store) {
    g_paths[path].rank = RANK_UNEVALUATED;
    return 1;
  }
  int d = g_path_count;
  if (d >= MAX_PATH) {
    log_text("MAX_PATHa\n", 3);
    g_stop = 1;
    return 0;
  }
  LogicPath& p = g_paths[d];
  p.flags = PF_STORED;
  p.base_index = PATH_LIST_INDEX;
  p.link_index = PATH_LIST_INDEX;
  p.base_count = p.ordered_count = p.link_count = 0;
  p.solve_counts[0] = p.solve_counts[1] = p.solve_counts[2] = 0;
  p.elim_count = p.assign_count = p.result_word = 0;
  p.class_flags = 0;
  p.rank = RANK_UNEVALUATED;
  // The offsets have to be in place before path_truths(d) and path_links(d) are used below, as
  // both read them.
  p.truth_offset = d * SETBITS_PAIR_BYTES;
  p.link_offset = p.truth_offset + static_cast<int>(sizeof(SetBits));
  g_setbits_next = (d + 1) * SETBITS_PAIR_BYTES;
  std::memset(p.mask, 0, sizeof p.mask);
  // One bit per candidate on the path: candidate 100 is bit 4 of word 3.
  for (int c = 0; c < NCANDS; c++)
    if (g_cube[c] & CUBE_PATH) p.mask[c >> 5] |= 1u << (c & 31);
  *path_truths(d) = g_work_truths;
  *path_links(d) = g_work_links;
  g_path_count = d + 1;
  // Filling the last record raises the stop as well, yet this path is stored and the result is
  // still 1. A raised stop therefore does not mean that the path was lost.
  if (g_path_count >= MAX_PATH) {
    log_text("MAX_PATHa\n", 3);
    g_stop = 1;
  }
  sets_to_lists(d, SF_SELECTED_LINK);
  return 1;
}

int add_path(const int16_t* bases, const int16_t* links, int base_count, int link_count, int flags) {
  int d = g_path_count;
  if (d >= MAX_PATH) {
    // The record after the last one that may be stored: refuse instead of
    // writing past the buffer.
    log_text("MAX_PATHa\n", 3);
    g_stop = 1;
    return ADD_FULL;
  }
  // The sets are written into the free record before the duplicate test. A rejected path leaves
  // g_path_count unchanged, so the next one overwrites it, but the current pointers stay on that
  // record.
  LogicPath& p = g_paths[d];
  p.truth_offset = d * SETBITS_PAIR_BYTES;
  p.link_offset = p.truth_offset + static_cast<int>(sizeof(SetBits));
  point_at_path(d);
  setbits_zero(*g_cur_truths);
  setbits_zero(*g_cur_links);
  // With a link count of 0 the links pointer is not read; save_found_logic passes null.
  for (int i = 0; i < link_count; i++) setbits_set(*g_cur_links, links[i] & 0x1ff);
  for (int i = 0; i < base_count; i++) {
    setbits_set(*g_cur_truths, bases[i]);
    setbits_clear(*g_cur_links, bases[i]);
  }
  p.base_count = static_cast<int16_t>(base_count);

  if (flags & PF_ORDERED) {
    int n = std::min(base_count, 80);
    for (int i = 0; i < n; i++) p.ordered[i] = bases[i];
    p.ordered_count = static_cast<int16_t>(n);
    // An ordered path needs one readable entry after its truths, which is kept as the chain's end
    // and later breaks ties in sorting.
    p.chain_end = bases[base_count];
  }

  if (flags & ADD_TEST_DUPLICATES) {
    const SetBits& t = *g_cur_truths;
    uint64_t sig = truth_signature(t);
    g_path_sigs[d][0] = static_cast<uint32_t>(sig);
    g_path_sigs[d][1] = static_cast<uint32_t>(sig >> 32);
    for (int k = d - 1; k >= 0; k--) {
      int kc = g_paths[k].base_count;
      // A path with more truths cannot be contained in this one.
      if (kc > base_count) continue;
      uint64_t ksig = g_path_sigs[k][0] | (uint64_t{g_path_sigs[k][1]} << 32);
      const SetBits& kt = *path_truths(k);
      if (kc == base_count) {
        // At equal size, containment means equality. Different signatures rule that out cheaply;
        // equal ones still need the byte comparison, because different sets can share a signature.
        if (ksig != sig) continue;
        if (std::memcmp(kt.bytes, t.bytes, sizeof t.bytes) == 0) return ADD_DUPLICATE;
        continue;
      }
      // A signature bit that the stored path has and the new one lacks proves that it is no
      // subset. Passing this test proves nothing, so the words are compared next.
      if ((ksig & sig) != ksig) continue;
      bool subset = true;
      for (int i = 0; i < SETBITS_WORDS && subset; i++) {
        unsigned w = setbits_word(kt, i);
        subset = (setbits_word(t, i) & w) == w;
      }
      if (subset) return ADD_CONTAINS;
    }
  }

  // The duplicate request concerns this call only and is not kept in the record.
  p.flags = (static_cast<uint32_t>(flags) & ~static_cast<uint32_t>(ADD_TEST_DUPLICATES)) | PF_STORED;
  p.link_count = static_cast<int16_t>(link_count);
  // Links minus truths: 3 truths with 4 links give rank 1. A chain stored without links starts
  // below zero until an evaluation sets its rank.
  p.rank = static_cast<int16_t>(link_count - base_count);
  p.base_index = PATH_LIST_INDEX;
  p.link_index = PATH_LIST_INDEX;
  p.class_flags = 0;
  g_setbits_next = d * SETBITS_PAIR_BYTES + SETBITS_PAIR_BYTES;
  g_path_count = d + 1;
  if (g_path_count > MAX_PATH - 1) {
    log_text("MAX_PATHa\n", 3);
    g_stop = 1;
  }
  return ADD_STORED;
}

void reset_edit_buffer() {
  // Only counts, positions and flags are reset. The old records and bitsets stay in memory until
  // new paths are stored over them.
  g_path_count = 0;
  g_cur_path = 0;
  g_cur_path_mask = g_paths[0].mask;
  g_setbits_next = 0;
  g_cover_group = 0;
  std::memset(g_set_flags, 0, sizeof g_set_flags);
  g_elim_count = 0;
}

void reset_path_result(int path) {
  // Rank and weight are left alone; als_cover uses -1, not 0, for no value.
  LogicPath& p = g_paths[path];
  p.elim_count = 0;
  p.assign_count = 0;
  p.result_word = 0;
  p.als_cover = -1;
  p.perm_count = 0;
  p.flags &= PF_KEEP_ON_RESET;
}

int eval_path(int path, int flags) {
  // With flags the evaluation clears the stop word and owns it from here: a
  // stop raised while it sets up its searches ends them.
  if (flags) g_stop = 0;
  const StopOwner owner(flags != 0);
  reset_path_result(path);
  clear_set_flags(SF_ALL_PERMS);
  return solve_path(path, flags);
}

int save_found_logic(int flags, int extra, int work, int value1, int value2) {
  if (g_path_count >= MAX_PATH) {
    log_printf(4, "Paths limit is %d\n", MAX_PATH);
    g_stop = 1;
    return 0;
  }
  int nb = nQ + 1;
  // Flags may carry the duplicate test, so a repeated chain or one that contains a stored path
  // ends here with 0. Later returns of 0 differ: after a failed evaluation the path stays in the
  // buffer, while the path filter takes it out.
  if (add_path(g_chain_steps, nullptr, nb, 0, flags | PF_ORDERED | 2) != ADD_STORED) return 0;
  g_cur_path = g_path_count - 1;
  int idx = g_cur_path;
  LogicPath& p = g_paths[idx];
  // The chain's text goes with the record, and with the truths and links it
  // was written for: a step of this path takes it, whatever the search found
  // after it. The links are the record's own from here on, on every way out
  // below: those of a path that used the record before never judge this one.
  const auto keep_own_links = [idx] {
    if (idx < MAX_LISTED_PATHS) g_path_chain_links[idx] = *path_links(idx);
  };
  if (idx < MAX_LISTED_PATHS) {
    std::snprintf(g_path_chain_texts[idx], sizeof g_path_chain_texts[idx], "%s", g_found_chain_text);
    g_path_chain_sets[idx] = *path_truths(idx);
  }
  keep_own_links();
  // The record may have held another path before: no result, weight or
  // counts of that one stay with the found path.
  p.elim_count = p.assign_count = p.result_word = 0;
  p.solve_counts[0] = p.solve_counts[1] = p.solve_counts[2] = 0;
  p.perm_count = 0;
  p.als_cover = -1;
  p.weight = 0;
  p.weight_correction = 0;
  p.search_letter = static_cast<int16_t>(g_search_letter);
  p.search_values[0] = static_cast<int16_t>(value1);
  p.search_values[1] = static_cast<int16_t>(value2);
  p.search_extra = (flags & PF_KIND_EXTRA) ? extra : 0;
  p.flags |= static_cast<uint32_t>(flags) & PF_KIND_MASK;

  // Evaluation is limited by size: up to 9 truths in general, up to 14 for PF_KIND_EXTRA without
  // the A and B kinds. A plain chain of 12 truths is stored unevaluated under a generic name.
  bool evaluate = (g_search_mode & 1) != 0 &&
                  (p.base_count <= 9 || ((p.flags & PF_KIND_EXTRA) && p.base_count <= 14 &&
                                         !(p.flags & (PF_KIND_A | PF_KIND_B))));
  if (evaluate) {
    // The shared lists may still hold another path, so they are rebuilt before path_logic reads
    // them.
    make_path_lists(idx, 1);
    // The links are those the evaluation found for the chain's truths, also
    // when it failed. A failed evaluation ends here; the path stays.
    const bool failed =
        path_logic(g_cur_path, 0) == PATH_FAILED || solve_path(g_cur_path, SP_ZONES | SP_NO_VSET) == PATH_FAILED;
    keep_own_links();
    if (failed) return 0;
    hook_classify_found_logic(g_cur_path);
    // The filter lets only rank 0 through. Lowering the count is enough to drop the path, since
    // the next one reuses its record.
    if (g_path_filter && p.rank != 0) {
      g_path_count--;
      return 0;
    }
    // The weight uses the rank, the result counts and the class flags, so it comes after
    // evaluation and classification.
    path_weight(idx);
    std::snprintf(g_path_names[idx], sizeof g_path_names[idx], "%.99s", g_class_name);
  } else {
    // The rank of an unevaluated path is not known, so the filter cannot accept it.
    if (g_path_filter) {
      g_path_count--;
      return 0;
    }
    std::snprintf(g_path_names[idx], sizeof g_path_names[idx], "%s", "Complex Logic");
  }
  g_path_truth_counts[idx] = p.base_count;
  keep_own_links();

  if (g_find_mode) {
    if (idx < MAX_LISTED_PATHS) {
      // The compact text of the path's eliminations and assignments.
      static uint8_t results[NCANDS];
      std::memset(results, 0, sizeof results);
      // The count can exceed what the list holds, so the loop stops at the list's capacity.
      for (int i = 0; i < std::min(g_elim_count, MAX_ELIM_LIST); i++)
        if (g_elim_list[i] >= 0 && g_elim_list[i] < NCANDS) results[g_elim_list[i]] = RESULT_ELIM;
      // Added with OR so that a candidate found in both lists keeps both marks.
      for (int i = 0; i < std::min(g_assign_count, MAX_ASSIGN_LIST); i++)
        if (g_assign_list[i] >= 0 && g_assign_list[i] < NCANDS) results[g_assign_list[i]] |= RESULT_ASSIGN;
      static char text[ELIM_TEXT_SIZE];
      elim_list_text(results, text, ELIM_LIST_ELIMS | ELIM_LIST_ASSIGNS, sizeof text);
      std::snprintf(g_path_result_texts[idx], sizeof g_path_result_texts[idx], "%.148s", text);
    }
    merge_result_marks();
    // The first path of a find becomes step 0 of the empty step history. With
    // the solver window closed the history keeps nothing, and posting would
    // only empty the edit buffer.
    if (g_step_total == 0 && g_solver_window_open) {
      hook_post_first_found_path(idx);
      g_solution_list_step = 0;
    }
  }

  g_saved_count++;
  if (g_search_verbose && g_path_count < 500) {
    char work_text[24];
    // Large efforts are shortened by whole division: 100000 is printed in full, 2500000 as 2500k
    // and 250000000 as 250m.
    if (work <= 100000)
      std::snprintf(work_text, sizeof work_text, "%d", work);
    else if (work <= 100000000)
      std::snprintf(work_text, sizeof work_text, "%dk", work / 1000);
    else
      std::snprintf(work_text, sizeof work_text, "%dm", work / 1000000);
    log_printf(g_search_stage, "(%d)save[%d]%c %s\n", idx + 1, nb, g_search_letter, work_text);
  }
  if (g_path_count == 500 && g_batch_mode == 0) log_text("Saving 500+ paths...\n", 4);
  return 1;
}

// ---- Weight and sort order --------------------------------------------------------------

int path_weight(int path) {
  LogicPath& p = g_paths[path];
  const int mf = methodflag;
  // The user's Favor bits count only with methodflag 0 and a non-zero interface level. Otherwise
  // the step is 0 and subtracting it changes nothing.
  const int f = (mf == 0 && g_interface_level != 0) ? 80 : 0;
  const int32_t favor = g_defs.favor;
  const uint32_t k = p.class_flags;
  auto fav = [&](int bit) { return (favor >> bit) & 1; };

  // Lower is better: size and rank add, results subtract. Four truths, rank 0 and two eliminations
  // give 12 - 10 = 2 before corrections and class bits; with the Favor step of 80 for rank 0 this
  // becomes -78.
  int w = 3 * p.base_count;
  if (!(g_logic_mode & MODE_NO_MULTI_ELIM)) w -= 9 * p.assign_count + 5 * p.elim_count;
  w += p.weight_correction;

  if (f == 80 && p.rank == 0 && fav(2)) w -= 80;
  w += 3 * p.rank;

  // Family bits and their bonus; the Favor bits 3-10 in the same order.
  static constexpr struct {
    uint32_t bit;
    int bonus;
  } kFamilies[] = {
      {0x10000, -2}, {0x20000, -2}, {0x40000, -1},  {0x80000, -1},
      {0x100000, -1}, {0x200000, -2}, {0x400000, -3}, {0x800000, 0},
  };
  // The families are independent, so a path in several of them collects each bonus.
  for (int i = 0; i < 8; i++) {
    if (k & kFamilies[i].bit) {
      w += kFamilies[i].bonus;
      if (fav(3 + i)) w -= f;
    }
  }

  if (k & 0x20000000) w += 7;
  if (k & 0x10000000) w += 3;
  if (k & 0x1000) w += 5;
  if (k & 0x1) w += 3;
  if (k & 0x2) w += 1;
  // Bit 0x8 counts only without 0x4: a path with both loses 3, not 4.
  if (k & 0x4)
    w -= 3;
  else if (k & 0x8)
    w -= 1;

  if (mf == 0 && fav(0) && (k & 0xc)) w -= f;
  if (k & 0x800) {
    w -= 4;
    if (mf == 0 && fav(1)) w -= f;
  }

  // Bits 7 to 10 add 1 each except bit 8, which adds 2, so all four together add 5.
  if (k & 0x780)
    w += static_cast<int>(((k >> 7) & 1) + 2 * ((k >> 8) & 1) + ((k >> 9) & 1) + ((k >> 10) & 1));

  if (k & 0x4000000) w += 2;
  if (k & 0x8000000) w -= 2;
  if (k & 0x40) w -= 7;
  if (k & 0x8000) w -= 7;
  if (k & 0x80000000u) w += 28;
  p.weight = w;
  return w;
}

int cmp_path_keys(const void* a, const void* b) {
  const auto* x = static_cast<const PathSortKey*>(a);
  const auto* y = static_cast<const PathSortKey*>(b);
  if (x->key != y->key) return x->key < y->key ? -1 : 1;
  return x->chain_end < y->chain_end ? -1 : 1;
}

bool path_key_less(const PathSortKey& a, const PathSortKey& b) {
  if (a.key != b.key) return a.key < b.key;
  if (a.chain_end != b.chain_end) return a.chain_end < b.chain_end;
  // The index settles full ties. std::sort does not keep equal elements in order, so without it
  // such paths could change places.
  return a.index < b.index;
}

void sort_path_keys(PathSortKey* keys, int count) {
  if (count > 1) std::sort(keys, keys + count, path_key_less);
}

// ---- Result marks -------------------------------------------------------------------------

void merge_result_marks() {
  for (int c = 0; c < NCANDS; c++) {
    // The highest result bit wins within one call, so flags 6 add mark 4 alone. Marks of earlier
    // calls stay, which lets the array gather the results of many paths until clear_result_marks.
    uint8_t f = g_result_flags[c];
    if (!(f & 7) || !(g_cube[c] & CUBE_OPEN)) continue;
    g_result_marks[c] |= (f & 4) ? 4 : (f & 2) ? 2 : 1;
  }
}

void clear_result_marks() {
  std::memset(g_result_marks, 0, sizeof g_result_marks);
  g_assign_count = 0;
  g_elim_count = 0;
}

// Returns 0 only when the buffer holds a single path without truths.
int edit_buffer_used() { return (g_path_count == 1 && g_paths[0].base_count == 0) ? 0 : 1; }

// ---- Pop-up plane commands -------------------------------------------------------------------

namespace {

// The row (t 0), column (1), cell (2) or box set (3) of a candidate.
int set_of_kind(int row, int col, int digit, int t) {
  // Numbering from 0, the rows take sets 0-80, the columns 81-161, the cells 162-242 and the boxes
  // 243-323. Row 2, column 4, digit 6 gives row set 24, column set 123 and cell set 184.
  switch (t) {
    case 0: return row * 9 + digit;
    case 1: return 81 + col * 9 + digit;
    case 2: return 162 + row * 9 + col;
    default: return 243 + box_of(row, col) * 9 + digit;
  }
}

// Sets of the plane kind t (0 RC, 1 RCB, 2 RN, 3 CN) through the hovered candidate.
int plane_sets(int t, int row, int col, int digit, int* out) {
  // Writes 27 sets for RCB and 18 for the other kinds, so out needs room for 27.
  int n = 0;
  if (t <= 1) {
    for (int i = 0; i < 9; i++) out[n++] = i * 9 + digit;
    for (int i = 0; i < 9; i++) out[n++] = 81 + i * 9 + digit;
    if (t == 1)
      for (int i = 0; i < 9; i++) out[n++] = 243 + i * 9 + digit;
  } else if (t == 2) {
    for (int i = 0; i < 9; i++) out[n++] = row * 9 + i;
    for (int i = 0; i < 9; i++) out[n++] = 162 + row * 9 + i;
  } else {
    for (int i = 0; i < 9; i++) out[n++] = 81 + col * 9 + i;
    for (int i = 0; i < 9; i++) out[n++] = 162 + i * 9 + col;
  }
  return n;
}

void toggle_plane(int t) {
  static const char* const kNames[] = {"RC", "RCB", "RN", "CN"};
  const int row = g_hover_row, col = g_hover_col, digit = g_hover_digit;
  const int r_set = row * 9 + digit;
  const int c_set = 81 + col * 9 + digit;
  const int n_set = 162 + row * 9 + col;
  // The state of the whole plane is judged by two sets through the hovered candidate. RC and RCB
  // share the same test, so RCB also switches off a plane that was set as RC, its box sets
  // included.
  bool on;
  if (t <= 1)
    on = setbits_test(*g_cur_truths, r_set) && setbits_test(*g_cur_truths, c_set);
  else if (t == 2)
    on = setbits_test(*g_cur_truths, r_set) && setbits_test(*g_cur_truths, n_set);
  else
    on = setbits_test(*g_cur_truths, c_set) && setbits_test(*g_cur_truths, n_set);

  int sets[27];
  int n = plane_sets(t, row, col, digit, sets);
  for (int i = 0; i < n; i++) {
    int s = sets[i];
    // Sets without open candidates are skipped in both directions.
    if (g_set_info[s].open_count <= 0) continue;
    // The link goes whether the plane is turned on or off, so a set never becomes truth and link
    // at once.
    setbits_clear(*g_cur_links, s);
    if (on)
      setbits_clear(*g_cur_truths, s);
    else
      setbits_set(*g_cur_truths, s);
  }
  int kind = on ? 4 : 0;
  log_printf(kind, "Set %s plane %d ", kNames[t], digit + 1);
  log_text(on ? "off\n" : "on\n", kind);
}

}  // namespace

void plane_command(int code) {
  // The code packs kind and action: 13 is kind 3 with action 2, which flips the flag of the box
  // set. Kind 4 is for clearing: code 4 empties truths and links, 9 the links alone and 14 the
  // flags.
  const int t = code % 5;
  const int a = code / 5;
  const bool edit_mode = (g_logic_mode & (MODE_TRUTHS | MODE_CANDIDATES)) != 0;

  if (t == 4) {
    if (a <= 2) push_undo(1, 1);
    if (a == 0 && edit_mode) {
      setbits_zero(*g_cur_links);
      setbits_zero(*g_cur_truths);
    } else if (a == 1 && edit_mode) {
      setbits_zero(*g_cur_links);
    } else if (a == 2) {
      clear_set_flags(SF_FLAGGED);
    }
    g_command = CMD_REEVAL;
    return;
  }
  if (t < 0) return;

  const int marked = count_marked_candidates();
  const bool set_action = a == 0 || a == 1;
  // One undo state before whatever this command changes.
  if ((g_path_count == 0 && set_action) || (marked == 1 && a != 3) || (marked > 1 && set_action && edit_mode))
    push_undo(1, 1);

  if (g_path_count == 0 && set_action) {
    setbits_zero(*g_cur_truths);
    setbits_zero(*g_cur_links);
    std::memset(g_result_flags, 0, NCANDS);
    // This also points the current pair at the new record, so the toggles below edit the stored
    // path.
    new_path_from_marks(0, 1);
  }

  if (marked == 1) {
    const int s = set_of_kind(g_hover_row, g_hover_col, g_hover_digit, t);
    switch (a) {
      case 0:
      case 1:
        if (edit_mode) {
          toggle_set(s, a);
          clean_busets();
        }
        break;
      case 2:
        // The unsigned cast rejects negative numbers with the same comparison.
        if (static_cast<unsigned>(s) < NSETS) g_set_flags[s] ^= SF_FLAGGED;
        break;
      case 3:
        // Nothing was changed and no undo state was pushed, so no evaluation is requested.
        return;
      case 4:
        if (edit_mode) toggle_plane(t);
        break;
      default:
        break;
    }
  } else if (marked > 1) {
    // With several marked candidates only the set actions apply, to each candidate in turn. The
    // index is split as row, column, digit: candidate 100 is row 1, column 2, digit 1.
    if (!(set_action && edit_mode)) return;
    // A set shared by two marked candidates is toggled twice.
    for (int c = 0; c < NCANDS; c++)
      if (g_marked_cands[c]) toggle_set(set_of_kind(c / 81, (c / 9) % 9, c % 9, t), a);
    clean_busets();
  }
  g_command = CMD_REEVAL;
}

// ---- Link graph ---------------------------------------------------------------------------------

int gr_visit(int start) {
  // Walks everything reachable from start with an explicit stack and returns how many candidates
  // were new. Visited bits and g_visit_list carry over between calls, so repeated calls gather
  // separate components and a start already visited returns 0. A fresh walk needs the bits and
  // g_visit_count cleared first.
  if (static_cast<unsigned>(start) >= NCANDS) return 0;
  int visited = 0;
  int sp = 0;
  g_visit_stack[sp++] = &g_cand_info[start];
  while (sp > 0) {
    CandInfo* rec = g_visit_stack[--sp];
    uint16_t& flag = g_cand_visit_flags[rec->index];
    // Candidates are marked when popped, not when pushed, so one can wait on the stack twice. In a
    // triangle A, B, C, A pushes B and C, then C pushes B again; the second B is dropped here.
    if (flag & 1) continue;
    flag |= 1;
    // The list holds every record at most once while the visited bits stay set.
    if (g_visit_count < NVERTS) g_visit_list[g_visit_count++] = rec;
    visited++;
    for (int i = 0; i < rec->link_count; i++) {
      CandInfo* next = rec->links[i];
      if (g_cand_visit_flags[next->index] & 1) continue;
      // Repeated entries can make the stack longer than the number of candidates, hence the limit.
      // A neighbour refused here is reached only if another candidate pushes it later.
      if (sp >= NVERTS) {
        log_text("gr_visit:quep>NVERTS\n", 3);
        continue;
      }
      g_visit_stack[sp++] = next;
    }
  }
  return visited;
}
