/*
 * Reworks the truths and links of a path by evaluating them and writing the outcome back. A run
 * goes from logic_tools to one worker, which lowers g_stop, prepares g_set_roles from the path's
 * lists and evaluates. The outcome is then read from g_set_list and the ROLE_LINK bits, and goes
 * into the current bitsets and g_set_flags only if the evaluation succeeded and g_stop is still 0.
 * The search for all eliminations works differently: path_logic may change the logic itself, so a
 * copy is taken first and put back on failure.
 */
#include "engine/model/logic_tools.h"

#include <algorithm>
#include <cstring>

#include "engine/gui_api.h"
#include "engine/model/cans.h"
#include "engine/model/cover_groups.h"
#include "engine/model/cover_logic.h"
#include "engine/model/edit_ops.h"
#include "engine/model/path_logic.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/model/undo.h"

namespace {

// The busy cursor of one tool run.
class BusyCursor {
 public:
  // The choice is made once and kept in on_, because a tool may change base_count while it runs
  // and the destructor must undo exactly what the constructor did.
  explicit BusyCursor(int path) : on_(g_paths[path].base_count > BUSY_TRUTHS) {
    if (on_) update_cursor(1);
  }
  ~BusyCursor() {
    if (on_) update_cursor(2);
  }
  // A copy would reset the cursor a second time when it is destroyed.
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

 private:
  bool on_;
};

// The logic of the current path as a trial finds it: what path_logic may
// change before it fails.
struct LogicCopy {
  uint32_t flags;
  int16_t base_count, link_count;
  SetBits truths, links;
  int16_t base_list[NSETS], link_list[NSETS];
  uint16_t set_flags[NSETS];
};

// Besides the path's own data this saves g_set_flags, which is shared by all paths; restore_logic
// must write back the same fields.
void copy_logic(int path, LogicCopy& c) {
  const LogicPath& p = g_paths[path];
  c.flags = p.flags;
  c.base_count = p.base_count;
  c.link_count = p.link_count;
  c.truths = *path_truths(path);
  c.links = *path_links(path);
  std::memcpy(c.base_list, path_base_list(path), sizeof c.base_list);
  std::memcpy(c.link_list, path_link_list(path), sizeof c.link_list);
  std::memcpy(c.set_flags, g_set_flags, sizeof c.set_flags);
}

void restore_logic(int path, const LogicCopy& c) {
  LogicPath& p = g_paths[path];
  p.flags = c.flags;
  p.base_count = c.base_count;
  p.link_count = c.link_count;
  *path_truths(path) = c.truths;
  *path_links(path) = c.links;
  std::memcpy(path_base_list(path), c.base_list, sizeof c.base_list);
  std::memcpy(path_link_list(path), c.link_list, sizeof c.link_list);
  std::memcpy(g_set_flags, c.set_flags, sizeof c.set_flags);
}

// The bitset and the flag say the same thing twice, so they are changed together here and in
// unset_link.
void set_link(int s) {
  setbits_set(*g_cur_links, s);
  g_set_flags[s] |= SF_SELECTED_LINK;
}

void unset_link(int s) {
  setbits_clear(*g_cur_links, s);
  g_set_flags[s] = static_cast<uint16_t>(g_set_flags[s] & ~SF_SELECTED_LINK);
}

// The result list of a split: links (role ROLE_LINK) and truths.
void apply_split() {
  // Each listed set ends up in exactly one of the two bitsets; sets outside the list keep their
  // state. The nine-bit mask alone allows numbers up to 511, so the NSETS check guards the arrays.
  for (int i = 0; i < g_set_list_count; i++) {
    const int s = g_set_list[i] & 0x1ff;
    if (s >= NSETS) continue;
    if (g_set_roles[s] & ROLE_LINK) {
      set_link(s);
      setbits_clear(*g_cur_truths, s);
    } else {
      setbits_set(*g_cur_truths, s);
      unset_link(s);
    }
  }
}

// The result list of a link reduction: the links kept; truths untouched.
void apply_links() {
  for (int i = 0; i < g_set_list_count; i++) {
    const int s = g_set_list[i] & 0x1ff;
    if (s >= NSETS) continue;
    if (g_set_roles[s] & ROLE_LINK)
      set_link(s);
    else
      unset_link(s);
  }
}

// Types 1 and 2: the truths the result does not need become links; with all
// sets taken as bases first (type 2) the split into base and cover sets.
void split_sets(int path, bool all_bases, bool reverse) {
  if (all_bases)
    log_text(reverse ? "Find Base/Cover Sets, Rev\n" : "Find Base/Cover Sets\n", 1);
  else
    log_text(reverse ? "Convert Un-Truths, Rev\n" : "Convert Unused Truths\n", 1);
  sets_to_lists(path, reverse ? (LIST_TOP_DOWN | static_cast<int>(SF_SELECTED_LINK)) : SF_SELECTED_LINK);
  // A finished run leaves g_stop at 1, and without this reset the test after the evaluation would
  // throw the result away.
  g_stop = 0;
  {
    BusyCursor busy(path);
    set_cover_path(path);
    if (all_bases)
      links_to_bases(path);
    else
      roles_from_lists(path);
    const int r = resplit_bases(path);
    if (r != PATH_FAILED && !g_stop) {
      // The undo state is stored after the evaluation but before the bitsets change, so a failed
      // or stopped run adds none.
      push_undo(1, 1);
      apply_split();
    }
  }
  // The inner block has ended by now, so the cursor is back to normal before the engine shows as
  // idle.
  g_stop = 1;
}

}  // namespace

