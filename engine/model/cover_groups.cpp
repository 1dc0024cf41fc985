/*
 * Finds the subsets of a path's links that cover all candidates of its truths, and edits paths
 * with them. find_cover_groups builds the target and the link list, then calls the shared search
 * with a growing link limit, so the smaller groups land in g_cover_groups first. The search
 * branches through expand, which reads the running CoverRun's coverage by way of g_run. Marking
 * and editing read the same table and link list, so they depend on the last find_cover_groups
 * call. min_group_size runs the same search on buffers of its own.
 */
#include "engine/model/cover_groups.h"

#include <algorithm>
#include <cstring>

#include "engine/gui_api.h"
#include "engine/model/cover_logic.h"
#include "engine/model/edit_ops.h"
#include "engine/model/engine_state.h"
#include "engine/model/notation.h"
#include "engine/model/path_logic.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/model/undo.h"

int g_cover_group;
int g_cover_group_count;
int16_t g_cover_links[MAX_COVER_LINKS];
int g_cover_link_count;
CanSet g_cover_cands[MAX_COVER_LINKS];
CoverMask g_cover_groups[MAX_COVER_GROUPS + 1];
int g_cover_wide;
int g_cover_total;
int g_cover_found;
int g_cover_debug;

namespace {
const EngineState kState{g_cover_cands,   g_cover_debug, g_cover_found, g_cover_group,
                          g_cover_group_count, g_cover_groups, g_cover_link_count, g_cover_links,
                          g_cover_total,   g_cover_wide};

// ---- Masks over link positions --------------------------------------------------------

bool mask_has(const CoverMask& m, int i) { return ((m.w[i >> 6] >> (i & 63)) & 1u) != 0; }
void mask_add(CoverMask& m, int i) { m.w[i >> 6] |= uint64_t{1} << (i & 63); }
bool mask_equal(const CoverMask& a, const CoverMask& b) { return a.w[0] == b.w[0] && a.w[1] == b.w[1]; }

// ---- One enumeration ----------------------------------------------------------------------

// What one search works on: its target, the links' candidates inside the
// target, and the table it stores into.
struct CoverRun {
  const int16_t* links;
  int count;
  CanSet target;
  CanSet* cands;      // per link: target ∩ the link's cans
  CoverMask* table;   // the groups
  int capacity;       // groups the table holds
  int base;           // groups stored before this call (duplicates are checked from 0)
  int found;          // groups this call stored
  // The running state.
  CoverMask chosen;
  CanSet covered;
  CanSet once, twice, thrice;  // uncovered candidates held by 1, 2, 3+ unchosen links
};

// A branch still to be tried: the parent's state plus the link to add when the frame is popped.
// Each frame carries full copies, so backtracking needs no undo. depth counts from 0, so a frame
// of depth 2 leads to a choice of three links.
struct CoverFrame {
  CoverMask chosen;
  CanSet covered;
  int16_t link;
  int16_t depth;
};

// Scratch of the running search, filled before it is read.
CoverFrame g_frames[MAX_COVER_FRAMES];
CoverRun* g_run;

// The classifier's search works on a table of its own.
CanSet g_rank_cands[COVER_WIDE_LINKS];
CoverMask g_rank_table[1];

// Counts the holders of all candidates in parallel, one bit per candidate and level. The levels
// are cumulative: once means at least one holder, so exactly one is once & ~twice. thrice must be
// updated before twice and twice before once, or a single link would climb several levels in one
// step. A candidate held by three links enters once, then twice, then thrice.
void coverage(CoverRun& run, int count) {
  can_clear(run.once);
  can_clear(run.twice);
  can_clear(run.thrice);
  for (int i = 0; i < count; i++) {
    if (mask_has(run.chosen, i)) continue;
    for (int w = 0; w < g_can_words; w++) {
      const uint32_t c = run.cands[i].w[w] & ~run.covered.w[w];
      run.thrice.w[w] |= run.twice.w[w] & c;
      run.twice.w[w] |= run.once.w[w] & c;
      run.once.w[w] |= c;
    }
  }
}

void list_group(const CoverRun& run, int index) {
  log_printf(0, "cv(%d)={ ", index);
  const CoverMask& m = run.table[index];
  for (int i = 0; i < run.count; i++) {
    if (!mask_has(m, i)) continue;
    const int s = run.links[i] & 0x1ff;
    log_printf(s / 81, "%s ", set_name(static_cast<uint32_t>(s)));
  }
  log_text("}\n", 0);
}

// The frames of the next level: the unchosen links that hold one candidate of
// the pivot, the uncovered candidates that the fewest unchosen links hold.
// false when the stack is full.
bool expand(CoverRun& run, int depth, int& sp, long& pushes) {
  // Besides testing for a dead end, this call refreshes once, twice and thrice for the branch, so
  // it has to run before the pivot is chosen. An empty target ends here too, without a frame.
  if (cover_coverage(run.count, 0) != 0) return true;
  // A candidate no unchosen link holds can never be covered on this branch.
  for (int w = 0; w < g_can_words; w++)
    if (run.target.w[w] & ~run.covered.w[w] & ~run.once.w[w]) return true;
  CanSet pivot;
  // The passes look for candidates with exactly one holder, then two, then three or more, and end
  // at the first that finds any. Fewer holders mean fewer branches; a single holder is forced.
  bool any = false;
  for (int pass = 0; pass < 3 && !any; pass++) {
    for (int w = 0; w < g_can_words; w++) {
      uint32_t p;
      if (pass == 0)
        p = run.once.w[w] & ~run.twice.w[w];
      else if (pass == 1)
        p = run.twice.w[w] & ~run.thrice.w[w];
      else
        p = run.thrice.w[w];
      pivot.w[w] = p;
      if (p) any = true;
    }
  }
  for (int i = 0; i < run.count; i++) {
    if (mask_has(run.chosen, i) || !can_meets(run.cands[i], pivot)) continue;
    if (sp >= MAX_COVER_FRAMES) return false;
    CoverFrame& f = g_frames[sp++];
    f.chosen = run.chosen;
    f.covered = run.covered;
    f.link = static_cast<int16_t>(i);
    f.depth = static_cast<int16_t>(depth + 1);
    pushes++;
    // Keeps only the pivot candidates this link holds, so all links pushed here share at least one
    // candidate. With pivot {a, b}, a link holding only a narrows it to {a}, and a later link
    // holding only b is skipped. No cover is lost, because a must be covered by one of its holders
    // and each of them is pushed.
    for (int w = 0; w < g_can_words; w++) pivot.w[w] &= run.cands[i].w[w];
  }
  return true;
}

// The depth-first enumeration shared by both widths. Covers of at most
// max_links links, at most max_groups new ones.
int search(CoverRun& run, int max_links, int max_groups, long step_limit, const char* over_text, int over_kind) {
  for (int i = 0; i < run.count; i++) {
    const int s = run.links[i] & 0x1ff;
    for (int w = 0; w < CAN_WORDS; w++)
      run.cands[i].w[w] = (w < g_can_words && s < NSETS) ? run.target.w[w] & g_set_cans[s].w[w] : 0;
  }
  std::memset(&run.chosen, 0, sizeof run.chosen);
  std::memset(&run.covered, 0, sizeof run.covered);
  run.found = 0;
  CoverRun* const outer = g_run;
  g_run = &run;
  int best = COVER_NONE - 1;
  int sp = 0;
  long pushes = 0;
  bool over = !expand(run, -1, sp, pushes);
  while (!over && sp > 0) {
    if (pushes >= step_limit) {
      over = true;
      break;
    }
    if (g_stop) {
      g_run = outer;
      return -1;
    }
    const CoverFrame f = g_frames[--sp];
    // A frame of depth d brings the choice to d + 1 links, so this drops choices of more than
    // max_links.
    if (f.depth >= max_links) continue;
    run.chosen = f.chosen;
    run.covered = f.covered;
    mask_add(run.chosen, f.link);
    for (int w = 0; w < g_can_words; w++) run.covered.w[w] |= run.cands[f.link].w[w];
    if (!can_equal(run.covered, run.target)) {
      if (!expand(run, f.depth, sp, pushes)) over = true;
      continue;
    }
    // Different orders of the same links reach the same mask, and a run with a higher limit meets
    // earlier groups again, so the table is compared from index 0. A group may hold a link that
    // the others make unnecessary: with A={a}, B={a,b}, C={b} and a limit of 2, the groups stored
    // are B, then A+C, then A+B.
    const int stored = run.base + run.found;
    bool known = false;
    for (int g = 0; g < stored && !known; g++)
      if (mask_equal(run.table[g], run.chosen)) known = true;
    if (known) continue;
    run.table[stored] = run.chosen;
    best = std::min(best, static_cast<int>(f.depth));
    run.found++;
    if (g_cover_debug) list_group(run, stored);
    if (run.base + run.found >= run.capacity || run.found >= max_groups) break;
  }
  g_run = outer;
  if (over) {
    log_text(over_text, over_kind);
    return -1;
  }
  // best is a depth counted from 0, so adding 1 gives a number of links. With nothing found it is
  // still COVER_NONE - 1, which yields COVER_NONE.
  return best + 1;
}

// The shared table's run over a link list.
int shared_search(const int16_t* links, int count, int max_links, int max_groups, bool wide) {
  const int most = wide ? COVER_WIDE_LINKS : COVER_NARROW_LINKS;
  g_cover_found = 0;
  if (count > most) {
    log_text(wide ? "PBC4 > 128\n" : "PBC > 64\n", wide ? 4 : 3);
    return COVER_NONE;
  }
  CoverRun run{};
  run.links = links;
  run.count = std::max(count, 0);
  run.target = g_logic_cans;
  run.cands = g_cover_cands;
  run.table = g_cover_groups;
  run.capacity = MAX_COVER_GROUPS;
  run.base = g_cover_total;
  const int r = wide ? search(run, max_links, max_groups, COVER_STEPS_WIDE, "PBC4:limit\n", 4)
                     : search(run, max_links, max_groups, COVER_STEPS_NARROW, "PBC over\n", 1);
  g_cover_found = run.found;
  return r;
}

}  // namespace

