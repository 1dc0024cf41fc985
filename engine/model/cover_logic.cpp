/*
 * Solves logics as exact-cover problems on a DLX matrix. For a path or a set list, each set is a
 * row and each candidate a column: Bdlxadd builds the rows, dlx_solutions stores the solutions as
 * permutations in the ring g_perms, and collect_results evaluates them. min_exact_cover and
 * find_exact_covers turn the matrix round, with candidates as rows and sets as columns, to look
 * for covers. The footprint searches use the first form on an area of cans. The builds share the
 * d_ counters, the stamp and the lookup tables, so one must be finished before the next begins.
 */
#include "engine/model/cover_logic.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/gui_api.h"
#include "engine/model/als.h"
#include "engine/model/dlx_memo.h"
#include "engine/model/engine_state.h"
#include "engine/model/path_logic.h"
#include "engine/model/perms.h"
#include "engine/model/results.h"

// Rows and columns are numbered from 1. d_sets and d_cans are the last numbers in use, while
// d_rows and d_cols are the sizes the matrix was created with.
int d_rows, d_cols, d_sets, d_cans;
// Raised for each new build. A candidate's table entry counts only while its g_dlx_col_stamp
// equals this value, so the tables need no clearing between builds.
int g_dlx_stamp = DLX_STAMP_START;
int g_dlx_col_stamp[NCANDS];
// Holds column - 1 in the builds made by Bdlxadd, but the row number in find_exact_covers.
int16_t g_dlx_cand_col[NCANDS];
int16_t g_dlx_col_cand[DLX_COL_TABLE];
// The row of a set; min_exact_cover keeps the set's column here instead.
int16_t g_dlx_set_row[NSETS];
int16_t g_dlx_col_set[DLX_COL_TABLE];

LogicPath* g_dlx_path;
int g_dlx_false_count;
int g_dlx_sol_count;
int g_dlx_sol_len;
CanSet g_dlx_sol_cans;

int g_dlx_check;
CanSet g_check_elims;
CanSet g_check_assigns;
int g_check_count;

int g_aur_hit_count;
CanSet g_aur_hits[MAX_AUR_HITS];
int g_aur_effect;

int g_perm_count;
int g_big_perm_count;
// 1 lets dlx_solutions try dlx_each_bits first; 0 sends it straight to the dlx_next loop.
int g_solution_memo = 1;

int g_cover_count;
int16_t* g_cover_starts[MAX_COVERS];
uint16_t g_cover_lens[MAX_COVERS];
int16_t g_cover_sets[MAX_ASOLLEN];
int g_cover_min_len;

// Role bits of each set. solve_path and min_exact_cover clear and fill them on their own;
// solve_set_list reads what was put there before the call.
uint8_t g_set_roles[NSETS];
CanSet g_logic_cans;
CanSet g_link_cans;
CanSet g_prune_link_cans;
int g_stop_owned = 0;

namespace {
const EngineState kState{d_cans, d_cols, d_rows, d_sets, g_aur_effect, g_aur_hit_count, g_aur_hits,
                          g_big_perm_count, g_check_assigns, g_check_count, g_check_elims,
                          g_cover_count, g_cover_lens, g_cover_min_len, g_cover_sets,
                          g_cover_starts, g_dlx_cand_col, g_dlx_check, g_dlx_col_cand,
                          g_dlx_col_set, g_dlx_col_stamp, g_dlx_false_count, g_dlx_path,
                          g_dlx_set_row, g_dlx_sol_cans, g_dlx_sol_count, g_dlx_sol_len,
                          g_dlx_stamp, g_link_cans, g_logic_cans, g_perm_count, g_prune_link_cans,
                          g_set_roles, g_solution_memo, g_stop_owned};
}  // namespace

