/*
 * Expands sets into permutations breadth first: the current level is a stretch of the ring
 * g_perms, and expanding a set reads that level and writes the next one behind it, one copy per
 * member a permutation can take. The set choice prices sets by the permutations they would make,
 * expand_truths chains choice and expansion from the seeds, and recheck_sets reruns the expanded
 * sets to drop unneeded ones. Eliminations and assignments are read from the OR and AND of the
 * newest level, so count_step_results has to follow an expansion and precede record_step_results.
 */
#include "engine/model/perms.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "engine/gui_api.h"
#include "engine/model/aur_sets.h"
#include "engine/model/clocks.h"
#include "engine/model/engine_state.h"
#include "engine/model/trace_settings.h"
#include "platform/memory.h"

// Not part of the reset (engine_state.h): its entries count only between the
// indexes below.
CanSet g_perms[PERM_RING];
// The current level runs from g_perm_level up to, but not including, g_perm_head, the next slot to
// write. Equal indexes mean an empty level.
int g_perm_head;
int g_perm_level;
int g_perm_prev_level;
// An index that reaches g_perm_ring_size goes on here, not at 0, so entries below it stay out of
// the cycle.
int g_perm_wrap;
int g_perm_ring_size = PERM_RING;

namespace {
// How much of the ring prepare_perm_ring has mapped; not part of the reset
// (the mapping stays with the process).
size_t g_ring_prepared = 0;
bool g_ring_cannot_prepare = false;
}  // namespace

// Maps one piece per call and returns true while more is left, so a caller can spread the work.
// False means finished or failed; a failure is remembered and later calls do nothing.
bool prepare_perm_ring() {
  constexpr size_t kPiece = size_t(2) << 20;  // a few milliseconds of the system's work
  char* const ring = reinterpret_cast<char*>(g_perms);
  if (g_ring_prepared == 0 && !g_ring_cannot_prepare) platform::prefer_huge_pages(ring, sizeof g_perms);
  if (g_ring_cannot_prepare || g_ring_prepared >= sizeof g_perms) return false;
  const size_t n = std::min(kPiece, sizeof g_perms - g_ring_prepared);
  if (!platform::populate_for_write(ring + g_ring_prepared, n)) {
    g_ring_cannot_prepare = true;
    return false;
  }
  g_ring_prepared += n;
  return g_ring_prepared < sizeof g_perms;
}

int g_step_perms;
int g_max_step_perms;
// The decided cans: the seeds and the members of the sets expanded so far. A decided can that a
// permutation lacks is false in it, while an undecided one is still open there.
CanSet g_expanded_cans;
// Decided cans covered once, at least twice and at least three times. After the first step a seed
// counts as covered once even if no set held it.
CanSet g_cover_once, g_cover_twice, g_cover_thrice;
// OR and AND over the permutations the step stored, and the decided cans missing from that OR.
CanSet g_perm_or, g_perm_and, g_int_elim_cans;
// What expand_truths notes for each set it expands: its last ring entry, its level size and the
// cans decided by then. step_perm_alive walks back through the ring with them.
int g_set_last_perm[NSETS];
int g_set_level_size[NSETS];
CanSet g_set_area[NSETS];
int16_t g_expanded_order[NSETS];
int g_expanded_count;
int16_t g_required_sets[NSETS];
int g_required_count;

int16_t g_trace_truths[NSETS];
CanSet g_trace_true_cans;
CanSet g_trace_false_cans;
// Nonzero makes the seeds false, taken from g_trace_false_cans, and makes assignments rather than
// eliminations the result that counts.
int g_trace_false;
CanSet g_excluded_cans;
CanSet g_mark_cans;

int g_step_elims;
int g_step_assigns;
int g_trace_target;
uint8_t g_trace_result;

int g_exp_words[EXP_ROOM];
uint32_t g_exp_bits[EXP_ROOM];
int g_exp_count;
// The pricing loops set this too, so after a choice it is the last set priced, not necessarily the
// chosen one, until expand_perms points it there.
const CanList* g_cur_can_list;

int g_step_rec_perms[MAX_STEP_RECS];
uint8_t g_step_rec_elims[MAX_STEP_RECS];
uint8_t g_step_rec_assigns[MAX_STEP_RECS];
int g_step_rec_count;
int16_t g_new_elims[MAX_STEP_RECS];
uint8_t g_new_elim_steps[MAX_STEP_RECS];
int g_new_elim_count;
int16_t g_new_assigns[MAX_STEP_RECS];
uint8_t g_new_assign_steps[MAX_STEP_RECS];
int g_new_assign_count;
CanSet g_prev_elim_cans, g_prev_assign_cans;

