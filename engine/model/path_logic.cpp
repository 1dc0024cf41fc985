#include "engine/model/path_logic.h"

#include <algorithm>
#include <cstring>

#include "engine/gui_api.h"
#include "engine/model/cover_logic.h"
#include "engine/model/defs.h"
#include "engine/model/engine_state.h"
#include "engine/model/hooks.h"
#include "engine/model/perm_count.h"
#include "engine/model/perms.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/results.h"

int g_logic_pass = LOGIC_PASS_START;
int g_set_visit[NSETS];
int16_t g_set_list[SET_LIST_SIZE];
int g_set_list_count;
int g_pl_path;
int16_t* g_pl_bases = g_base_pool;
int16_t* g_pl_links = g_link_pool;
uint8_t g_saved_result_flags[NCANDS];
int g_cover_progress_shown;
int g_link_trial_shortcut = 1;
int g_visualizer_held;

namespace {

constexpr uint8_t ROLE_SOLVED_LINK = ROLE_LINK_CAND | ROLE_LINK;  // 10
constexpr uint16_t SF_UNDER_TEST = 0x100;  // the set a progress frame tests

void zero(CanSet& s) { std::memset(&s, 0, sizeof s); }

int can_limit() { return std::min(g_inode, MAX_CANS); }

bool every_perm_meets(const CanSet& sight) {
  for (int i = g_perm_level; i != g_perm_head; i = perm_next(i))
    if (!can_meets(g_perms[i], sight)) return false;
  return true;
}

// A result word of collect_results, as opposed to a failure or refusal.
bool collected(int r) { return (r & ~static_cast<int>(PF_HAS_ELIMS | PF_ZONES)) == 0; }

void begin_path(int path) {
  g_pl_path = path;
  g_pl_bases = path_base_list(path);
  g_pl_links = path_link_list(path);
}

int base_count() { return std::clamp<int>(g_paths[g_pl_path].base_count, 0, NSETS); }
int link_count() { return std::clamp<int>(g_paths[g_pl_path].link_count, 0, NSETS); }

void select_link(int s) {
  g_set_roles[s] = ROLE_SOLVED_LINK;
  g_set_flags[s] |= SF_SELECTED_LINK;
  setbits_set(*g_cur_links, s);
}

void unselect_link(int s) {
  g_set_flags[s] = static_cast<uint16_t>(g_set_flags[s] & ~SF_SELECTED_LINK);
  setbits_clear(*g_cur_links, s);
}

// Stamps the truths that have open candidates, and those candidates, with the pass.
void stamp_truths() {
  for (int i = 0; i < base_count(); i++) {
    int s = g_pl_bases[i] & 0x1ff;
    if (s >= NSETS) continue;
    bool any = false;
    for_each_open_cand(s, [&](int cand) {
      g_cand_info[cand].visit = g_logic_pass;
      any = true;
    });
    if (any) g_set_visit[s] = g_logic_pass;
  }
}

int stamped_open_cands(int set) {
  int n = 0;
  for_each_open_cand(set, [&](int cand) {
    if (g_cand_info[cand].visit == g_logic_pass) n++;
  });
  return n;
}

// The path's link list keeps the links whose role still has flag 8, in order;
// the others lose their selection.
void rebuild_links_from_roles() {
  LogicPath& p = g_paths[g_pl_path];
  int n = 0;
  for (int i = 0; i < link_count(); i++) {
    int s = g_pl_links[i] & 0x1ff;
    if (s >= NSETS) continue;
    if (g_set_roles[s] & ROLE_LINK) {
      g_set_flags[s] |= SF_SELECTED_LINK;
      setbits_set(*g_cur_links, s);
      g_pl_links[n++] = static_cast<int16_t>(s);
    } else {
      unselect_link(s);
    }
  }
  p.link_count = static_cast<int16_t>(n);
  p.flags |= PF_EVALUATED;
}

// The result of a reference solve, kept while the trials of a reduction
// overwrite the globals.
struct ResultCopy {
  int elim_count, assign_count;
  int16_t elim_list[MAX_ELIM_LIST];
  int16_t assign_list[MAX_ASSIGN_LIST];
  CanSet ext_elims, int_elims, perm_and, perm_or, results;
  int16_t path_elims, path_assigns, path_word;
  uint32_t path_flags;
  int16_t results_open;
};

ResultCopy g_reference;

// The logic of a reduction as the counted link trials see it.
struct TrialLogic {
  int16_t truths[SET_LIST_SIZE];
  int truth_count;
  bool covered_mode;  // the trials refuse links that leave a truth candidate uncovered
  bool strong;
};

TrialLogic g_trial_logic;

const EngineState kState{g_reference, g_cover_progress_shown, g_link_trial_shortcut, g_logic_pass,
                          g_pl_bases, g_pl_links, g_pl_path, g_saved_result_flags, g_set_list,
                          g_set_list_count, g_set_visit, g_trial_logic, g_visualizer_held};

void save_reference(const LogicPath& p) {
  ResultCopy& c = g_reference;
  c.elim_count = g_elim_count;
  c.assign_count = g_assign_count;
  std::memcpy(c.elim_list, g_elim_list, sizeof c.elim_list);
  std::memcpy(c.assign_list, g_assign_list, sizeof c.assign_list);
  c.ext_elims = g_ext_elim_cans;
  c.int_elims = g_int_elim_cans;
  c.perm_and = g_perm_and;
  c.perm_or = g_perm_or;
  c.results = g_set_cans[VSET2];
  c.results_open = g_set_info[VSET2].open_count;
  c.path_elims = p.elim_count;
  c.path_assigns = p.assign_count;
  c.path_word = p.result_word;
  c.path_flags = p.flags & (PF_HAS_ELIMS | PF_ZONES);
  std::memcpy(g_saved_result_flags, g_result_flags, NCANDS);
}

// Puts the reference back: counts, lists and result bitsets as well as the
// flags, so that the lists always belong to the counts.
void restore_reference(LogicPath& p) {
  const ResultCopy& c = g_reference;
  g_elim_count = c.elim_count;
  g_assign_count = c.assign_count;
  std::memcpy(g_elim_list, c.elim_list, sizeof c.elim_list);
  std::memcpy(g_assign_list, c.assign_list, sizeof c.assign_list);
  g_ext_elim_cans = c.ext_elims;
  g_int_elim_cans = c.int_elims;
  g_perm_and = c.perm_and;
  g_perm_or = c.perm_or;
  g_set_cans[VSET2] = c.results;
  g_set_info[VSET2].open_count = c.results_open;
  p.elim_count = c.path_elims;
  p.assign_count = c.path_assigns;
  p.result_word = c.path_word;
  p.flags = (p.flags & ~(PF_HAS_ELIMS | PF_ZONES)) | c.path_flags;
  std::memcpy(g_result_flags, g_saved_result_flags, NCANDS);
}

// The visualizer's segment bar over the trials of a reduction; hidden again
// however the reduction ends.
class ProgressBar {
 public:
  ProgressBar(int colour, int segments) : shown_(visualizer_on()) {
    if (shown_) hook_progress_bar_on(colour, segments);
  }
  ~ProgressBar() {
    if (shown_) hook_progress_bar_off();
  }
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