namespace {

void zero(CanSet& s) { std::memset(&s, 0, sizeof s); }

void or_into(CanSet& a, const CanSet& b) {
  for (int i = 0; i < g_can_words; i++) a.w[i] |= b.w[i];
}

CanSet and_of(const CanSet& a, const CanSet& b) {
  CanSet out;
  zero(out);
  for (int i = 0; i < g_can_words; i++) out.w[i] = a.w[i] & b.w[i];
  return out;
}

bool vset_applied() {
  return (g_vset_truths & 15) != 0 && g_vset_count != 0 && (g_logic_mode & MODE_APPLY_VS) != 0;
}

int stop_raised(void*) { return g_stop != 0; }

// A search started while a long operation runs (g_stop 0) ends as soon as the
// user stops it, however long it goes without a solution; so does one that
// starts after the stop, while the operation that cleared the stop word is
// still under way. One started while the engine is idle (g_stop already 1)
// runs as it always did.
void watch_stop(DlxContext* ctx) {
  if (g_stop == 0 || g_stop_owned > 0) dlx_set_stop_poll(ctx, stop_raised, nullptr);
}

// A set number a row may be built from: the constraint sets and the virtual set.
bool row_set(int s) { return s >= 0 && s <= VSET; }

// Calls f(candidate, can) for the set's open candidates (for_each_open_cand).
// Candidates without a can number (a grid that the numbering refused) are
// skipped: no bitset can hold them.
template <class F>
void for_each_set_cand(int set, F&& f) {
  for_each_open_cand(set, [&](int cand) {
    const int k = g_can_index[cand];
    if (k != NO_CAN && k < MAX_CANS) f(cand, k);
  });
}

// Every candidate of a set, open or not, for the elimination-zone marks.
void mark_zone(int set, uint8_t bit) {
  if (set == VSET) {
    for_each_set_cand(set, [&](int cand, int) { g_result_flags[cand] |= bit; });
    return;
  }
  for (int16_t cand : g_set_info[set].static_cands) g_result_flags[cand] |= bit;
}

void empty_ring() {
  g_perm_head = 0;
  g_perm_level = 0;
  g_perm_prev_level = 0;
  g_perm_wrap = 0;
}

// The state every truth solving starts from (the roles only where asked).
void start_build(int path, bool clear_roles) {
  g_dlx_path = path >= 0 ? &g_paths[path] : nullptr;
  empty_ring();
  if (clear_roles) std::memset(g_set_roles, 0, sizeof g_set_roles);
  zero(g_logic_cans);
  zero(g_link_cans);
  std::memset(g_result_flags, 0, NCANDS);
  d_sets = 0;
  d_cans = 0;
  g_dlx_false_count = 0;
  g_dlx_sol_count = 0;
  g_dlx_sol_len = 0;
}

// The candidates of a solution (slack columns skipped) as cans.
void solution_cans(const int* sol, int n, CanSet& out) {
  zero(out);
  for (int i = 0; i < n; i++) {
    int col = sol[i];
    if (col <= 0 || col >= DLX_COL_TABLE) continue;
    int cand = g_dlx_col_cand[col];
    if (cand < 0) continue;
    int k = g_can_index[cand];
    if (k != NO_CAN && k < MAX_CANS) can_add(out, k);
  }
}

// A slack column in the link's row, so that the link may stay without a true
// candidate. With strong links a link whose cans all lie in the truths gets
// none and must hold exactly one truth (a link without cans keeps its slack:
// it could never be met). 0, or 1 when the column or entry is refused.
int add_slack(DlxContext* ctx, int set) {
  const CanSet& cans = g_set_cans[set];
  if ((g_logic_mode & MODE_STRONG_LINKS) && !can_empty(cans) && can_within(cans, g_logic_cans))
    return 0;
  // A slack column has an entry in this one row only, so choosing it satisfies the link and
  // excludes nothing else. Bdlxadd must have added the link's row before, as g_dlx_set_row is read
  // below.
  int col = d_cans + 1;
  if (col + 1 >= d_cols || col >= DLX_COL_TABLE) return 1;
  if (dlx_decl_col(ctx, col, 1) != 0) return 1;
  d_cans++;
  g_dlx_col_cand[col] = -1;
  if (dlx_decl_entry(ctx, g_dlx_set_row[set], col) != 0) return 1;
  return 0;
}

}  // namespace

// ---- Row builder -----------------------------------------------------------------

int Bdlxadd(DlxContext* ctx, int set, int flags) {
  // Row numbers run from 1 to d_rows - 1. A failure further down can leave the row half built and
  // its new columns counted in d_cans, so the callers free the matrix instead of going on with it.
  if (d_sets + 1 >= d_rows) return 1;
  if (!row_set(set)) return 1;
  int mult = 1;
  // A row has to be met exactly mult times: once for an ordinary set, and as often as
  // g_vset_truths asks for an applied virtual set.
  if (set == VSET && vset_applied()) mult = g_vset_truths & 15;
  const int row = d_sets + 1;
  if (dlx_decl_row(ctx, row, mult) != 0) {
    log_text("DLX:decl row\n", 3);
    return 1;
  }
  g_dlx_set_row[set] = static_cast<int16_t>(row);
  if (set == VSET && (flags & ADD_LINK_ROW)) log_text("DLX with VSET link\n", 3);

  const bool assumed_false = (g_assume_flags & 1) != 0;
  bool failed = false;
  for_each_set_cand(set, [&](int cand, int can) {
    if (failed) return;
    // An assumed-false candidate gets no entry in any row, so no solution can hold it. Testing
    // both flag bits first counts it once, even when it lies in several sets.
    if (assumed_false && can_has(g_assume_false, can)) {
      if ((g_result_flags[cand] & 3) != 3) {
        g_result_flags[cand] |= 3;
        g_dlx_false_count++;
      }
      return;
    }
    int col;
    // The candidate already has a column from an earlier row of this build, so this row only adds
    // an entry to it. The shared column is what ties a truth to a link.
    if (g_dlx_col_stamp[cand] == g_dlx_stamp) {
      col = g_dlx_cand_col[cand] + 1;
    } else {
      // A link row opens no column for a candidate outside the truths; where the link has a slack
      // column, that stands for the case. With g_dlx_check on, the saved eliminations and
      // assignments get columns too, or take could not see them in a solution.
      bool wanted = (flags & ADD_BASE_ROW) || can_has(g_logic_cans, can) ||
                    (g_dlx_check && (can_has(g_check_elims, can) || can_has(g_check_assigns, can)));
      if (!wanted) return;
      col = d_cans + 1;
      if (col >= DLX_COL_TABLE || dlx_decl_col(ctx, col, 1) != 0) {
        log_text("DLX:decl col\n", 3);
        failed = true;
        return;
      }
      d_cans++;
      g_dlx_col_stamp[cand] = g_dlx_stamp;
      g_dlx_cand_col[cand] = static_cast<int16_t>(col - 1);
      g_dlx_col_cand[col] = static_cast<int16_t>(cand);
      if (col + 1 >= d_cols) {
        log_text("Bdlxadd\n", 3);
        failed = true;
        return;
      }
    }
    if (dlx_decl_entry(ctx, row, col) != 0) {
      log_text("DLX:entry\n", 3);
      failed = true;
    }
  });
  if (failed) return 1;
  d_sets++;
  return 0;
}