namespace {
const EngineState kState{g_cover_once, g_cover_thrice, g_cover_twice, g_cur_can_list,
                          g_excluded_cans, g_exp_bits, g_exp_count, g_exp_words, g_expanded_cans,
                          g_expanded_count, g_expanded_order, g_int_elim_cans, g_mark_cans,
                          g_max_step_perms, g_new_assign_count, g_new_assign_steps, g_new_assigns,
                          g_new_elim_count, g_new_elim_steps, g_new_elims, g_perm_and, g_perm_head,
                          g_perm_level, g_perm_or, g_perm_prev_level, g_perm_ring_size,
                          g_perm_wrap, g_prev_assign_cans, g_prev_elim_cans, g_required_count,
                          g_required_sets, g_set_area, g_set_last_perm, g_set_level_size,
                          g_step_assigns, g_step_elims, g_step_perms, g_step_rec_assigns,
                          g_step_rec_count, g_step_rec_elims, g_step_rec_perms, g_trace_false,
                          g_trace_false_cans, g_trace_result, g_trace_target, g_trace_true_cans,
                          g_trace_truths};
}  // namespace

namespace {

// With trace flag 8: true once the trace clock has run past the time limit.
bool over_time_limit() {
  if (!(g_trace_flags & 8)) return false;
  return trace_clock_ticks() / g_ticks_per_ms > g_trace_limits.retrace_max_ms;
}

// The members of a set being expanded or priced: (word, bit) pairs in list
// order, at most 64 of them.
struct Members {
  const int32_t* word;
  const uint32_t* bit;
  int count;
};

Members list_members(const CanList& list) { return {list.word, list.bit, list.count}; }
Members exp_members() { return {g_exp_words, g_exp_bits, g_exp_count}; }

// Which members a permutation holds, limited to the decided ones (listed in
// `decided`, `nd` of them).
inline uint64_t held_decided(const CanSet& p, const Members& m, const int* decided, int nd) {
  uint64_t held = 0;
  for (int i = 0; i < nd; i++) {
    int j = decided[i];
    if (p.w[m.word[j]] & m.bit[j]) held |= uint64_t(1) << j;
  }
  return held;
}

// Member j may join p when every decided member i satisfies: p holds i
// exactly when i is j.
inline bool compatible(uint64_t held, uint64_t decided_mask, int j) {
  uint64_t bit = uint64_t(1) << j;
  // With members a, b, c of which a and b are decided, a permutation holding a goes on only with
  // a, one holding neither only with c, and one holding both a and b has no continuation and dies
  // out.
  return (decided_mask & bit) ? held == bit : held == 0;
}

uint64_t decided_mask_of(const Members& m, int* decided, int& nd) {
  uint64_t mask = 0;
  nd = 0;
  for (int j = 0; j < m.count; j++) {
    if (g_expanded_cans.w[m.word[j]] & m.bit[j]) {
      mask |= uint64_t(1) << j;
      decided[nd++] = j;
    }
  }
  return mask;
}

bool vset_applied() {
  return (g_vset_truths & 15) && g_vset_count && (g_logic_mode & MODE_APPLY_VS);
}

// Entries the head may write from `head` on without touching the level
// [level, head) or coming round again to where the new level starts.
int ring_room(int level, int head) {
  // With size 100, wrap 0, level 10 and head 30, the room is 70 entries to the end plus 10 from
  // the wrap up to the level, 80 in all.
  int size = g_perm_ring_size, wrap = g_perm_wrap;
  bool old_empty = level == head;
  if (!old_empty && level >= head) return level - head;  // the old level wrapped past the end
  int guard;
  if (wrap >= head)
    guard = wrap;  // the head comes round to entries of its own level
  else if (!old_empty && wrap >= level)
    guard = wrap;  // the wrap index lies inside the old level
  else if (!old_empty)
    guard = level;
  else
    guard = head;
  return (size - head) + (guard - wrap);
}

// Opens a new level at the head and resets the step's statistics. Callers save the old level and
// head first, because g_perm_level moves here.
void begin_step(const CanSet& cans, const Members& m, int* decided, int& nd, uint64_t& dmask) {
  g_step_perms = 0;
  for (int i = 0; i < g_can_words; i++) {
    g_perm_or.w[i] = 0;
    g_int_elim_cans.w[i] = 0;
    // All ones is the neutral start for an AND; it stays so until a permutation is stored.
    g_perm_and.w[i] = ~0u;
    // Thrice is updated before twice, from the old twice. The other way round, a can covered for
    // the second time now would count as covered three times at once.
    g_cover_thrice.w[i] |= g_cover_twice.w[i] & cans.w[i];
    g_cover_twice.w[i] |= g_cover_once.w[i] & cans.w[i];
  }
  // Taken before the new members join g_expanded_cans; afterwards every member would look decided
  // and none could be newly chosen.
  dmask = decided_mask_of(m, decided, nd);
  for (int i = 0; i < g_can_words; i++) g_expanded_cans.w[i] |= cans.w[i];
  g_perm_prev_level = g_perm_level;
  g_perm_level = g_perm_head;
}

void end_step() {
  // Covered once is what is decided but not covered twice, so it has to wait until both are up to
  // date for the step.
  for (int i = 0; i < g_can_words; i++) g_cover_once.w[i] = ~g_cover_twice.w[i] & g_expanded_cans.w[i];
}

// The VSET rule of a step: once every member is decided, a new permutation
// must hold one of them.
bool vset_rule_in_force() {
  return vset_applied() && can_within(*g_vset_cans, g_expanded_cans);
}

// With the AUR sets applied, whether this step must check every new
// permutation against their limits: only when the decided cans hold more than
// 3 cans of some set can a permutation pass a limit.
bool aur_rule_in_force() {
  return g_aur_count > 0 && (g_logic_mode & MODE_APPLY_AURS) != 0 && aur_overlap(g_expanded_cans) != 0;
}

inline void store_stats(const CanSet& p) {
  for (int i = 0; i < g_can_words; i++) {
    g_perm_or.w[i] |= p.w[i];
    g_perm_and.w[i] &= p.w[i];
  }
}

int level_size(int level, int head) {
  // Equal indexes count as empty, so a level filling the whole ring could not be told from none. A
  // wrapped level adds both parts: size 100, wrap 10, level 90, head 15 gives 10 + 5 = 15.
  if (head >= level) return head - level;
  return (g_perm_ring_size - level) + (head - g_perm_wrap);
}

int advance(int i, int k) {
  if (i + k < g_perm_ring_size) return i + k;
  return g_perm_wrap + (k - (g_perm_ring_size - i));
}

// Permutations the expansion of a member list would make over the current
// level; stops counting once the count passes `stop`.
long count_new_perms(const Members& m, long stop) {
  // Applies the same rule as compatible() without building anything: a permutation holding no
  // decided member branches into every undecided one, one holding exactly one goes on once, one
  // holding more is lost. The VSET and AUR checks are not counted, so the real step may store
  // fewer.
  int decided[EXP_ROOM];
  int nd;
  decided_mask_of(m, decided, nd);
  int undecided = m.count - nd;
  long n = 0;
  for (int i = g_perm_level; i != g_perm_head; i = perm_next(i)) {
    uint64_t held = held_decided(g_perms[i], m, decided, nd);
    if (held == 0)
      n += undecided;
    else if ((held & (held - 1)) == 0)
      n += 1;
    if (n > stop) break;
  }
  return n;
}

// The tie rules of the set choice: 0 first of least price, 1 last, 2 fewer
// cans (first of those), 3 more cans (last of those).
bool better(long price, int cans, long best_price, int best_cans, int tie, bool have) {
  if (!have || price < best_price) return true;
  if (price > best_price) return false;
  switch (tie) {
    case 1: return true;
    case 2: return cans < best_cans;
    case 3: return cans >= best_cans;
    default: return false;
  }
}

int decided_count(int set) {
  CanSet in;
  // Only the words in use are filled in and the rest of `in` stays unset, so g_can_words is the
  // limit for anything read from it.
  for (int i = 0; i < g_can_words; i++) in.w[i] = g_set_cans[set].w[i] & g_expanded_cans.w[i];
  return count_cans(in);
}

void fail_limit() { log_text("APMAX\n", 3); }

}  // namespace