 private:
  bool shown_;
};

// ---- Link trials by counting ------------------------------------------------------------
//
// A trial of drop_redundant_links solves the logic again without one link,
// in check mode, and asks whether the result stays the reference result.
// Leaving links out only adds permutations, and every permutation of the
// links still in use agrees with the reference (the trials so far showed it),
// so the trial's solve ends in one of two ways:
// - some permutation contradicts the reference: it holds a candidate the
//   reference eliminates inside the truths, misses one the reference assigns,
//   or leaves a candidate the reference eliminates through a link outside
//   every link still in use that holds it (the check mode gives that
//   candidate a column, and such a solution takes it). The solve stops at the
//   first of them: the link is needed.
// - none does: the solve enumerates every permutation, g_perm_count becomes
//   their number, and the result differs from the reference only by the
//   candidates eliminated through links of which none is left.
// The counter of perm_count.h answers each question by counting instead of
// enumerating. Where it cannot (too many rows, its memory full, more
// permutations than the ring takes, where the enumeration order would
// decide between a contradiction and the limit) the trial is solved as
// before. The last trial is always solved: it leaves its permutations in the
// ring.

enum TrialAnswer { TRIAL_SOLVE = -1, TRIAL_NEEDED = 0, TRIAL_REDUNDANT = 1, TRIAL_STOPPED = 2 };

// Whether the trials of a reduction of list[0 .. n) (links first, nl of them)
// can be counted: plain truth solving (no assumptions, AUR sets or virtual
// set rule), a truth or a link role on every set of the list and on no other
// set, and no set twice.
bool trials_countable(const int16_t* list, int n, int nl, bool ordered) {
  if (!g_link_trial_shortcut || visualizer_on()) return false;
  if (g_assume_flags & 3) return false;
  if (g_aur_count > 0 && (g_logic_mode & MODE_APPLY_AURS)) return false;
  if ((g_vset_truths & 15) != 0 && g_vset_count != 0 && (g_logic_mode & MODE_APPLY_VS)) return false;
  bool in_list[NSETS] = {};
  TrialLogic& t = g_trial_logic;
  t.truth_count = 0;
  for (int i = 0; i < n; i++) {
    const int s = list[i] & 0x1ff;
    if (s >= NCSETS || in_list[s]) return false;
    in_list[s] = true;
    if (i < nl) {
      if (g_set_roles[s] != ROLE_SOLVED_LINK) return false;
    } else {
      if (g_set_roles[s] != ROLE_BASE) return false;
      t.truths[t.truth_count++] = static_cast<int16_t>(s);
    }
  }
  for (int s = 0; s < NSETS; s++)
    if (g_set_roles[s] && !in_list[s]) return false;
  if (t.truth_count + nl > PERM_COUNT_ROWS) return false;
  t.covered_mode = ordered;
  t.strong = (g_logic_mode & MODE_STRONG_LINKS) != 0;
  return true;
}

// Answers the current trial, whose link is already marked left out, by counting.
TrialAnswer counted_trial(LogicPath& p, const int16_t* list, int nl, const ResultCopy& ref) {
  const TrialLogic& t = g_trial_logic;
  int16_t links[SET_LIST_SIZE];
  int nk = 0;
  CanSet link_cans;
  can_clear(link_cans);
  for (int j = 0; j < nl; j++) {
    const int s = list[j] & 0x1ff;
    if (!(g_set_roles[s] & ROLE_LINK)) continue;
    links[nk++] = static_cast<int16_t>(s);
    for (int w = 0; w < g_can_words; w++) link_cans.w[w] |= g_set_cans[s].w[w];
  }
  // Refused before any matrix is built.
  if (t.covered_mode && !can_within(g_logic_cans, link_cans)) return TRIAL_NEEDED;
  if (!perm_counter_setup(t.truths, t.truth_count, links, nk, g_logic_cans, t.strong)) return TRIAL_SOLVE;
  auto gave_up = [] { return g_stop ? TRIAL_STOPPED : TRIAL_SOLVE; };
  const uint64_t all = perm_count_all();
  if (all == PERMS_UNKNOWN) return gave_up();
  // Past the ring's limit the trial fails, or contradicts the reference if a
  // contradicting permutation comes first: the solve decides.
  if (all == 0 || all > uint64_t(MAX_DLX_PERMS)) return TRIAL_SOLVE;
  bool contradicted = false;
  int ext_left = 0;
  const int limit = std::min(g_inode, MAX_CANS);
  // A permutation that misses a candidate the reference assigns holds another
  // candidate of the same truth, one the reference eliminates: the questions
  // about eliminations answer those about assignments too.
  for (int k = 0; k < limit && !contradicted; k++) {
    if (!can_has(g_check_elims, k)) continue;
    uint64_t n;
    if (can_has(g_logic_cans, k)) {
      n = perm_count_with(k);
    } else {
      if (!can_has(link_cans, k)) continue;  // no link left holds it
      ext_left++;
      n = perm_count_avoiding(g_can_cand[k]);
    }
    if (n == PERMS_UNKNOWN) return gave_up();
    contradicted = n > 0;
  }
  // The solve would have built its matrix.
  g_dlx_stamp++;
  if (contradicted) return TRIAL_NEEDED;
  // The solve ran to its end.
  g_perm_count = static_cast<int>(all);
  p.perm_count = static_cast<int>(all);
  const int internal = count_cans(ref.int_elims);
  const int elims = std::min(MAX_ELIM_LIST, ext_left + internal);
  return elims == ref.elim_count ? TRIAL_REDUNDANT : TRIAL_NEEDED;
}

int mark_only(LogicPath& p, int elims, int assigns) {
  std::memset(g_set_roles, 0, sizeof g_set_roles);
  mark_link_sets();
  g_elim_count = elims;
  g_assign_count = assigns;
  p.flags |= PF_MARKED_ONLY;
  return 0;
}

int path_logic_body(int path) {
  LogicPath& p = g_paths[path];
  g_cur_path_mask = p.mask;
  begin_path(path);
  if (p.base_count <= 0) return 0;
  g_logic_pass++;
  const int elims_before = g_elim_count, assigns_before = g_assign_count;
  if (p.base_count > MAX_ORDERED_TRUTHS && (p.flags & PF_ORDERED))
    return mark_only(p, elims_before, assigns_before);

  stamp_truths();
  g_elim_count = 0;
  g_assign_count = 0;
  std::memset(g_set_roles, 0, sizeof g_set_roles);
  const int nb = base_count();
  for (int i = 0; i < nb; i++) {
    int s = g_pl_bases[i] & 0x1ff;
    if (s < NSETS) g_set_roles[s] = ROLE_BASE;
  }
  select_link_sets(1);
  int n = 0;
  for (int i = 0; i < nb && n < SET_LIST_SIZE; i++) g_set_list[n++] = g_pl_bases[i];
  for (int i = 0; i < link_count() && n < SET_LIST_SIZE; i++) g_set_list[n++] = g_pl_links[i];
  g_set_list_count = n;
  int r = solve_set_list(path, g_set_list, n, SSL_ACCEPT_BIG);
  if (r == DLX_TOO_MANY) return mark_only(p, elims_before, assigns_before);

  if (collected(r) && !g_stop) {
    int elims = 0, assigns = 0;
    for (int k = 0; k < can_limit(); k++) {
      int cand = g_can_cand[k];
      uint8_t f = g_result_flags[cand];
      if (f & 7) g_cand_info[cand].visit = g_logic_pass;
      if (f & 3) elims++;
      if (f & 4) assigns++;
    }
    if (elims || assigns) {
      select_link_sets(2);
      int rank = drop_redundant_links(path);
      if (rank != PATH_FAILED) {
        rebuild_links_from_roles();
        return rank;
      }
    }
  }
  g_elim_count = 0;
  g_assign_count = 0;
  select_link_sets(2);
  return PATH_FAILED;
}

}  // namespace