// ---- Solution loop ---------------------------------------------------------------

namespace {

// Steps 3-6 of the solution loop for one solution after another.
struct SolutionSteps {
  int mode;
  bool aurs;
  int aur_n;
  bool vset;
  int vset_need;
  int words;
  int result = DLX_DONE;  // when a step ends the loop

  // One solution: its candidates and its number of columns. False when it
  // ends the loop (result says how).
  bool take(const CanSet& cans, int n) {
    // A stopped run ends as DLX_DONE, just like a finished one, so solve_path and solve_set_list
    // test g_stop before they use the permutations.
    if (g_stop) {
      result = DLX_DONE;
      return false;
    }
    g_dlx_sol_len = n;
    g_dlx_sol_cans = cans;
    if (aurs) {
      bool rejected = false;
      for (int a = 0; a < aur_n && !rejected; a++) {
        // A solution breaks an AUR when it holds more than limit candidates of the mask: with
        // limit 2, three of them reject it. Rejected solutions are kept in g_aur_hits, cut to the
        // truths, while there is room, and the enumeration goes on.
        if (count_cans(and_of(cans, g_aur_masks[a])) > g_aur_sets[a].limit) rejected = true;
      }
      if (rejected) {
        if (g_aur_hit_count < MAX_AUR_HITS) g_aur_hits[g_aur_hit_count++] = and_of(cans, g_logic_cans);
        return true;
      }
    }
    CanSet& out = g_perms[g_perm_head];
    zero(out);
    for (int w = 0; w < words; w++) out.w[w] = cans.w[w] & g_logic_cans.w[w];
    // The permutation has been written at the ring's head already. With too few candidates in the
    // virtual set the head is not moved, so the next solution overwrites the slot.
    if (vset && count_cans(and_of(out, g_set_cans[VSET])) < vset_need) return true;
    g_perm_head = perm_next(g_perm_head);
    if (g_dlx_check) {
      uint32_t bad = 0;
      // Collects both kinds of contradiction: the solution holds a candidate saved as eliminated,
      // or lacks one saved as assigned. One such solution disproves the saved result, so the loop
      // ends.
      for (int w = 0; w < words; w++) bad |= (cans.w[w] & g_check_elims.w[w]) | (g_check_assigns.w[w] & ~cans.w[w]);
      if (bad) {
        result = DLX_CONTRADICTED;
        return false;
      }
    }
    g_dlx_sol_count++;
    if (g_dlx_sol_count > MAX_DLX_PERMS) {
      result = DLX_TOO_MANY;
      return false;
    }
    if ((mode & SSL_ACCEPT_BIG) && g_dlx_sol_count > BIG_PERMS) {
      log_text("very big\n", 1);
      result = DLX_TOO_MANY;
      return false;
    }
    return true;
  }

  // Adapts take to the callback of dlx_each_bits: true, meaning go on, becomes 0. bits must hold
  // CAN_WORDS words, the width that dlx_solutions asks for.
  static int visit(void* arg, const uint32_t* bits, int n) {
    auto* steps = static_cast<SolutionSteps*>(arg);
    CanSet cans;
    std::memcpy(cans.w, bits, sizeof cans.w);
    return steps->take(cans, n) ? 0 : 1;
  }
};

}  // namespace

// Enumerates a matrix that is already built and passes each solution to take. The ring, the
// solution count and g_logic_cans must have been prepared by start_build and the caller's row
// loops. g_perm_count is written only when the enumeration runs to its end with permutations
// stored; after a stop it still has its earlier value.
int dlx_solutions(DlxContext* ctx, int mode) {
  g_dlx_depth_limit = 0;
  g_aur_hit_count = 0;
  if (g_assume_flags & 2) {
    for (int i = 0; i < g_assume_true_count; i++) {
      int cand = g_assume_true_list[i];
      int k = g_can_index[cand];
      if (k == NO_CAN || k >= MAX_CANS || !can_has(g_logic_cans, k)) continue;
      if (g_dlx_col_stamp[cand] != g_dlx_stamp) continue;
      if (dlx_force(ctx, g_dlx_cand_col[cand] + 1) != 0) return DLX_BAD_ASSUMPTION;
    }
  }
  SolutionSteps steps{mode,
                      g_aur_count > 0 && (g_logic_mode & MODE_APPLY_AURS) != 0,
                      std::min(g_aur_count, MAX_AURS),
                      vset_applied(),
                      std::max(1, g_vset_truths & 15),
                      g_can_words};
  // The can of each column, looked up once for the whole enumeration (-1 for
  // a slack column and a candidate without a can).
  int16_t col_can[DLX_COL_TABLE];
  const int cols = std::min(d_cans + 1, DLX_COL_TABLE);
  col_can[0] = -1;
  for (int col = 1; col < cols; col++) {
    const int cand = g_dlx_col_cand[col];
    const int k = cand < 0 ? NO_CAN : g_can_index[cand];
    col_can[col] = static_cast<int16_t>(k == NO_CAN || k >= MAX_CANS ? -1 : k);
  }
  watch_stop(ctx);
  // Both ways hand their solutions to the same take. The dlx_next loop runs when the memo is off
  // or dlx_each_bits refuses.
  const int each = g_solution_memo ? dlx_each_bits(ctx, col_can, CAN_WORDS, SolutionSteps::visit, &steps)
                                   : DLX_EACH_REFUSED;
  if (each == DLX_EACH_ENDED) return steps.result;
  if (each == DLX_EACH_STOPPED) return DLX_DONE;
  if (each == DLX_EACH_REFUSED) {
    for (;;) {
      int n = 0;
      int* sol = dlx_next(ctx, &n);
      if (!sol) {
        if (dlx_stopped(ctx)) return DLX_DONE;
        break;
      }
      CanSet cans;
      zero(cans);
      for (int i = 0; i < n; i++) {
        const int col = sol[i];
        if (col <= 0 || col >= cols) continue;
        const int k = col_can[col];
        if (k >= 0) can_add(cans, k);
      }
      if (!steps.take(cans, n)) return steps.result;
    }
  }
  // Only stored permutations count: a logic all of whose solutions the rules
  // threw away has no permutation, just like one without solutions.
  if (g_dlx_sol_count > 0) {
    g_perm_count = g_dlx_sol_count;
    if (g_dlx_path) g_dlx_path->perm_count = g_dlx_sol_count;
    return DLX_DONE;
  }
  return DLX_NO_SOLUTION;
}