int perm_level_size() { return level_size(g_perm_level, g_perm_head); }

// ---- Expansion ---------------------------------------------------------------------

int expand_perms(int set) {
  // Returns 1 on a limit or an empty old level, else 0. A step that leaves no permutation also
  // gives 0, so callers have to look at g_step_perms or at the level themselves. Sets outside the
  // constraint sets are passed over with 0 and the level unchanged.
  if (set < 0 || set >= NCSETS) return 0;
  const CanList& list = g_set_can_lists[set];
  g_cur_can_list = &list;
  Members m = list_members(list);
  int decided[EXP_ROOM];
  int nd;
  uint64_t dmask;
  int old_level = g_perm_level, old_head = g_perm_head;
  begin_step(g_set_cans[set], m, decided, nd, dmask);
  // Both rules are judged after begin_step, so the members of this very set already count as
  // decided.
  const bool need_aurs = aur_rule_in_force();
  bool need_vset = vset_rule_in_force();
  if (old_level == old_head) {
    log_text("(zero perms)\n", 3);
    return 1;
  }
  int room = ring_room(old_level, old_head);
  for (int i = old_level; i != old_head; i = perm_next(i)) {
    const CanSet& p = g_perms[i];
    uint64_t held = held_decided(p, m, decided, nd);
    for (int j = 0; j < m.count; j++) {
      if (!compatible(held, dmask, j)) continue;
      // Checked before writing: the old level is still being read, and p is needed for its
      // remaining members.
      if (g_step_perms >= room) {
        fail_limit();
        return 1;
      }
      // The copy is built in the head slot itself. A rejected one needs no undoing, as the head
      // stays put and the next copy overwrites it.
      CanSet& out = g_perms[g_perm_head];
      for (int w = 0; w < g_can_words; w++) out.w[w] = p.w[w];
      out.w[m.word[j]] |= m.bit[j];
      if (need_vset && !can_meets(out, *g_vset_cans)) continue;
      if (need_aurs && aur_rejects(out)) continue;
      store_stats(out);
      g_perm_head = perm_next(g_perm_head);
      if (++g_step_perms > APMAX) {
        fail_limit();
        return 1;
      }
    }
  }
  end_step();
  return 0;
}