void logic_tools(int type) {
  if (g_path_count <= 0) return;
  const int path = g_cur_path;
  if (path < 0 || path >= g_path_count) return;
  point_at_path(path);
  const bool reverse = (g_modifiers & MOD_SHIFT) != 0;
  switch (type) {
    case TOOL_CONVERT_TRUTHS: split_sets(path, false, reverse); break;
    case TOOL_BASE_COVER: split_sets(path, true, reverse); break;
    case TOOL_REMOVE_LINKS: remove_excess_links(path); break;
    case TOOL_COVER_GROUPS: get_cover_set_groups(path); break;
    case TOOL_ALL_ELIMS: find_all_eliminations(path); break;
    default: break;
  }
  // Done for every type, even when the tool failed or the type is unknown.
  g_paths[path].flags &= ~PF_EVALUATED;
  g_redraw = 1;
}

int find_all_eliminations(int path) {
  log_text("Find All Eliminations\n", 1);
  g_stop = 0;
  // An unchanged state stores no snapshot; the trial is then taken back from
  // the copy alone and the ring stays as it is.
  const int stored = push_undo(1, 1);
  LogicCopy before;
  copy_logic(path, before);
  int r;
  {
    BusyCursor busy(path);
    r = path_logic(path, 0);
    if (r == PATH_FAILED) {
      log_text("None found\n", 4);
      if (stored) {
        restore_undo(1, 1);
        cancel_undo();
      }
      // Written last, so the copy decides the final lists, counts, bitsets and flags whether or
      // not an undo state was restored before it.
      restore_logic(path, before);
    }
  }
  g_stop = 1;
  return r;
}

int remove_excess_links(int path) {
  log_text("Remove Excess Links\n", 1);
  g_stop = 0;
  int r;
  {
    BusyCursor busy(path);
    set_cover_path(path);
    roles_from_lists(path);
    r = drop_redundant_links(path);
    if (r != PATH_FAILED && !g_stop) {
      push_undo(1, 1);
      apply_links();
    }
  }
  g_stop = 1;
  return r;
}

int get_cover_set_groups(int path) {
  log_text("Get Cover Set Groups\n", 1);
  g_stop = 0;
  // Cleared first, so that a failed or stopped run does not leave the previous run's groups
  // counted.
  g_cover_group_count = 0;
  int r;
  {
    BusyCursor busy(path);
    set_cover_path(path);
    roles_from_lists(path);
    r = drop_redundant_links(path);
    if (r != PATH_FAILED && !g_stop) {
      for (int i = 0; i < g_set_list_count; i++) {
        const int s = g_set_list[i] & 0x1ff;
        if (s >= NSETS) continue;
        // Only the flags follow the reduced result here; unlike apply_links, this leaves
        // g_cur_links as it is.
        if (g_set_roles[s] & ROLE_LINK)
          g_set_flags[s] |= SF_SELECTED_LINK;
        else
          g_set_flags[s] = static_cast<uint16_t>(g_set_flags[s] & ~SF_SELECTED_LINK);
      }
      work_sets_from_lists(path);
      if (find_cover_groups(path, 3, 0, r) == 0) {
        log_text("No cover found\n", 1);
        edit_mode_truths();
        g_command = CMD_REEVAL;
      }
    }
  }
  path_min_cover(path, r);
  g_stop = 1;
  return r;
}