// ---- Truth solving of a path -----------------------------------------------------------

int solve_path(int path, int flags) {
  LogicPath& p = g_paths[path];
  const int16_t* bases = path_base_list(path);
  const int16_t* links = path_link_list(path);
  const int nb = std::clamp<int>(p.base_count, 0, MAX_LIST_SETS);
  const int nl = std::clamp<int>(p.link_count, 0, NSETS);
  start_build(path, true);
  p.solve_counts[1] = 0;
  auto done = [&](int result) {
    p.flags |= PF_EVALUATED;
    return result;
  };
  auto fail = [&](uint32_t flag) {
    p.flags |= flag;
    return done(PATH_FAILED);
  };
  // A path without truths returns its flags word, not 0 or PATH_FAILED, and no matrix is built.
  if (nb == 0) return done(static_cast<int>(p.flags | PF_EVALUATED));
  g_dlx_check = 0;
  const bool zones = (flags & SP_ZONES) && (g_style_flags & STYLE_ZONES);
  auto selected = [&](int s) { return row_set(s) && (g_set_flags[s] & SF_SELECTED_LINK); };

  // Large paths: truths that touch neither a selected link nor another truth
  // cannot matter and stay out of the matrix.
  bool left_out[MAX_LIST_SETS] = {};
  // 9 truths and 3 links count as large: 9 > 7 and 9 - 3 > 5. A truth that shares no candidate
  // with the other sets only multiplies the solutions, by 4 if it has 4 candidates. With AURs
  // applied nothing is left out, because an AUR counts candidates over the whole solution and even
  // an isolated truth can push it past its limit.
  const bool large = nb > 7 && nb - nl > 5 && !(g_aur_count > 0 && (g_logic_mode & MODE_APPLY_AURS));
  if (large) {
    zero(g_prune_link_cans);
    for (int i = 0; i < nl; i++) {
      int s = links[i] & 0x1ff;
      if (selected(s)) or_into(g_prune_link_cans, g_set_cans[s]);
    }
    for (int i = 0; i < nb; i++) {
      int s = bases[i];
      if (!row_set(s)) continue;
      bool meets = can_meets(g_set_cans[s], g_prune_link_cans);
      for (int j = 0; j < nb && !meets; j++) {
        if (j != i && row_set(bases[j])) meets = can_meets(g_set_cans[s], g_set_cans[bases[j]]);
      }
      left_out[i] = !meets;
    }
  }

  g_dlx_stamp++;
  int can_sum = 0;
  for (int i = 0; i < nb; i++)
    if (row_set(bases[i])) can_sum += g_set_can_count[bases[i]];
  // Upper bound for the columns: one per candidate of each truth, counted again where truths
  // overlap, one slack per link, and 2 because numbering starts at 1 and one number stays spare.
  // Truths of 4, 3 and 2 candidates with 2 links give 9 + 2 + 2 = 13.
  d_cols = can_sum + nl + 2;
  d_rows = nb + nl + 2;
  DlxContext* ctx = dlx_new(d_rows, d_cols);
  if (!ctx) {
    log_text("DLX A limit\n", 4);
    return fail(PF_TOO_BIG);
  }
  bool build_failed = false;
  int truth_rows = 0;
  // The truths come before the links: a link row asks g_logic_cans which of its candidates matter,
  // so that set must be complete by then.
  for (int i = 0; i < nb && !build_failed; i++) {
    int s = bases[i];
    if (!row_set(s) || left_out[i]) continue;
    if (Bdlxadd(ctx, s, ADD_BASE_ROW)) {
      build_failed = true;
      break;
    }
    or_into(g_logic_cans, g_set_cans[s]);
    if (zones) mark_zone(s, RESULT_TRUTH_CAND);
    g_set_roles[s] = ROLE_BASE;
    truth_rows++;
  }
  if (!build_failed && large && truth_rows <= 1) {
    dlx_free(ctx);
    return fail(PF_TOO_BIG);
  }
  for (int i = 0; i < nl && !build_failed; i++) {
    int s = links[i] & 0x1ff;
    if (!selected(s) || (g_set_roles[s] & ROLE_BASE)) continue;
    or_into(g_link_cans, g_set_cans[s]);
    if (Bdlxadd(ctx, s, ADD_LINK_ROW)) {
      build_failed = true;
      break;
    }
    g_set_roles[s] = ROLE_LINK_CAND | ROLE_LINK;
    p.solve_counts[1]++;
    if (zones) mark_zone(s, RESULT_LINK_CAND);
  }
  // Only links that were given a row get slack: the role comparison passes over sets that are
  // truths.
  for (int i = 0; i < nl && !build_failed; i++) {
    int s = links[i] & 0x1ff;
    if (!selected(s) || g_set_roles[s] != (ROLE_LINK_CAND | ROLE_LINK)) continue;
    if (add_slack(ctx, s)) build_failed = true;
  }
  if (d_cans >= d_cols) log_text("d_cans>=d_cols\n", 3);
  if (d_sets >= d_rows) log_text("d_sets>=d_rows\n", 3);
  // A matrix that could not be built is handled like one with too many solutions, so both end in
  // PF_TOO_BIG.
  int r = build_failed ? DLX_TOO_MANY : dlx_solutions(ctx, flags & SP_BIG);
  dlx_free(ctx);
  if (r == DLX_TOO_MANY) {
    log_text("DLX A limit\n", 4);
    return fail(PF_TOO_BIG);
  }
  // After a stop the permutations are incomplete and could seem to prove too much, so they are
  // dropped before collect_results. The path still counts as evaluated.
  if (g_stop) return done(g_stop);
  p.solve_counts[2] = static_cast<int16_t>(count_cans(g_logic_cans));
  if (r == DLX_BAD_ASSUMPTION) {
    log_text("Bad Assumption\n", 4);
    return fail(PF_BAD_ASSUMPTION);
  }
  if (r == DLX_NO_SOLUTION) {
    log_text("Illegal logic\n", 4);
    name_logic("Illegal Logic");
    std::snprintf(g_path_names[path], sizeof g_path_names[path], "%s", "Illegal Logic");
    return fail(PF_ILLEGAL);
  }

  // With AURs applied, the result without them: the rejected solutions join
  // the level for a count, then leave it again.
  g_aur_effect = 0;
  bool compare = false;
  int elims_without = 0, assigns_without = 0;
  if (g_aur_count > 0 && (g_logic_mode & MODE_APPLY_AURS) && g_aur_hit_count > 0) {
    // The rejected solutions are written behind the valid ones and counted together with them;
    // then the head goes back, so that the second collect_results works on the valid ones alone.
    // If it finds 5 eliminations where the first found 3, bit 0 of g_aur_effect is set.
    int head = g_perm_head;
    for (int i = 0; i < g_aur_hit_count; i++) {
      g_perms[g_perm_head] = g_aur_hits[i];
      g_perm_head = perm_next(g_perm_head);
    }
    collect_results(path, COLLECT_COUNT_ONLY);
    elims_without = g_elim_count;
    assigns_without = g_assign_count;
    g_perm_head = head;
    compare = true;
  }
  collect_results(path, zones ? COLLECT_ZONES : COLLECT_PLAIN);
  if (compare) {
    if (g_elim_count != elims_without) g_aur_effect |= 1;
    if (g_assign_count != assigns_without) g_aur_effect |= 2;
  }
  if (flags) {
    p.solve_counts[0] = static_cast<int16_t>(set_status_bits(links, nl));
    if ((flags & SP_ZONES) && !(flags & SP_NO_VSET)) vset_status(VSET);
  }
  return done(0);
}