bool visualizer_on() { return (g_defs.settings & PREF_VISUALIZER) != 0 && g_visualizer_held == 0; }

// ---- Result collection ---------------------------------------------------------------

int collect_results(int path, int mode) {
  zero(g_ext_elim_cans);
  zero(g_set_cans[VSET2]);
  g_elim_count = 0;
  g_assign_count = 0;
  const bool have_perms = g_perm_level != g_perm_head;
  const int limit = can_limit();
  int zones = 0;

  // A level without permutations holds no result (truth solving calls such a
  // logic illegal before it gets here).
  zero(g_perm_or);
  zero(g_int_elim_cans);
  zero(g_perm_and);
  if (have_perms) {
    CanSet sight;
    for (int k = 0; k < limit; k++) {
      if (!can_has(g_link_cans, k) || can_has(g_logic_cans, k)) continue;
      can_link_sight(sight, k);
      if (!every_perm_meets(sight)) continue;
      int cand = g_can_cand[k];
      g_result_flags[cand] |= RESULT_ELIM;
      can_add(g_ext_elim_cans, k);
      can_add(g_set_cans[VSET2], k);
      if (g_elim_count < MAX_ELIM_LIST) g_elim_list[g_elim_count++] = static_cast<int16_t>(cand);
    }

    for (int i = 0; i < g_can_words; i++) g_perm_and.w[i] = ~0u;
    for (int i = g_perm_level; i != g_perm_head; i = perm_next(i)) {
      const CanSet& p = g_perms[i];
      for (int w = 0; w < g_can_words; w++) {
        g_perm_or.w[w] |= p.w[w];
        g_perm_and.w[w] &= p.w[w];
      }
    }
    for (int w = 0; w < g_can_words; w++) g_int_elim_cans.w[w] = g_logic_cans.w[w] & ~g_perm_or.w[w];

    for (int k = 0; k < limit; k++) {
      int cand = g_can_cand[k];
      if (can_has(g_int_elim_cans, k)) {
        g_result_flags[cand] |= RESULT_ELIM | RESULT_INNER_ELIM;
        can_add(g_set_cans[VSET2], k);
        if (g_elim_count < MAX_ELIM_LIST) g_elim_list[g_elim_count++] = static_cast<int16_t>(cand);
      }
      if (can_has(g_perm_and, k)) {
        g_result_flags[cand] |= RESULT_ASSIGN;
        if (g_assign_count < MAX_ASSIGN_LIST) g_assign_list[g_assign_count++] = static_cast<int16_t>(cand);
      }
    }
  }
  if (mode == COLLECT_COUNT_ONLY) return 0;

  if (mode != COLLECT_PLAIN && have_perms) {
    CanSet sight;
    for (int cand = 0; cand < NCANDS; cand++) {
      if (cube_open(g_cube[cand])) continue;
      if ((g_result_flags[cand] & (RESULT_LINK_CAND | RESULT_TRUTH_CAND)) != RESULT_LINK_CAND) continue;
      cand_link_sight(sight, cand);
      if (!every_perm_meets(sight)) continue;
      g_result_flags[cand] |= RESULT_ELIM | RESULT_ZONE;
      zones++;
    }
  }
  LogicPath& p = g_paths[path];
  p.elim_count = static_cast<int16_t>(g_elim_count);
  p.assign_count = static_cast<int16_t>(g_assign_count);
  p.result_word = static_cast<int16_t>(zones);
  p.flags &= ~(PF_HAS_ELIMS | PF_ZONES);
  int word = 0;
  if (g_elim_count) word |= static_cast<int>(PF_HAS_ELIMS);
  if (zones) word |= static_cast<int>(PF_ZONES);
  p.flags |= static_cast<uint32_t>(word);
  g_set_info[VSET2].open_count = static_cast<int16_t>(g_elim_count);
  return word;
}