int expand_cand_set(const CanSet& bits, const CanSet& keep) {
  CanSet members;
  // Works like expand_perms for a free set of cans, but stores just the cans in `keep`. Returns 0
  // when done, 1 on a limit, 'Z' when stopped and '*' when out of time; the early returns leave
  // the step half built.
  for (int i = 0; i < g_can_words; i++) members.w[i] = bits.w[i] & ~g_excluded_cans.w[i];
  if (make_exp_list(members) < 0) {
    log_text("expand_cand_set:members>64\n", 4);
    return 1;
  }
  Members m = exp_members();
  int decided[EXP_ROOM];
  int nd;
  uint64_t dmask;
  int old_level = g_perm_level, old_head = g_perm_head;
  int old_count = level_size(old_level, old_head);
  begin_step(members, m, decided, nd, dmask);
  const bool need_aurs = aur_rule_in_force();
  bool need_vset = vset_rule_in_force();
  // The scan compares each new permutation with those stored for the same member, which grows with
  // the square of the level, hence the bound on the old level.
  bool scan_dups = (g_trace_flags & 0x400) && old_count < 39999;
  int room = ring_room(old_level, old_head);
  int last = -1;  // the last permutation stored in this call
  int ticks = 0;
  // Members form the outer loop here, so the permutations of one member lie together and
  // pass_start marks where the duplicate scan begins.
  for (int j = 0; j < m.count; j++) {
    int pass_start = g_perm_head;
    for (int i = old_level; i != old_head; i = perm_next(i)) {
      const CanSet& p = g_perms[i];
      if (!compatible(held_decided(p, m, decided, nd), dmask, j)) continue;
      if (g_step_perms >= room) {
        fail_limit();
        return 1;
      }
      CanSet& out = g_perms[g_perm_head];
      // Dropping cans outside `keep` can make different permutations equal, which is why
      // duplicates are looked for below.
      for (int w = 0; w < g_can_words; w++) out.w[w] = p.w[w] & keep.w[w];
      if (keep.w[m.word[j]] & m.bit[j]) out.w[m.word[j]] |= m.bit[j];
      if (need_vset && !can_meets(out, *g_vset_cans)) continue;
      if (need_aurs && aur_rejects(out)) continue;
      // This cheap test runs even without the scan, but catches a repeat only when it directly
      // follows its equal.
      if (last >= 0 && can_equal(out, g_perms[last])) continue;
      bool dup = false;
      if (scan_dups) {
        for (int q = pass_start; q != g_perm_head && !dup; q = perm_next(q)) {
          if (can_equal(out, g_perms[q])) dup = true;
          if (++ticks >= 100) {
            ticks = 0;
            if (g_stop) return 'Z';
            if (over_time_limit()) return '*';
          }
        }
      }
      if (dup) continue;
      store_stats(out);
      last = g_perm_head;
      g_perm_head = perm_next(g_perm_head);
      g_step_perms++;
      if (++ticks >= 31) {
        ticks = 0;
        if (g_stop) return 'Z';
        if (over_time_limit()) return '*';
      }
    }
  }
  end_step();
  // Cans that were dropped from the permutations must not stay decided, or their absence would
  // read as false.
  for (int i = 0; i < g_can_words; i++) g_expanded_cans.w[i] &= keep.w[i];
  return 0;
}

int expand_truths(int count, int seed) {
  // Restarts the ring at 0 and expands truths until something ends it: 0 when no permutation is
  // left, '!' when no truth can be chosen, '@' when an expansion fails, '#' when a step grows past
  // its bound.
  g_perm_head = g_perm_level = g_perm_prev_level = g_perm_wrap = 0;
  g_step_perms = g_max_step_perms = g_step_elims = g_step_assigns = 0;
  g_expanded_count = 0;
  can_clear(g_expanded_cans);
  can_clear(g_cover_once);
  can_clear(g_cover_twice);
  can_clear(g_cover_thrice);
  // Keeps bit 0x10 alone of the old marks and sets bit 1 for sets without cans, which the skip
  // mask 7 below then passes over.
  for (int s = 0; s < NSETS; s++)
    g_set_done[s] = static_cast<uint8_t>((g_set_done[s] & 0x10) | (g_set_can_count[s] == 0 ? 1 : 0));
  const CanSet& start = g_trace_false ? g_trace_false_cans : g_trace_true_cans;
  int pos = 0;
  // In seed mode 0 every start can becomes a permutation of the first level; otherwise only the
  // one at position `seed`. All seeds go in before the first set is chosen, so they share one
  // level.
  for (int k = next_can_bit(start, 0); k >= 0; k = next_can_bit(start, k + 1), pos++)
    if (g_trace_seed_mode == 0 || pos == seed) add_seed_perm(k, !g_trace_false);
  for (;;) {
    int s = pick_next_truth(7, count, g_trace_tie_mode);
    if (s < 0) return '!';
    if (expand_perms(s)) return '@';
    // The step is noted before its size is tested, so a set that leaves no permutation still
    // appears in g_expanded_order.
    g_set_last_perm[s] = perm_prev(g_perm_head);
    g_set_level_size[s] = g_step_perms;
    g_set_area[s] = g_expanded_cans;
    g_set_done[s] |= 2;
    if (g_expanded_count < NSETS) g_expanded_order[g_expanded_count++] = static_cast<int16_t>(s);
    g_max_step_perms = std::max(g_max_step_perms, g_step_perms);
    if (g_step_perms == 0) return 0;
    if (g_step_perms > 67890) return '#';
  }
}