// ---- Truth solving of a set list -------------------------------------------------------

int solve_set_list(int path, const int16_t* sets, int count, int mode) {
  LogicPath& p = g_paths[path];
  // The roles are not cleared: they must be in g_set_roles before the call and decide whether a
  // listed set is a truth, a link or left out.
  start_build(path, false);
  g_dlx_check = (mode & SSL_CHECK) ? 1 : 0;
  count = std::clamp(count, 0, SET_LIST_SIZE);

  int truths = 0, links = 0, can_sum = 0;
  for (int i = 0; i < count; i++) {
    int s = sets[i] & 0x1ff;
    if (!row_set(s)) continue;
    uint8_t role = g_set_roles[s];
    // In this loop and the ones below, ROLE_OUT wins over the other roles, and ROLE_BASE over
    // ROLE_LINK_CAND.
    if (role & ROLE_OUT) continue;
    if (role & ROLE_BASE) {
      truths++;
      can_sum += g_set_can_count[s];
      or_into(g_logic_cans, g_set_cans[s]);
    } else if (role & ROLE_LINK_CAND) {
      links++;
      or_into(g_link_cans, g_set_cans[s]);
    }
  }
  if (truths == 0) return SSL_EMPTY;
  if ((mode & SSL_COVERED) && !can_within(g_logic_cans, g_link_cans)) return SSL_UNCOVERED;

  g_dlx_stamp++;
  // Saved candidates may lie outside the truths, so link rows can open up to g_check_count columns
  // more.
  d_cols = can_sum + links + 2 + (g_dlx_check ? g_check_count : 0);
  d_rows = count + 2;
  DlxContext* ctx = dlx_new(d_rows, d_cols);
  auto build_fail = [&](const char* text) {
    log_text(text, 4);
    p.flags |= PF_TOO_BIG;
    return PATH_FAILED;
  };
  if (!ctx) return build_fail("DLX limit2\n");
  // Truths first: a link row only meets candidates that already have a column.
  for (int pass = 0; pass < 2; pass++) {
    for (int i = 0; i < count; i++) {
      int s = sets[i] & 0x1ff;
      if (!row_set(s)) continue;
      uint8_t role = g_set_roles[s];
      if (role & ROLE_OUT) continue;
      bool base = (role & ROLE_BASE) != 0;
      if (pass == 0 ? !base : (base || !(role & ROLE_LINK_CAND))) continue;
      if (Bdlxadd(ctx, s, base ? ADD_BASE_ROW : ADD_LINK_ROW)) {
        dlx_free(ctx);
        return build_fail("DLX limit2\n");
      }
    }
  }
  for (int i = 0; i < count; i++) {
    int s = sets[i] & 0x1ff;
    if (!row_set(s)) continue;
    uint8_t role = g_set_roles[s];
    if ((role & (ROLE_OUT | ROLE_BASE)) || !(role & ROLE_LINK_CAND)) continue;
    if (add_slack(ctx, s)) {
      dlx_free(ctx);
      return build_fail("DLX limitr\n");
    }
  }
  int r = dlx_solutions(ctx, mode);
  dlx_free(ctx);
  switch (r) {
    case DLX_BAD_ASSUMPTION:
      log_text("Bad assumption\n", 4);
      return PATH_FAILED;
    case DLX_TOO_MANY:
      p.flags |= PF_TOO_BIG;
      // With SSL_ACCEPT_BIG the caller gets DLX_TOO_MANY and the count reached so far instead of a
      // plain failure.
      if (mode & SSL_ACCEPT_BIG) {
        g_big_perm_count = g_dlx_sol_count;
        return DLX_TOO_MANY;
      }
      log_text("DLX too big\n", 4);
      return PATH_FAILED;
    case DLX_NO_SOLUTION:
      p.flags |= PF_ILLEGAL;
      return PATH_FAILED;
    case DLX_CONTRADICTED:
      return DLX_CONTRADICTED;
    default:
      break;
  }
  if (g_stop) return PATH_FAILED;
  int result = collect_results(path, COLLECT_PLAIN);
  if (mode & SSL_SAVE) {
    // Saves the eliminations and assignments that take compares with when a later call passes
    // SSL_CHECK; their number enlarges that call's matrix.
    zero(g_check_elims);
    zero(g_check_assigns);
    for (int i = 0; i < g_can_words; i++) {
      g_check_elims.w[i] = g_ext_elim_cans.w[i] | g_int_elim_cans.w[i];
      g_check_assigns.w[i] = g_perm_and.w[i] & g_logic_cans.w[i];
    }
    g_check_count = count_cans(g_check_elims) + count_cans(g_check_assigns);
  }
  return result;
}