// ---- The search --------------------------------------------------------------------------

int cover_search64(const int16_t* links, int count, int max_links, int max_groups) {
  return shared_search(links, count, max_links, max_groups, false);
}

int cover_search128(const int16_t* links, int count, int max_links, int max_groups) {
  return shared_search(links, count, max_links, max_groups, true);
}

int cover_coverage(int count, int /*wide*/) {
  if (g_run == nullptr) return 1;
  CoverRun& run = *g_run;
  coverage(run, std::clamp(count, 0, run.count));
  return can_empty(run.once) ? 1 : 0;
}

int find_cover_groups(int path, int flags, int min_size, int max_size) {
  g_cover_debug = 0;
  const LogicPath& p = g_paths[path];
  int n = std::max<int>(p.base_count, 0), c = std::max<int>(p.link_count, 0);
  if (n > MAX_LIST_SETS) {
    log_text("GBc:sets>max sets\n", 3);
    n = MAX_LIST_SETS;
  }
  if (c > MAX_LIST_SETS) {
    log_text("GBc:lets>max lets\n", 3);
    c = MAX_LIST_SETS;
  }
  const int16_t* bases = path_base_list(path);
  const int16_t* links = path_link_list(path);
  std::memset(&g_logic_cans, 0, sizeof g_logic_cans);
  for (int i = 0; i < n; i++) {
    const int s = bases[i] & 0x1ff;
    if (s >= NSETS) continue;
    for (int w = 0; w < g_can_words; w++) g_logic_cans.w[w] |= g_set_cans[s].w[w];
  }
  int k = 0;
  for (int i = 0; i < c; i++) {
    const int s = links[i] & 0x1ff;
    if (s >= NSETS) continue;
    if ((flags & 1) && !(g_set_flags[s] & SF_SELECTED_LINK)) continue;
    g_cover_links[k++] = static_cast<int16_t>(s);
  }
  g_cover_link_count = k;
  g_cover_total = 0;
  g_cover_wide = k >= COVER_NARROW_LINKS ? 1 : 0;
  if (g_cover_debug) log_text("Cover Set Groups ..\n", 0);

  bool first_only = false;
  if (max_size < 0) {
    max_size = 2;
    first_only = true;
  }
  if (min_size <= max_size) {
    g_cover_group_count = 0;
    // Each round allows one link more and stores only groups the table lacks. With 4 truths and
    // sizes 0 to 2 the limits are 4, 5 and 6 links; the first round also takes covers of fewer
    // than 4.
    for (int size = min_size; size <= max_size; size++) {
      const int r = g_cover_wide ? cover_search128(g_cover_links, k, n + size, MAX_COVER_GROUPS)
                                 : cover_search64(g_cover_links, k, n + size, MAX_COVER_GROUPS);
      // The groups of the broken-off round are not added to g_cover_total, and g_cover_group_count
      // keeps the 0 set above.
      if (r == -1) return g_cover_total;
      g_cover_total += g_cover_found;
      if (g_cover_total >= MAX_COVER_GROUPS) break;
      if (first_only && g_cover_found > 0) break;
    }
  }
  g_cover_group_count = g_cover_total;
  if (flags & 2) {
    // The table has one entry more than MAX_COVER_GROUPS, so this index is valid even when the
    // table is full. The entry is not counted in g_cover_total.
    CoverMask& all = g_cover_groups[g_cover_total];
    std::memset(&all, 0, sizeof all);
    for (int i = 0; i < std::min(k, COVER_WIDE_LINKS); i++) mask_add(all, i);
  }
  return g_cover_total;
}