// ---- Set choice ----------------------------------------------------------------------

int pick_next_set(int skip_mask, int flags) {
  // Returns the set with the lowest price, or -1 if none qualifies. The price is the number of
  // permutations the set would make times a factor, and ties follow better().
  int best = -1, best_cans = 0;
  long best_price = 0;
  int tie = flags & 3;
  int digit_filter = g_selected_digit;
  int filter_word = g_filter_digits;
  int mode = filter_word & 7;
  bool skip_singles = (g_logic_mode & MODE_IGNORE_SINGLES) != 0;
  for (int s = 0; s < NCSETS; s++) {
    if (g_set_done[s] & skip_mask) continue;
    if (digit_filter) {
      int kind = s / 81;
      // Sets of kind SET_N have no digit here, so mode 2 keeps them and mode 3 drops them.
      bool digit_on = kind != SET_N && ((filter_word >> (s % 9 + 6)) & 1);
      if (mode == 2 && digit_on) continue;
      if (mode == 3 && !digit_on) continue;
    }
    int cans = g_set_can_count[s];
    if (skip_singles && cans == 1) continue;
    // A set with no decided can would multiply the level by its full size: 100 permutations and 5
    // cans make 500. Bit 0x20 exempts a set from this test and gives it price 1.
    if (!(g_set_done[s] & 0x20) && !can_meets(g_set_cans[s], g_expanded_cans)) continue;
    if (g_set_can_lists[s].count > EXP_ROOM) continue;
    long price;
    if (g_set_done[s] & 0x20) {
      price = 1;
    } else {
      g_cur_can_list = &g_set_can_lists[s];
      // With flag 4 a set that meets the marked cans costs 5 per permutation instead of 3, so it
      // is put off; load_mark_cans has to have run before.
      long factor = 3 + (((flags & 4) && can_meets(g_set_cans[s], g_mark_cans)) ? 2 : 0);
      // Counting may stop early because a cut-off price still loses: with best price 20 and factor
      // 3 the stop is 6, and a count of 7 already costs 21.
      long stop = best >= 0 ? best_price / factor : LONG_MAX;
      price = factor * count_new_perms(list_members(g_set_can_lists[s]), stop);
    }
    if (better(price, cans, best_price, best_cans, tie, best >= 0)) {
      best = s;
      best_price = price;
      best_cans = cans;
    }
  }
  return best;
}

// Chooses among the first `count` entries of g_trace_truths by permutation count alone. Unlike
// pick_next_set it does not ask for a decided can, so truths apart from the area expanded so far
// qualify too.
int pick_next_truth(int skip_mask, int count, int tie) {
  int best = -1, best_cans = 0;
  long best_price = 0;
  bool skip_singles = (g_logic_mode & MODE_IGNORE_SINGLES) != 0;
  for (int e = 0; e < count && e < NSETS; e++) {
    int s = g_trace_truths[e];
    if (s < 0 || s >= NSETS) continue;
    if (g_set_done[s] & skip_mask) continue;
    int cans = g_set_can_count[s];
    if (skip_singles && cans == 1) continue;
    // Wider sets (only the virtual sets can be) have no member masks.
    if (g_set_can_lists[s].count > EXP_ROOM) continue;
    long price;
    if (g_set_done[s] & 0x20) {
      price = 1;
    } else {
      g_cur_can_list = &g_set_can_lists[s];
      long stop = best >= 0 ? best_price : LONG_MAX;
      price = count_new_perms(list_members(g_set_can_lists[s]), stop);
    }
    if (better(price, cans, best_price, best_cans, tie, best >= 0)) {
      best = s;
      best_price = price;
      best_cans = cans;
    }
  }
  return best;
}