// ---- Minimum cover ----------------------------------------------------------------------

int min_exact_cover(const int16_t* bases, int base_count, const int16_t* links, int link_count,
                    int extra) {
  // Here the rows are the open candidates of the truths and the columns the selected links, so a
  // solution is a choice of links that holds each candidate exactly once. Truths {a, b} and {c}
  // with links {a, c} and {b} make 3 rows and 2 columns, and the result is 2. A result of 0 stands
  // for no cover as well as for a failed build.
  g_dlx_stamp++;
  g_cover_count = 0;
  std::memset(g_set_roles, 0, sizeof g_set_roles);
  int fewest = 999;
  base_count = std::clamp(base_count, 0, NSETS);
  link_count = std::clamp(link_count, 0, NSETS);
  for (int i = 0; i < base_count; i++)
    if (row_set(bases[i])) g_set_roles[bases[i]] = ROLE_BASE;
  int selected = 0;
  for (int i = 0; i < link_count; i++) {
    int s = links[i] & 0x1ff;
    if (!row_set(s) || !(g_set_flags[s] & SF_SELECTED_LINK)) continue;
    selected++;
    if (!(g_set_roles[s] & ROLE_BASE)) g_set_roles[s] |= ROLE_LINK_CAND;
  }
  int rows = 0;
  for (int i = 0; i < base_count; i++)
    if (row_set(bases[i])) for_each_set_cand(bases[i], [&](int, int) { rows++; });
  d_rows = rows + 1;
  d_cols = selected + 1;
  d_sets = 0;
  d_cans = 0;
  DlxContext* ctx = dlx_new(d_rows, d_cols);
  if (!ctx) return 0;
  bool failed = false;
  for (int i = 0; i < base_count && !failed; i++) {
    if (!row_set(bases[i])) continue;
    for_each_set_cand(bases[i], [&](int cand, int) {
      if (failed) return;
      int row = ++d_sets;
      if (dlx_decl_row(ctx, row, 1) != 0) {
        failed = true;
        return;
      }
      const CandInfo& ci = g_cand_info[cand];
      for (int16_t t : ci.sets) {
        uint8_t role = g_set_roles[t];
        if (!(role & ROLE_LINK_CAND) || (role & ROLE_BASE)) continue;
        int col;
        if (role & ROLE_COLUMN) {
          // In this build g_dlx_set_row holds the link's column, and ROLE_COLUMN tells that the
          // link has been given one.
          col = g_dlx_set_row[t];
        } else {
          col = ++d_cans;
          if (col >= d_cols) {
            log_text("dlx cols over(2)\n", 3);
            failed = true;
            return;
          }
          if (dlx_decl_col(ctx, col, 1) != 0) {
            failed = true;
            return;
          }
          g_set_roles[t] |= ROLE_COLUMN;
          g_dlx_set_row[t] = static_cast<int16_t>(col);
          g_dlx_col_set[col] = t;
        }
        if (dlx_decl_entry(ctx, row, col) != 0) failed = true;
      }
    });
  }
  if (!failed) {
    // 3 truths with extra 1 set the depth limit to 4. The limit is a global, so it goes back to 0
    // after the loop and does not cut later searches short.
    g_dlx_depth_limit = base_count + extra;
    watch_stop(ctx);
    int n = 0;
    while (dlx_next(ctx, &n)) {
      g_cover_count++;
      fewest = std::min(fewest, n);
    }
    g_dlx_depth_limit = 0;
  }
  dlx_free(ctx);
  return (failed || fewest == 999) ? 0 : fewest;
}