// The apply steps write through g_cur_truths and g_cur_links, not through path, so these must
// belong to the path. g_stop is not reset either: if it is already raised on entry, neither result
// is applied.
int recompute_path(int path, int flags, int keep) {
  make_path_lists(path, 1);
  path_logic(path, keep);
  int r = 0;
  if (flags & RECOMPUTE_RESPLIT) {
    set_cover_path(path);
    roles_from_lists(path);
    r = resplit_bases(path);
    // A failed split is skipped and the link reduction still runs if it was asked for; r then
    // holds the later result.
    if (r != PATH_FAILED && !g_stop) apply_split();
  }
  if (flags & RECOMPUTE_DROP_LINKS) {
    set_cover_path(path);
    roles_from_lists(path);
    r = drop_redundant_links(path);
    if (r == PATH_FAILED || g_stop) return r;
    apply_links();
  }
  return r;
}

int list_selected_sets(int16_t* out, int max, int which) {
  int n = 0;
  // Sets come out in ascending order. The scan ends once out is full, so the clean-up of the
  // bitsets does not reach the sets after that point.
  for (int s = 0; s < NSETS && n < max; s++) {
    const bool truth = setbits_test(*g_cur_truths, s);
    const bool link = setbits_test(*g_cur_links, s);
    if (!truth && !link) continue;
    // This happens whatever which asks for, so listing only links also drops truths that have no
    // open candidates left.
    if (set_open_count(s) == 0) {
      setbits_clear(*g_cur_truths, s);
      setbits_clear(*g_cur_links, s);
      continue;
    }
    if (truth && link) {
      setbits_clear(*g_cur_links, s);
      log_text("GBS:clear\n", 3);
    }
    if ((truth && (which & 1)) || (link && (which & 2))) out[n++] = static_cast<int16_t>(s);
  }
  return n;
}

void roles_from_lists(int path) {
  std::memset(g_set_roles, 0, sizeof g_set_roles);
  const LogicPath& p = g_paths[path];
  const int16_t* bases = path_base_list(path);
  const int16_t* links = path_link_list(path);
  for (int i = 0; i < std::clamp<int>(p.base_count, 0, NSETS); i++) {
    const int s = bases[i] & 0x1ff;
    if (s < NSETS) g_set_roles[s] = ROLE_BASE;
  }
  // Links are written second, so a set found in both lists ends up as a link.
  for (int i = 0; i < std::clamp<int>(p.link_count, 0, NSETS); i++) {
    const int s = links[i] & 0x1ff;
    if (s < NSETS) g_set_roles[s] = ROLE_LINK_CAND | ROLE_LINK;
  }
}

void links_to_bases(int path) {
  std::memset(g_set_roles, 0, sizeof g_set_roles);
  LogicPath& p = g_paths[path];
  int16_t* bases = path_base_list(path);
  const int16_t* links = path_link_list(path);
  int nb = std::clamp<int>(p.base_count, 0, NSETS);
  const int nl = std::clamp<int>(p.link_count, 0, NSETS);
  for (int i = 0; i < nb; i++) {
    const int s = bases[i] & 0x1ff;
    if (s < NSETS) g_set_roles[s] = ROLE_BASE;
  }
  // The base list has room for NSETS entries, which bounds nb. Links with a number out of range
  // are skipped and not counted: 3 bases and 2 valid links give base_count 5 and link_count 0.
  for (int i = 0; i < nl && nb < NSETS; i++) {
    const int s = links[i] & 0x1ff;
    if (s >= NSETS) continue;
    g_set_roles[s] = ROLE_BASE;
    bases[nb++] = static_cast<int16_t>(s);
  }
  p.base_count = static_cast<int16_t>(nb);
  p.link_count = 0;
}