// Returns a position in `list`, not a set number, so that `used` can tell repeated sets apart. A
// set beyond the constraint sets is returned at once, since expand_perms passes over it.
int pick_cheapest_set(const int16_t* list, int count, const uint8_t* used) {
  int best = -1, best_cost = 0;
  for (int i = 0; i < count; i++) {
    if (used[i]) continue;
    int s = list[i];
    if (s < 0 || s >= NSETS) continue;
    if (s >= NCSETS) return i;
    // An estimate that needs no walk over the level: 6 cans with 2 decided cost 60 - 40 = 20 and
    // go before 3 cans with none decided, which cost 30. On a tie the earlier entry stays.
    int cost = g_set_can_count[s] * 10 - 20 * decided_count(s);
    if (best < 0 || cost < best_cost) {
      best = i;
      best_cost = cost;
    }
  }
  return best;
}

// Rebuilds a level from nothing with the given sets. Returns 0 with permutations left, -1 when an
// expansion fails and -2 when none is left. It does not touch g_set_done, where recheck_sets keeps
// its verdicts between runs.
int expand_cheapest(const int16_t* sets, int count) {
  static uint8_t used[4 * NSETS];
  if (count > int(sizeof used)) count = int(sizeof used);
  std::memset(used, 0, size_t(std::max(count, 0)));
  g_perm_head = g_perm_level = g_perm_prev_level = g_perm_wrap;
  can_clear(g_cover_once);
  can_clear(g_cover_twice);
  can_clear(g_cover_thrice);
  // One empty permutation is the starting level; without it the first set would have nothing to
  // extend.
  start_empty_perm(1);
  for (int n = 0; n < count; n++) {
    int idx = pick_cheapest_set(sets, count, used);
    if (idx < 0) return -2;
    used[idx] = 1;
    if (expand_perms(sets[idx])) return -1;
    if (g_perm_level == g_perm_head) return -2;
  }
  return 0;
}

// Finds expanded sets the result can do without by leaving them out one at a time. In this
// function bit 2 of g_set_done means needed and bit 4 dropped. Returns 0, or '&' when a run fails
// and 'X' when stopped, and then g_required_sets is unchanged.
int recheck_sets() {
  int16_t candidates[NSETS];
  int ncand = 0;
  for (int i = 0; i < g_expanded_count; i++) g_set_done[g_expanded_order[i]] &= static_cast<uint8_t>(~6);
  for (int i = 0; i < g_required_count; i++) g_set_done[g_required_sets[i]] |= 2;
  for (int i = 0; i < g_expanded_count; i++) {
    int s = g_expanded_order[i];
    if (!(g_set_done[s] & 2)) candidates[ncand++] = static_cast<int16_t>(s);
  }
  log_printf(1, "\nRCHK %d sets ", g_required_count);

  // Expands the required sets and the candidates still in play but `skip`.
  auto run = [&](int skip) {
    // Room for both parts: neither the required sets nor the candidates number more than NSETS.
    int16_t list[2 * NSETS];
    int n = 0;
    for (int i = 0; i < g_required_count; i++) list[n++] = g_required_sets[i];
    for (int i = 0; i < ncand; i++)
      if (i != skip && !(g_set_done[candidates[i]] & 4)) list[n++] = candidates[i];
    return expand_cheapest(list, n);
  };
  auto fail = [](int letter) {
    g_trace_result = static_cast<uint8_t>(letter);
    log_text(" FAIL\n", 3);
    return letter;
  };

  // The run with all sets gives the count that each shortened run below has to reproduce.
  if (g_trace_seed_mode == 0) {
    if (run(-1)) return fail('&');
    count_step_results(0);
    g_trace_target = g_trace_false ? g_step_assigns : g_step_elims;
    log_printf(1, "for %d elim. ", g_trace_target);
  }
  // Verdicts build on each other: once a candidate is dropped, later runs leave it out as well, so
  // the order of expansion can decide which of two interchangeable sets survives.
  for (int i = 0; i < ncand; i++) {
    if (run(i)) return fail('&');
    count_step_results(0);
    int value = g_trace_false ? g_step_assigns : g_step_elims;
    // In seed mode 0 any other count than the target makes the set needed; in the other modes any
    // nonzero count is enough to drop it.
    if (g_trace_seed_mode == 0 && value != g_trace_target) value = 0;
    g_set_done[candidates[i]] |= value == 0 ? 2 : 4;
    log_printf(0, "%d", value);
    if (g_stop) return fail('X');
  }
  for (int i = 0; i < ncand; i++)
    if (!(g_set_done[candidates[i]] & 4) && g_required_count < NSETS)
      g_required_sets[g_required_count++] = candidates[i];
  log_text(" OK\n", 2);
  return 0;
}

// Position in the set's can list of the first can held by permutation k of the current level, or
// -1 for a bad argument or when it holds none.
int perm_set_pos(int k, int set) {
  if (k < 0 || set < 0 || set >= NSETS || k >= perm_level_size()) return -1;
  const CanSet& p = g_perms[advance(g_perm_level, k)];
  const CanList& list = g_set_can_lists[set];
  for (int j = 0; j < list.count; j++)
    if (p.w[list.word[j]] & list.bit[j]) return j;
  return -1;
}