int path_min_cover(int path, int extra) {
  const LogicPath& p = g_paths[path];
  return min_exact_cover(path_base_list(path), p.base_count, path_link_list(path), p.link_count, extra);
}

// ---- Cover enumeration --------------------------------------------------------------------

int find_exact_covers(const CanSet& mask, const int16_t* sets, int count, const int16_t* als,
                      int als_count) {
  // The rows are the candidates of mask. Columns 1 to count are the sets in list order, and the
  // columns after them are the ALS entries.
  g_cover_count = 0;
  g_cover_min_len = 999;
  g_dlx_check = 0;
  g_dlx_stamp++;
  count = std::max(count, 0);
  als_count = std::max(als_count, 0);
  int rows = count_cans(mask);
  d_rows = rows + 1;
  d_cols = count + 1 + als_count;
  d_sets = 0;
  d_cans = 0;
  if (d_cols > DLX_COL_TABLE) {
    log_text("DLX:decl col\n", 3);
    return 0;
  }
  DlxContext* ctx = dlx_new(d_rows, d_cols);
  if (!ctx) return 0;
  bool failed = false;
  for (int k = next_can_bit(mask, 0); k >= 0 && !failed; k = next_can_bit(mask, k + 1)) {
    int cand = g_can_cand[k];
    int row = ++d_sets;
    if (dlx_decl_row(ctx, row, 1) != 0) failed = true;
    g_dlx_col_stamp[cand] = g_dlx_stamp;
    g_dlx_cand_col[cand] = static_cast<int16_t>(row);
  }
  auto row_of_can = [&](int k) {
    int cand = g_can_cand[k];
    return g_dlx_col_stamp[cand] == g_dlx_stamp ? g_dlx_cand_col[cand] : 0;
  };
  for (int i = 0; i < count && !failed; i++) {
    int s = sets[i] & 0x1ff;
    // An entry that is no valid set still uses up its column, so that a column number above count
    // means an ALS.
    int col = ++d_cans;
    g_dlx_col_set[col] = static_cast<int16_t>(s);
    if (dlx_decl_col(ctx, col, 1) != 0) {
      failed = true;
      break;
    }
    if (!row_set(s)) continue;
    for_each_set_cand(s, [&](int, int k) {
      if (!failed && can_has(mask, k) && dlx_decl_entry(ctx, row_of_can(k), col) != 0) failed = true;
    });
  }
  for (int i = 0; i < als_count && !failed; i++) {
    int e = als[i];
    int col = ++d_cans;
    g_dlx_col_set[col] = static_cast<int16_t>((e & COVER_INDEX_MASK) | COVER_ALS_FLAG);
    if (dlx_decl_col(ctx, col, 1) != 0) {
      failed = true;
      break;
    }
    if (e < 0 || e > MAX_ALS) continue;
    const CanSet& cans = g_als_cans[e];
    for (int k = next_can_bit(cans, 0); k >= 0 && !failed; k = next_can_bit(cans, k + 1)) {
      if (can_has(mask, k) && dlx_decl_entry(ctx, row_of_can(k), col) != 0) failed = true;
    }
  }
  if (failed) {
    dlx_free(ctx);
    return 0;
  }
  int total = 0;
  int n = 0;
  watch_stop(ctx);
  while (int* sol = dlx_next(ctx, &n)) {
    g_cover_min_len = std::min(g_cover_min_len, n);
    bool uses_als = false;
    for (int i = 0; i < n; i++)
      if (sol[i] > count) uses_als = true;
    // Covers made of sets alone are not stored, but they have already been counted in
    // g_cover_min_len.
    if (!uses_als) continue;
    if (total + n > MAX_ASOLLEN) {
      log_text("MAX_ASOLLEN\n", 3);
      break;
    }
    // Covers are packed end to end: two covers of 3 and 2 entries start at positions 0 and 3 of
    // g_cover_sets. The pointers hold until the next call, which writes from position 0 again.
    g_cover_starts[g_cover_count] = &g_cover_sets[total];
    g_cover_lens[g_cover_count] = static_cast<uint16_t>(n);
    for (int i = 0; i < n; i++) g_cover_sets[total++] = g_dlx_col_set[sol[i]];
    if (++g_cover_count >= MAX_COVERS) {
      log_text("limiting dlx\n", 0);
      break;
    }
  }
  dlx_free(ctx);
  return g_cover_count;
}

// ---- Footprints --------------------------------------------------------------------------

namespace {

// Common start of both footprint searches; null (logged) on failure.
DlxContext* start_footprints(int count, int extra_cols, const CanSet& area) {
  start_build(-1, false);
  g_dlx_check = 0;
  // Has to follow start_build, which clears it. With the area in place of the truths' cans,
  // Bdlxadd lets link rows open columns inside the area and ignores their other candidates.
  g_logic_cans = area;
  g_dlx_stamp++;
  d_cols = count_cans(area) + extra_cols + 2;
  d_rows = count + 2;
  DlxContext* ctx = dlx_new(d_rows, d_cols);
  if (!ctx) log_text("DLX error on AUR\n", 1);
  return ctx;
}

bool inside_area(int s, const CanSet& area) { return can_within(g_set_cans[s], area); }

// Stores a footprint in the ring; returns its candidates inside the area.
int store_footprint(const int* sol, int n, const CanSet& area) {
  CanSet cans;
  solution_cans(sol, n, cans);
  CanSet& out = g_perms[g_perm_head];
  out = and_of(cans, area);
  g_perm_head = perm_next(g_perm_head);
  return count_cans(out);
}

}  // namespace