// ---- Path evaluation --------------------------------------------------------------------

int path_logic(int path, int keep_assumptions) {
  const int saved = g_assume_flags;
  if (!keep_assumptions) g_assume_flags = 0;
  int r = path_logic_body(path);
  g_assume_flags = saved;
  return r;
}

void select_link_sets(int mode) {
  LogicPath& p = g_paths[g_pl_path];
  if (mode == 1) {
    int n = 0;
    for (int i = 0; i < base_count(); i++) {
      int s = g_pl_bases[i] & 0x1ff;
      if (s >= NSETS) continue;
      for_each_open_cand(s, [&](int cand) {
        for (int16_t t : g_cand_info[cand].sets) {
          if (g_set_visit[t] == g_logic_pass || (g_set_roles[t] & ROLE_LINK)) continue;
          select_link(t);
          g_pl_links[n++] = t;
        }
      });
    }
    p.link_count = static_cast<int16_t>(n);
  } else if (mode == 2) {
    for (int i = 0; i < link_count(); i++) {
      int s = g_pl_links[i] & 0x1ff;
      if (s >= NSETS) continue;
      if (stamped_open_cands(s) >= 2) {
        g_set_roles[s] = ROLE_SOLVED_LINK;
        g_set_flags[s] |= SF_SELECTED_LINK;
      } else {
        g_set_roles[s] = 0;
        g_set_flags[s] = static_cast<uint16_t>(g_set_flags[s] & ~SF_SELECTED_LINK);
      }
    }
  }
}