// ---- Helpers ---------------------------------------------------------------------------

void reset_expansion(int keep_mask) {
  // Empties the level without clearing ring entries; a slot is cleared or overwritten when it is
  // next used. Marks in keep_mask survive.
  g_step_perms = g_max_step_perms = g_step_elims = g_step_assigns = 0;
  g_perm_level = g_perm_prev_level = g_perm_head = g_perm_wrap;
  can_clear(g_expanded_cans);
  can_clear(g_cover_once);
  can_clear(g_cover_twice);
  can_clear(g_cover_thrice);
  for (int s = 0; s < NSETS; s++)
    g_set_done[s] = static_cast<uint8_t>((g_set_done[s] & keep_mask) | (g_set_can_count[s] == 0 ? 1 : 0));
}

// Without commit the cleared entry lies at the head, outside the level, and the next store
// overwrites it.
void start_empty_perm(int commit) {
  can_clear(g_perms[g_perm_head]);
  can_clear(g_expanded_cans);
  if (commit) g_perm_head = perm_next(g_perm_head);
}

void add_seed_perm(int can, int is_true) {
  CanSet& p = g_perms[g_perm_head];
  can_clear(p);
  // The can is decided either way; leaving it out of p is what makes the seed false.
  can_add(g_expanded_cans, can);
  if (is_true) can_add(p, can);
  g_perm_head = perm_next(g_perm_head);
}

int make_exp_list(const CanSet& bits) {
  g_exp_count = 0;
  // The count is tested first, so on failure the list is empty rather than cut short.
  if (count_cans(bits) > EXP_ROOM) return -1;
  for (int k = next_can_bit(bits, 0); k >= 0; k = next_can_bit(bits, k + 1)) {
    g_exp_words[g_exp_count] = k >> 5;
    g_exp_bits[g_exp_count] = 1u << (k & 31);
    g_exp_count++;
  }
  return g_exp_count;
}

// Bit j stands for entry j of the list as last built by make_exp_list, so the mask loses its
// meaning once the list is rebuilt.
uint64_t exp_list_mask(const CanSet& bits) {
  uint64_t mask = 0;
  for (int j = 0; j < g_exp_count; j++)
    if (bits.w[g_exp_words[j]] & g_exp_bits[j]) mask |= uint64_t(1) << j;
  return mask;
}

uint64_t can_list_mask(const CanSet& bits) {
  if (!g_cur_can_list) return 0;
  uint64_t mask = 0;
  int n = std::min(g_cur_can_list->count, EXP_ROOM);
  for (int j = 0; j < n; j++)
    if (bits.w[g_cur_can_list->word[j]] & g_cur_can_list->bit[j]) mask |= uint64_t(1) << j;
  return mask;
}

// Takes a snapshot of the candidate marks in the cube; after marks change it has to be run again.
void load_mark_cans() {
  can_clear(g_mark_cans);
  for (int k = 0; k < g_inode && k < MAX_CANS; k++)
    if (g_cube[g_can_cand[k]] & CUBE_CAND_MARK) can_add(g_mark_cans, k);
}

// Reads the results off the newest step. The upper half of the return value is the eliminations,
// the lower 16 bits the count that matters for the trace, zeroed when `check` is set and it misses
// g_trace_target.
int count_step_results(int check) {
  for (int i = 0; i < g_can_words; i++) g_int_elim_cans.w[i] = g_expanded_cans.w[i] & ~g_perm_or.w[i];
  g_step_elims = count_cans(g_int_elim_cans);
  g_step_assigns = count_cans(g_perm_and);
  int low = g_trace_false ? g_step_assigns : g_step_elims;
  if (check && low != g_trace_target) low = 0;
  return (g_step_elims << 16) | (low & 0xffff);
}

// Logs the step and the results that are new with it, so it relies on the counts and
// g_int_elim_cans that count_step_results has just filled in.
void record_step_results() {
  int step = g_step_rec_count + 1;
  if (g_step_rec_count < MAX_STEP_RECS) {
    g_step_rec_perms[g_step_rec_count] = g_step_perms;
    g_step_rec_elims[g_step_rec_count] = static_cast<uint8_t>(std::min(g_step_elims, 255));
    g_step_rec_assigns[g_step_rec_count] = static_cast<uint8_t>(std::min(g_step_assigns, 255));
    g_step_rec_count++;
  }
  uint8_t tag = static_cast<uint8_t>(std::min(step, 255));
  for (int k = 0; k < g_inode && k < MAX_CANS; k++) {
    if (can_has(g_int_elim_cans, k) && !can_has(g_prev_elim_cans, k) && g_new_elim_count < MAX_STEP_RECS) {
      g_new_elims[g_new_elim_count] = g_can_cand[k];
      g_new_elim_steps[g_new_elim_count++] = tag;
    }
    if (can_has(g_perm_and, k) && !can_has(g_prev_assign_cans, k) && g_new_assign_count < MAX_STEP_RECS) {
      g_new_assigns[g_new_assign_count] = g_can_cand[k];
      g_new_assign_steps[g_new_assign_count++] = tag;
    }
  }
  // The sets are replaced, not merged, so "new" means absent from the step recorded just before.
  g_prev_elim_cans = g_int_elim_cans;
  g_prev_assign_cans = g_perm_and;
}