// Sets wholly inside the area are added first; sets reaching beyond it follow with only their part
// inside. No slack is added, so an ordinary set of either kind has to take exactly one candidate
// of the area. Each solution goes into the ring. truths receives the candidate count of the first
// solution, and differing counts are only logged.
int aur_footprints(const int16_t* sets, int count, int* truths, const CanSet& area) {
  *truths = 0;
  count = std::max(count, 0);
  DlxContext* ctx = start_footprints(count, 0, area);
  if (!ctx) return 0;
  bool failed = false;
  for (int pass = 0; pass < 2 && !failed; pass++) {
    for (int i = 0; i < count && !failed; i++) {
      int s = sets[i];
      if (!row_set(s)) continue;
      bool base = inside_area(s, area);
      if (base != (pass == 0)) continue;
      if (Bdlxadd(ctx, s, base ? ADD_BASE_ROW : ADD_LINK_ROW)) failed = true;
    }
  }
  if (failed) {
    dlx_free(ctx);
    log_text("DLX error on AUR\n", 1);
    return 0;
  }
  int found = 0, first = -1;
  bool uniform = true;
  int n = 0;
  watch_stop(ctx);
  while (int* sol = dlx_next(ctx, &n)) {
    int inside = store_footprint(sol, n, area);
    if (first < 0)
      first = inside;
    else if (inside != first)
      uniform = false;
    if (++found >= MAX_DLX_PERMS || g_stop) break;
  }
  dlx_free(ctx);
  if (!uniform) log_text("Non Uniform AUR!\n", 1);
  *truths = std::max(first, 0);
  return found;
}

// Works like aur_footprints, except that sets whose group of 81 was touched more than
// relax_threshold times become link rows and go through add_slack. Differing candidate counts
// return -1 and are tested first; an open footprint returns -2. In both cases truths is already
// set from the first solution.
int relaxed_footprints(const int16_t* sets, int count, int* truths, const AurSet& aur,
                       const CanSet& area) {
  *truths = 0;
  count = std::max(count, 0);
  auto relaxed = [&](int s) { return s < NCSETS && aur.touched[s / 81] > aur.relax_threshold; };
  int16_t relaxed_sets[MAX_RELAXED];
  int nrelaxed = 0;
  for (int i = 0; i < count; i++) {
    int s = sets[i];
    if (!row_set(s) || !relaxed(s)) continue;
    if (nrelaxed >= MAX_RELAXED) {
      log_text("DXAUR:too many relaxed\n", 4);
      return 0;
    }
    relaxed_sets[nrelaxed++] = static_cast<int16_t>(s);
  }
  DlxContext* ctx = start_footprints(count, nrelaxed, area);
  if (!ctx) return 0;
  bool failed = false;
  for (int pass = 0; pass < 2 && !failed; pass++) {
    for (int i = 0; i < count && !failed; i++) {
      int s = sets[i];
      if (!row_set(s)) continue;
      bool base = !relaxed(s) && inside_area(s, area);
      if (base != (pass == 0)) continue;
      if (Bdlxadd(ctx, s, base ? ADD_BASE_ROW : ADD_LINK_ROW)) failed = true;
    }
  }
  for (int i = 0; i < nrelaxed && !failed; i++)
    if (add_slack(ctx, relaxed_sets[i])) failed = true;
  if (failed) {
    dlx_free(ctx);
    log_text("DLX error on AUR\n", 1);
    return 0;
  }
  // A footprint is the pattern of relaxed sets that hold a candidate of the solution, one bit per
  // set, so MAX_RELAXED may not exceed 64.
  uint64_t masks[MAX_FOOTPRINTS];
  int repeats[MAX_FOOTPRINTS];
  int distinct = 0, found = 0, first = -1;
  bool uniform = true;
  int n = 0;
  watch_stop(ctx);
  while (int* sol = dlx_next(ctx, &n)) {
    int inside = store_footprint(sol, n, area);
    found++;
    if (first < 0)
      first = inside;
    else if (inside != first)
      uniform = false;
    CanSet cans;
    solution_cans(sol, n, cans);
    uint64_t mask = 0;
    for (int i = 0; i < nrelaxed; i++)
      if (can_meets(cans, g_set_cans[relaxed_sets[i]])) mask |= uint64_t{1} << i;
    int j = 0;
    while (j < distinct && masks[j] != mask) j++;
    if (j < distinct) {
      repeats[j]++;
    } else {
      if (distinct >= MAX_FOOTPRINTS) {
        log_text("DXAUR:max_footprint\n", 4);
        break;
      }
      masks[distinct] = mask;
      repeats[distinct++] = 1;
    }
    if (found >= MAX_DLX_PERMS || g_stop) break;
  }
  dlx_free(ctx);
  // A pattern met by a single solution makes the result open. Three solutions with patterns 01, 01
  // and 10 give repeats of 2 and 1, so a uniform run returns -2.
  bool open = false;
  for (int j = 0; j < distinct; j++)
    if (repeats[j] == 1) open = true;
  *truths = std::max(first, 0);
  if (!uniform) {
    log_text("Non uniform PMUG\n", 4);
    return -1;
  }
  if (open) {
    log_text("Open footprint PMUG\n", 4);
    return -2;
  }
  return found;
}