void mark_link_sets() {
  LogicPath& p = g_paths[g_pl_path];
  stamp_truths();
  for (int i = 0; i < std::min(g_elim_count, MAX_ELIM_LIST); i++) g_cand_info[g_elim_list[i]].visit = g_logic_pass;
  for (int i = 0; i < std::min(g_assign_count, MAX_ASSIGN_LIST); i++)
    g_cand_info[g_assign_list[i]].visit = g_logic_pass;
  // The target of an ordered chain (its end) counts as its elimination, on
  // every linking: it is no truth's candidate, so a set through which the
  // chain's first step sees it holds one candidate of the truths only, and
  // without it the chain proves nothing. So a chain keeps its result however
  // often it is linked anew (a pasted one's too, in any editing mode).
  if ((p.flags & PF_ORDERED) && p.chain_end >= 0 && p.chain_end < NCANDS && cube_open(g_cube[p.chain_end]))
    g_cand_info[p.chain_end].visit = g_logic_pass;
  const int nb = base_count();
  for (int i = 0; i < nb; i++) {
    int s = g_pl_bases[i] & 0x1ff;
    if (s < NSETS) g_set_roles[s] = ROLE_BASE;
  }
  // The list is made afresh; links of the old list that are not marked again
  // lose their selection.
  for (int i = 0; i < link_count(); i++) {
    int s = g_pl_links[i] & 0x1ff;
    if (s < NSETS && !(g_set_roles[s] & ROLE_BASE)) unselect_link(s);
  }
  int n = 0;
  p.link_count = 0;
  for (int i = 0; i < nb; i++) {
    int s = g_pl_bases[i] & 0x1ff;
    if (s >= NSETS) continue;
    for_each_open_cand(s, [&](int cand) {
      for (int16_t t : g_cand_info[cand].sets) {
        if (g_set_roles[t] & (ROLE_BASE | ROLE_LINK)) continue;
        if (stamped_open_cands(t) < 2) continue;
        select_link(t);
        g_pl_links[n++] = t;
      }
    });
    p.link_count = static_cast<int16_t>(n);
  }
}