// Returns the limit that succeeded, not the size of the cover: with 3 truths and from 0, a cover
// of 2 links gives 3. If the smallest cover has 4 links, limit 3 fails and limit 4 gives 4. One
// table entry is enough, as the search ends at its first cover.
int min_group_size(int path, const CanSet& target, const int16_t* links, int count, int from, int to) {
  if (to < from) return 0;
  const int n = std::clamp<int>(g_paths[path].base_count, 0, MAX_LIST_SETS);
  count = std::max(count, 0);
  const bool wide = count >= COVER_NARROW_LINKS;
  const int most = wide ? COVER_WIDE_LINKS : COVER_NARROW_LINKS;
  if (count > most) {
    // No size can use such a list.
    log_text(wide ? "PBC4 > 128\n" : "PBC > 64\n", wide ? 4 : 3);
    return 0;
  }
  for (int size = from; size <= to; size++) {
    CoverRun run{};
    run.links = links;
    run.count = count;
    run.target = target;
    run.cands = g_rank_cands;
    run.table = g_rank_table;
    run.capacity = 1;
    run.base = 0;
    const int r = wide ? search(run, n + size, 1, COVER_STEPS_WIDE, "PBC4:limit\n", 4)
                       : search(run, n + size, 1, COVER_STEPS_NARROW, "PBC over\n", 1);
    if (r == -1) return -1;
    if (run.found > 0) return n + size;
  }
  return 0;
}