void clear_step_records() {
  g_step_rec_count = 0;
  g_new_elim_count = 0;
  g_new_assign_count = 0;
  std::memset(&g_prev_elim_cans, 0, sizeof g_prev_elim_cans);
  std::memset(&g_prev_assign_cans, 0, sizeof g_prev_assign_cans);
}

// Tells whether some permutation stored at `step`, counted from 1, agrees with one of the current
// level. It holds only while the ring entries of that step have not been overwritten.
int step_perm_alive(int step) {
  if (step < 1 || step > g_expanded_count) return 0;
  int s = g_expanded_order[step - 1];
  CanSet mask;
  // Compares just the cans decided both then and now; elsewhere a clear bit may merely mean
  // undecided.
  for (int i = 0; i < g_can_words; i++) mask.w[i] = g_set_area[s].w[i] & g_expanded_cans.w[i];
  int q = g_set_last_perm[s];
  for (int n = 0; n < g_set_level_size[s]; n++, q = perm_prev(q)) {
    for (int i = g_perm_level; i != g_perm_head; i = perm_next(i)) {
      bool same = true;
      for (int w = 0; w < g_can_words && same; w++)
        same = ((g_perms[q].w[w] ^ g_perms[i].w[w]) & mask.w[w]) == 0;
      if (same) return 1;
    }
  }
  return 0;
}

void perms_to_cube() {
  // With an empty level `all` would stay all ones and every can would be set as a value.
  if (g_perm_level == g_perm_head) return;  // no permutation: nothing can be read off
  CanSet any{}, all;
  for (int i = 0; i < g_can_words; i++) all.w[i] = ~0u;
  for (int i = g_perm_level; i != g_perm_head; i = perm_next(i)) {
    for (int w = 0; w < g_can_words; w++) {
      any.w[w] |= g_perms[i].w[w];
      all.w[w] &= g_perms[i].w[w];
    }
  }
  // A can in no permutation is eliminated even if no expanded set held it, so the level has to
  // cover whatever should stay open. Only the open case keeps the other bits of the cube byte.
  for (int k = 0; k < g_inode && k < MAX_CANS; k++) {
    uint8_t& b = g_cube[g_can_cand[k]];
    if (can_has(all, k))
      b = CUBE_VALUE;
    else if (can_has(any, k))
      b = static_cast<uint8_t>((b & ~CUBE_STATE_MASK) | CUBE_OPEN);
    else
      b = CUBE_ELIMINATED;
  }
}

void clear_trace_scores() { std::memset(g_trace_scores, 0, sizeof g_trace_scores); }

// ---- Texts ------------------------------------------------------------------------------

const char* can_text(int index, int flags) {
  // The text lives in one static buffer and lasts until the next call.
  static char text[8];
  int cand = index;
  if ((flags & 1) && index >= 0 && index < NCANDS) cand = g_can_cand[index];
  if (cand < 0 || cand >= NCANDS) {
    std::snprintf(text, sizeof text, "pxxx");
    return text;
  }
  // Candidate 100 gives row 100 / 81 + 1 = 2, column 11 % 9 + 1 = 3 and digit 100 % 9 + 1 = 2,
  // hence "p232".
  int r = cand / 81 + 1, c = (cand / 9) % 9 + 1, d = cand % 9 + 1;
  if (flags & 4)
    std::snprintf(text, 4, "%d%d%d", r, c, d);
  else
    std::snprintf(text, 5, "%c%d%d%d", (flags & 2) ? 'a' : 'p', r, c, d);
  return text;
}

// Appends at most `count` items to the text already in `out`.
void add_can_list(char* out, size_t out_size, char letter, int count, const CanSet& bits) {
  if (!out || out_size == 0) return;
  size_t len = strnlen(out, out_size);
  if (len == out_size) return;  // not a terminated text: leave it alone
  int n = 0;
  for (int k = next_can_bit(bits, 0); k >= 0 && n < count; k = next_can_bit(bits, k + 1), n++) {
    int cand = g_can_cand[k];
    if (cand < 0) continue;
    char item[8];
    int w = std::snprintf(item, sizeof item, "%c%d%d%d ", letter, cand / 81 + 1, (cand / 9) % 9 + 1,
                          cand % 9 + 1);
    // Stops at a whole item and keeps a byte for the terminator: an empty buffer of 12 takes two
    // items of 5 characters, as a third would need 15.
    if (len + size_t(w) >= out_size) break;
    std::memcpy(out + len, item, size_t(w) + 1);
    len += size_t(w);
  }
}