int count_path_marks(int flags) {
  int elims = 0, assigns = 0;
  for (int k = 0; k < can_limit(); k++) {
    int cand = g_can_cand[k];
    uint8_t f = g_result_flags[cand];
    if (f & 3) elims++;
    if (f & 4) assigns++;
    if ((flags & 2) && (f & 7)) g_cand_info[cand].visit = g_logic_pass;
  }
  return assigns * 65536 + elims;
}

int split_path_sets(int path) {
  LogicPath& p = g_paths[path];
  g_cur_path = path;
  point_at_path(path);
  g_cur_path_mask = p.mask;
  begin_path(path);
  g_stop = 0;
  g_elim_count = 0;
  g_assign_count = 0;
  std::memset(g_set_roles, 0, sizeof g_set_roles);
  g_logic_pass++;

  const int least = (g_logic_mode & MODE_IGNORE_SINGLES) ? 2 : 1;
  int nb = 0, nl = 0;
  for (int s = 0; s < NCSETS; s++) {
    g_set_flags[s] = static_cast<uint16_t>(g_set_flags[s] & ~SF_SELECTED_LINK);
    const SetInfo& si = g_set_info[s];
    int n = si.open_count, k = 0;
    for (int i = 0; i < n; i++) {
      int c = si.open_cands[i];
      if ((p.mask[c >> 5] >> (c & 31)) & 1) k++;
    }
    if (k == n && k >= least) {
      g_pl_bases[nb++] = static_cast<int16_t>(s);
      g_set_roles[s] = ROLE_BASE;
    } else if (k > 0 && k < n) {
      g_pl_links[nl++] = static_cast<int16_t>(s);
      g_set_roles[s] = ROLE_SOLVED_LINK;
      g_set_flags[s] |= SF_SELECTED_LINK;
    }
  }
  p.base_count = static_cast<int16_t>(nb);
  p.link_count = static_cast<int16_t>(nl);
  if (nb == 0) {
    g_stop = 1;
    return 0;
  }

  for (int c = 0; c < NCANDS; c++)
    if (g_cube[c] & CUBE_PATH) g_cand_info[c].visit = g_logic_pass;
  int n = 0;
  for (int i = 0; i < nb && n < SET_LIST_SIZE; i++) g_set_list[n++] = g_pl_bases[i];
  for (int i = 0; i < nl && n < SET_LIST_SIZE; i++) g_set_list[n++] = g_pl_links[i];
  g_set_list_count = n;
  int r = solve_set_list(path, g_set_list, n, 0);
  if (collected(r) && !g_stop && (g_elim_count || g_assign_count)) {
    select_link_sets(2);
    drop_redundant_links(path);
    if (!(g_logic_mode & MODE_STRONG_LINKS)) {
      int converted = resplit_bases(path);
      if (converted > 0 && converted <= NSETS) drop_redundant_links(path);
    }
    rebuild_links_from_roles();
  } else {
    g_elim_count = 0;
    g_assign_count = 0;
    select_link_sets(2);
  }
  if (g_stop) rebuild_links_from_roles();
  g_stop = 1;
  return 1;
}