// ---- Using the groups ----------------------------------------------------------------------

void mark_cover_group(int index) {
  if (index < 0 || index > g_cover_total) return;
  const CoverMask& m = g_cover_groups[index];
  for (int i = 0; i < g_cover_link_count; i++) {
    const int s = g_cover_links[i];
    if (i < COVER_WIDE_LINKS && mask_has(m, i))
      g_set_flags[s] |= SF_SELECTED_LINK;
    else
      g_set_flags[s] = static_cast<uint16_t>(g_set_flags[s] & ~SF_SELECTED_LINK);
  }
}

// Without groups the list is compacted in place: kept never passes i, so no entry is overwritten
// before it is read. With groups the links come from g_cover_links, the copy made by
// find_cover_groups, so the path's own list can be overwritten. g_cur_links is rebuilt alongside
// and has to match the list.
int use_fill_sets(int path, int group) {
  setbits_zero(*g_cur_links);
  LogicPath& p = g_paths[path];
  int16_t* list = path_link_list(path);
  int kept = 0;
  if (g_cover_total == 0) {
    log_text("Using fill sets\n", 4);
    const int c = std::clamp<int>(p.link_count, 0, NSETS);
    for (int i = 0; i < c; i++) {
      const int s = list[i] & 0x1ff;
      if (s >= NSETS || !(g_set_flags[s] & SF_SELECTED_LINK)) continue;
      list[kept++] = static_cast<int16_t>(s);
      setbits_set(*g_cur_links, s);
    }
  } else {
    const CoverMask& m = g_cover_groups[std::clamp(group, 0, MAX_COVER_GROUPS)];
    for (int i = 0; i < g_cover_link_count; i++) {
      const int s = g_cover_links[i];
      if (i < COVER_WIDE_LINKS && mask_has(m, i)) {
        g_set_flags[s] |= SF_SELECTED_LINK;
        list[kept++] = static_cast<int16_t>(s);
        setbits_set(*g_cur_links, s);
      } else {
        g_set_flags[s] = static_cast<uint16_t>(g_set_flags[s] & ~SF_SELECTED_LINK);
      }
    }
  }
  p.link_count = static_cast<int16_t>(kept);
  return 1;
}

void apply_cover_group(int path, int group) {
  const int request = g_request;
  if (group >= 0 && group <= g_cover_total) {
    const bool all = (request & REQ_EDIT_ALL_GROUPS) != 0;
    // Splitting with an empty table becomes a plain edit, in which use_fill_sets keeps the
    // selected links.
    if ((request & REQ_EDIT_GROUP) || (all && g_cover_total == 0)) {
      push_undo(1, 1);
      use_fill_sets(path, group);
    } else if (all) {
      // use_fill_sets fills in only the links of a new path, so the truths are copied over from
      // the source path.
      const SetBits truths = *path_truths(path);
      // Runs up to and including g_cover_group_count, the index of the all-links entry: 3 groups
      // ask for 4 new paths.
      for (int i = 0; i <= g_cover_group_count; i++) {
        if (!new_path(0)) break;
        use_fill_sets(g_cur_path, i);
        *path_truths(g_cur_path) = truths;
      }
    }
  }
  edit_mode_truths();
  update_cursor(0);
}

void set_cover_path(int path) {
  g_pl_path = path;
  g_pl_bases = path_base_list(path);
  g_pl_links = path_link_list(path);
  g_cur_path_mask = g_paths[path].mask;
}