int drop_redundant_links(int path) {
  LogicPath& p = g_paths[path];
  begin_path(path);
  int n = 0;
  for (int i = 0; i < link_count() && n < SET_LIST_SIZE; i++) {
    int s = g_pl_links[i] & 0x1ff;
    if (s < NSETS && (g_set_roles[s] & ROLE_LINK)) g_set_list[n++] = static_cast<int16_t>(s);
  }
  const int nl = n;
  const int nb = base_count();
  for (int i = 0; i < nb && n < SET_LIST_SIZE; i++) g_set_list[n++] = g_pl_bases[i];
  g_set_list_count = n;
  int r = solve_set_list(path, g_set_list, n, SSL_SAVE);
  if (!collected(r) || g_stop || (g_elim_count == 0 && g_assign_count == 0)) return PATH_FAILED;
  save_reference(p);
  const ResultCopy& ref = g_reference;
  const ProgressBar bar(0, nl);
  const bool ordered = (p.flags & PF_ORDERED) != 0;
  const int trial = ordered ? (SSL_CHECK | SSL_COVERED) : SSL_CHECK;
  const bool counted = trials_countable(g_set_list, n, nl, ordered);
  int kept = 0;
  bool last_needed = false;
  for (int i = 0; i < nl; i++) {
    int s = g_set_list[i];
    g_set_roles[s] = static_cast<uint8_t>((g_set_roles[s] & ~ROLE_LINK) | ROLE_COLUMN | ROLE_OUT);
    const TrialAnswer answer = counted && i + 1 < nl ? counted_trial(p, g_set_list, nl, ref) : TRIAL_SOLVE;
    if (answer == TRIAL_STOPPED || g_stop) return PATH_FAILED;
    bool redundant = answer == TRIAL_REDUNDANT;
    if (answer == TRIAL_SOLVE) {
      r = solve_set_list(path, g_set_list, n, trial);
      if (r == PATH_FAILED || g_stop) return PATH_FAILED;
      redundant = collected(r) && g_elim_count == ref.elim_count && g_assign_count == ref.assign_count;
    }
    if (!redundant) {
      g_set_roles[s] = static_cast<uint8_t>((g_set_roles[s] & ~ROLE_OUT) | ROLE_LINK);
      kept++;
    }
    last_needed = !redundant;
    if (visualizer_on()) show_cover_progress(g_set_roles, i, s, 3);
  }
  p.solve_counts[1] = static_cast<int16_t>(kept);
  if (last_needed) restore_reference(p);
  return kept - nb;
}

int resplit_bases(int path) {
  LogicPath& p = g_paths[path];
  begin_path(path);
  int n = 0;
  const int nb = base_count();
  for (int i = 0; i < nb && n < SET_LIST_SIZE; i++) g_set_list[n++] = g_pl_bases[i];
  const int nt = n;
  for (int i = 0; i < link_count() && n < SET_LIST_SIZE; i++) {
    int s = g_pl_links[i] & 0x1ff;
    if (s < NSETS && (g_set_roles[s] & ROLE_LINK)) g_set_list[n++] = static_cast<int16_t>(s);
  }
  g_set_list_count = n;
  int first = solve_set_list(path, g_set_list, n, SSL_SAVE);
  if (!collected(first) || g_stop) return PATH_FAILED;
  if (g_elim_count == 0 && g_assign_count == 0) return first;
  save_reference(p);
  const ResultCopy& ref = g_reference;
  const ProgressBar bar(2, nt);
  int converted = 0;
  bool last_changed = false;
  for (int i = 0; i < nt; i++) {
    int s = g_set_list[i];
    g_set_roles[s] = static_cast<uint8_t>((g_set_roles[s] & ~ROLE_BASE) | ROLE_COLUMN | ROLE_LINK |
                                          ROLE_LINK_CAND);
    int r = solve_set_list(path, g_set_list, n, SSL_CHECK);
    if (r == PATH_FAILED || g_stop) return PATH_FAILED;
    bool same = collected(r) && g_elim_count == ref.elim_count && g_assign_count == ref.assign_count;
    if (same)
      converted++;
    else
      g_set_roles[s] = static_cast<uint8_t>((g_set_roles[s] & ~(ROLE_LINK_CAND | ROLE_LINK)) | ROLE_BASE);
    last_changed = !same;
    if (visualizer_on()) show_cover_progress(g_set_roles, i, s, 2);
  }
  if (last_changed) restore_reference(p);
  if (converted) {
    int b = 0, l = 0;
    for (int i = 0; i < n; i++) {
      int s = g_set_list[i];
      if (g_set_roles[s] & ROLE_BASE)
        g_pl_bases[b++] = static_cast<int16_t>(s);
      else
        g_pl_links[l++] = static_cast<int16_t>(s);
    }
    p.base_count = static_cast<int16_t>(b);
    p.link_count = static_cast<int16_t>(l);
  }
  return converted;
}

// ---- Progress of a reduction ------------------------------------------------------------

void show_cover_progress(const uint8_t* roles, int index, int set, int kind) {
  // Only the progress bit is set and cleared again: the menus change the
  // other bits of the word while the frame is drawn.
  const bool progress_was_set = (g_logic_view_bits.fetch_or(VIEW_COVER_PROGRESS) & VIEW_COVER_PROGRESS) != 0;
  g_cover_progress_shown = 1;
  const int saved_cur = g_cur_path;
  SetBits* const saved_truths = g_cur_truths;
  SetBits* const saved_links = g_cur_links;
  uint32_t* const saved_mask = g_cur_path_mask;
  const bool test_set = set >= 0 && set < NCSETS;
  const uint16_t saved_flag = test_set ? g_set_flags[set] : 0;

  // The progress record lies past every stored path, so it is inside the
  // buffer whatever the number of stored paths.
  LogicPath& sp = g_paths[PROGRESS_PATH];
  sp.base_index = PROGRESS_LIST_INDEX;
  sp.link_index = PROGRESS_LIST_INDEX;
  sp.truth_offset = PROGRESS_PATH * SETBITS_PAIR_BYTES;
  sp.link_offset = sp.truth_offset + static_cast<int>(sizeof(SetBits));
  g_cur_path = PROGRESS_PATH;
  point_at_path(PROGRESS_PATH);
  setbits_zero(*g_cur_truths);
  setbits_zero(*g_cur_links);
  int16_t* bases = path_base_list(PROGRESS_PATH);
  int16_t* links = path_link_list(PROGRESS_PATH);
  int nb = 0, nl = 0;
  auto truth = [&](int s) {
    bases[nb++] = static_cast<int16_t>(s);
    setbits_set(*g_cur_truths, s);
  };
  for (int s = 0; s < NCSETS; s++) {
    if (s == set) {
      truth(s);
      continue;
    }
    uint8_t r = roles[s];
    if (r == 0) continue;
    if (kind == 2 && !(r & (ROLE_BASE | ROLE_COLUMN))) continue;
    if (kind == 3 && (r & ROLE_COLUMN)) {
      truth(s);
      continue;
    }
    if (r & ROLE_BASE) {
      truth(s);
    } else if (r & ROLE_LINK_CAND) {
      links[nl++] = static_cast<int16_t>(s);
      setbits_set(*g_cur_links, s);
    }
  }
  sp.base_count = static_cast<int16_t>(nb);
  sp.link_count = static_cast<int16_t>(nl);
  if (test_set) g_set_flags[set] |= SF_UNDER_TEST;
  hook_progress_frame(index);
  if (test_set) g_set_flags[set] = saved_flag;
  g_cur_path = saved_cur;
  g_cur_truths = saved_truths;
  g_cur_links = saved_links;
  g_cur_path_mask = saved_mask;
  g_cover_progress_shown = 0;
  if (!progress_was_set) g_logic_view_bits.fetch_and(static_cast<uint8_t>(~VIEW_COVER_PROGRESS));
}
